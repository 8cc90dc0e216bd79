// A comic made as users make theirs (grid pages, a photo dropped into every panel, balloons and
// captions with text, all through the document's commands): its sheets rendered in the
// background and drawn again on the main thread after the render thread ended, balloons added
// to sheets with photos rendering the sheet again, and quitting while the sheets of a comic just
// opened still render.
#include "Canvas/ComicView.h"
#include "Canvas/CompoundEditor.h"
#include "Canvas/ElementEditor.h"
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Documents/DocumentCanvasSupport.h"
#include "Documents/DocumentsTestSupport.h"
#include "Foundation/DWCGImageRep.h"
#include "Foundation/DWImage.h"
#include "Foundation/DWPictureDecoder.h"
#include "Model/Balloon.h"
#include "Model/Caption.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Model/TextPart.h"
#include "Platform/Core/Log.h"
#include "Platform/Threads/DelayedPerform.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSheets = 3;

// A picture with something to see, as a photo file of the folder.
QString writePhoto(const QTemporaryDir& folder, int index, QSize size = QSize(320, 240))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 47) % 360, 160, 200));
    {
        QPainter painter(&image);
        painter.setBrush(QColor::fromHsv((index * 47 + 180) % 360, 200, 120));
        painter.drawEllipse(QRect(QPoint(size.width() / 8, size.height() / 8), size * 5 / 8));
    }
    const QString path = folder.filePath(u"photo-%1.jpg"_s.arg(index));
    EXPECT_TRUE(image.save(path, "JPEG", 90));
    return path;
}

template <class T>
std::shared_ptr<Element> addTextElement(ComicDocument& document, Comic& comic, Sheet* sheet, const Rect& frame,
                                        const QString& text)
{
    auto style = comic.stylesheet()->styleWithName(StyleNameDefault, QString::fromLatin1(T::staticMetaObject.className()));
    auto prototype = makeModelObject<T>(Rect(0, 0, frame.size.width, frame.size.height), sheet, style);
    document.addElementFromPrototype(prototype, frame, sheet, nullptr);
    prototype->clean();
    const std::shared_ptr<Element> added = comic.elements().back();
    auto* compound = qobject_cast<CompoundElement*>(added.get());
    EXPECT_TRUE(compound && !compound->textParts().empty());
    if (compound && !compound->textParts().empty())
        compound->textParts().front()->setText(compound->_styleText(AttributedString(text)));
    return added;
}

// Runs the event loop past the delay of a render asked for, then until no sheet has a render
// waiting or running and each has its contents image; false after 30 s.
bool settleRenders(Comic& comic)
{
    QElapsedTimer timer;
    timer.start();
    // A change asks for its render a moment later.
    while (timer.elapsed() < qint64(Sheet::kRecacheDelay * 1000) * 3)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (timer.elapsed() < 30000) {
        // A photo decoded at a new size changes its sheet, which then renders again.
        DWPictureDecoder::shared().waitUntilIdle();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        bool busy = false;
        for (const std::shared_ptr<Sheet>& sheet : comic.sheets())
            // A request whose due time a later change moved waits as a delayed call.
            busy = busy || DelayedPerform::pendingRequestCount(static_cast<QObject*>(sheet.get())) > 0 ||
                   sheet->isContentsRenderQueued() || !sheet->hasFrameContentsCache();
        if (!busy) {
            // A render's result reaches the sheet through one more pass.
            QCoreApplication::processEvents();
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

QImage contentsOf(Sheet& sheet)
{
    const std::shared_ptr<DWImage> image = sheet.frameContentsCacheIfAny();
    return image ? image->nsImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

// The comic on a canvas, made page by page with photos in the panels of every page and then
// balloons and captions on every page.
struct PhotoComicFixture
{
    explicit PhotoComicFixture(QSize photoSize = QSize(320, 240))
    {
        ElementEditor::registerEditors();
        comic = makeModelObject<Comic>();
        view = std::make_unique<ComicView>(nullptr, 72);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1000, 800);
        view->show();
        showComicOnCanvas(document, comic, *view);
        const std::vector<std::shared_ptr<Sheet>> empty = comic->sheets();
        for (int s = 0; s < kSheets; ++s) {
            const std::shared_ptr<Sheet> sheet = document.addPageWithGrid(2, 2, 12);
            sheets.push_back(sheet);
            for (const std::shared_ptr<Element>& panel : std::vector<std::shared_ptr<Element>>(sheet->elements())) {
                const Rect frame = panel->frame();
                EXPECT_TRUE(document.addImageAtPath(writePhoto(files, photos++, photoSize), Point(MidX(frame), MidY(frame)),
                                                    sheet.get(), false));
            }
        }
        for (const std::shared_ptr<Sheet>& sheet : sheets)
            addLettering(*sheet);
        // Pages the comic started with go: every sheet holds photos.
        for (const std::shared_ptr<Sheet>& sheet : empty)
            comic->deleteSheet(sheet.get());
    }
    ~PhotoComicFixture()
    {
        document.draggingEnded();
        takeComicOffCanvas(document, *comic);
        EditorServices::unregisterFactory(u"Element"_s);
        EditorServices::unregisterFactory(u"GroupElement"_s);
        QCoreApplication::processEvents();
    }
    // What a sheet's render shows also depends on the in-place editing of text (which the
    // editor draws, not the sheet; a balloon just added begins editing its text a moment later)
    // and on the elements' renderings (a contents image reuses those made at nearly its scale,
    // and the canvas makes them at its own zoom when it paints). For renders to compare, the
    // editing that began ends, the canvas goes out of the way and every element gets its
    // rendering at the contents image's scale.
    void holdStill()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        view->hide();
        for (const std::shared_ptr<Sheet>& sheet : sheets) {
            for (const std::shared_ptr<Element>& element : sheet->elements()) {
                auto* editor = dynamic_cast<CompoundEditor*>(element->editor().get());
                if (editor && editor->isEditingText())
                    editor->commitTextEditing();
                if (auto* compound = qobject_cast<CompoundElement*>(element.get())) {
                    for (const std::shared_ptr<TextPart>& part : compound->textParts())
                        EXPECT_FALSE(compound->isEditingPart(part.get()));
                }
            }
        }
        Element::cleanContentCache();
        for (const std::shared_ptr<Sheet>& sheet : sheets)
            EXPECT_TRUE(sheet->generateFrameContentsCache());
    }
    void addLettering(Sheet& sheet)
    {
        const Rect usable = sheet.usableFrame();
        for (int b = 0; b < 2; ++b)
            addTextElement<Balloon>(document, *comic, &sheet, Rect(MinX(usable) + 30 + b * 200, MinY(usable) + 30, 150, 70),
                                    u"Where is the map? We lost it at the lighthouse."_s);
        addTextElement<Caption>(document, *comic, &sheet, Rect(MinX(usable) + 30, MaxY(usable) - 70, 220, 40),
                                u"Meanwhile, far away…"_s);
    }

    RecordingAlerts alerts;
    QTemporaryDir files;
    int photos = 0;
    std::shared_ptr<Comic> comic;
    ComicDocument document;
    std::unique_ptr<ComicView> view;
    std::vector<std::shared_ptr<Sheet>> sheets;
};

}  // namespace

// The sheets render in the background, and their text is laid out there. Once that render
// thread has ended (a pooled thread ends after 30 s idle), the main thread draws the same sheets:
// each must come out as the background rendered it, and nothing may use the ended thread's
// fonts.
TEST(PhotoComicRenderThreads, SheetsRenderedOnAnEndedThreadDrawTheSameOnTheMainThread)
{
    PhotoComicFixture f;
    f.holdStill();
    ASSERT_TRUE(settleRenders(*f.comic));
    std::vector<QImage> rendered;
    for (const std::shared_ptr<Sheet>& sheet : f.sheets)
        rendered.push_back(contentsOf(*sheet));

    Sheet::endIdleRenderThreads();
    for (size_t i = 0; i < f.sheets.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(f.sheets[i]->generateFrameContentsCache());
        const QImage drawnHere = contentsOf(*f.sheets[i]);
        ASSERT_FALSE(drawnHere.isNull());
        EXPECT_EQ(differingPixels(drawnHere, rendered[i]), 0);
    }
    // And once more in the background on a new thread, after the main thread drew.
    Sheet::endIdleRenderThreads();
    for (const std::shared_ptr<Sheet>& sheet : f.sheets)
        sheet->subElementsDidChange();
    ASSERT_TRUE(settleRenders(*f.comic));
    for (size_t i = 0; i < f.sheets.size(); ++i)
        EXPECT_EQ(differingPixels(contentsOf(*f.sheets[i]), rendered[i]), 0) << i;
}

// The canvas does not wait for photos: a paint finding them not yet decoded at the size shown
// draws stand-ins, and the canvas paints again by itself once they are decoded.
TEST(PhotoComicCanvas, PhotosStillDecodingShowStandInsUntilTheCanvasPaintsThemIn)
{
    PhotoComicFixture f(QSize(1600, 1200));
    ASSERT_TRUE(settleRenders(*f.comic));
    DWPictureDecoder::shared().waitUntilIdle();
    DWImageRep::imagesCache().clear();
    DWImageRep::reducedImagesCache().clear();
    auto standInPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == DWCGImageRep::kStandInColor.rgb() ? 1 : 0;
        return count;
    };
    QWidget* viewport = f.view->viewport();
    // Zoomed, the elements' renderings are made again for the new size.
    f.view->zoomViewToAbsoluteScale(0.8f);
    EXPECT_GT(standInPixels(viewport->grab().toImage()), 10000);

    struct Paints : QObject
    {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } paints;
    viewport->installEventFilter(&paints);
    QElapsedTimer timer;
    timer.start();
    while (paints.count == 0 && timer.elapsed() < 10000) {
        DWPictureDecoder::shared().waitUntilIdle();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    viewport->removeEventFilter(&paints);
    EXPECT_GT(paints.count, 0);
    // (A few pixels of the canvas's own drawing may have the stand-ins' grey.)
    EXPECT_LT(standInPixels(viewport->grab().toImage()), 100);
}

// Balloons and captions added to a sheet that holds photos render the sheet again, so its
// contents image and the thumbnail saved from it show them: made, and in a comic just opened
// whose photos are still being restored (its thumbnails are then the ones read from the file).
TEST(PhotoComicRenderThreads, LetteringAddedToSheetsWithPhotosRendersTheSheetAgain)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Photos.fyn"_s);
    std::vector<QImage> savedThumbnails;
    {
        PhotoComicFixture f;
        ASSERT_TRUE(settleRenders(*f.comic));
        for (const std::shared_ptr<Sheet>& sheet : f.sheets) {
            const QImage before = contentsOf(*sheet);
            f.addLettering(*sheet);
            ASSERT_TRUE(settleRenders(*f.comic));
            EXPECT_GT(differingPixels(contentsOf(*sheet), before), 500);
        }
        ASSERT_TRUE(f.document.writeToURL(QUrl::fromLocalFile(path), FYDocumentType));
        for (const std::shared_ptr<Sheet>& sheet : f.sheets)
            savedThumbnails.push_back(sheet->realThumbnail());
    }

    ComicDocument document;
    ASSERT_TRUE(document.openURL(QUrl::fromLocalFile(path)));
    Comic& comic = *document.comic();
    ASSERT_EQ(comic.countOfSheets(), kSheets);
    // Before the restore hands the photos back (no event has run yet).
    const std::shared_ptr<StyleDef> style = comic.stylesheet()->styleWithName(StyleNameDefault, u"Caption"_s);
    for (const std::shared_ptr<Sheet>& sheet : comic.sheets()) {
        ASSERT_TRUE(sheet->restoringImages());
        auto caption = makeModelObject<Caption>(Rect(MinX(sheet->usableFrame()) + 40, MidY(sheet->usableFrame()), 300, 120),
                                                sheet.get(), style);
        caption->setInitialized(true);
        sheet->addElement(caption);
        comic.addElement(caption);
    }
    document.waitForPictureRestore();
    ASSERT_TRUE(settleRenders(comic));
    for (int i = 0; i < kSheets; ++i) {
        const QImage thumbnail = comic.sheetAtIndex(i)->realThumbnail();
        ASSERT_FALSE(thumbnail.isNull());
        EXPECT_GT(differingPixels(thumbnail.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                  savedThumbnails[size_t(i)].convertToFormat(QImage::Format_ARGB32_Premultiplied)),
                  50)
            << i;
    }
    document.close();
}

// Quitting while the sheets of a comic just opened still render (they all render again once
// their photos are restored) tears everything down cleanly.
TEST(PhotoComicRenderThreads, QuittingWhileTheSheetsOfAComicJustOpenedRender)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Photos.fyn"_s);
    {
        PhotoComicFixture f;
        for (int extra = 0; extra < 3; ++extra) {
            const std::shared_ptr<Sheet> sheet = f.document.addPageWithGrid(3, 2, 12);
            for (const std::shared_ptr<Element>& panel : std::vector<std::shared_ptr<Element>>(sheet->elements())) {
                const Rect frame = panel->frame();
                f.document.addImageAtPath(writePhoto(f.files, f.photos++), Point(MidX(frame), MidY(frame)), sheet.get(), false);
            }
            f.addLettering(*sheet);
        }
        ASSERT_TRUE(f.document.writeToURL(QUrl::fromLocalFile(path), FYDocumentType));
    }
    AppController& app = AppController::sharedAppController();
    for (const int wait : {0, 150, 400}) {
        SCOPED_TRACE(wait);
        LogCapture log;
        ComicDocument* document = app.openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true);
        ASSERT_TRUE(document);
        document->waitForPictureRestore();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < wait)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(app.terminate(false));
        QCoreApplication::processEvents();
        EXPECT_TRUE(app.documents().isEmpty());
        EXPECT_FALSE(log.contains(u"not registered"_s)) << log.lines().join(u'\n').left(2000).toStdString();
    }
}
