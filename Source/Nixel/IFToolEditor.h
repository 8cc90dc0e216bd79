// The controller of one tool's settings panel, which also receives the mouse on the canvas when
// no element editor takes it.
//
// Panels are widgets built in code and made by name: each tool kind registers a factory under
// its panel's name (registerPanel), and the editor makes its panel the first time view() is
// asked. A name without a registered panel gives no view, and the tool then shows no panel.
// The editor owns its panel until clean().
//
// Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class IFTool;
struct CanvasEvent;

class IFToolEditor : public Object
{
    Q_OBJECT

public:
    // Builds the panel of the owner's tool; the panel's controls bind to the tool's keys.
    using PanelFactory = std::function<QWidget*(IFToolEditor& owner)>;
    // Replaces a factory registered under the same name.
    static void registerPanel(const QString& name, PanelFactory factory);
    static bool hasPanel(const QString& name);

    explicit IFToolEditor(IFTool* tool);
    ~IFToolEditor() override;

    // Not owned: the tool owns its editor.
    IFTool* tool() const { return _tool; }
    // The panel, made on first request; null when nibName names no registered panel.
    QWidget* view();
    // The name of the panel: the tool's name here.
    virtual QString nibName() const;

    // Binder objects some panels keep beside their controls; released by clean().
    std::shared_ptr<Object> toolShapeBinder() const { return _toolShapeBinder; }
    void setToolShapeBinder(const std::shared_ptr<Object>& binder) { _toolShapeBinder = binder; }
    std::shared_ptr<Object> toolNixelMaskBinder() const { return _toolNixelMaskBinder; }
    void setToolNixelMaskBinder(const std::shared_ptr<Object>& binder) { _toolNixelMaskBinder = binder; }

    // Image coordinates; each answers whether it took the event. The base takes none.
    virtual bool mouseDown(const CanvasEvent& event, Point location);
    virtual bool mouseDragged(const CanvasEvent& event, Point location);
    virtual bool mouseUp(const CanvasEvent& event, Point location);
    virtual bool keyDown(const CanvasEvent& event);

    // Unbinds the panel's controls, lets the panel and the binders go. Once.
    virtual void clean();

private:
    IFTool* _tool = nullptr;
    QPointer<QWidget> _view;
    bool _viewLoaded = false;
    std::shared_ptr<Object> _toolShapeBinder;
    std::shared_ptr<Object> _toolNixelMaskBinder;
    bool _clean = false;
};
