// The layer, element and tool bases: the chain through the elements, the announcements and undo
// registrations of an insertion and a removal, undo of element properties, keyed coding of an
// element, and the tool's cursor.
#include "NixelTestElements.h"

#include "Nixel/DWUndoManager.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFToolEditor.h"
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Imaging/RenderContext.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const Rect kInput(0, 0, 40, 30);

FilterImage grey()
{
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(100, 100, 100));
    return FilterImage::imageWithQImage(image);
}

QColor centreOf(const FilterImage& image)
{
    return RenderContext().createImage(image, Rect(20, 15, 1, 1)).pixelColor(0, 0);
}

// A document whose distortion layer (no element made on tool choice) holds the test tool.
struct LayerFixture
{
    LayerFixture()
    {
        layer = document.layers()[2].get();
        layer->addTool(std::make_shared<TintTool>(QStringLiteral("tint"), layer));
        tool = layer->toolWithName(QStringLiteral("tint"));
        document.setInputImage(grey());
        document.setSelectedLayer(layer);
    }
    // Half transparent by default, so a tint mixes evenly with what lies below it: red 255 over
    // the grey 100 comes to about 177. The element is only made here; the test adds it to the
    // layer.
    std::shared_ptr<TintElement> tint(FilterColor color = FilterColor(1, 0, 0, 0.5))
    {
        return std::make_shared<TintElement>(tool, color);
    }
    // One undo step.
    template <class F>
    void step(F&& change)
    {
        // A group in which nothing is registered leaves no undo step; the property test counts on
        // that.
        document.undoManager()->beginUndoGrouping();
        change();
        document.undoManager()->endUndoGrouping();
    }

    IFDocument document;
    IFLayer* layer = nullptr;
    IFTool* tool = nullptr;
};

// Writes "will <who>.<key>" and "did <who>.<key>" as they come.
struct AnnouncementLog : KeyValueObserver
{
    QStringList entries;
    // Layer and tool both announce isEmpty, so the key alone would not tell whose entry it is.
    QHash<Object*, QString> names;
    std::vector<std::pair<Object*, QString>> registrations;
    QMetaObject::Connection registering;

    void watch(Object* object, const QString& name, const QStringList& keys)
    {
        names.insert(object, name);
        for (const QString& key : keys) {
            // With the prior option the observer is called twice per change, once before it with
            // isPrior set and once after it, which gives the "will" and "did" entries.
            object->addObserver(this, key, KeyValueObservingOption::Prior);
            registrations.emplace_back(object, key);
        }
    }
    void watchRegistrations(DWUndoManager* undo)
    {
        // The manager announces canUndo on a registration even when it was true already, so each
        // one writes an entry; the removal test expects two in a row.
        registering = QObject::connect(undo, &DWUndoManager::didChangeValueForKey, undo, [this](const QString& key) {
            if (key == DWUndoManager::kCanUndoKey)
                entries << QStringLiteral("register");
        });
    }
    // The observations are taken back here, so the watched objects must still exist. Tests
    // therefore declare the log after the fixture, which makes it go first.
    ~AnnouncementLog() override
    {
        QObject::disconnect(registering);
        for (const auto& [object, key] : registrations)
            object->removeObserver(this, key);
    }
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change, void*) override
    {
        entries << (change.isPrior ? QStringLiteral("will ") : QStringLiteral("did ")) + names.value(object) + u'.' + keyPath;
    }
};

}  // namespace

TEST(IFLayer, TheChainRunsThroughTheElementsWithTheCroppingRule)
{
    LayerFixture fixture;
    IFLayer* layer = fixture.layer;
    // No elements: the input passes, and recomputing announces nothing.
    EXPECT_EQ(layer->outputImage(), layer->inputImage());
    AnnouncementLog log;
    log.watch(layer, QStringLiteral("layer"), {QStringLiteral("outputImage")});
    layer->_updateElementsChainInputImage();
    EXPECT_TRUE(log.entries.isEmpty());

    auto infinite = std::make_shared<InfiniteElement>();
    auto wants = std::make_shared<WantsInfiniteElement>();
    auto tint = fixture.tint();
    layer->addElement(infinite);
    layer->addElement(wants);
    layer->addElement(tint);
    // Infinite output goes on as it is to the element that wants it, cropped to the next.
    EXPECT_TRUE(infinite->outputImage().isInfinite());
    EXPECT_TRUE(wants->inputImage().isInfinite());
    EXPECT_EQ(tint->inputImage().extent(), kInput);
    EXPECT_EQ(layer->outputImage().extent(), kInput);
    // Half red over the grey gives (255 + 100) / 2 = 177 in whole numbers, and the tolerance of 1
    // takes up the rounding. The two elements before the tint leave the grey at the centre as it
    // is, which the disabled tint shows next.
    EXPECT_NEAR(centreOf(layer->outputImage()).red(), (255 + 100) / 2, 1);

    // A disabled element passes its input on; the change travels down the chain.
    tint->setIsDisabled(true);
    EXPECT_EQ(centreOf(layer->outputImage()), QColor(100, 100, 100));
    // The last element's infinite answer is cropped to the input.
    layer->removeObjectFromElementsAtIndex(2);
    // Index 2 was the tint, so the element that wants an infinite input is now the last one and
    // its output becomes the layer's.
    EXPECT_EQ(layer->outputImage().extent(), kInput);
    // An element that wants an infinite input and is first gets the finite input made infinite.
    layer->removeObjectFromElementsAtIndex(0);
    EXPECT_TRUE(wants->inputImage().isInfinite());
}

TEST(IFLayer, AnInsertionAndARemovalAnnounceAndRegisterInOrder)
{
    LayerFixture fixture;
    AnnouncementLog log;
    log.watch(fixture.layer, QStringLiteral("layer"),
              {QStringLiteral("elements"), QStringLiteral("isEmpty"), QStringLiteral("outputImage")});
    log.watch(fixture.tool, QStringLiteral("tool"), {QStringLiteral("isEmpty")});
    log.watchRegistrations(fixture.document.undoManager());
    auto tint = fixture.tint();
    // The element writes "didAdd" and "willRemove" into the same list, so its hooks are checked in
    // order with the announcements.
    tint->log = &log.entries;

    fixture.step([&] { fixture.layer->insertObject(tint, 0); });
    // The entries nest like brackets: the change of elements opens first and closes last, with
    // isEmpty of layer and tool inside it. The undo action is registered before the chain runs,
    // and "didAdd" comes when only the closing of elements is left, so whoever hears that sees a
    // finished insertion.
    const QStringList insertion = {
        "will layer.elements", "will layer.isEmpty", "will tool.isEmpty", "register",
        // The chain: the element's new input changes its output, which runs the downstream step.
        "will layer.outputImage", "will layer.outputImage", "did layer.outputImage", "did layer.outputImage",
        "did tool.isEmpty", "did layer.isEmpty", "didAdd", "did layer.elements"};
    EXPECT_EQ(log.entries, insertion);
    EXPECT_EQ(tint->layer(), fixture.layer);
    EXPECT_TRUE(tint->isSelected());
    EXPECT_FALSE(fixture.tool->isEmpty());

    // Cleared so that the list below holds the entries of the removal alone.
    log.entries.clear();
    fixture.step([&] { fixture.layer->removeObjectFromElementsAtIndex(0); });
    // "willRemove" comes before either registration. The output changes in one pair here, opened
    // before isEmpty and closed after it, unlike the nested pairs of the insertion.
    const QStringList removal = {
        "will layer.elements", "willRemove", "will layer.outputImage", "will layer.isEmpty", "will tool.isEmpty",
        // The cleared layer link registers its own restoring action, then the insertion does.
        "register", "register",
        "did tool.isEmpty", "did layer.isEmpty", "did layer.outputImage", "did layer.elements"};
    EXPECT_EQ(log.entries, removal);
    EXPECT_EQ(tint->layer(), nullptr);
    EXPECT_TRUE(fixture.layer->isEmpty());
    EXPECT_EQ(fixture.layer->outputImage(), fixture.layer->inputImage());
}

TEST(IFLayer, UndoAndRedoOfInsertionAndRemovalRestoreIndexSelectionAndChain)
{
    LayerFixture fixture;
    IFLayer* layer = fixture.layer;
    DWUndoManager* undo = fixture.document.undoManager();
    auto red = fixture.tint(FilterColor(1, 0, 0, 0.5));
    auto blue = fixture.tint(FilterColor(0, 0, 1, 0.5));
    fixture.step([&] { layer->addElement(red); });
    fixture.step([&] { layer->addElement(blue); });
    fixture.step([&] { layer->deleteElement(red.get()); });
    EXPECT_EQ(layer->elements(), (std::vector<std::shared_ptr<IFElement>>{blue}));
    // With red gone blue is first in the chain, so it reads the layer's input directly instead of
    // red's output.
    EXPECT_EQ(blue->inputImage(), layer->inputImage());
    EXPECT_EQ(layer->editor()->selectedElement(), blue.get());

    undo->undo();
    // The undo puts red back at index 0, where it was, and not at the end; appending would give
    // blue, red. It also selects red and links blue to red's output again.
    EXPECT_EQ(layer->elements(), (std::vector<std::shared_ptr<IFElement>>{red, blue}));
    EXPECT_EQ(red->layer(), layer);
    EXPECT_EQ(layer->editor()->selectedElement(), red.get());
    EXPECT_EQ(blue->inputImage(), red->outputImage());
    undo->redo();
    EXPECT_EQ(layer->elements(), (std::vector<std::shared_ptr<IFElement>>{blue}));
    EXPECT_EQ(blue->inputImage(), layer->inputImage());
    // The redo made the deletion current again, so this undo takes it back and the next one
    // removes blue, which leaves red's output as the layer's.
    undo->undo();
    undo->undo();   // the blue insertion
    EXPECT_EQ(layer->elements(), (std::vector<std::shared_ptr<IFElement>>{red}));
    EXPECT_EQ(layer->outputImage(), red->outputImage());
    undo->redo();
    EXPECT_EQ(layer->elements(), (std::vector<std::shared_ptr<IFElement>>{red, blue}));
    EXPECT_EQ(layer->editor()->selectedElement(), blue.get());
}

TEST(IFLayer, APropertyChangeUndoesAndItsOwnValueRegistersNothing)
{
    LayerFixture fixture;
    DWUndoManager* undo = fixture.document.undoManager();
    auto* tool = static_cast<TintTool*>(fixture.tool);
    auto tint = fixture.tint();
    fixture.step([&] { fixture.layer->addElement(tint); });
    const int steps = undo->undoCount();
    // Angle 0 and an empty rectangle are what a new element already has, so these two groups
    // change nothing and the count stays where it was.
    fixture.step([&] { tint->setAngle(0); });
    fixture.step([&] { tint->setBounds(Rect()); });
    EXPECT_EQ(undo->undoCount(), steps);

    fixture.step([&] { tint->setAngle(1.5f); });
    fixture.step([&] { tint->setBounds(Rect(1, 2, 3, 4)); });
    EXPECT_EQ(undo->undoCount(), steps + 2);
    // Steps come back last first: this undo restores the bounds, the next one the angle.
    undo->undo();
    EXPECT_EQ(tint->bounds(), Rect());
    undo->undo();
    EXPECT_EQ(tint->angle(), 0.0f);
    undo->redo();
    EXPECT_EQ(tint->angle(), 1.5f);
    // The tool's panel follows the selected element's undone and redone values, and only the
    // selected element's.
    tool->updates = 0;
    // The angle is 1.5 after the redo above. This undo returns it to 0 with the element selected,
    // and the redo further down sets 1.5 again with nothing selected, so both cases see a real
    // change.
    undo->undo();
    EXPECT_GT(tool->updates, 0);
    fixture.layer->editor()->setSelectedElement(nullptr);
    // Reset after the deselection, so an update caused by the deselection itself would not be
    // counted.
    tool->updates = 0;
    undo->redo();
    EXPECT_EQ(tint->angle(), 1.5f);
    EXPECT_EQ(tool->updates, 0);
    // Not observed for undo: the selection and the images.
    const int now = undo->undoCount();
    fixture.step([&] { tint->setIsSelected(false); tint->setInputImage(FilterImage()); });
    EXPECT_EQ(undo->undoCount(), now);
}

TEST(IFElement, ABaseElementAnswersNoToEveryAbility)
{
    IFElement element;
    EXPECT_FALSE(element.wantsInfiniteInput());
    EXPECT_FALSE(element.canMove());
    EXPECT_FALSE(element.canRotate());
    EXPECT_FALSE(element.canResize());
    EXPECT_FALSE(element.isEditable());
    // The whole list is compared, order included, so a property added to or dropped from the base
    // class shows up here. The selection and the images are not among them.
    EXPECT_EQ(allObservableProperties(element),
              (QStringList{"layer", "tool", "toolName", "editor", "bounds", "isDisabled", "angle"}));
}

TEST(IFElement, CodingKeepsTheToolByNameAndNotTheSelection)
{
    LayerFixture fixture;
    auto tint = std::make_shared<IFElement>(fixture.tool);
    tint->setBounds(Rect(3, 4, 10, 12));
    tint->setAngle(0.25f);
    tint->setIsDisabled(true);
    fixture.layer->addElement(tint);
    // This has to hold before archiving, or the unselected copy below would prove nothing.
    ASSERT_TRUE(tint->isSelected());
    const auto copy = copyObjectByArchiving<IFElement>(*tint);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->toolName(), QStringLiteral("tint"));
    // Only the tool's name travels in the archive. The link to the tool itself is found again by
    // that name when the copy is added to a layer.
    EXPECT_EQ(copy->tool(), nullptr);
    EXPECT_EQ(copy->bounds(), Rect(3, 4, 10, 12));
    EXPECT_EQ(copy->angle(), 0.25f);
    EXPECT_TRUE(copy->isDisabled());
    EXPECT_FALSE(copy->isSelected());
    // Added to a layer with a tool of that name, it is bound to it.
    fixture.layer->addElement(copy);
    EXPECT_EQ(copy->tool(), fixture.tool);

    // The layer's data holds its elements; read back into another layer, they come back bound.
    QVariantList archived;
    // Each element makes its own trip through an archive, so the second layer gets new objects and
    // not the ones the first layer still holds.
    for (const QVariant& element : fixture.layer->data().value(IFLayer::kElementsKey).toList())
        archived << variantFromObject(copyByArchiving(*objectFromVariant(element)));
    LayerFixture other;
    other.layer->setData({{IFLayer::kElementsKey, archived}});
    ASSERT_EQ(other.layer->countOfElements(), 2);
    // Both fixtures have a tool called "tint"; the element must be bound to the one in the layer
    // that receives it.
    EXPECT_EQ(other.layer->elements()[0]->tool(), other.tool);
    EXPECT_EQ(other.layer->editor()->selectedElement(), other.layer->elements()[1].get());

    // Without a tool it is saved without a name and comes back without a tool.
    IFElement loose;
    const auto looseCopy = copyObjectByArchiving<IFElement>(loose);
    ASSERT_TRUE(looseCopy);
    EXPECT_TRUE(looseCopy->toolName().isEmpty());
    fixture.layer->addElement(looseCopy);
    EXPECT_EQ(looseCopy->tool(), nullptr);
}

TEST(IFTool, TheCursorIsTheCrosshairWithTheIconAndItsHotSpot)
{
    LayerFixture fixture;
    IFTool* tool = fixture.tool;
    EXPECT_TRUE(tool->icon().isNull());
    const QImage crosshair = applicationImageNamed(QStringLiteral("cursor-crosshair"));
    ASSERT_FALSE(crosshair.isNull());
    QImage alone = tool->cursorImage();
    EXPECT_EQ(alone.size(), QSize(IFTool::kCursorWidth, IFTool::kCursorHeight));
    // The crosshair sits unscaled in the top left corner. It is converted first because images of
    // different formats do not compare equal.
    EXPECT_EQ(alone.copy(0, 0, crosshair.width(), crosshair.height()),
              crosshair.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Transparent without an icon, so the green found at this same point below can only come from
    // the icon.
    EXPECT_EQ(alone.pixelColor(30, 20).alpha(), 0);

    QImage icon(30, 30, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::green);
    tool->setIcon(icon);
    const QImage withIcon = tool->cursorImage();
    EXPECT_EQ(withIcon.pixelColor(30, 20), QColor(Qt::green));
    // The icon leaves the lower left corner free, and the hot spot stays the crosshair's, so
    // adding an icon does not move the point a press reports.
    EXPECT_EQ(withIcon.pixelColor(5, 29).alpha(), 0);
    EXPECT_EQ(tool->cursor().hotSpot(), IFTool::crosshairHotSpot());

    // maxRadius follows maxSize.
    EXPECT_FLOAT_EQ(tool->maxRadius(), std::numeric_limits<float>::max() / 2);
    tool->setMaxSize(Size(50, 20));
    // Half of the width of 50; the height of 20 does not limit it.
    EXPECT_FLOAT_EQ(tool->maxRadius(), 25);
    // reset removes the tool's elements.
    fixture.layer->addElement(fixture.tint());
    fixture.layer->addElement(std::make_shared<InfiniteElement>());
    // The tint was made with this tool and goes; the other element was made without a tool, so it
    // is the one left in the layer.
    tool->reset();
    EXPECT_EQ(fixture.layer->countOfElements(), 1);
    EXPECT_TRUE(tool->isEmpty());
}

TEST(IFTool, MaxRadiusIsAnnouncedWithMaxSize)
{
    LayerFixture fixture;
    struct Counter : KeyValueObserver
    {
        void observeValueForKeyPath(const QString&, Object*, const ChangeRecord&, void*) override { ++count; }
        int count = 0;
    } counter;
    // Observed without the prior option, so one change means one call.
    fixture.tool->addObserver(&counter, QStringLiteral("maxRadius"));
    fixture.tool->setMaxSize(Size(80, 10));
    // The counter is declared after the fixture and destroyed before it, so it must stop observing
    // first.
    fixture.tool->removeObserver(&counter, QStringLiteral("maxRadius"));
    EXPECT_EQ(counter.count, 1);
    EXPECT_FLOAT_EQ(fixture.tool->valueForKey(QStringLiteral("maxRadius")).toFloat(), 40);
}

TEST(IFToolEditor, APanelIsMadeByNameOnceAndLetGoByClean)
{
    int made = 0;
    // The panel's maker is found by the tool's name, and the count shows how often it is called:
    // once on the first request for the view, not on the second.
    IFToolEditor::registerPanel(QStringLiteral("panelled"), [&made](IFToolEditor& owner) {
        ++made;
        auto* panel = new QWidget;
        // Taking the name from the owner shows that the maker is handed the editor of the tool
        // that asked.
        panel->setObjectName(owner.tool()->name());
        return panel;
    });
    IFTool plain(QStringLiteral("noPanelHasThisName"), nullptr);
    EXPECT_EQ(plain.editor()->view(), nullptr);

    IFTool panelled(QStringLiteral("panelled"), nullptr);
    // A QPointer turns null when its widget is deleted, which lets the check after clean see the
    // deletion.
    QPointer<QWidget> panel = panelled.editor()->view();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->objectName(), QStringLiteral("panelled"));
    EXPECT_EQ(panelled.editor()->view(), panel.data());
    EXPECT_EQ(made, 1);
    panelled.clean();
    EXPECT_EQ(panelled.editor()->view(), nullptr);
    // No event loop is running, so the deferred deletion is delivered by hand; until then the
    // panel would still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    // The view asked for after clean was null, and asking did not make a second panel.
    EXPECT_EQ(made, 1);
}

TEST(IFLayer, UnknownKeysAnswerNilAndTheDescriptionNamesTheLayer)
{
    LayerFixture fixture;
    // An unknown key gives an invalid QVariant instead of failing.
    EXPECT_FALSE(fixture.layer->valueForKey(QStringLiteral("noSuchKey")).isValid());
    EXPECT_TRUE(fixture.layer->description().endsWith(QStringLiteral(": layerWarp")));
}
