#include "ImagingTestSupport.h"

#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Imaging/RenderControl.h"
#include "Platform/Imaging/RenderEngine.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const Rect kArea(0, 0, 1500, 1500);

// A picture whose pixels cost a little time, counting the tiles that ask for them.
FilterImage slowPicture(std::atomic<int>* provided)
{
    return FilterImage::imageWithProvider(kArea, [provided](const PixelBuffer& out) {
        ++*provided;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int y = out.rect.y; y < out.rect.maxY(); ++y)
            for (int x = 0; x < out.rect.w; ++x) {
                float* p = out.row(y) + 4 * x;
                p[0] = float((out.rect.x + x) % 7) / 7;
                p[1] = float(y % 5) / 5;
                p[2] = 0.25f;
                p[3] = 1;
            }
    });
}

}

TEST(RenderControl, ProgressGrowsToOneAndThePixelsAreTheSame)
{
    std::atomic<int> provided{0};
    const FilterImage image = slowPicture(&provided).imageByGaussianBlur(2).imageByCroppingToRect(kArea);
    std::vector<double> reports;
    auto control = std::make_shared<RenderControl>([&reports](double done) { reports.push_back(done); });
    const QImage controlled = RenderContext(control).createImage(image, kArea);
    ASSERT_FALSE(controlled.isNull());
    EXPECT_EQ(controlled, RenderContext().createImage(image, kArea));
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 1);
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i], reports[i - 1]);
}

TEST(RenderControl, ACancelledRenderAnswersNullAfterMonotonicProgress)
{
    std::atomic<int> provided{0};
    const FilterImage image = slowPicture(&provided);
    std::vector<double> reports;
    std::shared_ptr<RenderControl> control;
    std::atomic<int> providedAtCancel{-1};
    control = std::make_shared<RenderControl>([&](double done) {
        reports.push_back(done);
        if (done >= 0.25 && !control->isCancelled()) {
            providedAtCancel = provided.load();
            control->cancel();
        }
    });
    LogCapture log;
    EXPECT_TRUE(RenderContext(control).createImage(image, kArea).isNull());
    EXPECT_TRUE(log.lines().isEmpty());  // a cancel is no failure
    ASSERT_GE(reports.size(), 2u);
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i], reports[i - 1]);
    EXPECT_LT(reports.back(), 1);
    // Only the tiles under way when the flag was set were finished: no new one started.
    EXPECT_LE(provided.load() - providedAtCancel.load(), RenderEngine::shared().threadCount());

    // Every render of a cancelled control answers null at once, whatever it renders into.
    provided = 0;
    RenderContext cancelled(control);
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::green);
    EXPECT_FALSE(cancelled.render(image, target, QPoint(0, 0), Rect(0, 0, 10, 10)));
    EXPECT_TRUE(cancelled.createFloatBitmap(image, Rect(0, 0, 10, 10)).isNull());
    QPainter painter(&target);
    cancelled.drawImage(painter, image, Rect(0, 0, 10, 10), Rect(0, 0, 10, 10));
    painter.end();
    EXPECT_EQ(target.pixel(5, 5), QColor(Qt::green).rgba());
    EXPECT_EQ(provided.load(), 0);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(RenderControl, CancelFromAnotherThreadWhileRendering)
{
    std::atomic<int> provided{0};
    const FilterImage image = slowPicture(&provided);
    std::atomic<bool> started{false};
    auto control = std::make_shared<RenderControl>([&started](double done) {
        if (done > 0)
            started = true;
    });
    QImage result;
    std::thread renderer([&] { result = RenderContext(control).createImage(image, kArea); });
    while (!started)
        std::this_thread::yield();
    control->cancel();
    renderer.join();
    EXPECT_TRUE(result.isNull());
}

TEST(RenderControl, ACancelStopsATileBetweenItsNodes)
{
    // One tile: a picture that cancels the render when asked for its pixels, under a blur and
    // over a second picture. The blur and the second picture are not worked on after it.
    std::shared_ptr<RenderControl> control = std::make_shared<RenderControl>();
    std::atomic<int> first{0}, second{0};
    const Rect area(0, 0, 64, 64);
    const FilterImage cancelling = FilterImage::imageWithProvider(area, [&](const PixelBuffer& out) {
        ++first;
        control->cancel();
        out.clear();
    });
    const FilterImage after = FilterImage::imageWithProvider(area, [&](const PixelBuffer& out) {
        ++second;
        out.clear();
    });
    const FilterImage image = after.imageByCompositingOverImage(cancelling.imageByGaussianBlur(3)).imageByCroppingToRect(area);
    EXPECT_TRUE(RenderContext(control).createImage(image, area).isNull());
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 0);
}
