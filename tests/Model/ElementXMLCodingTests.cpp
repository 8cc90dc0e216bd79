// Elements and containers through the document XML: a sheet with turned, locked, bent and
// restyled elements reads back the same and writes the same text again.
#include "ElementTestSupport.h"

#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ElementXMLCoding, SheetWithElementsRoundTrips)
{
    DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);

    SheetFixture f;
    auto plain = f.makeElement(Rect(10.5f, 20.25f, 100, 50));
    auto turned = f.makeElement(Rect(200, 300, 80, 40));
    turned->setAngle(-33.5f);
    turned->setLocked(true);
    turned->setMaintainAspectRatio(true);
    turned->setWantsClipping(false);
    turned->setShapeID(u"smartShape5"_s);
    auto bent = f.makeElement(Rect(0, 0, 60, 60));
    BezierPath path;
    path.moveToPoint(Point(0, 0));
    path.curveToPoint(Point(60, 10), Point(20, -10), Point(40, 30));
    path.lineToPoint(Point(30, 60));
    path.closePath();
    bent->setBilbedPath(path);
    auto group = makeModelObject<ElementContext>(Rect(300, 300, 100, 100), f.sheet.get(), f.style);
    f.sheet->addElement(group);
    group->addElement(makeModelObject<Element>(Rect(5, 5, 10, 10), group.get(), f.style));

    QVariantList warnings;
    const QByteArray data = DWXMLArchiver::archivedDataWithRootObject(f.sheet.get());
    const auto back = std::dynamic_pointer_cast<Sheet>(DWXMLUnarchiver::unarchiveObjectWithData(data, &warnings));
    ASSERT_TRUE(back);
    EXPECT_TRUE(warnings.isEmpty());
    ASSERT_EQ(back->countOfElements(), 4);
    const auto& elements = back->elements();
    EXPECT_EQ(elements[0]->frame(), plain->frame());
    EXPECT_EQ(elements[0]->_storedLabel(), plain->_storedLabel());
    EXPECT_TRUE(elements[0]->wantsClipping());
    EXPECT_FLOAT_EQ(elements[1]->angle(), -33.5f);
    EXPECT_TRUE(elements[1]->locked());
    EXPECT_TRUE(elements[1]->maintainAspectRatio());
    EXPECT_FALSE(elements[1]->wantsClipping());
    EXPECT_EQ(elements[1]->shapeID(), u"smartShape5"_s);
    EXPECT_TRUE(elements[2]->bilbedPath().hasSameElements(path));
    ASSERT_TRUE(elements[3]->isElementContext());
    EXPECT_EQ(static_cast<ElementContext*>(elements[3].get())->countOfElements(), 1);

    // Written again, the text is the same.
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(back.get()), data);
    back->clean();
}
