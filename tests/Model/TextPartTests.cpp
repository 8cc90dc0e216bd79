// Text parts: tags, restyling through the element, fitting, drawing (as pixels) and what drawing
// leaves alone.
#include "Model/CompoundElement.h"
#include "Model/TextPart.h"

#include "ComicTestSupport.h"
#include "ElementTestSupport.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Foundation/Object+DWAdditions.h"
#include "Model/EditorServices.h"
#include "Model/Page.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Drawing/ParagraphStyle.h"
#include "Styles/StyleDef.h"

#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The fixture's style and the text made by styled both take their font from here, so a part starts
// out with the font its element's style holds.
QFont testFont(float size = 12)
{
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(size);
    return font;
}

// Lays one font and black over the whole string, giving a single run. Black also matters to the
// drawing tests, since darkBounds finds text by its darkness.
AttributedString styled(const QString& text)
{
    return AttributedString(text, {{FontAttributeName, QVariant::fromValue(testFont())},
                                   {ForegroundColorAttributeName, QVariant::fromValue(Color::blackColor())}});
}

// Says it edits every part in place, with its own live text.
class EditingEditor : public EditorServices
{
public:
    using EditorServices::EditorServices;
    // The argument is ignored, so once an element has this editor every part of it counts as being
    // edited: restyling then works on liveText, and drawing leaves the part out.
    bool isEditingPart(const Object*) const override { return true; }
    AttributedString liveText() const override { return AttributedString(u"live"_s); }
};

// Adds the text keys to the style that SheetFixture supplies. Justification 0 in both directions
// and a zero margin give each test the same known starting layout.
struct TextFixture : SheetFixture
{
    TextFixture()
    {
        style->setValueForKey(QVariant::fromValue(testFont()), StyleFontFont);
        style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleFontColor);
        style->setIntValue(0, StyleTextHorizontalJustification);
        style->setIntValue(0, StyleTextVerticalJustification);
        style->setFloatValue(0, StyleTextMargin);
    }
    // The element's frame is in sheet coordinates, while the part's frame starts at (0, 0) and
    // takes the element's size. The part receives a raw pointer to its element, so callers hold
    // both halves of the pair. The element is marked initialized after its part is in place. It is
    // made for the sheet but not added to it; a test that needs that calls addElement itself.
    std::pair<std::shared_ptr<CompoundElement>, std::shared_ptr<TextPart>> make(const Rect& frame,
                                                                                 const QString& text)
    {
        auto element = makeModelObject<CompoundElement>(frame, sheet.get(), style);
        auto part = std::make_shared<TextPart>(element.get(), styled(text), Rect(Point(0, 0), frame.size));
        element->addPart(part);
        element->setInitialized(true);
        return {element, part};
    }
};

// The bounds of the pixels darker than mid grey; empty when none.
QRect darkBounds(const QImage& image)
{
    // A default QRect is null, and uniting it with a pixel's rectangle gives just that pixel, so
    // no starting value is needed. Dark pixels at (3, 4) and (7, 5) give QRect(3, 4, 5, 2). Alpha
    // is not looked at: a fully transparent pixel reads as 0 and would count as dark, so images
    // must be filled with a light colour first.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Draws the text parts alone, without the element's fill or cached layers, so whatever is dark on
// the white ground is text.
QImage render(CompoundElement& element, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    element.drawTextParts(painter);
    return image;
}

}

TEST(TextPartTags, SubstitutionTable)
{
    // A default-constructed QLocale is the current default. It is kept because the C locale set
    // next is process-wide and would otherwise carry over into other tests; the expected month
    // name and PM depend on it.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    // A fixed moment makes the date and time cases repeatable. An hour of 14 also shows that the
    // clock is a twelve-hour one: 14:07 becomes 02:07 PM.
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7));
    struct Case
    {
        QString text;
        QString expected;
    };
    TextFixture f;
    // In the last case the tag is the %PC% after "100". It becomes 0, as the comic has no pages,
    // and the percent sign left over stays, giving "100" + "0" + "%". Without a page %PN% has no
    // number to show and stays as written, while %PC% still gives a count.
    const Case cases[] = {
        {u"no tags at all"_s, u"no tags at all"_s},
        {u"%pn% %date% %Time%"_s, u"%pn% %date% %Time%"_s},            // case matters
        {u"page %PN% of %PC%"_s, u"page %PN% of 0"_s},                  // on no page
        {u"%DATE%"_s, u"05 March 2024"_s},
        {u"%TIME% = %TIME%"_s, u"02:07 PM = 02:07 PM"_s},
        {u"100%PC%%"_s, u"1000%"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto [element, part] = f.make(Rect(10, 10, 200, 50), c.text);
        EXPECT_EQ(part->_applyTagSubstitutionAt(moment).string(), c.expected);
        EXPECT_EQ(part->text().string(), c.text);  // the text keeps its tags
    }
    // Restored before the ASSERT below, which leaves the test at once when it fails and would skip
    // a later restore.
    QLocale::setDefault(saved);

    // The inserted characters take the tag's attributes.
    auto [element, part] = f.make(Rect(10, 10, 200, 50), u"a "_s);
    AttributedString text = styled(u"a %PC% b"_s);
    // Start 2 and length 4 cover exactly "%PC%" in "a %PC% b".
    text.addAttribute(ForegroundColorAttributeName, QVariant::fromValue(Color::redColor()), TextRange(2, 4));
    part->setText(text);
    const AttributedString shown = part->_applyTagSubstitution();
    ASSERT_EQ(shown.string(), u"a 0 b"_s);
    EXPECT_TRUE(isEqualToValueOfObject(shown.attributeAtIndex(ForegroundColorAttributeName, 2),
                                       QVariant::fromValue(Color::redColor())));
    // The tag shrinks from four characters to one, so "b" moves from index 7 to 4. It must keep
    // its own black and not pick up the red of the replaced tag.
    EXPECT_TRUE(isEqualToValueOfObject(shown.attributeAtIndex(ForegroundColorAttributeName, 4),
                                       QVariant::fromValue(Color::blackColor())));
}

TEST(TextPartTags, PageNumberAndCountOfTheComic)
{
    auto comic = makeModelObject<Comic>();
    auto style = makeElementStyle();
    // Keeps the sheets owned here as well, since the element below is given a raw pointer to one
    // of them.
    std::vector<std::shared_ptr<Sheet>> sheets;
    for (int pages : {1, 2}) {
        // One page followed by a spread of two makes three pages. The spread holds pages 2 and 3,
        // so its right page gives "3/3".
        auto sheet = pages == 2 ? comic->newBlankTwoPageSheet() : comic->newBlankOnePageSheet();
        comic->insertSheet(sheet, comic->countOfSheets());
        sheets.push_back(sheet);
    }
    // On the right page of the spread (right of the spine).
    auto element = makeModelObject<CompoundElement>(Rect(50, 50, 100, 40), sheets[1].get(), style);
    auto part = std::make_shared<TextPart>(element.get(), AttributedString(u"%PN%/%PC%"_s), Rect(0, 0, 100, 40));
    element->addPart(part);
    element->setInitialized(true);
    EXPECT_EQ(part->_applyTagSubstitution().string(), u"3/3"_s);
    element->clean();
    comic->clean();
}

TEST(TextPartStyle, RestyledByTheElementAndRecordedForUndo)
{
    TextFixture f;
    auto [element, part] = f.make(Rect(10, 10, 200, 50), u"Hello"_s);
    f.sheet->addElement(element);
    f.comic.addElement(element);
    UndoManager& undo = f.document.undo;
    // Lets the delayed work of the setup run before the undo stack is emptied, so that the single
    // undo below meets just the grouped edits.
    runOnePass();
    undo.removeAllActions();

    const AttributedString before = part->text();
    // Both style writes go into one group, so one undo must take back the colour and the alignment
    // together.
    undo.beginUndoGrouping();
    element->setValueForKey(QVariant::fromValue(Color::redColor()), StyleFontColor);
    element->setIntValue(1, StyleTextHorizontalJustification);
    undo.endUndoGrouping();
    const AttributedString after = part->text();
    EXPECT_EQ(after.string(), u"Hello"_s);
    // One run means that both attributes were laid over the whole text. Index 4 below, the last
    // letter of "Hello", checks the same for the alignment.
    EXPECT_EQ(after.runCount(), 1);
    EXPECT_TRUE(isEqualToValueOfObject(after.attributeAtIndex(ForegroundColorAttributeName, 0),
                                       QVariant::fromValue(Color::redColor())));
    EXPECT_EQ(after.attributeAtIndex(ParagraphStyleAttributeName, 4).value<ParagraphStyle>().alignment(),
              TextAlignment::Center);
    undo.undo();
    EXPECT_TRUE(part->text() == before);
    undo.redo();
    EXPECT_TRUE(part->text() == after);

    // Alignment values: 0 left, 1 centred, 2 justified, 3 right, others keep the default.
    const std::pair<int, TextAlignment> alignments[] = {{0, TextAlignment::Left}, {1, TextAlignment::Center},
                                                        {2, TextAlignment::Justified}, {3, TextAlignment::Right},
                                                        {7, ParagraphStyle::defaultParagraphStyle().alignment()}};
    for (const auto& [value, alignment] : alignments) {
        element->setIntValue(value, StyleTextHorizontalJustification);
        // Styling a bare string tests the mapping from number to alignment apart from the text
        // stored in the part.
        EXPECT_EQ(element->_styleText(AttributedString(u"x"_s)).attributeAtIndex(ParagraphStyleAttributeName, 0)
                      .value<ParagraphStyle>().alignment(), alignment) << value;
    }

    // The part being edited in place takes the editor's live text.
    element->setEditor(std::make_shared<EditingEditor>(element.get()));
    element->setValueForKey(QVariant::fromValue(testFont(20)), StyleFontFont);
    EXPECT_EQ(part->text().string(), u"live"_s);
    // Storing the font alone leaves the text as it is.
    element->setFontStyleWithoutChangingText(testFont(30));
    // The size is still 20 from the write before. The 30 went into the style without restyling the
    // part.
    EXPECT_EQ(part->text().attributeAtIndex(FontAttributeName, 0).value<QFont>().pointSizeF(), 20);
    EXPECT_EQ(element->label(), u"live"_s);
}

TEST(TextPartFitting, SizeToFitAndGrowingToTheLayout)
{
    TextFixture f;
    {
        auto [element, part] = f.make(Rect(10, 10, 300, 40), u"Sized"_s);
        const Size text = part->text().size();
        part->setFrame(Rect(5, 6, 1, 1));
        part->sizeToFit();
        // The fitted width is the text's own plus a tenth, the height is exact, and the origin
        // stays where it was.
        EXPECT_EQ(part->frame(), Rect(5, 6, text.width * 1.1f, text.height));
        part->setFrame(Rect(5, 6, 500, 2));
        part->sizeToFitIfNeeded();
        // A width of 500 is already enough and is kept; the height of 2 is too small and is raised
        // to that of the text.
        EXPECT_EQ(part->frame(), Rect(5, 6, 500, text.height));
    }
    {
        // Text that fits changes nothing and tells nobody.
        auto [element, part] = f.make(Rect(10, 10, 300, 60), u"Fits"_s);
        // The element is observed, not the part, because fitting a part can also refit the element
        // around it.
        ChangeRecorder recorder;
        element->addObserver(&recorder, u"frame"_s);
        const Rect before = part->frame();
        part->resizeToFitLayout();
        EXPECT_EQ(part->frame(), before);
        EXPECT_EQ(recorder.count(u"frame"_s), 0);
        element->removeObserver(&recorder, u"frame"_s);
    }
    {
        // Too much text: the part grows, upward and evenly left and right, until all is laid out.
        const QString many = QString(u"word "_s).repeated(60);
        auto [element, part] = f.make(Rect(100, 300, 80, 30), many);
        const Rect before = part->frame();
        const Rect elementBefore = element->frame();
        part->resizeToFitLayout();
        const Rect after = part->frame();
        EXPECT_GT(after.size.width, before.size.width);
        // doLayout answers the range of characters that found room. Its length equals the 300
        // characters of the text, so nothing is cut off.
        EXPECT_EQ(part->doLayout().length, many.size());
        // The element refitted: the part is back at the origin, the element grew upward.
        EXPECT_EQ(after.origin, Point(0, 0));
        // With y running downward, an unchanged MaxY is a fixed bottom edge, so the added height
        // went upward. An unchanged MidX shows the width was added evenly on both sides.
        EXPECT_NEAR(MaxY(element->frame()), MaxY(elementBefore), 0.01);
        EXPECT_NEAR(MidX(element->frame()), MidX(elementBefore), 0.01);
    }
    {
        // A frame without size grows too, and the growth ends.
        auto [element, part] = f.make(Rect(10, 10, 50, 50), u"x"_s);
        // Enlarging a zero width by a factor would leave it zero, so this case needs growth that
        // can start from nothing. A loop that failed to do so would not end.
        part->setFrame(Rect(0, 0, 0, 0));
        part->resizeToFitLayout();
        EXPECT_GT(part->frame().size.width, 0);
        EXPECT_EQ(part->doLayout().length, 1);
    }
}

TEST(TextPartDrawing, TextDrawnInsideThePartAndTurnedWithIt)
{
    TextFixture f;
    auto [element, part] = f.make(Rect(0, 0, 200, 60), u"Wide text line"_s);
    const QImage plain = render(*element, QSize(260, 260));
    const QRect bounds = darkBounds(plain);
    ASSERT_FALSE(bounds.isEmpty());
    EXPECT_TRUE(QRect(0, 0, 200, 60).contains(bounds));
    EXPECT_GT(bounds.width(), bounds.height());

    // Turned by 90 degrees about its centre, the line stands upright.
    part->setFrame(Rect(30, 100, 200, 60));
    part->setAngle(90);
    const QRect turned = darkBounds(render(*element, QSize(260, 260)));
    ASSERT_FALSE(turned.isEmpty());
    EXPECT_GT(turned.height(), turned.width());
    // The part's centre is (130, 130). After the quarter turn its height of 60 lies across x from
    // 100 to 160, so the line's centre can be at most about 30 away from 130.
    EXPECT_NEAR(turned.center().x(), 130, 31);
}

TEST(TextPartDrawing, DrawnByTheElementOverItsCachedLayers)
{
    TextFixture f;
    f.style->setIntValue(0, StyleCompositeMode);
    f.style->setFloatValue(1, StyleCompositeOpacity);
    auto [element, part] = f.make(Rect(20, 30, 200, 60), u"Hello there"_s);
    f.sheet->addElement(element);
    auto draw = [&] {
        QImage image(260, 120, QImage::Format_ARGB32_Premultiplied);
        // This grey is lighter than the threshold of darkBounds, so the background does not count
        // as text, yet it differs from the white fill checked below.
        image.fill(Qt::gray);
        QPainter painter(&image);
        PaintingState::setDrawingToScreen(painter, true);
        element->draw(painter);
        // The state was set for this painter, so it is dropped before the painter goes out of
        // scope.
        PaintingState::forget(painter);
        return image;
    };
    const QImage first = draw();   // renders the cached layers
    const QImage second = draw();  // draws them from the cache, the text on top again
    const QRect text = darkBounds(first);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(QRect(20, 30, 200, 60).contains(text));
    // The frame ends at (220, 90), so this point is inside the element but clear of the short line
    // at the other corner. White there shows the fill was drawn over the grey.
    EXPECT_EQ(QColor(first.pixel(200, 80)), QColor(Qt::white));  // the fill under the text
    EXPECT_EQ(darkBounds(second), text);
}

TEST(TextPartDrawing, DrawingRefreshesOnlyTheDisplayText)
{
    TextFixture f;
    auto [element, part] = f.make(Rect(0, 0, 200, 60), u"at %TIME%"_s);
    ChangeRecorder recorder;
    part->addObserver(&recorder, u"text"_s);
    render(*element, QSize(220, 80));
    // Substituting the time for display must not pass through the text property, or each repaint
    // would be announced to observers as an edit.
    EXPECT_EQ(recorder.count(u"text"_s), 0);
    EXPECT_EQ(part->text().string(), u"at %TIME%"_s);
    EXPECT_FALSE(part->textToDraw().string().contains(u"%TIME%"_s));
    part->removeObserver(&recorder, u"text"_s);

    // Nothing is drawn while the editor edits the part in place.
    element->setEditor(std::make_shared<EditingEditor>(element.get()));
    EXPECT_TRUE(darkBounds(render(*element, QSize(220, 80))).isEmpty());
}

TEST(TextPartCoding, TextReadsBackThroughTheDocumentXML)
{
    // Archiver and unarchiver each hold their own prefix setting, so both are given the same one
    // before the round trip.
    DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    TextFixture f;
    auto [element, part] = f.make(Rect(10, 10, 200, 60), u"Kept %PN%"_s);
    AttributedString text = part->text();
    // Colouring just "Kept" splits the text into two runs, so the comparison also covers
    // attributes that change within the string.
    text.addAttribute(ForegroundColorAttributeName, QVariant::fromValue(Color::redColor()), TextRange(0, 4));
    part->setText(text);
    QVariantList warnings;
    auto back = std::dynamic_pointer_cast<CompoundElement>(
        DWXMLUnarchiver::unarchiveObjectWithData(DWXMLArchiver::archivedDataWithRootObject(element.get()), &warnings));
    ASSERT_TRUE(back);
    EXPECT_TRUE(warnings.isEmpty());
    ASSERT_EQ(back->textParts().size(), 1u);
    EXPECT_TRUE(back->textParts()[0]->text() == text);
    // The part's link to its element must lead to the newly read element, not to the original.
    EXPECT_EQ(back->textParts()[0]->compound(), back.get());
    // Laid out and drawn on first use, exactly as the original.
    back->setInitialized(true);
    // The element is on no page, so %PN% stays as written and the laid out text has all nine
    // characters of the stored one.
    EXPECT_EQ(back->textParts()[0]->doLayout().length, QString(u"Kept %PN%"_s).size());
    const QImage original = render(*element, QSize(240, 100));
    EXPECT_FALSE(darkBounds(original).isEmpty());
    EXPECT_EQ(render(*back, QSize(240, 100)), original);
}
