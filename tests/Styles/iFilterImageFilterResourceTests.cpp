#include "Styles/FilterTestSupport.h"

#include "Styles/iFilterImageFilterResource.h"

#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Log.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterAttributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kName = QStringLiteral("CIAttributeFilterName");

QVariantMap entry(const char* filterName, QVariantMap inputs = {})
{
    inputs.insert(kName, QString::fromLatin1(filterName));
    return inputs;
}

class LookFiles : public ::testing::Test
{
protected:
    // Writes a look with the given root and reads it back.
    std::shared_ptr<iFilterImageFilterResource> look(const QVariant& root, const QString& name = QStringLiteral("Test"))
    {
        const QString path = _dir.filePath(name + QStringLiteral(".iFilter"));
        EXPECT_TRUE(PropertyList::writePropertyList(root, path));
        return iFilterImageFilterResource::iFilterImageFilterResourceWithContentsOfFile(path);
    }
    std::shared_ptr<iFilterImageFilterResource> lookWithFilters(const QVariantList& filters)
    {
        return look(QVariantMap{{QStringLiteral("Filters"), filters}});
    }
    QString writeRaw(const QByteArray& bytes)
    {
        const QString path = _dir.filePath(QStringLiteral("Raw.iFilter"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir _dir;
};

} // namespace

TEST_F(LookFiles, EntriesSwitchedOffOrUnknownAreLeftOut)
{
    auto off = [](const QVariant& dontUse) {
        return QVariantMap{{QStringLiteral("dontUse"), dontUse}};
    };
    LogCapture log;
    const auto resource = lookWithFilters({
        entry("CIColorInvert", {{QStringLiteral("ImageOptions"), off(1)}}),
        entry("CIHueAdjust", {{QStringLiteral("ImageOptions"), off(0)}}),
        entry("CINoSuchFilter"),
        entry("CIExposureAdjust", {{QStringLiteral("ImageOptions"), off(QStringLiteral("1"))}}),
        entry("CIGaussianBlur", {{QStringLiteral("ImageOptions"), QVariantMap{}}}),
        entry("CIColorMonochrome", {{QStringLiteral("ImageOptions"), off(true)}}),
        QStringLiteral("not an entry"),
        entry("CIColorControls"),
    });
    EXPECT_EQ(resource->name(), QStringLiteral("Test"));
    EXPECT_EQ(resource->chainFilterNames(),
              (QStringList{QStringLiteral("CIHueAdjust"), QStringLiteral("CIGaussianBlur"), QStringLiteral("CIColorControls")}));
    EXPECT_EQ(log.lines().filter(QStringLiteral("unable to load filter: CINoSuchFilter")).size(), 1);
    EXPECT_EQ(log.lines().filter(QStringLiteral("CINoSuchFilter")).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("not a filter")));
    EXPECT_TRUE(resource->description().contains(QStringLiteral("Test")));
    EXPECT_TRUE(resource->description().contains(QStringLiteral("CIGaussianBlur")));
}

TEST_F(LookFiles, InputsReadAsColoursVectorsAndNumbers)
{
    LogCapture log;
    const auto resource = lookWithFilters({
        entry("CIColorMonochrome", {{QStringLiteral("inputColor"), QStringLiteral("1 0 0 1")},
                                    {QStringLiteral("inputIntensity"), QStringLiteral("0.25")}}),
        entry("CIRadialGradient", {{QStringLiteral("inputCenter"), QStringLiteral("[10 20]")},
                                   {QStringLiteral("inputRadius0"), QStringLiteral("2.5")},
                                   {QStringLiteral("inputColor1"), QVariantList{0.0, 1, 0.5}},
                                   {QStringLiteral("inputRadius1"), 42}}),
        entry("CICrop", {{QStringLiteral("inputRectangle"), QVariantList{1, 2, 3.5, 4}}}),
        entry("CIGaussianBlur", {{QStringLiteral("inputRadius"), QStringLiteral("lots")},
                                 {QStringLiteral("inputNothing"), QStringLiteral("1")},
                                 {QStringLiteral("inputRadius2"), QVariantMap{}}}),
    });
    const QList<QVariantMap> chain = resource->chainArchives();
    ASSERT_EQ(chain.size(), 4);
    EXPECT_EQ(chain[0].value(QStringLiteral("inputColor")).toString(), QStringLiteral("1 0 0 1"));
    EXPECT_DOUBLE_EQ(chain[0].value(QStringLiteral("inputIntensity")).toDouble(), 0.25);
    EXPECT_EQ(chain[1].value(QStringLiteral("inputCenter")).toString(), QStringLiteral("[10 20]"));
    EXPECT_DOUBLE_EQ(chain[1].value(QStringLiteral("inputRadius0")).toDouble(), 2.5);
    EXPECT_EQ(chain[1].value(QStringLiteral("inputColor1")).toString(), QStringLiteral("0 1 0.5 1"));
    EXPECT_DOUBLE_EQ(chain[1].value(QStringLiteral("inputRadius1")).toDouble(), 42);
    EXPECT_EQ(chain[2].value(QStringLiteral("inputRectangle")).toString(), QStringLiteral("[1 2 3.5 4]"));
    // What does not read keeps the default, each with a line.
    EXPECT_DOUBLE_EQ(chain[3].value(QStringLiteral("inputRadius")).toDouble(), 10);
    EXPECT_TRUE(log.contains(QStringLiteral("lots")));
    EXPECT_TRUE(log.contains(QStringLiteral("inputNothing")));
    EXPECT_TRUE(log.contains(QStringLiteral("inputRadius2")));
}

TEST_F(LookFiles, FilesThatAreNotLooksGiveAnEmptyChainWithALine)
{
    struct Case
    {
        const char* what;
        QVariant root;
    };
    const Case cases[] = {
        {"an array root", QVariantList{entry("CIColorInvert")}},
        {"filters that are not a list", QVariantMap{{QStringLiteral("Filters"), QStringLiteral("CIColorInvert")}}},
        {"no filters", QVariantMap{{QStringLiteral("Other"), 1}}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const auto resource = look(c.root);
        EXPECT_TRUE(resource->chainFilterNames().isEmpty()) << c.what;
        EXPECT_EQ(log.lines().size(), 1) << c.what;
    }
    for (const QByteArray& bytes : {QByteArray("<plist><dict><key>Filters</key>"), QByteArray()}) {
        LogCapture log;
        const auto resource = iFilterImageFilterResource::iFilterImageFilterResourceWithContentsOfFile(writeRaw(bytes));
        EXPECT_TRUE(resource->chainFilterNames().isEmpty());
        EXPECT_FALSE(log.lines().isEmpty());
    }
    LogCapture log;
    const auto missing = iFilterImageFilterResource::iFilterImageFilterResourceWithContentsOfFile(
        _dir.filePath(QStringLiteral("Gone.iFilter")));
    EXPECT_EQ(missing->name(), QStringLiteral("Gone"));
    EXPECT_TRUE(missing->chainFilterNames().isEmpty());
    EXPECT_FALSE(log.lines().isEmpty());
}

TEST_F(LookFiles, AnEmptyChainPassesThePictureThrough)
{
    const auto resource = lookWithFilters({});
    const FilterImage input = FilterImage::imageWithFloatBitmap(patternBitmap(9, 7), Point(2, -3));
    const FilterImage out = resource->filteredImage(input, ImageFilterSettings::neutral());
    EXPECT_EQ(out.extent(), input.extent());
    for (const Point p : {Point(2, -3), Point(10, 3), Point(6, 0)})
        expectRgbaNear(pixelAt(out, int(p.x), int(p.y)), pixelAt(input, int(p.x), int(p.y)), 1e-6f, "passed through");
}

TEST_F(LookFiles, ABlurKeepsTheExtentAndTheEdgesOpaque)
{
    const auto resource = lookWithFilters({entry("CIGaussianBlur", {{QStringLiteral("inputRadius"), QStringLiteral("3")}})});
    const FilterImage input = filledImage(16, 10, {0.2f, 0.4f, 0.6f, 1}, Point(5, 5));
    const FilterImage out = resource->filteredImage(input, ImageFilterSettings::neutral());
    EXPECT_EQ(out.extent(), input.extent());
    // The clamp repeats the edge: a flat picture stays flat and opaque up to its border.
    for (const Point p : {Point(5, 5), Point(20, 14), Point(12, 9)})
        expectRgbaNear(pixelAt(out, int(p.x), int(p.y)), {0.2f, 0.4f, 0.6f, 1}, 1e-5f, "blurred flat picture");
}

TEST_F(LookFiles, AFilterThatGivesNoPictureIsPassedOverWithALine)
{
    const auto resource = lookWithFilters({entry("CIConstantColorGenerator"), entry("CIColorInvert")});
    ASSERT_EQ(resource->chainFilterNames().size(), 2);
    const FilterImage input = filledImage(4, 4, {0.2f, 0.4f, 0.6f, 1});
    LogCapture log;
    const FilterImage out = resource->filteredImage(input, ImageFilterSettings::neutral());
    EXPECT_EQ(out.extent(), input.extent());
    expectRgbaNear(pixelAt(out, 1, 1), {0.8f, 0.6f, 0.4f, 1}, 1e-6f, "inverted, generator passed over");
    EXPECT_EQ(log.lines().filter(QStringLiteral("exception occurred during filtering: ")).size(), 1);
}

TEST_F(LookFiles, TheLookRunsBetweenTheAdjustmentsAndTheFinish)
{
    const auto resource = lookWithFilters({entry("CIColorControls", {{QStringLiteral("inputSaturation"), QStringLiteral("0")}})});
    ImageFilterSettings s = ImageFilterSettings::neutral();
    s.brightness = 0.1f;
    s.invert = true;
    const Rgba c{0.7f, 0.2f, 0.1f, 1};
    const Rgba expected = colorInvert(colorControls(colorControls(c, 1, 0.1f, 1), 0, 0, 1));
    expectRgbaNear(pixelAt(resource->filteredImage(filledImage(3, 3, c), s), 1, 1), expected, 1e-5f, "order");
}

// Every shipped look on a picture of flat quadrants: in the middle of each quadrant, blurs and
// sharpening change nothing, so the result is the point formulas of the look's filters in order.
TEST(ShippedLooks, FollowTheEnginesFormulas)
{
    const QDir folder(resourcesPath() + QStringLiteral("/filter"));
    const QStringList files = folder.entryList({QStringLiteral("*.iFilter")}, QDir::Files);
    ASSERT_GE(files.size(), 6);
    const Rgba colors[4] = {{0.9f, 0.3f, 0.2f, 1}, {0.1f, 0.5f, 0.8f, 1}, {0.15f, 0.15f, 0.1f, 1}, {0.95f, 0.9f, 0.7f, 1}};
    constexpr int kSize = 32;
    const FilterImage input = quadrantImage(kSize, colors, Point(-7, 11));
    // Quadrant centres in image space (y up: the top quadrants are the high ones).
    const Point centres[4] = {Point(-7 + 16, 11 + 48), Point(-7 + 48, 11 + 48), Point(-7 + 16, 11 + 16), Point(-7 + 48, 11 + 16)};

    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        LogCapture log;
        const auto look = iFilterImageFilterResource::iFilterImageFilterResourceWithContentsOfFile(folder.filePath(file));
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(look->name(), QFileInfo(file).completeBaseName());
        const QList<QVariantMap> chain = look->chainArchives();
        ASSERT_FALSE(chain.isEmpty());

        const FilterImage out = look->filteredImage(input, ImageFilterSettings::neutral());
        EXPECT_EQ(out.extent(), input.extent());
        for (int q = 0; q < 4; ++q) {
            Rgba expected = colors[q];
            for (const QVariantMap& filter : chain) {
                const QString name = filter.value(kName).toString();
                auto number = [&](const char* key) { return float(filter.value(QString::fromLatin1(key)).toDouble()); };
                if (name == QStringLiteral("CIColorControls"))
                    expected = colorControls(expected, number("inputSaturation"), number("inputBrightness"), number("inputContrast"));
                else if (name == QStringLiteral("CIExposureAdjust"))
                    expected = exposureAdjust(expected, number("inputEV"));
                else if (name == QStringLiteral("CIColorInvert"))
                    expected = colorInvert(expected);
                else if (name == QStringLiteral("CIHueAdjust"))
                    expected = hueAdjust(expected, number("inputAngle"));
                else if (name == QStringLiteral("CIColorMonochrome")) {
                    const auto tint = FilterColor::colorWithString(filter.value(QStringLiteral("inputColor")).toString());
                    ASSERT_TRUE(tint);
                    expected = colorMonochrome(expected, {float(tint->red()), float(tint->green()), float(tint->blue()), 1},
                                               number("inputIntensity"));
                } else {
                    ASSERT_TRUE(name == QStringLiteral("CIGaussianBlur") || name == QStringLiteral("CISharpenLuminance"))
                        << name.toStdString();
                }
            }
            expectRgbaNear(pixelAt(out, int(centres[q].x), int(centres[q].y)), expected, 2e-4f, "quadrant centre");
        }
        // A look changes a picture.
        EXPECT_FALSE(out == input);
    }
}

TEST_F(LookFiles, EmptyAndEndlessPicturesGoThroughQuietly)
{
    const auto resource = lookWithFilters({entry("CIGaussianBlur", {{QStringLiteral("inputRadius"), QStringLiteral("2")}}),
                                           entry("CIColorInvert")});
    LogCapture log;
    const FilterImage empty = resource->filteredImage(FilterImage::emptyImage(), ImageFilterSettings::neutral());
    EXPECT_TRUE(IsEmptyRect(empty.extent()));
    const FilterImage endless = resource->filteredImage(FilterImage::imageWithColor(FilterColor(0.2, 0.4, 0.6, 1)),
                                                        ImageFilterSettings::neutral());
    EXPECT_TRUE(endless.isInfinite());
    expectRgbaNear(pixelAt(endless, -1000, 2000), {0.8f, 0.6f, 0.4f, 1}, 1e-5f, "endless picture");
    EXPECT_TRUE(resource->filteredImage(FilterImage(), ImageFilterSettings::neutral()).isNull());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
}
