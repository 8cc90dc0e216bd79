// The reshape assistant of an element editor: keeps the current reshape tool and shows the
// small tool bar that chooses it. The reshape button of a selected element opens the tool bar
// under the element with the bend tool chosen; the editor going idle closes it and goes back to
// the select tool. The tool decides what a press on the element's outline does (bend, smooth,
// add or delete a corner, clone or delete a part) and which cursor the editor shows.
//
// The tool bar is a frameless overlay on the canvas's viewport, so it moves with the document
// window; it holds the seven tools (tool i is mode i) and a well showing the edited shape, which
// opens the shape palette. Main thread only.
#pragma once

#include "Canvas/ToolbarView.h"
#include "Model/StyledObject.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QButtonGroup>
#include <QCursor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <memory>

class DWSound;
class ElementEditor;

class ReshapeAsstEditor : public QObject, public KeyValueObserver
{
    Q_OBJECT

public:
    enum Mode : int {
        kSelectMode = 0,
        kBendMode = 1,
        kSmoothMode = 2,
        kAddCornerMode = 3,
        kDeleteCornerMode = 4,
        kClonePartMode = 5,
        kDeletePartMode = 6,
    };
    static constexpr int kModeCount = 7;
    // The tool bar's bottom edge lies this many points below the bottom of the element.
    static constexpr float kToolbarDistance = 110.0f;
    // The composed tool cursor and where the tool's picture goes in it (from the bottom left).
    static constexpr int kCursorWidth = 40;
    static constexpr int kCursorHeight = 30;
    static constexpr int kCursorToolX = 10;
    static constexpr int kCursorToolY = 5;
    // The tool bar's opacity under the pointer and away from it.
    static constexpr float kHoverAlpha = 0.8f;
    static constexpr float kRestAlpha = 0.6f;

    explicit ReshapeAsstEditor(ElementEditor* editor);
    // Closes the tool bar first.
    ~ReshapeAsstEditor() override;

    ElementEditor* editor() const { return _editor; }
    // The editor is being destroyed: the assistant no longer asks it anything.
    void _forgetEditor() { _editor = nullptr; }

    int mode() const { return _mode; }
    // Another tool: the tool-select sound, the editor's cursors set again and its area redrawn.
    // The same tool does nothing; values outside the tools are refused with a logged line.
    void setMode(int mode);
    // The bend tools (bend, smooth, add corner, delete corner) act on the outline.
    bool inBILBMode() const { return _mode >= kBendMode && _mode <= kDeleteCornerMode; }
    // The cursor of the current tool.
    QCursor cursor() const { return _cursorForMode(_mode); }

    // Opens the tool bar with the bend tool unless it is open.
    void displayToolbarIfNeeded();
    // Closes the tool bar, back to the select tool, when it is open.
    void hideToolbarIfVisible();
    bool toolbarVisible() const { return _toolbarView != nullptr; }
    ToolbarView* toolbarView() const { return _toolbarView.data(); }
    // The layout by the editor's class: "ReshapeLetteringToolbar", "ReshapeToolbar" (other
    // compound elements) or "ReshapePanelToolbar" (everything else).
    QString toolbarLayoutName() const;
    // The same from the editor's class and its base classes, most derived first.
    static QString toolbarLayoutNameForClasses(const QStringList& classNames);
    // The tool buttons (index = mode) and the well of the open tool bar; nil when closed.
    QAbstractButton* toolButton(int mode) const;
    QToolButton* well() const { return _well.data(); }
    // The editor's shape changed (a compound editor selected another part): the well follows.
    void shapeDidChange();

    // ---- Tools ----

    static QString imageNameForMode(int mode);
    static QImage _imageForMode(int mode);
    // The arrow for the select tool (and a tool without picture), else the composed cursor.
    static QCursor _cursorForMode(int mode);
    // The crosshair with the tool's picture beside it; the crosshair's hot spot. A new cursor
    // on every call.
    static QCursor _createCursorWithImage(const QImage& image);
    // Our crosshair artwork and its hot spot.
    static const QImage& _crosshairImage();
    static QPoint crosshairHotSpot() { return QPoint(7, 7); }

    // ---- Sounds ----

    std::shared_ptr<DWSound> openSound();
    std::shared_ptr<DWSound> closeSound();
    std::shared_ptr<DWSound> toolSelectSound();
    // Replaces the three sounds (tests).
    void _setSounds(std::shared_ptr<DWSound> open, std::shared_ptr<DWSound> close,
                    std::shared_ptr<DWSound> toolSelect);

    // ---- Tool bar ----

    // Under the element, centred, bottom edge kToolbarDistance below it, inside the viewport.
    void _placeToolbar();
    void mouseEntered();
    void mouseExited();
    // The well's picture, tip and state from the editor's shape.
    void _updateWell();
    // Asks the document to show the shape palette for the editor's shape.
    void _openShapePalette();

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _loadToolbar();
    void _observeShape(Object* shape);
    QString _shapeKey() const;

    ElementEditor* _editor = nullptr;
    int _mode = kSelectMode;
    QPointer<ToolbarView> _toolbarView;
    QPointer<QButtonGroup> _toolbox;
    QPointer<QToolButton> _well;
    // The shape the well shows and observes, with the key it observes.
    QPointer<Object> _observedShape;
    QString _observedKey;
    std::shared_ptr<DWSound> _openSound, _closeSound, _toolSelectSound;
    bool _soundsSet = false;
};
