// The element that holds other elements: the base of Sheet, Panel and GroupElement.
//
// Children are kept back to front: index 0 is drawn first and lies behind all others. Children
// enter and leave only through the two collection mutators (insertObject and
// removeObjectFromElementsAtIndex), which register their inverse with the comic's undo, tell
// the container that its contents changed and tell the document; every z-order operation is
// made of them. A child's frame lies in the container's space: relative to the container's
// frame origin and unrotated; the container's rotation turns it about the container's centre
// when converted to the sheet. A sheet is its own container and its conversions are the
// identity.
//
// Changes of children climb to the sheet at once (their cached renderings go) and are
// announced once per pass of the event loop as a change of "thumbnail".
//
// Main thread only.
#pragma once

#include "Model/Element.h"

#include <QString>

#include <memory>
#include <vector>

class ElementContext : public Element
{
    Q_OBJECT
    Q_PROPERTY(std::vector<std::shared_ptr<Element>> elements READ elements)
    Q_PROPERTY(bool dropTarget READ dropTarget WRITE setDropTarget)
    Q_PROPERTY(Rect usableFrame READ usableFrame)

public:
    // How far from a child's outline a click still hits it, in points.
    static constexpr float kHitTolerance = 5.0f;

    // An empty container.
    ElementContext(Comic* comic, const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    ElementContext(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    // "_elements" as written; the children's container is linked later by the comic.
    explicit ElementContext(Coder& coder);
    ~ElementContext() override;

    void encodeWithCoder(Coder& coder) const override;
    // Once: every child's cache regeneration is abandoned, then every child is torn down, then
    // the container itself.
    void clean() override;

    // ---- Links ----

    bool isElementContext() const override { return true; }
    // The container's container when that is a sheet, else that container's sheet.
    Sheet* sheet() const override;
    void setSheet(ElementContext* sheet) { setContext(sheet); }
    // Stores the comic here and in every child (the container keeps its scripting place).
    void setComic(Comic* comic) override;
    // Links this container, then every child to it, so a whole subtree is linked in one call.
    void establishContext(ElementContext* context) override;
    // The frame (a sheet answers the part inside its margins).
    virtual Rect usableFrame() const;
    bool isUsingImage(const QString& uuid) const override;
    void collectImagesInUse(QSet<QString>& uuids) const override;

    // ---- Children ----

    const std::vector<std::shared_ptr<Element>>& elements() const { return _elements; }
    // How deep containers nest in this one, itself counted: 1 when no child is a container.
    int containerNesting() const;
    qsizetype countOfElements() const { return qsizetype(_elements.size()); }
    // The child's index, or -1.
    qsizetype indexOfElement(const Element* element) const;
    // The children the comic does not report selected, in list order.
    std::vector<std::shared_ptr<Element>> unselectedElements() const;

    // The single way in: inverse registered, inserted, contents changed, document told. An
    // index outside 0 ... count is refused with one logged line.
    virtual void insertObject(const std::shared_ptr<Element>& element, qsizetype index);
    // The single way out; the removed child keeps its container link. An index outside
    // 0 ... count - 1 is refused with one logged line.
    virtual void removeObjectFromElementsAtIndex(qsizetype index);
    // Links the element to this container and puts it in front of all others.
    ElementContext* addElement(const std::shared_ptr<Element>& element);
    // Nil (and nothing changed) when the element is not a child.
    ElementContext* deleteElement(Element* element);

    // ---- Z-order ----

    // Moves the element so that it ends at the index, through the two mutators. A target
    // before the start or past the end is taken as the backmost or frontmost place, so the
    // list stays whole with the element in it once.
    void moveElement(Element* element, qsizetype toIndex);
    void bringElementForward(Element* element);
    void bringElementToFront(Element* element);
    void sendElementBackward(Element* element);
    void sendElementToBack(Element* element);
    // Target index of the other one + 1 / of the other one.
    void moveElementInFrontOf(Element* element, Element* other);
    void moveElementBehind(Element* element, Element* other);

    // ---- Hit testing and coordinates ----

    // The front-most child whose outline holds the point within kHitTolerance; a panel that
    // does not hold it is searched inside. Nil when none.
    virtual std::shared_ptr<Element> elementAtPoint(Point point) const;
    // The point turned by the degrees about the container's centre in its own space; unchanged
    // when the container is not turned.
    Point _convertPoint(Point point, float degrees) const;
    virtual Point convertPointFromSheetToContext(Point point) const;
    virtual Point convertPointFromContextToSheet(Point point) const;
    // The child's frame in the sheet's space; here the frame as it is.
    virtual Rect convertElementFrameToSheet(const Element& element) const;
    // A rectangle of the container's space as bounds in the sheet's.
    virtual Rect sheetBoundsOfRect(const Rect& rect) const;
    // Turns a child frame computed in the unrotated space into the container's rotation.
    void adjustElementToFitContext(Element* element) const;

    // ---- Changes ----

    // Children whose shadow is on drop their renderings: their shadow turns with the container.
    void setAngle(float angle) override;
    // A child changed: the container's rendering goes, the notice climbs to the sheet, and one
    // "thumbnail" notice follows per pass.
    virtual void subElementsDidChange();
    virtual void _delayedSubElementsDidChange();

    bool dropTarget() const { return _dropTarget; }
    virtual void setDropTarget(bool dropTarget);
    // Drawn by panels; nothing here.
    virtual void drawDropTargetDecoration(QPainter& painter);

    QString typeName() const override;

private:
    bool _checkIndex(qsizetype index, qsizetype limit, const char* operation) const;

    std::vector<std::shared_ptr<Element>> _elements;
    bool _dropTarget = false;
};
