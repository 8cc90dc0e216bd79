// Captions: defaults, the part that always stays and fills the caption, solo rotation, and the
// text laid out inside a smart shape as pixels.
#include "Model/Caption.h"
#include "Model/TextPart.h"
#include "Model/ViewSettings.h"

#include "ElementTestSupport.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DrawingContext.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks captions by their parts, by archived XML and by the pixels they draw. CaptionFixture sets
// a light fill and black text, so a count of dark pixels finds the text alone. Its make puts a
// caption into both sheet and comic, and render draws one element by itself, so captions with the
// same frame do not disturb each other. The image uses page coordinates at scale 1.
struct CaptionFixture : SheetFixture
{
    CaptionFixture()
    {
        style->setIntValue(0, StyleCompositeMode);
        style->setFloatValue(1, StyleCompositeOpacity);
        style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleFontColor);
        style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(0.6f, 0.8f, 1, 1)), StyleFillColor);
        Element::cleanContentCache();
        DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
    }
    // Without a text the caption falls back to its localized default, which the first test reads
    // back from its part.
    std::shared_ptr<Caption> make(const Rect& frame, std::optional<AttributedString> text = std::nullopt)
    {
        auto caption = makeModelObject<Caption>(frame, text, sheet.get(), style);
        sheet->addElement(caption);
        comic.addElement(caption);
        return caption;
    }
    QImage render(Element& element, QSize size)
    {
        comic.viewSettings()->setScale(1);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintingState::setDrawingToScreen(painter, false);
        {
            // The sheet's draw lock is held for the drawing alone and released before the
            // painter's state is dropped.
            std::lock_guard lock(sheet->drawLock());
            element.draw(painter);
        }
        PaintingState::forget(painter);
        painter.end();
        return image;
    }
};

QByteArray xmlOf(const Object& object)
{
    return DWXMLArchiver::archivedDataWithRootObject(&object);
}

int darkPixelsIn(const QImage& image, const QRect& r)
{
    int n = 0;
    // The bounds are inclusive because QRect's bottom and right are the last row and column inside
    // it: QRect(22, 22, 60, 22) covers x 22 to 81 and y 22 to 43. Parts outside the image are cut
    // off.
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
            const QRgb p = image.pixel(x, y);
            n += (qRed(p) < 110 && qGreen(p) < 110 && qBlue(p) < 110) ? 1 : 0;
        }
    return n;
}

}

TEST(Caption, DefaultsAndTheLastPartStays)
{
    CaptionFixture f;
    EXPECT_TRUE(StyleClassRegistry::isRegistered(u"Caption"_s));
    auto caption = f.make(Rect(30, 40, 200, 50));
    ASSERT_EQ(caption->parts().size(), 1u);
    auto part = std::dynamic_pointer_cast<TextPart>(caption->parts()[0]);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->text().string(), LocalizedString(u"CaptionText"_s));
    EXPECT_NE(part->text().string(), u"CaptionText"_s);
    EXPECT_EQ(part->frame(), Rect(0, 0, 200, 50));
    EXPECT_EQ(caption->frame(), Rect(30, 40, 200, 50));
    EXPECT_FALSE(caption->wantsClipping());
    EXPECT_EQ(caption->typeName(), LocalizedString(u"CaptionTypeName"_s));
    EXPECT_EQ(Caption::preferedSizeForBrowser(), Size(158, 19));
    StyleDef defaults;
    // Both values start at 1, so the 0 read back below must have been written by the call.
    defaults.setIntValue(1, StyleTextVerticalJustification);
    defaults.setIntValue(1, StyleTextHorizontalJustification);
    Caption::adjustDefaultValuesInStyle(defaults);
    EXPECT_EQ(defaults.intValueForKey(StyleTextVerticalJustification), 0);
    EXPECT_EQ(defaults.intValueForKey(StyleTextHorizontalJustification), 0);

    const QByteArray before = xmlOf(*caption);
    // A caption keeps its last part, so the deletion is refused and the XML stays identical.
    caption->deletePart(caption->parts()[0]);
    EXPECT_EQ(caption->parts().size(), 1u);
    EXPECT_EQ(xmlOf(*caption), before);

    // Turning the part by hand turns the whole caption.
    caption->setAngle(10);
    part->setAngle(30);
    // The part's angle is handed to the caption: 10 + 30 = 40. The part returns to angle 0 at (0,
    // 0), so it fills the caption again and the turn is not applied twice.
    caption->partDidAdjustFrame(part.get());
    EXPECT_FLOAT_EQ(caption->angle(), 40);
    EXPECT_FLOAT_EQ(part->angle(), 0);
    EXPECT_EQ(part->frameOrigin(), Point(0, 0));
}

TEST(Caption, TextTopLeftInsideASmartShape)
{
    CaptionFixture f;
    f.style->setIntValue(0, StyleTextVerticalJustification);
    f.style->setIntValue(0, StyleTextHorizontalJustification);
    f.style->setFloatValue(4, StyleTextMargin);
    auto text = [&](const Caption& c) { return c._styleText(AttributedString(u"NARRATION NARRATION NARRATION"_s)); };

    // A rectangle: the text starts at the top left corner.
    auto boxed = f.make(Rect(20, 20, 240, 120));
    auto boxedPart = std::static_pointer_cast<TextPart>(boxed->parts()[0]);
    boxedPart->setText(text(*boxed));
    const QImage box = f.render(*boxed, QSize(300, 180));
    EXPECT_GT(darkPixelsIn(box, QRect(22, 22, 60, 22)), 10) << "text at the top left";
    // Covers rows 100 to 135 of a box that ends at 140. Text centred or set at the bottom could
    // reach them; text from the top must not.
    EXPECT_EQ(darkPixelsIn(box, QRect(22, 100, 230, 36)), 0) << "nothing at the bottom";
    EXPECT_EQ(box.pixel(21, 21), QColor::fromRgbF(0.6f, 0.8f, 1).rgb()) << "the rectangle is filled to its corner";

    // An oval (smart shape 1): its corners stay empty and the text moves inside the curve.
    f.style->setValueForKey(u"smartShape1"_s, StyleShapeID);
    auto oval = f.make(Rect(20, 20, 240, 120));
    auto ovalPart = std::static_pointer_cast<TextPart>(oval->parts()[0]);
    ovalPart->setText(text(*oval));
    const QImage image = f.render(*oval, QSize(300, 180));
    // The oval has its centre at (140, 80) and radii 120 and 60. For (23, 23) the sum (117/120)² +
    // (57/60)² is about 1.85, above 1 and so outside.
    EXPECT_EQ(QColor(image.pixel(23, 23)), QColor(Qt::white)) << "outside the oval";
    // This point lies 50 below the centre, and (50/60)² is about 0.69, so it is inside the oval
    // and below the text: the plain fill must show.
    const QColor middle(image.pixel(140, 130));
    EXPECT_NEAR(middle.blueF(), 1.0, 0.02);
    EXPECT_NEAR(middle.redF(), 0.6, 0.02);
    // Part of this area lies inside the oval, so an empty count shows that the text moved inwards
    // and was not just clipped by the curve.
    EXPECT_EQ(darkPixelsIn(image, QRect(20, 20, 40, 20)), 0) << "no text in the oval's corner";
    EXPECT_GT(darkPixelsIn(image, QRect(60, 20, 180, 60)), 10) << "the text inside the oval";
}
