// One edit placed in a layer of the image-editing mode: it takes the picture that reaches it in
// the layer's chain and offers a transformed one. The base passes its input through; subclasses
// compute their result in outputImage (and answer their input while disabled).
//
// The layer observes every writable property that shouldObserve accepts, for undo, and the
// outputImage, for the chain; inputImage, bounds, isDisabled, layer and angle are changes of
// outputImage. Keyed coding keeps the tool's name, the bounds, the disabled flag and the angle;
// the selection, the images and the editor are not kept.
//
// Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Runtime/Object.h"

#include <functional>
#include <memory>

class IFEditor;
class IFLayer;
class IFTool;

class IFElement : public Object
{
    Q_OBJECT
    Q_MOC_INCLUDE("Nixel/IFEditor.h")
    Q_MOC_INCLUDE("Nixel/IFLayer.h")
    Q_MOC_INCLUDE("Nixel/IFTool.h")
    Q_PROPERTY(IFLayer* layer READ layer WRITE setLayer)
    Q_PROPERTY(IFTool* tool READ tool WRITE setTool)
    Q_PROPERTY(QString toolName READ toolName WRITE setToolName)
    Q_PROPERTY(FilterImage inputImage READ inputImage WRITE setInputImage)
    Q_PROPERTY(FilterImage outputImage READ outputImage)
    Q_PROPERTY(std::shared_ptr<IFEditor> editor READ editor WRITE setEditor)
    Q_PROPERTY(Rect bounds READ bounds WRITE setBounds)
    Q_PROPERTY(bool isDisabled READ isDisabled WRITE setIsDisabled)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected)
    Q_PROPERTY(float angle READ angle WRITE setAngle)
    Q_PROPERTY(bool wantsInfiniteInput READ wantsInfiniteInput WRITE setWantsInfiniteInput)
    Q_PROPERTY(bool isEditable READ isEditable)
    Q_PROPERTY(bool canMove READ canMove)
    Q_PROPERTY(bool canRotate READ canRotate)
    Q_PROPERTY(bool canResize READ canResize)

public:
    // Keys of the element's archive.
    static const QString kToolKey;        // "tool"
    static const QString kBoundsKey;      // "bounds"
    static const QString kIsDisabledKey;  // "isDisabled"
    static const QString kAngleKey;       // "angle"

    IFElement();
    // Made by a tool: the tool and its name.
    explicit IFElement(IFTool* tool);
    // The archive's keys; the tool is bound later, by name, when a layer adds the element.
    explicit IFElement(Coder& coder);
    ~IFElement() override;

    // Excludes isSelected, inputImage, outputImage and wantsInfiniteInput from the layer's
    // undo observation.
    static bool shouldObserve(const QString& key);

    // Not owned: set by the layer on insertion, cleared on removal.
    IFLayer* layer() const { return _layer; }
    void setLayer(IFLayer* layer);
    // Not owned: the layer owns its tools.
    IFTool* tool() const { return _tool; }
    void setTool(IFTool* tool);
    QString toolName() const { return _toolName; }
    void setToolName(const QString& toolName);

    FilterImage inputImage() const { return _inputImage; }
    // A finite picture given to an element that wants an infinite one is first made infinite
    // (infiniteInputMaker).
    virtual void setInputImage(const FilterImage& image);
    // The input unchanged in the base.
    virtual FilterImage outputImage() const;

    std::shared_ptr<IFEditor> editor() const { return _editor; }
    void setEditor(const std::shared_ptr<IFEditor>& editor);
    // Subclasses whose bounds drive parameters (a filter's centre, radius or rectangle) answer
    // and take them from those parameters.
    virtual Rect bounds() const { return _bounds; }
    virtual void setBounds(const Rect& bounds);
    bool isDisabled() const { return _isDisabled; }
    void setIsDisabled(bool disabled);
    // Set only by the layer editor.
    bool isSelected() const { return _isSelected; }
    void setIsSelected(bool selected);
    // Radians, about the centre of the bounds.
    float angle() const { return _angle; }
    void setAngle(float angle);
    virtual bool wantsInfiniteInput() const { return _wantsInfiniteInput; }
    void setWantsInfiniteInput(bool wants);

    bool isEditable() const { return _editor != nullptr; }
    virtual bool canMove() const { return false; }
    virtual bool canRotate() const { return false; }
    virtual bool canResize() const { return false; }

    // What the layer observes of the element for undo: the properties shouldObserve accepts;
    // subclasses with keys of their own (a filter's inputs) add them.
    virtual void addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context);
    virtual void removePropertyObserver(KeyValueObserver* observer);

    // Called by the layer after insertion and before removal; passed to the editor.
    virtual void didAddElementToLayer();
    virtual void willRemoveElementFromLayer();
    // Once: tells the editor.
    virtual void clean();
    bool isClean() const { return _clean; }

    // How a finite picture becomes infinite for an element that wants an infinite input.
    // Repeats the edge pixels until the mirror filter is there to tile it mirrored.
    using InfiniteInputMaker = std::function<FilterImage(const FilterImage&)>;
    static void setInfiniteInputMaker(InfiniteInputMaker maker);
    static FilterImage imageWithInfiniteExtent(const FilterImage& image);

    void encodeWithCoder(Coder& coder) const override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;
    QString description() const override;

protected:
    // Makes and stores the editor; the base makes none. Subclasses call setEditor in their
    // constructor instead.
    FilterImage _outputImage;   // for subclasses that keep a computed result; unused here
    // The bounds as stored, for subclasses that answer others.
    const Rect& _storedBounds() const { return _bounds; }

private:
    IFLayer* _layer = nullptr;
    IFTool* _tool = nullptr;
    QString _toolName;
    FilterImage _inputImage;
    std::shared_ptr<IFEditor> _editor;
    Rect _bounds;
    bool _isDisabled = false;
    bool _isSelected = false;
    float _angle = 0;
    bool _wantsInfiniteInput = false;
    bool _clean = false;
};
