#include "Kit/View+DWFullscreen.h"

#include "Platform/Runtime/KeyValueBinding.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

QSplitter* enclosingSplitView(const QWidget* view)
{
    return enclosingViewOfClass<QSplitter>(view);
}

QRectF roundRect(const QWidget* view, const QRectF& rect)
{
    if (!view)
        return rect;
    const QWidget* window = view->window();
    const QPointF origin = view->mapTo(window, rect.topLeft());
    const qreal left = std::floor(origin.x());
    const qreal top = std::floor(origin.y());
    const qreal right = std::ceil(origin.x() + rect.width());
    const qreal bottom = std::ceil(origin.y() + rect.height());
    const QPointF back = view->mapFrom(window, QPointF(left, top));
    return QRectF(back.x(), back.y(), right - left, bottom - top);
}

// ---- Bindings ------------------------------------------------------------------------------

namespace {

std::vector<std::pair<int, SubviewUnbinder>>& unbinders()
{
    static std::vector<std::pair<int, SubviewUnbinder>> list;
    return list;
}

} // namespace

int addSubviewUnbinder(SubviewUnbinder unbinder)
{
    static int lastToken = 0;
    if (!unbinder)
        return 0;
    unbinders().emplace_back(++lastToken, std::move(unbinder));
    return lastToken;
}

void removeSubviewUnbinder(int token)
{
    std::erase_if(unbinders(), [token](const auto& entry) { return entry.first == token; });
}

void removeSubviewBindings(QWidget* view)
{
    if (!view)
        return;
    // The bindings controllers make most, then whatever else the view has.
    for (const QString& name :
         {u"selectedObject"_s, u"contentValues"_s, u"contentObjects"_s, u"content"_s, u"value"_s})
        KeyValueBinding::unbind(view, name);
    for (const QString& name : KeyValueBinding::bindingNames(view)) {
        while (KeyValueBinding::infoForBinding(view, name))
            KeyValueBinding::unbind(view, name);
    }
    if (auto* owner = dynamic_cast<SubviewBindingsOwner*>(view))
        owner->clearSubviewBindings();
    // A copy: an unbinder may add or remove unbinders.
    const auto current = unbinders();
    for (const auto& entry : current)
        entry.second(view);
    // Pages of tab views that are not shown are children too, so the walk reaches them. A copy:
    // the clean-up may reparent or delete views.
    const QList<QPointer<QWidget>> subviews = [view] {
        QList<QPointer<QWidget>> list;
        for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            list.append(child);
        return list;
    }();
    for (const QPointer<QWidget>& child : subviews) {
        if (child)
            removeSubviewBindings(child);
    }
}

// ---- Full screen ---------------------------------------------------------------------------

namespace {

// Black windows over every screen while the display changes. They go away by themselves once
// the reservation's interval is over, so a failure between the fades never leaves the screen
// black.
class DisplayFade
{
public:
    explicit DisplayFade(double interval)
    {
        for (QScreen* screen : QGuiApplication::screens()) {
            auto* window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                                    | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
            window->setObjectName(u"displayFade"_s);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setAttribute(Qt::WA_ShowWithoutActivating);
            window->setStyleSheet(u"background: black"_s);
            window->setGeometry(screen->geometry());
            window->setWindowOpacity(0.0);
            window->show();
            QPointer<QWidget> guarded(window);
            QTimer::singleShot(int(std::max(interval, 0.0) * 1000.0), window, [guarded] {
                if (guarded)
                    guarded->close();
            });
            _windows.append(guarded);
        }
    }

    // Fades to the opacity over the duration; waits for the end when asked to.
    void fadeTo(qreal opacity, int milliseconds, bool wait)
    {
        QEventLoop loop;
        int running = 0;
        for (const QPointer<QWidget>& window : _windows) {
            if (!window)
                continue;
            auto* animation = new QPropertyAnimation(window, "windowOpacity", window);
            animation->setDuration(milliseconds);
            animation->setEndValue(opacity);
            if (opacity <= 0.0)
                QObject::connect(animation, &QPropertyAnimation::finished, window, &QWidget::close);
            if (wait) {
                ++running;
                QObject::connect(animation, &QPropertyAnimation::finished, &loop, [&loop, &running] {
                    if (--running == 0)
                        loop.quit();
                });
            }
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
        if (wait && running > 0) {
            // A fade window closed meanwhile never finishes its animation: wait no longer than
            // the fade itself and a little more.
            QTimer::singleShot(milliseconds + 250, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

private:
    QList<QPointer<QWidget>> _windows;
};

void changeFullscreen(QWidget* view, double interval, bool enter)
{
    if (!view)
        return;
    QPointer<QWidget> window = view->window();
    DisplayFade fade(interval);
    fade.fadeTo(1.0, kFullscreenFadeOutMs, true);
    if (window) {
        if (enter)
            window->showFullScreen();
        else
            window->showNormal();
    }
    fade.fadeTo(0.0, kFullscreenFadeInMs, false);
}

} // namespace

void enterFullscreenWithInterval(QWidget* view, double interval)
{
    changeFullscreen(view, interval, true);
}

void exitFullscreenWithInterval(QWidget* view, double interval)
{
    changeFullscreen(view, interval, false);
}
