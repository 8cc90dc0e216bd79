#include "Model/DWLayoutManager.h"

#include "Platform/Drawing/AttributedString+Drawing.h"
#include "Platform/Drawing/ParagraphStyle.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// A number for the calling thread, never given to another: a pooled thread that exits and a
// later one are told apart even when the system reuses its id.
quint64 currentThreadSerial()
{
    static std::atomic<quint64> next{1};
    thread_local const quint64 serial = next.fetch_add(1, std::memory_order_relaxed);
    return serial;
}

// A 72 dpi device: one unit of the layout is one point, whatever the screen.
const QImage& pointDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

QFont layoutFontOf(const AttributedString& text)
{
    const QVariant font = text.attributeAtIndex(FontAttributeName, 0);
    if (font.metaType() == QMetaType::fromType<QFont>())
        return font.value<QFont>();
    QFont userFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    userFont.setPointSizeF(12);
    return userFont;
}

QTextOption textOptionOf(const AttributedString& text)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QVariant value = text.attributeAtIndex(ParagraphStyleAttributeName, 0);
    if (value.metaType() == QMetaType::fromType<ParagraphStyle>()) {
        const ParagraphStyle style = value.value<ParagraphStyle>();
        option.setAlignment(style.qtAlignment());
        QList<QTextOption::Tab> tabs;
        for (const TextTab& tab : style.tabStops()) {
            QTextOption::TabType type = QTextOption::LeftTab;
            switch (tab.tabStopType()) {
            case TextTabType::Left: type = QTextOption::LeftTab; break;
            case TextTabType::Right: type = QTextOption::RightTab; break;
            case TextTabType::Center: type = QTextOption::CenterTab; break;
            case TextTabType::Decimal: type = QTextOption::DelimiterTab; break;
            }
            tabs.append(QTextOption::Tab(tab.location(), type, type == QTextOption::DelimiterTab ? QChar(u'.') : QChar()));
        }
        option.setTabs(tabs);
    } else {
        option.setAlignment(Qt::AlignLeft);
    }
    return option;
}

Qt::Alignment alignmentAt(const AttributedString& text, int index)
{
    const QVariant value = text.attributeAtIndex(ParagraphStyleAttributeName, index);
    return value.metaType() == QMetaType::fromType<ParagraphStyle>() ? value.value<ParagraphStyle>().qtAlignment()
                                                                     : Qt::AlignLeft;
}

// Whether every paragraph is aligned alike, so the layout's own option can align (and justify)
// every line.
bool hasUniformAlignment(const AttributedString& text)
{
    const Qt::Alignment first = alignmentAt(text, 0);
    for (const AttributedString::Run& run : text.runs())
        if (alignmentAt(text, run.range.location) != first)
            return false;
    return true;
}

// Paragraph breaks become line separators, so one layout holds every paragraph with the
// indexes of the text unchanged.
QString layoutString(const QString& string)
{
    QString result = string;
    for (QChar& c : result) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
    }
    return result;
}


}

DWLayoutManager::DWLayoutManager() = default;
DWLayoutManager::~DWLayoutManager() = default;

void DWLayoutManager::replaceTextStorage(const AttributedString& text)
{
    _textStorage = text;
    _layout.reset();
    _valid = false;
    _justified = false;
}

void DWLayoutManager::addTextContainer(DWShapeTextContainer* container)
{
    _container = container;
    _valid = false;
    _justified = false;
}

void DWLayoutManager::textContainerChangedGeometry(DWShapeTextContainer* container)
{
    if (container == _container)
        _valid = false;
}

void DWLayoutManager::setJustification(int justification)
{
    if (justification != _justification)
        _justified = false;
    _justification = justification;
}

void DWLayoutManager::_baseEnsureLayout()
{
    if (_container && _container->generation() != _layoutGeneration)
        _valid = false;
    if (!_valid)
        _performLayout();
}

void DWLayoutManager::_performLayout()
{
    _valid = true;
    _layoutGeneration = _container ? _container->generation() : 0;
    _lines.clear();
    _laidOutLength = 0;
    if (!_layout) {
        _layoutThread = currentThreadSerial();
        _layout = std::make_unique<QTextLayout>(layoutString(_textStorage.string()), layoutFontOf(_textStorage),
                                                const_cast<QImage*>(&pointDevice()));
        _layout->setFormats(formatRangesForAttributedString(_textStorage, _layout->font()));
        QTextOption option = textOptionOf(_textStorage);
        _uniformAlignment = hasUniformAlignment(_textStorage);
        if (!_uniformAlignment)
            option.setAlignment(Qt::AlignLeft);  // each line is placed by its own paragraph
        _layout->setTextOption(option);
        _layout->setCacheEnabled(true);
    }
    if (!_container || _textStorage.isEmpty()) {
        _layout->beginLayout();
        _layout->endLayout();
        return;
    }
    _container->beginLayoutPass();
    const float padding = _container->lineFragmentPadding();
    const float containerWidth = std::min(_container->containerSize().width, 1e7f);
    const int length = _textStorage.length();

    struct Placed
    {
        qreal width;
        QPointF position;
    };
    std::vector<Placed> placed;
    bool overflow = false;
    float y = _yOffset;  // the first line starts at the offset
    _layout->beginLayout();
    while (_laidOutLength < length) {
        QTextLine line = _layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(0.0f, containerWidth - 2 * padding));
        Rect fragment;
        // A line whose height grows in a narrower fragment asks again with its new height.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const float height = float(std::ceil(line.height()));
            Rect remaining;
            fragment = _container->lineFragmentRectForProposedRect(Rect(0, y, containerWidth, height),
                                                                   LineSweepDirection::Right,
                                                                   LineMovementDirection::Down, &remaining);
            if (IsEmptyRect(fragment) || fragment.size.width - 2 * padding < 1) {
                fragment = Rect();
                break;
            }
            line.setLineWidth(fragment.size.width - 2 * padding);
            if (std::ceil(line.height()) <= fragment.size.height)
                break;
        }
        if (IsEmptyRect(fragment)) {
            overflow = true;
            break;
        }
        // Centred and right-aligned lines start within their fragment: Qt places them itself
        // when every paragraph is aligned alike, otherwise they are moved here (justified ones
        // of mixed texts start at the left edge).
        qreal shift = 0;
        {
            const Qt::Alignment alignment = alignmentAt(_textStorage, line.textStart());
            const qreal free = std::max<qreal>(0, line.width() - line.naturalTextWidth());
            if (alignment & Qt::AlignHCenter)
                shift = free / 2;
            else if (alignment & Qt::AlignRight)
                shift = free;
        }
        const qreal moved = _uniformAlignment ? 0 : shift;
        line.setPosition(QPointF(fragment.origin.x + padding + moved, fragment.origin.y));
        placed.push_back({line.width(), line.position()});
        const TextRange characters(line.textStart(), line.textLength());
        Rect used(fragment.origin.x + padding + float(shift), fragment.origin.y, float(line.naturalTextWidth()), float(line.height()));
        _lines.push_back({fragment, used, characters});
        _laidOutLength = characters.end();
        y = MaxY(fragment);
    }
    _layout->endLayout();
    if (overflow) {
        // Qt keeps every line it made; the one that found no place is dropped by laying the
        // placed lines out again, which breaks them the same way.
        _layout->beginLayout();
        for (const Placed& p : placed) {
            QTextLine line = _layout->createLine();
            line.setLineWidth(p.width);
            line.setPosition(p.position);
        }
        _layout->endLayout();
    }
}

void DWLayoutManager::ensureLayoutForTextContainer(DWShapeTextContainer* container)
{
    if (container != _container || !container)
        return;
    if (_justified && _valid && _justifiedGeneration == container->generation())
        return;
    _justified = true;
    _justifiedGeneration = container->generation();
    if (numberOfGlyphs() == 0) {
        _baseEnsureLayout();
        return;
    }
    _yOffset = 0;
    textContainerChangedGeometry(container);
    _baseEnsureLayout();
    if (_justification == kVerticalJustificationTop)
        return;

    const float containerHeight = container->containerSize().height;
    for (int pass = 0; pass < kVerticalJustificationMaximumPasses; ++pass) {
        _baseEnsureLayout();
        const Rect used = usedRectForTextContainer(container);
        const float slack = containerHeight - used.size.height;
        float y = _justification == kVerticalJustificationBottom ? std::round(slack) : std::round(slack * 0.5f);
        while (y >= 1 && !isGlyphLaidOut(numberOfGlyphs() - 1)) {
            y -= 1;
            _yOffset = y;
            textContainerChangedGeometry(container);
        }
        y = std::max(0.0f, y);
        if (y == _yOffset)
            break;
        _yOffset = y;
        textContainerChangedGeometry(container);
    }
    _baseEnsureLayout();
}

TextRange DWLayoutManager::glyphRangeForTextContainer(DWShapeTextContainer* container)
{
    ensureLayoutForTextContainer(container);
    if (container != _container)
        return TextRange();
    return TextRange(0, _laidOutLength);
}

Rect DWLayoutManager::usedRectForTextContainer(DWShapeTextContainer* container)
{
    if (container != _container)
        return Rect();
    _baseEnsureLayout();
    if (_lines.empty())
        return Rect();
    // Empty lines count with their height (a union of rectangles would pass over them).
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    for (const LineFragment& line : _lines) {
        x0 = std::min(x0, MinX(line.usedRect));
        y0 = std::min(y0, MinY(line.usedRect));
        x1 = std::max(x1, MaxX(line.usedRect));
        y1 = std::max(y1, MaxY(line.usedRect));
    }
    const Rect result(x0, y0, x1 - x0, y1 - y0);
    return result;
}

bool DWLayoutManager::isGlyphLaidOut(int glyphIndex)
{
    _baseEnsureLayout();
    return glyphIndex >= 0 && glyphIndex < _laidOutLength;
}

const std::vector<DWLayoutManager::LineFragment>& DWLayoutManager::lineFragments()
{
    _baseEnsureLayout();
    return _lines;
}

void DWLayoutManager::_ensureLayoutOfThisThread()
{
    _baseEnsureLayout();
    // Qt's shaped text holds font engines of the thread that shaped it, whose glyph faces go
    // when that thread ends (pooled render threads expire when idle): drawing here takes a
    // layout shaped here. The lines come out the same, so the justified offset stays.
    if (_layout && _layoutThread != currentThreadSerial()) {
        _layout.reset();
        _performLayout();
    }
}

const QTextLayout& DWLayoutManager::textLayout()
{
    _ensureLayoutOfThisThread();
    return *_layout;
}

void DWLayoutManager::drawGlyphsForGlyphRange(QPainter& painter, TextRange range, Point origin)
{
    _ensureLayoutOfThisThread();
    if (range.length <= 0 || _lines.empty())
        return;
    drawTextLayout(painter, *_layout, _textStorage, origin.toQPointF());
}
