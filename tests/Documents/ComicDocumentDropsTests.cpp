// Drops on a real canvas driven by a real document: the feedback of a balloon drag, prototypes
// dropped as elements or as bubbles of a balloon, pictures from files and data placed on sheets
// and in panels, the add-or-replace question, and the files pictures are written to.
#include "Canvas/ComicPasteboard.h"
#include "Canvas/ComicView.h"
#include "Canvas/CompoundEditor.h"
#include "Canvas/ElementEditor.h"
#include "Documents/ComicDocument.h"
#include "Documents/DocumentCanvasSupport.h"
#include "Documents/DocumentsTestSupport.h"
#include "Documents/FloatingDragPicture.h"
#include "Model/Balloon.h"
#include "Model/Caption.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Image.h"
#include "Model/ModelTestSupport.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Model/TextPart.h"
#include "Platform/Core/Log.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

using namespace Qt::StringLiterals;

namespace {

// A 600 by 500 sheet shown in a somewhat larger view, with helpers that put elements on it. The
// document and the canvas are the real ones, so a drop runs through the same calls as in the
// program.
struct DropFixture
{
    DropFixture()
    {
        // Editor factories are registered for the whole process, and several tests look at the
        // editors of what they drop. The destructor unregisters the two names again so that later
        // tests start without them.
        ElementEditor::registerEditors();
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
    ~DropFixture()
    {
        // Ends a drag that a failed assertion may have left open, before the comic leaves the
        // canvas the drag refers to.
        document.draggingEnded();
        takeComicOffCanvas(document, *comic);
        EditorServices::unregisterFactory(u"Element"_s);
        EditorServices::unregisterFactory(u"GroupElement"_s);
        QCoreApplication::processEvents();
    }
    std::shared_ptr<StyleDef> style(const QString& type)
    {
        return comic->stylesheet()->styleWithName(StyleNameDefault, type);
    }
    // An element is entered twice: in the sheet, which gives its place and stacking, and in the
    // comic's own list. Tests count and look up elements in both, so a helper that skipped one
    // would upset them.
    std::shared_ptr<Panel> addPanel(const Rect& frame)
    {
        auto panel = makeModelObject<Panel>(comic.get(), frame, sheet.get(), style(u"Panel"_s));
        sheet->addElement(panel);
        comic->addElement(panel);
        return panel;
    }
    // The style type is the class name from Qt's meta-object, so addCompound<Caption> asks for the
    // "Caption" style. T therefore needs its own meta-object; without one it would report the name
    // of its base class.
    template <class T>
    std::shared_ptr<T> addCompound(const Rect& frame)
    {
        auto element = makeModelObject<T>(frame, sheet.get(), style(QString::fromLatin1(T::staticMetaObject.className())));
        element->setInitialized(true);
        sheet->addElement(element);
        comic->addElement(element);
        return element;
    }
    // A picture file of the size, in the test's folder.
    QString picture(const QString& name, QSize size, QColor color = Qt::red)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        // 72 dots per inch: a pixel is a point.
        image.setDotsPerMeterX(2835);
        // 2835 dots per metre times 0.0254 is 72.009 dots per inch, so a 40 pixel picture measures
        // a hair under 40 points. Frames of pictures are compared with a tolerance for that
        // reason.
        image.setDotsPerMeterY(2835);
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Looks at the direct children of the context and keeps their stacking order, so back() is the
    // topmost picture. Pictures inside a panel do not turn up when the sheet is asked.
    std::vector<std::shared_ptr<Element>> imagesIn(ElementContext* context) const
    {
        std::vector<std::shared_ptr<Element>> images;
        for (const auto& element : context->elements())
            if (element->isImage())
                images.push_back(element);
        return images;
    }
    // Listing system entries as well brings in dangling links, which the plain file filter leaves
    // out. Sorting by name gives the tests a fixed order to compare with.
    QStringList dataFiles()
    {
        QDir folder(document.tempFolder());
        return folder.entryList({u"imagedata-*"_s}, QDir::Files | QDir::System, QDir::Name);
    }

    // Declared first and so destroyed last: the folder and its pictures are removed after the
    // view, the document and the comic are gone.
    QTemporaryDir files;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<Sheet> sheet;
    ComicDocument document;
    std::unique_ptr<ComicView> view;
};

// Each origin and size component may differ by less than half a point, which absorbs float
// rounding and the slightly inexact resolution of the test pictures.
bool nearlyEqual(const Rect& a, const Rect& b)
{
    return std::abs(a.origin.x - b.origin.x) < 0.5f && std::abs(a.origin.y - b.origin.y) < 0.5f
           && std::abs(a.size.width - b.size.width) < 0.5f && std::abs(a.size.height - b.size.height) < 0.5f;
}

}  // namespace

// ---- Drag feedback ----

TEST(ComicDocumentDrops, ABalloonDragShowsTheShapeOverBalloonsSwitchingOnlyWhenTheElementChanges)
{
    DropFixture f;
    auto balloon = f.addCompound<Balloon>(Rect(40, 40, 160, 100));
    auto panel = f.addPanel(Rect(300, 40, 200, 150));
    auto prototype = makeModelObject<Balloon>(Rect(0, 0, 120, 80), f.sheet.get(), f.style(u"Balloon"_s));
    QMimeData data;
    ComicPasteboard::writePrototypeElement(&data, prototype.get());
    // The event keeps a pointer to the mime data, so the data must outlive it. One event serves
    // every step, as the element under the pointer is passed separately.
    QDragMoveEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});

    f.document.draggingEntered(&event);
    struct Step
    {
        Element* over;
        bool icon;
        int switches;
    };
    // The count rises when the picture changes and not with every move: entering the balloon makes
    // 1, a second move over it stays at 1, the panel makes 2, the balloon again 3 and the empty
    // sheet 4.
    const std::vector<Step> steps{{balloon.get(), true, 1}, {balloon.get(), true, 1}, {panel.get(), false, 2},
                                  {panel.get(), false, 2},  {balloon.get(), true, 3}, {nullptr, false, 4}};
    for (const Step& step : steps) {
        // The copy action is offered even over the empty sheet: the element under the pointer
        // changes the picture, not whether the drag is taken.
        EXPECT_EQ(f.document.draggingUpdated(&event, f.sheet.get(), step.over), Qt::CopyAction);
        EXPECT_EQ(f.document.dragShowsBalloonIcon(), step.icon);
        EXPECT_EQ(f.document.dragImageSwitches(), step.switches);
    }
    // Brings the balloon's shape back before the drag ends, so that the next drag would show it if
    // ending left anything behind.
    f.document.draggingUpdated(&event, f.sheet.get(), balloon.get());
    EXPECT_TRUE(f.document.dragShowsBalloonIcon());
    f.document.draggingEnded();

    // The next drag carries a panel: it starts afresh and never shows the balloon's shape.
    auto panelPrototype = makeModelObject<Panel>(f.comic.get(), Rect(0, 0, 100, 66), f.sheet.get(), f.style(u"Panel"_s));
    QMimeData other;
    ComicPasteboard::writePrototypeElement(&other, panelPrototype.get());
    QDragMoveEvent second(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, {});
    f.document.draggingEntered(&second);
    // Read after the drag has entered, so the comparison holds whether or not entering sets the
    // count back.
    const int switches = f.document.dragImageSwitches();
    f.document.draggingUpdated(&second, f.sheet.get(), balloon.get());
    EXPECT_FALSE(f.document.dragShowsBalloonIcon());
    EXPECT_EQ(f.document.dragImageSwitches(), switches);
    f.document.draggingEnded();
    // The prototypes were put neither on the sheet nor in the comic, so the test cleans them
    // itself.
    prototype->clean();
    panelPrototype->clean();
}

// A drag picture that floats at the pointer, as the kit's browsers show one.
struct FakeFloatingPicture : FloatingDragPicture
{
    // The shared picture is a plain pointer for the whole process, so the destructor clears it;
    // otherwise later drags would reach an object that is gone.
    FakeFloatingPicture() { FloatingDragPicture::setShared(this); }
    ~FakeFloatingPicture() override { FloatingDragPicture::setShared(nullptr); }
    bool isShown() const override { return shown; }
    QImage image() const override { return picture; }
    void setImage(const QImage& image) override { picture = image; }
    // The document uses this slot to keep the drag's own picture while the balloon's shape
    // replaces it, and the test reads it back from here.
    QVariant info() const override { return kept; }
    void setInfo(const QVariant& info) override { kept = info; }
    bool shown = true;
    QImage picture;
    QVariant kept;
};

TEST(ComicDocumentDrops, ABalloonDragSwapsTheFloatingPictureForTheShapeAndBack)
{
    DropFixture f;
    auto balloon = f.addCompound<Balloon>(Rect(40, 40, 160, 100));
    auto panel = f.addPanel(Rect(300, 40, 200, 150));
    auto prototype = makeModelObject<Balloon>(Rect(0, 0, 120, 80), f.sheet.get(), f.style(u"Balloon"_s));
    QMimeData data;
    ComicPasteboard::writePrototypeElement(&data, prototype.get());
    QDragMoveEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    // Created after the fixture and so destroyed before it: by the time the fixture ends the drag
    // once more, no shared picture is registered.
    FakeFloatingPicture floating;
    QImage own(30, 20, QImage::Format_ARGB32_Premultiplied);
    own.fill(Qt::blue);
    floating.picture = own;

    f.document.draggingEntered(&event);
    f.document.draggingUpdated(&event, f.sheet.get(), balloon.get());
    EXPECT_TRUE(f.document.dragShowsBalloonIcon());
    EXPECT_NE(floating.picture, own);
    // The picture is set aside whole, so leaving the balloon can restore it exactly.
    EXPECT_EQ(floating.kept.value<QImage>(), own);
    // The canvas draws no icon of its own meanwhile.
    QImage canvas(50, 50, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        // The painter lives in a block of its own because it must be finished before the image it
        // paints on is compared.
        QPainter painter(&canvas);
        f.document._drawDragFeedback(painter);
    }
    // Comparing images takes in size and format as well as pixels, so this one is made just like
    // the canvas.
    QImage white(50, 50, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    EXPECT_EQ(canvas, white);
    f.document.draggingUpdated(&event, f.sheet.get(), panel.get());
    EXPECT_EQ(floating.picture, own);
    // Coming back swaps again, which leaves the drag ending with the shape shown: the case where
    // the picture must still be given back.
    f.document.draggingUpdated(&event, f.sheet.get(), balloon.get());
    EXPECT_NE(floating.picture, own);
    // Leaving the canvas over a balloon gives the drag its own picture back.
    f.document.draggingEnded();
    EXPECT_EQ(floating.picture, own);
    prototype->clean();
}

TEST(ComicDocumentDrops, DragsOfNothingTheCanvasTakesAreRefused)
{
    DropFixture f;
    QMimeData data;
    data.setData(u"application/x-unknown"_s, "x");
    QDragMoveEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    // The event proposes a copy, so the refusal comes from the document finding no type it takes.
    // Plain text, tried next, is accepted at the same spot.
    EXPECT_EQ(f.document.draggingUpdated(&event, f.sheet.get(), nullptr), Qt::IgnoreAction);
    QMimeData text;
    text.setText(u"words"_s);
    QDragMoveEvent textEvent(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
    EXPECT_EQ(f.document.draggingUpdated(&textEvent, f.sheet.get(), nullptr), Qt::CopyAction);
}

TEST(ComicDocumentDrops, ArchivesWhoseRootIsNotWhatTheirTypePromisesAreRefused)
{
    DropFixture f;
    QMimeData sheetAsPrototype;
    ComicPasteboard::writeLayoutSheets(&sheetAsPrototype, {f.sheet});
    const QByteArray sheetData = sheetAsPrototype.data(ComicPasteboard::mimeTypeForType(FYLayoutSheetsPboardType));
    // Shows that the untouched archive reads well, so the refusals further down come from what was
    // changed in it and not from the way it was written.
    ASSERT_FALSE(ComicPasteboard::readLayoutSheets(&sheetAsPrototype).empty());

    // A sheet's archive under the prototype type makes nothing.
    QMimeData wrongPrototype;
    QMimeData holder;
    holder.setData(u"x"_s, {});
    {
        QMimeData source;
        // Writes a sheet through the prototype call. The bytes are then copied alone into fresh
        // mime data, so the reader has nothing to go by but the prototype type and a root of the
        // wrong class.
        ComicPasteboard::writePrototypeElement(&source, f.sheet.get());
        wrongPrototype.setData(ComicPasteboard::mimeTypeForType(FYPrototypeElementPboardType),
                               source.data(ComicPasteboard::mimeTypeForType(FYPrototypeElementPboardType)));
    }
    EXPECT_EQ(ComicPasteboard::readPrototypeElement(&wrongPrototype), nullptr);

    // An element's archive among layout sheets makes no sheet.
    auto caption = f.addCompound<Caption>(Rect(10, 10, 100, 40));
    QMimeData elementAsLayout;
    ComicPasteboard::writeLayoutSheets(&elementAsLayout, {f.sheet});
    QMimeData element;
    ComicPasteboard::writePrototypeElement(&element, caption.get());
    QByteArray bytes;
    {
        // Builds the list by hand in the form of the layout type, with a caption's archive where a
        // sheet's belongs. Fixing the stream version keeps the encoding the same whichever Qt runs
        // the test.
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        stream << QList<QByteArray>{element.data(ComicPasteboard::mimeTypeForType(FYPrototypeElementPboardType))};
    }
    QMimeData wrongLayout;
    wrongLayout.setData(ComicPasteboard::mimeTypeForType(FYLayoutSheetsPboardType), bytes);
    EXPECT_TRUE(ComicPasteboard::readLayoutSheets(&wrongLayout).empty());
    // Counts the data cannot hold, and data cut short, make no sheet and reserve nothing.
    const QString layoutType = ComicPasteboard::mimeTypeForType(FYLayoutSheetsPboardType);
    // The third keeps the real archive but raises its leading count from 1 to 2, so the second
    // entry would start where the data ends. The last one lacks its final byte. One bad entry
    // refuses the whole list, leaving not even the intact first sheet.
    for (const QByteArray& forged : {QByteArray::fromHex("5a28456e78"), QByteArray::fromHex("ffffffff"),
                                     QByteArray::fromHex("00000002") + sheetData.mid(4), sheetData.chopped(1)}) {
        QMimeData data;
        data.setData(layoutType, forged);
        LogCapture log;
        EXPECT_TRUE(ComicPasteboard::readLayoutSheets(&data).empty()) << forged.left(8).toHex().toStdString();
    }
    // A drop of either adds nothing to the comic.
    const qsizetype elements = f.comic->countOfElements();
    // The same data goes through the canvas, at a point on the bare sheet away from the caption,
    // so that a refusal by the reader is seen to end the whole drop.
    EXPECT_FALSE(f.view->performDrop(&wrongPrototype, f.view->convertPointFromSheet(Point(300, 300), f.sheet.get())));
    EXPECT_FALSE(f.view->performDrop(&wrongLayout, f.view->convertPointFromSheet(Point(300, 300), f.sheet.get())));
    EXPECT_EQ(f.comic->countOfElements(), elements);
    EXPECT_EQ(f.comic->countOfSheets(), 1);
}

// ---- Prototypes ----

TEST(ComicDocumentDrops, ABalloonDroppedOnABalloonAddsABubbleAndOnAnythingElseAnElement)
{
    DropFixture f;
    auto target = f.addCompound<Balloon>(Rect(40, 40, 200, 120));
    auto caption = f.addCompound<Caption>(Rect(300, 40, 200, 80));
    auto prototype = makeModelObject<Balloon>(Rect(0, 0, 120, 80), f.sheet.get(), f.style(u"Balloon"_s));
    // Both counts are taken beforehand because the two outcomes differ in just this: a bubble adds
    // a text part and no element, a separate balloon adds an element.
    const size_t bubbles = target->textParts().size();
    const qsizetype elements = f.comic->countOfElements();
    QSignalSpy sounds(&f.document, &ComicDocument::soundRequested);

    f.document.addElementFromPrototype(prototype, Rect(60, 60, 120, 80), f.sheet.get(), target.get());
    EXPECT_EQ(target->textParts().size(), bubbles + 1);
    EXPECT_EQ(f.comic->countOfElements(), elements);
    ASSERT_EQ(f.document.selectedObjects().size(), 1u);
    // The selection is the balloon that received the bubble; the dragged prototype never becomes
    // part of the comic.
    EXPECT_EQ(f.document.selectedObjects().front(), target);
    ASSERT_FALSE(sounds.isEmpty());
    EXPECT_EQ(sounds.last().first().toString(), u"addpart"_s);
    // The new bubble does not sit on the last one.
    const auto parts = target->textParts();
    EXPECT_NE(parts.back()->frame().origin, parts[parts.size() - 2]->frame().origin);
    // The balloon's editor has the new bubble selected and begins typing into it shortly.
    auto* editor = dynamic_cast<CompoundEditor*>(target->editor().get());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->selectedPart(), parts.back().get());
    EXPECT_FALSE(editor->isEditingText());
    // Typing starts from a timer, so the wait has to keep the event loop running and be longer
    // than the document's delay.
    QTest::qWait(700);
    EXPECT_TRUE(editor->isEditingText());
    // Closes the text editor, so that the second drop does not begin in the middle of typing.
    editor->commitTextEditing();

    // Over a caption the balloon comes as an element of its own, labelled, at the drop.
    f.document.addElementFromPrototype(prototype, Rect(320, 200, 120, 80), f.sheet.get(), caption.get());
    EXPECT_EQ(f.comic->countOfElements(), elements + 1);
    const std::shared_ptr<Element> added = f.comic->elements().back();
    EXPECT_TRUE(qobject_cast<Balloon*>(added.get()));
    // The prototype is copied, which is why the same one could be dropped twice here.
    EXPECT_NE(added, prototype);
    EXPECT_EQ(added->frame(), Rect(320, 200, 120, 80));
    EXPECT_FALSE(added->label().isEmpty());
    EXPECT_EQ(f.document.selectedObjects().front(), added);
    prototype->clean();
}

TEST(ComicDocumentDrops, APanelPrototypeTakesItsPreferredSizeAndAPanelizableElementGoesIntoThePanelUnderIt)
{
    DropFixture f;
    auto prototype = makeModelObject<Panel>(f.comic.get(), Rect(0, 0, 100, 66), f.sheet.get(), f.style(u"Panel"_s));
    f.document.addElementFromPrototype(prototype, Rect(100, 100, 100, 66), f.sheet.get(), nullptr);
    const std::shared_ptr<Element> panel = f.comic->elements().back();
    const Size preferred = Panel::preferedSizeForPageSize(f.comic->pageSize());
    // The drop rectangle is centred on 100 + 100 / 2 = 150 and 100 + 66 / 2 = 133. The panel keeps
    // that centre and takes its preferred size for the page in place of 100 by 66.
    EXPECT_TRUE(nearlyEqual(panel->frame(), Rect(150 - preferred.width / 2, 133 - preferred.height / 2,
                                                 preferred.width, preferred.height)));
    EXPECT_EQ(panel->context(), f.sheet.get());

    // A plain element whose origin lies over the panel goes into it, in the panel's coordinates.
    auto element = makeModelObject<Element>(Rect(160, 140, 20, 20), f.sheet.get(), f.style(u"Element"_s));
    // Its origin at 160, 140 lies 10 right of and 7 below the panel's centre, well within a panel
    // of the preferred size.
    element->setInitialized(true);
    f.document.addElement(element, f.sheet.get());
    auto* context = qobject_cast<ElementContext*>(panel.get());
    // The element was made for the sheet and handed over with the sheet, so the move into the
    // panel is the work of addElement.
    ASSERT_EQ(element->context(), context);
    const Point origin = context->convertPointFromSheetToContext(Point(160, 140));
    EXPECT_NEAR(element->frame().origin.x, origin.x, 0.5);
    EXPECT_NEAR(element->frame().origin.y, origin.y, 0.5);
    // Moving into a panel changes the context and the coordinates, but the element is still
    // entered in the comic's list.
    EXPECT_TRUE(f.comic->indexOfElement(element.get()) >= 0);
    prototype->clean();
}

// ---- Pictures ----

TEST(ComicDocumentDrops, PicturesIntoAPanelCoverItThenAskThenShrink)
{
    DropFixture f;
    RecordingAlerts alerts(1);  // "Add": both stay
    auto panel = f.addPanel(Rect(100, 100, 200, 150));
    // The centre of the panel in sheet coordinates: 100 + 200 / 2 and 100 + 150 / 2. The bounds
    // below are the same panel in its own coordinates.
    const Point inPanel(200, 175);
    const Rect bounds(0, 0, 200, 150);

    // The first covers the panel, aspect kept, centred.
    ASSERT_TRUE(f.document.addImageAtPath(f.picture(u"a.png"_s, QSize(400, 200)), inPanel, f.sheet.get(), false));
    ASSERT_EQ(f.imagesIn(panel.get()).size(), 1u);
    const Rect first = f.imagesIn(panel.get()).front()->frame();
    // The negative inset grows the picture by half a point on each side to forgive rounding. At an
    // aspect of 2, covering 200 by 150 takes at least 300 by 150, so the picture sticks out at the
    // sides.
    EXPECT_TRUE(ContainsRect(InsetRect(first, -0.5f, -0.5f), bounds));
    EXPECT_NEAR(first.size.width / first.size.height, 2.0, 0.01);
    EXPECT_NEAR(MidX(first), 100, 0.5);
    EXPECT_NEAR(MidY(first), 75, 0.5);
    EXPECT_TRUE(alerts.requests.isEmpty());

    // A second asks (exactly one other) and, added, shows at 80% centred.
    ASSERT_TRUE(f.document.addImageAtPath(f.picture(u"b.png"_s, QSize(100, 50)), inPanel, f.sheet.get(), false));
    EXPECT_EQ(alerts.identifiers(), QStringList{u"AddImageDialog"_s});
    // Asked over the panel.
    const Rect panelOnScreen =
        ComicDocument::_screenRectOfViewRect(f.view.get(), f.view->convertElementFrameToView(panel.get()));
    EXPECT_NEAR(alerts.requests.front().anchor.center().x(), MidX(panelOnScreen), 1);
    EXPECT_NEAR(alerts.requests.front().anchor.center().y(), MidY(panelOnScreen), 1);
    // The answers go by position: 0 replaces, 1 adds and 2 cancels.
    EXPECT_EQ(alerts.requests.front().buttons.size(), 3);
    ASSERT_EQ(f.imagesIn(panel.get()).size(), 2u);
    // 80% of its own 100 by 50 is 80 by 40, and centring gives (200 - 80) / 2 = 60 and (150 - 40)
    // / 2 = 55.
    EXPECT_TRUE(nearlyEqual(f.imagesIn(panel.get()).back()->frame(), Rect(60, 55, 80, 40)));

    // A third finds two others: no question.
    ASSERT_TRUE(f.document.addImageAtPath(f.picture(u"c.png"_s, QSize(100, 50)), inPanel, f.sheet.get(), false));
    // Replacing needs a single picture to replace, so with two already there the new one is simply
    // added.
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(f.imagesIn(panel.get()).size(), 3u);
}

TEST(ComicDocumentDrops, ReplacingKeepsTheStackingIndexAndCancellingRemovesTheNewPicture)
{
    DropFixture f;
    RecordingAlerts alerts(0);
    auto panel = f.addPanel(Rect(100, 100, 200, 150));
    const Point inPanel(200, 175);
    ASSERT_TRUE(f.document.addImageAtPath(f.picture(u"a.png"_s, QSize(400, 300)), inPanel, f.sheet.get(), false));
    const std::shared_ptr<Element> old = f.imagesIn(panel.get()).front();
    // Something above the picture in the panel.
    auto above = makeModelObject<Element>(Rect(10, 10, 30, 30), panel.get(), f.style(u"Element"_s));
    above->setInitialized(true);
    panel->addElement(above);
    f.comic->addElement(above);
    // The old picture must be at the bottom with something over it; otherwise a replacement put on
    // top would have the same index and prove nothing.
    ASSERT_EQ(panel->indexOfElement(old.get()), 0);

    alerts.answer = 0;  // "Replace"
    ASSERT_TRUE(f.document.addImageAtPath(f.picture(u"b.png"_s, QSize(400, 300), Qt::blue), inPanel, f.sheet.get(), false));
    ASSERT_EQ(f.imagesIn(panel.get()).size(), 1u);
    const std::shared_ptr<Element> replacing = f.imagesIn(panel.get()).front();
    EXPECT_NE(replacing, old);
    // The new picture takes over index 0, so the element that lay above the old one still lies
    // above it.
    EXPECT_EQ(panel->indexOfElement(replacing.get()), 0);
    EXPECT_EQ(panel->indexOfElement(above.get()), 1);
    // A negative index means not found: the old picture has left the comic's list as well as the
    // panel.
    EXPECT_LT(f.comic->indexOfElement(old.get()), 0);

    alerts.answer = 2;  // "Cancel"
    const qsizetype elements = f.comic->countOfElements();
    // Cancelling reports failure to the caller, as a refused file does, and the picture that asked
    // is taken out again from both the panel and the comic.
    EXPECT_FALSE(f.document.addImageAtPath(f.picture(u"c.png"_s, QSize(40, 30)), inPanel, f.sheet.get(), false));
    EXPECT_EQ(f.comic->countOfElements(), elements);
    EXPECT_EQ(f.imagesIn(panel.get()).size(), 1u);
    EXPECT_EQ(f.imagesIn(panel.get()).front(), replacing);
    EXPECT_EQ(panel->countOfElements(), 2);
}

TEST(ComicDocumentDrops, PropsStayOnTheSheetAboveThePanelAndEmptyPicturesAreRefusedSilently)
{
    DropFixture f;
    RecordingAlerts alerts;
    auto panel = f.addPanel(Rect(100, 100, 200, 150));
    // The last argument makes the picture a prop. The drop point is the panel's centre, where an
    // ordinary picture would have gone into the panel.
    ASSERT_TRUE(f.document.addImageAtPath(f.picture(u"prop.png"_s, QSize(40, 40)), Point(200, 175), f.sheet.get(), true));
    const std::shared_ptr<Element> prop = f.sheet->elements().back();
    EXPECT_TRUE(prop->isImage());
    EXPECT_EQ(prop->context(), f.sheet.get());
    EXPECT_FALSE(prop->panelizable());
    // Centred on the drop at its own size: 200 - 40 / 2 = 180 and 175 - 40 / 2 = 155, in sheet
    // coordinates.
    EXPECT_TRUE(nearlyEqual(prop->frame(), Rect(180, 155, 40, 40)));
    EXPECT_TRUE(f.imagesIn(panel.get()).empty());
    // The new picture is the selection, its editor the current one.
    EXPECT_EQ(f.document.editor(), prop->editor());

    // An empty file reads as a picture of no size: refused, nothing said, nothing added.
    const QString empty = f.files.filePath(u"empty.png"_s);
    { QFile file(empty); ASSERT_TRUE(file.open(QIODevice::WriteOnly)); }
    const qsizetype elements = f.comic->countOfElements();
    EXPECT_FALSE(f.document.addImageAtPath(empty, Point(200, 175), f.sheet.get(), false));
    EXPECT_EQ(f.comic->countOfElements(), elements);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(ComicDocumentDrops, PictureDataIsWrittenToNumberedFilesAndOlderPicturesAddNothing)
{
    DropFixture f;
    RecordingAlerts alerts;
    QByteArray pdf;
    {
        // The order inside the block matters: painter, writer and buffer are destroyed in reverse,
        // so the PDF is finished before its bytes are used.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(100, 80), QPageSize::Point));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 50, 50), Qt::red);
    }
    QByteArray tiff;
    {
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImage image(60, 40, QImage::Format_ARGB32);
        image.fill(Qt::green);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        // TIFF support comes from a Qt image plugin, so the test stops here when none is
        // installed.
        ASSERT_TRUE(image.save(&buffer, "TIFF"));
    }
    EXPECT_TRUE(f.document.addImageWithData(pdf, Point(100, 100), f.sheet.get(), u"pdf"_s));
    EXPECT_TRUE(f.document.addImageWithData(tiff, Point(300, 100), f.sheet.get(), u"tiff"_s));
    // Numbers are looked for separately for each extension, so both files get 0.
    EXPECT_EQ(f.dataFiles(), (QStringList{u"imagedata-0.pdf"_s, u"imagedata-0.tiff"_s}));
    const std::shared_ptr<Element> added = f.sheet->elements().back();
    // The point form centres the picture: 300 - 60 / 2 = 270 and 100 - 40 / 2 = 80.
    EXPECT_TRUE(nearlyEqual(added->frame(), Rect(270, 80, 60, 40)));

    // Data of the older system's picture type cannot be read: nothing is added or left behind.
    const qsizetype elements = f.comic->countOfElements();
    // The bytes are no picture at all. The list of files compared below is unchanged, so a file
    // written for the attempt does not stay behind.
    EXPECT_FALSE(f.document.addImageWithData(QByteArray(600, 'x'), Point(100, 100), f.sheet.get(), u"pict"_s));
    EXPECT_EQ(f.comic->countOfElements(), elements);
    EXPECT_EQ(f.dataFiles(), (QStringList{u"imagedata-0.pdf"_s, u"imagedata-0.tiff"_s}));
    EXPECT_TRUE(alerts.requests.isEmpty());

    // The frame form places the picture in the frame given.
    EXPECT_TRUE(f.document.addImageWithData(tiff, Rect(10, 20, 30, 20), f.sheet.get(), u"png"_s, false, false));
    // The given frame wins over the picture's own 60 by 40 points, so it is shown at half size.
    EXPECT_TRUE(nearlyEqual(f.sheet->elements().back()->frame(), Rect(10, 20, 30, 20)));
}

TEST(ComicDocumentDrops, DataFilesAreMadeExclusivelyInTheTemporaryFolder)
{
    DropFixture f;
    RecordingAlerts alerts;
    const QString folder = f.document.tempFolder();
    ASSERT_FALSE(folder.isEmpty());
    // A taken name and a link planted under the next name are passed over, the link's target
    // left alone.
    { QFile taken(folder + u"/imagedata-0.png"_s); ASSERT_TRUE(taken.open(QIODevice::WriteOnly)); taken.write("old"); }
    const QString outside = f.files.filePath(u"outside.txt"_s);
    { QFile target(outside); ASSERT_TRUE(target.open(QIODevice::WriteOnly)); target.write("keep"); }
    // The link is an existing name that leads out of the folder. Opening it for writing would
    // overwrite outside.txt, so the file must be created under a name where nothing exists.
    ASSERT_TRUE(QFile::link(outside, folder + u"/imagedata-1.png"_s));
    const QString made = f.document._createTempFileWithData("new", u"png"_s);
    // 0 is taken by a file and 1 by the link, so 2 is the first free number.
    EXPECT_EQ(made, folder + u"/imagedata-2.png"_s);
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("keep"));
    // No extension, or one that would leave the folder, makes nothing.
    EXPECT_TRUE(f.document._createTempFileWithData("x", QString()).isEmpty());
    // The extension becomes part of the path, so one containing slashes is turned down before any
    // file is made.
    EXPECT_TRUE(f.document._createTempFileWithData("x", u"png/../../x"_s).isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(ComicDocumentDrops, PathsAddTheirPicturesInTheMiddleOfTheSelectedSheet)
{
    DropFixture f;
    const QString a = f.picture(u"a.png"_s, QSize(40, 20));
    const QString text = f.files.filePath(u"notes.txt"_s);
    { QFile file(text); ASSERT_TRUE(file.open(QIODevice::WriteOnly)); file.write("words"); }
    const QString b = f.picture(u"b.png"_s, QSize(20, 20));
    f.document.addImagesWithPaths({a, text, b});
    // The text file between the pictures is skipped without stopping the rest, and without an
    // element of its own.
    ASSERT_EQ(f.sheet->countOfElements(), 2);
    // The middle of the 600 by 500 sheet is 300, 250. Half of each picture is taken off: 40 by 20
    // starts at 280, 240 and 20 by 20 at 290, 240.
    EXPECT_TRUE(nearlyEqual(f.sheet->elements()[0]->frame(), Rect(280, 240, 40, 20)));
    EXPECT_TRUE(nearlyEqual(f.sheet->elements()[1]->frame(), Rect(290, 240, 20, 20)));
}

TEST(ComicDocumentDrops, ASmallFirstPictureKeepsItsPlaceAndSizeInsideThePanel)
{
    DropFixture f;
    // The panel's centre is 250, 225 and the drop comes at 200, 175, so centring on the drop can
    // be told from centring in the panel.
    auto panel = f.addPanel(Rect(100, 100, 300, 250));
    ASSERT_TRUE(f.document.addImageAtPath(f.picture(u"small.png"_s, QSize(40, 30)), Point(200, 175), f.sheet.get(), false));
    ASSERT_EQ(f.imagesIn(panel.get()).size(), 1u);
    // Centred on the drop, in the panel's own coordinates.
    const Point centre = panel->convertPointFromSheetToContext(Point(200, 175));
    EXPECT_TRUE(nearlyEqual(f.imagesIn(panel.get()).front()->frame(),
                            Rect(centre.x - 20, centre.y - 15, 40, 30)));
}
