// An element made of parts: a balloon's bubbles and tails, a caption's text box, lettering.
//
// The element owns its parts (back to front), keeps its frame equal to the union of the parts'
// turned bounds (partDidAdjustFrame), scales the parts when it is resized, hands its style
// values down to the parts (each part may override any key) and promotes a value all parts agree
// on, records every change of a part for undo, finds the part under a point and a free place
// for a copy of a part.
//
// Coordinates: a part's frame is relative to the element's frame origin and not turned by the
// element's angle; the element's angle turns everything about the element's centre.
#pragma once

#include "Model/Element.h"
#include "Model/Part.h"
#include "Platform/Drawing/AttributedString.h"

#include <QFont>

#include <memory>
#include <vector>

class TextPart;

// The bound on the candidates findDistinctDropPointNearPart tries.
inline constexpr int kCompoundDropPointMaximumSteps = 1000;

class CompoundElement : public Element
{
    Q_OBJECT

public:
    // NO for "parts": its mutators register their own undo.
    static bool shouldObserve(const QString& key);

    // ---- Construction, lifetime, coding ----

    // An element without parts; subclasses add their parts, make their editor and finally set
    // the element initialised (which refits it to its parts).
    CompoundElement(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    // Element's keys, then "_parts"; every part is linked to the element, reconnected and
    // observed.
    explicit CompoundElement(Coder& coder);
    ~CompoundElement() override;
    void encodeWithCoder(Coder& coder) const override;
    // Turning it on refits the frame to the parts and drops the cached outline.
    void setInitialized(bool initialized) override;
    // Stops observing and cleans every part, drops the comic link, then Element's teardown.
    void clean() override;

    // ---- The part list ----

    const PartList& parts() const { return _parts; }
    // The single way in and out: observation, undo registration, the cached rendering dropped.
    void insertObjectInPartsAtIndex(const std::shared_ptr<Part>& part, int index);
    void removeObjectFromPartsAtIndex(int index);
    // Appends the part (in front) and refits.
    virtual CompoundElement* addPart(const std::shared_ptr<Part>& part);
    // Removes the part and refits; parts of other elements are logged and left alone.
    virtual CompoundElement* deletePart(const std::shared_ptr<Part>& part);
    // No observation (hence no undo) in comics that do not record changes.
    void startObservingPart(Part* part);
    void stopObservingPart(Part* part);
    bool soloMode() const { return _parts.size() == 1; }
    std::vector<std::shared_ptr<TextPart>> textParts() const;
    std::shared_ptr<Part> firstPartOfClass(const QMetaObject& cls) const;
    int countPartsOfClass(const QMetaObject& cls) const;
    int countPartsOfExactClass(const QMetaObject& cls) const;
    // The first part that is not the given one.
    std::shared_ptr<Part> _alternatePartToPart(const Part* part) const;
    // The front-most part containing the point (container coordinates).
    virtual std::shared_ptr<Part> partUnderPoint(Point point) const;
    virtual bool allowsPartToBeCopied(const Part*) const { return true; }
    bool canBeBILBed() const override { return false; }
    // The editor's answer: YES while the part's text is edited in place.
    bool isEditingPart(const Part* part) const;
    // The plain text of the first text part that has some; else Element's label.
    QString label() const override;
    // Whether the fill is on.
    bool canCacheShadow() const override;

    // ---- Geometry ----

    // Refits the element to its parts (see the source); nothing before initialisation, while
    // undoing or while already refitting.
    void partDidAdjustFrame(Part* part);
    // Moves the part's origin by minus the offset.
    virtual void adjustPart(Part* part, Point offset);
    // Scales the parts for the new frame and answers the size of their union, which then
    // starts at (0, 0). An axis of size 0 is left unscaled.
    Size adjustPartsToNewFrame(const Rect& newFrame);
    void setWidth(float width) override;
    void setHeight(float height) override;
    void transformElement(const AffineTransform& transform) override;
    // A place for a copy of the part: its origin moved by its clone direction times its size,
    // again while another part already has that origin (element space).
    Point findDistinctDropPointNearPart(const Part* part) const;

    // ---- Style ----

    void setStyle(const std::shared_ptr<StyleDef>& style) override;
    void setStyleOverrides(const QVariantMap& overrides) override;
    // A changed value makes every part follow it (their overrides for the key go).
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;
    // Font and alignment keys restyle the text parts; layout keys lay out the part being edited.
    void setValueForKey(const QVariant& value, const QString& key) override;
    // Stores "font_font" without restyling the parts' text.
    void setFontStyleWithoutChangingText(const QFont& font);
    // The plain characters of the text with the element's colour, font and horizontal
    // alignment (0 left, 1 centred, 2 justified, 3 right).
    AttributedString _styleText(const AttributedString& text) const;
    virtual void _restyleTextParts();
    void _removePartsOverridesForProperty(const QString& key);
    // A value all parts agree on moves up to the element.
    void _cleanUpProperty(const QString& key);

    // ---- Observation and undo ----

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    // Sets the value at the key path of the object: the target of every undo registered here.
    void changeKeyPath(const QString& keyPath, Object* object, const QVariant& value);

    // ---- Outline and drawing ----

    // The parts' turned outlines, in the container's space.
    BezierPath _calcOutlinePath() override;
    // The text parts' texts, drawn over the cached layers.
    void drawUncachableAspects(QPainter& painter) override;
    // Each text part's text, with the painter at the element's frame origin.
    void drawTextParts(QPainter& painter);

protected:
    void _updateStyle(const std::shared_ptr<StyleDef>& style) override;

private:
    // Registers the undo of a change just made, on the comic's undo manager.
    void _registerUndo(std::function<void(CompoundElement&)> action);

    PartList _parts;
    bool _adjustingFrame = false;
};
