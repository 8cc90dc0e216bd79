// The clipboard and the quick comic, each beside a reference measured in the same run:
// - copy and paste of 100 elements (one undo step), beside archiving and reading back the same
//   elements;
// - pasting 20 pictures copied in another document (the files taken over), beside copying the
//   20 files;
// - the promised TIFF of 100 elements, beside encoding a picture of the same size;
// - a quick comic of 200 pictures into a 4-panel template, beside copying the 200 files.
#include "Documents/Alerts.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Documents/Pasteboard.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Image.h"
#include "Model/Panel.h"
#include "Model/ScriptableObject.h"
#include "Model/Sheet.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/RandomGenerator.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/Application.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <memory>

#include "BenchmarkMain.h"

using namespace Qt::StringLiterals;

namespace {

// Answers every alert at once: nothing may wait for a click.
class SilentAlerts : public Alerts
{
public:
    // Returns 0 for every alert, whatever it asks.
    int runAlert(const AlertRequest&) override { return 0; }
};

// Runs the delayed work before the next measurement or check. The second pass picks up what the
// first one's handlers posted.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Gives the path back so that callers can write and use a file in one expression. The format has
// no alpha channel, as JPEG stores none.
QString writePicture(const QString& path, int i, QSize size = {640, 480})
{
    QImage image(size, QImage::Format_RGB32);
    // 37 and 360 share no factor, so the first 360 pictures all get different hues; number 10, for
    // example, gives 370 and wraps to 10.
    image.fill(QColor::fromHsv((i * 37) % 360, 180, 200));
    image.save(path, "JPG");
    return path;
}

// A document without a window whose first sheet holds 100 filled elements, or pictures.
struct BenchDocument
{
    BenchDocument()
    {
        document = std::make_unique<ComicDocument>();
        comic = makeModelObject<Comic>();
        document->setComic(comic);
        document->_connectComicWithDocumentAndView();
        comic->insertSheet(comic->newBlankOnePageSheet(), 0);
        // The sheet is held for the elements added later, which are constructed with a plain
        // pointer to it.
        sheet = comic->sheetAtIndex(0);
    }
    ~BenchDocument()
    {
        // The document is closed and destroyed while the comic is still whole; the comic is
        // cleaned last.
        document->close();
        document.reset();
        comic->clean();
    }
    void addElements(int count)
    {
        const auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        const Rect frame = sheet->frame();
        // A fixed seed puts the elements in the same places in every run, so that runs can be
        // compared.
        RandomGenerator random(45);
        for (int i = 0; i < count; ++i) {
            // The 60 kept free covers the largest element, 20 + 39 = 59 wide and 20 + 29 = 49
            // high, so a fraction between 0 and 1 never puts one over the sheet's edge.
            const float x = frame.origin.x + random.nextFraction() * (frame.size.width - 60);
            const float y = frame.origin.y + random.nextFraction() * (frame.size.height - 60);
            auto element = makeModelObject<Element>(Rect(x, y, 20 + float(i % 40), 20 + float(i % 30)), sheet.get(), style);
            element->setInitialized(true);
            // Switched on with full opacity so that each element leaves visible pixels: the TIFF
            // benchmark counts painted ones to tell that it got a real picture.
            element->setBoolValue(true, StyleFillEnabled);
            element->setIntValue(0, StyleCompositeMode);
            element->setFloatValue(1, StyleCompositeOpacity);
            element->setValueForKey(QVariant::fromValue(Color::fromQColor(QColor::fromHsv((i * 47) % 360, 200, 220))),
                                    StyleFillColor);
            sheet->addElement(element);
            comic->addElement(element);
        }
    }
    void addPictures(const QString& folder, int count)
    {
        const auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Image"_s);
        for (int i = 0; i < count; ++i) {
            // The folder belongs to the caller and has to exist already.
            const QString source = writePicture(folder + u"/source-%1.jpg"_s.arg(i), i);
            // The document gets a copy in its own temporary folder, not the generated file. The
            // identifier that comes back is what ties the Image element to the stored picture.
            const QString uuid = document->addImageResource(QUrl::fromLocalFile(document->_copyFileToTempFolder(source)));
            auto image = makeModelObject<Image>(comic.get(), uuid, Rect(float(i * 20), float(i * 10), 160, 120), sheet.get(), style);
            sheet->addElement(image);
            comic->addElement(image);
        }
    }
    void selectAll()
    {
        document->selectAllInDocument();
    }

    std::unique_ptr<ComicDocument> document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<Sheet> sheet;
};

// Each round copies the 100 elements, pastes them beside the originals and undoes the paste, so
// the next round starts from 100 again. Only the copy and the paste are on the clock.
void BM_CopyPaste100Elements(benchmark::State& state)
{
    BenchDocument bench;
    bench.addElements(100);
    settle();
    // Forgets the set-up's own steps, so that the undo in the loop can take back nothing but the
    // paste.
    bench.document->undoManager()->removeAllActions();
    // A pasteboard under its own name keeps the benchmark apart from the others in this program.
    Pasteboard& pasteboard = Pasteboard::pasteboardWithName(u"bench-clipboard"_s);
    for (auto _ : state) {
        state.PauseTiming();
        // Selected anew each round, since a paste and its undo may leave another selection behind.
        bench.selectAll();
        state.ResumeTiming();
        bench.document->copy(pasteboard);
        bench.document->paste(pasteboard);
        state.PauseTiming();
        settle();
        // Counted before the undo: 100 originals and 100 pasted should make 200, and the undo has
        // to bring the count back to 100.
        const qsizetype pasted = bench.comic->countOfElements();
        // One undo step takes every pasted element away.
        bench.document->undoManager()->undo();
        settle();
        if (pasted != 200 || bench.comic->countOfElements() != 100) {
            state.SkipWithError("the paste is not one undo step of 100 elements");
            break;
        }
        // An undone step can still be redone. Dropping it keeps the history, and the elements it
        // holds, from growing with the rounds.
        bench.document->undoManager()->removeAllActions();
        state.ResumeTiming();
    }
    // The pasteboard is looked up by name and outlives this function, so it is emptied while the
    // document that filled it still exists.
    pasteboard.clearContents();
}
BENCHMARK(BM_CopyPaste100Elements)->Unit(benchmark::kMillisecond);

void BM_ArchiveAndRead100ElementsReference(benchmark::State& state)
{
    BenchDocument bench;
    bench.addElements(100);
    settle();
    for (auto _ : state) {
        for (const auto& element : bench.comic->elements()) {
            // One element at a time, with no sheet, selection or undo involved: only the archiving
            // and the reading back that copying by archive needs.
            auto copy = copyObjectByArchiving(*element);
            benchmark::DoNotOptimize(copy);
        }
    }
}
BENCHMARK(BM_ArchiveAndRead100ElementsReference)->Unit(benchmark::kMillisecond);

void BM_Paste20PicturesFromAnotherDocument(benchmark::State& state)
{
    // Declared before the documents, so that the source pictures stay on disk as long as either
    // document exists.
    QTemporaryDir folder;
    BenchDocument source;
    source.addPictures(folder.path(), 20);
    settle();
    source.selectAll();
    Pasteboard& pasteboard = Pasteboard::pasteboardWithName(u"bench-pictures"_s);
    // Copied once, outside the loop. The source document stays open throughout, as its pictures
    // are what each paste takes over.
    source.document->copy(pasteboard);
    BenchDocument target;
    for (auto _ : state) {
        target.document->paste(pasteboard);
        state.PauseTiming();
        settle();
        // The pastes are not undone, so the store grows by 20 a round: 20, 40, 60. A remainder
        // means that some pictures were lost, and zero that none arrived.
        if (target.document->imageStore().count() % 20 != 0 || target.document->imageStore().count() == 0) {
            state.SkipWithError("the pictures were not taken over");
            break;
        }
        state.ResumeTiming();
    }
    pasteboard.clearContents();
}
BENCHMARK(BM_Paste20PicturesFromAnotherDocument)->Unit(benchmark::kMillisecond);

void BM_Copy20PictureFilesReference(benchmark::State& state)
{
    QTemporaryDir folder;
    QStringList sources;
    for (int i = 0; i < 20; ++i)
        sources.append(writePicture(folder.path() + u"/source-%1.jpg"_s.arg(i), i));
    // QFile::copy refuses to overwrite a file. A new directory for each round keeps the second and
    // later rounds from failing at once and measuring nothing.
    int round = 0;
    for (auto _ : state) {
        const QString into = folder.path() + u"/round-%1"_s.arg(round++);
        QDir().mkpath(into);
        for (const QString& source : sources)
            QFile::copy(source, into + u'/' + QFileInfo(source).fileName());
    }
}
BENCHMARK(BM_Copy20PictureFilesReference)->Unit(benchmark::kMillisecond);

void BM_PromisedTIFF100Elements(benchmark::State& state)
{
    BenchDocument bench;
    bench.addElements(100);
    settle();
    bench.selectAll();
    Pasteboard& pasteboard = Pasteboard::pasteboardWithName(u"bench-tiff"_s);
    // Copied once ahead of the loop; the rounds time only the making of the TIFF.
    bench.document->copy(pasteboard);
    qsizetype bytes = 0;
    QImage picture;
    for (auto _ : state) {
        // A fresh request each time, as another program's paste would make it.
        PasteboardData* data = pasteboard.ownData();
        // Takes the last round's result away, so that the size read below belongs to the picture
        // made in this round.
        data->removeFormat(TIFFPboardType);
        // The document is asked directly, without going through a paste.
        bench.document->pasteboardProvideDataForType(*data, TIFFPboardType);
        bytes = data->data(TIFFPboardType).size();
    }
    // Reading the picture back and checking it come after the loop, so they cost no measured time.
    // The last round's TIFF stands for all of them.
    picture.loadFromData(pasteboard.ownData()->data(TIFFPboardType), "tiff");
    int painted = 0;
    // Every fourth pixel in both directions, one in sixteen, is enough to find painted elements: a
    // 400 x 400 picture takes 10,000 looks instead of 160,000.
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            painted += picture.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    // Not the stand-in picture: the elements' bounds, painted.
    if (bytes == 0 || picture.width() < 300 || painted == 0)
        state.SkipWithError("no TIFF of the elements");
    // Reported next to the time, to show how large a picture the time belongs to.
    state.counters["bytes"] = double(bytes);
    state.counters["width"] = picture.width();
    pasteboard.clearContents();
}
BENCHMARK(BM_PromisedTIFF100Elements)->Unit(benchmark::kMillisecond);

void BM_EncodeSheetSizedTIFFReference(benchmark::State& state)
{
    QImage image(612, 792, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 120, 40, 255));
    for (auto _ : state) {
        // A new array and buffer each round, so that every TIFF is written from the start. The
        // array is declared first because the buffer writes into it until it is destroyed.
        QByteArray tiff;
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        writer.setCompression(1);
        writer.write(image);
        benchmark::DoNotOptimize(tiff);
    }
}
BENCHMARK(BM_EncodeSheetSizedTIFFReference)->Unit(benchmark::kMillisecond);

// Makes the four-panel template and the 200 pictures once, before any benchmark runs. The template
// goes the whole way through a document: a blank one is written, opened, given panels and saved
// under another name.
struct QuickComicInputs
{
    QuickComicInputs()
    {
        const QString blank = folder.path() + u"/Blank.fyntpl"_s;
        BlankTemplate::write(blank);
        ComicDocument maker;
        maker.openURL(QUrl::fromLocalFile(blank));
        // The opened template's pictures are waited for before the comic is changed and saved.
        maker.waitForPictureRestore();
        Comic& comic = *maker.comic();
        auto sheet = comic.sheetAtIndex(0);
        const auto style = comic.stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s);
        const Rect frame = sheet->frame();
        for (int i = 0; i < 4; ++i) {
            // The 30 is three gaps of 10: before, between and after two panels. A frame 630 wide
            // gives panels of 300, from 10 to 310 and from 320 to 620.
            const float w = (frame.size.width - 30) / 2, h = (frame.size.height - 30) / 2;
            // The remainder picks the column and the whole-number division the row, so panel 3
            // lands in column 1, row 1.
            auto panel = makeModelObject<Panel>(
                Rect(frame.origin.x + 10 + float(i % 2) * (w + 10), frame.origin.y + 10 + float(i / 2) * (h + 10), w, h),
                sheet.get(), style);
            sheet->addElement(panel);
            comic.addElement(panel);
        }
        templatePath = folder.path() + u"/Four.fyntpl"_s;
        // Called directly, as if a save panel had just been closed, so no dialog opens.
        maker.saveDocumentAsTemplatePanelDidEnd(1, templatePath);
        maker.close();
        for (int i = 0; i < 200; ++i)
            pictures.append(writePicture(folder.path() + u"/photo-%1.jpg"_s.arg(i), i, {320, 240}));
    }
    // Deletes the directory with everything in it when destroyed, so this object has to outlive
    // every benchmark that uses the template or the pictures.
    QTemporaryDir folder;
    QString templatePath;
    QStringList pictures;
};

// Set by main around the run, as the benchmark functions take no argument of their own.
QuickComicInputs* gQuick = nullptr;

void BM_QuickComic200PicturesInto4Panels(benchmark::State& state)
{
    for (auto _ : state) {
        ComicDocument document;
        // 200 pictures at 4 panels a sheet fill exactly 50 sheets; any other number means that
        // pictures or panels were left out.
        if (!document.quickComicWithTheme(QUrl::fromLocalFile(gQuick->templatePath), gQuick->pictures)
            || document.comic()->countOfSheets() != 50) {
            state.SkipWithError("the quick comic did not make 50 sheets");
            break;
        }
        state.PauseTiming();
        // Closing is kept off the clock, but the document's destructor at the end of the round is
        // not.
        document.close();
        state.ResumeTiming();
    }
}
// Three rounds are fixed because each one takes in 200 files; the file-copying reference is held
// to the same number.
BENCHMARK(BM_QuickComic200PicturesInto4Panels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Copy200PictureFilesReference(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        // Gives the three rounds the directories copies-0 to copies-2, for the same reason as in
        // the smaller file reference. Making the directory is timed too.
        const QString into = gQuick->folder.path() + u"/copies-%1"_s.arg(round++);
        QDir().mkpath(into);
        for (const QString& source : gQuick->pictures)
            QFile::copy(source, into + u'/' + QFileInfo(source).fileName());
    }
}
BENCHMARK(BM_Copy200PictureFilesReference)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    Application app(argc, argv);
    SilentAlerts alerts;
    // Installed before the template is made, since that already opens and saves documents and an
    // alert there would wait for an answer.
    Alerts::setShared(&alerts);
    QuickComicInputs quick;
    gQuick = &quick;
    const int result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
    gQuick = nullptr;
    // Withdrawn before the object goes out of scope, so that no dangling pointer stays behind.
    Alerts::setShared(nullptr);
    return result;
}
