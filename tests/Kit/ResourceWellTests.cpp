// The resource well: what it shows for each kind of resource (reviewed pictures), an unknown id
// shown as the type's default and kept, clicks opening the palette only when enabled, and its
// value pushed back along its binding.
#include "Kit/DWResourceWell.h"

#include "KitTestSupport.h"
#include "Palettes/Binding.h"
#include "Palettes/SelectionSource.h"
#include "../Palettes/BindingTestSupport.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives the id of the first resource of a type, or an empty string when there is none. Calling
// front() on an empty list would be undefined, and the empty string lets the caller's assertion
// fail cleanly.
QString firstOfType(const QString& type)
{
    const ResourceRecordList records = ResourcesManager::sharedResourcesManager().resourcesOfType(type);
    return records.empty() ? QString() : records.front()->uuid();
}

// Draws a fresh well at 48 × 48 over an opaque dark grey, so no state passes from one picture to
// the next and transparent parts show up as that grey.
QImage renderWell(const QString& type, const QVariant& id, bool enabled = true)
{
    DWResourceWell well;
    well.resize(48, 48);
    well.setResourcesType(type);
    well.setResourceID(id);
    well.setIsEnabled(enabled);
    return KitTest::renderOn(Color::colorWithCalibratedWhite(0.3f, 1), well, QSize(48, 48));
}

// Records the wells that ask for a palette instead of opening one. The opener is shared by all
// wells and points back at this object, so the destructor takes it away before a later click could
// call into a destroyed recorder. Only one recorder can be in effect at a time.
struct OpenerRecorder
{
    OpenerRecorder()
    {
        DWResourceWell::setPaletteOpener([this](DWResourceWell* well) {
            // Type and id are copied at the moment of the click, so later changes to the well do
            // not alter what was recorded.
            calls.push_back({well->resourcesType(), well->resourceID().toString()});
        });
    }
    ~OpenerRecorder() { DWResourceWell::setPaletteOpener(nullptr); }
    std::vector<std::pair<QString, QString>> calls;
};

TEST(ResourceWell, EachKindOfResourceAsReviewed)
{
    const QString shape = firstOfType(kResourceTypeShape);
    const QString tail = firstOfType(kResourceTypeTail);
    const QString filter = firstOfType(kResourceTypeFilter);
    // Without these checks a missing resource would give an empty id, and the comparison below
    // would fail with a misleading picture difference.
    ASSERT_FALSE(shape.isEmpty());
    ASSERT_FALSE(tail.isEmpty());
    ASSERT_FALSE(filter.isEmpty());
    expectMatchesGolden(renderWell(kResourceTypeShape, shape), u"kit/resource-well-shape.png"_s);
    expectMatchesGolden(renderWell(kResourceTypeTail, tail), u"kit/resource-well-tail.png"_s);
    expectMatchesGolden(renderWell(kResourceTypeFilter, filter), u"kit/resource-well-filter.png"_s);
    expectMatchesGolden(renderWell(kResourceTypeShape, u"no-such-shape"_s), u"kit/resource-well-unknown.png"_s);
}

TEST(ResourceWell, AnUnknownIdShowsTheDefaultAndIsKept)
{
    const QString fallback = ResourcesManager::sharedResourcesManager().defaultResourceOfType(kResourceTypeShape);
    // A tolerance of 0 asks for identical pixels, so the well may not mark an unknown id in any
    // visible way.
    EXPECT_EQ(differingPixels(renderWell(kResourceTypeShape, u"no-such-shape"_s), renderWell(kResourceTypeShape, fallback), 0), 0);

    UndoManager undo;
    BoundItem item(&undo);
    // The id is unknown before the binding exists, so the well receives it from the item rather
    // than from a call.
    item.setTag(u"no-such-shape"_s);
    SelectionSource source;
    source.setObjects({&item});
    DWResourceWell well;
    well.resize(48, 48);
    Binding::bind(&well, u"value"_s, &source, u"tag"_s);
    QImage shown(well.size(), QImage::Format_ARGB32_Premultiplied);
    // Painting is where the default is looked up, so the well is drawn before the values are
    // checked. The fallback must not be written to the well or travel along the binding to the
    // item.
    well.render(&shown);
    EXPECT_EQ(well.resourceID(), u"no-such-shape"_s);
    EXPECT_EQ(item.tag(), u"no-such-shape"_s);
    EXPECT_EQ(undo.undoCount(), 0);
}

TEST(ResourceWell, DisabledWellsShowOnlyTheirBackgroundAndIgnoreClicks)
{
    OpenerRecorder opener;
    const QImage disabled = renderWell(kResourceTypeShape, firstOfType(kResourceTypeShape), false);
    const QColor background = KitTest::pixel(disabled, 2, 2);
    // The centre equals a pixel close to the corner, which could not be so if a shape or a bevel
    // had been drawn between them.
    EXPECT_EQ(KitTest::pixel(disabled, 24, 24), background);  // no bevel, no content

    DWResourceWell well;
    well.resize(48, 48);
    well.setResourceID(u"x"_s);
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_TRUE(opener.calls.empty());

    // Enabling alone is not enough: with an empty type there is no palette to choose, and the
    // click is still ignored.
    well.setIsEnabled(true);
    well.setResourcesType(QString());
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_TRUE(opener.calls.empty());

    // Now the well is enabled and has a type, and the click gets through. The id set earlier has
    // survived both changes of type.
    well.setResourcesType(kResourceTypeTail);
    QTest::mouseClick(&well, Qt::LeftButton);
    ASSERT_EQ(opener.calls.size(), 1u);
    EXPECT_EQ(opener.calls[0], std::make_pair(kResourceTypeTail, u"x"_s));
}

TEST(ResourceWell, APickedResourceReachesTheSelectionOnce)
{
    UndoManager undo;
    BoundItem first(&undo), second(&undo);
    first.setTag(u"a"_s);
    second.setTag(u"b"_s);
    SelectionSource source;
    source.setUndoManager(&undo);
    source.setObjects({&first, &second});
    // Notices still waiting from setting up the items are delivered first, and the undo steps are
    // cleared afterwards. In the other order, late notices could leave steps that the count at the
    // end would include.
    deliverNotices();
    undo.removeAllActions();
    DWResourceWell well;
    Binding::bind(&well, u"value"_s, &source, u"tag"_s);
    EXPECT_FALSE(well.resourceID().isValid());  // mixed: no id shown

    // The spy is attached after the binding, so the well's first update from the selection is not
    // counted.
    QSignalSpy changed(&well, &DWResourceWell::resourceIDChanged);
    well.setResourceID(u"picked"_s);  // what the palette does
    // Setting the same id again is no change: it sends no signal and adds no undo step.
    well.setResourceID(u"picked"_s);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(first.tag(), u"picked"_s);
    EXPECT_EQ(second.tag(), u"picked"_s);
    // Both items change in a single undo step, so one undo takes back the whole pick.
    EXPECT_EQ(undo.undoCount(), 1);
}

// A smart shape needs values for its parameters, and a well has no styled object to take them
// from, so it carries its own set. The numbers are fixed here because they decide how such shapes
// look in a well.
TEST(ResourceWell, SmartShapesAreDrawnWithTheWellsOwnShapeValues)
{
    DWResourceWell well;
    const Object* keys = well.shapeKeys();
    EXPECT_EQ(keys->valueForKey(StyleShapePointCount).toInt(), 5);
    EXPECT_FLOAT_EQ(keys->valueForKey(StyleShapePointOffset).toFloat(), 40);
    for (const QString& key : {StyleShapeInsetX, StyleShapeInsetY, StyleShapeHandleX, StyleShapeHandleY})
        EXPECT_FLOAT_EQ(keys->valueForKey(key).toFloat(), 10) << key.toStdString();
}

}
