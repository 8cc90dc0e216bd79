// Printing a comic to PDF and to pictures, and the page set-up of a document.
#include "Canvas/CanvasTestSupport.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Documents/PageLayout.h"
#include "Documents/PrintOperation.h"
#include "Foundation/DrawingContext.h"
#include "Model/Comic.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Styles/Stylesheet.h"
#include "Model/ViewSettings.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A comic of 200 x 300 pages without bleed or margins: a single page with a red square, then a
// spread with a blue square on its left page and a green one on its right page.
struct PrintFixture
{
    // The fixture draws straight into the window canvas's document, so a test needs no further
    // set-up before printing. Page 1 is the single sheet, and pages 2 and 3 are the left and right
    // halves of the spread. Each square starts 20 units in from the left and top of its own page.
    PrintFixture()
    {
        auto settings = std::make_shared<PageSettings>();
        settings->setPageSize(Size(200, 300));
        for (auto setter : {&PageSettings::setLeftMargin, &PageSettings::setRightMargin, &PageSettings::setTopMargin,
                            &PageSettings::setBottomMargin})
            (settings.get()->*setter)(0);
        document.comic.setPageSettings(settings);
        auto single = document.addSheet();
        // Element frames are in canvas coordinates: a sheet starts at its frame's x.
        const float x0 = single->frame().origin.x;
        document.addElement(single.get(), Rect(x0 + 20, 20, 60, 60), Qt::red);
        auto spread = document.addSpread();
        const float x1 = spread->frame().origin.x;
        document.addElement(spread.get(), Rect(x1 + 20, 20, 60, 60), Qt::blue);
        // The right page of the spread begins one page width in, so 200 + 20 = 220 puts the green
        // square where the red and blue ones are on their pages.
        document.addElement(spread.get(), Rect(x1 + 220, 20, 60, 60), Qt::green);
    }

    // A 400 x 500 point paper without margins: a page lands at (100, 100).
    static QPageLayout paper()
    {
        // ExactMatch keeps the custom size from being swapped for a similar standard one. With the
        // 200 x 300 page centred, the offsets are (400 - 200) / 2 = 100 and (500 - 300) / 2 = 100.
        return QPageLayout(QPageSize(QSizeF(400, 500), QPageSize::Point, u"Test"_s, QPageSize::ExactMatch),
                           QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    }

    QString printToPDF(const QString& name)
    {
        // The file lives in the fixture's temporary directory, so it must be read while the
        // fixture exists. The path is returned even if the print failed, because EXPECT_TRUE does
        // not stop the test.
        const QString path = dir.filePath(name);
        PrintOperation operation(&document, ZeroRect, paper(), {{PrintOutputFileKey, path}});
        EXPECT_TRUE(operation.runOperation());
        return path;
    }

    QTemporaryDir dir;
    CanvasFixture window;  // the document's window canvas
    // A reference into the member above, so window must stay declared before it: members are
    // initialised in declaration order.
    FakeComicDocument& document = window.document;
};

// Renders each page at 400 x 500 pixels. For a PDF printed on paper() that is one pixel per point,
// so tests can use paper coordinates as pixel coordinates.
std::vector<QImage> renderPDF(const QString& path)
{
    QPdfDocument pdf;
    EXPECT_EQ(pdf.load(path), QPdfDocument::Error::None);
    std::vector<QImage> pages;
    for (int i = 0; i < pdf.pageCount(); ++i) {
        QImage page = pdf.render(i, QSize(400, 500)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Unpainted parts of a PDF page can come out transparent, and near() ignores alpha, so
        // they would read as black. Drawing the page over white gives them the colour of paper.
        QImage flat(page.size(), QImage::Format_ARGB32_Premultiplied);
        flat.fill(Qt::white);
        // The temporary painter ends with this statement, so it no longer paints on the image when
        // the next line copies it.
        QPainter(&flat).drawImage(0, 0, page);
        pages.push_back(flat);
    }
    return pages;
}

// Each channel may be off by up to 39. For pure red, (216, 0, 0) still passes and (215, 0, 0) does
// not. Alpha is not compared.
bool near(QRgb pixel, const QColor& colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 40 && qAbs(qGreen(pixel) - colour.green()) < 40 &&
           qAbs(qBlue(pixel) - colour.blue()) < 40;
}

}  // namespace

TEST(Printing, OnePDFPagePerComicPageCentredOnThePaper)
{
    PrintFixture f;
    // The drawing context is shared by the whole process. Starting from a known false lets the
    // check after the print show that the job does not leave the flag set.
    DrawingContext::sharedDrawingContext()->setPrinting(false);
    const std::vector<QImage> pages = renderPDF(f.printToPDF(u"comic.pdf"_s));
    EXPECT_FALSE(DrawingContext::sharedDrawingContext()->printing());
    ASSERT_EQ(pages.size(), 3u);  // two sheets, three pages
    const QColor expected[] = {Qt::red, Qt::blue, Qt::green};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // A square spans 20 to 80 on its page and the page starts at 100 on the paper, so it
        // covers 120 to 180 and (150, 150) is its centre.
        EXPECT_TRUE(near(pages[i].pixel(150, 150), expected[i]));  // the square, 100 points in
        EXPECT_TRUE(near(pages[i].pixel(50, 50), Qt::white));      // the paper around the page
        EXPECT_TRUE(near(pages[i].pixel(350, 450), Qt::white));
        // This point is still on the page, which spans 100 to 300 across, but right of the square.
        // It fails if the colour floods the page or the square is drawn too large.
        EXPECT_FALSE(near(pages[i].pixel(250, 150), expected[i]));
    }
}

TEST(Printing, TheSamePagesAtAnyWindowZoomAndAsPictures)
{
    PrintFixture f;
    const std::vector<QImage> atOne = renderPDF(f.printToPDF(u"one.pdf"_s));
    // The zoom is changed both in the live view and in the comic's stored view settings, so a
    // print that picked up either one would differ from the first PDF.
    f.window.view.zoomViewToAbsoluteScale(3.0f);
    f.document.comic.viewSettings()->setScale(3.0f);
    const std::vector<QImage> atThree = renderPDF(f.printToPDF(u"three.pdf"_s));
    ASSERT_EQ(atOne.size(), 3u);
    ASSERT_EQ(atThree.size(), 3u);
    // Without an output file key the operation is used here only to count pages and make pictures.
    PrintOperation operation(&f.document, ZeroRect, PrintFixture::paper(), {});
    EXPECT_EQ(operation.pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Both PDFs go through the same renderer, so no pixel may count as different. The picture
        // below comes from another renderer and is allowed fewer than 500 of its 200000 pixels.
        EXPECT_EQ(countDifferingPixels(atOne[i], atThree[i], 8), 0);
        // Page numbers start at 1, hence i + 1. At a resolution of 72 a point becomes one pixel,
        // which gives the 400 x 500 size and makes the picture comparable to the rendered PDF.
        const QImage picture = operation.imageForPage(i + 1, 72);
        ASSERT_EQ(picture.size(), QSize(400, 500));
        // Edges may be antialiased differently by the two renderers.
        EXPECT_LT(countDifferingPixels(picture, atOne[i], 40), 500);
    }
    // One past the last page gives a null image rather than a repeat of page 3.
    EXPECT_TRUE(operation.imageForPage(4, 72).isNull());
}

TEST(Printing, PageRangeAndAPageLargerThanThePaperShrinksToFit)
{
    PrintFixture f;
    const QString path = f.dir.filePath(u"range.pdf"_s);
    // First and last page are counted from 1 and both are included, so 2 to 3 prints the two
    // halves of the spread and the blue one comes first in the file.
    PrintOperation ranged(&f.document, ZeroRect, PrintFixture::paper(),
                          {{PrintOutputFileKey, path}, {PrintFirstPageKey, 2}, {PrintLastPageKey, 3}});
    ASSERT_TRUE(ranged.runOperation());
    const std::vector<QImage> pages = renderPDF(path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(near(pages[0].pixel(150, 150), Qt::blue));

    const QPageLayout small(QPageSize(QSizeF(100, 300), QPageSize::Point, u"Small"_s, QPageSize::ExactMatch),
                            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    PrintOperation shrunk(&f.document, ZeroRect, small, {});
    // The 200 x 300 page is limited by the paper's width: the scale is the smaller of 100 / 200
    // and 300 / 300, so 0.5. That gives 100 x 150, centred vertically at (300 - 150) / 2 = 75.
    const Rect placement = shrunk.placementForPage(1);
    EXPECT_FLOAT_EQ(placement.size.width, 100);
    EXPECT_FLOAT_EQ(placement.size.height, 150);
    EXPECT_FLOAT_EQ(placement.origin.y, 75);
}

TEST(Printing, NothingToPrintIsRefused)
{
    // No sheet is added, so there are no pages and runOperation reports failure by returning
    // false.
    FakeComicDocument empty;
    PrintOperation operation(&empty, ZeroRect, PrintFixture::paper(), {});
    EXPECT_EQ(operation.pageCount(), 0);
    EXPECT_FALSE(operation.runOperation());
}

TEST(PageSetup, AcceptedChangesOnlyAComicThatUsesIt)
{
    // The margins are given in the order left, top, right, bottom, so the left margin to look for
    // is 10.
    const QPageLayout landscapeA4(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 20, 30, 40),
                                  QPageLayout::Point);
    for (bool uses : {true, false}) {
        SCOPED_TRACE(uses);
        ComicDocument document;
        auto comic = std::make_shared<Comic>();
        comic->setUsePageSetup(uses);
        document.setComic(comic);
        // The old values are taken before the call, to compare with the settings fetched again
        // after it.
        const Size before = comic->pageSettings()->pageSize();
        const float marginBefore = comic->pageSettings()->leftMargin();

        document.documentDidRunModalPageLayout(true, landscapeA4);
        // The document takes over the accepted layout in both cases. Only the comic's own page
        // settings depend on its use of the page set-up.
        EXPECT_EQ(document.printInfo().orientation(), QPageLayout::Landscape);
        const auto settings = comic->pageSettings();
        if (uses) {
            // A4 is about 595 x 842 points, and landscape swaps the two. The tolerance of 1
            // absorbs rounding between millimetres and points.
            EXPECT_NEAR(settings->width(), 842, 1);
            EXPECT_NEAR(settings->height(), 595, 1);
            EXPECT_EQ(settings->orientation(), PageSettings::Landscape);
            EXPECT_NEAR(settings->leftMargin(), 10, 0.5);
        } else {
            EXPECT_EQ(settings->pageSize(), before);
            EXPECT_EQ(settings->leftMargin(), marginBefore);
        }
        // No print info at all is ignored.
        document.setPrintInfo(QPageLayout());
        // A default QPageLayout is invalid and reports Portrait, so Landscape here means the
        // earlier layout was kept.
        EXPECT_EQ(document.printInfo().orientation(), QPageLayout::Landscape);
    }
}

TEST(PageSetup, CancelledKeepsTheOldPrintInfo)
{
    ComicDocument document;
    auto comic = std::make_shared<Comic>();
    comic->setUsePageSetup(true);
    document.setComic(comic);
    const QPageLayout before = document.printInfo();
    const Size sizeBefore = comic->pageSettings()->pageSize();
    // The comic does use the page set-up, so it is the false for "accepted" alone that must keep
    // the A3 layout out.
    document.documentDidRunModalPageLayout(
        false, QPageLayout(QPageSize(QPageSize::A3), QPageLayout::Landscape, QMarginsF()));
    EXPECT_TRUE(document.printInfo().isEquivalentTo(before));
    EXPECT_EQ(comic->pageSettings()->pageSize(), sizeBefore);

    // The dialog itself, closed with Cancel.
    QPageSetupDialog* dialog = document.runPageLayout();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(document.printInfo().isEquivalentTo(before));
}

TEST(Printing, TheDocumentPrintsItsComicAndKeepsTheSettings)
{
    QTemporaryDir dir;
    ComicDocument document;
    auto comic = makeModelObject<Comic>();
    document.setComic(comic);
    const auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
    for (int i = 0; i < 2; ++i)
        comic->insertSheet(makeModelObject<Sheet>(comic.get(), Rect(0, 0, 612, 792), style), comic->countOfSheets());
    ASSERT_EQ(comic->countOfPages(), 2u);
    comic->viewSettings()->setScale(2.5f);  // the window's zoom

    // This operation is dropped at once. What matters is that its copies setting stays with the
    // document and joins those of the next call.
    EXPECT_FALSE(document.printOperationWithSettings({{PrintCopiesKey, 2}}) == nullptr);
    const QString path = dir.filePath(u"doc.pdf"_s);
    std::unique_ptr<PrintOperation> operation = document.printOperationWithSettings({{PrintOutputFileKey, path}});
    ASSERT_TRUE(operation);
    // Settings of both calls are kept; the same key is replaced.
    EXPECT_EQ(document.printSettings().value(PrintCopiesKey).toInt(), 2);
    EXPECT_EQ(document.printSettings().value(PrintOutputFileKey).toString(), path);
    EXPECT_EQ(operation->pageCount(), 2);
    // The job's canvas draws at a scale of 1, whatever the window shows.
    EXPECT_EQ(operation->view()->bounds().size, operation->view()->frameSize());
    ASSERT_TRUE(operation->runOperation());
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 2);
    // The operation and its view go before the comic they print is cleaned.
    operation.reset();
    comic->clean();
}

TEST(Printing, TheWindowMenuRunsTheDocumentsPageLayout)
{
    QTemporaryDir dir;
    // The path is static and outlives this test, so it points into the temporary directory here
    // and is reset at the end.
    PageLayout::setUserPageFormatsPath(dir.filePath(u"PageFormats.plist"_s));
    ComicDocument document;
    auto comic = makeModelObject<Comic>();
    document.setComic(comic);
    {
        // The inner scope destroys the window before the formats path is reset and the comic is
        // cleaned.
        ComicWindow window(&document);
        for (const QString& action : {u"printDocument:"_s, u"runPageLayout:"_s, u"runFYPageLayout:"_s,
                                      u"showAboutPanel:"_s, u"showPreferencesPanel:"_s, u"showMailingListSignup:"_s})
            EXPECT_NE(window.actionFor(action), nullptr) << action.toStdString();
        ASSERT_TRUE(window.performAction(u"runFYPageLayout:"_s));
        // The panel is found as a child of the window, so the menu action has to create it with
        // the window as its parent.
        auto* layout = window.findChild<PageLayout*>();
        ASSERT_NE(layout, nullptr);
        EXPECT_TRUE(layout->isVisible());
        layout->cancelPageLayout();
        QCoreApplication::processEvents();
    }
    PageLayout::setUserPageFormatsPath(QString());
    comic->clean();
}
