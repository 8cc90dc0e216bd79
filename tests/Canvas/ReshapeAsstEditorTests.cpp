// The reshape assistant: its button on the element editor, the tool bar it opens under the
// element, the tools and their sounds and cursors.
#include "EditorTestSupport.h"

#include "Canvas/ElementEditor.h"
#include "Canvas/ReshapeAsstEditor.h"
#include "Canvas/ToolbarView.h"
#include "Model/GroupElement.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPixmap>

#include "Styles/StyleDef.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the reshape assistant on a test canvas, mostly through the element editor that holds it.
// The fixture adds an element, puts its editor in the editing state and swaps the assistant's
// sounds for recorders, so a test can compare the names played, in order, with what it expects.
// The tests then press the editor's button or call the assistant directly, and check the tool, the
// bar, the cursors and the redrawn areas. The fixture also changes process-wide settings, which
// its destructor takes back.
struct ReshapeFixture : EditorFixture
{
    ReshapeFixture() : EditorFixture(QSize(600, 500))
    {
        // The editors are registered before any element exists, because the tests take their
        // editors from element->editor().
        ElementEditor::registerEditors();
        sheet = document.addSheet(Size(500, 400));
        // Element frames count x from the sheet's own left edge, so the tests write f.x0 + 150 for
        // a place 150 points into the sheet.
        x0 = sheet->frame().origin.x;
        // The elements' style has an outline ("shape_valid"), as panels' and balloons' have.
        document.style()->setValueForKey(QVariant(QString()), StyleShapeID);
        // Set explicitly, so that the sound checks don't depend on what the user defaults held
        // before.
        UserDefaults::standardUserDefaults().setBool(true, PlaySoundsPreference);
    }
    ~ReshapeFixture()
    {
        // The standard defaults and the editor factories outlive the fixture, so both are taken
        // back here for the tests that run later in the same process. The key is removed, not put
        // back to an earlier value.
        UserDefaults::standardUserDefaults().removeObjectForKey(PlaySoundsPreference);
        EditorServices::unregisterFactory(u"GroupElement"_s);
    }

    // A selected element whose assistant plays into the recorder.
    std::shared_ptr<Element> add(const Rect& frame)
    {
        auto element = addElement(sheet.get(), frame, QColor(200, 40, 40));
        auto e = editorOf(element);
        e->setEditingState(Editor::kEditing);
        document.currentEditor = e.get();
        // The recorders go in after the change to the editing state, so the list holds only what
        // the test itself causes.
        record(*e->reshapeAssistant());
        settle();
        return element;
    }
    void record(ReshapeAsstEditor& assistant)
    {
        // The three recorders write to the same list, which keeps the order between different
        // sounds as well as their number.
        const auto sound = [this](const QString& name) {
            return std::make_shared<DWSound>(std::make_unique<NamedRecorder>(&sounds, name), name);
        };
        assistant._setSounds(sound(u"bilb_open"_s), sound(u"bilb_close"_s), sound(u"bilb_toolselect"_s));
    }
    std::shared_ptr<ElementEditor> editorOf(const std::shared_ptr<Element>& element) const
    {
        // The result is null when the element's editor is not an ElementEditor.
        return std::dynamic_pointer_cast<ElementEditor>(element->editor());
    }
    // A click on the editor's reshape button.
    void clickReshapeButton(ElementEditor& editor)
    {
        // The handle's centre is in the editor's own space and is converted out of it before the
        // mouse events. Press and release use the same point, which makes it a click and not a
        // drag.
        const Point p = editor.convertPointFromEditor(
            editor._centerOfHandle(editor._editorHandleWithID(ElementEditor::kReshapeHandle)));
        press(p);
        release(p);
    }

    // Records the name of each sound that starts playing.
    class NamedRecorder : public DWSoundPlayer
    {
    public:
        NamedRecorder(QStringList* played, QString name) : _played(played), _name(std::move(name)) {}
        // Only play() leaves a trace. The other calls change nothing, and isPlaying() answers
        // false even right after play().
        bool play() override
        {
            *_played << _name;
            return true;
        }
        bool pause() override { return false; }
        bool resume() override { return false; }
        bool stop() override { return true; }
        bool isPlaying() const override { return false; }

    private:
        QStringList* _played;
        QString _name;
    };

    std::shared_ptr<Sheet> sheet;
    float x0 = 0;
    // Names in the order played. Tests clear the list between steps so that a comparison covers
    // one step only.
    QStringList sounds;
};

}  // namespace

// One assistant goes through its whole cycle here, and each step starts from the state the step
// before left behind.
TEST(ReshapeAssistant, TheButtonOpensTheBarWithTheBendToolAndIdleClosesIt)
{
    ReshapeFixture f;
    auto element = f.add(Rect(f.x0 + 150, 60, 120, 80));
    auto editor = f.editorOf(element);
    ReshapeAsstEditor& assistant = *editor->reshapeAssistant();
    ASSERT_NE(editor->_editorHandleWithID(ElementEditor::kReshapeHandle), nullptr);
    EXPECT_EQ(editor->_editorHandleWithID(ElementEditor::kReshapeHandle)->level(), 2);
    // No value means that the button names no cursor of its own.
    EXPECT_EQ(editor->_cursorForHandle(editor->_editorHandleWithID(ElementEditor::kReshapeHandle)), std::nullopt);
    EXPECT_EQ(assistant.mode(), ReshapeAsstEditor::kSelectMode);

    // Taken before the click, so an undo step registered by opening the bar would show as a
    // difference below.
    const auto undoCount = f.document.undo.undoCount();
    f.clickReshapeButton(*editor);
    ASSERT_TRUE(assistant.toolbarVisible());
    // The order matters: the bar opens first, then the change from the select tool to the bend
    // tool plays its own sound.
    EXPECT_EQ(f.sounds, (QStringList{u"bilb_open"_s, u"bilb_toolselect"_s}));
    EXPECT_EQ(assistant.mode(), ReshapeAsstEditor::kBendMode);
    EXPECT_TRUE(assistant.inBILBMode());
    EXPECT_TRUE(assistant.toolButton(ReshapeAsstEditor::kBendMode)->isChecked());
    // Opening the bar changes nothing in the comic.
    EXPECT_EQ(f.document.undo.undoCount(), undoCount);
    EXPECT_EQ(element->frame(), Rect(f.x0 + 150, 60, 120, 80));

    // A second press on the button: already open, silent.
    f.sounds.clear();
    f.clickReshapeButton(*editor);
    EXPECT_TRUE(f.sounds.isEmpty());

    // Choosing a tool on the bar; the same tool again is silent.
    assistant.toolButton(ReshapeAsstEditor::kAddCornerMode)->click();
    EXPECT_EQ(assistant.mode(), ReshapeAsstEditor::kAddCornerMode);
    assistant.toolButton(ReshapeAsstEditor::kAddCornerMode)->click();
    assistant.setMode(ReshapeAsstEditor::kAddCornerMode);
    // The list was cleared before the second press on the button, so this one entry stands for
    // three requests: the first click changes the tool, while the second click and setMode() find
    // it already chosen.
    EXPECT_EQ(f.sounds, (QStringList{u"bilb_toolselect"_s}));
    // No such tool.
    assistant.setMode(7);
    // 7 lies past the last tool. An unknown mode is ignored and does not fall back to the select
    // tool.
    EXPECT_EQ(assistant.mode(), ReshapeAsstEditor::kAddCornerMode);

    // The editor going idle closes the bar and goes back to the select tool.
    f.sounds.clear();
    editor->setEditingState(Editor::kIdle);
    EXPECT_FALSE(assistant.toolbarVisible());
    EXPECT_EQ(assistant.mode(), ReshapeAsstEditor::kSelectMode);
    EXPECT_EQ(f.sounds, (QStringList{u"bilb_close"_s, u"bilb_toolselect"_s}));
    // The bar is deleted through Qt's deferred deletion, which waits for the event loop. Sending
    // those events by hand makes the deletion happen now; otherwise the search below could still
    // find the old bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.view.viewport()->findChildren<ToolbarView*>().isEmpty());

    // Closing with the select tool already chosen plays only the close sound.
    editor->setEditingState(Editor::kEditing);
    assistant.displayToolbarIfNeeded();
    // Opening chose the bend tool, so the select tool is set by hand first. Closing then has no
    // tool to change, and the tool sound is left out.
    assistant.setMode(ReshapeAsstEditor::kSelectMode);
    f.sounds.clear();
    assistant.hideToolbarIfVisible();
    EXPECT_EQ(f.sounds, (QStringList{u"bilb_close"_s}));
    assistant.hideToolbarIfVisible();
    // Still one entry: hiding a bar that is already closed plays nothing.
    EXPECT_EQ(f.sounds, (QStringList{u"bilb_close"_s}));
}

TEST(ReshapeAssistant, ALockedElementOpensNothing)
{
    ReshapeFixture f;
    auto element = f.add(Rect(f.x0 + 150, 60, 120, 80));
    auto editor = f.editorOf(element);
    element->setLocked(true);
    f.settle();
    f.clickReshapeButton(*editor);
    // The lock has to hold on both ways in, the click on the button and the direct call.
    editor->showReshapeToolbar();
    EXPECT_FALSE(editor->reshapeAssistant()->toolbarVisible());
    EXPECT_EQ(editor->reshapeAssistant()->mode(), ReshapeAsstEditor::kSelectMode);
    EXPECT_TRUE(f.sounds.isEmpty());

    // An editor off the canvas has nowhere to show the bar: nothing opens, the tool stays.
    element->setLocked(false);
    // The element is unlocked first, so that the missing view is the only thing left that can stop
    // the bar.
    editor->setView(nullptr);
    LogCapture log;
    editor->showReshapeToolbar();
    EXPECT_FALSE(editor->reshapeAssistant()->toolbarVisible());
    EXPECT_EQ(editor->reshapeAssistant()->mode(), ReshapeAsstEditor::kSelectMode);
    EXPECT_TRUE(f.sounds.isEmpty());
    // The refusal is reported in the log exactly once. The capture starts just before the call, so
    // earlier messages don't count.
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(ReshapeAssistant, AToolChangeRedrawsTheEditorsArea)
{
    ReshapeFixture f;
    auto element = f.add(Rect(f.x0 + 150, 60, 120, 80));
    auto editor = f.editorOf(element);
    // Drops the areas invalidated while the element was set up, so that what follows comes from
    // the tool change.
    f.view.invalidated.clear();
    editor->reshapeAssistant()->setMode(ReshapeAsstEditor::kSmoothMode);
    const Rect area = editor->boundsOfRectFromEditor(editor->redrawRect(), editor->center());
    ASSERT_FALSE(f.view.invalidated.empty());
    // The area is shrunk by one point on each side, which leaves room for rounding in the
    // invalidated rectangle.
    EXPECT_TRUE(ContainsRect(f.view.invalidated.back(), InsetRect(area, 1, 1)));
}

TEST(ReshapeAssistant, TheBarSitsCentredUnderTheElementInsideTheViewport)
{
    ReshapeFixture f;
    auto element = f.add(Rect(f.x0 + 150, 60, 120, 80));
    auto editor = f.editorOf(element);
    editor->showReshapeToolbar();
    ToolbarView* bar = editor->reshapeAssistant()->toolbarView();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), f.view.viewport());
    EXPECT_TRUE(bar->isVisible());
    const Rect area = editor->contentsBounds();
    // The anchor is the middle of the lower edge of the editor's contents, converted to viewport
    // pixels because the bar is a child of the viewport.
    const Point anchor = f.view.convertPointToViewport(Point(MidX(area), MaxY(area)));
    EXPECT_NEAR(bar->geometry().center().x() + 0.5, anchor.x, 1.0);
    // QRect::bottom() is top + height - 1, so a bar at top 10 with height 30 answers 39 and the
    // added 1 gives its real lower edge, 40. kToolbarDistance is therefore measured from the
    // element to the bar's lower edge, not its upper one.
    EXPECT_NEAR(bar->geometry().bottom() + 1, anchor.y + ReshapeAsstEditor::kToolbarDistance, 1.0);

    // Near the bottom right corner the bar stays inside the viewport.
    editor->reshapeAssistant()->hideToolbarIfVisible();
    // The element now touches the sheet's right edge (440 + 60 = 500) and ends 10 points above its
    // bottom (330 + 60 = 390 of 400).
    element->setFrame(Rect(f.x0 + 440, 330, 60, 60));
    f.settle();
    editor->showReshapeToolbar();
    // Fetched again, because hiding gave up the earlier bar and the old pointer must not be used.
    bar = editor->reshapeAssistant()->toolbarView();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(QRect(QPoint(0, 0), f.view.viewport()->size()).contains(bar->geometry()));
    // And again after the window shrinks.
    f.view.resize(300, 250);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QRect(QPoint(0, 0), f.view.viewport()->size()).contains(bar->geometry()));
}

// The class lists run from the most derived class to the base. A lettering editor is a compound
// editor too, so its own layout has to win over the compound one; a list with neither class gets
// the panel layout.
TEST(ReshapeAssistant, LayoutByEditorClassAndTheWellOpensTheShapePalette)
{
    struct Case {
        QStringList classes;
        QString layout;
    } cases[] = {
        {{u"LetteringEditor"_s, u"CompoundEditor"_s, u"ElementEditor"_s}, u"ReshapeLetteringToolbar"_s},
        {{u"BalloonEditor"_s, u"CompoundEditor"_s, u"ElementEditor"_s}, u"ReshapeToolbar"_s},
        {{u"CompoundEditor"_s, u"ElementEditor"_s}, u"ReshapeToolbar"_s},
        {{u"PanelEditor"_s, u"ElementEditor"_s}, u"ReshapePanelToolbar"_s},
        {{u"GroupEditor"_s, u"ElementEditor"_s}, u"ReshapePanelToolbar"_s},
        {{u"ElementEditor"_s}, u"ReshapePanelToolbar"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReshapeAsstEditor::toolbarLayoutNameForClasses(c.classes), c.layout) << c.classes.join(u' ').toStdString();

    ReshapeFixture f;
    auto element = f.add(Rect(f.x0 + 150, 60, 120, 80));
    auto editor = f.editorOf(element);
    ReshapeAsstEditor& assistant = *editor->reshapeAssistant();
    EXPECT_EQ(assistant.toolbarLayoutName(), u"ReshapePanelToolbar"_s);
    editor->showReshapeToolbar();
    ASSERT_TRUE(assistant.toolbarVisible());
    EXPECT_EQ(assistant.toolbarView()->objectName(), u"ReshapePanelToolbar"_s);
    // Seven tools, tool i for mode i; a plain element has no parts to clone or delete.
    for (int mode = 0; mode < ReshapeAsstEditor::kModeCount; ++mode) {
        QAbstractButton* button = assistant.toolButton(mode);
        ASSERT_NE(button, nullptr);
        // A button carries the name of its mode's image, which ties the order of the buttons in
        // the layout to the mode numbers.
        EXPECT_EQ(button->objectName(), ReshapeAsstEditor::imageNameForMode(mode));
        EXPECT_EQ(button->isEnabled(), mode < ReshapeAsstEditor::kClonePartMode) << mode;
    }

    // The well follows the element's shape and opens the shape palette.
    ASSERT_NE(assistant.well(), nullptr);
    EXPECT_EQ(assistant.well()->property("shapeID").toString(), element->shapeID());
    element->setShapeID(u"another-shape"_s);
    // The bar stayed open while the shape changed, so the well must follow the element live and
    // not just read it when the bar opens.
    EXPECT_EQ(assistant.well()->property("shapeID").toString(), u"another-shape"_s);
    EXPECT_EQ(assistant.well()->property("shapeType").toString(), element->shapeType());
    assistant.well()->click();
    // A request is recorded as the key, a space and the element's shape type.
    EXPECT_EQ(f.document.paletteRequests, (QStringList{u"shape_shapeID "_s + element->shapeType()}));
}

// The well takes another outline only where the element's style has one ("shape_valid").
TEST(ReshapeAssistant, TheWellIsEnabledByTheStylesOutline)
{
    ReshapeFixture f;
    auto shaped = f.add(Rect(f.x0 + 150, 60, 120, 80));
    shaped->setShapeID(u"a-shape"_s);
    // A precondition: without an outline in the style, the enabled well below would prove nothing.
    ASSERT_TRUE(shaped->valueForKey(u"shape_valid"_s).toBool());
    auto shapedEditor = f.editorOf(shaped);
    shapedEditor->showReshapeToolbar();
    ASSERT_NE(shapedEditor->reshapeAssistant()->well(), nullptr);
    EXPECT_TRUE(shapedEditor->reshapeAssistant()->well()->isEnabled());
    shapedEditor->reshapeAssistant()->hideToolbarIfVisible();

    // A style without outline keys: nothing to replace, whatever the element's id says.
    auto bare = std::make_shared<StyleDef>();
    bare->setValueForKey(QVariant::fromValue(Color::fromQColor(QColor(10, 200, 10))), StyleFillColor);
    // Built by hand because add() uses the document's style and this element needs its own. The
    // steps that follow put it on the sheet and tell the view about it.
    auto plain = makeModelObject<Element>(Rect(f.x0 + 20, 200, 80, 60), f.sheet.get(), bare);
    plain->setInitialized(true);
    f.sheet->addElement(plain);
    f.view.comicDidAddElement(plain.get());
    ASSERT_FALSE(plain->valueForKey(u"shape_valid"_s).toBool());
    auto plainEditor = f.editorOf(plain);
    plainEditor->showReshapeToolbar();
    ASSERT_NE(plainEditor->reshapeAssistant()->well(), nullptr);
    EXPECT_FALSE(plainEditor->reshapeAssistant()->well()->isEnabled());
}

TEST(ReshapeAssistant, TheBarIsClearerAwayFromThePointer)
{
    ReshapeFixture f;
    auto element = f.add(Rect(f.x0 + 150, 60, 120, 80));
    auto editor = f.editorOf(element);
    editor->showReshapeToolbar();
    ToolbarView* bar = editor->reshapeAssistant()->toolbarView();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->color().alphaComponent(), 0.8f);
    QEvent leave(QEvent::Leave);
    // Leave and enter are sent straight to the bar, so the result does not depend on where the
    // real pointer is.
    QCoreApplication::sendEvent(bar, &leave);
    EXPECT_FLOAT_EQ(bar->color().alphaComponent(), 0.6f);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(bar, &enter);
    EXPECT_FLOAT_EQ(bar->color().alphaComponent(), 0.8f);

    // The plate: its colour in the middle, lighter at the top than at the bottom, clear corners.
    ToolbarView plate;
    plate.setColor(Color::colorWithCalibratedWhite(0.5f, 1.0f));
    QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so an alpha of 0 in the corner shows that the plate left that
    // pixel alone.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    plate.drawRect(painter, QRectF(0, 0, 100, 40));
    painter.end();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // White 0.5 is about 127 of 255. Row 21 is near the middle of the 40 rows, where the plate
    // shows its plain colour; rows 2 and 37 below sample the two ends of the shading.
    EXPECT_NEAR(qGray(image.pixel(50, 21)), 127, 4);
    EXPECT_GT(qGray(image.pixel(50, 2)), qGray(image.pixel(50, 37)) + 20);
}

TEST(ReshapeAssistant, CursorPerTool)
{
    // The select tool: the arrow.
    EXPECT_EQ(ReshapeAsstEditor::_cursorForMode(ReshapeAsstEditor::kSelectMode).shape(), Qt::ArrowCursor);
    const QImage& cross = ReshapeAsstEditor::_crosshairImage();
    ASSERT_FALSE(cross.isNull());
    // Starts at 1 because mode 0, the select tool, has no composed picture.
    for (int mode = 1; mode < ReshapeAsstEditor::kModeCount; ++mode) {
        const QCursor cursor = ReshapeAsstEditor::_cursorForMode(mode);
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor) << mode;
        EXPECT_EQ(cursor.hotSpot(), ReshapeAsstEditor::crosshairHotSpot());
        const QImage picture = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(picture.size(), QSize(40, 30));
        // The crosshair at the top left, the tool's picture below and right of it.
        const QImage tool = ReshapeAsstEditor::_imageForMode(mode).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(tool.isNull()) << mode;
        QImage expected(40, 30, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        painter.drawImage(QPoint(0, 0), cross);
        // The picture starts 10 pixels from the left and ends 5 above the bottom whatever its
        // height: one 16 pixels high is drawn at y = 30 - 5 - 16 = 9 and ends at 25.
        painter.drawImage(QPoint(10, 30 - 5 - tool.height()), tool);
        painter.end();
        EXPECT_EQ(countDifferingPixels(picture, expected, 2), 0) << mode;
        // The crosshair's lines run through the hot spot.
        const QPoint hot = ReshapeAsstEditor::crosshairHotSpot();
        // Sampled near the ends of the lines, in the hot spot's column and then in its row, so a
        // hot spot beside the crossing would fail.
        EXPECT_GT(qAlpha(picture.pixel(hot.x(), 2)), 200);
        EXPECT_GT(qAlpha(picture.pixel(2, hot.y())), 200);
    }
    // The assistant's cursor is that of its tool.
    ReshapeAsstEditor assistant(nullptr);
    EXPECT_EQ(assistant.cursor().shape(), Qt::ArrowCursor);
    // This assistant has neither an editor nor sounds, and changing the tool must work all the
    // same.
    assistant._setSounds(nullptr, nullptr, nullptr);
    assistant.setMode(ReshapeAsstEditor::kDeletePartMode);
    EXPECT_EQ(assistant.cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(assistant.inBILBMode());
    for (int mode = 0; mode < ReshapeAsstEditor::kModeCount; ++mode) {
        assistant.setMode(mode);
        // Modes 1 to 4 count as bending modes; the select tool and the two tools for parts do not.
        EXPECT_EQ(assistant.inBILBMode(), mode >= 1 && mode <= 4) << mode;
    }
}

TEST(ReshapeAssistant, AGroupHasNoReshapeButton)
{
    ReshapeFixture f;
    // The group is never added to the sheet; asking it for its editor is enough to get one.
    auto group = makeModelObject<GroupElement>(&f.document.comic, Rect(f.x0 + 100, 100, 80, 80), f.sheet.get(),
                                               f.document.style(), ElementList{});
    auto groupEditor = std::dynamic_pointer_cast<GroupEditor>(group->editor());
    ASSERT_NE(groupEditor, nullptr);
    EXPECT_EQ(groupEditor->_editorHandleWithID(ElementEditor::kReshapeHandle), nullptr);
    EXPECT_FALSE(groupEditor->_hasReshapeHandle());
    // Its other buttons and knobs are there.
    EXPECT_NE(groupEditor->_editorHandleWithID(ElementEditor::kCarrouselHandle), nullptr);
    EXPECT_NE(groupEditor->_editorHandleWithID(ElementEditor::kRotateHandle), nullptr);
}

TEST(ReshapeAssistant, TheButtonIsDrawnOnlyWhileEditing)
{
    ReshapeFixture f;
    auto element = f.add(Rect(f.x0 + 150, 60, 120, 80));
    auto editor = f.editorOf(element);
    const Rect button = editor->boundsOfRectFromEditor(
        editor->_rectForHandle(editor->_editorHandleWithID(ElementEditor::kReshapeHandle)), editor->center());
    // toAlignedRect() rounds outwards to whole pixels, so an outline on a fractional edge still
    // lies inside the area that is counted.
    const QRect onScreen = QRectF(f.view.convertRectToViewport(button).origin.x, f.view.convertRectToViewport(button).origin.y,
                                  button.size.width, button.size.height).toAlignedRect();
    const QImage editing = f.grab();
    editor->setEditingState(Editor::kIdle);
    f.settle();
    const QImage idle = f.grab();
    // The button's orange outline shows while editing and is gone when idle.
    EXPECT_GT(countPixelsNear(editing, QColor(255, 160, 40), 40, onScreen), 3);
    // The same rectangle is counted in both pictures, so the element's own colours can't account
    // for the difference.
    EXPECT_EQ(countPixelsNear(idle, QColor(255, 160, 40), 40, onScreen), 0);
}

TEST(ReshapeAssistant, TheBarClosesWhenTheElementGoesAwayWithItsEditor)
{
    ReshapeFixture f;
    // Kept out of the sheet's list, so the test decides when the element is destroyed.
    auto loose = makeModelObject<Element>(Rect(f.x0 + 100, 100, 80, 60), f.sheet.get(), f.document.style());
    auto editor = std::make_shared<ElementEditor>(loose.get());
    loose->setEditor(editor);
    editor->setView(&f.view);
    editor->setEditingState(Editor::kEditing);
    f.record(*editor->reshapeAssistant());
    editor->showReshapeToolbar();
    // A QPointer becomes null when its widget is deleted, so it can be checked safely after the
    // bar is gone.
    QPointer<ToolbarView> bar = editor->reshapeAssistant()->toolbarView();
    ASSERT_FALSE(bar.isNull());
    // The element holds its editor as well, so this drops only the test's share; the editor goes
    // when the element does.
    editor.reset();
    loose.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bar.isNull());
    // Opening ends with the tool sound too, so this line alone would not prove that the bar
    // closed. The close sound checked next does, and together they show that closing also went
    // back to the select tool.
    EXPECT_EQ(f.sounds.last(), u"bilb_toolselect"_s);
    EXPECT_TRUE(f.sounds.contains(u"bilb_close"_s));
}
