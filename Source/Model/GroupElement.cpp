/*
 * Binds elements into one container and releases them again, converting their frames between the
 * outer container's space and the group's at both ends. Construction just stores the members;
 * _awakeAfterConstruction() then moves them in, once. While the group exists, a resize is passed
 * on to the members and may enlarge the group, the aspect lock is handed down to them, and the
 * redraw rectangle is built from theirs.
 */
#include "Model/GroupElement.h"

#include "Foundation/Object+DWAdditions.h"
#include "Model/ScriptableObject.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

QStringList GroupElement::requiredStyleFragments()
{
    return ElementContext::requiredStyleFragments() << StyleFragmentShadow << StyleFragmentComposite;
}

// The base defaults go in first, so the two switches set here have the last word.
void GroupElement::adjustDefaultValuesInStyle(StyleDef& style)
{
    ElementContext::adjustDefaultValuesInStyle(style);
    style.setBoolValue(false, StyleShadowEnabled);
    style.setBoolValue(false, StyleCompositeEnabled);
}

GroupElement::GroupElement(Comic* comic, const Rect& frame, ElementContext* context,
                           const std::shared_ptr<StyleDef>& style, const ElementList& elements)
    : ElementContext(comic, frame, context, style), _pendingMembers(elements), _grouping(true)
{
}

void GroupElement::_awakeAfterConstruction()
{
    ElementContext::_awakeAfterConstruction();
    // Both exchanges empty what they read: a second call finds the flag off and takes nothing, and
    // the group keeps no extra references to its members. A decoded group has the flag off from
    // the start.
    if (std::exchange(_grouping, false))
        _takeMembers(std::exchange(_pendingMembers, {}));
}

void GroupElement::_takeMembers(const ElementList& elements)
{
    const Point origin = frameOrigin();
    bool anyKeepsAspectRatio = false;
    for (const std::shared_ptr<Element>& element : elements) {
        if (!element)
            continue;
        // The element leaves its old container before it is linked here, so it is never listed in
        // two. One that is its own container has no list to leave.
        if (ElementContext* from = element->context(); from && from != element.get())
            from->deleteElement(element.get());
        addElement(element);
        const Point at = element->frameOrigin();
        // From the outer space to the group's: with the group at (100, 50), an element at (130,
        // 70) gets the origin (30, 20) and stays where it was.
        element->setFrameOrigin(Point(at.x - origin.x, at.y - origin.y));
        anyKeepsAspectRatio = anyKeepsAspectRatio || element->maintainAspectRatio();
    }
    // Runs after the members are in, because the override below also hands the value to each of
    // them: one locked member locks all.
    setMaintainAspectRatio(anyKeepsAspectRatio);
    recalcRedrawRect();
}

GroupElement::GroupElement(Coder& coder) : ElementContext(coder) {}

GroupElement::~GroupElement() = default;

QString GroupElement::typeName() const
{
    // The type has no name of its own unless the strings table gives one.
    const QString key = u"GroupTypeName"_s;
    // A result equal to the key counts as no entry and gives a null name.
    const QString name = LocalizedString(key);
    return name == key ? QString() : name;
}

void GroupElement::setFrame(const Rect& newFrame)
{
    const Rect current = frame();
    if (newFrame == current)
        return;
    // A move leaves the members where they are in the group. Undo and redo put back the stored
    // frame; the members' own recorded frames come back by their own steps, exactly, where
    // scaling them again would give other numbers.
    if (newFrame.size == current.size || _isUndoing()) {
        // The base version is called on purpose: it stores the frame without the scaling below.
        ElementContext::setFrame(newFrame);
        return;
    }
    // A side of length 0 has no scale factor: that axis keeps the members as they are.
    const auto factor = [](float to, float from) { return (from != 0 && to != 0) ? to / from : 1.0f; };
    const AffineTransform scaling =
        AffineTransform::scaling(factor(newFrame.size.width, current.size.width),
                                 factor(newFrame.size.height, current.size.height));

    // The bounds start as the requested size, so members can enlarge the group beyond it but never
    // shrink it.
    float minX = 0, minY = 0, maxX = newFrame.size.width, maxY = newFrame.size.height;
    const ElementList members = elements();
    for (const std::shared_ptr<Element>& member : members) {
        member->transformElement(scaling);
        const Rect bounds = member->boundsOfTransformedFrame();
        minX = std::min(minX, MinX(bounds));
        minY = std::min(minY, MinY(bounds));
        maxX = std::max(maxX, MaxX(bounds));
        maxY = std::max(maxY, MaxY(bounds));
    }
    // No member may lie left of or above the group's origin.
    if (minX < 0 || minY < 0) {
        // Example: a turned member reaching to -5 with maxX at 100 shifts all members right by 5,
        // and the group becomes 105 wide. Shifting them together keeps their distances.
        for (const std::shared_ptr<Element>& member : members) {
            const Point at = member->frameOrigin();
            member->setFrameOrigin(Point(at.x - minX, at.y - minY));
        }
    }
    ElementContext::setFrame(Rect(newFrame.origin.x, newFrame.origin.y, maxX - minX, maxY - minY));
}

void GroupElement::recalcRedrawRect()
{
    const Rect groupFrame = frame();
    Rect redraw;
    bool any = false;
    for (const std::shared_ptr<Element>& member : elements()) {
        // Members answer in the group's space; the offset brings them into the space of the
        // group's own frame before they are joined.
        const Rect rect = OffsetRect(member->redrawRect(), groupFrame.origin.x, groupFrame.origin.y);
        redraw = any ? UnionRect(redraw, rect) : rect;
        any = true;
    }
    // An empty group, such as ungroup() leaves behind, falls back to its plain frame.
    if (!any)
        redraw = groupFrame;
    if (const float degrees = angle(); degrees != 0)
        redraw = DWBoundsOfRotatedRectAroundPoint(redraw, degrees, center());
    // The shadow is added after the turn, so its extent is not itself turned.
    redraw = _expandRedrawRectForShadow(redraw);
    // An unchanged rectangle is not stored again.
    if (redraw != redrawRect())
        setRedrawRect(redraw);
}

void GroupElement::setMaintainAspectRatio(bool maintain)
{
    ElementContext::setMaintainAspectRatio(maintain);
    // A member that is itself a group passes the value on to its own members.
    for (const std::shared_ptr<Element>& member : elements())
        member->setMaintainAspectRatio(maintain);
}

void GroupElement::drawCachableAspects(QPainter& painter)
{
    const Point offset = DWRoundPoint(frameOrigin());
    painter.save();
    painter.translate(qreal(offset.x), qreal(offset.y));
    for (const std::shared_ptr<Element>& member : elements())
        member->draw(painter);
    painter.restore();
}

void GroupElement::ungroup()
{
    ElementContext* container = context();
    if (!container || container == this)
        return;
    const float groupAngle = angle();
    const Point origin = frameOrigin();
    // Taken once from the group's centre before the loop, so all members turn about the same
    // point.
    const AffineTransform turn = transformToRotateByDegrees(groupAngle, center());
    const ElementList members = elements();
    for (const std::shared_ptr<Element>& member : members) {
        const Point memberCenter = member->center();
        const Point onSheet(memberCenter.x + origin.x, memberCenter.y + origin.y);
        const Point turned = turn.transformPoint(onSheet);
        const Rect memberFrame = member->frame();
        // Example: the group at (100, 50) has its centre at (150, 100) and is turned by 180
        // degrees. A 20 by 20 member at (0, 0) has its centre at (110, 60), which turns to (190,
        // 140); the shift of 80 each way puts its origin at (180, 130). The size stays the same,
        // so a nested group takes the move path of setFrame().
        member->setFrame(Rect(memberFrame.origin.x + origin.x + (turned.x - onSheet.x),
                              memberFrame.origin.y + origin.y + (turned.y - onSheet.y), memberFrame.size.width,
                              memberFrame.size.height));
        member->setAngle(member->angle() + groupAngle);
        container->addElement(member);
    }
    // Emptied after the loop: the members are already linked to the outer container, and removal
    // leaves that link alone. Taking the last one each time shifts no indexes.
    while (countOfElements() > 0)
        deleteElement(elements().back().get());
}

REGISTER_MODEL_CLASS(GroupElement);
REGISTER_SHOULD_OBSERVE(GroupElement);
REGISTER_STYLE_CLASS(GroupElement);
