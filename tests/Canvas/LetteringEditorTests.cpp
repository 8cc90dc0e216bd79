// The lettering editors: font-size steps that resize the element (before any press and turned
// too), other size actions only logged, the wider side tolerance in the bend tools, adding a
// corner refused but the side still bent, and the single-line field: its font size, background,
// width, Return and the write-back.
#include "CompoundEditorSupport.h"

#include "Canvas/LetteringAsstEditor.h"
#include "Canvas/LetteringEditor.h"
#include "Canvas/ReshapeAsstEditor.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DrawingContext.h"
#include "Model/Lettering.h"
#include "Model/LetteringPart.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Puts one lettering element on the sheet of the compound fixture and hands out its editor and
// first part. The element is entered in the sheet, in the document's comic and in the view before
// its editor is asked for. Tests give the frame relative to the sheet, so x values read back from
// the model are larger by x0.
struct LetteringFixture : CompoundFixture
{
    LetteringFixture(const Rect& frame = Rect(100, 120, 200, 50), float angle = 0)
    {
        lettering = makeModelObject<Lettering>(OffsetRect(frame, x0, 0), AttributedString(u"Boom"_s), sheet.get(),
                                               document.style());
        lettering->setAngle(angle);
        sheet->addElement(lettering);
        document.comic.insertObjectInElementsAtIndex(lettering, document.comic.countOfElements());
        view.comicDidAddElement(lettering.get());
        // The cast gives null if the element got an editor of another class, so tests can check
        // for that with ASSERT_NE before they use it.
        editor = std::dynamic_pointer_cast<LetteringEditor>(lettering->editor());
        document.currentEditor = editor.get();
        part = lettering->letteringParts().front();
        settle();
    }
    // The registration is not owned by the fixture and would outlast it, so it is taken out by
    // name here.
    ~LetteringFixture() { EditorServices::unregisterFactory(u"Lettering"_s); }

    // The frame's corner on the page: where the element's turn puts it in its container.
    Point bottomLeftOnPage() const
    {
        // MaxY is the lower side, because y grows downwards on the page.
        const Rect f = lettering->frame();
        return editor->convertPointFromEditor(Point(MinX(f), MaxY(f)));
    }
    // Null when the editor has no text assistant or one of another class. The tests that type or
    // measure call it after beginEditingPart.
    LetteringAsstEditor* assistant() { return dynamic_cast<LetteringAsstEditor*>(editor->textAsst()); }

    std::shared_ptr<Lettering> lettering;
    std::shared_ptr<LetteringEditor> editor;
    std::shared_ptr<LetteringPart> part;
};

}  // namespace

TEST(LetteringEditorSize, StepsKeepTheLeftAndBottomEdgesAndTheRatio)
{
    struct Case
    {
        const char* name;
        float angle;
        int action;
        Size expected;
    };
    // Each step is a tenth of the current size: 200 x 50 becomes 220 x 55, or 180 x 45. The turned
    // cases expect the same sizes, since the frame is measured before the turn.
    for (const Case c : {Case{"bigger", 0, 3, Size(220, 55)}, Case{"smaller", 0, 4, Size(180, 45)},
                         Case{"bigger, turned", 30, 3, Size(220, 55)}, Case{"smaller, turned", -75, 4, Size(180, 45)}}) {
        // Never pressed: no ratio is left from an earlier press.
        LetteringFixture f(Rect(100, 120, 200, 50), c.angle);
        ASSERT_NE(f.editor, nullptr);
        const Point corner = f.bottomLeftOnPage();
        f.editor->changeFontSize(c.action);
        const Rect frame = f.lettering->frame();
        EXPECT_NEAR(frame.size.width, c.expected.width, 0.01f) << c.name;
        EXPECT_NEAR(frame.size.height, c.expected.height, 0.01f) << c.name;
        // The frame's origin has to move for this corner to stay. Unturned, the bottom lies at 120
        // + 50 = 170, so a height of 55 puts the top at 115. With an angle the corner must be
        // compared on the page, because the frame alone does not show where it appears.
        expectNear(f.bottomLeftOnPage(), corner, 0.02f);
        // The drawing context is shared by the whole program, so a state left over from the resize
        // would reach whatever runs next.
        EXPECT_EQ(DrawingContext::sharedDrawingContext()->state(), DrawingContext::NoInteraction);
        // One step, undone whole.
        f.document.undo.undo();
        // A single undo must bring the old width back, so the new size and the shifted origin
        // cannot be separate steps.
        EXPECT_NEAR(f.lettering->frame().size.width, 200, 0.01f) << c.name;
    }
}

TEST(LetteringEditorSize, TheRatioOfTheMomentNotTheOneOfTheLastPress)
{
    LetteringFixture f;
    // A press on the element leaves its ratio behind; say it was square then.
    f.click(f.editor->convertPointFromEditor(DWCenterOfRect(f.lettering->frame())));
    EXPECT_NEAR(f.editor->originalAspectRatio(), 4, 0.01f);
    // With this stale ratio of 1 a step to 220 wide would come out 220 high. The expected height
    // of 55 shows that the step takes 200 / 50 = 4 from the current frame.
    f.editor->setOriginalAspectRatio(1);
    f.editor->changeFontSize(LetteringEditor::kSizeUpFontAction);
    EXPECT_NEAR(f.lettering->frame().size.width, 220, 0.01f);
    EXPECT_NEAR(f.lettering->frame().size.height, 55, 0.01f);
    // The document's font change reaches the step by name.
    ASSERT_TRUE(QMetaObject::invokeMethod(f.editor.get(), "changeFontSize", Q_ARG(int, LetteringEditor::kSizeDownFontAction)));
    // The second step starts from the first one's result: 220 less a tenth is 198, not 180. The
    // call by name succeeds only while changeFontSize stays known to Qt's meta-object system.
    EXPECT_NEAR(f.lettering->frame().size.width, 198, 0.01f);
}

TEST(LetteringEditorSize, OtherActionsAreLoggedAndChangeNothing)
{
    LetteringFixture f;
    const Rect before = f.lettering->frame();
    LogCapture log;
    for (int action : {0, 1, 2, 5, -3})
        f.editor->changeFontSize(action);
    EXPECT_EQ(f.lettering->frame(), before);
    // One line for each of the five actions, so none is dropped silently or logged twice.
    ASSERT_EQ(log.lines().size(), 5);
    EXPECT_TRUE(log.contains(u"LetteringEditor called with changeFontSize: 5, ignoring"_s));
    // Work put off to the event loop gets its turn first, so an undo step that closes late would
    // still be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.document.undo.undoCount(), 0);
}

TEST(LetteringEditorBending, TheEnvelopesSidesAreFoundFromTenPoints)
{
    LetteringFixture f;
    EXPECT_EQ(f.editor->_bilbToleranceForPart(f.part.get()), 10.0f);
    const Rect frame = f.lettering->frame();
    // 8 points above the envelope's top side.
    EXPECT_EQ(f.editor->_bilbablePartForPoint(Point(MidX(frame), MinY(frame) - 8)), f.part.get());
    // 12 points are beyond the tolerance of 10, while the 8 points tried above are within it.
    EXPECT_EQ(f.editor->_bilbablePartForPoint(Point(MidX(frame), MinY(frame) - 12)), nullptr);
    // A plain compound element's part is found from 5 points only.
    auto other = f.make(Rect(f.x0 + 100, 250, 100, 60), {Rect(0, 0, 100, 60)});
    auto plain = f.editorOf(other);
    EXPECT_EQ(plain->_bilbablePartForPoint(Point(f.x0 + 150, 250 - 8)), nullptr);
    EXPECT_NE(plain->_bilbablePartForPoint(Point(f.x0 + 150, 250 - 4)), nullptr);
}

TEST(LetteringEditorBending, AddCornerStoresAnUnchangedCopyAndTheSideStillBends)
{
    LetteringFixture f;
    f.document.currentEditor = f.editor.get();
    f.editor->setEditingState(Editor::kEditing);
    // In this mode a press on a side would normally add a corner there. The drag starts at the
    // middle of the top side, well away from the existing corners.
    f.editor->reshapeAssistant()->setMode(ReshapeAsstEditor::kAddCornerMode);
    f.settle();
    const Rect frame = f.lettering->frame();
    const Point top = f.editor->convertPointFromEditor(Point(MidX(frame), MinY(frame)));
    f.dragFrom(top, Point(top.x, top.y - 20));
    EXPECT_TRUE(f.part->isBILBed());
    // Still the four corners of the envelope: the press added none, although the side was bent.
    EXPECT_EQ(f.part->corners().size(), 4u);
    // The frame follows the bent side upwards by the 20 points of the drag, give or take half a
    // point.
    EXPECT_NEAR(MinY(f.lettering->frame()), MinY(frame) - 20, 0.5f);
}

TEST(LetteringField, FontSizeIsHalfThePartsHeightAtLeastNine)
{
    struct Case
    {
        float height;
        qreal points;
    };
    // Half of 12 is 6 and half of 16 is 8, so both are lifted to 9. From 18 points of height on,
    // the half itself counts, as with 30 and 60.
    for (const Case c : {Case{12, 9}, Case{16, 9}, Case{30, 15}, Case{60, 30}}) {
        LetteringFixture f(Rect(100, 120, 160, c.height));
        f.editor->beginEditingPart(f.part);
        LetteringAsstEditor* asst = f.assistant();
        ASSERT_NE(asst, nullptr);
        ASSERT_TRUE(asst->isEditing());
        EXPECT_DOUBLE_EQ(asst->editingFont().pointSizeF(), c.points) << c.height;
        // On screen the field follows the zoom: twice as high at 200 %.
        const int height = asst->field()->height();
        f.view.zoomViewToAbsoluteScale(2);
        // The widget has whole pixels, so doubling a rounded height can be off by one.
        EXPECT_NEAR(asst->field()->height(), 2 * height, 1) << c.height;
        // Converted after the zoom, so the field must have moved with its part and not only grown.
        const Point corner = f.view.convertPointToViewport(f.editor->convertPointFromEditor(f.lettering->frame().origin));
        EXPECT_NEAR(asst->field()->x(), corner.x, 1) << c.height;
        EXPECT_EQ(asst->editedPart(), f.part.get());
        EXPECT_TRUE(f.editor->isEditingPart(f.part.get()));
        // Ends the edit before the fixture, and with it the editor and its field, goes away.
        f.editor->commitTextEditing();
    }
}

TEST(LetteringField, TheBackgroundContrastsWithTheText)
{
    struct Case
    {
        const char* name;
        // Empty means that the text carries no colour attribute at all, which is not the same as
        // black.
        std::optional<Color> text;
        QColor background;
    };
    const Case cases[] = {
        {"light yellow", Color::colorWithCalibratedRed(1, 1, 0.6f, 1), QColor(Qt::black)},
        {"dark blue", Color::colorWithCalibratedRed(0, 0, 0.4f, 1), QColor(Qt::white)},
        {"no colour", std::nullopt, QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        LetteringFixture f;
        QVariantMap attributes;
        if (c.text)
            attributes.insert(ForegroundColorAttributeName, QVariant::fromValue(*c.text));
        f.part->setText(AttributedString(u"Boom"_s, attributes));
        f.settle();
        f.editor->beginEditingPart(f.part);
        QLineEdit* field = f.assistant()->field();
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->palette().color(QPalette::Base), c.background) << c.name;
        // As the user sees it: the field's corner in the background colour.
        const QImage picture = field->grab().toImage();
        // The palette alone would not show a style or sheet that paints over it, so a pixel of the
        // drawn widget is tested too.
        EXPECT_EQ(QColor(picture.pixel(1, 1)), c.background) << c.name;
        f.editor->commitTextEditing();
    }
}

TEST(LetteringField, GrowsSidewaysAndReturnWritesTheTextBack)
{
    LetteringFixture f(Rect(100, 120, 200, 40));
    f.editor->beginEditingPart(f.part);
    LetteringAsstEditor* asst = f.assistant();
    ASSERT_NE(asst, nullptr);
    QLineEdit* field = asst->field();
    ASSERT_NE(field, nullptr);
    const Rect start = asst->fieldFrame();
    // Over the part's corner, at least one and a half times the text's width.
    const Point partCorner = f.editor->convertPointFromEditor(f.lettering->frame().origin);
    expectNear(start.origin, partCorner, 0.01f);
    const QFontMetricsF metrics(asst->editingFont());
    // The metrics count pixels at the field's resolution and the frame counts points, hence 72 /
    // dpi: at 96 dpi, 80 pixels are 60 points. The factor 1.4 leaves some slack below the one and
    // a half.
    EXPECT_GT(start.size.width, 1.4f * float(metrics.horizontalAdvance(u"Boom"_s)) * 72.0f / float(field->logicalDpiX()));
    // Typing a much longer text widens it to the right only, and redraws what it covered.
    f.view.invalidated.clear();
    // The result below has no "Boom" in front, so the typed text must replace the old one and not
    // be added to it.
    QTest::keyClicks(field, u"Kaboom and then some more"_s);
    const Rect grown = asst->fieldFrame();
    EXPECT_GT(grown.size.width, start.size.width);
    EXPECT_EQ(grown.origin, start.origin);
    EXPECT_EQ(grown.size.height, start.size.height);
    EXPECT_FALSE(f.view.invalidated.empty());
    // The editor already gives out the typed text while the edit is still open, before Return
    // stores it in the part.
    EXPECT_EQ(f.editor->liveText().string(), u"Kaboom and then some more"_s);

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(asst->isEditing());
    EXPECT_EQ(f.part->text().string(), u"Kaboom and then some more"_s);
    // Lets the undo step close before it is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    EXPECT_EQ(f.part->text().string().toStdString(), "Boom");
}

TEST(LetteringField, AnUnchangedEditChangesNothing)
{
    LetteringFixture f;
    const QByteArray before = DWXMLArchiver::archivedDataWithRootObject(f.lettering.get());
    f.editor->beginEditingPart(f.part);
    ASSERT_TRUE(f.assistant()->isEditing());
    f.editor->commitTextEditing();
    EXPECT_FALSE(f.assistant()->isEditing());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.document.undo.undoCount(), 0);
    // The archives hold the element's saved state, so this also catches a changed attribute or
    // frame that a comparison of the string would miss.
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(f.lettering.get()).toStdString(), before.toStdString());
}
