/*
 * Keeps a text with its tags, derives a display text with live values from it, and lays that out
 * and draws it inside the part's outline. Setting the text derives the display text at once; a
 * decoded part does so at its first layout or drawing, and later drawings derive it again but hand
 * it to the layout manager only when it differs. Setting, layout and drawing hold the sheet's draw
 * lock, while the stored text has its own mutex, taken briefly inside that lock. Fitting changes
 * the frame, from the measured text or by repeated layouts.
 */
#include "Model/TextPart.h"

#include "Foundation/Object+DWAdditions.h"
#include "Model/Comic.h"
#include "Model/CompoundElement.h"
#include "Model/Page.h"
#include "Model/Sheet.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Styles/StyleDef.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

// The extern declarations in the header give these constants external linkage; const alone would
// keep them private to this file.
const QString TimeTag = u"%TIME%"_s;
const QString DateTag = u"%DATE%"_s;
const QString PageCountTag = u"%PC%"_s;
const QString PageNumberTag = u"%PN%"_s;

namespace {

const QString TextCodingKey = u"_text"_s;

// The layout objects are used by whoever draws the element, on the main thread or a sheet
// renderer's worker: changing them takes the sheet's (recursive) draw lock too.
class ElementDrawLock
{
public:
    // A part without an element takes no lock. The pointer is kept, so the element that was locked
    // is the one unlocked, even if the part's element changes meanwhile.
    explicit ElementDrawLock(CompoundElement* element) : _element(element)
    {
        if (_element)
            _element->_lock();
    }
    ~ElementDrawLock()
    {
        if (_element)
            _element->_unlock();
    }
    // A copy would unlock a second time.
    ElementDrawLock(const ElementDrawLock&) = delete;
    ElementDrawLock& operator=(const ElementDrawLock&) = delete;

private:
    CompoundElement* _element;
};

// Replaces every occurrence, the first remaining one first; the new characters take the
// attributes of the tag's first character.
void replaceTag(AttributedString& text, const QString& tag, const QString& value)
{
    // The search goes on behind the inserted value, so a value is never searched for tags itself.
    // With 12 for "%PN%", "%PN%/%PN%" becomes "12/%PN%", the search resumes at 2 and finds the
    // second tag at 3.
    int from = 0;
    while (true) {
        const qsizetype at = text.string().indexOf(tag, from);
        if (at < 0)
            return;
        text.replaceCharactersInRange(TextRange(int(at), int(tag.size())), value);
        from = int(at) + int(value.size());
    }
}

}

bool TextPart::shouldObserve(const QString& key)
{
    if (key == u"layoutManager"_s || key == u"container"_s)
        return false;
    return Part::shouldObserve(key);
}

TextPart::TextPart(CompoundElement* element, const AttributedString& text, const Rect& frame) : Part(element, frame)
{
    // Virtual calls do not reach subclasses during construction: this runs TextPart's own setText
    // even when a subclass overrides it.
    setText(text);
}

TextPart::TextPart(CompoundElement* element, const Rect& frame) : TextPart(element, AttributedString(u"foo"_s), frame)
{
}

TextPart::TextPart(Coder& coder) : Part(coder)
{
    // Styled and plain strings are both accepted. A missing or null value leaves the text empty
    // without a message; other types are logged. No display text is made here, which doLayout and
    // drawText recognise by the empty optional.
    const QVariant text = coder.decodeValueForKey(TextCodingKey);
    if (text.metaType() == QMetaType::fromType<AttributedString>())
        _text = text.value<AttributedString>();
    else if (text.metaType() == QMetaType::fromType<QString>())
        _text = AttributedString(text.toString());
    else if (text.isValid() && !isNullObject(text))
        logFailure(u"TextPart: \"_text\" holds no text; the part is empty"_s);
}

TextPart::~TextPart() = default;

void TextPart::encodeWithCoder(Coder& coder) const
{
    Part::encodeWithCoder(coder);
    coder.encodeValue(QVariant::fromValue(text()), TextCodingKey);
}

// ============================================================================================
// Text
// ============================================================================================

AttributedString TextPart::text() const
{
    std::lock_guard lock(_textMutex);
    return _text;
}

void TextPart::setText(const AttributedString& text)
{
    // Lives to the end of the function, so the change encloses the new layout content as well as
    // the stored text.
    PropertyChange change(this, u"text"_s);
    _internalSetText(text);
}

void TextPart::_internalSetText(const AttributedString& text)
{
    ElementDrawLock lock(compound());
    {
        // The inner scope matters: _applyTagSubstitution below reads the text through text(),
        // which locks this same non-recursive mutex, so holding it any longer would deadlock.
        std::lock_guard lock(_textMutex);
        _text = text;
    }
    if (!_layoutManager)
        _initLayoutManager();
    // Must come before updateDisplayedText, which hands over whatever display text is stored.
    _textToDraw = _applyTagSubstitution();
    updateDisplayedText();
}

AttributedString TextPart::textToDraw() const
{
    return _textToDraw.value_or(AttributedString());
}

void TextPart::updateDisplayedText()
{
    // Takes no draw lock itself; the callers in this class already hold it.
    if (!_layoutManager)
        _initLayoutManager();
    _layoutManager->replaceTextStorage(textToDraw());
}

void TextPart::_initLayoutManager()
{
    _layoutManager = std::make_unique<DWLayoutManager>();
    // Practically unbounded until doLayout gives the container the outline or the frame size. The
    // part owns it; the layout manager gets a plain pointer.
    _container = std::make_unique<DWShapeTextContainer>(Size(FLT_MAX, FLT_MAX));
    _layoutManager->addTextContainer(_container.get());
}

std::optional<int> TextPart::_pageNumberForTags() const
{
    const CompoundElement* element = compound();
    const Sheet* sheet = element ? element->sheet() : nullptr;
    // Each missing link (element, sheet, page, number) gives no value, and the substitution then
    // leaves the page number tag standing.
    if (!sheet)
        return std::nullopt;
    const std::shared_ptr<Page> page = sheet->pageForElement(element);
    if (!page)
        return std::nullopt;
    const unsigned number = sheet->numberOfPage(page.get());
    if (number == Comic::kPageNotFound)
        return std::nullopt;
    return int(number);
}

int TextPart::_pageCountForTags() const
{
    const CompoundElement* element = compound();
    const Comic* comic = element ? element->comic() : nullptr;
    // Without a comic the count is 0, so its tag turns into "0" instead of staying as the page
    // number tag does.
    return comic ? int(comic->countOfPages()) : 0;
}

AttributedString TextPart::_applyTagSubstitution() const
{
    return _applyTagSubstitutionAt(QDateTime::currentDateTime());
}

AttributedString TextPart::_applyTagSubstitutionAt(const QDateTime& now) const
{
    AttributedString result = text();
    // Every tag starts with a percent sign, so text without one skips all searches.
    if (!result.string().contains(u'%'))
        return result;
    if (result.string().contains(PageNumberTag)) {
        if (const std::optional<int> number = _pageNumberForTags())
            replaceTag(result, PageNumberTag, QString::number(*number));
    }
    if (result.string().contains(PageCountTag))
        replaceTag(result, PageCountTag, QString::number(_pageCountForTags()));
    // The names of months and of the day halves are the user's; the time is taken once, so
    // every tag of a text shows the same moment.
    const QLocale locale;
    if (result.string().contains(DateTag))
        replaceTag(result, DateTag, locale.toString(now.date(), u"dd MMMM yyyy"_s));
    // In an English locale 14:07 gives "02:07 PM". Without seconds in the format, the display text
    // changes at most once a minute on account of this tag.
    if (result.string().contains(TimeTag))
        replaceTag(result, TimeTag, locale.toString(now.time(), u"hh:mm AP"_s));
    return result;
}

// ============================================================================================
// Layout and drawing
// ============================================================================================

TextRange TextPart::doLayout()
{
    ElementDrawLock lock(compound());
    if (!_layoutManager)
        _initLayoutManager();
    // Only a missing display text is made here. An existing one is laid out as it stands, even if
    // its time or page is out of date; drawText does the refreshing.
    if (!_textToDraw) {
        _textToDraw = _applyTagSubstitution();
        updateDisplayedText();
    }
    const Rect r = frame();
    BezierPath outline = path();
    if (outline.isEmpty()) {
        // No outline (a missing shape resource): the text is laid out in the frame.
        _container->setShape(std::nullopt);
        if (_container->containerSize() != r.size)
            _container->setContainerSize(r.size);
    } else {
        // The container works relative to the frame's origin: with the origin at (30, 40), an
        // outline point (35, 60) becomes (5, 20). drawText passes the origin back in when it draws
        // the glyphs.
        outline.transformUsingAffineTransform(AffineTransform::translation(-r.origin.x, -r.origin.y));
        _container->setShape(outline);
    }
    const CompoundElement* element = compound();
    _container->setMargin(element ? element->floatValueForKey(StyleTextMargin) : 0.0f);
    if (element) {
        // A value outside the known range is ignored, and the layout manager keeps the
        // justification it had.
        const int justification = element->intValueForKey(StyleTextVerticalJustification);
        if (justification >= kVerticalJustificationTop && justification <= kVerticalJustificationBottom)
            _layoutManager->setJustification(justification);
    }
    return _layoutManager->glyphRangeForTextContainer(_container.get());
}

void TextPart::drawText(QPainter& painter)
{
    CompoundElement* element = compound();
    // Tested before the lock is taken, so a part with nothing to draw does not wait for it.
    if ((element && element->isEditingPart(this)) || text().isEmpty())
        return;
    ElementDrawLock lock(element);
    // Display state only: the stored text and its observers are left alone.
    const AttributedString substituted = _applyTagSubstitution();
    // Replacing the storage only on a difference spares the layout manager new content at every
    // repaint.
    if (!_textToDraw || !(substituted == *_textToDraw)) {
        _textToDraw = substituted;
        updateDisplayedText();
    }
    painter.save();
    // Runs at every drawing, since the frame, outline, margin or justification may have changed
    // while the text did not. It takes the draw lock again, which works because that lock is
    // recursive.
    const TextRange range = doLayout();
    const float a = angle();
    // The turn about the part's centre is combined with the painter's present transform, not put
    // in its place; restore takes it off again.
    if (a != 0)
        painter.setTransform(transformToRotateByDegrees(a, center()).toQTransform(), true);
    _layoutManager->drawGlyphsForGlyphRange(painter, range, frameOrigin());
    painter.restore();
}

// ============================================================================================
// Fitting
// ============================================================================================

void TextPart::sizeToFit()
{
    // Measures the stored text, tags included, not the display text. A size of 100 by 20 gives a
    // frame of 110 by 20.
    const Size size = text().size();
    const Rect r = frame();
    setFrame(Rect(r.origin, Size(size.width * 1.1f, size.height)));
}

void TextPart::sizeToFitIfNeeded()
{
    const Size size = text().size();
    const Rect r = frame();
    // Each dimension is compared separately: a frame of 150 by 10 around text of 100 by 20 becomes
    // 150 by 20.
    setFrame(Rect(r.origin, Size(std::max(r.size.width, 1.1f * size.width), std::max(r.size.height, size.height))));
}

void TextPart::resizeToFitLayout()
{
    if (text().isEmpty())
        return;
    // The laid-out characters are those of the display text, whose tags may be shorter or
    // longer than the values replacing them.
    int grown = 0;
    TextRange laidOut = doLayout();
    // Read after the first doLayout, because a decoded part has no display text before it and the
    // needed length would be 0.
    const int needed = textToDraw().length();
    while (needed > laidOut.length && grown < kTextPartMaximumFitPasses) {
        const Rect r = frame();
        // Growth stops early only when both dimensions are at the limit; until then the other one
        // may still grow.
        if (r.size.width >= kElementMaximumSize && r.size.height >= kElementMaximumSize)
            break;
        // At least a point per step, so an empty frame grows too.
        const float dw = std::min(std::max(0.1f * r.size.width, 1.0f), kElementMaximumSize - r.size.width);
        // The step is capped by the room left to the limit, which is negative for a frame already
        // beyond it; the max with 0 below keeps such a dimension unchanged. A frame of 100 by 50
        // grows by 10 and 5: x and y both move by -5, and the size becomes 110 by 55.
        const float dh = std::min(std::max(0.1f * r.size.height, 1.0f), kElementMaximumSize - r.size.height);
        _setFrameDirectly(Rect(r.origin.x - 0.5f * std::max(dw, 0.0f), r.origin.y - std::max(dh, 0.0f),
                               r.size.width + std::max(dw, 0.0f), r.size.height + std::max(dh, 0.0f)));
        ++grown;
        laidOut = doLayout();
    }
    // The element hears of the growth once, after the last step, and not at all when the text
    // fitted from the start.
    if (grown > 0) {
        if (CompoundElement* element = compound())
            element->partDidAdjustFrame(this);
    }
}

REGISTER_SHOULD_OBSERVE(TextPart);
