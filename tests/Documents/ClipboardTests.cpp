/*
 * Drives copy, cut, paste and duplicate on a document and checks which formats reach the
 * clipboard, when they are rendered and where the new elements land. Most tests build a Clip,
 * which sets up a comic without a window, select elements, run a command and look at what the
 * comic's element list gained since a count taken just before. The clipboard, the random source
 * for paste shifts and the maker of the multi-editor are shared by the process, so Clip resets
 * them when it goes. The last test runs the same commands through a real window's menu.
 */
#include "CommandsTestSupport.h"
#include "PackageTestSupport.h"

#include "Canvas/ComicPasteboard.h"
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicWindow.h"
#include "Documents/CopiedElements.h"
#include "Documents/Pasteboard.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Model/Caption.h"
#include "Model/Image.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RandomGenerator.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPdfDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The name under which the elements themselves appear among the system clipboard's formats, needed
// wherever a test looks at raw clipboard contents.
const QString ElementMime = ComicPasteboard::mimeTypeForType(FYElementPboardType);

// Picture data and files reach the document's picture adding, which the test records.
class ClipboardDocument : public ComicDocument
{
public:
    // Answers true but adds nothing, so the element count does not move when a picture is pasted.
    // Each entry is the extension and the byte count, for example "pdf 8" for the eight bytes of
    // "%PDF-1.4".
    bool addImageWithData(const QByteArray& data, Point point, Sheet*, const QString& extension) override
    {
        imageData.append(extension + u' ' + QString::number(data.size()));
        dataPoints.push_back(point);
        return true;
    }
    // Keeps just the path. Comparing this list with imageData shows whether a paste went by file
    // or by bytes.
    bool addImageAtPath(const QString& path, Point, Sheet*, bool) override
    {
        imagePaths.append(path);
        return true;
    }
    QStringList imageData;
    std::vector<Point> dataPoints;
    QStringList imagePaths;
};

// A document without a window on a comic of two sheets; pictures from the scratch folder.
struct Clip
{
    // Pass false to start on what an earlier Clip left on the clipboard, as when pasting from one
    // document into another.
    explicit Clip(bool clearClipboard = true)
    {
        link = std::make_shared<CommandsLink>();
        // Set before the document is made. The services are built without a window, and the
        // setting holds for all documents until the destructor withdraws it.
        ComicDocument::setMultiEditorMaker([](ComicDocument*) { return std::make_shared<EditorServices>(nullptr); });
        document = std::make_unique<ClipboardDocument>();
        document->setEditorLink(link);
        comic = makeModelObject<Comic>();
        document->setComic(comic);
        document->_connectComicWithDocumentAndView();
        // Connected before the sheets go in, so sounds from the setup are recorded too. They are
        // thrown away below, after settle() has delivered any still queued.
        QObject::connect(document.get(), &ComicDocument::soundRequested, [this](const QString& name) { sounds << name; });
        for (int i = 0; i < 2; ++i)
            comic->insertSheet(comic->newBlankOnePageSheet(), comic->countOfSheets());
        sheet = comic->sheetAtIndex(0);
        origin = sheet->frame().origin;
        settle();
        sounds.clear();
        if (clearClipboard)
            QGuiApplication::clipboard()->clear();
    }
    // The clipboard is emptied first, while the document that may own its data still exists. A
    // test may already have destroyed the document itself, hence the check. The comic is cleaned
    // after the document is gone, and the last event pass deals with what the teardown queued.
    ~Clip()
    {
        QGuiApplication::clipboard()->clear();
        ComicDocument::setPasteRandomSource({});
        if (document) {
            document->close();
            document.reset();
        }
        comic->clean();
        ComicDocument::setMultiEditorMaker({});
        QCoreApplication::processEvents();
    }
    // Runs the events twice, so that work queued by the first pass is also done before a test
    // looks at the result. The undo tests call it before and after undo().
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The default style for an element type named as in the stylesheet, such as "Image" or
    // "Caption".
    std::shared_ptr<StyleDef> styleFor(const QString& type) const
    {
        return comic->stylesheet()->styleWithName(StyleNameDefault, type);
    }
    // Frames relative to the sheet's frame origin.
    Rect at(float x, float y, float w, float h) const { return Rect(origin.x + x, origin.y + y, w, h); }
    // Builds an element and puts it in its container, the first sheet when none is given. The
    // frame is in the container's own coordinates, so elements on the sheet use at() while those
    // inside a panel are given plain rectangles.
    template <class T>
    std::shared_ptr<T> add(const Rect& frame, ElementContext* into = nullptr)
    {
        into = into ? into : sheet.get();
        // A plain Element is built without the comic, and its style is asked for by a fixed name.
        // The subclasses take the comic first, and their class name picks the style, so Panel gets
        // the "Panel" style.
        std::shared_ptr<T> element;
        if constexpr (std::is_same_v<T, Element>)
            element = makeModelObject<T>(frame, into, styleFor(u"Element"_s));
        else
            element = makeModelObject<T>(comic.get(), frame, into, styleFor(QString::fromLatin1(T::staticMetaObject.className())));
        element->setInitialized(true);
        // Both calls are needed: one puts the element into its container, the other into the
        // comic's flat list, which newSince() and the counts read.
        into->addElement(element);
        comic->addElement(element);
        return element;
    }
    // The counter gives each picture its own file, so two in one test do not overwrite each other.
    // The file is copied to the document's temporary folder before it is registered, and the
    // identifier returned is what ties the element to it.
    std::shared_ptr<Image> addImage(const Rect& frame, QColor colour, ElementContext* into = nullptr)
    {
        const QString source = writeTestPicture(scratch.path() + u"/picture-%1.png"_s.arg(pictures++), colour);
        const QString uuid = document->addImageResource(QUrl::fromLocalFile(document->_copyFileToTempFolder(source)));
        into = into ? into : sheet.get();
        auto image = makeModelObject<Image>(comic.get(), uuid, frame, into, styleFor(u"Image"_s));
        into->addElement(image);
        comic->addElement(image);
        return image;
    }
    void select(std::initializer_list<Element*> elements)
    {
        // The old selection is dropped first, then the document's own state change runs once for
        // each element in the order given.
        document->deselectAll();
        for (Element* e : elements)
            document->_changeFromState(document->_currentState(), 3, e);
    }
    // Relies on new elements being appended to the comic's list: everything from index count
    // onwards is new. Take the count right before the command, and never pass one larger than the
    // list.
    std::vector<std::shared_ptr<Element>> newSince(size_t count) const
    {
        const auto& all = comic->elements();
        return std::vector<std::shared_ptr<Element>>(all.begin() + qsizetype(count), all.end());
    }

    // Declared first and therefore destroyed last, after the document and the comic that use
    // pictures from it.
    QTemporaryDir scratch;
    RecordingAlerts alerts;
    std::shared_ptr<CommandsLink> link;
    std::unique_ptr<ClipboardDocument> document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<Sheet> sheet;
    Point origin;
    QStringList sounds;
    int pictures = 0;
};

// Compares red, green and blue separately and ignores alpha. With the usual tolerance, 255 against
// 231 still passes and 230 does not, which leaves room for rendering differences.
bool near(const QColor& a, const QColor& b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A random source that answers the values given, over and over.
std::function<std::uint32_t()> answers(std::vector<std::uint32_t> values)
{
    // The position is held by a shared pointer, so copies of the function continue one sequence
    // instead of each starting over. Two values a and b come out as a, b, a, b. The list must not
    // be empty, because its size is the divisor.
    auto next = std::make_shared<size_t>(0);
    return [values, next] { return values[(*next)++ % values.size()]; };
}

}  // namespace

// ---- Copy ----

TEST(Clipboard, CopyDeclaresTheElementTypeFirstAndRendersOnlyWhatIsAskedFor)
{
    Clip f;
    auto red = f.addImage(f.at(20, 20, 80, 60), Qt::red);
    auto blue = f.addImage(f.at(200, 100, 60, 80), Qt::blue);
    f.select({red.get(), blue.get()});
    f.document->copy();

    auto* data = Pasteboard::generalPasteboard().ownData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formats(), (QStringList{ElementMime, PDFPboardType, TIFFPboardType}));
    // The formats are promised but no request has been answered yet, so the copy itself rendered
    // nothing.
    EXPECT_EQ(data->provideRequests(), 0);
    EXPECT_FALSE(data->hasDataForType(PDFPboardType));
    EXPECT_EQ(f.document->lazyCopyElements().size(), 2u);
    EXPECT_EQ(f.document->copySourceContext(), f.sheet.get());

    // The elements as they are when asked for: the red one moved since the copy.
    red->setFrameOrigin(Point(f.origin.x + 30, f.origin.y + 20));
    const QByteArray pdf = QGuiApplication::clipboard()->mimeData()->data(PDFPboardType);
    EXPECT_EQ(data->provideRequests(), 1);
    // Declared before the reader because QPdfDocument goes on reading from the device after
    // load(); the buffer has to outlive it.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument reader;
    reader.load(&buffer);
    ASSERT_EQ(reader.status(), QPdfDocument::Status::Ready);
    ASSERT_EQ(reader.pageCount(), 1);
    // Red now starts at 30, 20 and blue ends at 260, 180, so the page is 230 by 160. A picture
    // taken at copy time would have been 240 wide.
    const QSizeF page = reader.pagePointSize(0);
    const QImage rendered = reader.render(0, page.toSize());
    // The page starts at the red element's left and top, ends at the blue one's right and bottom.
    EXPECT_NEAR(page.width(), 230, 2);
    EXPECT_NEAR(page.height(), 160, 2);
    // The two points are the centres of the pictures on the page. Red covers 80 by 60 from the
    // corner; blue starts at 170, 80, so its centre is at 200, 120.
    EXPECT_TRUE(near(rendered.pixelColor(40, 30), Qt::red)) << rendered.pixelColor(40, 30).name().toStdString();
    EXPECT_TRUE(near(rendered.pixelColor(200, 120), Qt::blue)) << rendered.pixelColor(200, 120).name().toStdString();

    const QByteArray tiff = data->data(TIFFPboardType);
    EXPECT_EQ(data->provideRequests(), 2);
    QBuffer tiffBuffer;
    tiffBuffer.setData(tiff);
    QImageReader tiffReader(&tiffBuffer, "tiff");
    const QImage picture = tiffReader.read();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(230, 160));
    EXPECT_TRUE(near(picture.pixelColor(40, 30), Qt::red));
    // This point lies between the pictures, right of red's edge at 80 and left of blue's at 170,
    // and must stay transparent instead of being filled with a page colour.
    EXPECT_EQ(picture.pixelColor(120, 140).alpha(), 0);
    // Asked again: nothing rendered anew.
    data->data(PDFPboardType);
    EXPECT_EQ(data->provideRequests(), 2);
}

TEST(Clipboard, NothingToDrawGivesTheQuestionMarkPicture)
{
    Clip f;
    // The local pointer keeps the element alive after it leaves the sheet, so the copy still knows
    // it but finds nothing to draw.
    auto element = f.add<Element>(f.at(10, 10, 40, 40));
    f.select({element.get()});
    f.document->copy();
    // Gone from its sheet before another program asks.
    f.sheet->deleteElement(element.get());
    // The expected picture is rendered at the image's own size, which the fallback has to match as
    // well.
    const QImage questionMark = DWImage::imageNamed(Image::MissingImageName)->nsImageWithSize(
        DWImage::imageNamed(Image::MissingImageName)->size());
    QImage picture;
    picture.loadFromData(QGuiApplication::clipboard()->mimeData()->data(TIFFPboardType), "tiff");
    ASSERT_EQ(picture.size(), questionMark.size());
    // The question mark's own pixels, not only its size.
    const QImage expected = questionMark.convertToFormat(QImage::Format_ARGB32);
    const QImage got = picture.convertToFormat(QImage::Format_ARGB32);
    // The visible count guards the comparison: two fully transparent pictures would agree
    // everywhere and prove nothing. A pixel counts as different when one of its channels, alpha
    // included, is off by more than 3.
    int differing = 0, visible = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = expected.pixel(x, y), b = got.pixel(x, y);
            visible += qAlpha(a) > 0;
            if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3
                || std::abs(qBlue(a) - qBlue(b)) > 3 || std::abs(qAlpha(a) - qAlpha(b)) > 3)
                ++differing;
        }
    EXPECT_GT(visible, 0);
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->data(PDFPboardType).isEmpty());
}

TEST(Clipboard, CutRendersThePicturesWhileTheElementsStillShow)
{
    Clip f;
    auto red = f.addImage(f.at(20, 20, 40, 30), Qt::red);
    f.select({red.get()});
    f.document->cut();
    // The elements are gone, yet both pictures are already there without having been asked for.
    // That differs from a plain copy, which waits for the request; after a cut there would be
    // nothing left to draw.
    EXPECT_TRUE(f.comic->elements().empty());
    auto* data = Pasteboard::generalPasteboard().ownData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasDataForType(PDFPboardType));
    EXPECT_TRUE(data->hasDataForType(TIFFPboardType));
    QImage picture;
    picture.loadFromData(data->data(TIFFPboardType), "tiff");
    // The size is that of the picture's frame alone, 40 by 30, and the sampled point is its
    // centre.
    ASSERT_EQ(picture.size(), QSize(40, 30));
    EXPECT_TRUE(near(picture.pixelColor(20, 15), Qt::red));
    // And it pastes back.
    f.document->paste();
    EXPECT_EQ(f.comic->elements().size(), 1u);
}

// ---- Paste ----

TEST(Clipboard, ElementsComeBeforePicturesAndPicturesBeforeText)
{
    Clip f;
    auto element = f.add<Element>(f.at(10, 10, 40, 40));
    f.select({element.get()});
    f.document->copy();
    // The same clipboard also holds a picture and text.
    Pasteboard::generalPasteboard().setData(QByteArray("II*\0", 4), TIFFPboardType);
    Pasteboard::generalPasteboard().setData("words", StringPboardType);
    // The base for the whole test: the element paste adds one, the picture and file pastes add
    // none because the document just records them, and the text at the end brings the total to two
    // more.
    const size_t before = f.comic->elements().size();
    f.document->paste();
    EXPECT_EQ(f.comic->elements().size(), before + 1);
    EXPECT_TRUE(f.document->imageData.isEmpty());

    // A picture and text from another program: the picture.
    auto* other = new QMimeData;
    QImage png(30, 20, QImage::Format_ARGB32);
    png.fill(Qt::green);
    other->setImageData(png);
    other->setText(u"words"_s);
    // The clipboard takes ownership of the object, so it is neither deleted here nor used again
    // after a later setMimeData().
    QGuiApplication::clipboard()->setMimeData(other);
    f.document->paste();
    ASSERT_EQ(f.document->imageData.size(), 1);
    // An image handed over by Qt arrives at the document as TIFF data. Its length depends on the
    // encoder, so just the start of the entry is checked, and the invalid point shows that no
    // position was given.
    EXPECT_TRUE(f.document->imageData.front().startsWith(u"tiff "_s));
    EXPECT_EQ(f.document->dataPoints.front(), kInvalidPoint);
    EXPECT_EQ(f.comic->elements().size(), before + 1);

    // PDF first among pictures; files before data.
    auto* pdf = new QMimeData;
    pdf->setData(PDFPboardType, "%PDF-1.4");
    pdf->setData(TIFFPboardType, "II*");
    QGuiApplication::clipboard()->setMimeData(pdf);
    f.document->paste();
    // "%PDF-1.4" has eight bytes. The TIFF data offered beside it leaves no entry.
    EXPECT_EQ(f.document->imageData.back(), u"pdf 8"_s);
    auto* files = new QMimeData;
    const QString file = writeTestPicture(f.scratch.path() + u"/file.png"_s, Qt::yellow);
    files->setUrls({QUrl::fromLocalFile(file)});
    files->setData(PDFPboardType, "%PDF-1.4");
    QGuiApplication::clipboard()->setMimeData(files);
    f.document->paste();
    EXPECT_EQ(f.document->imagePaths, QStringList{file});
    // Still the two entries from before: the PDF data that came along with the file was passed
    // over.
    EXPECT_EQ(f.document->imageData.size(), 2);

    // Text alone: a caption.
    QGuiApplication::clipboard()->setText(u"Hello there"_s);
    f.document->paste();
    ASSERT_EQ(f.comic->elements().size(), before + 2);
    EXPECT_TRUE(qobject_cast<Caption*>(f.comic->elements().back().get()));
}

TEST(Clipboard, BackIntoTheSourceContainerTheCopiesShiftByASeededAmount)
{
    Clip f;
    auto a = f.add<Element>(f.at(100, 100, 50, 40));
    // The union runs from 100 to 250 across and from 100 to 200 down, and the shift is measured
    // against that, not against each element.
    auto b = f.add<Element>(f.at(200, 180, 50, 20));  // together 150 x 100
    f.select({a.get(), b.get()});
    f.document->copy();
    // The largest draw shifts by a tenth, the smallest by minus a tenth.
    ComicDocument::setPasteRandomSource(answers({RandomGenerator::kMaxValue, 0}));
    // The first draw is for x and the second for y, so the highest value gives +15, a tenth of
    // 150, and zero gives -10, a tenth of 100.
    size_t count = f.comic->elements().size();
    f.document->paste();
    auto pasted = f.newSince(count);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_NEAR(pasted[0]->frame().origin.x, a->frame().origin.x + 15, 1e-3);
    EXPECT_NEAR(pasted[0]->frame().origin.y, a->frame().origin.y - 10, 1e-3);
    EXPECT_NEAR(pasted[1]->frame().origin.x, b->frame().origin.x + 15, 1e-3);
    EXPECT_NEAR(pasted[1]->frame().origin.y, b->frame().origin.y - 10, 1e-3);

    // Any seeded draw stays within a tenth each way; both copies move together.
    RandomGenerator seeded(7);
    ComicDocument::setPasteRandomSource([&] { return seeded.nextValue(); });
    for (int i = 0; i < 20; ++i) {
        // The originals are selected again each round because a paste selects its copies; without
        // this the next copy would start from shifted elements.
        f.select({a.get(), b.get()});
        f.document->copy();
        count = f.comic->elements().size();
        f.document->paste();
        pasted = f.newSince(count);
        ASSERT_EQ(pasted.size(), 2u);
        const float dx = pasted[0]->frame().origin.x - a->frame().origin.x;
        const float dy = pasted[0]->frame().origin.y - a->frame().origin.y;
        EXPECT_LE(std::abs(dx), 15.0f + 1e-3f);
        EXPECT_LE(std::abs(dy), 10.0f + 1e-3f);
        // Both copies must have moved by the same amount, which keeps their arrangement. The small
        // allowance is for float rounding.
        EXPECT_NEAR(pasted[1]->frame().origin.x - b->frame().origin.x, dx, 1e-3);
        EXPECT_NEAR(pasted[1]->frame().origin.y - b->frame().origin.y, dy, 1e-3);
    }
}

TEST(Clipboard, IntoAnotherContainerTheCopiesMoveJustInside)
{
    Clip f;
    auto panel = f.add<Panel>(f.at(50, 50, 150, 120));
    // Given in plain coordinates instead of through at(), because after the paste these same
    // numbers are read in the panel's space.
    auto far = f.add<Element>(Rect(400, 300, 40, 30));
    auto near_ = f.add<Element>(Rect(60, 40, 40, 30));
    // With the highest draw a random shift could not go unnoticed, so the exact frames below also
    // show that another container gets none.
    ComicDocument::setPasteRandomSource(answers({RandomGenerator::kMaxValue}));

    // Right of and below the panel's own space (0, 0, 150, 120): the right and bottom edges meet.
    f.select({far.get()});
    f.document->copy();
    f.select({panel.get()});
    size_t count = f.comic->elements().size();
    f.document->paste();
    auto pasted = f.newSince(count);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->context(), panel.get());
    // The right edges meet at 150 - 40 = 110 and the bottom edges at 120 - 30 = 90.
    EXPECT_EQ(pasted[0]->frame(), Rect(110, 90, 40, 30));

    // Meeting the panel's space: the coordinates stay.
    f.select({near_.get()});
    f.document->copy();
    f.select({panel.get()});
    count = f.comic->elements().size();
    f.document->paste();
    pasted = f.newSince(count);
    ASSERT_EQ(pasted.size(), 1u);
    // From 60, 40 the element overlaps the panel's 150 by 120 space, so its numbers are kept
    // although they now count from the panel's corner.
    EXPECT_EQ(pasted[0]->frame(), near_->frame());

    // Left of and above a container: the left and top edges meet.
    auto spread = f.comic->newBlankTwoPageSheet();
    f.comic->insertSheet(spread, f.comic->countOfSheets());
    const Rect frame = spread->frame();
    auto left = f.add<Element>(Rect(frame.origin.x - 300, frame.origin.y - 200, 40, 30), spread.get());
    f.select({left.get()});
    f.document->copy();
    f.document->deselectAll();
    // With no element selected, the chosen sheet is where the paste goes. It differs from the
    // two-page sheet copied from, so the copy is moved inside and not shifted at random.
    f.document->selectSheet(f.sheet.get());
    count = f.comic->elements().size();
    f.document->paste();
    pasted = f.newSince(count);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->context(), f.sheet.get());
    EXPECT_EQ(pasted[0]->frame().origin, f.sheet->frame().origin);
}

TEST(Clipboard, IntoASelectedPanelPicturesAreCentredAndContainersGoOnTheSheet)
{
    Clip f;
    auto target = f.add<Panel>(f.at(300, 300, 200, 160));
    auto picture = f.addImage(f.at(20, 20, 40, 30), Qt::red);
    auto after = f.add<Element>(f.at(500, 500, 20, 20));
    auto panel = f.add<Panel>(f.at(10, 400, 100, 100));
    // The middle element is listed after the picture on purpose: the checks below depend on a
    // picture having been pasted before it.
    f.select({picture.get(), after.get(), panel.get()});
    f.document->copy();
    f.select({target.get()});
    const size_t count = f.comic->elements().size();
    f.document->paste();
    const auto pasted = f.newSince(count);
    ASSERT_EQ(pasted.size(), 3u);
    // In copy order: the picture, the element, the panel.
    EXPECT_TRUE(pasted[0]->isImage());
    EXPECT_EQ(pasted[0]->context(), target.get());
    // Centred in the panel's space: (200 - 40) / 2 = 80 and (160 - 30) / 2 = 65.
    EXPECT_EQ(pasted[0]->frame(), Rect(80, 65, 40, 30));
    // No offset after a picture, though the copies lie outside the panel.
    EXPECT_EQ(pasted[1]->context(), target.get());
    EXPECT_EQ(pasted[1]->frame(), after->frame());
    EXPECT_TRUE(pasted[2]->isPanel());
    // A panel does not go into the selected panel but onto its sheet. That is the container it was
    // copied from, yet its frame is expected unchanged, without a random shift.
    EXPECT_EQ(pasted[2]->context(), f.sheet.get());
    EXPECT_EQ(pasted[2]->frame(), panel->frame());
    // Several pasted: all selected, with the editor of several.
    EXPECT_EQ(f.document->selectedObjects(), pasted);
    EXPECT_TRUE(f.document->editorIsMultiEditor());
    // The same picture: this document's own, not copied again.
    EXPECT_EQ(static_cast<Image*>(pasted[0].get())->imageID(), picture->imageID());
}

TEST(Clipboard, APastedContainerListsWhatItHoldsAtAnyDepth)
{
    Clip f;
    auto outer = f.add<Panel>(f.at(20, 20, 300, 300));
    // Inner frames count from the corner of the panel around them, so they are plain rectangles.
    auto inner = f.add<Panel>(Rect(10, 10, 200, 200), outer.get());
    auto deepest = f.add<Element>(Rect(5, 5, 40, 40), inner.get());
    f.settle();
    // Just the outer panel is selected; the other two must come along as its contents.
    f.select({outer.get()});
    f.document->copy();
    const size_t count = f.comic->elements().size();
    f.document->paste();
    const auto pasted = f.newSince(count);
    // The comic lists elements of every depth side by side, so a pasted container has to enter its
    // contents there too, and each must point to this comic.
    ASSERT_EQ(pasted.size(), 3u);
    for (const auto& element : pasted)
        EXPECT_EQ(element->comic(), f.comic.get());
    EXPECT_TRUE(f.comic->validate());
    // Undo takes all three away again.
    f.settle();
    // The count returns to its old value only if the undo also takes out the nested elements, not
    // just the outer panel.
    f.document->undoManager()->undo();
    f.settle();
    EXPECT_EQ(f.comic->elements().size(), count);
}

TEST(Clipboard, OnePastedElementIsEditedAloneAndAPasteIsOneUndoStep)
{
    Clip f;
    auto a = f.add<Element>(f.at(10, 10, 40, 40));
    auto b = f.add<Element>(f.at(60, 10, 40, 40));
    f.select({a.get()});
    f.document->copy();
    // Two elements are selected before one is pasted, so the document has to switch from the
    // editor for several to the single element's own.
    f.select({a.get(), b.get()});
    size_t count = f.comic->elements().size();
    f.document->paste();
    auto pasted = f.newSince(count);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(f.document->selectedObjects(), pasted);
    EXPECT_FALSE(f.document->editorIsMultiEditor());
    EXPECT_EQ(f.document->editor(), pasted[0]->editor());
    // Finishes the first paste's pending work before the second begins, so the undo further down
    // concerns the second paste alone.
    f.settle();

    f.select({a.get(), b.get()});
    f.document->copy();
    count = f.comic->elements().size();
    f.document->paste();
    ASSERT_EQ(f.newSince(count).size(), 2u);
    f.settle();
    // One undo has to remove both copies. If each were a step of its own, one would remain.
    f.document->undoManager()->undo();
    f.settle();
    EXPECT_EQ(f.comic->elements().size(), count);
}

TEST(Clipboard, TextBecomesACaptionCentredOnTheUsableFrameAndNeverLeftOfIt)
{
    Clip f;
    QGuiApplication::clipboard()->setText(u"Hi"_s);
    f.document->pasteAsPlainText();
    ASSERT_EQ(f.comic->elements().size(), 1u);
    auto* caption = qobject_cast<Caption*>(f.comic->elements().back().get());
    ASSERT_TRUE(caption);
    const Rect usable = f.sheet->usableFrame();
    // Half a unit is allowed each way, so the caption may sit on rounded coordinates.
    EXPECT_NEAR(MidX(caption->frame()), MidX(usable), 0.5);
    EXPECT_NEAR(MidY(caption->frame()), MidY(usable), 0.5);
    EXPECT_EQ(caption->style(), f.styleFor(u"Caption"_s));
    EXPECT_TRUE(f.sounds.contains(u"Caption"_s));

    // A caption wider than the usable frame starts at its left edge.
    QGuiApplication::clipboard()->setText(QString(3000, u'W'));
    f.document->pasteAsPlainText();
    auto* wide = qobject_cast<Caption*>(f.comic->elements().back().get());
    ASSERT_TRUE(wide);
    // Centring alone would push the left edge of so wide a caption outside the usable frame, so
    // this tests the limit on that side. The right side may run over.
    EXPECT_GE(MinX(wide->frame()), MinX(usable) - 1e-3f);

    // No text at all: a beep and the logged line, nothing added.
    LogCapture log;
    Pasteboard& named = Pasteboard::pasteboardWithName(u"clipboard-test"_s);
    // The type is announced with neither data nor owner, so reading it yields nothing. A named
    // pasteboard keeps this apart from the system clipboard.
    named.declareTypes({StringPboardType}, nullptr, nullptr);
    EXPECT_FALSE(f.document->_readStringDataFromPasteboard(named));
    EXPECT_TRUE(log.contains(u"empty pasteboard buffer"_s));
    // The two captions from earlier in the test are still the only elements.
    EXPECT_EQ(f.comic->elements().size(), 2u);
    named.clearContents();
}

// ---- Duplicate ----

TEST(Clipboard, DuplicateLeavesTheClipboardAloneAndPlaysEachClassSound)
{
    Clip f;
    auto picture = f.addImage(f.at(20, 20, 40, 30), Qt::red);
    auto panel = f.add<Panel>(f.at(100, 100, 100, 100));
    QGuiApplication::clipboard()->setText(u"the user's"_s);
    f.select({picture.get(), panel.get()});
    // Building and selecting elements may have played sounds, and the list compared below must
    // hold those of the duplicate alone.
    f.sounds.clear();
    size_t count = f.comic->elements().size();
    f.document->duplicate();
    EXPECT_EQ(f.newSince(count).size(), 2u);
    // The user's text survives and no element data has joined it, so the copies did not pass
    // through the system clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"the user's"_s);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(ElementMime));
    EXPECT_EQ(f.sounds, (QStringList{u"Image"_s, u"Panel"_s}));

    // The option-drag duplicate: its own pasteboard, "duplicate" for each, shifted at random.
    ComicDocument::setPasteRandomSource(answers({RandomGenerator::kMaxValue, RandomGenerator::kMaxValue}));
    f.select({picture.get(), panel.get()});
    f.sounds.clear();
    count = f.comic->elements().size();
    f.document->_duplicateSelectionWithRandomize(true);
    const auto dragged = f.newSince(count);
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(f.sounds, (QStringList{u"duplicate"_s, u"duplicate"_s}));
    // Only the direction is checked here: the highest draw must move the copy to the right. The
    // exact amounts are covered by the paste test above.
    EXPECT_GT(dragged[0]->frame().origin.x, picture->frame().origin.x);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"the user's"_s);
}

// ---- Between documents ----

TEST(Clipboard, CopyCloseAndPasteIntoAnotherDocumentKeepsThePictures)
{
    // Held by pointer so that the source can be torn down in the middle of the test, while the
    // target document is still in use.
    auto source = std::make_unique<Clip>();
    auto picture = source->addImage(source->at(20, 20, 40, 30), Qt::red);
    // Noted while the store can still answer; after the close it serves to show that the source's
    // file is really gone.
    const QString sourceFile = source->document->imageStore().urlForEntry(picture->imageID()).toLocalFile();
    source->select({picture.get()});
    source->document->copy();
    auto* data = Pasteboard::generalPasteboard().ownData();
    ASSERT_TRUE(data);
    // The source document goes (its own clipboard clearing is left out here).
    source->document->close();
    // A closing document can no longer answer requests, so it has to render the promised formats
    // beforehand and give up its ownership of the data.
    EXPECT_EQ(data->owner(), nullptr);
    EXPECT_TRUE(data->hasDataForType(PDFPboardType));
    EXPECT_TRUE(data->hasDataForType(TIFFPboardType));
    source->document.reset();
    // With the file deleted, the paste below can succeed only from a copy of the picture that the
    // clipboard holds.
    EXPECT_FALSE(QFileInfo::exists(sourceFile));

    // Passing false matters here, since the default would empty the clipboard before the paste.
    Clip target(false);
    target.document->paste();
    ASSERT_EQ(target.comic->elements().size(), 1u);
    auto* pasted = qobject_cast<Image*>(target.comic->elements().front().get());
    ASSERT_TRUE(pasted);
    const QString file = target.document->imageStore().urlForEntry(pasted->imageID()).toLocalFile();
    ASSERT_FALSE(file.isEmpty());
    QImage image(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(near(image.pixelColor(5, 5), Qt::red));
    // The picture must live in the target's own folder, so that it does not depend on the
    // clipboard keeping its copy.
    EXPECT_TRUE(file.startsWith(target.document->tempFolder()));
    // The clipboard's copy of the picture is kept for later pastes.
    ASSERT_TRUE(data->elementArchive().objectCount() > 0);
    QGuiApplication::clipboard()->clear();
    // Left until now because the fixture's destructor clears the clipboard, which would have taken
    // the data away before the paste.
    source.reset();
}

TEST(Clipboard, TheByteFormPastesInAnotherCopyOfTheProgramAndForeignDataPastesNothing)
{
    Clip f;
    auto a = f.add<Element>(f.at(10, 10, 40, 40));
    auto b = f.add<Element>(f.at(80, 10, 30, 40));
    f.select({a.get(), b.get()});
    f.document->copy();
    // What another program reading the clipboard gets.
    const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(ElementMime);
    ASSERT_FALSE(bytes.isEmpty());

    // The new object carries the bytes and nothing else, so the paste must decode them and cannot
    // fall back on the objects of the copy made in this process.
    auto* foreign = new QMimeData;
    foreign->setData(ElementMime, bytes);
    QGuiApplication::clipboard()->setMimeData(foreign);
    size_t count = f.comic->elements().size();
    f.document->paste();
    auto pasted = f.newSince(count);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->frame().size, a->frame().size);
    EXPECT_EQ(pasted[1]->frame().size, b->frame().size);

    // Data that is not a list of elements: nothing, with a logged line.
    const QByteArray sheetArchive = [&] {
        // The prefix is set before the archive is written. The result is a well-formed archive,
        // but its root is a sheet where a list of copied elements is expected.
        DWXMLArchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
        return DWXMLArchiver::archivedDataWithRootObject(f.sheet.get());
    }();
    const QByteArray emptyList = [&] {
        // The right kind of root with nothing in it, so decoding works and yet there is nothing to
        // paste.
        CopiedElements none({}, {});
        DWXMLArchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
        return DWXMLArchiver::archivedDataWithRootObject(&none);
    }();
    // Four ways to fail: bytes that are no archive, the wrong root object, an empty list and no
    // bytes at all. Each gets its own log capture, so a line from an earlier round cannot satisfy
    // a later one.
    for (const QByteArray& hostile : {QByteArray("not an archive"), sheetArchive, emptyList, QByteArray()}) {
        LogCapture log;
        auto* data = new QMimeData;
        data->setData(ElementMime, hostile);
        QGuiApplication::clipboard()->setMimeData(data);
        count = f.comic->elements().size();
        f.document->paste();
        EXPECT_EQ(f.comic->elements().size(), count);
        EXPECT_TRUE(log.contains(u"nothing is pasted"_s)) << hostile.left(40).toStdString();
    }
}

// ---- The window's menu ----

TEST(ClipboardWindow, TheEditMenuCopiesAndPastesAndTheRendersUseTheCanvas)
{
    QTemporaryDir scratch;
    const QString blank = scratch.path() + u"/Blank.fyntpl"_s;
    ASSERT_TRUE(BlankTemplate::write(blank));
    // Empty actions keep the comic chooser from appearing during the test. They are shared by the
    // application and are reset at the end.
    AppController::setComicChooserActions([] {}, [] {});
    RecordingAlerts alerts;
    auto document = std::make_unique<ComicDocument>();
    ASSERT_TRUE(document->openURL(QUrl::fromLocalFile(blank)));
    // Pictures may still be being restored when openURL() returns, so the window is not built
    // until that is done.
    document->waitForPictureRestore();
    {
        // The inner block ends the window's life before the document is closed, because the window
        // was built on a plain pointer to that document.
        ComicWindow window(document.get());
        window.resize(900, 700);
        window.windowControllerDidLoadNib();
        Comic& comic = *document->comic();
        auto sheet = comic.sheetAtIndex(0);
        const Point o = sheet->frame().origin;
        auto style = comic.stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s);
        auto panel = makeModelObject<Panel>(&comic, Rect(o.x + 40, o.y + 40, 200, 150), sheet.get(), style);
        document->_addElement(panel);
        // Lets the window take in the new panel before it is selected.
        QCoreApplication::processEvents();
        document->_changeFromState(document->_currentState(), 1, panel.get());
        for (const QString& action : {u"cut:"_s, u"copy:"_s, u"paste:"_s, u"pasteAsPlainText:"_s, u"duplicate:"_s,
                                      u"saveDocumentAsTemplate:"_s})
            ASSERT_NE(window.actionFor(action), nullptr) << action.toStdString();
        // The menu is brought up to date by events after the selection changes, so these have to
        // run before the enabled state is read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.actionFor(u"copy:"_s)->isEnabled());
        const qsizetype before = comic.countOfElements();
        EXPECT_TRUE(window.performAction(u"copy:"_s));
        EXPECT_TRUE(window.performAction(u"paste:"_s));
        EXPECT_EQ(comic.countOfElements(), before + 1);
        EXPECT_TRUE(window.performAction(u"duplicate:"_s));
        // One more from the duplicate on top of the paste. The clipboard is untouched by it, so
        // the picture read next still comes from the copy command.
        EXPECT_EQ(comic.countOfElements(), before + 2);
        QImage picture;
        picture.loadFromData(QGuiApplication::clipboard()->mimeData()->data(TIFFPboardType), "tiff");
        // Lower bounds, not exact sizes: the panel's frame is 200 by 150, and what the canvas
        // draws for it may reach beyond the frame.
        EXPECT_GE(picture.width(), 200);
        EXPECT_GE(picture.height(), 150);
        window.close();
    }
    document->close();
    QGuiApplication::clipboard()->clear();
    AppController::setComicChooserActions({}, {});
}
