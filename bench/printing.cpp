// Printing a comic of 24 pages (24 sheets of 25 filled, stroked elements, a third with
// shadows) to a PDF file through the print job (aim: under 3 s; pages go straight into the
// printer, one at a time, at 300 dpi), against drawing the same pages into one reused picture
// at 72 dpi.
#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Documents/PrintOperation.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/Color.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include "BenchDocumentBase.h"
#include "BenchmarkMain.h"

#include <QApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The document's side, as little as the canvas needs.
class BenchDocument : public BenchDocumentBase
{
public:
    Page* pageAtIndex(qsizetype index) override
    {
        // Index 0 is the first page; a negative index or one equal to the page count gives null.
        // The list is a local, so the returned pointer relies on the page being owned elsewhere,
        // not on the list.
        const auto pages = comic.pages();
        return index >= 0 && index < qsizetype(pages.size()) ? &*pages[size_t(index)] : nullptr;
    }
    qsizetype countOfPages() override { return qsizetype(comic.countOfPages()); }
};

std::shared_ptr<StyleDef> makeStyle()
{
    // The defaults of every style fragment go in first and the explicit values after them; in the
    // other order the defaults could overwrite what is set here.
    auto style = std::make_shared<StyleDef>();
    for (const QString& fragment : Stylesheet::allStyleFragments())
        Stylesheet::_setDefaultValuesInStyle(*style, fragment);
    style->setBoolValue(true, StyleFillEnabled);
    style->setIntValue(0, StyleFillType);
    style->setBoolValue(true, StyleStrokeEnabled);
    style->setIntValue(0, StyleStrokeType);
    style->setFloatValue(3, StyleStrokeWidth);
    style->setBoolValue(false, StyleShadowEnabled);
    style->setBoolValue(false, StyleReflectionEnabled);
    style->setBoolValue(false, StyleThreeDEnabled);
    return style;
}

// One style object serves all sheets and elements. It is declared before the document, so it is
// made first and destroyed last.
struct PrintComic
{
    PrintComic() : style(makeStyle())
    {
        document.comic.setDocument(&document);
        // A fixed seed gives the same sequence of positions, sizes and colours on each run, so
        // timings of different runs compare the same drawing.
        QRandomGenerator random(46);
        const Size pageSize = document.comic.pageSettings()->pageSizeIncludingBleed();
        for (int s = 0; s < 24; ++s) {
            auto sheet = makeModelObject<Sheet>(pageSize, &document.comic, style);
            sheet->setLeftPage(std::make_shared<Page>());
            sheet->setInitialized(true);
            document.comic.addSheet(sheet);
            // The destructor walks this list, so a sheet left out of it would not be cancelled and
            // cleaned there.
            document.sheets.push_back(sheet);
            const Rect frame = sheet->frame();
            for (int i = 0; i < 25; ++i) {
                // The upper bounds are exclusive: an element ends at most 479 + 119 = 598 to the
                // right of the sheet's left edge and at 649 + 109 = 758 vertically, which fits a
                // 612 x 792 page.
                const Rect elementFrame(frame.origin.x + float(random.bounded(20, 480)), float(random.bounded(20, 650)),
                                        float(random.bounded(40, 120)), float(random.bounded(30, 110)));
                auto element = makeModelObject<Element>(elementFrame, sheet.get(), style);
                element->setInitialized(true);
                // Only red varies, from 0 / 255 to 255 / 255; alpha is 1, so the fills are opaque.
                element->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(
                                            float(random.bounded(256)) / 255, 0.4f, 0.6f, 1)),
                                        StyleFillColor);
                // Indexes 0, 3, ... 24 get a shadow: 9 of the 25 elements on a sheet, 216 of 600
                // in the comic.
                if (i % 3 == 0)
                    element->setBoolValue(true, StyleShadowEnabled);
                sheet->addElement(element);
            }
        }
    }
    ~PrintComic()
    {
        // Runs while the members still exist: each sheet's operations are cancelled before it is
        // cleaned, and the comic drops its pointer to the document last.
        for (const std::shared_ptr<Sheet>& sheet : document.sheets) {
            sheet->cancelAllOperations();
            sheet->clean();
        }
        document.comic.setDocument(nullptr);
    }

    std::shared_ptr<StyleDef> style;
    BenchDocument document;
};

PrintComic& printComic()
{
    // Built on the first call, which both benchmarks make before their timed loop, and then
    // shared, so no measurement includes making the comic.
    static PrintComic comic;
    return comic;
}

const QPageLayout kLetter(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));

void BM_PrintToPDF(benchmark::State& state)
{
    PrintComic& comic = printComic();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comic.pdf"));
    for (auto _ : state) {
        // A new operation for each pass, so its construction and destruction are timed with the
        // printing. Every pass is given the same output path, in a folder removed when the
        // benchmark returns.
        PrintOperation operation(&comic.document, ZeroRect, kLetter, {{PrintOutputFileKey, path}});
        if (!operation.runOperation())
            state.SkipWithError("printing failed");
    }
    // Written out by hand: it has to change together with the sheet count in PrintComic and the
    // page loop below.
    state.counters["pages"] = 24;
}
BENCHMARK(BM_PrintToPDF)->Unit(benchmark::kMillisecond);

// Reference: the same pages painted into a picture.
void BM_PaintPagesReference(benchmark::State& state)
{
    PrintComic& comic = printComic();
    PrintOperation operation(&comic.document, ZeroRect, kLetter, {});
    // Letter is 612 x 792 points, so at 72 dpi one pixel stands for one point.
    QImage picture(612, 792, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Page numbers run from 1 to 24 here, while pageAtIndex counts from 0.
        for (int page = 1; page <= 24; ++page) {
            // The picture starts with undefined pixels and is reused, so without this fill a page
            // would be blended over the one before it.
            picture.fill(Qt::white);
            // Scoped to one page, so painting has ended before the next fill and before the pixels
            // are read below.
            QPainter painter(&picture);
            operation.drawPage(painter, page);
        }
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_PaintPagesReference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, because Qt chooses its platform plugin while
    // constructing it.
    useOffscreenPlatformUnlessChosen();
    QApplication application(argc, argv);
    return runBenchmarks(argc, argv, true);
}
