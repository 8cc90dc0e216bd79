// A tool of one layer of the image-editing mode: one button of the layer, the maker of new
// elements, the keeper of the settings new elements start from, and the owner of a tool editor
// (its settings panel and the canvas's mouse when no element editor takes it).
//
// Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <QCursor>
#include <QImage>
#include <QStringList>

#include <memory>

class IFElement;
class IFLayer;
class IFToolEditor;

class IFTool : public Object
{
    Q_OBJECT
    Q_MOC_INCLUDE("Nixel/IFLayer.h")
    Q_MOC_INCLUDE("Nixel/IFToolEditor.h")
    Q_PROPERTY(std::shared_ptr<IFToolEditor> editor READ editor WRITE setEditor)
    Q_PROPERTY(IFLayer* layer READ layer WRITE setLayer)
    Q_PROPERTY(QImage icon READ icon WRITE setIcon)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName)
    Q_PROPERTY(bool shouldCreateNewElementAtMouseDown READ shouldCreateNewElementAtMouseDown WRITE
                   setShouldCreateNewElementAtMouseDown)
    Q_PROPERTY(bool shouldCreateElementWhenSelected READ shouldCreateElementWhenSelected WRITE
                   setShouldCreateElementWhenSelected)
    Q_PROPERTY(Size maxSize READ maxSize WRITE setMaxSize)
    Q_PROPERTY(float maxRadius READ maxRadius)
    Q_PROPERTY(bool isEmpty READ isEmpty)
    Q_PROPERTY(bool isLayerTool READ isLayerTool)
    Q_PROPERTY(QCursor cursor READ cursor)

public:
    // The cursor picture's size and where the crosshair's centre lies in it.
    static constexpr int kCursorWidth = 40;
    static constexpr int kCursorHeight = 30;
    static QPoint crosshairHotSpot() { return QPoint(7, 7); }

    // The icon is the application picture named like the tool (none when there is no such
    // picture); the two creation flags are the layer's. Subclasses with their own tool editor
    // call setEditor in their constructor (createEditor makes the base one).
    IFTool(const QString& name, IFLayer* layer);
    ~IFTool() override;

    std::shared_ptr<IFToolEditor> editor() const { return _editor; }
    void setEditor(const std::shared_ptr<IFToolEditor>& editor);
    // Not owned: the layer owns its tools.
    IFLayer* layer() const { return _layer; }
    void setLayer(IFLayer* layer);
    QImage icon() const { return _icon; }
    void setIcon(const QImage& icon);
    // The tool's identifier: its icon's, its panel's and its elements' name for it.
    QString name() const { return _name; }
    void setName(const QString& name);
    QString displayName() const { return _displayName; }
    void setDisplayName(const QString& displayName);
    virtual bool shouldCreateNewElementAtMouseDown() const { return _shouldCreateNewElementAtMouseDown; }
    void setShouldCreateNewElementAtMouseDown(bool flag);
    virtual bool shouldCreateElementWhenSelected() const { return _shouldCreateElementWhenSelected; }
    void setShouldCreateElementWhenSelected(bool flag);
    // The largest element this tool allows (image coordinates); no limit by default.
    Size maxSize() const { return _maxSize; }
    void setMaxSize(Size maxSize);
    // Half the width of maxSize; changes with it.
    float maxRadius() const { return _maxSize.width / 2; }
    // Whether no element of the layer has this tool; the layer announces its changes.
    bool isEmpty() const;
    // Whether the tool paints into the layer itself instead of placing elements.
    virtual bool isLayerTool() const { return false; }
    // The crosshair with the icon below and right of it; the crosshair alone without an icon.
    virtual QCursor cursor() const;
    // The cursor's picture (tests, and subclasses that draw their own).
    QImage cursorImage() const;

    // A new element of this tool, not yet in a layer; none in the base.
    virtual std::shared_ptr<IFElement> createElement();
    // The settings the panel edits and the selected element takes; none in the base.
    virtual QStringList parameters() const;
    // Takes the element's values of the settings; nothing in the base.
    virtual void updateParametersWithElement(IFElement* element);
    // Removes every element of this tool from its layer.
    virtual void reset();
    // Once: tells the editor.
    virtual void clean();

    QString description() const override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

private:
    std::shared_ptr<IFToolEditor> _editor;
    IFLayer* _layer = nullptr;
    QImage _icon;
    QString _name;
    QString _displayName;
    bool _shouldCreateNewElementAtMouseDown = false;
    bool _shouldCreateElementWhenSelected = false;
    Size _maxSize;
    bool _clean = false;
};
