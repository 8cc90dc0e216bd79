/*
 * Keeps one process-wide table from element class names to editor factories and makes an element's
 * editor from it, with the plain editor as the fallback. Each access to the table holds its lock.
 * The remaining methods give the neutral answers that subclasses override, and cleaning cuts the
 * link to the element permanently.
 */
#include "Model/EditorServices.h"

#include "Model/Element.h"
#include "Platform/Core/Log.h"

#include <QHash>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

struct FactoryTable
{
    std::mutex lock;
    QHash<QString, EditorServices::Factory> factories;
};

FactoryTable& factoryTable()
{
    // Built on first use, so a registration running during static initialization already finds a
    // constructed table.
    static FactoryTable table;
    return table;
}

}

EditorServices::EditorServices(Element* element) : _element(element) {}

EditorServices::~EditorServices() = default;

void EditorServices::registerFactory(const QString& elementClassName, Factory factory)
{
    FactoryTable& table = factoryTable();
    std::lock_guard guard(table.lock);
    // An empty factory removes the entry, so the table holds none that cannot be called.
    if (factory)
        table.factories.insert(elementClassName, std::move(factory));
    else
        table.factories.remove(elementClassName);
}

void EditorServices::unregisterFactory(const QString& elementClassName)
{
    FactoryTable& table = factoryTable();
    std::lock_guard guard(table.lock);
    table.factories.remove(elementClassName);
}

bool EditorServices::hasFactory(const QString& elementClassName)
{
    FactoryTable& table = factoryTable();
    std::lock_guard guard(table.lock);
    // Looks up this exact name only; a subclass can answer false here and still get its
    // superclass's factory in editorForElement.
    return table.factories.contains(elementClassName);
}

std::shared_ptr<EditorServices> EditorServices::editorForElement(Element* element)
{
    // Filled with a copy, which stays callable after the lock is released even if the entry is
    // replaced or removed meanwhile.
    Factory factory;
    if (element) {
        FactoryTable& table = factoryTable();
        std::lock_guard guard(table.lock);
        // Goes from the element's own class upwards, so the most derived registration wins.
        for (const QMetaObject* cls = element->metaObject(); cls; cls = cls->superClass()) {
            const auto found = table.factories.constFind(QString::fromLatin1(cls->className()));
            if (found != table.factories.constEnd()) {
                factory = *found;
                break;
            }
        }
    }
    // The factory runs outside the table's lock: it may register factories of its own.
    if (factory) {
        if (std::shared_ptr<EditorServices> editor = factory(element))
            return editor;
        logFailure(u"no editor made for %1; the plain editor is used"_s.arg(element->description()));
    }
    // Also reached with a null element, which gives an editor that edits nothing.
    return std::make_shared<EditorServices>(element);
}

void EditorServices::clean()
{
    // Makes a repeated call harmless.
    if (_clean)
        return;
    _clean = true;
    _element = nullptr;
}

void EditorServices::updateFrameFromContents() {}

Point EditorServices::convertPointFromEditor(Point point) const
{
    return point;
}

bool EditorServices::isPointOnRevealedHandle(Point) const
{
    return false;
}

bool EditorServices::isEditingPart(const Object*) const
{
    return false;
}

AttributedString EditorServices::liveText() const
{
    return AttributedString();
}

void EditorServices::elementWillRemovePart(const Object*) {}

QString EditorServices::description() const
{
    // The element's description is filled in last, so a percent marker inside it is not replaced
    // by a later argument.
    return u"%1 [0x%2] of %3"_s.arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(_element ? _element->description() : u"nothing"_s);
}

REGISTER_OBJECT_TYPE(EditorServices);
