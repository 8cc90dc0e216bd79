// The image-source panel: the picture browser over fixture folders, the camera over a fake
// source (corrections, freezing, the drag of the shown frame, cameras plugged in and out, the
// "videoCamera" setting, the alerts of a camera that fails) and the limits of its split view.
#include "../Documents/DocumentsTestSupport.h"
#include "FakeCameraSource.h"

#include "Canvas/ComicView.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Documents/PaneSplitView.h"
#include "Kit/DWSegmentedControl.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Starters/FYNPhotosView.h"
#include "Starters/ImageSourceCaptureView.h"
#include "Starters/ImageSourceController.h"
#include "Starters/PictureFolderModel.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the image-source panel with simulated clicks and painting, and checks what it shows, logs
// and hands to a drag. In the camera tests a click on the Camera segment opens and starts a fake
// device, the test pushes frames, a worker corrects them, and the preview image is read once the
// worker is done. The controller owns the fake source, while the fixture keeps a plain pointer to
// it for pushing frames and reading recorded calls. The browser tests paint a view over a
// temporary folder, since painting is what requests thumbnails.
const CameraDevice kCameraA{u"cam-a"_s, u"Camera A"_s};
const CameraDevice kCameraB{u"cam-b"_s, u"Camera B"_s};

QImage solidFrame(QColor colour, QSize size = {64, 48})
{
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(colour);
    return frame;
}

// A click in the middle of the segment's visible part (the last one's frame runs past the end).
void clickSegment(DWSegmentedControl* control, int segment)
{
    const QRectF frame = control->segmentFrameForSegment(segment, QRectF(control->rect()).adjusted(1, 1, -1, -1));
    // Without the limit, the middle of the last segment would be taken from its full frame. In a
    // control 200 wide, a frame from 100 to 210 is cut at 199, and the click goes to about x 150.
    const qreal right = std::min(frame.right(), qreal(control->rect().width() - 1));
    QTest::mouseClick(control, Qt::LeftButton, {}, QPointF((frame.left() + right) / 2, control->rect().height() / 2.0).toPoint());
}

bool sameColour(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The panel in a window of its own, on a fake camera source.
class CameraFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        UserDefaults::standardUserDefaults().removeObjectForKey(VideoCameraPreference);
        // The picture browser lists only the scratch folder.
        UserDefaults::standardUserDefaults().setObject(QVariantList{scratch.path()}, PictureFoldersPreference);
    }

    // The controller goes first, as it was given a pointer to the host. It owns the fake source
    // too, so camera must not be used after this.
    void TearDown() override
    {
        controller.reset();
        host.reset();
        UserDefaults::standardUserDefaults().removeObjectForKey(VideoCameraPreference);
        UserDefaults::standardUserDefaults().removeObjectForKey(PictureFoldersPreference);
    }

    void make(QList<CameraDevice> devices)
    {
        auto source = std::make_unique<FakeCameraSource>(std::move(devices));
        // Taken before the move, after which the controller owns the source; the pointer is good
        // until the controller is reset.
        camera = source.get();
        host = std::make_unique<QWidget>();
        host->setLayout(new QVBoxLayout);
        host->resize(300, 420);
        controller = std::make_unique<ImageSourceController>(host.get(), nullptr, std::move(source));
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    // A frame through the camera and the correction worker to the preview.
    void push(const QImage& frame)
    {
        // The fake drops the frame unless it is running. The correction is done by a worker, so
        // the wait is what makes lastPreviewImage() current for the next check.
        camera->push(frame);
        controller->waitForFrames();
    }

    QTemporaryDir scratch;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<ImageSourceController> controller;
    FakeCameraSource* camera = nullptr;
};

TEST(ImageSourceCorrection, TheCorrectionsAsPixels)
{
    struct Case
    {
        const char* name;
        float brightness, contrast, saturation, whitePoint;
        QColor in, expected;
    };
    // The sums work in the range 0 to 1. Brightness adds: 102/255 + 0.2 = 0.6, which is 153.
    // Contrast spreads around 0.5: 0.6 becomes 0.5 + 0.1 * 2 = 0.7, about 179. A white point is a
    // hue as a part of a turn; for white, the channels away from that hue fall to 0.8, which is
    // 204. An invalid expected colour asks for a grey of no fixed value.
    const Case cases[] = {
        {"neutral", 0, 1, 1, ImageSourceController::kNoWhitePoint, QColor(12, 200, 99), QColor(12, 200, 99)},
        {"brighter", 0.2f, 1, 1, ImageSourceController::kNoWhitePoint, QColor(102, 102, 102), QColor(153, 153, 153)},
        {"more contrast", 0, 2, 1, ImageSourceController::kNoWhitePoint, QColor(153, 153, 153), QColor(179, 179, 179)},
        {"no saturation is grey", 0, 1, 0, ImageSourceController::kNoWhitePoint, QColor(255, 0, 0), QColor()},
        {"white point of hue 0", 0, 1, 1, 0.0f, QColor(255, 255, 255), QColor(255, 204, 204)},
        {"white point of hue 1/3", 0, 1, 1, 1.0f / 3, QColor(255, 255, 255), QColor(204, 255, 204)},
    };
    ImageSourceController controller(nullptr, nullptr, std::make_unique<FakeCameraSource>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setBrightness(c.brightness);
        controller.setContrast(c.contrast);
        controller.setSaturation(c.saturation);
        controller.setWhitePoint(c.whitePoint);
        // The top half in the colour, the bottom half black: the picture keeps its way up.
        QImage frame = solidFrame(Qt::black, {40, 30});
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 40; ++x)
                frame.setPixelColor(x, y, c.in);
        const QImage corrected = controller._doColorCorrection(frame);
        ASSERT_EQ(corrected.size(), frame.size());
        const QColor top = corrected.pixelColor(20, 5);
        if (c.expected.isValid()) {
            EXPECT_TRUE(sameColour(top, c.expected)) << top.name().toStdString();
        } else {
            // Grey means equal channels, so the pixel is compared with a grey made of its own red;
            // the bound below rules out black, which would pass too.
            EXPECT_TRUE(sameColour(top, QColor(top.red(), top.red(), top.red()), 1)) << top.name().toStdString();
            EXPECT_GT(top.red(), 20);
        }
        // Neutral settings must leave the whole picture identical, not just close in colour at one
        // point.
        if (std::string(c.name) == "neutral") {
            EXPECT_EQ(corrected, frame);
        }
        // Row 25 lies in the black half. Brightness 0.2 lifts black to about 51, under the limit
        // of 60; the other cases leave it black. A picture turned upside down would show the
        // bright colour here.
        EXPECT_LT(corrected.pixelColor(20, 25).lightness(), c.brightness > 0 ? 60 : 5);
    }
}

TEST_F(CameraFixture, AFrozenFrameStaysWhileNewOnesArriveAndIsWhatADragCarries)
{
    make({kCameraA});
    clickSegment(controller->segmentedControl(), ImageSourceController::Camera);
    ASSERT_EQ(controller->mode(), ImageSourceController::Camera);
    EXPECT_EQ(camera->openDevice(), kCameraA.id);
    EXPECT_TRUE(controller->captureView()->isVisible());

    push(solidFrame(Qt::red));
    EXPECT_EQ(controller->lastPreviewImage().pixelColor(3, 3), QColor(Qt::red));
    // The preview shows it.
    const QImage shown = controller->captureView()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(controller->videoPreviewBounds().center()), QColor(Qt::red));

    QTest::mouseClick(controller->freezeButton(), Qt::LeftButton);
    EXPECT_TRUE(controller->isFrozen());
    EXPECT_EQ(controller->freezeButton()->text(), controller->freezeButtonTitle());
    EXPECT_EQ(controller->freezeButton()->text(), u"Unfreeze"_s);
    // The fake keeps running while the panel is frozen, so this frame does arrive; the check is
    // that it does not replace the red one.
    push(solidFrame(Qt::blue));
    EXPECT_EQ(controller->lastPreviewImage().pixelColor(3, 3), QColor(Qt::red));

    // The drag carries the frozen frame as TIFF, and only that.
    std::unique_ptr<QMimeData> data(ImageSourceCaptureView::mimeDataForFrame(controller->lastPreviewImage()));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formats(), QStringList{u"image/tiff"_s});
    QByteArray bytes = data->data(u"image/tiff"_s);
    // The buffer reads from bytes, which must outlive it; QImageReader opens the buffer itself.
    // Decoding needs Qt's TIFF image plug-in.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "tiff");
    const QImage dropped = reader.read();
    ASSERT_FALSE(dropped.isNull());
    EXPECT_EQ(dropped.size(), QSize(64, 48));
    EXPECT_EQ(dropped.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_TRUE(ComicView::canAcceptDrop(data.get()));
    // Its drag picture is the frame at half opacity.
    const QImage picture = controller->captureView()->dragPictureForFrame(controller->lastPreviewImage());
    EXPECT_NEAR(qAlpha(picture.pixel(5, 5)), 128, 2);

    // Unfrozen, the live picture comes back.
    QTest::mouseClick(controller->freezeButton(), Qt::LeftButton);
    EXPECT_EQ(controller->freezeButton()->text(), u"Freeze"_s);
    push(solidFrame(Qt::green));
    EXPECT_EQ(controller->lastPreviewImage().pixelColor(3, 3), QColor(Qt::green));
}

TEST_F(CameraFixture, GoingToThePicturesAndBackUnfreezesAndStartsAfresh)
{
    make({kCameraA});
    clickSegment(controller->segmentedControl(), ImageSourceController::Camera);
    push(solidFrame(Qt::red));
    controller->setBrightness(0.5f);
    QTest::mouseClick(controller->freezeButton(), Qt::LeftButton);
    ASSERT_TRUE(controller->isFrozen());

    clickSegment(controller->segmentedControl(), ImageSourceController::Photos);
    EXPECT_EQ(controller->mode(), ImageSourceController::Photos);
    EXPECT_FALSE(controller->isFrozen());
    EXPECT_FALSE(camera->running);
    EXPECT_TRUE(camera->openDevice().isEmpty());
    EXPECT_TRUE(controller->photosView()->isVisible());
    EXPECT_FALSE(controller->captureView()->isVisible());

    clickSegment(controller->segmentedControl(), ImageSourceController::Camera);
    EXPECT_EQ(controller->freezeButton()->text(), u"Freeze"_s);
    EXPECT_FLOAT_EQ(controller->brightness(), 0.0f);
    EXPECT_TRUE(camera->running);
    // Compared exactly, so this also shows that the brightness is gone from the correction: 0.5
    // would have lifted the red and green of this blue to about 128.
    push(solidFrame(Qt::blue));
    EXPECT_EQ(controller->lastPreviewImage().pixelColor(3, 3), QColor(Qt::blue));
}

TEST_F(CameraFixture, TheCameraSegmentFollowsTheCamerasAttached)
{
    make({});
    EXPECT_FALSE(controller->cameraSegmentEnabled());
    EXPECT_EQ(controller->cameraStatusLabel()->text(), u"No camera connected"_s);
    clickSegment(controller->segmentedControl(), ImageSourceController::Camera);
    EXPECT_EQ(controller->mode(), ImageSourceController::Photos);
    EXPECT_EQ(controller->segmentedControl()->selectedSegment(), ImageSourceController::Photos);
    // The click on the disabled segment must not even try the camera: the fake records an attempt
    // to open, refused or not.
    EXPECT_TRUE(camera->calls.isEmpty());

    // Plugged in: the segment comes on; pulled out while in use: the camera stops cleanly and
    // the panel goes back to the pictures.
    camera->setDevices({kCameraA});
    EXPECT_TRUE(controller->cameraSegmentEnabled());
    EXPECT_TRUE(controller->cameraStatusLabel()->text().isEmpty());
    clickSegment(controller->segmentedControl(), ImageSourceController::Camera);
    ASSERT_TRUE(camera->running);
    push(solidFrame(Qt::red));
    // Capture begins before the unplugging, since setDevices() does its work within the call: it
    // stops the camera, reports the failure and then announces the new list.
    LogCapture log;
    camera->setDevices({});
    EXPECT_FALSE(camera->running);
    EXPECT_EQ(controller->mode(), ImageSourceController::Photos);
    EXPECT_FALSE(controller->cameraSegmentEnabled());
    EXPECT_TRUE(log.contains(u"camera stopped"_s));
    // Frames still on their way are not taken.
    camera->running = true;
    // The fake was marked running by hand, as push() would otherwise drop the frame before the
    // panel could turn it down. The null image also shows that the earlier red frame was cleared.
    push(solidFrame(Qt::blue));
    EXPECT_TRUE(controller->lastPreviewImage().isNull());
}

TEST_F(CameraFixture, TheSettingSwitchesTheCameraOnlyWhileTheCameraShows)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setString(kCameraA.id, VideoCameraPreference);
    make({kCameraA, kCameraB});
    clickSegment(controller->segmentedControl(), ImageSourceController::Camera);
    EXPECT_EQ(camera->openDevice(), kCameraA.id);

    defaults.setString(kCameraB.id, VideoCameraPreference);
    // The panel may learn of the changed setting through the event loop, so the loop gets a turn
    // before the check.
    QTest::qWait(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(camera->openDevice(), kCameraB.id);
    EXPECT_TRUE(camera->running);

    clickSegment(controller->segmentedControl(), ImageSourceController::Photos);
    // Leaving the camera records a stop for cam-b; clearing it makes the later empty list speak
    // for the setting change alone.
    camera->calls.clear();
    defaults.setString(kCameraA.id, VideoCameraPreference);
    QCoreApplication::processEvents();
    EXPECT_TRUE(camera->calls.isEmpty());
    EXPECT_TRUE(camera->openDevice().isEmpty());

    clickSegment(controller->segmentedControl(), ImageSourceController::Camera);
    EXPECT_EQ(camera->openDevice(), kCameraA.id);

    // A setting naming no attached camera selects none.
    clickSegment(controller->segmentedControl(), ImageSourceController::Photos);
    defaults.setString(u"gone"_s, VideoCameraPreference);
    clickSegment(controller->segmentedControl(), ImageSourceController::Camera);
    // Both cameras are still attached, yet neither is taken as a substitute; the panel shows a
    // message instead.
    EXPECT_TRUE(camera->openDevice().isEmpty());
    EXPECT_FALSE(controller->captureView()->message().isEmpty());
}

TEST_F(CameraFixture, ACameraThatFailsShowsTheAlertAndLogs)
{
    struct Case
    {
        const char* name;
        bool refuseOpen;
        QString alert;
        QString line;
    };
    // The last part of each log line is the fake's own error text: "busy" comes from open() for a
    // listed but refused camera, "no session" from start().
    const Case cases[] = {
        {"cannot open", true, u"NoOpenVideo"_s, u"unable to open camera: cam-a, 0, busy"_s},
        {"cannot start", false, u"NoStartVideo"_s, u"unable to start video session: capture session, cam-a, 0, no session"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({kCameraA});
        (c.refuseOpen ? camera->refuseOpen : camera->refuseStart).insert(kCameraA.id);
        RecordingAlerts alerts;
        LogCapture log;
        clickSegment(controller->segmentedControl(), ImageSourceController::Camera);
        EXPECT_EQ(alerts.identifiers(), QStringList{c.alert});
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests.front().messageText, u"There is a problem with the camera."_s);
        EXPECT_EQ(alerts.requests.front().buttons, QStringList{u"OK"_s});
        EXPECT_TRUE(log.contains(c.line)) << log.lines().join(u'\n').toStdString();
        // The panel stays on the camera, without a picture, the camera closed.
        EXPECT_EQ(controller->mode(), ImageSourceController::Camera);
        EXPECT_FALSE(controller->isCameraRunning());
        // In the second case open() has succeeded, so an empty id here means the camera was closed
        // again after start() failed.
        EXPECT_TRUE(camera->openDevice().isEmpty());
        EXPECT_FALSE(controller->captureView()->message().isEmpty());
        // make() assigns a new host while an old controller would still hold the former one, so
        // both go here, controller first.
        controller.reset();
        host.reset();
    }
}

TEST(ImageSourceSplit, TheDividerKeepsRoomOnBothSides)
{
    struct Case
    {
        int height;
        int proposed;
        int expected;   // -1: the far limit, 800 - 275 - the handle
    };
    // At a height of 800 the near limit is 115: 50 is pushed up to it, 115 is accepted as it is,
    // and 400 moves freely. 700 and 790 both pass the far limit of 525 less the handle and end at
    // the same place.
    const Case cases[] = {{800, 50, 115}, {800, 115, 115}, {800, 400, 400}, {800, 700, -1}, {800, 790, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.proposed);
        PaneSplitView split(Qt::Vertical);
        auto* above = new QWidget;
        auto* host = new QWidget;
        host->setLayout(new QVBoxLayout);
        split.addWidget(above);
        split.addWidget(host);
        split.resize(200, c.height);
        split.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
        ImageSourceController controller(host, nullptr, std::make_unique<FakeCameraSource>());
        EXPECT_EQ(split.delegate(), &controller);
        split.dragDivider(0, c.proposed);
        const int far = c.height - ImageSourceController::kMinimumAfter - split.handleWidth();
        EXPECT_EQ(split.dividerPosition(0), c.expected < 0 ? far : c.expected);
        EXPECT_TRUE(controller.canCollapseSubview(split, host));
        // clean() has to take the controller out of the split, which would otherwise keep a
        // pointer to a controller that is destroyed before it at the end of the pass.
        controller.clean();
        EXPECT_EQ(split.delegate(), nullptr);
    }
}

// ---- The picture browser ----

void writePicture(const QString& path, QColor colour, QSize size = {300, 200})
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // The format follows the extension of the path, so the JPEG files lose a little colour
    // accuracy and need a looser comparison later.
    ASSERT_TRUE(image.save(path));
}

TEST(PictureBrowser, ListsAFolderByNameAndDragsFileURLsOut)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writePicture(folder.filePath(u"photo10.png"_s), Qt::red);
    writePicture(folder.filePath(u"photo2.jpg"_s), Qt::green);
    writePicture(folder.filePath(u"Photo1.JPG"_s), Qt::blue);
    QFile notes(folder.filePath(u"notes.txt"_s));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    writePicture(folder.filePath(u"inner/deeper/x.png"_s), Qt::white);
    QDir().mkpath(folder.filePath(u"inner/another"_s));

    // The given folder comes first, then its subfolders, each parent before its children and
    // siblings by name. The missing folder leaves no entry.
    EXPECT_EQ(FYNPhotosView::sourceFolders({folder.path(), folder.filePath(u"missing"_s)}),
              (QStringList{folder.path(), folder.filePath(u"inner"_s), folder.filePath(u"inner/another"_s),
                           folder.filePath(u"inner/deeper"_s)}));

    FYNPhotosView view;
    view.resize(300, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.chooseFolder(folder.path());
    PictureFolderModel* model = view.model();
    // Case is ignored and digits count as numbers, so 2 comes before 10; a plain text sort would
    // put photo10 before photo2. The text file and the subfolder are left out.
    EXPECT_EQ(model->files(), (QStringList{u"Photo1.JPG"_s, u"photo2.jpg"_s, u"photo10.png"_s}));
    EXPECT_TRUE(view.statusText().isEmpty());

    // Painting asks for the thumbnails of what shows; they come from the workers.
    view.photoGrid()->viewport()->grab();
    model->waitForDecodes();
    // The workers being done may not be enough, as a result can reach the model through the event
    // loop; qWaitFor() keeps that running for up to 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->hasThumbnailAtRow(0) && model->hasThumbnailAtRow(2); }, 5000));
    const QImage thumbnail = model->thumbnailAtRow(0, false);
    // The 300 by 200 picture is scaled to a width of 96: 200 * 96 / 300 = 64, so the proportions
    // stay.
    EXPECT_EQ(thumbnail.size(), QSize(96, 64));
    EXPECT_TRUE(sameColour(thumbnail.pixelColor(40, 30), Qt::blue, 8));
    // One request for each of the three pictures: reading a thumbnail that is already there must
    // not ask for it again.
    EXPECT_EQ(model->decodeRequestCount(), 3);

    // A drag carries the files, in the grid's order, which the canvas takes.
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(2, 0), model->index(0, 0)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(folder.filePath(u"Photo1.JPG"_s)),
                                         QUrl::fromLocalFile(folder.filePath(u"photo10.png"_s))}));
    EXPECT_TRUE(ComicView::canAcceptDrop(data.get()));

    view.chooseFolder(folder.filePath(u"inner/another"_s));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(view.statusText(), u"No pictures in this folder."_s);
}

TEST(PictureBrowser, OnlyThePicturesShownAreDecoded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (int i = 0; i < 200; ++i)
        writePicture(folder.filePath(u"p%1.png"_s.arg(i, 3, 10, QChar(u'0'))), Qt::gray, {20, 20});
    FYNPhotosView view;
    view.resize(300, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.chooseFolder(folder.path());
    EXPECT_EQ(view.model()->rowCount(), 200);
    view.photoGrid()->viewport()->grab();
    view.model()->waitForDecodes();
    QCoreApplication::processEvents();
    // Guards the limit below, which would also hold if painting asked for nothing.
    EXPECT_GT(view.model()->decodeRequestCount(), 0);
    // A view of 300 by 300 shows a fraction of the 200 pictures, so a count near 200 would mean
    // the whole folder is being decoded.
    EXPECT_LT(view.model()->decodeRequestCount(), 100);
}

}
