// One layer of the image-editing mode's fixed stack. The picture that reaches the layer passes
// through its elements in order; the last element's result (cropped to the layer's input when
// it is infinite) is the layer's output, which the document hands to the next layer. Nothing
// is rendered here: the chain is a recipe, rendered when the canvas shows it or the result is
// written.
//
// Elements enter and leave only through insertObject and removeObjectFromElementsAtIndex,
// which register each other as their inverse with the document's undo manager and announce
// the change of the layer's emptiness, its tool's emptiness and its output. The layer observes
// every element's properties (those the element's shouldObserve accepts) and registers the
// old value as the undo of each change that differs from it.
//
// The layer draws in two parts: composedImage is its picture (the output, over the input under
// a red veil where the output does not cover it), which the canvas renders on a worker, and
// drawRect draws the element editors over it.
//
// Main thread only.
#pragma once

#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Runtime/Object.h"

#include <QImage>
#include <QVariantMap>

#include <memory>
#include <vector>

class IFDocument;
class IFElement;
class IFLayerEditor;
class IFTool;
class QPainter;
class UndoManager;

class IFLayer : public Object
{
    Q_OBJECT
    Q_MOC_INCLUDE("Nixel/IFDocument.h")
    Q_MOC_INCLUDE("Nixel/IFElement.h")
    Q_MOC_INCLUDE("Nixel/IFLayerEditor.h")
    Q_MOC_INCLUDE("Nixel/IFTool.h")
    Q_PROPERTY(std::vector<std::shared_ptr<IFElement>> elements READ elements)
    Q_PROPERTY(std::vector<std::shared_ptr<IFTool>> tools READ tools)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(FilterImage inputImage READ inputImage WRITE setInputImage)
    Q_PROPERTY(std::shared_ptr<IFLayerEditor> editor READ editor WRITE setEditor)
    Q_PROPERTY(IFDocument* document READ document WRITE setDocument)
    Q_PROPERTY(bool toolsShouldCreateElementWhenSelected READ toolsShouldCreateElementWhenSelected WRITE
                   setToolsShouldCreateElementWhenSelected)
    Q_PROPERTY(bool toolsShouldCreateNewElementAtMouseDown READ toolsShouldCreateNewElementAtMouseDown WRITE
                   setToolsShouldCreateNewElementAtMouseDown)
    Q_PROPERTY(bool isEmpty READ isEmpty)
    Q_PROPERTY(FilterImage inputImageForElements READ inputImageForElements)
    Q_PROPERTY(FilterImage outputImage READ outputImage)
    Q_PROPERTY(float zoomFactor READ zoomFactor)

public:
    static const QString kElementsKey;   // "elements", of the layer's data
    // The veil over the parts of the input the output leaves out.
    static constexpr float kMaskVeilAlpha = 0.7f;

    // Empty tool and element lists and the base layer editor. Concrete layers set their flags
    // and add their tools in their constructors, and set their own editor where they have one.
    explicit IFLayer(const QString& name);
    ~IFLayer() override;

    // Stops observing the elements, lets the input go, cleans the elements, the tools and the
    // editor, and forgets the document. Once; the destructor runs it when it was not.
    virtual void clean();
    bool isClean() const { return _clean; }

    QString name() const { return _name; }
    void setName(const QString& name);
    std::shared_ptr<IFLayerEditor> editor() const { return _editor; }
    void setEditor(const std::shared_ptr<IFLayerEditor>& editor);
    // Not owned: set by the document that adds the layer.
    IFDocument* document() const { return _document; }
    void setDocument(IFDocument* document);
    bool toolsShouldCreateElementWhenSelected() const { return _toolsShouldCreateElementWhenSelected; }
    void setToolsShouldCreateElementWhenSelected(bool flag);
    bool toolsShouldCreateNewElementAtMouseDown() const { return _toolsShouldCreateNewElementAtMouseDown; }
    void setToolsShouldCreateNewElementAtMouseDown(bool flag);
    // The document's undo manager; none without a document.
    UndoManager* undoManager() const;
    // The document's zoom; 1 without a document.
    float zoomFactor() const;

    // ---- Tools ----

    const std::vector<std::shared_ptr<IFTool>>& tools() const { return _tools; }
    qsizetype countOfTools() const { return qsizetype(_tools.size()); }
    std::shared_ptr<IFTool> objectInToolsAtIndex(qsizetype index) const;
    void insertObjectInToolsAtIndex(const std::shared_ptr<IFTool>& tool, qsizetype index);
    void removeObjectFromToolsAtIndex(qsizetype index);
    void addTool(const std::shared_ptr<IFTool>& tool);
    // The first tool of that name; none when there is none.
    IFTool* toolWithName(const QString& name) const;
    IFElement* _firstElementForTool(const IFTool* tool) const;
    bool _hasElementForTool(const IFTool* tool) const { return _firstElementForTool(tool) != nullptr; }
    // Removes every element of the tool, one undoable removal at a time.
    void deleteElementsForTool(const IFTool* tool);

    // ---- Elements ----

    const std::vector<std::shared_ptr<IFElement>>& elements() const { return _elements; }
    qsizetype countOfElements() const { return qsizetype(_elements.size()); }
    std::shared_ptr<IFElement> objectInElementsAtIndex(qsizetype index) const;
    qsizetype indexOfElement(const IFElement* element) const;
    virtual bool isEmpty() const { return _elements.empty(); }
    // The single way in; refused, with a logged line, for no element or an index beyond the end.
    virtual void insertObject(const std::shared_ptr<IFElement>& element, qsizetype index);
    // The single way out; refused, with a logged line, for an index outside the list.
    virtual void removeObjectFromElementsAtIndex(qsizetype index);
    // Binds an element without a tool to the layer's tool of its tool name, appends it and
    // selects it.
    void addElement(const std::shared_ptr<IFElement>& element);
    // Nothing for none; an element of another layer is refused with a logged line.
    void deleteElement(IFElement* element);

    // ---- Images ----

    FilterImage inputImage() const { return _inputImage; }
    // The same recipe again changes nothing; otherwise the chain is fed again, announced as a
    // change of the output.
    virtual void setInputImage(const FilterImage& image);
    virtual FilterImage inputImageForElements() const { return _inputImage; }
    // The last element's output, cropped to the input's extent when infinite; the input without
    // elements.
    virtual FilterImage outputImage() const;
    // What the canvas shows for the layer, in canvas coordinates (the input's corner at 0, 0):
    // the output, over the input under a red veil where _shouldDrawMask.
    virtual FilterImage composedImage() const;
    virtual bool _shouldDrawMask() const;
    virtual void _updateElementsChainInputImage();
    virtual void _updateElementsChainInputImageFromElement(IFElement* element);

    // ---- Coordinates ----

    // A canvas point in image coordinates (the input extent's).
    Point pointInImageExtentForLocation(Point location) const;
    // Image to canvas coordinates: minus the input's (output's) extent origin.
    AffineTransform _transformForInputImageExtent() const;
    AffineTransform _transformForOutputImageExtent() const;

    // ---- Undo of element properties ----

    // Sets the value at the key path of the object; a selected element's tool takes the value
    // into its panel. What undo and redo of a property change run.
    void changeKeyPath(const QString& keyPath, Object* object, const QVariant& value);

    // ---- Painted content (layers that paint override these) ----

    virtual void updatePaintImage(const FilterImage& stamp, const Rect& rect);
    virtual void erasePaintImage(const FilterImage& stamp, const Rect& rect);
    virtual void updatePaintCGImage(const QImage& stamp, const Rect& rect);
    virtual void erasePaintCGImage(const QImage& stamp, const Rect& rect);
    virtual void resetPaintImage();
    // Bracket one stroke, so that it becomes one undo step.
    virtual void preparePaintImageUndo();
    virtual void commitPaintImageUndo();

    // ---- Persistence ----

    // "elements" → the elements; subclasses add their keys.
    virtual QVariantMap data() const;
    // Adds each element of "elements" in order (bound by tool name, undoable, selected).
    virtual void setData(const QVariantMap& data);
    // Files of the layer's own beside the package's archive; none in the base (success).
    virtual bool saveDataAtURL(const QString& packageFolder);
    virtual bool loadDataAtURL(const QString& packageFolder);

    // ---- Drawing ----

    // The element editors over the picture; the painter and the rectangle in canvas
    // coordinates.
    virtual void drawRect(QPainter& painter, const Rect& rect);

    QString description() const override;
    // Logged ("unknown key : <key>") and answered nil.
    QVariant valueForUndefinedKey(const QString& key) const override;
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

private:
    void _observeElement(IFElement* element);
    void _stopObservingElementProperties(IFElement* element);
    void _stopObservingElementOutput(IFElement* element);
    std::shared_ptr<IFLayer> _sharedThis();

    IFDocument* _document = nullptr;
    std::shared_ptr<IFLayerEditor> _editor;
    FilterImage _inputImage;
    QString _name;
    std::vector<std::shared_ptr<IFTool>> _tools;
    std::vector<std::shared_ptr<IFElement>> _elements;
    bool _toolsShouldCreateNewElementAtMouseDown = false;
    bool _toolsShouldCreateElementWhenSelected = false;
    bool _clean = false;
};
