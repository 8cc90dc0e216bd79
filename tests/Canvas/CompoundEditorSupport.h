// A canvas with the canvas's own editors registered, and compound elements (plain parts or text
// parts) put on its sheet with their compound editor current, for the compound editor and the
// in-place text editing tests.
#pragma once

#include "EditorTestSupport.h"

#include "Canvas/CompoundEditor.h"
#include "Canvas/ElementEditor.h"
#include "Canvas/TextAsstEditor.h"
#include "Canvas/TextEditingSurface.h"
#include "Model/CompoundElement.h"
#include "Model/TextPart.h"
#include "Styles/StyleDef.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

// A document that records what the editors ask of it.
class CompoundTestDocument : public EditorTestDocument
{
public:
    void addPartToCompoundElement(Element* element) override
    {
        ++partsAdded;
        lastCompound = element;
    }
    void openResourcePaletteForElement(Element* element, StyledObject*, const QString& key, const QString&) override
    {
        paletteFor.emplace_back(element, nullptr);
        paletteKey = key;
    }
    void openResourcePaletteForPart(Element* element, Part* part, const QString& key, const QString&) override
    {
        paletteFor.emplace_back(element, part);
        paletteKey = key;
    }
    int partsAdded = 0;
    Element* lastCompound = nullptr;
    std::vector<std::pair<Element*, Part*>> paletteFor;
    QString paletteKey;
};

struct CompoundFixture
{
    explicit CompoundFixture(QSize viewport = QSize(600, 500));
    ~CompoundFixture();

    // An element of the parts (element coordinates) at the frame, on the sheet, its editor current.
    std::shared_ptr<CompoundElement> make(const Rect& frame, const std::vector<Rect>& parts, float angle = 0);
    // The same with text parts holding the texts.
    std::shared_ptr<CompoundElement> makeText(const Rect& frame, const std::vector<Rect>& parts,
                                              const std::vector<QString>& texts);
    // The element made ready (filled), put on the sheet and the canvas, its editor current.
    std::shared_ptr<CompoundElement> place(const std::shared_ptr<CompoundElement>& element);
    std::shared_ptr<CompoundEditor> editorOf(const std::shared_ptr<CompoundElement>& element) const;
    // A part's point (part coordinates) on the canvas.
    Point onCanvas(const CompoundEditor& editor, const Part& part, Point inPart) const;
    Point centreOnCanvas(const CompoundEditor& editor, const Part& part) const;
    // A part handle's centre on the canvas.
    Point handleOnCanvas(const CompoundEditor& editor, int32_t id) const;
    // One mouse event at a canvas point, and the single steps of a gesture made of them.
    void mouse(QEvent::Type type, Point point, Qt::MouseButton button, Qt::MouseButtons buttons);
    void hover(Point point) { mouse(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton); }
    void press(Point point) { mouse(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton); }
    void drag(Point point) { mouse(QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton); }
    void release(Point point) { mouse(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton); }
    void click(Point point, Qt::KeyboardModifiers modifiers = {});
    void doubleClick(Point point);
    void dragFrom(Point from, Point to, Qt::KeyboardModifiers modifiers = {});
    // Lets the pending undo groups close and forgets them.
    void settle();
    QImage grab();

    TestEditorRegistration registration;
    CompoundTestDocument document;
    HostComicView view;
    std::shared_ptr<Sheet> sheet;
    float x0 = 0;
};
