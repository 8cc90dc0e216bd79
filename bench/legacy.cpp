// Reading the older document dialect: the style string of a typical text run (goal: under 5 µs),
// beside a plain split of the same string into properties and values; and a stylesheet element
// of 200 named styles of every type (goal: under 20 ms), beside making the same 206 styles from
// the built-in values without reading any setting. Also the import of a large older archive and
// its extraction beside libarchive's own (see below).
#include "Documents/ComicDocument.h"
#include "Documents/Legacy/Object+XML.h"
#include "Documents/Legacy/Stylesheet+XML.h"
#include "Documents/Tarchive.h"
#include "Model/Comic.h"
#include "Platform/Core/Bundle.h"

#include "BenchmarkMain.h"

#include "Styles/ResourcesManager.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/Stylesheet.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QGuiApplication>
#include <QHash>

#include <benchmark/benchmark.h>

#include <tinyxml2.h>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

const QByteArray kRunStyle =
    "font: 18 DejaVuSans-Bold normal bold DejaVu Sans; color: 0.1 0.1 0.1 1; text-align: center; letter-spacing: 0.5";

void BM_CssToAttributes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(cssToAttributes(kRunStyle));
}
BENCHMARK(BM_CssToAttributes);

// Reference: the declarations split into a hash of property and value texts.
void BM_SplitStyleReference(benchmark::State& state)
{
    for (auto _ : state) {
        QHash<QByteArray, QByteArray> declarations;
        for (const QByteArray& declaration : kRunStyle.split(';')) {
            const qsizetype colon = declaration.indexOf(':');
            if (colon > 0)
                declarations.insert(declaration.left(colon).trimmed(), declaration.mid(colon + 1).trimmed());
        }
        benchmark::DoNotOptimize(declarations);
    }
}
BENCHMARK(BM_SplitStyleReference);

const char* const kTypeWords[] = {"Page", "Cell", "Caption", "Bubble", "SFX", "Image"};
const char* const kClasses[] = {"Sheet", "Panel", "Caption", "Balloon", "Lettering", "Image"};

// The element classes of the dialect's types, for the default styles (the real classes register
// themselves when they are built into the library).
void registerStandInClasses()
{
    const QStringList fragments{u"fill"_s, u"font"_s, u"text"_s, u"shadow"_s, u"stroke"_s,
                                u"shape"_s, u"balloon"_s, u"image"_s, u"lettering"_s};
    for (const char* name : kClasses) {
        if (!StyleClassRegistry::isRegistered(QString::fromLatin1(name)))
            StyleClassRegistry::registerClass(QString::fromLatin1(name), {[fragments] { return fragments; }, {}});
    }
    (void)ResourcesManager::sharedResourcesManager();
}

QByteArray stylesheetText(int namedStyles)
{
    QByteArray text = "<stylesheet>";
    auto setting = [](const QByteArray& name, const QByteArray& value) {
        return "<setting name=\"" + name + "\">" + value + "</setting>";
    };
    for (const char* word : kTypeWords)
        text += setting(QByteArray(word) + ".ShadowXOffset", "0.25");
    for (int t = 0; t < 6; ++t) {
        const QByteArray word = kTypeWords[t];
        text += "<styles name=\"" + word + "\">";
        for (int i = t; i < namedStyles; i += 6) {
            text += "<style name=\"Style " + QByteArray::number(i) + "\">";
            text += setting(word + ".FrameColor", "<color r=\"0.5\" g=\"0.25\" b=\"0\" a=\"1\"/>");
            text += setting(word + ".FrameWidth", QByteArray::number(1 + i % 5));
            text += setting(word + ".DrawShadow", "1");
            text += setting(word + ".ShadowYOffset", "0.2");
            text += setting(word + ".BackgroundColor", "<color r=\"1\" g=\"1\" b=\"0.9\" a=\"1\"/>");
            text += setting(word + ".GradientFillColor", "<color r=\"0\" g=\"0\" b=\"1\" a=\"1\"/>");
            text += setting(word + ".Font", "<font name=\"DejaVuSans\" size=\"14\" family=\"DejaVu Sans\" style=\"normal\" weight=\"normal\"/>");
            text += "</style>";
        }
        text += "</styles>";
    }
    return text + "</stylesheet>";
}

void BM_StylesheetOf200NamedStyles(benchmark::State& state)
{
    registerStandInClasses();
    const QByteArray text = stylesheetText(200);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(text.constData(), size_t(text.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(StylesheetXML::stylesheetFromXML(document.RootElement()));
    state.SetLabel("206 styles, 1406 settings");
}
BENCHMARK(BM_StylesheetOf200NamedStyles)->Unit(benchmark::kMillisecond);

// Reference: the same styles made from the built-in values and filed, without any setting.
void BM_BuiltInStylesReference(benchmark::State& state)
{
    registerStandInClasses();
    for (auto _ : state) {
        auto stylesheet = std::make_shared<Stylesheet>();
        for (int i = 0; i < 206; ++i) {
            const QString type = QString::fromLatin1(kClasses[i % 6]);
            stylesheet->addStyle(Stylesheet::defaultStyleForType(type), type);
        }
        benchmark::DoNotOptimize(stylesheet);
    }
}
BENCHMARK(BM_BuiltInStylesReference)->Unit(benchmark::kMillisecond);

// ---- Older archives ----
//
// A generated archive of 100 pages, 3,000 items and 200 pictures of 2 MB, made once per run with
// the archive writer. The import (extract, parse, build, register; goal: under 3 s) and the
// extraction alone (goal: within 1.5 times the reference), beside libarchive's own extraction of
// the same entries into a folder with no checks and no flags (the reference).

constexpr int kPages = 100;
constexpr int kItemsPerPage = 30;
constexpr int kPictures = 200;

QByteArray generatedComicData()
{
    QByteArray xml = "<comic><attributes><setting name=\"pageSize\">{612, 792}</setting></attributes><pages>";
    int oid = 0;
    int picture = 0;
    for (int page = 0; page < kPages; ++page) {
        xml += "<element oid=\"page" + QByteArray::number(page) + "\"><elements>";
        for (int i = 0; i < kItemsPerPage; i += 3) {
            const QByteArray x = QByteArray::number(10 + (i % 5) * 100);
            const QByteArray y = QByteArray::number(10 + (i / 5) * 120);
            // An image, a balloon with its bubble, a caption: three items.
            xml += "<element type=\"image\" oid=\"" + QByteArray::number(++oid) + "\" x=\"" + x + "\" y=\"" + y +
                   "\" w=\"90\" h=\"60\"><attributes><setting name=\"imageName\">picture-" +
                   QByteArray::number(picture++ % kPictures) + ".bmp</setting></attributes></element>";
            const QByteArray balloon = QByteArray::number(++oid);
            xml += "<element type=\"balloon\" oid=\"" + balloon + "\" x=\"" + x + "\" y=\"" + y +
                   "\" w=\"80\" h=\"50\"><attributes><setting name=\"type\">speech</setting></attributes></element>"
                   "<element type=\"subballoon\" oid=\"" + QByteArray::number(++oid) + "\" x=\"" + x + "\" y=\"" + y +
                   "\" w=\"80\" h=\"40\"><attributes><setting name=\"master\">" + balloon +
                   "</setting></attributes><text><tspan style=\"\">Hello there</tspan></text></element>";
            xml += "<element type=\"caption\" oid=\"" + QByteArray::number(++oid) + "\" x=\"" + x + "\" y=\"" + y +
                   "\" w=\"80\" h=\"20\"><text><tspan style=\"\">Meanwhile</tspan></text></element>";
        }
        xml += "</elements></element>";
    }
    return xml + "</pages></comic>";
}

struct GeneratedArchive
{
    QTemporaryDir dir;
    QString archive;

    GeneratedArchive()
    {
        const QString source = dir.filePath(u"source"_s);
        QDir(source).mkpath(u"Images"_s);
        QFile data(source + u"/ComicData.fyc"_s);
        data.open(QIODevice::WriteOnly);
        data.write(generatedComicData());
        data.close();
        // Real pictures of about 2 MB: uncompressed bitmaps, each with pixels of its own.
        QImage image(836, 836, QImage::Format_RGB888);
        for (int i = 0; i < kPictures; ++i) {
            image.fill(QColor::fromHsv((i * 7) % 360, 200, 200));
            image.setPixelColor(i % 836, i / 836, Qt::black);
            image.save(source + u"/Images/picture-%1.bmp"_s.arg(i), "BMP");
        }
        archive = dir.filePath(u"generated.frambly"_s);
        Tarchive::archivePath(source, archive);
        QDir(source).removeRecursively();
    }

    QString freshFolder(const QString& name) const
    {
        const QString path = dir.filePath(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }
};

GeneratedArchive& generatedArchive()
{
    static GeneratedArchive generated;
    return generated;
}

void BM_ImportLegacyArchive(benchmark::State& state)
{
    const QString archive = generatedArchive().archive;
    const QString resources = QStringLiteral(FRAMBLY_RESOURCES_DIR);
    setApplicationResourcesPath(resources);
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<ComicDocument>();
        state.ResumeTiming();
        const bool read = document->readFromURL(QUrl::fromLocalFile(archive), FY1DocumentType);
        benchmark::DoNotOptimize(read);
        state.PauseTiming();
        if (!read || document->comic()->countOfElements() < kPages * kItemsPerPage * 2 / 3)
            state.SkipWithError("the generated archive did not import");
        document->close();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportLegacyArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExtractLegacyArchive(benchmark::State& state)
{
    const QString archive = generatedArchive().archive;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = generatedArchive().freshFolder(u"safe"_s);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Tarchive::unarchivePath(archive, folder));
    }
}
BENCHMARK(BM_ExtractLegacyArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reference: libarchive's own extraction of the same archive (the header skipped) into a folder,
// with no checks of names or kinds and no flags.
void BM_PlainLibarchiveExtractReference(benchmark::State& state)
{
    const QByteArray archive = QFile::encodeName(generatedArchive().archive);
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = generatedArchive().freshFolder(u"plain"_s);
        state.ResumeTiming();
        struct archive* reader = archive_read_new();
        archive_read_support_filter_none(reader);
        archive_read_support_format_tar(reader);
        FILE* file = std::fopen(archive.constData(), "rb");
        std::fseek(file, 8, SEEK_SET);
        archive_read_open_FILE(reader, file);
        struct archive* writer = archive_write_disk_new();
        archive_write_disk_set_options(writer, 0);
        struct archive_entry* entry = nullptr;
        const QByteArray prefix = QFile::encodeName(folder) + '/';
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            archive_entry_copy_pathname(entry, (prefix + archive_entry_pathname(entry)).constData());
            archive_read_extract2(reader, entry, writer);
        }
        archive_write_free(writer);
        archive_read_free(reader);
        std::fclose(file);
    }
}
BENCHMARK(BM_PlainLibarchiveExtractReference)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, true);
}
