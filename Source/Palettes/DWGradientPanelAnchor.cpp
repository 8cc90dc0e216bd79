/*
 * Creates the panel and fills in its private control pointers as a friend, from the toolbar at the
 * top to the position editor at the bottom. Signals are connected once the controls exist: edits
 * lead to the panel's change handlers, and drags to its begin and end of editing. Loading the
 * default gradient comes last, since that step uses both editors and the type control.
 */
#include "Palettes/DWGradientPanelAnchor.h"

#include "Palettes/DWColorWell.h"
#include "Palettes/DWGradientColorEditor.h"
#include "Palettes/DWGradientPanel.h"
#include "Palettes/DWGradientPositionEditor.h"
#include "Kit/DWSegmentedControl.h"
#include "Platform/Core/Bundle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Each construction makes a new panel and never deletes it; whoever takes the pointer from panel()
// owns it.
DWGradientPanelAnchor::DWGradientPanelAnchor()
    : _panel(new DWGradientPanel)
{
    DWGradientPanel& panel = *_panel;
    panel.setWindowTitle(LocalizedString(u"Gradient"_s));
    panel.setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(6);

    // The toolbar: the type control, room, and Export.
    panel._segmentCtrl = new DWSegmentedControl;
    // Segment numbers are passed on as gradient types by setType, so Linear must stay at 0 and
    // Radial at 1.
    panel._segmentCtrl->setSegmentCount(2);
    panel._segmentCtrl->setLabel(0, LocalizedString(u"Linear"_s));
    panel._segmentCtrl->setLabel(1, LocalizedString(u"Radial"_s));
    panel._toolbar = new QToolBar(&panel);
    panel._toolbar->setMovable(false);
    for (const QString& identifier : DWGradientPanel::toolbarDefaultItemIdentifiers()) {
        if (identifier == kGradientTypeItem) {
            panel._typeCtrl = panel._toolbar->addWidget(panel._segmentCtrl);
        } else if (identifier == kGradientSaveItem) {
            panel._saveButton = panel._toolbar->addAction(LocalizedString(u"Export…"_s));
        } else {
            // A toolbar has no stretch of its own; an empty expanding widget takes the spare width
            // and pushes Export to the far end.
            auto* space = new QWidget;
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            panel._toolbar->addWidget(space);
        }
        // Names the action just appended, so each branch above must add exactly one.
        panel._toolbar->actions().back()->setObjectName(identifier);
    }
    layout->addWidget(panel._toolbar);

    panel._colorEditor = new DWGradientColorEditor(&panel);
    panel._colorEditor->setFixedHeight(40);
    layout->addWidget(panel._colorEditor);

    auto* row = new QHBoxLayout;
    panel._colorWell = new DWColorWell(&panel);
    panel._colorWell->setFixedSize(44, 24);
    // The strip needs the well before the first setGradient below, which shows the first stop's
    // colour in it.
    panel._colorEditor->setColorWell(panel._colorWell);
    row->addWidget(panel._colorWell);
    row->addStretch();
    panel._reverseButton = new QPushButton(LocalizedString(u"Reverse"_s), &panel);
    // A click on Reverse leaves the keyboard focus where it was.
    panel._reverseButton->setFocusPolicy(Qt::NoFocus);
    row->addWidget(panel._reverseButton);
    layout->addLayout(row);

    panel._positionEditor = new DWGradientPositionEditor(&panel);
    panel._positionEditor->setFixedSize(140, 140);
    layout->addWidget(panel._positionEditor, 0, Qt::AlignHCenter);

    QObject::connect(panel._colorEditor, &DWGradientColorEditor::gradientChanged, &panel,
                     &DWGradientPanel::_colorEditorDidChangeGradient);
    QObject::connect(panel._positionEditor, &DWGradientPositionEditor::gradientChanged, &panel,
                     &DWGradientPanel::_positionEditorDidChangeGradient);
    // A drag in either editor or over the colour grid is one edit of the well.
    QObject::connect(panel._colorEditor, &DWGradientColorEditor::editingStarted, &panel, &DWGradientPanel::_beginEditing);
    QObject::connect(panel._colorEditor, &DWGradientColorEditor::editingFinished, &panel, &DWGradientPanel::_endEditing);
    QObject::connect(panel._positionEditor, &DWGradientPositionEditor::editingStarted, &panel, &DWGradientPanel::_beginEditing);
    QObject::connect(panel._positionEditor, &DWGradientPositionEditor::editingFinished, &panel, &DWGradientPanel::_endEditing);
    QObject::connect(panel._colorWell, &DWColorWell::editingStarted, &panel, &DWGradientPanel::_beginEditing);
    QObject::connect(panel._colorWell, &DWColorWell::editingFinished, &panel, &DWGradientPanel::_endEditing);
    // The capture refers to the panel object itself, not to a local of this constructor, and the
    // panel as context ends the connection when it is destroyed.
    QObject::connect(panel._segmentCtrl, &DWSegmentedControl::activated, &panel, [&panel] { panel.setType(); });
    QObject::connect(panel._reverseButton, &QPushButton::clicked, &panel, &DWGradientPanel::reverse);
    QObject::connect(panel._saveButton, &QAction::triggered, &panel, [&panel] { panel.exportGradient(); });

    // Null gives the panel a default gradient, so its gradient is set before any well is attached.
    panel.setGradient(nullptr);
    panel.adjustSize();
}
