// The shared gradient panel: one floating window per process editing its own copy of the
// gradient of one well at a time, with the colour-stop strip, the panel's colour well for the
// selected stop, the angle or centre editor, the type control (linear, radial), Reverse, and
// Export, which saves the gradient as a ".gradient" file. After every change the panel calls its
// action (the well's gradientChanged), and it takes the well's gradient whenever that changes
// from elsewhere (a new selection), without echoing its own changes. Delete or Backspace deletes
// the selected stop. Main thread only.
#pragma once

#include "Palettes/DWGradientWell.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class DWColorWell;
class DWGradient;
class DWGradientColorEditor;
class DWGradientPanelAnchor;
class DWGradientPositionEditor;
class DWSegmentedControl;
class QAction;
class QFileDialog;
class QPushButton;
class QToolBar;

// Toolbar items.
extern const QString kGradientSaveItem;          // "GradientSaveItem"
extern const QString kGradientTypeItem;          // "GradientTypeItem"
extern const QString kToolbarFlexibleSpaceItem;  // "NSToolbarFlexibleSpaceItem"

class DWGradientPanel : public QWidget
{
    Q_OBJECT

public:
    // The panel of the process, made on first use.
    static DWGradientPanel* sharedGradientPanel();
    // The panel if it was made.
    static DWGradientPanel* existingGradientPanel();

    // Edits this well from now on (nil: none); the previous well is deactivated.
    void setGradientWell(DWGradientWell* well);
    DWGradientWell* gradientWell() const { return _gradientWell; }
    // Takes a copy of the gradient unless it is the one being edited.
    void setGradient(const std::shared_ptr<DWGradient>& gradient);
    const std::shared_ptr<DWGradient>& gradient() const { return _gradient; }

    // What the panel calls after every change, while the target lives.
    void setTarget(QObject* target) { _target = target; }
    QObject* target() const { return _target; }
    void setAction(std::function<void(DWGradientPanel*)> action) { _action = std::move(action); }
    void setContinuous(bool continuous) { _continuous = continuous; }
    bool isContinuous() const { return _continuous; }

    // The type control's segment becomes the gradient's type.
    void setType();
    void reverse();
    // Proposes "New Gradient.gradient" in a save dialog; a confirmed dialog writes the file.
    QFileDialog* exportGradient();
    // What the save dialog ended with: on 1 the gradient is written to the path (".gradient"
    // added when missing). False when nothing was written; a failed write says why.
    bool gradientSavePanelDidEnd(int returnCode, const QString& path);

    static QStringList toolbarDefaultItemIdentifiers();
    // The toolbar's item (an action) for an identifier; nil for others.
    QAction* itemForItemIdentifier(const QString& identifier) const;

    void makeKeyAndOrderFront();

    DWGradientColorEditor* colorEditor() const { return _colorEditor; }
    DWGradientPositionEditor* positionEditor() const { return _positionEditor; }
    DWSegmentedControl* typeControl() const { return _segmentCtrl; }
    DWColorWell* colorWell() const { return _colorWell; }
    QPushButton* reverseButton() const { return _reverseButton; }
    QToolBar* toolbar() const { return _toolbar; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class DWGradientPanelAnchor;
    DWGradientPanel();

    void _colorEditorDidChangeGradient();
    void _positionEditorDidChangeGradient();
    void _wellGradientChanged();
    void _updateTarget();
    void _beginEditing();
    void _endEditing();

    DWGradientColorEditor* _colorEditor = nullptr;
    DWGradientPositionEditor* _positionEditor = nullptr;
    DWSegmentedControl* _segmentCtrl = nullptr;
    DWColorWell* _colorWell = nullptr;
    QPushButton* _reverseButton = nullptr;
    QToolBar* _toolbar = nullptr;
    QAction* _saveButton = nullptr;
    QAction* _typeCtrl = nullptr;
    bool _continuous = true;
    std::shared_ptr<DWGradient> _gradient;
    QPointer<DWGradientWell> _gradientWell;
    QPointer<QObject> _target;
    std::function<void(DWGradientPanel*)> _action;
    bool _notifying = false;
};
