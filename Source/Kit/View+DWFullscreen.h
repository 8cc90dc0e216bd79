// What the kit and the controllers ask of any view: the enclosing view of a class, rounding a
// rectangle to whole window pixels, tearing down the bindings of a whole view tree before it is
// let go, and full screen with a black fade in and out. Main thread only.
#pragma once

#include <QRectF>

#include <functional>

class QSplitter;
class QWidget;

// The nearest view above `view` (its parent first, never the view itself) that is a T or
// derives from one; null at the top of the window.
template <class T>
T* enclosingViewOfClass(const QWidget* view);

// The nearest split view above the view.
QSplitter* enclosingSplitView(const QWidget* view);

// The rectangle (view coordinates) taken to window coordinates, grown to whole pixels (origin
// rounded down, far edges rounded up) and taken back.
QRectF roundRect(const QWidget* view, const QRectF& rect);

// Tears down what binds a view tree to controllers and model objects, so that nothing calls
// into an owner that is going away: on the view and every view below it (pages of tab views not
// shown included), every binding is unbound, the view's target, delegate and data source are
// cleared and an icon provider is let go. The binding layer adds its own per-view clean-up with
// addSubviewUnbinder.
void removeSubviewBindings(QWidget* view);

// A view that holds a target, a delegate, a data source or an icon provider (plain pointers to
// objects it does not own) clears them here.
class SubviewBindingsOwner
{
public:
    virtual ~SubviewBindingsOwner() = default;
    virtual void clearSubviewBindings() = 0;
};

// Runs for each view removeSubviewBindings visits, after the bindings it knows are gone. Answers
// a token that removes it again.
using SubviewUnbinder = std::function<void(QWidget* view)>;
int addSubviewUnbinder(SubviewUnbinder unbinder);
void removeSubviewUnbinder(int token);

// The view's window goes full screen (or back) behind black fade windows over every screen: a
// fade to black over 0.3 s that is waited for, the change, then a fade back over 0.5 s that is
// not. The black never stays longer than the interval (seconds), whatever happens meanwhile.
void enterFullscreenWithInterval(QWidget* view, double interval);
void exitFullscreenWithInterval(QWidget* view, double interval);

// Durations of the fades, milliseconds.
inline constexpr int kFullscreenFadeOutMs = 300;
inline constexpr int kFullscreenFadeInMs = 500;

// ------------------------------------------------------------------------------------------

#include <QWidget>

template <class T>
T* enclosingViewOfClass(const QWidget* view)
{
    if (!view)
        return nullptr;
    for (QWidget* above = view->parentWidget(); above; above = above->parentWidget()) {
        if (auto* found = dynamic_cast<T*>(above))
            return found;
    }
    return nullptr;
}
