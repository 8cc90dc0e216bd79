/*
 * Checks the icons that the shared registry draws for each kind of resource by sampling their
 * pixels. A typical test asks the registry for an icon by reference and type, checks its size with
 * expectIconSize, then reads single pixels at positions given in points, so the same numbers hold
 * at different screen ratios. Where the size depends on an outline, the expected value is computed
 * from the resource itself. The registry outlives each test, so whatever a test changes in it,
 * such as the resources folder or an added provider, is put back before the test ends.
 */
#include "Styles/ResourcesManager.h"

#include "BrenkPathKit/DWVectorBrush.h"
#include "Foundation/DWImage.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Imaging/RenderContext.h"
#include "Styles/ImageFilterResource.h"
#include "Styles/ShapeResource.h"
#include "Styles/TailResource.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

ResourcesManager& registry()
{
    return ResourcesManager::sharedResourcesManager();
}

// Falls back to 1 without a primary screen, so the expected sizes then equal the sizes in points.
qreal screenRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1;
}

// The icon is a picture of the size in points at the screen's ratio.
void expectIconSize(const QImage& icon, QSizeF points)
{
    // ASSERT leaves only this helper, not the calling test, which goes on to sample the icon.
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.devicePixelRatio(), screenRatio());
    // Fractions of a pixel round up: 100.5 points at ratio 1 need 101 pixels, and at ratio 2
    // exactly 201.
    EXPECT_EQ(icon.size(), QSize(int(std::ceil(points.width() * screenRatio())), int(std::ceil(points.height() * screenRatio()))));
}

// Opacity and grey level (0...1) of the device pixel covering the point.
float alphaAt(const QImage& icon, QPointF p)
{
    // The cast truncates, which is why the tests sample at half points: 10.5 is pixel 10 at ratio
    // 1 and pixel 21 at ratio 2, inside the same point both times.
    return float(icon.pixelColor(int(p.x() * icon.devicePixelRatio()), int(p.y() * icon.devicePixelRatio())).alphaF());
}

// pixelColor gives the colour without its premultiplied alpha, so a half transparent black stroke
// still reads as 0 and not as some lighter grey. Red stands for the grey level once it agrees with
// blue.
float greyAt(const QImage& icon, QPointF p)
{
    const QColor c = icon.pixelColor(int(p.x() * icon.devicePixelRatio()), int(p.y() * icon.devicePixelRatio()));
    EXPECT_NEAR(c.redF(), c.blueF(), 0.02);
    return float(c.redF());
}

// A provider that counts the icons it draws.
class CountingProvider : public ResourcesProvider
{
public:
    QString providerID() const override { return QStringLiteral("icon-counting-provider"); }
    QImage iconForReference(const QString&, const QString&) override
    {
        // Counting before filling gives each icon its own red: 10 for the first, 20 for the
        // second, 30 for the third. Comparing two images therefore tells whether one was redrawn.
        // The value stays within a colour's range for up to 25 draws.
        ++drawn;
        QImage icon(4, 4, QImage::Format_ARGB32_Premultiplied);
        icon.fill(QColor::fromRgb(drawn * 10, 0, 0));
        return icon;
    }
    QVariant resourceForReference(const QString&, const QString&) override { return QVariant(); }
    QUrl resourceURLForReference(const QString&, const QString&) override { return QUrl(); }
    void resourceChangedForReference(const QString&, const QString&) override {}

    std::atomic<int> drawn{0};
};

} // namespace

TEST(ResourceIcons, TypesWithoutIconsAnswerNothing)
{
    // An unknown type and an empty one both give a null image, not an empty strip.
    EXPECT_TRUE(registry().iconForReference(QStringLiteral("x"), QStringLiteral("gradient")).isNull());
    EXPECT_TRUE(registry().iconForReference(QStringLiteral("x"), QString()).isNull());
    // A shape reference without a resource draws no preview.
    EXPECT_TRUE(registry().iconForReference(QStringLiteral("no such shape"), kResourceTypeShape).isNull());
}

TEST(ResourceIcons, DashIconsAreGreyLinesWithTheirPattern)
{
    const QImage solid = registry().iconForReference(QStringLiteral("Solid"), kResourceTypeDash);
    expectIconSize(solid, QSizeF(80, 20));
    // The line is 2 points thick and centred in the 20 point strip, from y 9 to 11. Samples at 9.5
    // and 10.5 hit it, those at 8.5 and 11.5 must miss it, and the x values show that it reaches
    // both ends.
    for (qreal x : {0.5, 20.5, 79.5}) {
        EXPECT_NEAR(alphaAt(solid, {x, 9.5}), 1, 0.01) << x;
        EXPECT_NEAR(alphaAt(solid, {x, 10.5}), 1, 0.01) << x;
        EXPECT_NEAR(greyAt(solid, {x, 10.5}), 0.5, 0.01) << x;
        EXPECT_EQ(alphaAt(solid, {x, 8.5}), 0) << x;
        EXPECT_EQ(alphaAt(solid, {x, 11.5}), 0) << x;
    }

    // "Dash 01": 3 points on, 3 off, from the start.
    const QImage dashed = registry().iconForReference(QStringLiteral("Dash 01"), kResourceTypeDash);
    expectIconSize(dashed, QSizeF(80, 20));
    // Thirteen periods of 6 points cover 78 of the 80 points. In each, 1.5 is the middle of the
    // dash (0 to 3) and 4.5 the middle of the gap (3 to 6), away from blended edges.
    for (int period = 0; period < 13; ++period) {
        const qreal start = period * 6;
        EXPECT_NEAR(alphaAt(dashed, {start + 1.5, 10.5}), 1, 0.01) << period;
        EXPECT_NEAR(greyAt(dashed, {start + 1.5, 10.5}), 0.5, 0.01) << period;
        EXPECT_EQ(alphaAt(dashed, {start + 4.5, 10.5}), 0) << period;
    }
}

TEST(ResourceIcons, OutlinePreviewsAreShadedAndFourPointsLarger)
{
    // smartShape0 is registered under both types, so one set of expectations has to hold for
    // either preview.
    for (const QString& type : {kResourceTypeShape, kResourceTypeBubble}) {
        SCOPED_TRACE(type.toStdString());
        const auto shape = registry().resourceForReference(QStringLiteral("smartShape0"), type).value<std::shared_ptr<ShapeResource>>();
        ASSERT_TRUE(shape);
        // The registry itself stands in as the object being drawn and supplies the shape's
        // parameters. The box must match the one used for the preview, because the expected icon
        // size is derived from these bounds.
        const Rect bounds = shape->shapeForObject(&registry(), Rect(0, 0, 120, 80)).bounds();
        const QImage icon = registry().iconForReference(QStringLiteral("smartShape0"), type);
        // An outline filling the whole 120 x 80 box would give an icon of 124 x 84 points.
        expectIconSize(icon, QSizeF(bounds.size.width + 4, bounds.size.height + 4));

        // The outline lies 3 points in from the left and top: nothing before it, its black stroke
        // on it, the dark grey fill under the white sheen inside.
        const qreal midY = 3 + bounds.size.height / 2, midX = 3 + bounds.size.width / 2;
        EXPECT_EQ(alphaAt(icon, {1.5, midY}), 0);
        EXPECT_EQ(alphaAt(icon, {midX, 1.5}), 0);
        // 2.5 is half a point outside the outline, where the outer half of the stroke falls. The
        // low limit leaves room for antialiasing.
        EXPECT_GT(alphaAt(icon, {2.5, midY}), 0.3);
        EXPECT_LT(greyAt(icon, {2.5, midY}), 0.05);
        // The sheen runs from white at the top to white at 0.4 over dark grey at the bottom.
        EXPECT_NEAR(alphaAt(icon, {midX, midY}), 1, 0.01);
        EXPECT_GT(greyAt(icon, {midX, 5.5}), 0.9);
        // White at 0.4 over a grey of 1/3 gives 1/3 * 0.6 + 0.4 = 0.6. Halfway down, the sheen is
        // at 0.7, which gives 1/3 * 0.3 + 0.7 = 0.8, the mean of 1 and 0.6 checked below.
        const float bottom = 1.0f / 3.0f * 0.6f + 0.4f;
        EXPECT_NEAR(greyAt(icon, {midX, 3 + bounds.size.height - 2.5}), bottom, 0.05);
        EXPECT_NEAR(greyAt(icon, {midX, midY}), (1 + bottom) / 2, 0.05);
    }
}

TEST(ResourceIcons, TailPreviewsFollowTheTailsBounds)
{
    for (const QString& reference : {QStringLiteral("smartTail0"), QStringLiteral("smartTail1")}) {
        SCOPED_TRACE(reference.toStdString());
        const auto tail = registry().resourceForReference(reference, kResourceTypeTail).value<std::shared_ptr<TailResource>>();
        ASSERT_TRUE(tail);
        // These end points and the 30 have to agree with those behind the preview, since the
        // icon's size is compared with the bounds of this path.
        const std::optional<BezierPath> path = tail->tailFrom(Point(60, 0), Point(60, 120), 30, nullptr);
        ASSERT_TRUE(path);
        const Rect bounds = path->bounds();
        const QImage icon = registry().iconForReference(reference, kResourceTypeTail);
        expectIconSize(icon, QSizeF(bounds.size.width + 4, bounds.size.height + 4));
        // Counts pixels with any opacity, each comparison adding 0 or 1. This proves that a tail
        // was drawn without fixing its exact form.
        int opaque = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                opaque += icon.pixelColor(x, y).alpha() > 0;
        EXPECT_GT(opaque, 50);
    }
}

TEST(ResourceIcons, FilterPreviewsShowThePlaceholderThroughTheLookAndLeaveTheResourceAlone)
{
    const auto picture = registry().resourceForReference(kDefaultImage, kResourceTypeImage).value<std::shared_ptr<DWImage>>();
    // "None" is put in first and duplicates are skipped, so it is checked exactly once whether or
    // not filters() lists it.
    QStringList references{QStringLiteral("None")};
    for (const auto& record : registry().filters())
        if (!references.contains(record->reference()))
            references << record->reference();
    ASSERT_GE(references.size(), 7);

    for (const QString& reference : references) {
        SCOPED_TRACE(reference.toStdString());
        const auto filter = registry().filterForResourceUUID(reference);
        ASSERT_TRUE(filter);
        // Another user's values stay on the shared resource.
        ImageFilterSettings mine;
        // If the preview used these values, its pixels would differ from the neutral picture
        // computed below; if it overwrote them on the shared filter, the checks after drawing
        // would fail.
        mine.invert = true;
        mine.saturation = 0.3f;
        mine.exposure = 0.9f;
        mine.flipped = true;
        filter->setSettings(mine);

        const QImage icon = registry().iconForReference(reference, kResourceTypeFilter);
        expectIconSize(icon, QSizeF(120, 80));
        const ImageFilterSettings after = filter->settings();
        EXPECT_TRUE(after.invert && after.flipped);
        EXPECT_EQ(after.saturation, 0.3f);
        EXPECT_EQ(after.exposure, 0.9f);

        // The placeholder at 120 x 80 through the look with neutral values.
        QImage expected(icon.size(), QImage::Format_ARGB32_Premultiplied);
        // With the ratio set before painting, the painter works in points and the 120 x 80
        // rectangle covers the whole image at any ratio.
        expected.setDevicePixelRatio(icon.devicePixelRatio());
        // A new QImage has undefined contents, so it is cleared before anything is drawn or
        // compared.
        expected.fill(Qt::transparent);
        // Without a placeholder picture the expected icon stays fully transparent.
        if (picture) {
            const FilterImage input = picture->CIImageWithSize(Size(120, 80));
            QPainter painter(&expected);
            RenderContext().drawImage(painter, filter->filteredImage(input, ImageFilterSettings::neutral()),
                                      Rect(0, 0, 120, 80), Rect(0, 0, 120, 80));
        }
        // Holds the largest difference found in any channel of any pixel; a difference of 1 is
        // accepted as rounding.
        int worst = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QRgb a = icon.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(ResourceIcons, BrushTextureAndPictureIconsFillTheirStrip)
{
    registry();  // registered from the real resources before the folder is pointed elsewhere
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("brush")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("nixelTexture")));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("brush-red-blue.svg")),
                            dir.filePath(QStringLiteral("brush/icon-test-brush.svg"))));
    // At 40 x 10 the texture has the strip's proportions, so it is doubled in both directions and
    // the seam at x 20 lands at 40 points.
    QImage texture(40, 10, QImage::Format_ARGB32);
    texture.fill(QColor(255, 0, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x)
            texture.setPixelColor(x, y, QColor(0, 0, 255));
    ASSERT_TRUE(texture.save(dir.filePath(QStringLiteral("nixelTexture/icon-test-texture.png"))));
    // This setting is global. It is handed back below before the next ASSERT, so that a failure
    // cannot leave later tests reading from the temporary folder.
    setApplicationResourcesPath(dir.path());

    // The brush draws a copy at width 10: the shared brush keeps the width its user gave it.
    const auto brush = registry().resourceForReference(QStringLiteral("icon-test-brush.svg"), kResourceTypeBrush)
                           .value<std::shared_ptr<DWVectorBrush>>();
    const QImage brushIcon = registry().iconForReference(QStringLiteral("icon-test-brush.svg"), kResourceTypeBrush);
    const QImage textureIcon = registry().iconForReference(QStringLiteral("icon-test-texture.png"), kResourceTypeNixelTexture);
    const QImage missingTexture = registry().iconForReference(QStringLiteral("gone.png"), kResourceTypeNixelTexture);
    setApplicationResourcesPath(QString());

    ASSERT_TRUE(brush);
    brush->setWidth(33);
    // Drawn after the shared brush was set to 33: the icon must match the first one pixel for
    // pixel, and the brush must still be 33 wide afterwards.
    const QImage again = registry().iconForReference(QStringLiteral("icon-test-brush.svg"), kResourceTypeBrush);
    EXPECT_EQ(brush->width(), 33.0f);
    expectIconSize(brushIcon, QSizeF(80, 20));
    EXPECT_EQ(again, brushIcon);
    // Grey across the middle, 10 points high, nothing above or below.
    for (qreal x : {2.5, 40.5, 77.5}) {
        // Ten points centred in the strip run from y 5 to 15, so 6.5 and 10.5 lie inside while 3.5
        // and 16.5 lie outside.
        EXPECT_NEAR(alphaAt(brushIcon, {x, 10.5}), 1, 0.01) << x;
        EXPECT_NEAR(greyAt(brushIcon, {x, 10.5}), 0.5, 0.01) << x;
        EXPECT_NEAR(alphaAt(brushIcon, {x, 6.5}), 1, 0.01) << x;
        EXPECT_EQ(alphaAt(brushIcon, {x, 3.5}), 0) << x;
        EXPECT_EQ(alphaAt(brushIcon, {x, 16.5}), 0) << x;
    }

    // The texture stretched over the strip: red left, blue right.
    expectIconSize(textureIcon, QSizeF(80, 20));
    // A quarter and three quarters of the width are far from the seam, where scaling may blend red
    // and blue.
    EXPECT_EQ(textureIcon.pixelColor(textureIcon.width() / 4, textureIcon.height() / 2), QColor(255, 0, 0));
    EXPECT_EQ(textureIcon.pixelColor(textureIcon.width() * 3 / 4, textureIcon.height() / 2), QColor(0, 0, 255));
    EXPECT_EQ(textureIcon.pixelColor(0, 0), QColor(255, 0, 0));
    // A missing file still yields a strip of full size, only transparent, unlike the null image
    // for an unknown type.
    expectIconSize(missingTexture, QSizeF(80, 20));
    EXPECT_EQ(missingTexture.pixelColor(40, 10).alpha(), 0);

    // The empty picture draws nothing into its strip; the placeholder fills it.
    const QImage empty = registry().iconForReference(kNullFillImage, kResourceTypeImage);
    expectIconSize(empty, QSizeF(80, 20));
    EXPECT_EQ(empty.pixelColor(40, 10).alpha(), 0);
    // Checked only when the placeholder picture can be loaded.
    if (registry().resourceForReference(kDefaultImage, kResourceTypeImage).isValid()) {
        const QImage placeholder = registry().iconForReference(kDefaultImage, kResourceTypeImage);
        expectIconSize(placeholder, QSizeF(80, 20));
        // One pixel in from two opposite corners, which shows that the picture spans the strip.
        EXPECT_GT(placeholder.pixelColor(1, 1).alpha(), 0);
        EXPECT_GT(placeholder.pixelColor(placeholder.width() - 2, placeholder.height() - 2).alpha(), 0);
    }
}

TEST(ResourceIcons, RecordsKeepTheirIconUntilTheResourceChanges)
{
    const auto provider = std::make_shared<CountingProvider>();
    const QString uuid = registry().addResourceWithType(kResourceTypeImage, QStringLiteral("counted"), provider,
                                                        QStringLiteral("counted.png"));
    const auto record = registry()._locateResourceWithUUID(uuid, kResourceTypeImage);
    ASSERT_TRUE(record);
    // cachedIcon only reports what is stored, while resourceIcon draws on first use and stores the
    // result. The order of these calls is what makes the draw counts below come out.
    EXPECT_TRUE(record->cachedIcon().isNull());
    const QImage first = record->resourceIcon();
    EXPECT_EQ(record->resourceIcon(), first);
    EXPECT_EQ(provider->drawn.load(), 1);
    EXPECT_TRUE(record->toMap().contains(kResourceIconKey));

    // A direct request draws anew and leaves the record's icon alone.
    registry().iconForResourceUUID(uuid, kResourceTypeImage);
    EXPECT_EQ(provider->drawn.load(), 2);
    EXPECT_EQ(record->cachedIcon(), first);

    // The change notice drops the stored icon, so the next request draws for the third time, with
    // red 30 instead of 10.
    registry().resourceChangedForResourceUUID(uuid, kResourceTypeImage);
    EXPECT_TRUE(record->cachedIcon().isNull());
    EXPECT_NE(record->resourceIcon(), first);
    EXPECT_EQ(provider->drawn.load(), 3);
    // Takes the counted record out of the shared registry so that later tests do not find it.
    registry().removeResourcesFromProvider(*provider);

    // The registry's own records cache theirs too.
    const auto dash = registry()._locateResourceWithUUID(QStringLiteral("Dash 03"), kResourceTypeDash);
    ASSERT_TRUE(dash);
    const QImage icon = dash->resourceIcon();
    expectIconSize(icon, QSizeF(80, 20));
    // Equal cache keys mean that both images share the same data; a redrawn icon would have equal
    // pixels but another key.
    EXPECT_EQ(dash->resourceIcon().cacheKey(), icon.cacheKey());
}
