// The editing document: the chain kept current up to the selected layer, selection, the final
// picture, zoom steps, the run with Done and Cancel, tear-down, and opening a picture file.
#include "NixelTestElements.h"

#include "Nixel/DWUndoManager.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFLayerLayer.h"
#include "Nixel/IFToolEditor.h"
#include "Nixel/IFWindow.h"
#include "Nixel/IFWindowView.h"
#include "Nixel/Nixel.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

FilterImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(100, 100, 100));
    return FilterImage::imageWithQImage(image);
}

// A document with a tint in every layer, its tools named after the layers.
struct DocumentFixture
{
    DocumentFixture()
    {
        for (const auto& layer : document.layers()) {
            // The name joins layer and suffix, such as layerWarpTint, which a later test uses to
            // register a panel for the tool.
            layer->addTool(std::make_shared<TintTool>(layer->name() + QStringLiteral("Tint"), layer.get()));
            auto tint = std::make_shared<TintElement>(layer->tools().back().get());
            // The fixture shares each element with its layer, so a test can change it directly and
            // it outlives removal from the layer.
            tints.push_back(tint);
            layer->addElement(tint);
        }
        // The input feeds the whole chain.
        document.setInputImage(picture(40, 30));
        // Setting up may have registered undo actions; tests that undo steps start from none.
        document.undoManager()->removeAllActions();
    }
    IFLayer* layer(int index) const { return document.layers()[size_t(index)].get(); }
    // Compares a layer's input with the current output below it, so false means the layer still
    // holds an older picture. The index has to be 1 or more, as layer 0 has none below.
    bool fed(int index) const { return layer(index)->inputImage() == layer(index - 1)->outputImage(); }

    // Declared before the tints, so it is destroyed after them and the tools they were built with
    // outlive the fixture's references.
    IFDocument document;
    std::vector<std::shared_ptr<TintElement>> tints;
};

struct SelectionLog : KeyValueObserver
{
    explicit SelectionLog(IFDocument& document) : document(document)
    {
        // Paired with the removal in the destructor. A log has to be declared after its document,
        // so that it goes first and the removal still finds the document.
        document.addObserver(this, QStringLiteral("selectedLayer"));
    }
    ~SelectionLog() override { document.removeObserver(this, QStringLiteral("selectedLayer")); }
    void observeValueForKeyPath(const QString&, Object*, const ChangeRecord&, void*) override { ++announced; }
    IFDocument& document;
    int announced = 0;
};

struct RecordingNixel : Nixel
{
    void nixelDone(IFDocument* document) override { calls << QStringLiteral("done"), seen = document; }
    void nixelCancelled(IFDocument* document) override { calls << QStringLiteral("cancelled"), seen = document; }
    QStringList calls;
    IFDocument* seen = nullptr;
};

QPushButton* buttonTitled(QWidget* window, const QString& title)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

}  // namespace

TEST(IFDocument, TheSixLayersInOrderWithTheirNamesAndFlags)
{
    IFDocument document;
    const QStringList names = {"layerImage", "layerMask", "layerWarp", "layerSkins", "layerFilter", "layerPaint"};
    const bool createWhenSelected[] = {true, true, false, false, true, false};
    ASSERT_EQ(document.countOfLayers(), IFDocument::kLayerCount);
    for (int i = 0; i < IFDocument::kLayerCount; ++i) {
        const IFLayer* layer = document.layers()[size_t(i)].get();
        EXPECT_EQ(layer->name(), names[i]);
        EXPECT_EQ(layer->document(), &document);
        EXPECT_EQ(layer->toolsShouldCreateElementWhenSelected(), createWhenSelected[i]) << i;
        // The layer at index 2, layerWarp, is the one that makes a new element at mouse down.
        EXPECT_EQ(layer->toolsShouldCreateNewElementAtMouseDown(), i == 2) << i;
    }
    EXPECT_EQ(document.sourceFilename(), QStringLiteral("source.tiff"));
    EXPECT_EQ(document.resultFilename(), QStringLiteral("result.tiff"));
    EXPECT_EQ(document.selectedLayer(), nullptr);
    EXPECT_FALSE(document.valueForKey(QStringLiteral("noSuchKey")).isValid());
}

TEST(IFDocument, ChangesReachTheSelectedLayerAndNeverAbove)
{
    DocumentFixture f;
    // Fed from the input through every layer at first.
    for (int i = 1; i < IFDocument::kLayerCount; ++i)
        EXPECT_TRUE(f.fed(i)) << i;
    f.document.setSelectedLayer(f.layer(3));

    // A change of layer 0 travels up to layer 3 and stops there.
    f.tints[0]->setIsDisabled(true);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(f.fed(i)) << i;
    // Layer 3 has a new output by now, but layer 4 still holds the one from before.
    EXPECT_FALSE(f.fed(4));
    // A change above the selected layer changes no input.
    const FilterImage fifth = f.layer(5)->inputImage();
    f.tints[4]->setIsDisabled(true);
    EXPECT_EQ(f.layer(5)->inputImage(), fifth);
    // The selected layer's own change goes nowhere either.
    f.tints[3]->setIsDisabled(true);
    EXPECT_FALSE(f.fed(4));

    // Moving down propagates nothing; moving up refreshes every layer from the old selection.
    f.document.setSelectedLayer(f.layer(1));
    EXPECT_FALSE(f.fed(4));
    // Layers 2 to 5 catch up in one go: the refresh starts at layer 1, the last one kept current,
    // and works upwards, as each layer needs the new output of the one below it.
    f.document.setSelectedLayer(f.layer(5));
    for (int i = 1; i < IFDocument::kLayerCount; ++i)
        EXPECT_TRUE(f.fed(i)) << i;
}

TEST(IFDocument, SelectionSlidesTheRightWayAndTheSameLayerDoesNothing)
{
    DocumentFixture f;
    f.document.mainWindow();
    IFLayerView* view = f.document.layerView();
    ASSERT_TRUE(view);
    // The window's tabs carry the layers' names.
    const IFWindowView* chrome = f.document.windowView();
    ASSERT_TRUE(chrome);
    // Tab captions differ from the layers' internal names: layerImage shows Adjust.
    EXPECT_EQ(chrome->tabForLayer(f.layer(0))->textLayer->string(), QStringLiteral("Adjust"));
    EXPECT_EQ(chrome->tabForLayer(f.layer(5))->textLayer->string(), QStringLiteral("Paint"));
    SelectionLog log(f.document);
    std::vector<CountingLayerEditor*> editors;
    for (const auto& layer : f.document.layers()) {
        auto editor = std::make_shared<CountingLayerEditor>(layer.get());
        editors.push_back(editor.get());
        layer->setEditor(editor);
    }
    struct Case
    {
        int layer;
        int direction;
        int announced;
    };
    // From none: negative. Up: positive. Down: negative. The same again: nothing.
    const Case cases[] = {{2, -1, 1}, {4, 1, 1}, {1, -1, 1}, {1, 0, 0}};
    // The first case comes before the run would choose the first layer.
    IFLayer* previous = nullptr;
    // Each case starts from the layer the one before it left selected: none to 2, 2 to 4, 4 to 1,
    // then 1 again.
    for (const Case& c : cases) {
        log.announced = 0;
        std::vector<std::pair<int, int>> activations;
        // The counters run on across cases, so their values before the change are kept and the
        // difference is what gets checked.
        for (const CountingLayerEditor* editor : editors)
            activations.emplace_back(editor->activated, editor->deactivated);
        f.document.setSelectedLayer(f.layer(c.layer));
        EXPECT_EQ(view->transitionDirection(), c.direction) << c.layer;
        EXPECT_EQ(log.announced, c.announced) << c.layer;
        // The old layer's editor is told it is left and the new one's that it is chosen.
        const bool changed = f.layer(c.layer) != previous;
        for (int i = 0; i < IFDocument::kLayerCount; ++i) {
            const bool left = changed && previous == f.layer(i);
            // The added bool counts as 0 or 1: one activation for the newly selected layer, none
            // for the others and none when the same layer is selected again.
            EXPECT_EQ(editors[size_t(i)]->activated, activations[size_t(i)].first + (changed && i == c.layer)) << c.layer << i;
            EXPECT_EQ(editors[size_t(i)]->deactivated, activations[size_t(i)].second + left) << c.layer << i;
        }
        previous = f.layer(c.layer);
        EXPECT_EQ(f.document.selectedLayer(), f.layer(c.layer));
        EXPECT_EQ(f.document.documentSize(), Size(40, 30));
        view->waitForFrame();
        QTest::qWait(IFLayerView::kTransitionDuration + 50);
    }
}

TEST(IFDocument, TheFinalPictureRunsThroughAllLayersAndKeepsTheSelection)
{
    DocumentFixture f;
    f.document.setSelectedLayer(f.layer(0));
    // With layer 0 selected the change stops there and layer 1 keeps its old input, which gives
    // outputImage something to refresh.
    f.tints[0]->setIsDisabled(true);
    EXPECT_FALSE(f.fed(1));
    SelectionLog log(f.document);
    const FilterImage output = f.document.outputImage();
    for (int i = 1; i < IFDocument::kLayerCount; ++i)
        EXPECT_TRUE(f.fed(i)) << i;
    EXPECT_EQ(output, f.layer(5)->outputImage());
    EXPECT_EQ(f.document.selectedLayer(), f.layer(0));
    EXPECT_EQ(log.announced, 0);
}

TEST(IFDocument, ZoomStepsAndTheRange)
{
    IFDocument document;
    document.mainWindow();
    struct Step
    {
        const char* what;
        std::function<void()> action;
        float expected;
    };
    // Each step starts from the zoom the one before it left. From 1 the step is 0.2 upwards and
    // 0.1 downwards, and going in from 0.9 gives 1.0, not 1.08. Values past a limit land on it.
    // Ordered comparisons with NaN are false, so it needs its own case: the zoom is expected to
    // stay at 0.05.
    const Step steps[] = {
        {"in from 1", [&] { document.zoomIn(); }, 1.2f},
        {"out from 1.2", [&] { document.zoomOut(); }, 1.0f},
        {"out from 1", [&] { document.zoomOut(); }, 0.9f},
        {"in from 0.9", [&] { document.zoomIn(); }, 1.0f},
        {"the top", [&] { document.setZoom(4.0f); }, 4.0f},
        {"above the top", [&] { document.setZoom(4.01f); }, 4.0f},
        {"the bottom", [&] { document.setZoom(0.05f); }, 0.05f},
        {"below the bottom", [&] { document.setZoom(0.049f); }, 0.05f},
        {"not a number", [&] { document.setZoom(std::nanf("")); }, 0.05f},
        {"actual size", [&] { document.zoom1(); }, 1.0f},
    };
    for (const Step& step : steps) {
        step.action();
        EXPECT_NEAR(document.zoom(), step.expected, 1e-5) << step.what;
    }
}

TEST(IFDocument, FitToSizeFitsTheInputInsideTheCanvas)
{
    IFDocument document;
    document.setInputImage(picture(1000, 750));
    document.mainWindow();
    IFLayerView* view = document.layerView();
    view->resize(500, 400);
    document.fitToSize();
    const QRect area = view->contentsRect();
    // The tighter direction decides, then 2 pixels come off the fitted width. For an area of 500 x
    // 400 that is min(0.5, 0.533) x 1000 = 500, less 2, so a zoom of 0.498.
    const float expected = (std::min(area.width() / 1000.0f, area.height() / 750.0f) * 1000.0f - 2) / 1000.0f;
    EXPECT_NEAR(document.zoom(), expected, 1e-5);
    // Actual size, or with Shift held the fit again.
    document.zoom1(Qt::NoModifier);
    EXPECT_FLOAT_EQ(document.zoom(), 1.0f);
    document.zoom1(Qt::ShiftModifier);
    EXPECT_NEAR(document.zoom(), expected, 1e-5);
}

TEST(IFDocument, TheCanvasShowsTheOutputOverTheVeiledInputAndTheEditorsAtTheInputsOrigin)
{
    IFDocument document;
    QDialog* window = document.mainWindow();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    // The picture's corner lies at (10, 20) of image space; the element keeps its left half and
    // its editor shows a box at (30, 25) of image space.
    document.setInputImage(picture(40, 30).imageByTranslating(10, 20));
    IFLayer* warp = document.layers()[2].get();
    // The crop leaves x from 10 to 30, or 0 to 20 on the canvas. The editor's box becomes (20, 5)
    // to (24, 9) there, once the corner (10, 20) is subtracted.
    auto crop = std::make_shared<CropElement>(Rect(10, 20, 20, 30), Rect(30, 25, 4, 4));
    warp->addElement(crop);
    window->show();
    IFLayerView* view = document.layerView();
    document.setZoom(1);
    document.setSelectedLayer(warp);
    // The first wait ensures a frame exists before the slide is waited out, the second takes the
    // frame after it; a grab in mid-slide could show the layer out of place.
    ASSERT_TRUE(view->waitForFrame());
    QTest::qWait(IFLayerView::kTransitionDuration + 50);
    ASSERT_TRUE(view->waitForFrame());
    const QImage shown = view->viewport()->grab().toImage();
    // Canvas points (document space, the picture's corner at 0, 0).
    const auto at = [&](float x, float y) {
        return shown.pixelColor(view->documentToViewportTransform().map(QPointF(x, y)).toPoint());
    };
    struct Probe
    {
        const char* what;
        Point point;
        QColor expected;
    };
    // One point per stacked part: x = 5 is in the kept half, x = 35 in the cropped one. There red
    // is 0.7 x 255 + 0.3 x 100 = 208.5, and green and blue are 0.3 x 100 = 30; the tolerance of 2
    // covers rounding.
    const Probe probes[] = {
        {"the output", Point(5, 15), QColor(100, 100, 100)},
        // Red at 0.7 over the grey input.
        {"the veiled input", Point(35, 15), QColor(209, 30, 30)},
        {"the editor's box", Point(22, 7), QColor(Qt::blue)},
    };
    for (const Probe& probe : probes) {
        const QColor seen = at(probe.point.x, probe.point.y);
        EXPECT_NEAR(seen.red(), probe.expected.red(), 2) << probe.what;
        EXPECT_NEAR(seen.green(), probe.expected.green(), 2) << probe.what;
        EXPECT_NEAR(seen.blue(), probe.expected.blue(), 2) << probe.what;
    }
    document.close();
    // No event loop runs here, so objects waiting under deleteLater are deleted by hand before the
    // test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(IFDocument, DoneAndCancelReachTheDelegateOnceEach)
{
    for (const QString& pressed : {QStringLiteral("Done"), QStringLiteral("Cancel")}) {
        // Built anew for each button, as close at the end of a round takes the document down.
        DocumentFixture f;
        RecordingNixel delegate;
        f.document.setDelegate(&delegate);
        QWidget comicWindow;
        comicWindow.setAttribute(Qt::WA_DontShowOnScreen);
        comicWindow.setGeometry(100, 100, 1200, 900);
        comicWindow.show();
        QDialog* window = f.document.mainWindow();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        // Whatever was registered before the run is gone once it starts.
        f.document.undoManager()->registerUndo(&f, [] {});
        IFLayer* selectedInRun = nullptr;
        bool undoEmptyInRun = false;
        // Queued first because runModal blocks until a button ends it. The lambda runs inside that
        // loop and leaves its findings in locals, which are still alive since runModal has not
        // returned.
        QTimer::singleShot(50, window, [&] {
            selectedInRun = f.document.selectedLayer();
            undoEmptyInRun = !f.document.undoManager()->canUndo();
            // Centred over the comic's window, attached to it and modal over it alone.
            EXPECT_EQ(window->parentWidget(), &comicWindow);
            EXPECT_EQ(window->windowModality(), Qt::WindowModal);
            EXPECT_TRUE(window->isVisible());
            EXPECT_LE((window->geometry().center() - comicWindow.geometry().center()).manhattanLength(), 2);
            buttonTitled(window, pressed)->click();
        });
        const int code = f.document.runModal(&comicWindow);
        EXPECT_TRUE(undoEmptyInRun);
        EXPECT_EQ(code, pressed == QStringLiteral("Done") ? IFDocument::Done : IFDocument::Cancelled);
        EXPECT_EQ(delegate.calls, QStringList{pressed == QStringLiteral("Done") ? "done" : "cancelled"});
        EXPECT_EQ(delegate.seen, &f.document);
        // The first layer was chosen inside the run.
        EXPECT_EQ(selectedInRun, f.layer(0));

        // Closing takes the window down and lets every undo action go.
        f.document.undoManager()->registerUndo(&f, [] {});
        const std::weak_ptr<TintElement> tint = f.tints[1];
        // The removal leaves the element to its undo action: once the fixture's own pointer is
        // dropped, that action is its last owner. The weak pointer is still live before close and
        // expired after it, which shows that close empties the undo stack.
        f.document.layers()[1]->removeObjectFromElementsAtIndex(0);
        f.tints.clear();
        EXPECT_FALSE(tint.expired());
        f.document.close();
        EXPECT_TRUE(tint.expired());
        EXPECT_FALSE(f.document.undoManager()->canUndo());
        EXPECT_EQ(f.document.layerView(), nullptr);
        // Flushed while comicWindow still exists, as it is the dialog's parent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(IFDocument, CleanRunsOnceAndTheToolPanelShowsInTheToolsArea)
{
    DocumentFixture f;
    // The panel is found by the tool's name, here the one the fixture built from layerWarp.
    IFToolEditor::registerPanel(QStringLiteral("layerWarpTint"), [](IFToolEditor&) { return new QLabel(QStringLiteral("tint")); });
    f.document.mainWindow();
    IFLayer* warp = f.layer(2);
    f.document.setSelectedLayer(warp);
    warp->editor()->setSelectedTool(nullptr);
    EXPECT_TRUE(f.document.toolsView()->findChildren<QLabel*>().isEmpty());
    warp->editor()->setSelectedTool(warp->tools().back().get());
    EXPECT_EQ(f.document.toolsView()->findChildren<QLabel*>().size(), 1);

    f.document.clean();
    EXPECT_TRUE(f.document.isClean());
    for (const auto& layer : f.document.layers()) {
        // Cleaning takes away the observers of every layer's output; one left behind could be
        // called after its owner is gone.
        EXPECT_EQ(layer->observerCount(QStringLiteral("outputImage")), 0);
        EXPECT_TRUE(layer->isClean());
    }
    f.document.clean();
    EXPECT_TRUE(f.document.isClean());
}

TEST(IFDocument, OpeningAPictureFileOrOneThatCannotBeRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString good = folder.filePath(QStringLiteral("photo.png"));
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(good));
    const QString broken = folder.filePath(QStringLiteral("broken.jpg"));
    {
        // The inner scope closes the file, so its bytes are written out before the document reads
        // it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }

    IFDocument opened(good, QString());
    EXPECT_EQ(opened.inputImage().extent(), Rect(0, 0, 64, 48));
    EXPECT_EQ(opened.sourceFilename(), QStringLiteral("photo.png"));
    EXPECT_EQ(opened.inputImageURL(), good);
    EXPECT_TRUE(opened.inputImageError().isEmpty());
    // The picture has passed through all layers by the end of the constructor, without a call to
    // select one.
    EXPECT_EQ(opened.layers()[5]->inputImage().extent(), Rect(0, 0, 64, 48));

    // One file has an image suffix but no image content, the other does not exist. Both leave a
    // null input and an error text, and the name still comes from the path.
    for (const QString& path : {broken, folder.filePath(QStringLiteral("missing.tiff"))}) {
        IFDocument unreadable(path, QString());
        EXPECT_TRUE(unreadable.inputImage().isNull());
        EXPECT_FALSE(unreadable.inputImageError().isEmpty());
        EXPECT_EQ(unreadable.sourceFilename(), QFileInfo(path).fileName());
    }
}

TEST(IFDocument, TheResetActionsRemoveFromTheSelectedLayerUndoably)
{
    DocumentFixture f;
    IFLayer* warp = f.layer(2);
    f.document.setSelectedLayer(warp);
    auto second = std::make_shared<TintElement>(warp->tools().back().get());
    // Built without a tool, so the layer will hold three elements: two tints of one tool and this
    // one.
    auto loose = std::make_shared<InfiniteElement>();
    warp->addElement(second);
    warp->addElement(loose);
    DWUndoManager* undo = f.document.undoManager();
    undo->removeAllActions();
    QCoreApplication::processEvents();
    struct Case
    {
        const char* what;
        std::function<void()> reset;
        qsizetype left;
    };
    // The loose element is selected; the tool's elements are the two tints. Each case is undone.
    const Case cases[] = {
        {"element", [&] { f.document.resetElement(); }, 2},
        {"tool", [&] { warp->editor()->setSelectedElement(second.get()); f.document.resetToolContent(); }, 1},
        {"layer", [&] { f.document.resetLayerContent(); }, 0},
    };
    // Every case starts with three elements. The first removes the selected one, leaving 2; the
    // second selects a tint and removes both of its tool's, leaving 1; the third empties the
    // layer.
    for (const Case& c : cases) {
        const qsizetype before = warp->countOfElements();
        // The bracket makes a reset one undo step however many elements it removes, so a single
        // undo brings back all of them.
        undo->beginUndoGrouping();
        c.reset();
        undo->endUndoGrouping();
        EXPECT_EQ(warp->countOfElements(), c.left) << c.what;
        undo->undo();
        EXPECT_EQ(warp->countOfElements(), before) << c.what;
    }
}
