// The in-place text editing tests' fixture: a compound element with one text part being
// edited, shared by the editing and the spelling tests.
#pragma once

#include "CompoundEditorSupport.h"

#include "Platform/Drawing/Color.h"

#include <QFont>
#include <QTest>

// One text part filling a 160 x 60 element, and a plain part beside it.
struct TextEditingFixture : CompoundFixture
{
    explicit TextEditingFixture(const QString& initial = u"Hello world"_s, QSize viewport = QSize(600, 500))
        : CompoundFixture(viewport)
    {
        element = makeModelObject<CompoundElement>(Rect(x0 + 100, 100, 260, 60), sheet.get(), document.style());
        element->setValueForKey(QVariant::fromValue(QFont(u"DejaVu Sans"_s, 14)), StyleFontFont);
        element->setValueForKey(QVariant::fromValue(Color::fromQColor(QColor(0, 0, 0))), StyleFontColor);
        element->setValueForKey(QVariant(0.0f), StyleTextMargin);
        text = std::make_shared<TextPart>(element.get(), AttributedString(), Rect(0, 0, 160, 60));
        element->addPart(text);
        plain = std::make_shared<Part>(element.get(), Rect(180, 0, 80, 60));
        element->addPart(plain);
        element->setInitialized(true);
        if (!initial.isEmpty())
            text->setText(element->_styleText(AttributedString(initial)));
        element->setValueForKey(QVariant::fromValue(Color::fromQColor(QColor(255, 255, 255))), StyleFillColor);
        sheet->addElement(element);
        document.comic.insertObjectInElementsAtIndex(element, document.comic.countOfElements());
        view.comicDidAddElement(element.get());
        editor = editorOf(element);
        document.currentEditor = editor.get();
        settle();
    }

    void begin()
    {
        doubleClick(centreOnCanvas(*editor, *text));
        ASSERT_TRUE(editor->isEditingText());
    }
    TextEditingSurface* surface() const { return editor->textAsst()->surface(); }
    void type(const QString& characters) { QTest::keyClicks(surface(), characters); }
    void enter() { QTest::keyClick(surface(), Qt::Key_Enter, Qt::KeypadModifier); }
    // The part's top-left and bottom-right corners on the canvas.
    std::pair<Point, Point> corners() const
    {
        const Rect r = text->frame();
        return {onCanvas(*editor, *text, r.origin), onCanvas(*editor, *text, Point(MaxX(r), MaxY(r)))};
    }

    std::shared_ptr<CompoundElement> element;
    std::shared_ptr<TextPart> text;
    std::shared_ptr<Part> plain;
    std::shared_ptr<CompoundEditor> editor;
};
