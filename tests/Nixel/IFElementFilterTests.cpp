// Filter elements and tools, the adjustment, distortion and blur layers, the crop element and
// the tools' settings panels.
#include "Nixel/DWBulgeDistortion.h"
#include "Nixel/DWUndoManager.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFElementCrop.h"
#include "Nixel/IFElementFilter.h"
#include "Nixel/IFElementGlobalFilter.h"
#include "Nixel/IFFilterLayer.h"
#include "Nixel/IFImageLayer.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFToolEditor.h"
#include "Nixel/IFToolFilter.h"
#include "Nixel/IFToolFilterPanel.h"
#include "Nixel/IFToolGlobalFilter.h"
#include "Nixel/IFWarpLayer.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Palettes/DWColorWell.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/RenderContext.h"

#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Red changes from column to column and green from row to row, each wrapping past 255 (column 37
// gives 259, stored as 3), so a piece cut from the wrong place does not match by chance as a flat
// colour would. The alpha of 120 keeps the pixels translucent.
FilterImage picture(int width = 200, int height = 100)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // setPixelColor takes the plain colour and premultiplies it for this format, so the values
    // here are not scaled by the alpha first.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, 120));
    return FilterImage::imageWithQImage(image);
}

// A document with a picture in it and one layer selected. The layer pointer is borrowed from the
// document, so it and the elements got through it are good only as long as this object lives.
struct Document
{
    explicit Document(int layerIndex, FilterImage input = picture())
    {
        // The input goes in before any tool is used, because new elements are centred on the
        // picture: (100, 50) for the default 200 x 100.
        document.setInputImage(input);
        layer = document.layers()[size_t(layerIndex)].get();
        document.setSelectedLayer(layer);
    }
    // Null when the layer has no such tool or the tool is not a filter tool. place() uses the
    // result unchecked, so its name must be one of this layer's filter tools.
    IFToolFilter* tool(const QString& name) const { return qobject_cast<IFToolFilter*>(layer->toolWithName(name)); }
    // Gets the element by selecting its tool in the editor. That suits layers 0 and 4, whose tools
    // create an element on selection; layer 2 creates its elements at mouse down, so the tests use
    // place() there.
    IFElementFilter* choose(const QString& name) const
    {
        layer->editor()->setSelectedTool(tool(name));
        return qobject_cast<IFElementFilter*>(layer->editor()->selectedElement());
    }
    // Adds an element without the editor or a mouse. The size is the one the tool gave it and only
    // the centre moves: a 110 x 110 vortex placed at (60, 40) gets the origin (5, -15).
    IFElementFilter* place(const QString& name, Point at) const
    {
        const std::shared_ptr<IFElement> element = tool(name)->createElement();
        const Size size = element->bounds().size;
        element->setBounds(Rect(at.x - size.width / 2, at.y - size.height / 2, size.width, size.height));
        layer->addElement(element);
        // The local shared pointer ends here, so the returned pointer relies on the layer's own
        // hold on the element. It must not be used once the element has left the layer.
        return qobject_cast<IFElementFilter*>(element.get());
    }
    template <class F>
    void step(F&& change)
    {
        // Everything changed inside the group comes back with a single undo(), even when one call
        // alters several inputs.
        document.undoManager()->beginUndoGrouping();
        change();
        document.undoManager()->endUndoGrouping();
    }

    IFDocument document;
    IFLayer* layer = nullptr;
};

// Counts every notification, whatever the key or object, so it should be registered for one key at
// a time if the count is to mean anything.
struct OutputCounter : KeyValueObserver
{
    int count = 0;
    void observeValueForKeyPath(const QString&, Object*, const ChangeRecord&, void*) override { ++count; }
};

QStringList toolNames(const IFLayer& layer)
{
    QStringList names;
    for (const auto& tool : layer.tools())
        names << tool->name();
    return names;
}

}  // namespace

// The lists are compared in order, so adding, removing or moving a tool in one of these layers
// means changing the list here as well.
TEST(IFFilterLayers, ToolsInOrder)
{
    IFDocument document;
    const auto& layers = document.layers();
    EXPECT_EQ(toolNames(*layers[0]), (QStringList{u"toolColorControl"_s, u"toolSharpenLuminance"_s, u"toolExposure"_s, u"toolHue"_s,
                                                  u"toolColorInvert"_s, u"toolMonochrome"_s, u"toolCrop"_s}));
    EXPECT_EQ(toolNames(*layers[2]), (QStringList{u"toolVortex"_s, u"toolTwirl"_s, u"toolBump"_s, u"toolPinch"_s, u"toolBulge"_s,
                                                  u"toolDent"_s, u"toolSqueeze"_s, u"toolSmudge"_s}));
    EXPECT_EQ(toolNames(*layers[4]), (QStringList{u"toolZoomBlur"_s, u"toolMotionBlur"_s, u"toolGaussianBlur"_s}));

    // The largest float stands for a tool without a size limit. The 800 of the vortex and twirl is
    // a width, so it allows a radius of 400.
    const struct
    {
        int layer;
        const char* tool;
        const char* filter;
        const char* toolClass;
        float maxWidth;
    } tools[] = {
        {0, "toolColorControl", "CIColorControls", "IFToolGlobalFilter", std::numeric_limits<float>::max()},
        {0, "toolMonochrome", "CIColorMonochrome", "IFToolGlobalFilter", std::numeric_limits<float>::max()},
        {0, "toolCrop", "CICrop", "IFToolCrop", std::numeric_limits<float>::max()},
        {2, "toolVortex", "CIVortexDistortion", "IFToolFilter", 800},
        {2, "toolTwirl", "CITwirlDistortion", "IFToolFilter", 800},
        {2, "toolPinch", "CIPinchDistortion", "IFToolFilter", std::numeric_limits<float>::max()},
        {2, "toolSqueeze", "DWSqueezeDistortion", "IFToolFilter", std::numeric_limits<float>::max()},
        {4, "toolZoomBlur", "CIZoomBlur", "IFToolFilter", std::numeric_limits<float>::max()},
        {4, "toolGaussianBlur", "CIGaussianBlur", "IFToolGlobalFilter", std::numeric_limits<float>::max()},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        auto* tool = qobject_cast<IFToolFilter*>(layers[size_t(t.layer)]->toolWithName(QString::fromLatin1(t.tool)));
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->filterName(), QString::fromLatin1(t.filter));
        // The cast above also accepts subclasses, so the exact class is checked by name:
        // IFToolGlobalFilter and IFToolCrop pass that cast as well.
        EXPECT_STREQ(tool->metaObject()->className(), t.toolClass);
        EXPECT_EQ(tool->maxSize().width, t.maxWidth);
        // A tool's values are settings to hand on to elements; the input picture is not among
        // them.
        EXPECT_FALSE(tool->allValues().contains(kCIInputImageKey));
        EXPECT_TRUE(tool->editor()->view()) << "a panel for every filter tool";
    }
    EXPECT_TRUE(layers[0]->toolsShouldCreateElementWhenSelected());
    EXPECT_TRUE(layers[2]->toolsShouldCreateNewElementAtMouseDown());
    EXPECT_TRUE(layers[4]->toolsShouldCreateElementWhenSelected());
}

// Among these filters a centre or a rectangle makes an element movable, and a radius beside the
// centre makes it resizable. The Gaussian blur has a radius but no place in the picture, so it
// gets neither handle.
TEST(IFElementFilter, HandlesFollowTheFiltersInputs)
{
    const struct
    {
        const char* filter;
        bool canMove, canResize;
    } cases[] = {
        {"CIVortexDistortion", true, true}, {"CIBumpDistortion", true, true}, {"CIZoomBlur", true, false},
        {"DWBulgeDistortion", true, false}, {"CICrop", true, true},           {"CIGaussianBlur", false, false},
        {"CIColorControls", false, false},
    };
    IFDocument document;  // the mode's start-up
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        IFElementFilter element(QString::fromLatin1(c.filter), nullptr);
        EXPECT_EQ(element.canMove(), c.canMove);
        EXPECT_EQ(element.canResize(), c.canResize);
        EXPECT_FALSE(element.canRotate());
        // This holds for elements constructed in code. One read from an archive answers false, as
        // the coding test below checks.
        EXPECT_TRUE(element.wantsInfiniteInput());
        EXPECT_TRUE(element.isEditable());
    }
    // The class decides here, not the filter: the same CIGaussianBlur in a plain IFElementFilter
    // above is editable and wants infinite input.
    IFElementGlobalFilter global(u"CIGaussianBlur"_s, nullptr);
    EXPECT_FALSE(global.isEditable());
    EXPECT_FALSE(global.wantsInfiniteInput());
}

TEST(IFElementFilter, BoundsDriveThePositionalInputs)
{
    IFDocument document;
    IFElementFilter vortex(u"CIVortexDistortion"_s, nullptr);
    vortex.setBounds(Rect(10, 20, -40, 40));  // turned inside out along x
    // From x = 10 a width of -40 reaches back to -30, so the stored rectangle starts there with
    // width 40. Its middle is (-30 + 20, 20 + 20) = (-10, 40), and half its side is the radius,
    // 20.
    EXPECT_EQ(vortex.bounds(), Rect(-30, 20, 40, 40));
    EXPECT_EQ(vortex.filter()->vectorForKey(u"inputCenter"_s).pointValue(), Point(-10, 40));
    EXPECT_EQ(vortex.valueForKey(u"inputRadius"_s).toDouble(), 20.0);
    // The circle follows a radius set any way.
    vortex.setValueForKey(50.0, u"inputRadius"_s);
    // The centre stays at (-10, 40) and the radius of 50 is taken off both coordinates, which
    // gives the origin (-60, -10) and a side of 100.
    EXPECT_EQ(vortex.bounds(), Rect(-60, -10, 100, 100));

    IFElementFilter crop(u"CICrop"_s, nullptr);
    // The crop has no centre or radius to derive; its rectangle input is the bounds themselves.
    crop.setBounds(Rect(5, 6, 30, 20));
    EXPECT_EQ(crop.filter()->vectorForKey(u"inputRectangle"_s).rectValue(), Rect(5, 6, 30, 20));

    IFElementFilter zoom(u"CIZoomBlur"_s, nullptr);
    // The zoom blur has a centre but no radius, so its bounds are a 1 x 1 square around that
    // point: 99.5 + 0.5 = 100 and 49.5 + 0.5 = 50.
    zoom.setBounds(Rect(99.5, 49.5, 1, 1));
    EXPECT_EQ(zoom.filter()->vectorForKey(u"inputCenter"_s).pointValue(), Point(100, 50));
    EXPECT_EQ(zoom.bounds(), Rect(99.5, 49.5, 1, 1));
}

TEST(IFElementFilter, InputsByKey)
{
    IFDocument document;
    IFElementFilter mono(u"CIColorMonochrome"_s, nullptr);
    mono.setInputImage(picture());
    OutputCounter counter;
    mono.addObserver(&counter, u"outputImage"_s);
    // Reading the output sends no notification. The count is still expected to be 1 after the
    // first change below.
    const FilterImage before = mono.outputImage();

    // The colour goes in as a Color, is held by the filter as a FilterColor and comes back as a
    // Color, so both conversions are checked.
    mono.setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(0.2f, 0.4f, 0.6f, 1)), u"inputColor"_s);
    EXPECT_EQ(mono.filter()->colorForKey(u"inputColor"_s), FilterColor(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(mono.valueForKey(u"inputColor"_s).value<Color>(), Color::colorWithCalibratedRed(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(counter.count, 1);
    EXPECT_NE(mono.outputImage(), before);
    // An equal value changes nothing; limits hold.
    mono.setValueForKey(1.0, u"inputIntensity"_s);
    EXPECT_EQ(counter.count, 1);
    // The value is brought up to the lower limit of 0 instead of being refused. As that differs
    // from the 1.0 held before, observers are told once.
    mono.setValueForKey(-3.0, u"inputIntensity"_s);
    EXPECT_EQ(mono.valueForKey(u"inputIntensity"_s).toDouble(), 0.0);
    EXPECT_EQ(counter.count, 2);
    // A key the filter lacks is refused.
    mono.setValueForKey(3.0, u"inputRadius"_s);
    EXPECT_EQ(counter.count, 2);
    EXPECT_FALSE(mono.valueForKey(u"inputRadius"_s).isValid());
    // The counter is declared after the element and so destroyed before it; it has to be taken off
    // first, or the element would keep a pointer to a dead observer.
    mono.removeObserver(&counter, u"outputImage"_s);

    // Disabled: the input unchanged, the element kept.
    mono.setIsDisabled(true);
    EXPECT_EQ(mono.outputImage(), mono.inputImage());
}

// Three situations are written and read: an element living in a layer, one made by its tool but
// never added, and a global one that holds a picture at the time.
TEST(IFElementFilter, CodingKeepsNameAndInputsButNoPicture)
{
    Document doc(2);
    IFElementFilter* vortex = doc.place(u"toolVortex"_s, Point(60, 40));
    vortex->setValueForKey(2.5, u"inputAngle"_s);
    // This shared pointer has to stay for the whole test. The crop is never added to a layer, so
    // nothing else here is seen to keep it alive.
    const std::shared_ptr<IFElement> cropElement = doc.document.layers()[0]->toolWithName(u"toolCrop"_s)->createElement();
    auto* crop = qobject_cast<IFElementFilter*>(cropElement.get());
    ASSERT_TRUE(crop);
    crop->setBounds(Rect(3, 4, 50, 60));
    IFElementGlobalFilter gaussian(u"CIGaussianBlur"_s, nullptr);
    gaussian.setValueForKey(4.0, u"inputRadius"_s);
    gaussian.setInputImage(picture());

    // The cast gives all three pointers one type; without it the list's element type could not be
    // deduced, as the last one points to the derived class.
    for (IFElementFilter* element : {vortex, crop, static_cast<IFElementFilter*>(&gaussian)}) {
        SCOPED_TRACE(element->filterName().toStdString());
        const auto copy = std::dynamic_pointer_cast<IFElementFilter>(copyByArchiving(*element));
        ASSERT_TRUE(copy);
        EXPECT_STREQ(copy->metaObject()->className(), element->metaObject()->className());
        EXPECT_EQ(copy->filterName(), element->filterName());
        // This compares all the archived inputs at once. The Gaussian holds a picture and its copy
        // does not, so the two can only match because the filter's archive leaves the picture out.
        EXPECT_EQ(copy->filter()->archive(), element->filter()->archive());
        EXPECT_FALSE(copy->filter()->imageForKey(kCIInputImageKey));
        EXPECT_FALSE(copy->wantsInfiniteInput());
        EXPECT_EQ(copy->bounds(), element->bounds());
        EXPECT_EQ(copy->isEditable(), element->isEditable());
    }
    // The element being written keeps its picture.
    EXPECT_TRUE(gaussian.filter()->imageForKey(kCIInputImageKey));
}

TEST(IFElementFilter, AFilterTheEngineLacksIsKeptAndPassesThrough)
{
    IFDocument document;
    IFElementFilter element(u"CIGaussianBlur"_s, nullptr);
    element.setValueForKey(6.0, u"inputRadius"_s);
    QByteArray xml = DWXMLArchiver::archivedDataWithRootObject(&element);
    ASSERT_TRUE(xml.contains("CIGaussianBlur"));
    // The name is changed in the written text because an element made directly would start from a
    // filter the engine knows. The radius stays in the XML under the new name.
    xml.replace("CIGaussianBlur", "CINoSuchBlur");
    QVariantList warnings;
    const auto read = std::dynamic_pointer_cast<IFElementFilter>(DWXMLUnarchiver::unarchiveObjectWithData(xml, &warnings));
    ASSERT_TRUE(read);
    // With no filter object to ask, the element has to hold the name itself, and code using
    // filter() must allow for null.
    EXPECT_FALSE(read->filter());
    EXPECT_EQ(read->filterName(), u"CINoSuchBlur"_s);
    const FilterImage input = picture();
    read->setInputImage(input);
    EXPECT_EQ(read->outputImage(), input);
    // Written back as it was read.
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(read.get()), xml);
}

TEST(IFFilterLayers, TheGaussianElementFollowsItsPanel)
{
    Document doc(4);
    IFToolFilter* tool = doc.tool(u"toolGaussianBlur"_s);
    // Set before any element exists: the new element starts from the tool's present values, which
    // is why 6 is expected in it below.
    tool->setValueForKey(6.0, u"inputRadius"_s);
    IFElementFilter* blur = doc.choose(u"toolGaussianBlur"_s);
    ASSERT_TRUE(blur);
    EXPECT_STREQ(blur->metaObject()->className(), "IFElementGlobalFilter");
    EXPECT_EQ(doc.layer->countOfElements(), 1);
    EXPECT_EQ(blur->valueForKey(u"inputRadius"_s).toDouble(), 6.0);
    // With no centre or rectangle among its inputs, the element covers no particular area and its
    // bounds stay empty.
    EXPECT_EQ(blur->bounds(), Rect());

    // The panel's slider reaches the element at once.
    auto* panel = qobject_cast<IFToolFilterPanel*>(tool->editor()->view());
    ASSERT_TRUE(panel);
    auto* slider = qobject_cast<QSlider*>(panel->controlForKey(u"inputRadius"_s));
    ASSERT_TRUE(slider);
    EXPECT_EQ(panel->sliderValue(u"inputRadius"_s), 6.0);
    // The slider is linear in its steps, so a quarter of the way along a range of 0 to 100 gives a
    // radius of 25.
    slider->setValue(IFToolFilterPanel::kSliderSteps / 4);
    EXPECT_EQ(blur->valueForKey(u"inputRadius"_s).toDouble(), 25.0);
    // Choosing the tool again selects the element it has.
    doc.layer->editor()->setSelectedTool(nullptr);
    EXPECT_EQ(doc.choose(u"toolGaussianBlur"_s), blur);
    EXPECT_EQ(doc.layer->countOfElements(), 1);
    // The blur spreads the picture; the layer never grows past its input.
    EXPECT_GT(blur->outputImage().extent().size.width, 200);
    EXPECT_EQ(doc.layer->outputImage().extent(), Rect(0, 0, 200, 100));
    EXPECT_EQ(doc.layer->outputImage(), doc.layer->outputImage());
}

// A circle starts 110 across divided by the zoom, then is held to its tool's largest size: 110 / 2
// = 55, and 110 / 0.1 = 1100, cut to 800 for the vortex but left whole for the bump. Filters
// without a radius get a 1 x 1 square at any zoom.
TEST(IFFilterLayers, NewElementsCentredAndSized)
{
    const struct
    {
        int layer;
        const char* tool;
        float zoom;
        Size size;
    } cases[] = {
        {2, "toolVortex", 1, Size(110, 110)},     {2, "toolVortex", 2, Size(55, 55)},
        {2, "toolVortex", 0.1f, Size(800, 800)},  {2, "toolBump", 0.1f, Size(1100, 1100)},
        {2, "toolBulge", 1, Size(1, 1)},          {4, "toolZoomBlur", 1, Size(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at zoom %2").arg(QString::fromLatin1(c.tool)).arg(c.zoom).toStdString());
        Document doc(c.layer);
        doc.document.mainWindow();  // the zoom is the canvas's
        doc.document.setZoom(c.zoom);
        // The sizes below depend on the zoom having reached the layer, so a case stops here if it
        // has not.
        ASSERT_EQ(doc.layer->zoomFactor(), c.zoom);
        const std::shared_ptr<IFElement> element = doc.tool(QString::fromLatin1(c.tool))->createElement();
        const Rect bounds = element->bounds();
        // Dividing by 0.1f is not exact, so these comparisons allow for float rounding.
        EXPECT_FLOAT_EQ(bounds.size.width, c.size.width);
        EXPECT_FLOAT_EQ(bounds.size.height, c.size.height);
        EXPECT_FLOAT_EQ(bounds.origin.x + bounds.size.width / 2, 100);
        EXPECT_FLOAT_EQ(bounds.origin.y + bounds.size.height / 2, 50);
    }
    // The zoom blur's element is the 1 x 1 square on the picture's centre as soon as it is chosen.
    Document blur(4);
    IFElementFilter* zoom = blur.choose(u"toolZoomBlur"_s);
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->bounds(), Rect(99.5, 49.5, 1, 1));
    EXPECT_EQ(zoom->valueForKey(u"inputCenter"_s).value<FilterVector>().pointValue(), Point(100, 50));
}

TEST(IFFilterLayers, UndoingARadiusPutsTheCircleBack)
{
    Document doc(2);
    IFElementFilter* vortex = doc.place(u"toolVortex"_s, Point(60, 40));
    // Drops what placing the element recorded, so that the undo below can only concern the radius.
    doc.document.undoManager()->removeAllActions();
    const Rect before = vortex->bounds();
    doc.step([&] { vortex->setValueForKey(90.0, u"inputRadius"_s); });
    // Around the unmoved centre (60, 40) a radius of 90 gives the origin (60 - 90, 40 - 90) and a
    // side of 180.
    EXPECT_EQ(vortex->bounds(), Rect(-30, -50, 180, 180));
    doc.document.undoManager()->undo();
    EXPECT_EQ(vortex->valueForKey(u"inputRadius"_s).toDouble(), before.size.width / 2);
    EXPECT_EQ(vortex->bounds(), before);
    // A resize by the bounds is one step too.
    doc.step([&] { vortex->setBounds(Rect(0, 0, 40, 40)); });
    doc.document.undoManager()->undo();
    EXPECT_EQ(vortex->bounds(), before);
    EXPECT_EQ(vortex->filter()->vectorForKey(u"inputCenter"_s).pointValue(), Point(60, 40));
}

// Panels, packages and drags alike stop a vortex or a twirl at its tool's largest size.
TEST(IFFilterLayers, TurnsStopAtTheirToolsLargestSize)
{
    Document doc(2);
    IFToolFilter* tool = doc.tool(u"toolTwirl"_s);
    EXPECT_EQ(tool->valueForKey(u"inputRadius"_s).toDouble(), 300.0);
    tool->setValueForKey(700.0, u"inputRadius"_s);
    // The limit is half of the tool's largest width, 800 / 2. A value above it is lowered to it,
    // not refused.
    EXPECT_EQ(tool->valueForKey(u"inputRadius"_s).toDouble(), 400.0);
    auto* panel = qobject_cast<IFToolFilterPanel*>(tool->editor()->view());
    ASSERT_TRUE(panel);
    qobject_cast<QSlider*>(panel->controlForKey(u"inputRadius"_s))->setValue(IFToolFilterPanel::kSliderSteps);
    // The slider's far end is the tool's limit, so the panel cannot offer a radius that the tool
    // would then cut.
    EXPECT_EQ(panel->sliderValue(u"inputRadius"_s), 400.0);

    IFElementFilter* twirl = doc.place(u"toolTwirl"_s, Point(100, 50));
    twirl->setBounds(Rect(0, 0, 1000, 1000));
    EXPECT_EQ(twirl->bounds().size, Size(800, 800));
    twirl->setValueForKey(650.0, u"inputRadius"_s);
    EXPECT_EQ(twirl->valueForKey(u"inputRadius"_s).toDouble(), 400.0);

    // Read from a package: held to the limit once bound to the tool.
    IFElementFilter loose(u"CITwirlDistortion"_s, nullptr);
    loose.setValueForKey(480.0, u"inputRadius"_s);
    const auto read = std::dynamic_pointer_cast<IFElementFilter>(copyByArchiving(loose));
    ASSERT_TRUE(read);
    // Naming the tool does not bind it, and the radius stays at 480. Adding the element to the
    // layer finds the tool by that name and applies its limit.
    read->setToolName(u"toolTwirl"_s);
    EXPECT_EQ(read->valueForKey(u"inputRadius"_s).toDouble(), 480.0);
    doc.layer->addElement(read);
    EXPECT_EQ(read->valueForKey(u"inputRadius"_s).toDouble(), 400.0);
    // The bump has no limit.
    IFElementFilter* bump = doc.place(u"toolBump"_s, Point(100, 50));
    bump->setValueForKey(2000.0, u"inputRadius"_s);
    EXPECT_EQ(bump->valueForKey(u"inputRadius"_s).toDouble(), 2000.0);
}

// An element fresh from its tool works on an infinite picture, while one read back gets the
// picture with its real edges. Adding the copy to the layer must rebind its tool without turning
// it into the first kind.
TEST(IFFilterLayers, ReadBackElementsTakeThePlainPicture)
{
    Document doc(2);
    IFElementFilter* made = doc.place(u"toolPinch"_s, Point(30, 30));
    EXPECT_TRUE(made->inputImage().isInfinite());
    const auto read = std::dynamic_pointer_cast<IFElementFilter>(copyByArchiving(*made));
    ASSERT_TRUE(read);
    doc.layer->addElement(read);
    EXPECT_EQ(read->tool(), doc.tool(u"toolPinch"_s));
    EXPECT_FALSE(read->inputImage().isInfinite());
    EXPECT_EQ(read->inputImage().extent(), Rect(0, 0, 200, 100));
    // Whatever a distortion pulls in, the layer keeps to its input.
    EXPECT_EQ(doc.layer->outputImage().extent(), Rect(0, 0, 200, 100));
}

TEST(IFFilterLayers, CropStartsEmptyAndKeepsToThePicture)
{
    Document doc(0);
    // Taken before the crop exists, to have the uncropped picture to compare with.
    const FilterImage input = doc.layer->inputImage();
    IFElementFilter* crop = doc.choose(IFImageLayer::kCropToolName);
    ASSERT_TRUE(crop);
    EXPECT_STREQ(crop->metaObject()->className(), "IFElementCrop");
    EXPECT_EQ(crop->bounds(), Rect());
    // An empty rectangle means no crop yet. Choosing the tool must not make the picture vanish
    // before a rectangle is drawn.
    EXPECT_EQ(doc.layer->outputImage(), input);
    crop->setBounds(Rect(150, 30, 90, 40));  // past the right edge
    // The rectangle would end at 150 + 90 = 240, but the picture ends at 200, so a width of 50 is
    // left.
    EXPECT_EQ(doc.layer->outputImage().extent(), Rect(150, 30, 50, 40));
    crop->setBounds(Rect(10, 20, 30, 40));
    EXPECT_EQ(doc.layer->outputImage().extent(), Rect(10, 20, 30, 40));
    // The extent alone says nothing about the contents. Rendering both shows that the crop keeps
    // the pixels in place and does not shift them to the origin.
    const QImage cut = RenderContext().createImage(doc.layer->outputImage());
    EXPECT_EQ(cut, RenderContext().createImage(input, Rect(10, 20, 30, 40)));
}

// Inputs that give a position, such as the centre or the crop's rectangle, get no control here, as
// they follow the element's bounds. The invert and crop panels are therefore left with the reset
// button alone.
TEST(IFToolFilterPanel, ControlsFromTheFiltersInputs)
{
    IFDocument document;
    const struct
    {
        int layer;
        const char* tool;
        QStringList sliders;
        QStringList wells;
    } cases[] = {
        {0, "toolColorControl", {u"inputSaturation"_s, u"inputBrightness"_s, u"inputContrast"_s}, {}},
        {0, "toolMonochrome", {u"inputIntensity"_s}, {u"inputColor"_s}},
        {0, "toolColorInvert", {}, {}},
        {0, "toolCrop", {}, {}},
        {2, "toolVortex", {u"inputRadius"_s, u"inputAngle"_s}, {}},
        {2, "toolBulge", {u"inputAmount"_s}, {}},
        {2, "toolDent", {u"inputAmount"_s}, {}},
        {4, "toolZoomBlur", {u"inputAmount"_s}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        auto* tool = qobject_cast<IFToolFilter*>(document.layers()[size_t(c.layer)]->toolWithName(QString::fromLatin1(c.tool)));
        auto* panel = qobject_cast<IFToolFilterPanel*>(tool->editor()->view());
        ASSERT_TRUE(panel);
        QStringList sliders, wells;
        // Each control carries its input's key as its object name, which is how the ones found are
        // told apart.
        for (const QSlider* slider : panel->findChildren<QSlider*>())
            sliders << slider->objectName();
        for (const DWColorWell* well : panel->findChildren<DWColorWell*>())
            wells << well->objectName();
        // Both sides are sorted, so the test checks which controls exist and not their arrangement
        // in the panel.
        sliders.sort();
        wells.sort();
        QStringList expectedSliders = c.sliders, expectedWells = c.wells;
        expectedSliders.sort();
        expectedWells.sort();
        EXPECT_EQ(sliders, expectedSliders);
        EXPECT_EQ(wells, expectedWells);
        EXPECT_TRUE(panel->resetButton());
    }
}

TEST(IFToolFilterPanel, ResetAndOneUndoStepPerDrag)
{
    Document doc(0);
    IFToolFilter* tool = doc.tool(u"toolMonochrome"_s);
    IFElementFilter* mono = doc.choose(u"toolMonochrome"_s);
    ASSERT_TRUE(mono);
    // Choosing the tool has just created an element; clearing that leaves only the panel's edits
    // for the two undos below.
    doc.document.undoManager()->removeAllActions();
    auto* panel = qobject_cast<IFToolFilterPanel*>(tool->editor()->view());
    auto* slider = qobject_cast<QSlider*>(panel->controlForKey(u"inputIntensity"_s));
    ASSERT_TRUE(slider);
    // Marks the start of a drag. The three values set before the release belong to one undo step,
    // and only the last counts: step 500 of 1000 gives 0.5.
    slider->setSliderDown(true);
    for (const int step : {900, 700, 500})
        slider->setValue(step);
    slider->setSliderDown(false);
    EXPECT_EQ(mono->valueForKey(u"inputIntensity"_s).toDouble(), 0.5);
    // The colour well writes colours.
    auto* well = qobject_cast<DWColorWell*>(panel->controlForKey(u"inputColor"_s));
    ASSERT_TRUE(well);
    // Made after the slider's release, this is a second undo step of its own and the first to be
    // taken back.
    well->setColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
    EXPECT_EQ(mono->filter()->colorForKey(u"inputColor"_s), FilterColor(0, 0, 1, 1));
    // Shown again when the element changes otherwise.
    doc.document.undoManager()->undo();
    EXPECT_EQ(mono->filter()->colorForKey(u"inputColor"_s), FilterColor(0.6f, 0.45f, 0.3f, 1));
    EXPECT_EQ(well->color(), Color::colorWithCalibratedRed(0.6f, 0.45f, 0.3f, 1));
    doc.document.undoManager()->undo();
    // The second undo goes back over the whole drag to 1.0. Stopping at 0.7 would mean that each
    // movement had been recorded separately.
    EXPECT_EQ(mono->valueForKey(u"inputIntensity"_s).toDouble(), 1.0);
    EXPECT_EQ(slider->value(), IFToolFilterPanel::kSliderSteps);

    // Moves the value away from its default again, so the reset has something to do. It must reach
    // both the element and the tool, since later elements start from the tool's values.
    slider->setValue(200);
    panel->resetButton()->click();
    EXPECT_EQ(mono->valueForKey(u"inputIntensity"_s).toDouble(), 1.0);
    EXPECT_EQ(tool->valueForKey(u"inputIntensity"_s).toDouble(), 1.0);
}
