// Page settings, view settings and styled objects through the document XML: what is written
// reads back the same, and what a file lacks reads as the classes say.
#include "Model/PageSettings.h"
#include "Model/StyledObject.h"
#include "Model/ViewSettings.h"
#include "ModelTestSupport.h"

#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Styles/StyleDef.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fixture with two ways through the document XML: roundTrip takes a live object there and back,
// readPartial reads a file holding just the keys a lambda writes.
class ModelXMLCodingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The prefix is set by static calls on the writing and the reading class separately, so
        // both need the same prefix and URI before a test archives anything.
        DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
        DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    }

    // Gives null when the root object read back is not a T, so callers assert the result before
    // using it. The warnings check is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    template <class T>
    static std::shared_ptr<T> roundTrip(const Object& object)
    {
        QVariantList warnings;
        const QByteArray data = DWXMLArchiver::archivedDataWithRootObject(&object);
        auto back = std::dynamic_pointer_cast<T>(DWXMLUnarchiver::unarchiveObjectWithData(data, &warnings));
        EXPECT_TRUE(warnings.isEmpty());
        return back;
    }

    // What a file written with only some keys reads as.
    template <class T>
    static std::shared_ptr<T> readPartial(const QString& className, std::function<void(Coder&)> write)
    {
        // The partial object is archived under className, so the reader builds the real class and
        // its own decoding meets the absent keys. Warnings are not collected here.
        const PartialArchive partial(className, std::move(write));
        return std::dynamic_pointer_cast<T>(
            DWXMLUnarchiver::unarchiveObjectWithData(DWXMLArchiver::archivedDataWithRootObject(&partial), nullptr));
    }
};

}

TEST_F(ModelXMLCodingTest, PageSettings)
{
    // The fractions used are exact in binary, so the values can be compared for equality without a
    // tolerance.
    PageSettings settings;
    settings.setPageSize(Size(595.25f, 841.5f));
    settings.setOrientation(PageSettings::Landscape);
    settings.setLeftMargin(0);  // zeros are written too
    settings.setTopMargin(12.125f);
    settings.setBleedRightMargin(9);
    settings.setBleedBottomMargin(0.5f);
    const auto back = roundTrip<PageSettings>(settings);
    ASSERT_TRUE(back);
    // Comparing whole dictionaries also covers the fields not set above, such as the right margin
    // left at its default.
    EXPECT_EQ(back->dictionaryRepresentation(), settings.dictionaryRepresentation());

    const auto partial = readPartial<PageSettings>(u"PageSettings"_s, [](Coder& coder) {
        coder.encodeFloat(7, u"SheetRightMargin"_s);
    });
    ASSERT_TRUE(partial);
    // Absent keys give zeros, not the 612 x 792 size and margins of 18 that a newly constructed
    // object has.
    EXPECT_EQ(partial->pageSize(), Size(0, 0));
    EXPECT_EQ(partial->rightMargin(), 7.0f);
    EXPECT_EQ(partial->leftMargin(), 0.0f);
    EXPECT_EQ(partial->orientation(), 0u);
}

TEST_F(ModelXMLCodingTest, ViewSettings)
{
    ViewSettings settings;
    settings.setZoomMaximum(6);
    // 5.5 lies above the standard maximum of 4 and below the 6 set just before, so getting it back
    // shows that reading does not hold the scale to the standard maximum.
    settings.setScale(5.5f);
    settings.setGridSpacingInterval(9);
    settings.setSnapEnabled(true);
    settings.setCheckSpelling(false);
    settings.addHorizontalGuide(12.5f);
    settings.addHorizontalGuide(-3.0f);
    settings.addVerticalGuide(100.0f);
    const auto back = roundTrip<ViewSettings>(settings);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->scale(), 5.5f);
    // The minimum zoom was not set above, so this checks that a default also survives the trip, as
    // sglEnabled does below.
    EXPECT_EQ(back->zoomMinimum(), 0.2f);
    EXPECT_EQ(back->zoomMaximum(), 6.0f);
    EXPECT_EQ(back->gridSpacingInterval(), 9.0f);
    EXPECT_TRUE(back->snapEnabled());
    EXPECT_TRUE(back->sglEnabled());
    EXPECT_FALSE(back->checkSpelling());
    ASSERT_EQ(back->countOfHorizontalGuides(), 2);
    EXPECT_EQ(back->horizontalGuides().value(0).toFloat(), 12.5f);
    // Guides keep the order in which they were added, and a negative position is kept as it is.
    EXPECT_EQ(back->horizontalGuides().value(1).toFloat(), -3.0f);
    EXPECT_EQ(back->verticalGuides().value(0).toFloat(), 100.0f);

    // A file without the view keys: spell checking on, the standard zoom, no guides.
    LogCapture log;
    const auto bare = readPartial<ViewSettings>(u"ViewSettings"_s, [](Coder&) {});
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->checkSpelling());
    EXPECT_FALSE(bare->detailsShown());
    EXPECT_EQ(bare->scale(), 1.0f);
    EXPECT_EQ(bare->zoomMaximum(), 4.0f);
    EXPECT_EQ(bare->gridSpacingInterval(), 18.0f);
    EXPECT_EQ(bare->countOfVerticalGuides(), 0);
}

TEST_F(ModelXMLCodingTest, StyledObjectsShareTheirStyleAndKeepTheirOverrides)
{
    auto style = std::make_shared<StyleDef>();
    style->setName(u"UserStyle0001"_s);
    // The style says width 1, black and no shadow, while the object below says width 3 and red.
    // Each value read back therefore tells whether the style or an override answered.
    style->setFloatValue(1, StyleStrokeWidth);
    style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleStrokeColor);
    style->setBoolValue(false, StyleShadowEnabled);

    StyledObject object;
    object.setStyle(style);
    object.setFrame(Rect(1.5f, -2, 300, 40.25f));
    object.setFloatValue(3, StyleStrokeWidth);
    object.setValueForKey(QVariant::fromValue(Color::redColor()), StyleStrokeColor);

    const auto back = roundTrip<StyledObject>(object);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame(), object.frame());
    ASSERT_TRUE(back->style());
    EXPECT_EQ(back->style()->uuid(), style->uuid());
    EXPECT_EQ(back->style()->name(), u"UserStyle0001"_s);
    EXPECT_EQ(back->floatValueForKey(StyleStrokeWidth), 3.0f);
    EXPECT_TRUE(isEqualToValueOfObject(back->valueForKey(StyleStrokeColor), QVariant::fromValue(Color::redColor())));
    // Exactly the width and the colour count as overrides; the shadow setting was made on the
    // style alone and must not turn into one.
    EXPECT_EQ(back->styleOverrides().size(), 2);
    EXPECT_TRUE(back->styleOverridden());
    EXPECT_FALSE(back->boolValueForKey(StyleShadowEnabled));

    // Overrides without a fragment in the file are dropped.
    const auto partial = readPartial<StyledObject>(u"StyledObject"_s, [](Coder& coder) {
        coder.encodeValue(QVariantMap{{u"strange"_s, 1}}, u"_styleOverrides"_s);
    });
    ASSERT_TRUE(partial);
    EXPECT_TRUE(partial->styleOverrides().isEmpty());
    EXPECT_FALSE(partial->styleOverridden());
    // The file held neither a style nor a frame, so the style reads as null and the frame as an
    // empty rectangle.
    EXPECT_EQ(partial->style(), nullptr);
    EXPECT_EQ(partial->frame(), Rect());
}
