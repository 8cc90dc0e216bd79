/*
 * Puts widgets under one shared kit style, grabs them into ARGB images and reads single pixels
 * back, so that tests can check what is drawn. renderOn() lends the control to a temporary border
 * view, passes that view to render(), which applies the style before the grab, and then gives the
 * control back to its old parent. The style is made on first use and hangs on qApp, so a
 * QApplication must exist by then.
 */
#include "KitTestSupport.h"

#include "Kit/DWSmoothBorderView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>


namespace KitTest {

KitStyle& style()
{
    static KitStyle* kit = [] {
        auto* s = new KitStyle;
        s->setParent(qApp);
        return s;
    }();
    return *kit;
}

void applyStyle(QWidget& root)
{
    root.setStyle(&style());
    for (QWidget* child : root.findChildren<QWidget*>())
        child->setStyle(&style());
}

QImage render(QWidget& widget)
{
    applyStyle(widget);
    widget.ensurePolished();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QColor pixel(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

QImage renderOn(const Color& background, QWidget& control, QSize size)
{
    DWSmoothBorderView view;
    view.setColor(background);
    view.setShowLeftBorder(false);
    view.setShowRightBorder(false);
    view.resize(size);
    QWidget* oldParent = control.parentWidget();
    const QRect oldGeometry = control.geometry();
    control.setParent(&view);
    // setParent() moves a widget to (0, 0) in its new parent, so the geometry is set again here
    // and after the way back.
    control.setGeometry(oldGeometry);
    const QImage image = render(view);
    // The view is on the stack and deletes its children, so the control has to leave it before
    // this function returns.
    control.setParent(oldParent);
    control.setGeometry(oldGeometry);
    return image;
}

void focusInShownWindow(QWidget& window, QWidget& control)
{
    window.show();
    QApplication::setActiveWindow(&window);
    control.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&control] { return control.hasFocus(); }));
}

} // namespace KitTest
