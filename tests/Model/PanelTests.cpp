// Panels: layouts, reading order, hit tests, drawing orders as pixels, the drop-target flag and
// what unclipped children do to caching and the redraw rectangle.
#include "ElementTestSupport.h"

#include "Model/EditorServices.h"
#include "Model/Image.h"
#include "Foundation/DWImage.h"
#include "Model/Panel.h"
#include "Model/PanelSorter.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/Stylesheet.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList kEightPoints{u"{0, 0}"_s,     u"{50, -10}"_s,  u"{100, 0}"_s, u"{110, 50}"_s,
                               u"{100, 100}"_s, u"{50, 110}"_s, u"{0, 100}"_s, u"{-10, 50}"_s};

QVariantMap irregular(int numPoints, const QStringList& points = kEightPoints)
{
    return QVariantMap{{u"Irregular"_s, true}, {u"NumPoints"_s, numPoints}, {u"Points"_s, points}};
}

std::vector<Point> pointsOf(const BezierPath& path)
{
    std::vector<Point> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        Point p[3];
        if (path.elementAtIndex(i, p) != BezierPathElement::ClosePath)
            points.push_back(p[0]);
    }
    return points;
}

std::vector<Point> entries(std::initializer_list<int> indices)
{
    std::vector<Point> points;
    for (int i : indices)
        points.push_back(PointFromString(kEightPoints.at(i)));
    return points;
}

std::shared_ptr<Panel> makePanel(SheetFixture& f, const Rect& frame, bool add = true)
{
    f.style->setIntValue(0, StyleCompositeMode);
    f.style->setFloatValue(1, StyleCompositeOpacity);
    auto panel = makeModelObject<Panel>(frame, f.sheet.get(), f.style);
    if (add)
        f.sheet->addElement(panel);
    return panel;
}

// A plain element filled with the colour, made in (and added to) the container.
std::shared_ptr<Element> filledChild(SheetFixture& f, ElementContext* container, const Rect& frame, const QColor& colour)
{
    auto style = makeElementStyle();
    style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(colour.redF(), colour.greenF(), colour.blueF(), 1)),
                          StyleFillColor);
    style->setIntValue(0, StyleCompositeMode);
    style->setFloatValue(1, StyleCompositeOpacity);
    auto element = makeModelObject<Element>(frame, container, style);
    element->setInitialized(true);
    container->addElement(element);
    (void)f;
    return element;
}

QImage render(Element& element, int width = 200, int height = 200)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintingState::setDrawingToScreen(painter, false);
    element.draw(painter);
    PaintingState::forget(painter);
    painter.end();
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A black border of the given width on the panel's style.
void giveBorder(SheetFixture& f, float width)
{
    f.style->setBoolValue(true, StyleStrokeEnabled);
    f.style->setFloatValue(width, StyleStrokeWidth);
    f.style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleStrokeColor);
    f.style->setValueForKey(QVariant::fromValue(Color::whiteColor()), StyleFillColor);
}

}  // namespace

// ---- Class values ----

TEST(Panel, ClassValuesAndDefaultStyle)
{
    EXPECT_TRUE(StyleClassRegistry::isRegistered(u"Panel"_s));
    const std::shared_ptr<StyleDef> style = Stylesheet::defaultStyleForType(u"Panel"_s);
    EXPECT_TRUE(style->boolValueForKey(StyleFillEnabled));
    EXPECT_EQ(style->valueForKey(StyleFillColor).value<Color>(), Color::whiteColor());
    EXPECT_EQ(style->floatValueForKey(StyleStrokeWidth), 5.0f);
    EXPECT_FALSE(style->boolValueForKey(StyleShadowEnabled));
    for (const QString& fragment : {StyleFragmentFill, StyleFragmentStroke, StyleFragmentShape, StyleFragmentShadow,
                                    StyleFragmentThreeD, StyleFragmentComposite, StyleFragmentReflection})
        EXPECT_TRUE(Panel::requiredStyleFragments().contains(fragment)) << fragment.toStdString();

    EXPECT_EQ(Panel::preferedSizeForBrowser(), Size(100, 66));
    // 300 x 200 fitted into 0.425 of a letter page (260.1 x 336.6): limited by the width.
    const Size preferred = Panel::preferedSizeForPageSize(Size(612, 792));
    EXPECT_NEAR(preferred.width, 260.1f, 1e-3f);
    EXPECT_NEAR(preferred.height, 173.4f, 1e-3f);

    SheetFixture f;
    const auto panel = makePanel(f, Rect(0, 0, 100, 66));
    EXPECT_TRUE(panel->isPanel());
    EXPECT_FALSE(panel->panelizable());
    EXPECT_TRUE(panel->initialized());
    ASSERT_TRUE(panel->editor());
    EXPECT_EQ(panel->editor()->element(), panel.get());
}

// ---- Layouts ----

TEST(Panel, LayoutPolygonTakesTheSlotsNumPointsSelects)
{
    SheetFixture f;
    const struct
    {
        int numPoints;
        std::vector<Point> expected;
    } cases[] = {
        {3, entries({0, 2, 4})},
        {4, entries({0, 2, 4, 6})},
        {5, entries({0, 1, 2, 4, 6})},
        {6, entries({0, 1, 2, 3, 4, 6})},
        {8, entries({0, 1, 2, 3, 4, 5, 6, 7})},
    };
    for (const auto& c : cases) {
        const auto panel = Panel::panelWithDictionary(irregular(c.numPoints), f.sheet.get(), f.style);
        ASSERT_TRUE(panel) << c.numPoints;
        EXPECT_EQ(pointsOf(panel->bilbedPath()), c.expected) << c.numPoints;
        EXPECT_EQ(panel->frame(), panel->bilbedPath().bounds()) << c.numPoints;
        EXPECT_FALSE(panel->editor()) << "layout panels get no editor";
        EXPECT_TRUE(panel->initialized());
    }
}

TEST(Panel, LayoutRectangleAndAngle)
{
    SheetFixture f;
    const auto panel = Panel::panelWithDictionary(
        {{u"Frame"_s, u"{{10, 20}, {300.5, 200}}"_s}, {u"Angle"_s, 12.5}}, f.sheet.get(), f.style);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->frame(), Rect(10, 20, 300.5f, 200));
    EXPECT_EQ(panel->angle(), 12.5f);
    EXPECT_FALSE(panel->isBILBed());

    const auto upright = Panel::panelWithDictionary({{u"Frame"_s, u"{{0, 0}, {5, 5}}"_s}}, f.sheet.get(), f.style);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->angle(), 0.0f);
}

// Cells that cannot be read are skipped with one logged line, not read as zeros or past the
// end of "Points".
TEST(Panel, UnreadableLayoutCellsAreSkipped)
{
    SheetFixture f;
    const QVariantMap cases[] = {
        irregular(8, kEightPoints.mid(0, 6)),                                // too few points
        irregular(4, {u"{0, 0}"_s, u"{1, 1}"_s, u"{2, 2}"_s, u"{3, 3}"_s}),  // slot 4 missing
        irregular(4, {u"{0, 0}"_s, u"x"_s, u"{1,5 , 2}"_s, u"{3, 3}"_s, u"{4, 4}"_s, u"{5, 5}"_s, u"{6, 6}"_s}),
        {{u"Frame"_s, u"{{0, 0}, {ten, 5}}"_s}},
        {{u"Frame"_s, u"{{0, 0}, {5}}"_s}},
        {{u"Frame"_s, u"{{0, 0}, {5, 5}}"_s}, {u"Angle"_s, u"steep"_s}},
    };
    for (const QVariantMap& cell : cases) {
        LogCapture log;
        EXPECT_FALSE(Panel::panelWithDictionary(cell, f.sheet.get(), f.style));
        EXPECT_EQ(log.lines().size(), 1);
    }
}

TEST(Panel, ImportedLayoutFillsTheUsableFrame)
{
    SheetFixture f;
    f.comic.stylesheet()->addStyle(Stylesheet::defaultStyleForType(u"Panel"_s), u"Panel"_s);
    const QVariantMap layout{
        {u"Cells"_s, QVariantList{QVariantMap{{u"Frame"_s, u"{{0, 0}, {1000, 1000}}"_s}},
                                  QVariantMap{{u"Frame"_s, u"{{0, 0}, {bad}}"_s}},
                                  QVariantMap{{u"Frame"_s, u"{{0, 500}, {500, 500}}"_s}}}}};
    LogCapture log;
    f.sheet->importPanelsFromPlist(layout);
    EXPECT_EQ(log.lines().size(), 1);
    const auto panels = f.sheet->panels();
    ASSERT_EQ(panels.size(), 2u);
    const Rect usable = f.sheet->usableFrame();
    EXPECT_EQ(panels[0]->frame(), usable);
    EXPECT_NEAR(panels[1]->frame().origin.y, usable.origin.y + usable.size.height / 2, 1e-3f);
    EXPECT_NEAR(panels[1]->frame().size.width, usable.size.width / 2, 1e-3f);
    for (const auto& panel : panels) {
        EXPECT_EQ(panel->comic(), &f.comic);
        ASSERT_TRUE(panel->editor());
        EXPECT_EQ(panel->editor()->element(), panel.get());
    }
}

// ---- Reading order ----

TEST(PanelSorter, RowsByVisibleTopWithACreepingTolerance)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QVariant saved = defaults.objectForKey(u"PanelOrderRowTolerance"_s);
    const struct
    {
        float tolerance;
        std::vector<Rect> frames;       // in z-order
        std::vector<int> expectedOrder; // indices into frames
    } cases[] = {
        // Rows {10, 16} and {300}; each row left to right.
        {10, {Rect(300, 300, 50, 50), Rect(200, 16, 50, 50), Rect(10, 10, 50, 50)}, {2, 1, 0}},
        // 10, 18, 26: each within 10 of the previous, so one row, ordered by x.
        {10, {Rect(300, 10, 50, 50), Rect(10, 26, 50, 50), Rect(150, 18, 50, 50)}, {1, 2, 0}},
        // Both ends of the tolerance are included.
        {10, {Rect(300, 10, 50, 50), Rect(10, 20, 50, 50)}, {1, 0}},
        // Without a tolerance only equal tops share a row.
        {0, {Rect(300, 10, 50, 50), Rect(10, 11, 50, 50), Rect(100, 10, 50, 50)}, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        defaults.setFloat(c.tolerance, u"PanelOrderRowTolerance"_s);
        SheetFixture f;
        std::vector<std::shared_ptr<Panel>> made;
        for (const Rect& frame : c.frames)
            made.push_back(makePanel(f, frame));
        const auto ordered = f.sheet->panelsInReadOrder();
        ASSERT_EQ(ordered.size(), c.expectedOrder.size());
        for (std::size_t i = 0; i < ordered.size(); ++i)
            EXPECT_EQ(ordered[i], made[std::size_t(c.expectedOrder[i])]) << "tolerance " << c.tolerance << " at " << i;
    }
    defaults.setObject(saved, u"PanelOrderRowTolerance"_s);
}

// A panel hanging over the sheet's left or top edge is ordered by the part on the sheet.
TEST(PanelSorter, OrdersByTheVisiblePart)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QVariant saved = defaults.objectForKey(u"PanelOrderRowTolerance"_s);
    defaults.setFloat(10, u"PanelOrderRowTolerance"_s);
    SheetFixture f;
    const Rect sheet = f.sheet->frame();
    // Starts 100 above the sheet, so its visible top is the sheet's top, above the other's.
    const auto high = makePanel(f, Rect(sheet.origin.x + 300, sheet.origin.y - 100, 100, 150));
    const auto other = makePanel(f, Rect(sheet.origin.x + 10, sheet.origin.y + 30, 100, 100));
    EXPECT_EQ(f.sheet->panelsInReadOrder(), (std::vector<std::shared_ptr<Panel>>{high, other}));
    // In one row, one starting left of the sheet counts from the sheet's left edge.
    high->setFrame(Rect(sheet.origin.x + 300, sheet.origin.y + 30, 100, 100));
    other->setFrame(Rect(sheet.origin.x - 500, sheet.origin.y + 30, 600, 100));
    EXPECT_EQ(f.sheet->panelsInReadOrder(), (std::vector<std::shared_ptr<Panel>>{other, high}));
    // Only panels are ordered.
    f.makeElement(Rect(0, 0, 10, 10));
    EXPECT_EQ(f.sheet->panels().size(), 2u);
    EXPECT_EQ(PanelSorter(f.sheet.get()).topLevelElementsInReadOrder().size(), 2u);
    defaults.setObject(saved, u"PanelOrderRowTolerance"_s);
}

// ---- Hit testing and geometry ----

TEST(Panel, HitsInsideTheTurnedOutlineOnly)
{
    SheetFixture f;
    const auto panel = makePanel(f, Rect(100, 100, 100, 100));
    // A child reaching 50 beyond the panel's right edge.
    const auto child = filledChild(f, panel.get(), Rect(50, 10, 100, 80), Qt::red);
    EXPECT_EQ(panel->elementAtPoint(Point(170, 150)), child);   // inside the outline, on the child
    EXPECT_EQ(panel->elementAtPoint(Point(230, 150)), nullptr); // on the clipped-away part
    EXPECT_EQ(panel->elementAtPoint(Point(120, 150)), nullptr); // inside the outline, off the child
    // Unclipped, the part outside answers too.
    child->setWantsClipping(false);
    EXPECT_EQ(panel->elementAtPoint(Point(230, 150)), child);
    child->setWantsClipping(true);

    // Turned, a point over the child inside the outline still hits it; the child's old place
    // on the sheet, now outside the turned child, does not.
    panel->setAngle(90);
    const Point onChild = panel->convertPointFromContextToSheet(Point(85, 50));
    EXPECT_EQ(panel->elementAtPoint(onChild), child);
    const Point vacated = panel->convertPointFromContextToSheet(Point(15, 50));
    EXPECT_EQ(panel->elementAtPoint(vacated), nullptr);
}

TEST(Panel, ChildFrameOnTheSheetFollowsTheRotation)
{
    SheetFixture f;
    const auto panel = makePanel(f, Rect(100, 100, 200, 100));
    const auto child = filledChild(f, panel.get(), Rect(0, 0, 20, 20), Qt::red);
    EXPECT_EQ(panel->convertElementFrameToSheet(*child), Rect(100, 100, 20, 20));
    panel->setAngle(180);
    // The child's centre (110, 110) turned half round the panel's centre (200, 150).
    const Rect onSheet = panel->convertElementFrameToSheet(*child);
    EXPECT_NEAR(onSheet.origin.x, 280, 1e-3f);
    EXPECT_NEAR(onSheet.origin.y, 180, 1e-3f);
    EXPECT_EQ(onSheet.size, Size(20, 20));
}

namespace {

class CountingEditor : public EditorServices
{
public:
    using EditorServices::EditorServices;
    void updateFrameFromContents() override { ++updates; }
    int updates = 0;
};

}  // namespace

TEST(Panel, TurningTellsTheChildrensEditorsEvenForTheSameAngle)
{
    SheetFixture f;
    const auto panel = makePanel(f, Rect(0, 0, 100, 100));
    const auto child = filledChild(f, panel.get(), Rect(0, 0, 20, 20), Qt::red);
    auto editor = std::make_shared<CountingEditor>(child.get());
    child->setEditor(editor);
    panel->setAngle(30);
    panel->setAngle(30);
    EXPECT_EQ(editor->updates, 2);
    EXPECT_EQ(panel->angle(), 30.0f);
}

// ---- Drawing ----

TEST(Panel, DrawsChildrenAtTheRoundedOrigin)
{
    SheetFixture f;
    f.style->setBoolValue(false, StyleFillEnabled);
    const auto panel = makePanel(f, Rect(100.4f, 50.6f, 60, 60));
    filledChild(f, panel.get(), Rect(0, 0, 20, 20), Qt::red);
    const QImage image = render(*panel);
    // Translated by (100, 51): columns 100 ... 119, rows 51 ... 70 (the outline clips at 100.4
    // and 50.6, so the first column and row are partly covered).
    EXPECT_TRUE(near(image.pixelColor(101, 52), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(119, 70), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(120, 60), Qt::white));
    EXPECT_TRUE(near(image.pixelColor(110, 71), Qt::white));
}

// Clipped children lie under the border and inside the outline.
TEST(Panel, SimpleOrderClipsChildrenAndDrawsTheBorderOverThem)
{
    SheetFixture f;
    giveBorder(f, 6);
    const auto panel = makePanel(f, Rect(40, 40, 100, 100));
    filledChild(f, panel.get(), Rect(-20, 20, 140, 60), Qt::red);
    EXPECT_EQ(panel->_firstUnclippedElement(), nullptr);
    const QImage image = render(*panel);
    EXPECT_TRUE(near(image.pixelColor(90, 90), Qt::red));    // inside
    EXPECT_TRUE(near(image.pixelColor(40, 90), Qt::black));  // on the border: drawn over
    EXPECT_TRUE(near(image.pixelColor(30, 90), Qt::white));  // outside: clipped away
}

// The border comes just before the first unclipped child: a clipped child behind it lies
// under the border, the unclipped one and everything after it over it.
TEST(Panel, ComplexOrderPutsTheBorderBeforeTheFirstUnclippedChild)
{
    SheetFixture f;
    giveBorder(f, 6);
    const auto panel = makePanel(f, Rect(40, 40, 100, 100));
    filledChild(f, panel.get(), Rect(-20, 10, 140, 20), Qt::red);           // clipped, behind
    const auto loose = filledChild(f, panel.get(), Rect(-20, 40, 140, 20), Qt::blue);
    loose->setWantsClipping(false);
    filledChild(f, panel.get(), Rect(-20, 70, 140, 20), Qt::green);         // clipped, in front
    EXPECT_EQ(panel->_firstUnclippedElement(), loose.get());
    EXPECT_FALSE(panel->canCache());
    const QImage image = render(*panel);
    EXPECT_TRUE(near(image.pixelColor(40, 60), Qt::black));   // red under the border
    EXPECT_TRUE(near(image.pixelColor(30, 60), Qt::white));   // red clipped
    EXPECT_TRUE(near(image.pixelColor(40, 90), Qt::blue));    // blue over the border
    EXPECT_TRUE(near(image.pixelColor(30, 90), Qt::blue));    // and beyond it
    EXPECT_TRUE(near(image.pixelColor(40, 120), QColor(0, 255, 0)));  // green over the border
    EXPECT_TRUE(near(image.pixelColor(30, 120), Qt::white));          // but still clipped
}

namespace {

// Fills itself red, and its pop-out part yellow over a wider area.
class PoppingElement : public Element
{
public:
    using Element::Element;
    void drawElementPopOut(QPainter& painter) override
    {
        const Rect r = frame();
        painter.fillRect(QRectF(r.origin.x - 30, r.origin.y, r.size.width + 60, r.size.height / 2), Qt::yellow);
    }
};

}  // namespace

// A clipped child that pops out: its clipped drawing under the border, its pop-out part over.
TEST(Panel, PopOutPartIsDrawnOverTheBorder)
{
    SheetFixture f;
    giveBorder(f, 6);
    const auto panel = makePanel(f, Rect(40, 40, 100, 100));
    auto style = makeElementStyle();
    style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(1, 0, 0, 1)), StyleFillColor);
    style->setIntValue(0, StyleCompositeMode);
    style->setFloatValue(1, StyleCompositeOpacity);
    auto popping = makeModelObject<PoppingElement>(Rect(-20, 20, 140, 60), panel.get(), style);
    popping->setInitialized(true);
    popping->setWantsPopOut(true);
    panel->addElement(popping);
    EXPECT_FALSE(panel->canCache());
    const QImage image = render(*panel);
    EXPECT_TRUE(near(image.pixelColor(40, 65), Qt::yellow));  // top half: pop-out over the border
    EXPECT_TRUE(near(image.pixelColor(25, 65), Qt::yellow));  // and beyond the outline
    EXPECT_TRUE(near(image.pixelColor(40, 105), Qt::black));  // bottom half: border over the photo
    EXPECT_TRUE(near(image.pixelColor(90, 105), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(30, 105), Qt::white));
}

namespace {

// A picture type that can pop out: the picture blue, its pop-out part (the top half) yellow.
class PoppingPicture : public DWImageRep
{
public:
    bool isEmpty() override { return false; }
    bool canPopOut() const override { return true; }
    Size pointSize() override { return Size(140, 60); }
    Size pixelSize() override { return Size(140, 60); }
    void drawInRect(QPainter& painter, const Rect& rect) override { painter.fillRect(rect.toQRectF(), Qt::blue); }
    void drawPopOutInRect(QPainter& painter, const Rect& rect) override
    {
        ++popOutDraws;
        painter.fillRect(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height / 2), Qt::yellow);
    }
    int popOutDraws = 0;
};

}  // namespace

// A photo whose picture pops out: the whole photo clipped under the panel's border, the
// picture's pop-out part over the border and beyond the panel's outline, within the photo.
TEST(Panel, PhotoPopOutIsDrawnOverTheBorder)
{
    SheetFixture f;
    giveBorder(f, 6);
    const auto panel = makePanel(f, Rect(40, 40, 100, 100));
    auto style = makeElementStyle();
    style->setIntValue(0, StyleCompositeMode);
    style->setFloatValue(1, StyleCompositeOpacity);
    // The picture's own values (no adjustment, no look): drawn directly, as most photos are.
    Stylesheet::_setDefaultValuesInStyle(*style, u"image"_s);
    auto photo = makeModelObject<Image>(QString(), Rect(-20, 20, 140, 60), panel.get(), style);
    auto picture = std::make_shared<DWImage>(Size(140, 60));
    auto rep = std::make_shared<PoppingPicture>();
    picture->setImageRep(rep);
    photo->setImage(picture);
    photo->setInitialized(true);
    ASSERT_TRUE(photo->canPopOut());
    photo->setWantsPopOut(true);
    panel->addElement(photo);
    const QImage image = render(*panel);
    EXPECT_GT(rep->popOutDraws, 0);
    EXPECT_TRUE(near(image.pixelColor(40, 65), Qt::yellow));   // top half: pop-out over the border
    EXPECT_TRUE(near(image.pixelColor(25, 65), Qt::yellow));   // and beyond the panel's outline
    EXPECT_TRUE(near(image.pixelColor(40, 105), Qt::black));   // bottom half: border over the photo
    EXPECT_TRUE(near(image.pixelColor(90, 105), Qt::blue));
    EXPECT_TRUE(near(image.pixelColor(30, 105), Qt::white));   // the photo's rest stays clipped
    EXPECT_TRUE(near(image.pixelColor(30, 50), Qt::white));    // nothing pops out beyond the photo

    // Not wanting to pop out: the photo stays inside the panel, under its border.
    photo->setWantsPopOut(false);
    const QImage kept = render(*panel);
    EXPECT_TRUE(near(kept.pixelColor(40, 65), Qt::black));
    EXPECT_TRUE(near(kept.pixelColor(25, 65), Qt::white));
}

// ---- Drop target, caching and the redraw rectangle ----

TEST(Panel, DropTargetChangesAnnounceARedrawOnlyWhenTheyChange)
{
    SheetFixture f;
    const auto panel = makePanel(f, Rect(40, 40, 100, 100));
    ChangeRecorder recorder;
    panel->addObserver(&recorder, u"redrawRect"_s);
    panel->setDropTarget(false);
    EXPECT_TRUE(recorder.keyPaths().isEmpty());
    panel->setDropTarget(true);
    EXPECT_EQ(recorder.keyPaths(), QStringList{u"redrawRect"_s});
    panel->setDropTarget(true);
    EXPECT_EQ(recorder.keyPaths().size(), 1);
    panel->removeObserver(&recorder, u"redrawRect"_s);

    // The highlight: yellow at 0.2 over the panel.
    f.style->setBoolValue(false, StyleFillEnabled);
    const QImage image = render(*panel);
    EXPECT_TRUE(near(image.pixelColor(90, 90), QColor(255, 255, 204), 3));
    EXPECT_TRUE(near(image.pixelColor(20, 20), Qt::white));
}

TEST(Panel, UnclippedChildrenGrowTheRedrawRectangle)
{
    SheetFixture f;
    const auto panel = makePanel(f, Rect(100, 100, 100, 100));
    const auto child = filledChild(f, panel.get(), Rect(80, 10, 100, 30), Qt::red);
    const Rect clippedRedraw = panel->redrawRect();
    child->setWantsClipping(false);
    panel->recalcRedrawRect();
    const Rect grown = panel->redrawRect();
    const Rect childOnSheet = OffsetRect(child->redrawRect(), 100, 100);
    EXPECT_EQ(UnionRect(grown, childOnSheet), grown);
    EXPECT_GT(MaxX(grown), MaxX(clippedRedraw));
}

// ---- Coding ----

TEST(Panel, CodesExactlyWhatAContainerCodes)
{
    SheetFixture f;
    const auto panel = makePanel(f, Rect(10, 20, 100, 50));
    filledChild(f, panel.get(), Rect(0, 0, 20, 20), Qt::red);
    KeyListingCoder panelKeys;
    panel->encodeWithCoder(panelKeys);
    auto container = makeModelObject<ElementContext>(Rect(10, 20, 100, 50), f.sheet.get(), f.style);
    KeyListingCoder containerKeys;
    container->encodeWithCoder(containerKeys);
    EXPECT_EQ(panelKeys.keys, containerKeys.keys);

    const auto read = std::dynamic_pointer_cast<Panel>(copyByArchiving(*panel));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->frame(), panel->frame());
    EXPECT_EQ(read->countOfElements(), 1);
    EXPECT_TRUE(read->initialized());
    ASSERT_TRUE(read->editor());
    read->clean();
    container->clean();
}

// The canvas's factories make the editors: a panel made by hand, read back or laid out gets the
// one registered for panels.
TEST(Panel, EditorsComeFromThePanelFactory)
{
    EditorServices::registerFactory<Panel>(
        [](Element* element) -> std::shared_ptr<EditorServices> { return std::make_shared<CountingEditor>(element); });
    SheetFixture f;
    f.comic.stylesheet()->addStyle(Stylesheet::defaultStyleForType(u"Panel"_s), u"Panel"_s);
    const auto made = makePanel(f, Rect(0, 0, 100, 100));
    EXPECT_TRUE(std::dynamic_pointer_cast<CountingEditor>(made->editor()));
    const auto read = std::dynamic_pointer_cast<Panel>(copyByArchiving(*made));
    ASSERT_TRUE(read);
    EXPECT_TRUE(std::dynamic_pointer_cast<CountingEditor>(read->editor()));
    f.sheet->importPanelsFromPlist({{u"Cells"_s, QVariantList{QVariantMap{{u"Frame"_s, u"{{0, 0}, {10, 10}}"_s}}}}});
    EXPECT_TRUE(std::dynamic_pointer_cast<CountingEditor>(f.sheet->panels().back()->editor()));
    // Other elements keep the base editor.
    EXPECT_FALSE(std::dynamic_pointer_cast<CountingEditor>(f.makeElement(Rect(0, 0, 5, 5))->editor()));
    read->clean();
    EditorServices::unregisterFactory(u"Panel"_s);
}
