// A comic of 100 sheets of 30 elements written and read through the document XML, the undo of
// pasting 100 elements, and page numbers after an insertion. References measured in the same
// run: the same text parsed as a plain XML tree (what the reader cannot do without), a plain
// removal of the 100 elements from the lists, and a QHash look-up of 200 pages.
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/Page.h"
#include "Model/Sheet.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include "BenchmarkMain.h"

#include <QApplication>
#include <QHash>

#include <benchmark/benchmark.h>

#include <tinyxml2.h>

using namespace Qt::StringLiterals;

namespace {

// The least a comic needs to record undo. The manager is public so that a benchmark can undo and
// clear directly.
class BenchDocument : public DocumentServices
{
public:
    UndoManager* undoManager() override { return &undo; }
    UndoManager undo;
};

// Elements join their sheet before the sheet joins the comic, which then counts them as its own.
// No document is set, and callers have to call clean() when they are done.
std::shared_ptr<Comic> makeComic(int sheets, int elementsPerSheet)
{
    auto comic = makeModelObject<Comic>();
    auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
    for (int s = 0; s < sheets; ++s) {
        auto sheet = comic->newBlankOnePageSheet();
        for (int e = 0; e < elementsPerSheet; ++e) {
            auto element = makeModelObject<Element>(Rect(float(e * 10), float(e * 12), 80, 40), sheet.get(), style);
            // Differing angles, from 0 upwards, keep the elements of a sheet from being alike in
            // the XML.
            element->setAngle(float(e));
            sheet->addElement(element);
        }
        comic->insertSheet(sheet, s);
    }
    return comic;
}

QByteArray bigComicXML()
{
    // Made on the first call and kept, so the reader and the plain parser work on the same bytes.
    // The first call has to come before a timed loop, as it builds and writes the whole comic.
    static const QByteArray xml = [] {
        auto comic = makeComic(100, 30);
        QByteArray data = DWXMLArchiver::archivedDataWithRootObject(comic.get());
        comic->clean();
        return data;
    }();
    return xml;
}

}

static void BM_WriteComic100x30(benchmark::State& state)
{
    // Built once; writing leaves it as it is, so every round writes the same 3,000 elements.
    auto comic = makeComic(100, 30);
    for (auto _ : state) {
        QByteArray data = DWXMLArchiver::archivedDataWithRootObject(comic.get());
        benchmark::DoNotOptimize(data.data());
    }
    comic->clean();
}
BENCHMARK(BM_WriteComic100x30)->Unit(benchmark::kMillisecond);

static void BM_ReadComic100x30(benchmark::State& state)
{
    const QByteArray xml = bigComicXML();
    for (auto _ : state) {
        auto comic = std::dynamic_pointer_cast<Comic>(DWXMLUnarchiver::unarchiveObjectWithData(xml, nullptr));
        // 100 sheets of 30 elements make 3,000. The cast also yields null when something other
        // than a comic comes back.
        if (!comic || comic->countOfElements() != 3000)
            state.SkipWithError("the comic did not read back");
        state.PauseTiming();
        // Taking the comic apart is not part of reading. It is cleaned before the last reference
        // is dropped.
        comic->clean();
        comic.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadComic100x30)->Unit(benchmark::kMillisecond);

// Reference: parsing the same text into a plain XML tree.
static void BM_ReferenceParseXML(benchmark::State& state)
{
    const QByteArray xml = bigComicXML();
    for (auto _ : state) {
        // A new tree each round, whose destruction at the end of the round is timed as well.
        tinyxml2::XMLDocument document;
        document.Parse(xml.constData(), size_t(xml.size()));
        benchmark::DoNotOptimize(document.RootElement());
    }
}
BENCHMARK(BM_ReferenceParseXML)->Unit(benchmark::kMillisecond);

static void BM_UndoPasteOf100Elements(benchmark::State& state)
{
    BenchDocument document;
    auto comic = makeComic(1, 0);
    // Attached after the comic is made, so that making its sheet leaves no undo step.
    comic->setDocument(&document);
    auto sheet = comic->sheetAtIndex(0);
    auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
    for (auto _ : state) {
        state.PauseTiming();
        for (int e = 0; e < 100; ++e) {
            auto element = makeModelObject<Element>(Rect(float(e), float(e), 80, 40), sheet.get(), style);
            sheet->addElement(element);
            comic->addElement(element);
        }
        // Lets the delayed work of the 100 additions run off before the clock starts, or the undo
        // would be charged for it.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        document.undo.undo();
        state.PauseTiming();
        // The undone step remains available for redo; clearing it lets the elements go and leaves
        // an empty history for the next round.
        document.undo.removeAllActions();
        state.ResumeTiming();
    }
    // The comic is cleaned while its document is still set, and only then detached from it.
    comic->clean();
    comic->setDocument(nullptr);
}
BENCHMARK(BM_UndoPasteOf100Elements)->Unit(benchmark::kMillisecond);

// Reference: taking the same 100 elements out of both lists without undo or observation.
static void BM_ReferencePlainRemovalOf100(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::shared_ptr<int>> container, flat;
        for (int e = 0; e < 100; ++e) {
            // Each number is owned by both lists, as an element is by its sheet and the comic. The
            // first removal only lowers the count; the second frees it.
            container.push_back(std::make_shared<int>(e));
            flat.push_back(container.back());
        }
        state.ResumeTiming();
        while (!container.empty()) {
            container.pop_back();
            flat.pop_back();
        }
    }
}
BENCHMARK(BM_ReferencePlainRemovalOf100)->Unit(benchmark::kMicrosecond);

static void BM_PageNumbersAfterInsertion(benchmark::State& state)
{
    auto comic = makeComic(200, 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = comic->newBlankOnePageSheet();
        // Inserted at the front, so that the number of every other page moves up by one.
        comic->insertSheet(sheet, 0);
        // Taken before the clock starts. 200 sheets of one page and the new one give 201 pages,
        // the number of look-ups in the reference.
        const auto pages = comic->pages();
        state.ResumeTiming();
        unsigned sum = 0;
        for (const auto& page : pages)
            sum += comic->numberOfPage(page.get());
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        // Brings the comic back to 200 sheets, so that all rounds do equal work.
        comic->deleteSheet(sheet.get());
        state.ResumeTiming();
    }
    comic->clean();
}
BENCHMARK(BM_PageNumbersAfterInsertion)->Unit(benchmark::kMicrosecond);

// Reference: 201 look-ups in a QHash.
static void BM_ReferenceHashLookups(benchmark::State& state)
{
    QHash<const void*, unsigned> table;
    // Given its full size at once and not changed after, because the table uses the addresses of
    // its items as keys and a reallocation would move them.
    std::vector<int> keys(201);
    for (size_t i = 0; i < keys.size(); ++i)
        table.insert(&keys[i], unsigned(i + 1));
    for (auto _ : state) {
        unsigned sum = 0;
        for (const int& key : keys)
            sum += table.value(&key);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceHashLookups)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    // The prefix is set for writing and for reading before any benchmark runs, because the reading
    // benchmark takes XML made in this same process.
    DWXMLArchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
