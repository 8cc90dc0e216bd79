/*
 * Builds a palette from two named forms, binds their controls to the column's selection and tears
 * it all down again. load() collects what both builders return in _topLevelObjects, stacks header
 * and form in the container, then applies the binding rows. That list is what binding lookup,
 * setBindingsActive() and clean() walk, so an object missing from it is reached only through a
 * listed ancestor. Its entries are guarded pointers that turn null when a parent deletes them.
 * After clean() the palette cannot be loaded again.
 */
#include "Palettes/PaletteController.h"

#include "Palettes/Binding.h"
#include "Palettes/PaletteForms.h"
#include "Palettes/PaletteManager.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QMetaMethod>

using namespace Qt::StringLiterals;

PaletteController::PaletteController(const QString& name, const QString& type, PaletteManager* manager)
    : _name(name), _type(type), _paletteManager(manager)
{
}

PaletteController::~PaletteController()
{
    // Virtual dispatch in a destructor stops at this class, so a subclass's override of clean() is
    // not reached from here.
    clean();
}

QString PaletteController::_nibName() const
{
    return PaletteForms::PaletteFrame;
}

void PaletteController::load()
{
    if (_loaded || _cleaned)
        return;
    // Set before the builders run, since they receive this palette and a nested load() must return
    // at once.
    _loaded = true;

    PaletteFormObjects frame = PaletteForms::build(_nibName(), *this);
    _containerView = frame.containerView;
    _controlsView = frame.controlsView;
    for (QObject* object : {static_cast<QObject*>(frame.containerView), static_cast<QObject*>(frame.controlsView)})
        if (object)
            _topLevelObjects.emplace_back(object);
    for (QObject* object : frame.otherObjects)
        _topLevelObjects.emplace_back(object);
    const QRect containerFrame = _containerView ? _containerView->geometry() : QRect();

    PaletteFormObjects form = PaletteForms::build(_name, *this);
    _paletteView = form.paletteView;
    if (_paletteView)
        _topLevelObjects.emplace_back(_paletteView.data());
    for (QObject* object : form.otherObjects)
        _topLevelObjects.emplace_back(object);

    if (_containerView) {
        if (_paletteView)
            _paletteView->setParent(_containerView);
        // With a header 24 high and a form 100 high, the container becomes 124 high and the form
        // sits at y = 24. A missing view counts 0, so without a header the form starts at the top.
        const int headerHeight = _controlsView ? _controlsView->height() : 0;
        const int formHeight = _paletteView ? _paletteView->height() : 0;
        _containerView->setGeometry(containerFrame.x(), containerFrame.y(), containerFrame.width(),
                                    headerHeight + formHeight);
        if (_controlsView)
            _controlsView->move(0, 0);
        if (_paletteView)
            _paletteView->move(_paletteView->x(), headerHeight);
    }
    // Both forms are in the list by now, so a row can name a control of either; if a name occurs
    // twice, the frame's objects are searched first.
    _applyBindings(frame.bindings);
    _applyBindings(form.bindings);
    _didLoad();
}

void PaletteController::_applyBindings(const std::vector<PaletteBindingRow>& rows)
{
    SelectionSource* source = arrayController();
    // Without a selection the forms stay unbound for good, because load() does not run twice.
    if (!source)
        return;
    for (const PaletteBindingRow& row : rows) {
        QObject* control = nullptr;
        for (const QPointer<QObject>& object : _topLevelObjects) {
            if (!object)
                continue;
            if (object->objectName() == row.control)
                control = object;
            else
                control = object->findChild<QObject*>(row.control);
            if (control)
                break;
        }
        if (!control) {
            logFailure(u"PaletteController: form \"%1\" has no control \"%2\""_s.arg(_name, row.control));
            continue;
        }
        Binding::bind(control, row.binding, source, row.key, row.options);
    }
}

void PaletteController::setBindingsActive(bool active)
{
    if (_bindingsActive == active || _cleaned)
        return;
    _bindingsActive = active;
    for (const QPointer<QObject>& object : _topLevelObjects) {
        if (!object)
            continue;
        if (auto* binding = qobject_cast<Binding*>(object.data()))
            binding->setActive(active);
        for (Binding* binding : object->findChildren<Binding*>())
            binding->setActive(active);
    }
}

QWidget* PaletteController::window() const
{
    // A container without a parent is its own window, so this is not null merely because the
    // column has not stacked it yet.
    return _containerView ? _containerView->window() : nullptr;
}

SelectionSource* PaletteController::arrayController() const
{
    return _paletteManager ? _paletteManager->arrayController() : nullptr;
}

float PaletteController::height() const
{
    return float((_controlsView ? _controlsView->height() : 0) + (_paletteView ? _paletteView->height() : 0));
}

QString PaletteController::localizedName() const
{
    return Bundle::mainBundle().localizedStringForKey(_name);
}

bool PaletteController::shouldShowPaletteForObjects(const std::vector<Object*>&) const
{
    return false;
}

void PaletteController::clean()
{
    if (_cleaned)
        return;
    _cleaned = true;
    // Bindings first, so that nothing the forms made writes to the selection while it goes.
    for (const QPointer<QObject>& object : _topLevelObjects)
        if (auto* widget = qobject_cast<QWidget*>(object.data()))
            Binding::unbindTree(widget);
    for (const QPointer<QObject>& object : _topLevelObjects) {
        if (!object)
            continue;
        // Looked up by name because the listed objects share no base class with clean(); those
        // without an invokable one give -1 and are skipped. The direct call finishes while the
        // form's views still exist.
        const int cleanIndex = object->metaObject()->indexOfMethod("clean()");
        if (cleanIndex >= 0)
            object->metaObject()->method(cleanIndex).invoke(object.data(), Qt::DirectConnection);
    }
    // Views inside other views go with their parent; delete the outermost ones.
    for (const QPointer<QObject>& object : _topLevelObjects) {
        if (!object)
            continue;
        // The header and the form normally sit inside the container, so only the container is
        // deleted here and their entries become null. Deleting them separately is needed only when
        // no listed object is above them.
        bool nested = false;
        for (QObject* parent = object->parent(); parent && !nested; parent = parent->parent())
            for (const QPointer<QObject>& other : _topLevelObjects)
                if (other == parent) {
                    nested = true;
                    break;
                }
        if (!nested)
            delete object.data();
    }
    _topLevelObjects.clear();
    _paletteManager = nullptr;
}
