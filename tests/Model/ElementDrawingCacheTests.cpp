// The elements' cached renderings while they are dragged and resized, checked as pixels: a
// turned element moved by whole pixels is placed from what it kept, yet shows every change of
// look and place as a fresh drawing does; an element being resized draws straight and makes its
// rendering again once the resize is over.
#include "Model/Element.h"

#include "ElementTestSupport.h"
#include "Foundation/DrawingContext.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/PaintingState.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct CacheFixture : SheetFixture
{
    CacheFixture()
    {
        comic.viewSettings()->setScale(1);
        style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(0, 0, 1, 1)), StyleFillColor);
        style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleStrokeColor);
        style->setIntValue(0, StyleCompositeMode);
        style->setFloatValue(1, StyleCompositeOpacity);
        style->setIntValue(0, StyleStrokeType);
        Element::cleanContentCache();
        DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
        DrawingContext::sharedDrawingContext()->setPrinting(false);
    }
    ~CacheFixture()
    {
        DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
        Element::cleanContentCache();
    }

    // The sheet's elements drawn to the screen at the zoom, over white, optionally clipped.
    QImage render(float zoom, qreal opacity = 1, QRectF clip = QRectF())
    {
        comic.viewSettings()->setScale(zoom);
        QImage image(QSize(int(240 * zoom), int(180 * zoom)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintingState::setDrawingToScreen(painter, true);
        painter.scale(zoom, zoom);
        painter.setOpacity(opacity);
        if (!clip.isNull())
            painter.setClipRect(clip);
        {
            std::lock_guard lock(sheet->drawLock());
            for (const std::shared_ptr<Element>& element : sheet->elements())
                element->draw(painter);
        }
        PaintingState::forget(painter);
        painter.end();
        return image;
    }

    // The same drawing made from nothing kept: every rendering made again and resampled.
    QImage renderFresh(float zoom, qreal opacity = 1, QRectF clip = QRectF())
    {
        Element::cleanContentCache();
        return render(zoom, opacity, clip);
    }
};

int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    return count;
}

// As a fresh drawing shows it: the rasterizer may round an antialiased edge (of the element or
// of the clip) a little differently at another place on the device, so a few edge pixels may
// differ by a few levels; anything stale (a look, turn or place that is gone) differs in far more.
::testing::AssertionResult looksAlike(const QImage& drawn, const QImage& fresh)
{
    const int off = differingPixels(drawn, fresh, 24);
    if (off <= 8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << off << " pixels differ";
}

}  // namespace

TEST(ElementDrawingCache, TurnedElementDraggedByWholePixelsLooksAsDrawnAfresh)
{
    struct Case
    {
        float zoom;
        qreal opacity;
        QRectF clip;
    };
    const Case cases[] = {{1, 1, {}}, {2, 1, {}}, {1, 0.5, {}}, {1, 1, QRectF(40, 30, 70, 60)}};
    for (const Case& c : cases) {
        CacheFixture f;
        auto turned = f.makeElement(Rect(60, 50, 70, 40));
        turned->setAngle(25);
        turned->setBoolValue(true, StyleStrokeEnabled);
        turned->setFloatValue(4, StyleStrokeWidth);
        auto plain = f.makeElement(Rect(20, 110, 50, 30));
        const QString label = QStringLiteral("zoom %1 opacity %2 clipped %3").arg(c.zoom).arg(c.opacity).arg(!c.clip.isNull());

        f.render(c.zoom, c.opacity, c.clip);  // the renderings are made
        const QImage kept = turned->cachedRepresentation();
        ASSERT_FALSE(kept.isNull()) << label.toStdString();
        const QImage again = f.render(c.zoom, c.opacity, c.clip);
        EXPECT_TRUE(looksAlike(again, f.renderFresh(c.zoom, c.opacity, c.clip))) << label.toStdString();

        // Dragged step by step: each step from what was kept, each as a fresh drawing shows it.
        for (const Point step : {Point(3, 0), Point(3, 2), Point(-7, 5)}) {
            f.render(c.zoom, c.opacity, c.clip);
            const Point o = turned->frame().origin;
            turned->setFrameOrigin(Point(o.x + step.x, o.y + step.y));
            const QImage dragged = f.render(c.zoom, c.opacity, c.clip);
            EXPECT_TRUE(looksAlike(dragged, f.renderFresh(c.zoom, c.opacity, c.clip)))
                << label.toStdString() << " after a step of " << step.x << ", " << step.y;
        }
        // A new turn and a new look are never taken from what was kept.
        f.render(c.zoom, c.opacity, c.clip);
        turned->setAngle(-25);  // the same size on the device, another picture
        f.render(c.zoom, c.opacity, c.clip);
        const QImage returned = f.render(c.zoom, c.opacity, c.clip);
        EXPECT_TRUE(looksAlike(returned, f.renderFresh(c.zoom, c.opacity, c.clip)))
            << label.toStdString() << " after a new turn";
        f.render(c.zoom, c.opacity, c.clip);
        f.render(c.zoom, c.opacity, c.clip);
        turned->setValueForKey(QVariant::fromValue(Color::redColor()), StyleFillColor);
        f.render(c.zoom, c.opacity, c.clip);  // the new rendering is made and drawn
        const QImage red = f.render(c.zoom, c.opacity, c.clip);
        EXPECT_TRUE(looksAlike(red, f.renderFresh(c.zoom, c.opacity, c.clip)))
            << label.toStdString() << " after a new fill";
        const Point middle = turned->center();
        if (c.clip.isNull() || c.clip.contains(QPointF(middle.x, middle.y))) {
            const QColor shown = QColor::fromRgba(red.pixel(int(middle.x * c.zoom), int(middle.y * c.zoom)));
            EXPECT_GT(shown.red(), 120) << label.toStdString();
            EXPECT_LT(shown.blue(), 140) << label.toStdString();
        }
    }
}

TEST(ElementDrawingCache, ResizedElementDrawsStraightAndCachesAgainAfterwards)
{
    CacheFixture f;
    auto element = f.makeElement(Rect(40, 40, 80, 50));
    element->setAngle(12);
    element->setBoolValue(true, StyleStrokeEnabled);
    f.render(1);
    const QImage before = element->cachedRepresentation();
    ASSERT_FALSE(before.isNull());

    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Resizing);
    for (float width : {90.0f, 100.0f, 110.0f}) {
        element->setFrame(Rect(40, 40, width, 50));
        const QImage step = f.render(1);
        const QImage rendering = element->cachedRepresentation();
        // No rendering of the new size is made for a single step.
        EXPECT_TRUE(rendering.isNull() || rendering.cacheKey() == before.cacheKey()) << width;
        // Drawn straight: as an output drawing of the same element, which never uses renderings.
        QImage output(step.size(), QImage::Format_ARGB32_Premultiplied);
        output.fill(Qt::white);
        {
            QPainter painter(&output);
            painter.setRenderHint(QPainter::Antialiasing);
            PaintingState::setDrawingToScreen(painter, false);
            std::lock_guard lock(f.sheet->drawLock());
            element->draw(painter);
            PaintingState::forget(painter);
        }
        EXPECT_EQ(differingPixels(step, output, 1), 0) << width;
    }
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
    f.render(1);
    const QImage after = element->cachedRepresentation();
    ASSERT_FALSE(after.isNull());
    EXPECT_NE(after.cacheKey(), before.cacheKey());
    EXPECT_NEAR(after.width(), element->boundsOfUntransformedFrameWithStyles(element->styleFragments()).size.width, 1.0);
}
