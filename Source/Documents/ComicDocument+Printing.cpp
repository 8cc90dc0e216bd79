// Printing and the page set-up of a comic document.
#include "Canvas/ComicViewDelegate.h"
#include "Documents/ComicDocument.h"
#include "Documents/PageLayout.h"
#include "Documents/PrintOperation.h"
#include "Model/Comic.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Core/Log.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <QWidget>

using namespace Qt::StringLiterals;

// Keeps the document's paper layout and feeds it to printing and to the comic's page settings. An
// accepted set-up dialog hands its layout to setPrintInfo, which ignores an invalid one, stores a
// valid one and, when the comic follows the page set-up, builds new page settings from it.
// changePageSettings then joins the replacement and the rescaling of the sheets' contents in one
// undo group. Print jobs combine the stored layout with settings that build up from job to job,
// and printDocument refuses to start before the pictures are loaded.
void ComicDocument::setPrintInfo(const QPageLayout& printInfo)
{
    if (!printInfo.isValid())
        return;
    _printInfo = printInfo;
    if (_comic && _comic->usePageSetup())
        changePageSettings(std::make_shared<PageSettings>(printInfo), true);
}

void ComicDocument::changePageSettings(const std::shared_ptr<PageSettings>& settings, bool usePageSetup)
{
    if (!_comic || !settings)
        return;
    UndoManager* undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    // The old frames must be read before the replacement, because the sheets resize during it and
    // scaleElementsFromFrame needs the frame each one had. The rectangles are copies, so the
    // resize does not alter them.
    std::vector<std::pair<std::shared_ptr<Sheet>, Rect>> frames;
    for (const std::shared_ptr<Sheet>& sheet : _comic->sheets())
        frames.emplace_back(sheet, sheet->frame());
    _replacePageSettings(settings, usePageSetup);
    // What a page holds keeps its place on it: a panel that filled the page still does.
    for (const auto& [sheet, frame] : frames)
        sheet->scaleElementsFromFrame(frame);
    if (undo)
        undo->endUndoGrouping();
}

// Callers check _comic first, since it is used here at once. The method only swaps the settings;
// scaling what the sheets hold is left to changePageSettings.
void ComicDocument::_replacePageSettings(const std::shared_ptr<PageSettings>& settings, bool usePageSetup)
{
    const std::shared_ptr<PageSettings> oldSettings = _comic->pageSettings();
    const bool oldUsePageSetup = _comic->usePageSetup();
    UndoManager* undo = undoManager();
    // Undo runs this same method with the old values, which registers the opposite swap in turn.
    // The comic is checked again because it may be gone by then.
    if (undo)
        undo->registerUndo(this, [this, oldSettings, oldUsePageSetup] {
            if (_comic)
                _replacePageSettings(oldSettings, oldUsePageSetup);
        });
    // The sheets resize themselves as they see the new size, spreads placing their pages too; the
    // step above restores all of that at once, so their own frame changes are not recorded.
    if (undo)
        undo->disableUndoRegistration();
    _comic->setUsePageSetup(usePageSetup);
    _comic->setPageSettings(settings);
    if (undo)
        undo->enableUndoRegistration();
}

std::unique_ptr<PrintOperation> ComicDocument::printOperationWithSettings(const QVariantMap& settings, QString*)
{
    // The job's placement centres every page on the paper; the merged settings stay with the
    // document for the next job.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        _printSettings.insert(it.key(), it.value());
    auto* delegate = dynamic_cast<ComicViewDelegate*>(this);
    if (!delegate || !_comic) {
        logFailure(u"ComicDocument: nothing to print for %1"_s.arg(displayName()));
        return nullptr;
    }
    // The default job name goes into a copy. Put into _printSettings, it would stick, and a
    // document renamed later would still print under its old name.
    QVariantMap jobSettings = _printSettings;
    if (!jobSettings.contains(PrintJobNameKey))
        jobSettings.insert(PrintJobNameKey, displayName());
    return std::make_unique<PrintOperation>(delegate, ZeroRect, printInfo(), jobSettings);
}

bool ComicDocument::printDocument(QWidget* window)
{
    if (!resourcesLoaded()) {
        logFailure(u"ComicDocument: printing waits until the pictures of %1 are loaded"_s.arg(displayName()));
        return false;
    }
    // With an empty map nothing is merged, so the job runs on the settings kept from earlier jobs.
    std::unique_ptr<PrintOperation> operation = printOperationWithSettings({});
    return operation && operation->runOperation(true, window);
}

QPageSetupDialog* ComicDocument::runPageLayout(QWidget* window)
{
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageLayout(printInfo());
    auto* dialog = new QPageSetupDialog(printer, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QDialog::finished, this, [this, dialog, printer](int result) {
        documentDidRunModalPageLayout(result == QDialog::Accepted, printer->pageLayout());
        Q_UNUSED(dialog);
    });
    // The printer has no parent, so it lives until the dialog is destroyed; the finished handler
    // can still read its layout. This connection does not depend on the document, so the printer
    // is freed even if the document goes first.
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    dialog->open();
    return dialog;
}

void ComicDocument::documentDidRunModalPageLayout(bool accepted, const QPageLayout& printInfo)
{
    if (accepted)
        setPrintInfo(printInfo);
}

PageLayout* ComicDocument::runFYPageLayout(QWidget* window)
{
    if (!_comic) {
        logFailure(u"ComicDocument: no comic to lay out in %1"_s.arg(displayName()));
        return nullptr;
    }
    auto* layout = new PageLayout(this, window);
    layout->run();
    return layout;
}
