/*
 * Holds a private copy of a well's gradient that the panel's controls change in place, and passes
 * each change on through the target and action. Both editors and the type and Reverse handlers
 * work on that same object, so a change made by one needs only a repaint of the others. The well
 * then stores a copy of its own and signals back, which _notifying filters out. A caller must set
 * the well before the target and action, because releasing the previous well clears both.
 */
#include "Palettes/DWGradientPanel.h"

#include "Palettes/DWColorWell.h"
#include "Palettes/DWGradientColorEditor.h"
#include "Palettes/DWGradientPanelAnchor.h"
#include "Palettes/DWGradientPositionEditor.h"
#include "Palettes/DWGradientWell.h"
#include "Palettes/GradientEdit.h"
#include "Documents/Alerts.h"
#include "Kit/DWSegmentedControl.h"
#include "Styles/DWGradient.h"
#include "Platform/Core/Bundle.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QToolBar>

using namespace Qt::StringLiterals;

const QString kGradientSaveItem = u"GradientSaveItem"_s;
const QString kGradientTypeItem = u"GradientTypeItem"_s;
const QString kToolbarFlexibleSpaceItem = u"NSToolbarFlexibleSpaceItem"_s;

namespace {

DWGradientPanel* sharedPanel = nullptr;
const QString kGradientExtension = u"gradient"_s;

}

DWGradientPanel* DWGradientPanel::sharedGradientPanel()
{
    if (!sharedPanel) {
        // The anchor is a temporary that holds only a pointer, so the panel outlives it and
        // belongs to this variable.
        sharedPanel = DWGradientPanelAnchor().panel();
        // Lives as long as the application.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            delete sharedPanel;
            sharedPanel = nullptr;
        });
    }
    return sharedPanel;
}

DWGradientPanel* DWGradientPanel::existingGradientPanel()
{
    return sharedPanel;
}

DWGradientPanel::DWGradientPanel()
    : QWidget(nullptr, Qt::Tool)
{
}

// ---- The well and the gradient ----

void DWGradientPanel::setGradientWell(DWGradientWell* well)
{
    // The old well is forgotten before it is deactivated, because deactivate can call back into
    // this method with null; the nested call then finds no well to release.
    if (DWGradientWell* old = _gradientWell) {
        disconnect(old, nullptr, this, nullptr);
        _gradientWell = nullptr;
        old->deactivate();
    }
    _gradientWell = well;
    if (!well)
        return;
    setGradient(well->gradient());
    connect(well, &DWGradientWell::gradientValueChanged, this, &DWGradientPanel::_wellGradientChanged);
}

void DWGradientPanel::setGradient(const std::shared_ptr<DWGradient>& gradient)
{
    // Compares pointers, not contents: an equal gradient in another object is still copied, and
    // null produces a fresh default one.
    if (gradient && gradient == _gradient)
        return;
    _gradient = gradient ? gradient->copy() : std::make_shared<DWGradient>();
    _colorEditor->setGradient(_gradient);
    _positionEditor->setGradient(_gradient);
    const unsigned type = _gradient->type();
    // The type's number doubles as the segment index, so the anchor must keep its segments in that
    // order.
    _segmentCtrl->setSelectedSegment(type == DWGradient::Linear || type == DWGradient::Radial ? int(type) : -1);
}

void DWGradientPanel::_wellGradientChanged()
{
    // The panel's own changes come back from the well: nothing to take then.
    if (!_notifying && _gradientWell)
        setGradient(_gradientWell->gradient());
}

void DWGradientPanel::_updateTarget()
{
    if (!_target || !_action)
        return;
    // The well emits gradientValueChanged before the action returns. Without the flag, that would
    // load a new copy into both editors in the middle of a drag.
    _notifying = true;
    _action(this);
    _notifying = false;
}

void DWGradientPanel::_beginEditing()
{
    if (_gradientWell)
        _gradientWell->beginEditing();
}

void DWGradientPanel::_endEditing()
{
    if (_gradientWell)
        _gradientWell->endEditing();
}

// ---- Edits ----

void DWGradientPanel::_colorEditorDidChangeGradient()
{
    _positionEditor->update();
    _updateTarget();
}

void DWGradientPanel::_positionEditorDidChangeGradient()
{
    _colorEditor->update();
    _updateTarget();
}

void DWGradientPanel::setType()
{
    const int segment = _segmentCtrl->selectedSegment();
    // The sign is checked first because -1 as unsigned would be a huge type number. The temporary
    // GradientEdit works directly on the shared gradient.
    if (segment < 0 || !GradientEdit(_gradient).setType(unsigned(segment)))
        return;
    _positionEditor->update();
    _updateTarget();
}

void DWGradientPanel::reverse()
{
    if (!GradientEdit(_gradient).reverse())
        return;
    _updateTarget();
    _colorEditor->update();
    _positionEditor->update();
}

void DWGradientPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        _colorEditor->deleteSelectedColorStop();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DWGradientPanel::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window, so the well is released here; otherwise it would stay active
    // with no panel on screen.
    setGradientWell(nullptr);
    QWidget::closeEvent(event);
}

void DWGradientPanel::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
}

// ---- Export ----

QFileDialog* DWGradientPanel::exportGradient()
{
    auto* dialog = new QFileDialog(this, LocalizedString(u"Export Gradient"_s));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setNameFilter(QCoreApplication::translate("DWGradientPanel", "Gradient (*.%1)").arg(kGradientExtension));
    dialog->setDefaultSuffix(kGradientExtension);
    // The user's documents: the application's own folder is not theirs to write in.
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(u"New Gradient.gradient"_s);
    // The dialog deletes itself once closed, so the returned pointer is good only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        gradientSavePanelDidEnd(result == QDialog::Accepted ? 1 : 0, files.value(0));
    });
    dialog->open();
    return dialog;
}

bool DWGradientPanel::gradientSavePanelDidEnd(int returnCode, const QString& path)
{
    if (returnCode != 1 || path.isEmpty() || !_gradient)
        return false;
    QString target = QFileInfo(path).absoluteFilePath();
    // The comparison is case-sensitive and looks only past the last dot: "Sky.v2" becomes
    // "Sky.v2.gradient", and "Sky.GRADIENT" becomes "Sky.GRADIENT.gradient".
    if (QFileInfo(target).suffix() != kGradientExtension)
        target += u'.' + kGradientExtension;
    if (_gradient->writeToFile(target))
        return true;
    Alerts::runWithKeys(u"GradientExportFailed"_s, u"GradientExportFailedMsg"_s, {target}, {u"OK"_s});
    return false;
}

// ---- Toolbar ----

QStringList DWGradientPanel::toolbarDefaultItemIdentifiers()
{
    return {kGradientTypeItem, kToolbarFlexibleSpaceItem, kGradientSaveItem};
}

QAction* DWGradientPanel::itemForItemIdentifier(const QString& identifier) const
{
    if (identifier == kGradientTypeItem)
        return _typeCtrl;
    if (identifier == kGradientSaveItem)
        return _saveButton;
    // The flexible space ends here too, although the toolbar holds an action for it.
    return nullptr;
}
