// The photo's editor and the image-editing mode: a first edit becomes a new package in the
// comic's temporary folder (numbered when the name is taken), a re-edit rewrites its package in
// place and keeps the resource, Cancel changes nothing, the button's place, and a PDF picture
// that cannot be edited.
#include "Canvas/ComicView.h"
#include "Canvas/ElementEditor.h"
#include "Documents/ComicDocument.h"
#include "Documents/DocumentCanvasSupport.h"
#include "Documents/DocumentsTestSupport.h"
#include "Foundation/DWImage.h"
#include "Foundation/DWNixelImageRep.h"
#include "Foundation/DWSound.h"
#include "Model/Comic.h"
#include "Model/Image.h"
#include "Model/ModelTestSupport.h"
#include "Model/Sheet.h"
#include "Nixel/IFDocument.h"
#include "Nixel/ImageEditor.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A sound player that makes no noise and only counts its starts. DWSound takes ownership of the
// player, so the count lives outside, behind a pointer, where a test can still read it. The int
// must outlive every sound built on this player.
class CountingPlayer : public DWSoundPlayer
{
public:
    explicit CountingPlayer(int* plays) : _plays(plays) {}
    // The count rises before the comparison, so even the first call, from 0 to 1, reports a
    // successful start.
    bool play() override { return ++*_plays > 0; }
    bool pause() override { return false; }
    bool resume() override { return false; }
    bool stop() override { return true; }
    bool isPlaying() const override { return false; }

private:
    int* _plays;
};

// Puts one comic with a single sheet on a canvas, with the editors registered and both editor
// sounds replaced by counters. Editors, sounds, modal runner and preference are shared by the
// whole process, so the constructor sets them up and the destructor must undo them, or the next
// test would inherit them.
struct EditFixture
{
    EditFixture()
    {
        ElementEditor::registerEditors();
        ImageEditor::registerEditor();
        // The sounds are counted through play(), so the preference is switched on rather than left
        // to whatever the defaults hold.
        UserDefaults::standardUserDefaults().setBool(true, PlaySoundsPreference);
        ImageEditor::setSoundsForTesting(std::make_shared<DWSound>(std::make_unique<CountingPlayer>(&donePlays)),
                                         std::make_shared<DWSound>(std::make_unique<CountingPlayer>(&cancelPlays)));
        comic = makeModelObject<Comic>();
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 600, 500), style);
        comic->insertSheet(sheet, 0);
        view = std::make_unique<ComicView>(nullptr, 72);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(700, 600);
        view->show();
        showComicOnCanvas(document, comic, *view);
    }
    // The runner goes first because a test's lambda may hold references to that test's locals, and
    // the sounds go because their players point at the counters below. The comic leaves the canvas
    // while the view and the document still exist.
    ~EditFixture()
    {
        ImageEditor::setModalRunnerForTesting({});
        ImageEditor::setSoundsForTesting(nullptr, nullptr);
        UserDefaults::standardUserDefaults().removeObjectForKey(PlaySoundsPreference);
        takeComicOffCanvas(document, *comic);
        EditorServices::unregisterFactory(u"Image"_s);
        EditorServices::unregisterFactory(u"Element"_s);
        EditorServices::unregisterFactory(u"GroupElement"_s);
        // Events already queued are delivered now, before the members they may concern are
        // destroyed.
        QCoreApplication::processEvents();
    }
    // A photo on the sheet from a picture file of the size.
    Image* addPhoto(const QString& name, QSize size)
    {
        const QString path = files.filePath(name);
        // The PDF branch draws its own page and ignores the size, which is why a caller may pass
        // an empty QSize.
        if (name.endsWith(u".pdf"_s)) {
            QPdfWriter writer(path);
            QPainter painter(&writer);
            painter.fillRect(QRect(0, 0, 100, 100), Qt::blue);
        } else {
            QImage image(size, QImage::Format_ARGB32);
            image.fill(Qt::red);
            // 2835 dots per metre times 0.0254 is about 72 dots per inch, so a picture of 80 by 40
            // pixels measures about 80 by 40 points.
            image.setDotsPerMeterX(2835);
            image.setDotsPerMeterY(2835);
            EXPECT_TRUE(image.save(path));
        }
        EXPECT_TRUE(document.addImageAtPath(path, Point(300, 250), sheet.get(), false));
        // Finds the new photo by skipping the one returned before. When nothing was added to an
        // empty sheet, the result stays null, which the tests check first.
        for (const auto& element : sheet->elements())
            if (auto* photo = qobject_cast<Image*>(element.get()); photo && photo != last)
                last = photo;
        return last;
    }
    // Null when the photo's editor is of another class. The pointer is borrowed, so the tests
    // fetch it again after an edit.
    ImageEditor* editorOf(Image* photo) const { return dynamic_cast<ImageEditor*>(photo->editor().get()); }

    // Members are destroyed in reverse order: the view goes before the sheet, the comic and the
    // document, and the folder with the picture files goes last.
    QTemporaryDir files;
    ComicDocument document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<Sheet> sheet;
    std::unique_ptr<ComicView> view;
    Image* last = nullptr;
    int donePlays = 0;
    int cancelPlays = 0;
};

}  // namespace

TEST(ImageEditor, AFirstEditBecomesANumberedPackageAndAReEditKeepsItsResource)
{
    EditFixture f;
    RecordingAlerts alerts(0);
    Image* photo = f.addPhoto(u"photo.png"_s, QSize(80, 40));
    ASSERT_NE(photo, nullptr);
    ImageEditor* editor = f.editorOf(photo);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->canOpenInNixel());
    // The plain name is taken: the first free numbered one is used.
    QDir(f.document.tempFolder()).mkpath(u"nixel.nixel"_s);
    const QString firstID = photo->imageID();
    QStringList openedOn;
    // Stands in for the modal window and finishes at once, so the whole edit is over when
    // openInNixel returns. A first edit has no file URL yet and records the input picture; a
    // re-edit records the package it was opened on.
    ImageEditor::setModalRunnerForTesting([&](IFDocument& document, ImageEditor& e) {
        openedOn << (document.fileURL().isEmpty() ? document.inputImageURL() : document.fileURL());
        e.nixelDone(&document);
    });
    ASSERT_TRUE(editor->openInNixel());
    EXPECT_TRUE(alerts.requests.isEmpty());
    const QString package = QDir(f.document.tempFolder()).filePath(u"nixel-1.nixel"_s);
    // A bare folder of that name would not be enough; the data file inside shows that the package
    // was really written.
    EXPECT_TRUE(QFileInfo(package + u"/nixel.dat"_s).isFile());
    EXPECT_NE(photo->imageID(), firstID);
    const QString editedID = photo->imageID();
    ASSERT_TRUE(photo->image());
    EXPECT_NE(qobject_cast<DWNixelImageRep*>(photo->image()->imageRep().get()), nullptr);
    EXPECT_EQ(f.donePlays, 1);

    // Again: opened on the package, written over it, the same resource.
    editor = f.editorOf(photo);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->openInNixel());
    // Two entries show that the runner ran once per edit, and make back() the re-edit.
    ASSERT_EQ(openedOn.size(), 2);
    EXPECT_EQ(QFileInfo(openedOn.back()).absoluteFilePath(), QFileInfo(package).absoluteFilePath());
    EXPECT_EQ(photo->imageID(), editedID);
    EXPECT_EQ(f.donePlays, 2);
    EXPECT_EQ(f.cancelPlays, 0);
}

TEST(ImageEditor, CancelLeavesEverythingAndAFailedWriteTellsTheUser)
{
    EditFixture f;
    RecordingAlerts alerts(0);
    Image* photo = f.addPhoto(u"photo.png"_s, QSize(80, 40));
    ASSERT_NE(photo, nullptr);
    const QString id = photo->imageID();
    const Rect frame = photo->frame();
    // Listed after the photo was added, so a later difference can come only from editing.
    const QStringList before = QDir(f.document.tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ImageEditor::setModalRunnerForTesting([](IFDocument& document, ImageEditor& e) { e.nixelCancelled(&document); });
    ASSERT_TRUE(f.editorOf(photo)->openInNixel());
    EXPECT_EQ(photo->imageID(), id);
    EXPECT_EQ(photo->frame(), frame);
    EXPECT_EQ(f.cancelPlays, 1);
    EXPECT_EQ(f.donePlays, 0);
    EXPECT_EQ(QDir(f.document.tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    // Done with a failing write: an alert, the photo untouched, no package.
    ImageEditor::setModalRunnerForTesting([](IFDocument& document, ImageEditor& e) { e.nixelDone(&document); });
    IFDocument::setFailTIFFWritesForTesting(true);
    // The call still returns true: it reports that the editor was opened, not that the result was
    // saved. The failure reaches the user through the alert alone.
    ASSERT_TRUE(f.editorOf(photo)->openInNixel());
    IFDocument::setFailTIFFWritesForTesting(false);
    EXPECT_EQ(alerts.identifiers(), QStringList{u"NixelSaveFailed"_s});
    EXPECT_EQ(photo->imageID(), id);
    EXPECT_EQ(QDir(f.document.tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(f.donePlays, 0);
}

TEST(ImageEditor, TheButtonSitsOffTheTopRightHandleAtEveryZoom)
{
    EditFixture f;
    Image* photo = f.addPhoto(u"photo.png"_s, QSize(80, 40));
    ASSERT_NE(photo, nullptr);
    ImageEditor* editor = f.editorOf(photo);
    ASSERT_NE(editor, nullptr);
    for (float factor : {1.0f, 2.0f}) {
        f.view->zoomViewByFactor(factor, Point(300, 250));
        const EditorHandle* button = editor->_editorHandleWithID(ImageEditor::kNixelHandle);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->level(), ImageEditor::kNixelHandleLevel);
        // The qualified call uses the base class's geometry and skips any override, giving the
        // plain resize handle from which the button's place is measured.
        const Rect corner = editor->Editor::_rectForHandle(editor->_editorHandleWithID(Editor::kResizeTopRight));
        const Rect r = editor->_rectForHandle(button);
        // Half the button plus the gap separates the two centres. If the scaling were one to one,
        // that would be 22 / 2 + 7 = 18 to the right and 18 less in y.
        const Size size = f.view->scaleSizeToScreen(Size(22, 22));
        const Size offset = f.view->scaleSizeToScreen(Size(7, 7));
        EXPECT_NEAR(r.size.width, size.width, 0.01);
        EXPECT_NEAR(MidX(r), MidX(corner) + size.width / 2 + offset.width, 0.01) << factor;
        EXPECT_NEAR(MidY(r), MidY(corner) - size.height / 2 - offset.height, 0.01) << factor;
        // The button lies outside the corner handle, so the redraw area has to reach out to it or
        // parts of it could stay undrawn or be left behind.
        EXPECT_TRUE(ContainsRect(editor->calcRedrawRect(), r));
    }
}

TEST(ImageEditor, APDFPictureHasNoButtonAndCannotBeOpened)
{
    EditFixture f;
    Image* photo = f.addPhoto(u"page.pdf"_s, QSize());
    ASSERT_NE(photo, nullptr);
    ImageEditor* editor = f.editorOf(photo);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->canOpenInNixel());
    EXPECT_FALSE(editor->openInNixel());
    // The handle can still be looked up, but its empty rectangle leaves nothing to draw or click.
    EXPECT_TRUE(IsEmptyRect(editor->_rectForHandle(editor->_editorHandleWithID(ImageEditor::kNixelHandle))));
    // The menu asks the document, not the editor, so this second way in is checked separately.
    EXPECT_FALSE(f.document.validateMenuItem(u"editImageInNixel:"_s).enabled);
}
