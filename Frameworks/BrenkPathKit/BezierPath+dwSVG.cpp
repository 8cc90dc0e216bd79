#include "BrenkPathKit/BezierPath+dwSVG.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"

#include <QFile>

#include <tinyxml2.h>

#include <cctype>
#include <cmath>
#include <cstring>

QString stringFromBezierPath(const BezierPath& path)
{
    QString text;
    const int count = path.elementCount();
    text.reserve(count * 24);
    auto number = [&text](float v) {
        text += formatFixed(double(v));
        text += QLatin1Char(' ');
    };
    Point points[3];
    for (int i = 0; i < count; ++i) {
        switch (path.elementAtIndex(i, points)) {
        case BezierPathElement::MoveTo:
            text += QLatin1String("M ");
            number(points[0].x);
            number(points[0].y);
            break;
        case BezierPathElement::LineTo:
            text += QLatin1String("L ");
            number(points[0].x);
            number(points[0].y);
            break;
        case BezierPathElement::CurveTo:
            text += QLatin1String("C ");
            for (const Point& p : points) {
                number(p.x);
                number(p.y);
            }
            break;
        case BezierPathElement::ClosePath:
            text += QLatin1String("Z ");
            break;
        }
    }
    return text;
}

namespace {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v';
}

bool isUsable(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kMaxPathDataCoordinate
        && std::fabs(p.y) <= kMaxPathDataCoordinate;
}

// A character stream over path data: command letters are the next non-blank character; before a
// number any run of blanks and commas is skipped; a number that is not there reads as 0 and
// consumes nothing, so the letter that stands in its place is read as the next command.
class PathDataStream
{
public:
    explicit PathDataStream(QString text) : _text(std::move(text)) {}

    bool nextLetter(QChar* letter)
    {
        while (_pos < _text.size() && isBlank(_text[_pos]))
            ++_pos;
        if (_pos >= _text.size())
            return false;
        *letter = _text[_pos++];
        return true;
    }

    double number()
    {
        double value = 0;
        return tryNumber(&value) ? value : 0;
    }

    // False, consuming only separators, when no number follows.
    bool tryNumber(double* value)
    {
        while (_pos < _text.size() && (isBlank(_text[_pos]) || _text[_pos] == u','))
            ++_pos;
        const QStringView rest = QStringView(_text).mid(_pos);
        qsizetype used = scanNumber(rest, value);
        if (used == 0)
            used = scanNonFiniteWord(rest, value);
        _pos += used;
        return used > 0;
    }

    // Reads n numbers; false when one of them is not finite.
    bool numbers(double* out, int n)
    {
        bool finite = true;
        for (int i = 0; i < n; ++i) {
            out[i] = number();
            finite = finite && std::isfinite(out[i]);
        }
        return finite;
    }

private:
    // "nan", "inf" and "infinity" (any case, optional sign): what the writer prints for points
    // that are not finite. Read as such numbers, their command is refused as a whole.
    static qsizetype scanNonFiniteWord(QStringView text, double* value)
    {
        qsizetype sign = 0;
        if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
            sign = 1;
        const QStringView word = text.mid(sign);
        auto startsWith = [&word](const char* w) { return word.startsWith(QLatin1String(w), Qt::CaseInsensitive); };
        qsizetype length = 0;
        double found = 0;
        if (startsWith("nan")) {
            length = 3;
            found = std::nan("");
        } else if (startsWith("infinity")) {
            length = 8;
            found = HUGE_VAL;
        } else if (startsWith("inf")) {
            length = 3;
            found = HUGE_VAL;
        }
        if (length == 0)
            return 0;
        if (value)
            *value = sign && text[0] == u'-' ? -found : found;
        return sign + length;
    }

    QString _text;
    qsizetype _pos = 0;
};

// Reads path data into a path. The reduced set knows M, L, C, Z and their relative forms; the full
// set (artwork of brushes) adds H, V and S. Relative commands work from the current point, which
// after a close is the start of the closed subpath, as on the path itself.
class PathDataReader
{
public:
    PathDataReader(BezierPath& path, bool fullSet) : _path(path), _fullSet(fullSet)
    {
        if (!path.isEmpty()) {
            _current = path.currentPoint();
            _reflection = _current;
            _hasCurrent = true;
        }
    }

    void read(const char* data)
    {
        PathDataStream stream(QString::fromUtf8(data));
        QChar letter;
        double v[6];
        while (stream.nextLetter(&letter)) {
            const char16_t c = letter.unicode();
            if (!_fullSet && std::strchr("HhVvSs", int(c)) && c < 128) {
                unknown(letter);
                continue;
            }
            const bool relative = c >= u'a' && c <= u'z';
            const Point base = relative ? _current : Point();
            auto at = [&](double x, double y) { return Point(float(base.x + x), float(base.y + y)); };
            bool finite = true;
            switch (c) {
            case u'M':
            case u'm':
                finite = stream.numbers(v, 2);
                moveTo(letter, finite, at(v[0], v[1]));
                break;
            case u'L':
            case u'l':
                finite = stream.numbers(v, 2);
                lineTo(letter, finite, at(v[0], v[1]));
                break;
            case u'C':
            case u'c':
                finite = stream.numbers(v, 6);
                curveTo(letter, finite, at(v[0], v[1]), at(v[2], v[3]), at(v[4], v[5]));
                break;
            case u'Z':
            case u'z':
                close();
                break;
            case u'H':
            case u'h':
                finite = stream.numbers(v, 1);
                lineTo(letter, finite, Point(float(relative ? _current.x + v[0] : v[0]), _current.y));
                break;
            case u'V':
            case u'v':
                finite = stream.numbers(v, 1);
                lineTo(letter, finite, Point(_current.x, float(relative ? _current.y + v[0] : v[0])));
                break;
            case u'S':
            case u's': {
                finite = stream.numbers(v, 4);
                const Point control1(2 * _current.x - _reflection.x, 2 * _current.y - _reflection.y);
                curveTo(letter, finite, control1, at(v[0], v[1]), at(v[2], v[3]));
                break;
            }
            default:
                unknown(letter);
                break;
            }
        }
        if (_unknownCodes > kLoggedUnknownCodes)
            logFailure(QStringLiteral("Unknown code : %1 more unknown codes skipped").arg(_unknownCodes - kLoggedUnknownCodes));
    }

private:
    // Garbage text would log one line per character; past a few dozen, they are only counted.
    static constexpr int kLoggedUnknownCodes = 50;

    void unknown(QChar letter)
    {
        if (++_unknownCodes <= kLoggedUnknownCodes)
            logFailure(QStringLiteral("Unknown code : %1").arg(letter));
    }

    bool accept(QChar letter, bool finite, std::initializer_list<Point> points)
    {
        bool usable = finite;
        for (const Point& p : points)
            usable = usable && isUsable(p);
        if (!usable)
            logFailure(QStringLiteral("Path data command %1 skipped: a number is not finite or beyond %2")
                           .arg(letter)
                           .arg(formatShortest(kMaxPathDataCoordinate)));
        return usable;
    }

    // Lines and curves need a subpath to draw in; path data that starts without a move starts at
    // the current point, (0, 0) at first, as SVG viewers do.
    void ensureSubpath()
    {
        if (!_hasCurrent)
            moveTo(QLatin1Char('M'), true, _current);
    }

    void moveTo(QChar letter, bool finite, Point p)
    {
        if (!accept(letter, finite, {p}))
            return;
        _path.moveToPoint(p);
        _current = _reflection = p;
        _hasCurrent = true;
    }

    void lineTo(QChar letter, bool finite, Point p)
    {
        if (!accept(letter, finite, {p}))
            return;
        ensureSubpath();
        _path.lineToPoint(p);
        _current = _reflection = p;
    }

    void curveTo(QChar letter, bool finite, Point c1, Point c2, Point p)
    {
        if (!accept(letter, finite, {c1, c2, p}))
            return;
        ensureSubpath();
        _path.curveToPoint(p, c1, c2);
        _current = p;
        _reflection = c2;
    }

    void close()
    {
        if (!_hasCurrent)
            return;
        _path.closePath();
        _current = _reflection = _path.currentPoint();
    }

    BezierPath& _path;
    const bool _fullSet;
    int _unknownCodes = 0;
    Point _current;
    Point _reflection;
    bool _hasCurrent = false;
};

} // namespace

void _decodeBezierData(BezierPath& path, const char* data)
{
    if (!data)
        return;
    PathDataReader(path, false).read(data);
}

void _decodeSVGPathData(BezierPath& path, const char* data)
{
    if (!data)
        return;
    PathDataReader(path, true).read(data);
}

BezierPath bezierPathFromString(const QString& text)
{
    BezierPath path;
    const QByteArray utf8 = text.toUtf8();
    _decodeBezierData(path, utf8.constData());
    return path;
}

BezierPath bezierPathFromSVGPoints(const char* points, bool closed)
{
    BezierPath path;
    if (!points)
        return path;
    PathDataStream stream{QString::fromUtf8(points)};
    bool first = true;
    bool refused = false;
    // Pairs are read until the list ends or holds something else; an odd number left at the end
    // is ignored. A final pair that runs to the very end of the attribute is kept: SVG writers
    // rarely end the list with a blank, and dropping it would lose the last corner.
    double x = 0;
    double y = 0;
    while (stream.tryNumber(&x) && stream.tryNumber(&y)) {
        const Point p{float(x), float(y)};
        if (!std::isfinite(x) || !std::isfinite(y) || !isUsable(p)) {
            refused = true;
            continue;
        }
        if (first)
            path.moveToPoint(p);
        else
            path.lineToPoint(p);
        first = false;
    }
    if (refused)
        logFailure(QStringLiteral("SVG points skipped: a number is not finite or beyond %1")
                       .arg(formatShortest(kMaxPathDataCoordinate)));
    if (closed && !first)
        path.closePath();
    return path;
}

BezierPath bezierPathWithSVGFile(const QString& filePath)
{
    BezierPath result;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(QFile::encodeName(filePath).constData()) != tinyxml2::XML_SUCCESS) {
        logFailure(QStringLiteral("XML document can't be opened"));
        return result;
    }
    const tinyxml2::XMLElement* svg = document.FirstChildElement("svg");
    if (!svg)
        return result;
    for (const tinyxml2::XMLElement* element = svg->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        const char* name = element->Name();
        if (std::strcmp(name, "path") == 0) {
            // Each element's path data stands on its own, as in SVG: a leading relative move
            // starts from the origin, not from where the previous element ended.
            BezierPath path;
            _decodeBezierData(path, element->Attribute("d"));
            result.appendBezierPath(path);
        } else if (std::strcmp(name, "polyline") == 0 || std::strcmp(name, "polygon") == 0) {
            const char* points = element->Attribute("points");
            if (!points)
                break;
            result.appendBezierPath(bezierPathFromSVGPoints(points, name[4] == 'g'));
        }
    }
    return result;
}

static unsigned hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    return unsigned(c - 'A' + 10);
}

std::optional<Color> colorFromSVGValue(const char* value)
{
    if (!value)
        return std::nullopt;
    const QByteArray text(value);
    if (text.startsWith("rgb(")) {
        // Three integers separated by commas; blanks may stand before each number only.
        qsizetype pos = 4;
        int components[3];
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                if (pos >= text.size() || text[pos] != ',')
                    return std::nullopt;
                ++pos;
            }
            while (pos < text.size() && isBlank(QChar(text[pos])))
                ++pos;
            const qsizetype start = pos;
            if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
                ++pos;
            const qsizetype digits = pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
            if (pos == digits)
                return std::nullopt;
            bool ok = false;
            const long long n = text.mid(start, pos - start).toLongLong(&ok);
            if (!ok || n > 1000000 || n < -1000000)
                return std::nullopt;
            components[i] = int(n);
        }
        return Color::colorWithCalibratedRed(components[0] / 255.0f, components[1] / 255.0f,
                                             components[2] / 255.0f, 1.0f);
    }
    if (text.startsWith('#')) {
        qsizetype pos = 1;
        while (pos < text.size() && isBlank(QChar(text[pos])))
            ++pos;
        // An optional "0x" prefix belongs to the hexadecimal number form.
        if (pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')
            && std::isxdigit(static_cast<unsigned char>(text[pos + 2])))
            pos += 2;
        unsigned long long rgb = 0;
        qsizetype digits = 0;
        for (; pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])); ++pos, ++digits)
            rgb = ((rgb << 4) | hexValue(text[pos])) & 0xFFFFFFFFull;
        if (digits == 0)
            return std::nullopt;
        return Color::colorWithCalibratedRed(float((rgb >> 16) & 0xFF) / 255.0f,
                                             float((rgb >> 8) & 0xFF) / 255.0f,
                                             float(rgb & 0xFF) / 255.0f, 1.0f);
    }
    return std::nullopt;
}

float numberFromSVGValue(const char* value)
{
    if (!value)
        return 0;
    const QString text = QString::fromUtf8(value);
    qsizetype pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    double number = 0;
    if (scanNumber(QStringView(text).mid(pos), &number) == 0)
        return 0;
    return finiteFloat(number).value_or(0.0f);
}
