/*
 * Connects a tool to its settings panel, which is built on first request by the factory registered
 * under the tool's name. The base input handlers all answer false, leaving events to subclasses
 * that override them. After clean() the panel is gone and view() builds no new one.
 */
#include "Nixel/IFToolEditor.h"

#include "Kit/View+DWFullscreen.h"
#include "Nixel/IFTool.h"
#include "Platform/Coding/ClassRegistry.h"

#include <QHash>

namespace {

QHash<QString, IFToolEditor::PanelFactory>& panelFactories()
{
    // Created on first use, so panels can be registered during static initialisation in any order.
    static QHash<QString, IFToolEditor::PanelFactory> factories;
    return factories;
}

}  // namespace

REGISTER_OBJECT_TYPE(IFToolEditor);

void IFToolEditor::registerPanel(const QString& name, PanelFactory factory)
{
    // A second registration under the same name replaces the first.
    panelFactories().insert(name, std::move(factory));
}

bool IFToolEditor::hasPanel(const QString& name)
{
    return panelFactories().contains(name);
}

IFToolEditor::IFToolEditor(IFTool* tool) : _tool(tool)
{
}

IFToolEditor::~IFToolEditor()
{
    // The panel may never have been built or may already be cleaned up; deleting null does
    // nothing.
    delete _view.data();
}

QWidget* IFToolEditor::view()
{
    if (!_viewLoaded && !_clean) {
        // Set before the factory runs, so a nested call gets null instead of building a second
        // panel. A failed lookup is remembered too: a factory registered after the first call is
        // not picked up by this editor.
        _viewLoaded = true;
        const auto factory = panelFactories().constFind(nibName());
        if (factory != panelFactories().constEnd() && *factory)
            _view = (*factory)(*this);
    }
    return _view.data();
}

QString IFToolEditor::nibName() const
{
    return _tool ? _tool->name() : QString();
}

bool IFToolEditor::mouseDown(const CanvasEvent&, Point)
{
    return false;
}

bool IFToolEditor::mouseDragged(const CanvasEvent&, Point)
{
    return false;
}

bool IFToolEditor::mouseUp(const CanvasEvent&, Point)
{
    return false;
}

bool IFToolEditor::keyDown(const CanvasEvent&)
{
    return false;
}

void IFToolEditor::clean()
{
    if (_clean)
        return;
    _clean = true;
    if (_view) {
        // The bindings go first because the widget itself lives on until the event loop deletes
        // it. Clearing the pointer then keeps the destructor from deleting it again.
        removeSubviewBindings(_view);
        _view->deleteLater();
        _view = nullptr;
    }
    _toolShapeBinder.reset();
    _toolNixelMaskBinder.reset();
}
