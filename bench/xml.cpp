// Saving and opening a comic of 100 sheets of 30 elements each (stand-ins with a frame, an
// outline, a font, colours, a text and a shared style) through the document XML, beside the
// in-memory keyed archiver on the same tree: the ratio is the cost of the XML text itself.
// Counters: the file's size, and the peak of heap bytes in use during one write or read over
// that size (aim: under 4).
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"

#include "BenchmarkMain.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Drawing/AttributedString.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Geometry/BezierPath.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

// Heap bytes in use and their peak, for the memory counters.
namespace {
std::atomic<long long> bytesInUse{0};
std::atomic<long long> peakBytes{0};
}

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    const auto usable = static_cast<long long>(malloc_usable_size(p));
    const long long now = bytesInUse.fetch_add(usable, std::memory_order_relaxed) + usable;
    long long peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return p;
}
void operator delete(void* p) noexcept
{
    if (p)
        bytesInUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace Qt::StringLiterals;

class BenchStyle : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString uuid READ uuid)
public:
    BenchStyle() = default;
    explicit BenchStyle(Coder& coder) : Object(coder)
    {
        _uuid = coder.decodeStringForKey(u"UUID"_s);
        values = coder.decodeMapForKey(u"Values"_s);
    }
    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeString(_uuid, u"UUID"_s);
        coder.encodeValue(values, u"Values"_s);
    }
    bool isEqual(const Object& other) const override
    {
        auto* style = qobject_cast<const BenchStyle*>(&other);
        return style && style->_uuid == _uuid;
    }
    QString uuid() const { return _uuid; }
    QString _uuid;
    QVariantMap values;
};
REGISTER_CODING_CLASS(BenchStyle);

class BenchElement : public Object
{
    Q_OBJECT
public:
    BenchElement() = default;
    explicit BenchElement(Coder& coder) : Object(coder)
    {
        frame = coder.decodeRectForKey(u"_frame"_s);
        angle = coder.decodeFloatForKey(u"_angle"_s);
        locked = coder.decodeBoolForKey(u"locked"_s);
        outline = coder.decodeValueForKey(u"_outline"_s).value<BezierPath>();
        font = coder.decodeValueForKey(u"font"_s).value<QFont>();
        fill = coder.decodeValueForKey(u"fill"_s).value<Color>();
        stroke = coder.decodeValueForKey(u"stroke"_s).value<Color>();
        text = coder.decodeValueForKey(u"_text"_s).value<AttributedString>();
        style = coder.decodeObjectOfClassForKey<BenchStyle>(u"_style"_s);
    }
    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeRect(frame, u"_frame"_s);
        coder.encodeFloat(angle, u"_angle"_s);
        coder.encodeBool(locked, u"locked"_s);
        coder.encodeValue(QVariant::fromValue(outline), u"_outline"_s);
        coder.encodeValue(QVariant::fromValue(font), u"font"_s);
        coder.encodeValue(QVariant::fromValue(fill), u"fill"_s);
        coder.encodeValue(QVariant::fromValue(stroke), u"stroke"_s);
        coder.encodeValue(QVariant::fromValue(text), u"_text"_s);
        coder.encodeObject(style, u"_style"_s);
    }
    Rect frame;
    float angle = 0;
    bool locked = false;
    BezierPath outline;
    QFont font;
    Color fill;
    Color stroke;
    AttributedString text;
    std::shared_ptr<BenchStyle> style;
};
REGISTER_CODING_CLASS(BenchElement);

class BenchSheet : public Object
{
    Q_OBJECT
public:
    BenchSheet() = default;
    explicit BenchSheet(Coder& coder) : Object(coder)
    {
        size = coder.decodeSizeForKey(u"size"_s);
        elements = coder.decodeObjectsForKey<BenchElement>(u"Elements"_s);
    }
    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeSize(size, u"size"_s);
        coder.encodeObjects(elements, u"Elements"_s);
    }
    Size size;
    std::vector<std::shared_ptr<BenchElement>> elements;
};
REGISTER_CODING_CLASS(BenchSheet);

class BenchComic : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString uuid READ uuid)
public:
    BenchComic() = default;
    explicit BenchComic(Coder& coder) : Object(coder)
    {
        _uuid = coder.decodeStringForKey(u"UUID"_s);
        styles = coder.decodeObjectsForKey<BenchStyle>(u"Stylesheet"_s);
        sheets = coder.decodeObjectsForKey<BenchSheet>(u"Sheets"_s);
    }
    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeString(_uuid, u"UUID"_s);
        coder.encodeObjects(styles, u"Stylesheet"_s);
        coder.encodeObjects(sheets, u"Sheets"_s);
    }
    QString uuid() const { return _uuid; }
    QString _uuid = u"COMIC"_s;
    std::vector<std::shared_ptr<BenchStyle>> styles;
    std::vector<std::shared_ptr<BenchSheet>> sheets;
};
REGISTER_CODING_CLASS(BenchComic);

// 100 sheets of 30 elements, seeded.
const BenchComic& comic()
{
    static const std::shared_ptr<BenchComic> made = [] {
        std::mt19937 random(2026);
        std::uniform_real_distribution<float> unit(0, 1);
        auto result = std::make_shared<BenchComic>();
        for (int s = 0; s < 12; ++s) {
            auto style = std::make_shared<BenchStyle>();
            style->_uuid = u"STYLE-%1"_s.arg(s);
            style->values = {{u"fill_enabled"_s, true},
                             {u"line_width"_s, 1.5},
                             {u"fill_color"_s, QVariant::fromValue(Color::colorWithCalibratedRed(unit(random), unit(random), unit(random), 1))},
                             {u"font_font"_s, QVariant::fromValue(safeFontWithName(fontName(QGuiApplication::font()), 12))}};
            result->styles.push_back(style);
        }
        const QFont font = safeFontWithName(fontName(QGuiApplication::font()), 14);
        for (int s = 0; s < 100; ++s) {
            auto sheet = std::make_shared<BenchSheet>();
            sheet->size = Size(595, 842);
            for (int e = 0; e < 30; ++e) {
                auto element = std::make_shared<BenchElement>();
                element->frame = Rect(unit(random) * 500, unit(random) * 800, 20 + unit(random) * 200, 20 + unit(random) * 200);
                element->angle = unit(random) * 6;
                element->outline = BezierPath::bezierPathWithOvalInRect(element->frame);
                element->font = font;
                element->fill = Color::colorWithCalibratedRed(unit(random), unit(random), unit(random), 1);
                element->stroke = e % 5 == 0 ? Color::colorWithDeviceCyan(unit(random), unit(random), 0, 0, 1)
                                             : Color::blackColor();
                element->text = AttributedString(u"Speech number %1, with some words"_s.arg(e),
                                                 {{FontAttributeName, QVariant::fromValue(font)},
                                                  {ForegroundColorAttributeName, QVariant::fromValue(Color::blackColor())}});
                element->style = result->styles[size_t(e % 12)];
                sheet->elements.push_back(element);
            }
            result->sheets.push_back(sheet);
        }
        return result;
    }();
    return *made;
}

void setUpPrefixes()
{
    DWXMLArchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
}

// Peak heap bytes above those in use at its making, over the file's size.
class PeakMemory
{
public:
    PeakMemory() : _base(bytesInUse.load()) { peakBytes.store(_base); }
    double over(qsizetype fileSize) const { return double(peakBytes.load() - _base) / double(fileSize); }

private:
    long long _base;
};

} // namespace

static void BM_XMLWrite(benchmark::State& state)
{
    setUpPrefixes();
    const BenchComic& root = comic();
    qsizetype size = 0;
    double peak = 0;
    for (auto _ : state) {
        PeakMemory memory;
        QByteArray text = DWXMLArchiver::archivedDataWithRootObject(&root);
        size = text.size();
        peak = std::max(peak, memory.over(size));
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["file_bytes"] = double(size);
    state.counters["peak_over_file"] = peak;
}
BENCHMARK(BM_XMLWrite)->Unit(benchmark::kMillisecond);

static void BM_XMLRead(benchmark::State& state)
{
    setUpPrefixes();
    QList<QByteArray> written;
    const QByteArray text = DWXMLArchiver::archivedDataWithRootObject(&comic(), &written);
    QHash<QString, QByteArray> profiles;
    for (qsizetype i = 0; i < written.size(); ++i)
        profiles.insert(kDWXMLColorProfilePrefix + QStringLiteral("-%1").arg(i + 1), written[i]);
    double peak = 0;
    for (auto _ : state) {
        PeakMemory memory;
        QVariantList warnings;
        std::shared_ptr<Object> back = DWXMLUnarchiver::unarchiveObjectWithData(text, &warnings, profiles);
        peak = std::max(peak, memory.over(text.size()));
        if (!back || !warnings.isEmpty())
            state.SkipWithError("the comic did not read back cleanly");
        benchmark::DoNotOptimize(back.get());
    }
    state.counters["file_bytes"] = double(text.size());
    state.counters["peak_over_file"] = peak;
}
BENCHMARK(BM_XMLRead)->Unit(benchmark::kMillisecond);

// Reference: the same tree through the in-memory keyed archiver.
static void BM_ReferenceKeyedArchive(benchmark::State& state)
{
    const BenchComic& root = comic();
    for (auto _ : state) {
        KeyedArchive archive = KeyedArchiver::archivedDataWithRootObject(&root);
        benchmark::DoNotOptimize(archive.objectCount());
    }
}
BENCHMARK(BM_ReferenceKeyedArchive)->Unit(benchmark::kMillisecond);

static void BM_ReferenceKeyedUnarchive(benchmark::State& state)
{
    const KeyedArchive archive = KeyedArchiver::archivedDataWithRootObject(&comic());
    for (auto _ : state) {
        std::shared_ptr<Object> back = KeyedUnarchiver::unarchiveObjectWithArchive(archive);
        benchmark::DoNotOptimize(back.get());
    }
}
BENCHMARK(BM_ReferenceKeyedUnarchive)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, true);
}

#include "xml.moc"
