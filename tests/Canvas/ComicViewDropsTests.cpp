// Drags over the canvas and what each kind of drop hands the document.
#include "Canvas/ComicPasteboard.h"
#include "Canvas/ComicViewEventsSupport.h"

#include "Model/Image.h"
#include "Platform/Core/Bundle.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A canvas with two sheets side by side, which lets the tests tell apart the sheets that a drop
// can land on. drop() plays a whole drag, entering and dropping at one point.
struct DropFixture : EventCanvasFixture
{
    DropFixture()
    {
        first = document.addSheet(Size(612, 792));
        second = document.addSheet(Size(612, 792));
        settle();
    }
    // Drops the data at the canvas point through Qt's drop event; whether it was taken.
    bool drop(QMimeData* data, Point at)
    {
        // Qt's events carry viewport positions, while the tests think in canvas points.
        const QPointF position = QPointF(viewportPoint(at));
        // Qt hands a drop only to the widget that took the drag when it entered.
        QDragEnterEvent enter(position.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDropEvent event(position, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &event);
        return event.isAccepted();
    }
    std::shared_ptr<Sheet> first;
    std::shared_ptr<Sheet> second;
};

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The drag events take a bare pointer, so the caller keeps the returned data alive until the drop
// is over.
std::unique_ptr<QMimeData> filesData(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

}  // namespace

TEST(ComicViewDrops, FilesAddOnlyTheirPicturesWithThePropsFlag)
{
    // Files below this folder are to be marked as props.
    const QString props = Bundle::mainBundle().resourcePath() + u"/props"_qs;
    struct Case
    {
        const char* name;
        QStringList paths;
        bool accepted;
        QStringList added;
        std::vector<bool> isProp;
    };
    // The test creates none of these files. Text files and names without an extension drop out,
    // and a drop with no picture left is refused. The last path begins with the props folder's
    // path but leads out of it, so comparing the beginning of the text would not be enough.
    const std::vector<Case> cases{
        {"no pictures", {u"/tmp/notes.txt"_qs, u"/tmp/readme"_qs}, false, {}, {}},
        {"mixed", {u"/tmp/a.png"_qs, u"/tmp/b.txt"_qs, u"/tmp/c.jpg"_qs}, true, {u"/tmp/a.png"_qs, u"/tmp/c.jpg"_qs},
         {false, false}},
        {"prop", {props + u"/hat.png"_qs}, true, {props + u"/hat.png"_qs}, {true}},
        {"climbing out of the props", {props + u"/../hat.png"_qs}, true, {props + u"/../hat.png"_qs}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropFixture f;
        // Keyboard focus can only be seen in an active window. It is taken away first, so that
        // having it afterwards is due to the drop.
        f.view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.view));
        f.view.clearFocus();
        const Point at(f.view._originXOfSheetAtIndex(1) + 100, 200);
        auto data = filesData(c.paths);
        EXPECT_EQ(f.drop(data.get(), at), c.accepted);
        // Stops here on a wrong count, since the loop uses the same index for the expected lists.
        ASSERT_EQ(f.document.drops.size(), size_t(c.added.size()));
        for (size_t i = 0; i < f.document.drops.size(); ++i) {
            const EventDocument::Drop& d = f.document.drops[i];
            EXPECT_EQ(d.what, u"path"_qs);
            EXPECT_EQ(d.path, c.added[qsizetype(i)]);
            EXPECT_EQ(d.isProp, c.isProp[i]);
            EXPECT_EQ(d.sheet, f.second.get());
            EXPECT_EQ(d.point, f.view.convertPointToSheet(at, f.second.get()));
        }
        // An accepted drop gives the canvas the focus, a refused one leaves it alone.
        EXPECT_EQ(f.view.hasFocus(), c.accepted);
    }
}

// PDF and TIFF bytes go to the document as they are; other bitmap formats are read and written
// again as TIFF. The test drops one solid picture in several encodings and compares either the
// bytes or the pixels.
TEST(ComicViewDrops, PictureDataArrivesAsPdfOrTiff)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(20, 140, 60));
    const QByteArray png = encoded(picture, "PNG");
    const QByteArray jpeg = encoded(picture, "JPEG");
    const QByteArray tiff = encoded(picture, "TIFF");
    // Just a header and a comment line, not a complete document: the bytes only have to arrive
    // unchanged.
    const QByteArray pdf("%PDF-1.4\n% a page\n");
    struct Case
    {
        const char* name;
        QString type;
        QByteArray bytes;
        QString extension;
        bool passedUnchanged;
    };
    const std::vector<Case> cases{
        {"pdf", u"application/pdf"_qs, pdf, u"pdf"_qs, true},
        {"tiff", u"image/tiff"_qs, tiff, u"tiff"_qs, true},
        {"png", u"image/png"_qs, png, u"tiff"_qs, false},
        {"jpeg", u"image/jpeg"_qs, jpeg, u"tiff"_qs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropFixture f;
        auto data = std::make_unique<QMimeData>();
        data->setData(c.type, c.bytes);
        const Point at(150, 300);
        EXPECT_TRUE(f.drop(data.get(), at));
        ASSERT_EQ(f.document.drops.size(), 1u);
        const EventDocument::Drop& d = f.document.drops[0];
        EXPECT_EQ(d.what, u"data"_qs);
        EXPECT_EQ(d.extension, c.extension);
        EXPECT_EQ(d.sheet, f.first.get());
        EXPECT_EQ(d.point, f.view.convertPointToSheet(at, f.first.get()));
        if (c.passedUnchanged) {
            EXPECT_EQ(d.data, c.bytes);
            continue;
        }
        // Bitmaps become LZW-compressed TIFF showing the same picture.
        QBuffer buffer(const_cast<QByteArray*>(&d.data));
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), "tiff");
        const QImage read = reader.read();
        ASSERT_EQ(read.size(), picture.size());
        // No pixel may differ by more than 3, which leaves room for the small losses of JPEG.
        EXPECT_LE(countDifferingPixels(read, picture, 3), 0);
        // Without compression the picture needs 120 x 80 x 3 = 28800 bytes. The limit is a quarter
        // of that, 7200, so uncompressed TIFF would fail.
        EXPECT_LT(d.data.size(), 120 * 80 * 3 / 4);
    }
    // Data nobody reads adds nothing.
    DropFixture f;
    auto broken = std::make_unique<QMimeData>();
    broken->setData(u"image/png"_qs, QByteArray("not a picture"));
    // The type is one the canvas takes, but its bytes cannot be read as a picture, so the drop is
    // refused at the end.
    EXPECT_FALSE(f.drop(broken.get(), Point(150, 300)));
    EXPECT_TRUE(f.document.drops.empty());
}

TEST(ComicViewDrops, PrototypesAreCentredOnTheDropPoint)
{
    DropFixture f;
    const float x1 = f.view._originXOfSheetAtIndex(1);
    const Point at(x1 + 100, 200);
    const Point inSheet = f.view.convertPointToSheet(at, f.second.get());
    // Covers the drop point, so the document should be told that the prototype fell on this
    // element.
    auto under = f.document.addElement(f.second.get(), Rect(inSheet.x - 20, inSheet.y - 20, 60, 60), Qt::blue);
    auto prototype = makeModelObject<Element>(Rect(0, 0, 40, 30), nullptr, f.document.style());
    prototype->setInitialized(true);
    auto data = std::make_unique<QMimeData>();
    ComicPasteboard::writePrototypeElement(data.get(), prototype.get());
    EXPECT_TRUE(f.drop(data.get(), at));
    ASSERT_EQ(f.document.drops.size(), 1u);
    const EventDocument::Drop& d = f.document.drops[0];
    EXPECT_EQ(d.what, u"prototype"_qs);
    EXPECT_EQ(d.sheet, f.second.get());
    EXPECT_EQ(d.over, under.get());
    ASSERT_TRUE(d.element);
    // Half the prototype's size is taken from the drop point in the sheet: 40 / 2 = 20 across and
    // 30 / 2 = 15 down. The prototype's own origin plays no part.
    EXPECT_EQ(d.frame, Rect(inSheet.x - 20, inSheet.y - 15, 40, 30));

    // A photo gets its frame and is added as it is.
    auto photo = makeModelObject<Image>(Rect(0, 0, 50, 20), nullptr, f.document.style());
    auto photoData = std::make_unique<QMimeData>();
    ComicPasteboard::writePrototypeElement(photoData.get(), photo.get());
    EXPECT_TRUE(f.drop(photoData.get(), Point(100, 100)));
    ASSERT_EQ(f.document.drops.size(), 2u);
    // An Image is handed over by another route than the plain element above, which arrived as a
    // prototype.
    EXPECT_EQ(f.document.drops[1].what, u"element"_qs);
    EXPECT_EQ(f.document.drops[1].sheet, f.first.get());
    const Point photoPoint = f.view.convertPointToSheet(Point(100, 100), f.first.get());
    // Centred in the same way, with 50 / 2 = 25 and 20 / 2 = 10, but here the frame is already set
    // on the element itself.
    EXPECT_EQ(f.document.drops[1].element->frame(), Rect(photoPoint.x - 25, photoPoint.y - 10, 50, 20));
}

TEST(ComicViewDrops, ThemeAndLayoutSheetsGoByTheSheetUnderThePoint)
{
    DropFixture f;
    const Point onSecond(f.view._originXOfSheetAtIndex(1) + 100, 200);
    auto theme = std::make_unique<QMimeData>();
    ComicPasteboard::writeThemeSheetIndexes(theme.get(), {0, 3, 4});
    EXPECT_TRUE(f.drop(theme.get(), onSecond));
    auto layout = std::make_unique<QMimeData>();
    ComicPasteboard::writeLayoutSheets(layout.get(), {f.first});
    EXPECT_TRUE(f.drop(layout.get(), onSecond));
    ASSERT_EQ(f.document.drops.size(), 2u);
    EXPECT_EQ(f.document.drops[0].what, u"theme"_qs);
    EXPECT_EQ(f.document.drops[0].indexes, (QList<int>{0, 3, 4}));
    // Both drops land on the second sheet, whose index is 1. Theme sheets get index 2, the place
    // after it, while the layout gets index 1, the sheet itself.
    EXPECT_EQ(f.document.drops[0].index, 2);
    EXPECT_EQ(f.document.drops[1].what, u"layout"_qs);
    EXPECT_EQ(f.document.drops[1].sheetCount, 1u);
    EXPECT_EQ(f.document.drops[1].index, 1);

    // Broken private data adds nothing.
    auto broken = std::make_unique<QMimeData>();
    // The first number is readable and the second is not; the list is refused as a whole and not
    // cut down to its good part.
    broken->setData(ComicPasteboard::mimeTypeForType(FYThemeSheetIndexesPboardType), "1,x");
    EXPECT_FALSE(f.drop(broken.get(), onSecond));
    EXPECT_EQ(f.document.drops.size(), 2u);
}

// Qt repeats move events even while the mouse rests. The canvas keeps the document's answer for a
// position and asks again when the position changes or a new drag begins; dragAsks counts the
// questions.
TEST(ComicViewDrops, AStillDragAsksOnceAndANewDragAsksAgain)
{
    DropFixture f;
    const Point inSheet = f.view.convertPointToSheet(Point(70, 70), f.first.get());
    // Reaches from 20 units before the point to 40 beyond it, so the small move below stays over
    // the same element.
    auto element = f.document.addElement(f.first.get(), Rect(inSheet.x - 20, inSheet.y - 20, 60, 60), Qt::red);
    auto data = filesData({u"/tmp/a.png"_qs});
    const QPointF at = QPointF(f.viewportPoint(Point(70, 70)));
    QWidget* vp = f.view.viewport();
    auto enter = [&] {
        // Copy and move are both offered, so that either answer of the document can be passed on.
        QDragEnterEvent event(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &event);
        return event.isAccepted();
    };
    auto move = [&](QPointF position) {
        QDragMoveEvent event(position.toPoint(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                             Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &event);
        // A refused move is reported as IgnoreAction, whatever action the event still holds.
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    };
    EXPECT_TRUE(enter());
    EXPECT_EQ(move(at), Qt::CopyAction);
    EXPECT_EQ(move(at), Qt::CopyAction);
    // Entering and two moves at one spot make one question; the second move is answered from the
    // first.
    EXPECT_EQ(f.document.dragAsks, 1);
    EXPECT_EQ(f.document.dragSheet, f.first.get());
    EXPECT_EQ(f.document.dragOver, element.get());
    f.document.dragAnswer = Qt::IgnoreAction;
    // Three pixels are enough for a new question, which picks up the changed answer.
    EXPECT_EQ(move(at + QPointF(3, 0)), Qt::IgnoreAction);
    EXPECT_EQ(f.document.dragAsks, 2);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(vp, &leave);

    // A new drag at the spot the last one answered for is asked again.
    f.document.dragAnswer = Qt::MoveAction;
    EXPECT_TRUE(enter());
    EXPECT_EQ(move(at + QPointF(3, 0)), Qt::MoveAction);
    // The position is the one last answered with IgnoreAction, so an answer kept from the earlier
    // drag would show here. Only one question was added, so entering alone asks nothing.
    EXPECT_EQ(f.document.dragAsks, 3);

    // Data the canvas does not take is refused at the door.
    QMimeData text;
    text.setText(u"words"_qs);
    QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &refused);
    EXPECT_FALSE(refused.isAccepted());
}
