/*
 * Hosts the image-editing chrome in a fixed-size dialog and ties it to the comic's window. The
 * view sets the dialog's size; attaching picks the backdrop, none where the platform composes
 * translucent windows and a dark opaque colour where it does not. Closing stops the view's
 * animations before the parent is dropped.
 */
#include "Nixel/IFWindow.h"

#include "Nixel/IFWindowView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>

#if __has_include(<xcb/xcb.h>) && defined(FRAMBLY_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#define IF_WINDOW_ASKS_X11 1
#endif

using namespace Qt::StringLiterals;

IFWindow::IFWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(u"imageFun"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    _windowView = new IFWindowView(this);
    _windowView->move(0, 0);
    setFixedSize(_windowView->size());
}

IFWindow::~IFWindow() = default;

IFWindowView* IFWindow::windowView() const
{
    return _windowView.data();
}

void IFWindow::attachToWindow(QWidget* comicWindow)
{
    // The flags go along with each new parent, since setParent without them would turn the dialog
    // into an embedded child. Qt hides a widget whose parent or flags change, so the caller shows
    // the window afterwards.
    const Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint;
    if (comicWindow != parentWidget())
        setParent(comicWindow, flags);
    else
        setWindowFlags(flags);
    if (_windowView)
        _windowView->setBackdropColor(windowSystemComposes() ? QColor() : backdropColorForWindow(comicWindow));
}

bool IFWindow::windowSystemComposes()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen"_s || platform == u"minimal"_s || platform == u"vnc"_s || platform == u"linuxfb"_s)
        return false;
    if (platform != u"xcb"_s)
        return true;
#ifdef IF_WINDOW_ASKS_X11
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // A compositing manager owns the selection "_NET_WM_CM_S<screen>".
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    // A dot counts only after the last colon: ":0.1" gives screen 1, while ":0" and "my.host:0"
    // stay at 0.
    if (const int dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The argument 1 asks only for an existing atom. If nobody has ever named it, the answer is
    // XCB_ATOM_NONE, and no manager is running.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    bool owned = false;
    if (atom->atom != XCB_ATOM_NONE) {
        if (xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr)) {
            owned = owner->owner != XCB_NONE;
            // xcb allocates its replies with malloc and leaves freeing them to the caller.
            free(owner);
        }
    }
    free(atom);
    return owned;
#else
    // Without a way to ask, the opaque backdrop is the safe look.
    return false;
#endif
}

QColor IFWindow::backdropColorForWindow(const QWidget* comicWindow)
{
    const QColor base = comicWindow ? comicWindow->palette().color(QPalette::Window) : QApplication::palette().color(QPalette::Window);
    // The three-part constructor leaves the colour opaque whatever the palette's alpha; a channel
    // of 240 becomes 120.
    return QColor(base.red() / 2, base.green() / 2, base.blue() / 2);
}

void IFWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The chrome keeps the keys and hands them to the canvas.
    if (_windowView)
        _windowView->setFocus(Qt::OtherFocusReason);
}

void IFWindow::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // A refused close leaves the window up, so its chrome must keep running.
    if (!event->isAccepted())
        return;
    // Nothing of the chrome runs after the window has closed.
    if (_windowView)
        _windowView->stopAnimations();
    // Detached, the dialog is no longer deleted along with the comic's window. Passing the current
    // flags keeps it frameless.
    if (parentWidget())
        setParent(nullptr, windowFlags());
}
