// The filter elements' canvas editors, driven with real pointer input through the editing
// canvas: circles resized about their centre, the angle grip, the point of a zoom blur, a press
// of a distortion tool placing a new distortion, and the crop rectangle.
#include "Nixel/IFDocument.h"
#include "Nixel/IFElementCropEditor.h"
#include "Nixel/IFElementFilter.h"
#include "Nixel/IFElementFilterEditor.h"
#include "Nixel/IFImageLayer.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFWindow.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Runtime/UndoManager.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

constexpr double kPi = std::numbers::pi;

// A shown document on a 400 x 300 picture at zoom 1 with one layer selected. Canvas points are
// image points.
struct CanvasDocument
{
    explicit CanvasDocument(int layerIndex)
    {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(90, 120, 150));
        document.setInputImage(FilterImage::imageWithQImage(image));
        layer = document.layers()[size_t(layerIndex)].get();
        window = document.mainWindow();
        window->resize(900, 700);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        view = document.layerView();
        document.setSelectedLayer(layer);
        document.setZoom(1);
        settle();
        document.undoManager()->removeAllActions();
    }
    ~CanvasDocument()
    {
        document.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lets the window lay itself out (a chosen tool's panel changes the canvas's width). The
    // picture is centred in the canvas: a viewport of odd width or height would put the
    // picture's pixels half a pixel off the viewport's, and presses off the points asked for.
    void settle()
    {
        QCoreApplication::processEvents();
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QPointF corner = view->documentToViewportTransform().map(QPointF(0, 0));
            const bool oddX = corner.x() != std::floor(corner.x()), oddY = corner.y() != std::floor(corner.y());
            if (!oddX && !oddY)
                return;
            window->resize(window->width() + (oddX ? 1 : 0), window->height() + (oddY ? 1 : 0));
            QCoreApplication::processEvents();
        }
    }
    void choose(const QString& name)
    {
        editor()->setSelectedTool(tool(name));
        settle();
    }
    IFLayerEditor* editor() const { return layer->editor().get(); }
    IFTool* tool(const QString& name) const { return layer->toolWithName(name); }
    IFElementFilter* selected() const { return qobject_cast<IFElementFilter*>(editor()->selectedElement()); }
    // Chooses the tool and, for a layer of tools that place at a press, places one at the point.
    IFElementFilter* place(const QString& name, Point at)
    {
        choose(name);
        press(at);
        release(at);
        return selected();
    }

    QPoint at(Point p) const { return view->documentToViewportTransform().map(QPointF(p.x, p.y)).toPoint(); }
    void press(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(view->viewport(), Qt::LeftButton, modifiers, at(p));
    }
    void move(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at(p)), view->viewport()->mapToGlobal(QPointF(at(p))), Qt::NoButton,
                          Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    void release(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, modifiers, at(p));
    }
    void drag(Point from, Point to, Qt::KeyboardModifiers modifiers = {}, int steps = 4)
    {
        press(from, modifiers);
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            move(Point(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), modifiers);
        }
        release(to, modifiers);
    }

    IFDocument document;
    QDialog* window = nullptr;
    IFLayerView* view = nullptr;
    IFLayer* layer = nullptr;
};

double angleOf(const IFElement* element)
{
    return element->valueForKey(u"inputAngle"_s).toDouble();
}

}  // namespace

TEST(IFElementFilterEditor, HandlesOfCirclesPointsAndRectangles)
{
    IFDocument document;
    const auto tool = [&](int layer, const char* name) { return document.layers()[size_t(layer)]->toolWithName(QString::fromLatin1(name)); };
    const struct
    {
        int layer;
        const char* tool;
        QList<int> handles;
    } cases[] = {
        {2, "toolVortex", {0, 4, 8, 10}},
        {2, "toolBump", {0, 4, 8}},
        {2, "toolBulge", {0}},
        {4, "toolZoomBlur", {0}},
        {0, "toolCrop", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::shared_ptr<IFElement> element = tool(c.layer, c.tool)->createElement();
        QList<int> handles;
        for (int handle = 0; handle <= IFEditor::RotationHandle; ++handle)
            if (element->editor()->_hasHandle(handle))
                handles << handle;
        EXPECT_EQ(handles, c.handles);
    }
}

TEST(IFElementFilterEditor, TheShortestTurnNeverWraps)
{
    const struct
    {
        double a, t, expected;
    } cases[] = {
        {0.5, 1.0, 1.0},                          // a small turn either way
        {1.0, 0.5, 0.5},
        {0.1, 2 * kPi - 0.1, -0.1},               // across 0, backwards
        {-0.1, 0.1, 0.1},
        {2 * kPi - 0.1, 0.1, 2 * kPi + 0.1},      // across 2 pi, forwards, not wrapped
        {4 * kPi + 1.0, 1.2, 4 * kPi + 1.2},      // after two turns
        {-4 * kPi - 1.0, 2 * kPi - 1.2, -4 * kPi - 1.2},
        {0, kPi - 0.01, kPi - 0.01},
        {0, kPi + 0.01, -kPi + 0.01},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(IFElementFilterEditor::turnedAngle(c.a, c.t), c.expected, 1e-9) << c.a << " towards " << c.t;
}

TEST(IFElementFilterEditor, RadiusCirclesResizeAboutTheirCentre)
{
    CanvasDocument doc(2);
    IFElementFilter* vortex = doc.place(u"toolVortex"_s, Point(200, 150));
    ASSERT_TRUE(vortex);
    EXPECT_EQ(vortex->bounds(), Rect(145, 95, 110, 110));
    // A press between the circle and its square's corner is not on it.
    EXPECT_FALSE(vortex->editor()->isInside(Point(148, 98)));
    EXPECT_TRUE(vortex->editor()->isInside(Point(240, 180)));

    // Handle 4 outwards by 20: the width grows by 40 about the centre.
    doc.drag(Point(255, 150), Point(275, 150));
    EXPECT_EQ(vortex->valueForKey(u"inputRadius"_s).toDouble(), 75.0);
    EXPECT_EQ(vortex->bounds(), Rect(125, 75, 150, 150));
    EXPECT_EQ(vortex->filter()->vectorForKey(u"inputCenter"_s).pointValue(), Point(200, 150));
    // With Alt the left side stays.
    doc.drag(Point(275, 150), Point(295, 150), Qt::AltModifier);
    EXPECT_EQ(vortex->valueForKey(u"inputRadius"_s).toDouble(), 85.0);
    EXPECT_FLOAT_EQ(MinX(vortex->bounds()), 125);
    // Undo puts the circle back, one drag at a time.
    doc.document.undoManager()->undo();
    EXPECT_EQ(vortex->bounds(), Rect(125, 75, 150, 150));
    doc.document.undoManager()->undo();
    EXPECT_EQ(vortex->bounds(), Rect(145, 95, 110, 110));

    // Dragged far outwards, a vortex stops at 800 across.
    doc.drag(Point(255, 150), Point(900, 150), {}, 8);
    EXPECT_EQ(vortex->valueForKey(u"inputRadius"_s).toDouble(), 400.0);
    EXPECT_EQ(vortex->bounds(), Rect(-200, -250, 800, 800));
}

TEST(IFElementFilterEditor, TheAngleGripTurnsTheFilter)
{
    CanvasDocument doc(2);
    IFElementFilter* twirl = doc.place(u"toolTwirl"_s, Point(200, 150));
    ASSERT_TRUE(twirl);
    twirl->setValueForKey(0.0, u"inputAngle"_s);
    // The grip sits above the circle (y up), turned with the angle.
    const Rect grip = twirl->editor()->_rectForHandle(IFEditor::RotationHandle);
    EXPECT_EQ(grip, Rect(195, 210, 10, 10));
    twirl->setValueForKey(kPi / 2, u"inputAngle"_s);
    const Point turned = DWCenterOfRect(twirl->editor()->_rectForHandle(IFEditor::RotationHandle));
    EXPECT_NEAR(turned.x, 135, 1e-3);
    EXPECT_NEAR(turned.y, 150, 1e-3);
    twirl->setValueForKey(0.0, u"inputAngle"_s);

    // Once round counter-clockwise from the top: the angle ends a whole turn on, never wrapped.
    doc.press(Point(200, 215));
    for (int i = 1; i <= 16; ++i) {
        const double a = kPi / 2 + i * kPi / 8;
        doc.move(Point(float(200 + 65 * std::cos(a)), float(150 + 65 * std::sin(a))));
    }
    doc.release(Point(200, 215));
    EXPECT_NEAR(angleOf(twirl), 2 * kPi, 0.05);
    EXPECT_EQ(twirl->angle(), 0.0f);
    // A quarter back, clockwise.
    doc.press(Point(200, 215));
    for (int i = 1; i <= 4; ++i) {
        const double a = kPi / 2 - i * kPi / 8;
        doc.move(Point(float(200 + 65 * std::cos(a)), float(150 + 65 * std::sin(a))));
    }
    doc.release(Point(265, 150));
    EXPECT_NEAR(angleOf(twirl), 2 * kPi - kPi / 2, 0.05);
}

TEST(IFElementFilterEditor, APressPlacesADistortionThatTheDragMoves)
{
    CanvasDocument doc(2);
    doc.choose(u"toolBulge"_s);
    doc.drag(Point(100, 100), Point(130, 110));
    ASSERT_EQ(doc.layer->countOfElements(), 1);
    IFElementFilter* bulge = doc.selected();
    EXPECT_EQ(bulge->bounds(), Rect(130, 110, 1, 1));
    EXPECT_EQ(bulge->filter()->vectorForKey(u"inputCenter"_s).pointValue(), Point(130.5f, 110.5f));
    // The point is hit in a square of 8 screen points about it.
    EXPECT_TRUE(bulge->editor()->isInside(Point(133.5f, 107.5f)));
    EXPECT_FALSE(bulge->editor()->isInside(Point(135.5f, 110.5f)));
    // A press on it moves it; elsewhere places another.
    doc.drag(Point(131, 111), Point(151, 121));
    EXPECT_EQ(bulge->bounds(), Rect(150, 120, 1, 1));
    doc.drag(Point(300, 200), Point(300, 200));
    EXPECT_EQ(doc.layer->countOfElements(), 2);
    // Placing and dragging is one step.
    doc.document.undoManager()->undo();
    EXPECT_EQ(doc.layer->countOfElements(), 1);
}

TEST(IFElementFilterEditor, TheZoomBlurPointSitsOnThePicturesCentre)
{
    CanvasDocument doc(4);
    doc.choose(u"toolZoomBlur"_s);
    IFElementFilter* zoom = doc.selected();
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->bounds(), Rect(199.5, 149.5, 1, 1));
    EXPECT_TRUE(zoom->editor()->isInside(Point(203.5f, 146)));
    EXPECT_FALSE(zoom->editor()->isInside(Point(205, 150)));
    doc.drag(Point(201, 151), Point(101, 51));
    EXPECT_EQ(zoom->filter()->vectorForKey(u"inputCenter"_s).pointValue(), Point(100, 50));
    // A press off the point does nothing in the blur layer.
    doc.drag(Point(300, 250), Point(320, 260));
    EXPECT_EQ(doc.layer->countOfElements(), 1);
    EXPECT_EQ(zoom->filter()->vectorForKey(u"inputCenter"_s).pointValue(), Point(100, 50));
}

TEST(IFElementCropEditor, EveryPressEditsTheOneCropRectangle)
{
    CanvasDocument doc(0);
    const FilterImage input = doc.layer->inputImage();
    doc.choose(IFImageLayer::kCropToolName);
    IFElementFilter* crop = doc.selected();
    ASSERT_TRUE(crop);
    ASSERT_TRUE(qobject_cast<IFElementCropEditor*>(crop->editor().get()));
    EXPECT_EQ(doc.layer->outputImage(), input);

    // A press off any handle starts a rectangle there.
    doc.drag(Point(50, 60), Point(150, 130));
    EXPECT_EQ(crop->bounds(), Rect(50, 60, 100, 70));
    EXPECT_EQ(doc.layer->outputImage().extent(), Rect(50, 60, 100, 70));
    // A press on a handle resizes: the top right corner.
    doc.drag(Point(150, 130), Point(170, 140));
    EXPECT_EQ(crop->bounds(), Rect(50, 60, 120, 80));
    // Inside, away from the handles, the rectangle moves.
    doc.drag(Point(100, 100), Point(110, 90));
    EXPECT_EQ(crop->bounds(), Rect(60, 50, 120, 80));
    // Outside it, the same element takes a new rectangle; dragged up and left it still spans.
    doc.drag(Point(350, 280), Point(300, 250));
    EXPECT_EQ(doc.layer->countOfElements(), 1);
    EXPECT_EQ(crop->bounds(), Rect(300, 250, 50, 30));
    // Each drag is one step.
    doc.document.undoManager()->undo();
    EXPECT_EQ(crop->bounds(), Rect(60, 50, 120, 80));
}
