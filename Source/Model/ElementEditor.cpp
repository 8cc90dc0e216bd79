/*
 * Keeps one process-wide table from element class names to editor factories, and makes an
 * element's editor by walking its class chain until a registered name turns up. Every access to
 * the table holds its lock. The virtual methods here are the plain editor's neutral answers, which
 * serve when no factory is found or the one found returns nothing. An editor refers to its element
 * by a bare pointer until clean() cuts the link.
 */
#include "Model/ElementEditor.h"

#include "Model/Element.h"
#include "Platform/Core/Log.h"

#include <QHash>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

struct FactoryTable
{
    std::mutex lock;
    QHash<QString, ElementEditor::Factory> factories;
};

FactoryTable& factoryTable()
{
    // Built on first use, so a registration that runs during static initialisation already finds
    // the table.
    static FactoryTable table;
    return table;
}

}

ElementEditor::ElementEditor(Element* element) : _element(element) {}

ElementEditor::~ElementEditor() = default;

void ElementEditor::registerFactory(const QString& elementClassName, Factory factory)
{
    FactoryTable& table = factoryTable();
    std::lock_guard guard(table.lock);
    // A second registration for a name replaces the first; an empty factory removes the entry, so
    // a lookup never yields one that cannot be called.
    if (factory)
        table.factories.insert(elementClassName, std::move(factory));
    else
        table.factories.remove(elementClassName);
}

void ElementEditor::unregisterFactory(const QString& elementClassName)
{
    FactoryTable& table = factoryTable();
    std::lock_guard guard(table.lock);
    table.factories.remove(elementClassName);
}

bool ElementEditor::hasFactory(const QString& elementClassName)
{
    FactoryTable& table = factoryTable();
    std::lock_guard guard(table.lock);
    return table.factories.contains(elementClassName);
}

std::shared_ptr<ElementEditor> ElementEditor::editorForElement(Element* element)
{
    Factory factory;
    if (element) {
        FactoryTable& table = factoryTable();
        std::lock_guard guard(table.lock);
        // The most derived registered class wins: with factories for a base and its subclass, an
        // element of the subclass gets the subclass's editor.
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
        if (std::shared_ptr<ElementEditor> editor = factory(element))
            return editor;
        logFailure(u"no editor made for %1; the plain editor is used"_s.arg(element->description()));
    }
    return std::make_shared<ElementEditor>(element);
}

void ElementEditor::clean()
{
    if (_clean)
        return;
    // The flag makes later calls return at once; the element is forgotten, not destroyed.
    _clean = true;
    _element = nullptr;
}

void ElementEditor::updateFrameFromContents() {}

Point ElementEditor::convertPointFromEditor(Point point) const
{
    return point;
}

bool ElementEditor::isPointOnRevealedHandle(Point) const
{
    return false;
}

bool ElementEditor::isEditingPart(const Object*) const
{
    return false;
}

AttributedString ElementEditor::liveText() const
{
    return AttributedString();
}

QString ElementEditor::description() const
{
    return u"%1 [0x%2] of %3"_s.arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(_element ? _element->description() : u"nothing"_s);
}

REGISTER_OBJECT_TYPE(ElementEditor);
