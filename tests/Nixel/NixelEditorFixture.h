// Elements with canvas editors for the editing mode's editor tests: a frame that may move,
// resize and rotate, the tool that makes it (with one panel setting, "strength"), a tool editor
// that records what reaches it, and a shown document whose warp layer holds them, driven with
// real pointer input through the canvas.
#pragma once

#include "Nixel/IFDocument.h"
#include "Nixel/IFEditor.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFToolEditor.h"
#include "Nixel/IFWindow.h"
#include "Platform/Runtime/UndoManager.h"

#include <QCoreApplication>
#include <QDialog>
#include <QScrollBar>
#include <QStringList>
#include <QTest>

#include <memory>

struct FrameAbilities
{
    bool move = true;
    bool resize = true;
    bool rotate = true;
};

// A frame on the picture with an element editor; keeps the panel's "strength" it is given.
class FrameElement : public IFElement
{
public:
    FrameElement(IFTool* tool, const Rect& bounds, FrameAbilities abilities = {})
        : IFElement(tool), _abilities(abilities)
    {
        setBounds(bounds);
        setEditor(std::make_shared<IFEditor>(this));
    }
    bool canMove() const override { return _abilities.move; }
    bool canResize() const override { return _abilities.resize; }
    bool canRotate() const override { return _abilities.rotate; }
    QVariant valueForUndefinedKey(const QString& key) const override
    {
        return key == QStringLiteral("strength") ? QVariant(strength) : IFElement::valueForUndefinedKey(key);
    }
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override
    {
        if (key == QStringLiteral("strength"))
            strength = value.toFloat();
        else
            IFElement::setValueForUndefinedKey(value, key);
    }
    float strength = 0;

private:
    FrameAbilities _abilities;
};

// Records the events that reach it; takes none.
class RecordingToolEditor : public IFToolEditor
{
public:
    using IFToolEditor::IFToolEditor;
    bool mouseDown(const CanvasEvent&, Point) override { return record(QStringLiteral("down")); }
    bool mouseDragged(const CanvasEvent&, Point) override { return record(QStringLiteral("dragged")); }
    bool mouseUp(const CanvasEvent&, Point) override { return record(QStringLiteral("up")); }
    bool keyDown(const CanvasEvent&) override { return record(QStringLiteral("key")); }
    QStringList events;

private:
    bool record(const QString& what)
    {
        events << what;
        return false;
    }
};

// Makes frames at a given place; its panel's "strength" is taken from and given to them.
class FrameTool : public IFTool
{
public:
    FrameTool(const QString& name, IFLayer* layer, Rect madeAt = Rect(10, 10, 40, 30)) : IFTool(name, layer), _madeAt(madeAt)
    {
        setEditor(std::make_shared<RecordingToolEditor>(this));
    }
    std::shared_ptr<IFElement> createElement() override
    {
        ++created;
        return std::make_shared<FrameElement>(this, _madeAt);
    }
    QStringList parameters() const override { return {QStringLiteral("strength")}; }
    void updateParametersWithElement(IFElement* element) override
    {
        // Quietly: the panel takes the element's value without handing it back.
        strength = element->valueForKey(QStringLiteral("strength")).toFloat();
    }
    QVariant valueForUndefinedKey(const QString& key) const override
    {
        return key == QStringLiteral("strength") ? QVariant(strength) : IFTool::valueForUndefinedKey(key);
    }
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override
    {
        if (key == QStringLiteral("strength"))
            strength = value.toFloat();
        else
            IFTool::setValueForUndefinedKey(value, key);
    }
    bool isLayerTool() const override { return layerTool; }
    RecordingToolEditor* recorder() const { return static_cast<RecordingToolEditor*>(editor().get()); }

    float strength = 0;
    int created = 0;
    bool layerTool = false;

private:
    Rect _madeAt;
};

// A shown document on a 400 x 300 picture at zoom 1 with the warp layer selected and two frame
// tools in it. Canvas points are image points (the picture's corner is at 0, 0).
struct EditorDocument
{
    EditorDocument()
    {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(90, 120, 150));
        document.setInputImage(FilterImage::imageWithQImage(image));
        layer = document.layers()[2].get();
        auto made = std::make_shared<FrameTool>(QStringLiteral("frames"), layer);
        auto other = std::make_shared<FrameTool>(QStringLiteral("others"), layer, Rect(200, 150, 60, 40));
        tool = made.get();
        otherTool = other.get();
        layer->addTool(made);
        layer->addTool(other);
        window = document.mainWindow();
        window->resize(900, 700);
        window->show();
        // Tracking areas count while the window is active.
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        view = document.layerView();
        document.setSelectedLayer(layer);
        document.setZoom(1);
        QCoreApplication::processEvents();
        document.undoManager()->removeAllActions();
    }
    ~EditorDocument()
    {
        document.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    IFLayerEditor* editor() const { return layer->editor().get(); }

    std::shared_ptr<FrameElement> addFrame(const Rect& bounds, IFTool* by = nullptr, FrameAbilities abilities = {})
    {
        auto frame = std::make_shared<FrameElement>(by ? by : tool, bounds, abilities);
        layer->addElement(frame);
        return frame;
    }
    // Canvas point to the viewport's pixels.
    QPoint at(Point p) const { return view->documentToViewportTransform().map(QPointF(p.x, p.y)).toPoint(); }
    void press(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(view->viewport(), Qt::LeftButton, modifiers, at(p));
    }
    void move(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at(p)), view->viewport()->mapToGlobal(QPointF(at(p))),
                          Qt::NoButton, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    void release(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, modifiers, at(p));
    }
    // Press, moves in steps, release: one drag.
    void drag(Point from, Point to, Qt::KeyboardModifiers modifiers = {}, int steps = 4)
    {
        press(from, modifiers);
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            move(Point(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), modifiers);
        }
        release(to, modifiers);
    }
    // Moves with no button held (hover).
    void hover(Point p)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at(p)), view->viewport()->mapToGlobal(QPointF(at(p))),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }

    IFDocument document;
    IFWindow* window = nullptr;
    IFLayerView* view = nullptr;
    IFLayer* layer = nullptr;
    FrameTool* tool = nullptr;
    FrameTool* otherTool = nullptr;
};
