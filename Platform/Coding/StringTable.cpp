/*
 * Turns the bytes of a strings file into a hash from key to value. StringTable::load checks the
 * size and reads the file, parse checks the size and decodes the bytes to UTF-16 text, and a
 * Parser walks that text once. The reading methods share one cursor, _pos, and each leaves it just
 * after what it took. The first syntax error is logged at the cursor and ends the walk, so the
 * table holds the entries completed before it.
 */
#include "Platform/Coding/StringTable.h"

#include "Platform/Core/Log.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>

namespace {

// Picks the encoding from the first bytes. A byte-order mark decides first; without one, a zero in
// just one of the first two bytes tells UTF-16 and its order: 00 22 is a big-endian quote, 22 00 a
// little-endian one. Anything else is read as UTF-8.
QString decode(const QByteArray& data, const QString& source)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (std::optional<QStringConverter::Encoding> bom =
            QStringConverter::encodingForData(data.left(4)))
        encoding = *bom;
    else if (data.size() >= 2 && data[0] == 0 && data[1] != 0)
        encoding = QStringConverter::Utf16BE;  // UTF-16 without a mark
    else if (data.size() >= 2 && data[0] != 0 && data[1] == 0)
        encoding = QStringConverter::Utf16LE;
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    // Damage does not stop the load: the decoder puts replacement characters in place of the bad
    // bytes and the entries are still parsed.
    if (decoder.hasError())
        logFailure(QStringLiteral("%1: text is not valid in its encoding; "
                                  "damaged characters replaced")
                       .arg(source));
    // ConvertInitialBom keeps the mark in the text as U+FEFF. It is neither white space nor a bare
    // word character, so left in place it would make the first readString fail.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

class Parser
{
public:
    Parser(const QString& text, const QString& source) : _text(text), _source(source) {}

    // Each turn of the loop reads one entry. An entry is stored only once its ';' has been seen,
    // so "a" = "1"; "b" = "2" without the last ';' answers a alone.
    QHash<QString, QString> run()
    {
        QHash<QString, QString> table;
        for (;;) {
            if (!skipSpaceAndComments())
                return table;
            // The one regular end: the text may stop between entries, but not inside one.
            if (atEnd())
                return table;
            const std::optional<QString> key = readString();
            if (!key)
                return table;
            if (!skipSpaceAndComments())
                return table;
            // Stands when no '=' follows, which maps a lone key to itself.
            QString value = *key;
            if (peek() == QLatin1Char('=')) {
                ++_pos;
                if (!skipSpaceAndComments())
                    return table;
                const std::optional<QString> v = readString();
                if (!v)
                    return table;
                value = *v;
                if (!skipSpaceAndComments())
                    return table;
            }
            // At the end of the text peek() gives a null character, so a ';' missing there is
            // reported here too.
            if (peek() != QLatin1Char(';')) {
                fail(QStringLiteral("expected ';' after the entry for \"%1\"").arg(*key));
                return table;
            }
            ++_pos;
            table.insert(*key, value);
        }
    }

private:
    bool atEnd() const { return _pos >= _text.size(); }
    // Past the end this answers a null character, which matches none of the characters the callers
    // test for, so they can look ahead without checking bounds.
    QChar peek(qsizetype ahead = 0) const
    {
        return _pos + ahead < _text.size() ? _text[_pos + ahead] : QChar();
    }

    // The line is found by counting the line breaks before _pos, so _pos must stand at the trouble
    // when this is called.
    void fail(const QString& problem)
    {
        int line = 1;
        for (qsizetype i = 0; i < _pos && i < _text.size(); ++i)
            if (_text[i] == QLatin1Char('\n'))
                ++line;
        logFailure(QStringLiteral("%1:%2: %3").arg(_source).arg(line).arg(problem));
    }

    // False (logged) for a comment that never ends.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++_pos;
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                const qsizetype end = _text.indexOf(QLatin1String("*/"), _pos + 2);
                if (end < 0) {
                    fail(QStringLiteral("comment not closed"));
                    return false;
                }
                _pos = end + 2;
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
                const qsizetype end = _text.indexOf(QLatin1Char('\n'), _pos);
                _pos = end < 0 ? _text.size() : end + 1;
            } else {
                break;
            }
        }
        return true;
    }

    static bool isBareWordChar(QChar c)
    {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.')
            || c == QLatin1Char('-') || c == QLatin1Char('$') || c == QLatin1Char(':')
            || c == QLatin1Char('/');
    }

    // A bare word must have at least one character, while a quoted string may be empty. Escapes
    // are not decoded in bare words.
    std::optional<QString> readString()
    {
        if (peek() == QLatin1Char('"'))
            return readQuoted();
        const qsizetype start = _pos;
        // A slash belongs to the word unless it opens a comment: a/b//c reads as a/b and leaves
        // the comment to skipSpaceAndComments.
        while (!atEnd() && isBareWordChar(peek())
               && !(peek() == QLatin1Char('/') && (peek(1) == QLatin1Char('/')
                                                   || peek(1) == QLatin1Char('*'))))
            ++_pos;
        if (_pos == start) {
            fail(atEnd() ? QStringLiteral("unexpected end of text")
                         : QStringLiteral("unexpected character '%1'").arg(peek()));
            return std::nullopt;
        }
        return _text.mid(start, _pos - start);
    }

    static int hexValue(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    }

    // Expects _pos on the opening quote. Line breaks inside the quotes are kept as they are.
    std::optional<QString> readQuoted()
    {
        const qsizetype start = _pos;
        ++_pos;  // the opening quote
        QString out;
        while (!atEnd()) {
            const QChar c = peek();
            ++_pos;
            if (c == QLatin1Char('"'))
                return out;
            if (c != QLatin1Char('\\')) {
                out.append(c);
                continue;
            }
            // A backslash as the very last character leaves the loop and counts as a string that
            // is not closed.
            if (atEnd())
                break;
            const QChar e = peek();
            ++_pos;
            switch (e.unicode()) {
            case 'n': out.append(QLatin1Char('\n')); break;
            case 't': out.append(QLatin1Char('\t')); break;
            case 'r': out.append(QLatin1Char('\r')); break;
            case 'a': out.append(QChar(0x07)); break;
            case 'b': out.append(QChar(0x08)); break;
            case 'f': out.append(QChar(0x0C)); break;
            case 'v': out.append(QChar(0x0B)); break;
            case 'U':
            case 'u': {
                int value = 0;
                int digits = 0;
                while (digits < 4 && hexValue(peek()) >= 0) {
                    value = value * 16 + hexValue(peek());
                    ++_pos;
                    ++digits;
                }
                if (digits == 0) {
                    out.append(e);  // not an escape after all
                    break;
                }
                out.append(QChar(char16_t(value)));
                break;
            }
            default:
                // Up to three octal digits, the first already taken: \101 gives (1 * 8 + 0) * 8 +
                // 1 = 65, "A". The largest, \777, is 511 and fits one unit.
                if (e.unicode() >= '0' && e.unicode() <= '7') {
                    int value = e.unicode() - '0';
                    for (int i = 0; i < 2 && peek().unicode() >= '0' && peek().unicode() <= '7';
                         ++i) {
                        value = value * 8 + (peek().unicode() - '0');
                        ++_pos;
                    }
                    out.append(QChar(char16_t(value)));
                } else {
                    out.append(e);  // \" \\ \' and anything else stand for themselves
                }
                break;
            }
        }
        // Goes back to the opening quote, so that the logged line is where the string starts and
        // not the end of the text.
        _pos = start;
        fail(QStringLiteral("string not closed"));
        return std::nullopt;
    }

    // Not a copy: the text must outlive the parser, as the local in StringTable::parse does.
    const QString& _text;
    const QString _source;
    qsizetype _pos = 0;
};

} // namespace

QHash<QString, QString> StringTable::parse(const QByteArray& data, const QString& source)
{
    if (data.size() > kMaxFileSize) {
        logFailure(QStringLiteral("%1: too large (%2 bytes)").arg(source).arg(data.size()));
        return {};
    }
    const QString text = decode(data, source);
    return Parser(text, source).run();
}

QHash<QString, QString> StringTable::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logFailure(QStringLiteral("String table \"%1\" cannot be read (%2)")
                       .arg(path, file.errorString()));
        return {};
    }
    // Tested before readAll, so that a huge file is not brought into memory first.
    if (file.size() > kMaxFileSize) {
        logFailure(QStringLiteral("String table \"%1\": too large (%2 bytes)")
                       .arg(path)
                       .arg(file.size()));
        return {};
    }
    return parse(file.readAll(), QStringLiteral("\"%1\"").arg(path));
}
