#include "Platform/Drawing/PaintingState.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QImage whiteCanvas(int width = 100, int height = 100)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

bool near(QRgb actual, QColor expected, int tolerance = 3)
{
    return std::abs(qRed(actual) - expected.red()) <= tolerance
        && std::abs(qGreen(actual) - expected.green()) <= tolerance
        && std::abs(qBlue(actual) - expected.blue()) <= tolerance
        && std::abs(qAlpha(actual) - expected.alpha()) <= tolerance;
}

::testing::AssertionResult pixelIs(const QImage& image, int x, int y, QColor expected, int tolerance = 3)
{
    const QRgb actual = image.pixel(x, y);
    if (near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << qRed(actual) << " "
                                         << qGreen(actual) << " " << qBlue(actual) << " " << qAlpha(actual)
                                         << ", expected " << expected.red() << " " << expected.green() << " "
                                         << expected.blue() << " " << expected.alpha();
}

}  // namespace

TEST(PaintingState, ShadowTravelsWithSaveAndRestore)
{
    QImage image = whiteCanvas();
    QPainter painter(&image);
    const Shadow shadow{QPointF(4, 5), 2, Qt::black};
    PaintingState::save(painter);
    PaintingState::setShadow(painter, shadow);
    EXPECT_EQ(PaintingState::shadow(painter), shadow);
    {
        PaintingStateSaver inner(painter);
        PaintingState::clearShadow(painter);
        EXPECT_FALSE(PaintingState::shadow(painter).isVisible());
    }
    EXPECT_EQ(PaintingState::shadow(painter), shadow);
    PaintingState::restore(painter);
    EXPECT_FALSE(PaintingState::shadow(painter).isVisible());
    PaintingState::restore(painter);  // unbalanced: logged, harmless
    painter.end();
}

// A painter that ends with a shadow or a blend mode set leaves nothing to the next painter, even
// one on a new picture at the same addresses (as in a loop rendering into a picture on the stack).
TEST(PaintingState, ANewPainterOnANewPictureStartsPlain)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QImage image = whiteCanvas();
        QPainter painter(&image);
        EXPECT_FALSE(PaintingState::shadow(painter).isVisible());
        EXPECT_TRUE(PaintingState::isDrawingToScreen(painter));
        PaintingState::setShadow(painter, Shadow{QPointF(4, 5), 2, Qt::black});
        PaintingState::setDrawingToScreen(painter, false);
    }
}

TEST(PaintingState, LayerCastsItsShadowInDevicePixels)
{
    QImage image = whiteCanvas();
    {
        QPainter painter(&image);
        painter.scale(2, 2);  // the offset is not scaled by the painter: it is in device pixels
        PaintingState::setShadow(painter, Shadow{QPointF(10, 20), 0, QColor(0, 0, 0)});
        TransparencyLayer layer(painter, Rect(10, 10, 20, 20));
        ASSERT_TRUE(layer.isLayer());
        layer.painter().fillRect(QRectF(10, 10, 20, 20), Qt::red);
    }
    EXPECT_TRUE(pixelIs(image, 25, 25, Qt::red));
    EXPECT_TRUE(pixelIs(image, 55, 75, Qt::black));   // shadow only: (40..70, 40..80) shifted
    EXPECT_TRUE(pixelIs(image, 65, 50, Qt::black));
    EXPECT_TRUE(pixelIs(image, 15, 50, Qt::white));   // left of the shadow
    EXPECT_TRUE(pixelIs(image, 55, 85, Qt::white));   // below it
}

TEST(PaintingState, BlurredShadowFadesAtItsEdge)
{
    QImage image = whiteCanvas(120, 120);
    {
        QPainter painter(&image);
        PaintingState::setShadow(painter, Shadow{QPointF(0, 0), 8, QColor(0, 0, 0)});
        TransparencyLayer layer(painter);
        layer.painter().fillRect(QRectF(40, 40, 40, 40), Qt::blue);
    }
    EXPECT_TRUE(pixelIs(image, 60, 60, Qt::blue));
    const int edge = qRed(image.pixel(38, 60));  // just outside: partly shaded
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 230);
    EXPECT_LT(qRed(image.pixel(38, 60)), qRed(image.pixel(33, 60)));  // fading outward
    EXPECT_TRUE(pixelIs(image, 10, 10, Qt::white));
}

// The group of a shadowed layer is kept for the same layer drawn again; a layer of the same size
// with other pixels, or the same layer under another shadow, casts its own shadow.
TEST(PaintingState, ShadowedLayerDrawnAgainCastsTheShadowOfWhatItHolds)
{
    struct Case
    {
        const char* name;
        QRectF square;
        Shadow shadow;
    };
    const Case cases[] = {
        {"first", QRectF(40, 40, 30, 30), Shadow{QPointF(0, 0), 8, QColor(0, 0, 0)}},
        {"the same again", QRectF(40, 40, 30, 30), Shadow{QPointF(0, 0), 8, QColor(0, 0, 0)}},
        {"moved inside the layer", QRectF(20, 20, 30, 30), Shadow{QPointF(0, 0), 8, QColor(0, 0, 0)}},
        {"another colour", QRectF(20, 20, 30, 30), Shadow{QPointF(0, 0), 8, QColor(255, 0, 0)}},
        {"another offset", QRectF(20, 20, 30, 30), Shadow{QPointF(6, 0), 8, QColor(255, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](bool keepable) {
            QImage image = whiteCanvas(120, 120);
            QPainter painter(&image);
            PaintingState::setShadow(painter, c.shadow);
            // The layer's bounds differ by a pixel from the kept one's: it is made anew.
            TransparencyLayer layer(painter, Rect(0, 0, keepable ? 100 : 101, 100));
            layer.painter().fillRect(c.square, Qt::blue);
            layer.end();
            painter.end();
            return image;
        };
        const QImage once = draw(true);
        EXPECT_EQ(draw(true), once);
        EXPECT_EQ(draw(false), once);
        EXPECT_EQ(once.pixel(c.square.center().toPoint()), qRgb(0, 0, 255));
        // Right of the square, in its shadow: the shadow's colour, faded over white.
        const QRgb shaded = once.pixel(int(c.square.right()) + 3 + int(c.shadow.offset.x()), int(c.square.center().y()));
        EXPECT_LT(qGreen(shaded), 230);
        EXPECT_EQ(qRed(shaded) > qGreen(shaded) + 40, c.shadow.color.red() == 255);
    }
}

TEST(PaintingState, LayerWithOpacityDrawsAsOneGroup)
{
    auto draw = [](bool layered) {
        QImage image = whiteCanvas();
        QPainter painter(&image);
        painter.setOpacity(0.5);
        auto squares = [](QPainter& p) {
            p.fillRect(QRectF(10, 10, 50, 50), Qt::black);
            p.fillRect(QRectF(30, 30, 50, 50), Qt::black);
        };
        if (layered) {
            TransparencyLayer layer(painter);
            EXPECT_EQ(layer.painter().opacity(), 1.0);
            squares(layer.painter());
        } else {
            squares(painter);
        }
        painter.end();
        return image;
    };
    const QImage grouped = draw(true);
    EXPECT_TRUE(pixelIs(grouped, 20, 20, QColor(128, 128, 128), 2));
    EXPECT_TRUE(pixelIs(grouped, 45, 45, QColor(128, 128, 128), 2));  // overlap: no darker
    const QImage loose = draw(false);
    EXPECT_TRUE(pixelIs(loose, 45, 45, QColor(64, 64, 64), 2));
}

TEST(PaintingState, LayersCompositeWithTheParentsBlendMode)
{
    struct Case
    {
        BlendMode mode;
        QColor destination;
        QColor source;
        QColor expected;
        bool drawnAsAsked;
    };
    const Case cases[] = {
        {BlendMode::Multiply, QColor(200, 100, 50), QColor(128, 255, 0), QColor(100, 100, 0), true},
        {BlendMode::Screen, QColor(0, 0, 0), QColor(10, 20, 30), QColor(10, 20, 30), true},
        // plus darker of two opaque colours: max(0, 1 - ((1 - s) + (1 - d))) = s + d - 1
        {BlendMode::PlusDarker, QColor(200, 100, 255), QColor(100, 200, 255), QColor(45, 45, 255), true},
        // no composition mode: normal
        {BlendMode::Hue, QColor(200, 100, 50), QColor(10, 20, 30), QColor(10, 20, 30), false},
        {BlendMode::Luminosity, QColor(200, 100, 50), QColor(10, 20, 30), QColor(10, 20, 30), false},
    };
    for (const Case& c : cases) {
        QImage image = whiteCanvas(40, 40);
        image.fill(c.destination);
        {
            QPainter painter(&image);
            EXPECT_EQ(PaintingState::setBlendMode(painter, c.mode), c.drawnAsAsked) << int(c.mode);
            TransparencyLayer layer(painter);
            layer.painter().fillRect(QRectF(0, 0, 20, 40), c.source);
        }
        EXPECT_TRUE(pixelIs(image, 10, 20, c.expected, 3)) << "blend mode " << int(c.mode);
        EXPECT_TRUE(pixelIs(image, 30, 20, c.destination, 1)) << "blend mode " << int(c.mode);
    }
}

TEST(PaintingState, LayerRespectsTheParentsClipAndTransform)
{
    QImage image = whiteCanvas();
    {
        QPainter painter(&image);
        painter.translate(20, 0);
        painter.setClipRect(QRectF(0, 0, 30, 100));
        TransparencyLayer layer(painter);
        layer.painter().fillRect(QRectF(0, 0, 80, 50), Qt::green);
    }
    EXPECT_TRUE(pixelIs(image, 25, 25, Qt::green));
    EXPECT_TRUE(pixelIs(image, 55, 25, Qt::white));  // clipped off
    EXPECT_TRUE(pixelIs(image, 10, 25, Qt::white));  // left of the translated origin
}

TEST(PaintingState, LayerOnAHighResolutionImageKeepsDevicePixels)
{
    QImage image = whiteCanvas(200, 200);
    image.setDevicePixelRatio(2);
    {
        QPainter painter(&image);
        PaintingState::setShadow(painter, Shadow{QPointF(20, 0), 0, Qt::black});
        TransparencyLayer layer(painter, Rect(10, 10, 30, 30));
        layer.painter().fillRect(QRectF(10, 10, 30, 30), Qt::red);
    }
    // The square covers device pixels 20...80, its shadow 40...100.
    EXPECT_TRUE(pixelIs(image, 30, 30, Qt::red));
    EXPECT_TRUE(pixelIs(image, 90, 50, Qt::black));
    EXPECT_TRUE(pixelIs(image, 105, 50, Qt::white));
    EXPECT_TRUE(pixelIs(image, 30, 85, Qt::white));
}

TEST(PaintingState, DrawingToScreenIsWhatTheStarterDeclares)
{
    QImage image = whiteCanvas(10, 10);
    QPainter painter(&image);
    EXPECT_TRUE(PaintingState::isDrawingToScreen(painter));  // a bitmap by default
    PaintingState::setDrawingToScreen(painter, false);         // a picture export
    EXPECT_FALSE(PaintingState::isDrawingToScreen(painter));
    {
        TransparencyLayer layer(painter);
        EXPECT_FALSE(PaintingState::isDrawingToScreen(layer.painter()));
    }
    PaintingState::forget(painter);
    EXPECT_TRUE(PaintingState::isDrawingToScreen(painter));
    painter.end();

    QTemporaryDir directory;
    QPdfWriter writer(directory.filePath(QStringLiteral("out.pdf")));
    QPainter pdf(&writer);
    EXPECT_FALSE(PaintingState::isDrawingToScreen(pdf));
    pdf.end();
}

TEST(PaintingState, NoLayerOnAnInactivePainterOrEmptyArea)
{
    QPainter idle;
    TransparencyLayer none(idle);
    EXPECT_FALSE(none.isLayer());
    EXPECT_EQ(&none.painter(), &idle);

    QImage image = whiteCanvas(10, 10);
    QPainter painter(&image);
    TransparencyLayer outside(painter, Rect(50, 50, 10, 10));
    EXPECT_FALSE(outside.isLayer());
    outside.end();
    painter.end();
}

namespace {

// A widget inside a window paints through the window's backing store, shifted by its place in
// the window; its layers must land where its own drawing does.
class LayerPaintingWidget : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.translate(10, 10);
        PaintingState::setShadow(painter, Shadow{QPointF(0, 0), 4, QColor(0, 0, 0, 128)});
        TransparencyLayer layer(painter, Rect(0, 0, 60, 40));
        ASSERT_TRUE(layer.isLayer());
        layer.painter().fillRect(QRectF(0, 0, 60, 40), Qt::blue);
    }
};

}  // namespace

TEST(PaintingState, LayerInAChildWidgetLandsWhereTheWidgetDraws)
{
    QWidget window;
    window.resize(200, 150);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::green);
    window.setPalette(palette);
    auto* child = new LayerPaintingWidget;
    child->setParent(&window);
    child->setGeometry(70, 50, 100, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    child->repaint();
    // The window's own pixels, as the backing store holds them.
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    const qreal ratio = shot.devicePixelRatio();
    auto at = [&](int x, int y) { return shot.pixel(int(x * ratio), int(y * ratio)); };
    // The layer's fill covers (80..140, 60..100) of the window, the whole of it.
    for (const QPoint& inside : {QPoint(82, 62), QPoint(138, 62), QPoint(82, 98), QPoint(138, 98), QPoint(110, 80)})
        EXPECT_TRUE(near(at(inside.x(), inside.y()), Qt::blue)) << inside.x() << ", " << inside.y();
    // Outside it, within the child, only white or the shadow's grey; the window's green beyond.
    EXPECT_TRUE(near(at(160, 120), Qt::white));
    EXPECT_TRUE(near(at(30, 20), Qt::green));
}
