// Gradients: their property-list and coded forms, copies, the indexed stop list, and what they
// draw, checked as pixels.
#include "Styles/DWGradient.h"

#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Geometry/BezierPath.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Builds a gradient holding just the listed stops, appended one by one in list order. Nothing is
// sorted here, so a test can pass stops out of order and see how the gradient deals with that.
std::shared_ptr<DWGradient> gradientWithStops(unsigned type, std::initializer_list<std::pair<float, Color>> stops)
{
    // The empty map matters: a default-constructed gradient already has white at 0 and black at 1,
    // and those would sit in front of the listed stops.
    auto gradient = std::make_shared<DWGradient>(QVariantMap{});
    gradient->setType(type);
    for (const auto& [offset, color] : stops)
        gradient->addColorStopWithColor(color, offset);
    return gradient;
}

// Draws on a clear canvas with no painter transform, so path coordinates are image coordinates.
// Pixel x covers x to x + 1 and is sampled about x + 0.5, which is where the half pixels in the
// expected values below come from.
QImage render(const DWGradient& gradient, const BezierPath& path, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    gradient.fillPath(painter, path);
    // Painting has to be over before the image is handed out and its pixels are read.
    painter.end();
    return image;
}

BezierPath rectPath(float x, float y, float w, float h)
{
    return BezierPath::bezierPathWithRect(Rect(x, y, w, h));
}

// The grey level at the pixel (the red channel), -1 where nothing was drawn.
int grey(const QImage& image, int x, int y)
{
    // A drawn black is 0, so nothing drawn needs a value of its own. One channel is enough because
    // the callers draw black to white.
    const QRgb pixel = image.pixel(x, y);
    return qAlpha(pixel) == 0 ? -1 : qRed(pixel);
}

// Compares by index, so the order of the stops counts too. A failed ASSERT leaves just this
// helper: it prevents indexing past the shorter list, but the calling test goes on.
void expectStopsEqual(const DWGradient& a, const DWGradient& b)
{
    ASSERT_EQ(a.countOfColorStops(), b.countOfColorStops());
    for (int i = 0; i < a.countOfColorStops(); ++i) {
        const auto& s = a.colorStops()[size_t(i)];
        const auto& t = b.colorStops()[size_t(i)];
        EXPECT_FLOAT_EQ(s->offset(), t->offset()) << i;
        // Both colours are brought to RGB first, since a grey written as four numbers can come
        // back as an RGB colour with the same look.
        const Color c = s->color().calibratedRGBColor(), d = t->color().calibratedRGBColor();
        // Colour text has six decimals, so a component can move by up to 0.0000005 on the way:
        // 0.1234567 is written as 0.123457. The tolerance leaves room for that and little more.
        EXPECT_NEAR(c.redComponent(), d.redComponent(), 1e-6) << i;
        EXPECT_NEAR(c.greenComponent(), d.greenComponent(), 1e-6) << i;
        EXPECT_NEAR(c.blueComponent(), d.blueComponent(), 1e-6) << i;
        EXPECT_NEAR(c.alphaComponent(), d.alphaComponent(), 1e-6) << i;
    }
}

}  // namespace

// Pins the defaults of the constructor without arguments. They differ from what an empty map
// gives, which is type 0 and no stops.
TEST(DWGradient, ANewGradientIsRadialWhiteToBlackAndSaysSoInItsDictionary)
{
    DWGradient gradient;
    EXPECT_EQ(gradient.type(), 1u);
    EXPECT_EQ(gradient.angle(), 0.0f);
    EXPECT_EQ(gradient.offset(), Point(0, 0));
    ASSERT_EQ(gradient.countOfColorStops(), 2);
    EXPECT_EQ(gradient.colorStops()[0]->color(), Color::whiteColor());
    EXPECT_EQ(gradient.colorStops()[0]->offset(), 0.0f);
    EXPECT_EQ(gradient.colorStops()[1]->color(), Color::blackColor());
    EXPECT_EQ(gradient.colorStops()[1]->offset(), 1.0f);

    const QVariantMap dictionary = gradient.dictionary();
    EXPECT_EQ(dictionary.value(u"GradientType"_s).toInt(), 1);
    EXPECT_EQ(dictionary.value(u"GradientAngle"_s).toDouble(), 0.0);
    EXPECT_EQ(dictionary.value(u"GradientOffset"_s).toString(), u"{0, 0}"_s);
    const QVariantList stops = dictionary.value(u"GradientColorStops"_s).toList();
    ASSERT_EQ(stops.size(), 2);
    // A colour is stored as red, green, blue and alpha in one string. White and black are
    // therefore spelled out in four numbers, with the alpha of 1 last.
    EXPECT_EQ(stops[0].toMap().value(u"ColorStopColor"_s).toString(), u"1.000000 1.000000 1.000000 1.000000"_s);
    EXPECT_EQ(stops[1].toMap().value(u"ColorStopColor"_s).toString(), u"0.000000 0.000000 0.000000 1.000000"_s);
    EXPECT_EQ(stops[1].toMap().value(u"ColorStopOffset"_s).toDouble(), 1.0);
}

// Sends random gradients through the map, the file and the archive, and compares each result with
// the source gradient, so an error in one form cannot hide behind another.
TEST(DWGradient, DictionaryFileAndCodedFormsReadBackTheSameGradient)
{
    // A fixed seed keeps the sequence of random numbers the same from run to run, so a failing
    // round can be repeated.
    std::mt19937 random(16);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int round = 0; round < 20; ++round) {
        // The type cycles through 0, 1, 2 and the stop count through 0 to 4. As 3 and 5 share no
        // factor, the first 15 rounds meet each pairing once, including gradients without stops
        // and type 2, which is kept although it draws nothing.
        auto gradient = gradientWithStops(unsigned(round % 3), {});
        // Angles lie between -360 and 360, so negative ones and those beyond a full turn must come
        // back as they were, not reduced to one turn.
        gradient->setAngle(unit(random) * 720.0f - 360.0f);
        gradient->setOffset(Point(unit(random) * 2 - 1, unit(random) * 2 - 1));
        const int count = round % 5;
        for (int i = 0; i < count; ++i) {
            // Even stops are opaque greys and odd ones RGB with a random alpha, so both kinds of
            // colour go through each form.
            const Color color = i % 2 ? Color::colorWithCalibratedRed(unit(random), unit(random), unit(random), unit(random))
                                      : Color::colorWithCalibratedWhite(unit(random), 1);
            gradient->addColorStopWithColor(color, unit(random));
        }

        const DWGradient fromDictionary(gradient->dictionary());
        EXPECT_EQ(fromDictionary.type(), gradient->type());
        EXPECT_FLOAT_EQ(fromDictionary.angle(), gradient->angle());
        EXPECT_EQ(fromDictionary.offset(), gradient->offset());
        expectStopsEqual(fromDictionary, *gradient);

        const QString path = dir.filePath(u"g%1.gradient"_s.arg(round));
        ASSERT_TRUE(gradient->writeToFile(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file has to be an XML property list, not a binary one.
        EXPECT_TRUE(file.readAll().startsWith("<?xml"));
        const auto fromFile = DWGradient::gradientWithContentsOfFile(path);
        ASSERT_TRUE(fromFile);
        EXPECT_EQ(fromFile->type(), gradient->type());
        EXPECT_FLOAT_EQ(fromFile->angle(), gradient->angle());
        EXPECT_EQ(fromFile->offset(), gradient->offset());
        expectStopsEqual(*fromFile, *gradient);

        const auto coded = copyObjectByArchiving(*gradient);
        ASSERT_TRUE(coded);
        EXPECT_EQ(coded->type(), gradient->type());
        // The archive must return the angle exactly, where the property-list forms are allowed a
        // few units in the last place.
        EXPECT_EQ(coded->angle(), gradient->angle());
        EXPECT_EQ(coded->offset(), gradient->offset());
        expectStopsEqual(*coded, *gradient);
        // Decoded stops are a list of the gradient's own that can be changed.
        coded->addColorStopWithColor(Color::redColor(), 0.5f);
        // Rounds 0, 5, 10 and 15 have no stops, so this also covers adding to a decoded list that
        // is empty.
        EXPECT_EQ(coded->countOfColorStops(), count + 1);
    }
}

// Three levels of damage: a file that cannot be read gives null, an absent entry gives zero, and
// an unusable entry is dropped while the rest of the map is still read.
TEST(DWGradient, BrokenFilesAndEntriesReadAsNothingWithALoggedLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"broken.gradient"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off inside a key, so the parser has no complete list to answer.
    file.write("<?xml version=\"1.0\"?><plist><dict><key>GradientType");
    // Closing flushes the text to disk; the reader below opens the same path by itself.
    file.close();
    {
        LogCapture log;
        EXPECT_EQ(DWGradient::gradientWithContentsOfFile(path), nullptr);
        EXPECT_EQ(DWGradient::gradientWithContentsOfFile(dir.filePath(u"missing.gradient"_s)), nullptr);
        // At least one line for each failed read. The exact number is left open, as one failure
        // may log more than one line.
        EXPECT_GE(log.lines().size(), 2);
    }
    {
        // Missing entries read as zero, silently.
        LogCapture log;
        const DWGradient empty{QVariantMap{}};
        EXPECT_EQ(empty.type(), 0u);
        EXPECT_EQ(empty.angle(), 0.0f);
        EXPECT_EQ(empty.offset(), Point(0, 0));
        EXPECT_EQ(empty.countOfColorStops(), 0);
        EXPECT_TRUE(log.lines().isEmpty());
    }
    LogCapture log;
    // Mixes usable and unusable values in one map. The type is a number in text form, the angle is
    // a list, and the first stop is not a map.
    const DWGradient odd{QVariantMap{
        {u"GradientType"_s, u"0"_s},
        {u"GradientAngle"_s, QVariantList{}},
        {u"GradientOffset"_s, u"{0.5, -0.25}"_s},
        {u"GradientColorStops"_s, QVariantList{u"junk"_s, QVariantMap{{u"ColorStopOffset"_s, 0.25},
                                                                      {u"ColorStopColor"_s, u"1 0 0 1"_s}}}}}};
    EXPECT_EQ(odd.type(), 0u);
    EXPECT_EQ(odd.angle(), 0.0f);
    EXPECT_EQ(odd.offset(), Point(0.5f, -0.25f));
    // The junk entry leaves no gap: the good stop, second in the list, becomes index 0.
    ASSERT_EQ(odd.countOfColorStops(), 1);
    EXPECT_EQ(odd.colorStops()[0]->color(), Color::colorWithCalibratedRed(1, 0, 0, 1));
    // The count covers the whole map, so reading the good offset and the good stop must not log
    // anything further.
    EXPECT_EQ(log.lines().size(), 2) << log.lines().join(u"\n"_s).toStdString();
}

// The stop list keeps the order in which stops were added, both in memory and in the dictionary.
// Sorting happens in gradient(), on the list made for drawing.
TEST(DWGradient, StopsKeepTheirOrderAndCopiesAreIndependent)
{
    auto gradient = gradientWithStops(0, {{0.8f, Color::redColor()}, {0.2f, Color::blueColor()}});
    EXPECT_EQ(gradient->colorStops()[0]->offset(), 0.8f);
    EXPECT_EQ(gradient->colorStops()[1]->offset(), 0.2f);
    const QVariantList stops = gradient->dictionary().value(u"GradientColorStops"_s).toList();
    EXPECT_FLOAT_EQ(stops[0].toMap().value(u"ColorStopOffset"_s).toFloat(), 0.8f);
    // Drawn in offset order.
    const QGradientStops drawn = gradient->gradient();
    ASSERT_EQ(drawn.size(), 2);
    // Blue was added second but has the lower offset, so it comes first here.
    EXPECT_FLOAT_EQ(drawn[0].first, 0.2f);
    EXPECT_EQ(drawn[0].second, QColor(Qt::blue));

    gradient->setAngle(30);
    gradient->setOffset(Point(0.5f, 0.5f));
    const auto copy = gradient->copy();
    EXPECT_EQ(copy->type(), 0u);
    EXPECT_EQ(copy->angle(), 30.0f);
    EXPECT_EQ(copy->offset(), Point(0.5f, 0.5f));
    expectStopsEqual(*copy, *gradient);
    // Changes the stop object in place through its pointer. If the copy shared its stops with the
    // source, the source's red would turn green as well.
    copy->colorStops()[0]->setColor(Color::greenColor());
    copy->addColorStopWithColor(Color::whiteColor(), 1);
    EXPECT_EQ(gradient->colorStops()[0]->color(), Color::redColor());
    // The copy now has three stops; the source must still have its own two.
    EXPECT_EQ(gradient->countOfColorStops(), 2);

    // Without stops the drawn list is empty, not a default black to white.
    EXPECT_TRUE(DWGradient(QVariantMap{}).gradient().isEmpty());
}

namespace {
// Keeps a copy of each change record, so that the kinds and indexes can be checked after the edits
// are over.
struct StopsObserver : KeyValueObserver
{
    std::vector<ChangeRecord> changes;
    void observeValueForKeyPath(const QString&, Object*, const ChangeRecord& change, void*) override
    {
        changes.push_back(change);
    }
};
}  // namespace

// The list starts as white, black. Inserting red at 1 gives white, red, black; removing index 0
// gives red, black; adding blue puts it at index 2. Adding a stop must notify just as inserting
// one does.
TEST(DWGradient, ObserversOfColorStopsSeeInsertionsAndRemovalsWithTheirIndex)
{
    DWGradient gradient;
    StopsObserver observer;
    gradient.addObserver(&observer, u"colorStops"_s, KeyValueObservingOption::New | KeyValueObservingOption::Old);
    gradient.insertObject(std::make_shared<DWColorStop>(Color::redColor(), 0.5f), 1);
    gradient.removeObjectFromColorStopsAtIndex(0);
    gradient.addColorStopWithColor(Color::blueColor(), 0.75f);
    {
        LogCapture log;
        // With three stops, index 7 is out of range, and a null stop is refused. Each call logs
        // one line, changes nothing and notifies nobody, which is why just three records are
        // expected below.
        gradient.removeObjectFromColorStopsAtIndex(7);
        gradient.insertObject(nullptr, 0);
        EXPECT_EQ(log.lines().size(), 2);
    }
    // The observer is registered by its address and, declared after the gradient, is destroyed
    // before it, so it has to be taken off first.
    gradient.removeObserver(&observer, u"colorStops"_s);

    ASSERT_EQ(observer.changes.size(), 3u);
    EXPECT_EQ(observer.changes[0].kind, KeyValueChange::Insertion);
    EXPECT_EQ(observer.changes[0].indexes, QList<int>{1});
    EXPECT_EQ(observer.changes[1].kind, KeyValueChange::Removal);
    EXPECT_EQ(observer.changes[1].indexes, QList<int>{0});
    EXPECT_EQ(observer.changes[2].kind, KeyValueChange::Insertion);
    EXPECT_EQ(observer.changes[2].indexes, QList<int>{2});
    ASSERT_EQ(gradient.countOfColorStops(), 3);
    EXPECT_EQ(gradient.colorStops()[0]->color(), Color::redColor());
}

TEST(DWGradient, LinearGradientsSpanTheBoundsAlongTheirAngle)
{
    const auto gradient = gradientWithStops(0, {{0, Color::blackColor()}, {1, Color::whiteColor()}});
    const BezierPath wide = rectPath(0, 0, 100, 20);

    QImage image = render(*gradient, wide, QSize(100, 20));
    // The grey is 255 * (x + 0.5) / 100: about 1.3 at x = 0, 128.8 at 50 and 253.7 at 99.
    EXPECT_NEAR(grey(image, 0, 10), 1, 3);
    EXPECT_NEAR(grey(image, 50, 10), 128, 4);
    EXPECT_NEAR(grey(image, 99, 10), 254, 3);
    // At angle 0 the colour must not change from row to row.
    EXPECT_NEAR(grey(image, 25, 0), grey(image, 25, 19), 1);

    // 90 degrees runs down (y grows downward), across the height only.
    gradient->setAngle(90);
    image = render(*gradient, wide, QSize(100, 20));
    // Now 20 pixels carry the whole range, so the ends are further from black and white: 255 * 0.5
    // / 20 is about 6.4 and 255 * 19.5 / 20 about 248.6.
    EXPECT_NEAR(grey(image, 50, 0), 6, 4);
    EXPECT_NEAR(grey(image, 50, 19), 249, 4);
    EXPECT_NEAR(grey(image, 0, 10), grey(image, 99, 10), 1);

    // 45 degrees on a square: corner to corner, the other two corners half way.
    gradient->setAngle(45);
    // The square starts at (10, 10), so the gradient has to follow the bounds of the path and not
    // those of the image.
    const BezierPath square = rectPath(10, 10, 80, 80);
    image = render(*gradient, square, QSize(100, 100));
    // Along the diagonal, t is (dx + dy) / 160, measured from the square's corner. The first pixel
    // has (0.5 + 0.5) / 160, grey 1.6, and the opposite one 159 / 160, grey 253.4. The other
    // corners have 80 / 160, half way.
    EXPECT_NEAR(grey(image, 10, 10), 2, 4);
    EXPECT_NEAR(grey(image, 89, 89), 253, 4);
    EXPECT_NEAR(grey(image, 89, 10), 128, 4);
    EXPECT_NEAR(grey(image, 10, 89), 128, 4);
    EXPECT_EQ(grey(image, 5, 5), -1);   // outside the path: untouched
}

TEST(DWGradient, RadialGradientsRunFromTheCentreToACircleAboutTheRelativeCentre)
{
    const auto gradient = gradientWithStops(1, {{0, Color::whiteColor()}, {1, Color::blackColor()}});
    const BezierPath square = rectPath(0, 0, 100, 100);

    QImage image = render(*gradient, square, QSize(100, 100));
    // The sampled point is about 0.7 from the centre (50, 50) and the radius is half the diagonal,
    // about 70.7. So t is 0.01 and the grey about 252, not a full 255.
    EXPECT_NEAR(grey(image, 50, 50), 252, 4);
    // The corners are at the end circle.
    for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99)})
        EXPECT_NEAR(grey(image, corner.x(), corner.y()), 3, 4) << corner.x() << "," << corner.y();
    // Half-way to a corner along the diagonal.
    EXPECT_NEAR(grey(image, 25, 25), 128, 5);

    // The end circle centred on the right edge's middle, reaching the far corners: a point at
    // distance d from the centre towards it is at t = d / (d + R), one away from it at
    // t = d / (R - d), with R the radius.
    gradient->setOffset(Point(1, 0));
    // The relative centre counts in half sizes: 1 moves the end circle's centre by 50 pixels, from
    // the middle of the square to its right edge. White still starts from the middle.
    image = render(*gradient, square, QSize(100, 100));
    // From the middle of the right edge to a far corner is 100 across and 50 down, about 111.8.
    const double radius = std::hypot(100.0, 50.0);
    const auto expected = [](double t) { return 255.0 * (1 - t); };
    EXPECT_NEAR(grey(image, 50, 50), 252, 4);
    // For d = 49.5 the expected grey is about 177 on this side and about 52 on the other, where
    // the circles lie closer together.
    EXPECT_NEAR(grey(image, 99, 50), expected(49.5 / (49.5 + radius)), 4);
    EXPECT_NEAR(grey(image, 0, 50), expected(49.5 / (radius - 49.5)), 4);
    EXPECT_NEAR(grey(image, 0, 0), 3, 4);
    EXPECT_NEAR(grey(image, 0, 99), 3, 4);
    // +y of the relative centre is down.
    gradient->setOffset(Point(0, 1));
    image = render(*gradient, square, QSize(100, 100));
    // The square is symmetric, so the radius worked out for the right edge also holds for the
    // bottom edge.
    EXPECT_NEAR(grey(image, 50, 99), expected(49.5 / (49.5 + radius)), 4);
}

TEST(DWGradient, EqualOffsetsMakeAHardEdgeAndOffsetsOutsideTheRangeAreClamped)
{
    // Listed out of order: sorted stably, the two stops at 0.5 keep their list order.
    const auto edge = gradientWithStops(0, {{1, Color::blueColor()}, {0.5f, Color::redColor()},
                                            {0, Color::redColor()}, {0.5f, Color::blueColor()}});
    // Sorted, the stops are red 0, red 0.5, blue 0.5, blue 1. If the two at 0.5 changed places,
    // each half would fade between the colours instead of staying flat.
    QImage image = render(*edge, rectPath(0, 0, 100, 10), QSize(100, 10));
    EXPECT_EQ(image.pixel(47, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(52, 5), qRgb(0, 0, 255));

    const auto wild = gradientWithStops(0, {{-0.5f, Color::blackColor()}, {1.5f, Color::whiteColor()},
                                            {std::nanf(""), Color::blackColor()}});
    // -0.5 becomes 0 and 1.5 becomes 1. NaN also counts as 0; left as it is, it would have no
    // place in a sort. That leaves black, black, white, with no stop dropped.
    const QGradientStops drawn = wild->gradient();
    ASSERT_EQ(drawn.size(), 3);
    EXPECT_EQ(drawn[0].first, 0.0);
    EXPECT_EQ(drawn[1].first, 0.0);
    EXPECT_EQ(drawn[2].first, 1.0);
    image = render(*wild, rectPath(0, 0, 100, 10), QSize(100, 10));
    EXPECT_NEAR(grey(image, 50, 5), 128, 4);
}

TEST(DWGradient, OnlyLinearAndRadialGradientsWithStopsDraw)
{
    const auto other = gradientWithStops(2, {{0, Color::blackColor()}, {1, Color::whiteColor()}});
    QImage image = render(*other, rectPath(0, 0, 20, 20), QSize(20, 20));
    // Compares the whole image with an untouched one, so a single stray pixel would fail. The
    // stops are valid; it is type 2 that draws nothing.
    EXPECT_EQ(image, [] { QImage i(20, 20, QImage::Format_ARGB32_Premultiplied); i.fill(Qt::transparent); return i; }());

    const auto none = gradientWithStops(1, {});
    image = render(*none, rectPath(0, 0, 20, 20), QSize(20, 20));
    EXPECT_EQ(grey(image, 10, 10), -1);

    // An empty path draws nothing and does not fail.
    const auto plain = gradientWithStops(1, {{0, Color::blackColor()}});
    image = render(*plain, BezierPath(), QSize(20, 20));
    EXPECT_EQ(grey(image, 0, 0), -1);
}

TEST(DWGradient, ThePresetsOfTheGradientsFolderReadAndDraw)
{
    const QStringList paths = Bundle::mainBundle().pathsForResourcesOfType(u"gradient"_s, u"gradients"_s);
    // Without a minimum the loop below could run zero times and the test would pass having checked
    // nothing.
    ASSERT_GE(paths.size(), 10);
    LogCapture log;
    for (const QString& path : paths) {
        const auto gradient = DWGradient::gradientWithContentsOfFile(path);
        ASSERT_TRUE(gradient) << path.toStdString();
        // A type above 1 would read without complaint but draw nothing.
        EXPECT_LE(gradient->type(), 1u) << path.toStdString();
        EXPECT_GE(gradient->countOfColorStops(), 2) << path.toStdString();
        for (const auto& stop : gradient->colorStops()) {
            // Checks the stored offset. Drawing clamps offsets, so a stray one would not show in
            // the picture.
            EXPECT_GE(stop->offset(), 0.0f) << path.toStdString();
            EXPECT_LE(stop->offset(), 1.0f) << path.toStdString();
        }
        const DWGradient again(gradient->dictionary());
        expectStopsEqual(again, *gradient);
        // Something is drawn (a preset may be clear in places, never everywhere).
        const QImage image = render(*gradient, rectPath(0, 0, 40, 40), QSize(40, 40));
        bool drawn = false;
        // Both loops stop at the first pixel that is not fully clear.
        for (int y = 0; y < 40 && !drawn; ++y)
            for (int x = 0; x < 40 && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << path.toStdString();
    }
    // The capture spans the whole loop, so a preset with an entry that is dropped and logged fails
    // here even if it still draws.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u"\n"_s).toStdString();
}
