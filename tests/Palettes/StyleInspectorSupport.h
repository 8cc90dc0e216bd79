// A document whose style column is built over the comic: balloons, captions, panels, pictures and
// lettering of their classes' default styles on one sheet, selected through the document, and
// the sheet's elements drawn into a picture.
#pragma once

#include "Palettes/Binding.h"
#include "Palettes/StyleManager.h"
#include "Palettes/StylePaletteController.h"

#include "Documents/AppController.h"
#include "Documents/CommandsTestSupport.h"
#include "Documents/DocumentsTestSupport.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DrawingContext.h"
#include "Model/Balloon.h"
#include "Model/Caption.h"
#include "Model/Image.h"
#include "Model/Lettering.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/AttributedString.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

struct StyleColumnFixture : CommandsFixture
{
    StyleColumnFixture()
    {
        // The XML compared before and after an edit must not differ by the clock's second.
        Comic::setRevisionDateForTesting(u"2026-01-01 00:00:00 +0000"_s);
        // A test that registered the application's defaults turns the hidden-settings warning on;
        // its modal alert would wait for a click nobody makes.
        UserDefaults::standardUserDefaults().setBool(false, HiddenOverrideWarningPreference);
        // The scale, the content cache and the shared drawing context all affect drawing. The
        // cache and the context are shared by the whole process, so they are set to a known state
        // before the column is built.
        comic->viewSettings()->setScale(1);
        Element::cleanContentCache();
        DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
        DrawingContext::sharedDrawingContext()->setPrinting(false);
        container.resize(280, 10);
        column = std::make_unique<StyleManager>(&container, document.get(), comic->stylesheet().get());
        settle();
    }
    ~StyleColumnFixture()
    {
        // The column is cleaned and destroyed while its container and the document still exist.
        // After that the fixed revision date and the preference are taken back, so that they don't
        // leak into later tests.
        column->clean();
        column.reset();
        Comic::setRevisionDateForTesting(std::nullopt);
        UserDefaults::standardUserDefaults().removeObjectForKey(HiddenOverrideWarningPreference);
    }

    template <class T>
    std::shared_ptr<T> addStyled(const QString& name, Rect frame = Rect(20, 20, 120, 80), const QString& text = QString())
    {
        // The class name from Qt's meta object doubles as the style type, so Caption gets the
        // default style of type "Caption".
        const auto style = comic->stylesheet()->styleWithName(StyleNameDefault, QString::fromLatin1(T::staticMetaObject.className()));
        std::shared_ptr<T> element;
        // The constructors differ: Panel takes the comic first, the three classes with text take
        // an optional text, the others just frame, sheet and style. Empty text is passed as
        // nullopt, not as an empty string.
        if constexpr (std::is_same_v<T, Panel>)
            element = makeModelObject<Panel>(comic.get(), frame, sheet.get(), style);
        else if constexpr (std::is_same_v<T, Balloon> || std::is_same_v<T, Caption> || std::is_same_v<T, Lettering>)
            element = makeModelObject<T>(frame, text.isEmpty() ? std::nullopt : std::optional(AttributedString(text)),
                                         sheet.get(), style);
        else
            element = makeModelObject<T>(frame, sheet.get(), style);
        element->setObjectName(name);
        element->setInitialized(true);
        sheet->addElement(element);
        comic->addElement(element);
        settle();
        return element;
    }
    // A picture element showing a 60 × 40 picture of blue and yellow halves.
    std::shared_ptr<Image> addPicture(const QString& name, Rect frame = Rect(20, 20, 120, 80))
    {
        QImage picture(60, 40, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        // Only x from 30 to 59 is painted over, so the left half stays blue. PNG is lossless, so
        // the colours survive saving.
        for (int y = 0; y < 40; ++y)
            for (int x = 30; x < 60; ++x)
                picture.setPixel(x, y, qRgb(255, 220, 0));
        // The file is named after the element, so two pictures in one test need different names or
        // the second overwrites the first file.
        const QString path = document->filePathInTempFolder(name + u".png"_s);
        EXPECT_TRUE(picture.save(path));
        const QString uuid = document->addImageResource(QUrl::fromLocalFile(path));
        auto element = makeModelObject<Image>(comic.get(), uuid, frame, sheet.get(),
                                              comic->stylesheet()->styleWithName(StyleNameDefault, u"Image"_s));
        element->setObjectName(name);
        element->setInitialized(true);
        sheet->addElement(element);
        comic->addElement(element);
        settle();
        return element;
    }

    void selectElements(std::initializer_list<Element*> elements)
    {
        // Settling lets the column follow the new selection before a test looks for its controls.
        select(elements);
        settle();
    }

    StylePaletteController& palette(const QString& fragment)
    {
        StylePaletteController* palette = column->paletteForFragment(fragment);
        EXPECT_NE(palette, nullptr) << fragment.toStdString();
        return *palette;
    }
    template <class T = QWidget>
    T* control(const QString& fragment, const QString& name)
    {
        // Searches by object name at any depth, but only inside this fragment's palette, so equal
        // names in two palettes don't get mixed up. With the default T any widget matches.
        T* found = palette(fragment).containerView()->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // The sheet's elements, back to front, on white.
    QImage render(QSize size = QSize(300, 200))
    {
        // Lets pending changes arrive before anything is drawn.
        settle();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintingState::setDrawingToScreen(painter, true);
        {
            // Held over the whole walk through the elements, and released before the painter is
            // ended.
            std::lock_guard lock(sheet->drawLock());
            for (const std::shared_ptr<Element>& element : sheet->elements())
                element->draw(painter);
        }
        // The drawing state was set for this painter, so it is dropped while the painter still
        // exists.
        PaintingState::forget(painter);
        painter.end();
        return image;
    }
    QByteArray xml() const { return DWXMLArchiver::archivedDataWithRootObject(comic.get()); }

    // Declared before the column that is built in it: members are destroyed in reverse order, so
    // the container goes last.
    QWidget container;
    std::unique_ptr<StyleManager> column;
};

// Pixels that differ by more than the tolerance in any channel.
inline int pixelsThatDiffer(const QImage& a, const QImage& b, int tolerance = 8)
{
    // Walks the size of the first picture, so the second must be at least as large. With the
    // default tolerance a difference of 8 still counts as equal and 9 does not. A pixel counts
    // once, however many channels differ.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance
                || std::abs(p.blue() - q.blue()) > tolerance || std::abs(p.alpha() - q.alpha()) > tolerance)
                ++count;
        }
    return count;
}

// The keys the bindings under the widget show.
inline QSet<QString> boundKeys(const QWidget* root)
{
    // A set, so a key shown by several bindings appears once. The search goes down through all
    // levels below the widget.
    QSet<QString> keys;
    for (const Binding* binding : root->findChildren<Binding*>())
        keys.insert(binding->key());
    return keys;
}
