// Saving the comic as a template, and the quick comic: pictures poured into a template's
// panels, sheets added from the template until every picture is placed.
#include "Documents/ComicDocument.h"

#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/PackageFileDialog.h"
#include "Model/Comic.h"
#include "Model/Image.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RandomGenerator.h"
#include "Platform/Core/Util.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Seconds from 1970 to the reference date the random seed counts from (1 January 2001).
constexpr qint64 kReferenceDateOffset = 978307200;

void presentError(const QString& messageKey, const QString& informativeKey, const QStringList& arguments)
{
    Alerts::runWithKeys(messageKey, informativeKey, arguments, {u"OK"_s}, AlertStyle::Warning);
}

}  // namespace

// ============================================================================================
// Save as template
// ============================================================================================

QFileDialog* ComicDocument::saveDocumentAsTemplate(QWidget* window)
{
    const QString folder = AppController::userTemplatesPath();
    // A null return means that the folder could not be made and the user has been told. Otherwise
    // the dialog comes back already open.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        logFailure(u"Unable to create the template folder %1"_s.arg(folder));
        presentError(u"TemplateFolderFailed"_s, u"TemplateFolderFailedMsg"_s, {folder});
        return nullptr;
    }
    auto* dialog = new PackageFileDialog(window, LocalizedString(u"Save As Template"_s), QFileDialog::AcceptSave);
    dialog->setNameFilter(QCoreApplication::translate("ComicDocument", "Template (*.%1)").arg(FYTemplateExtension));
    dialog->setDefaultSuffix(FYTemplateExtension);
    dialog->setDirectory(folder);
    dialog->selectFile(u"Untitled.%1"_s.arg(FYTemplateExtension));
    // The dialog deletes itself once closed, so a caller must neither delete it nor hold on to the
    // returned pointer for longer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (window)
        dialog->setWindowModality(Qt::WindowModal);
    // The dialog can outlive the document; the guarded pointer turns null in that case and the
    // handler stops before using it.
    QPointer<ComicDocument> self(this);
    connect(dialog, &QDialog::finished, this, [self, dialog](int result) {
        if (!self)
            return;
        // The dialog's own chosen path comes first, and Qt's selected files serve only when it is
        // empty. After a cancel the code 0 makes the next method ignore the path.
        QString path = dialog->chosenPath();
        if (path.isEmpty() && !dialog->selectedFiles().isEmpty())
            path = dialog->selectedFiles().front();
        self->saveDocumentAsTemplatePanelDidEnd(result == QDialog::Accepted ? 1 : 0, path);
    });
    dialog->open();
    return dialog;
}

bool ComicDocument::saveDocumentAsTemplatePanelDidEnd(int returnCode, const QString& chosenPath)
{
    if (returnCode != 1 || chosenPath.isEmpty() || !_comic)
        return false;
    QString path = QFileInfo(chosenPath).absoluteFilePath();
    // Only the part after the last dot is compared, so a name such as "Heroes.v2" keeps its "v2"
    // and gets the template extension after it.
    if (QFileInfo(path).suffix() != FYTemplateExtension)
        path += u'.' + FYTemplateExtension;

    // If the busy animation was already running, whoever started it also ends it.
    const bool wasBusy = _busyAnimating;
    startBusyAnimation();
    // The package's own save writes beside the destination and swaps the new template in, so
    // a failed write leaves the old template whole; the comic only poses as a template for it.
    const bool wasTheme = _comic->isTheme();
    const bool wasPosing = _comic->isPosingAsTheme();
    // The document's own package stays the one whose pictures later saves link to.
    const QHash<QString, PackagePicture> packagePictures = _packagePictures;
    UndoManager* undo = undoManager();
    // Switching the flags to and fro is not an edit the user could undo, so nothing is registered
    // meanwhile. Every path from here must reach the matching enable call; a return in between
    // would leave undo switched off.
    undo->disableUndoRegistration();
    _comic->setIsTheme(true);
    _comic->setIsPosingAsTheme(true);
    QString why;
    const bool written = writeToURL(QUrl::fromLocalFile(path), FYDocumentType, &why);
    // The flags, undo registration and picture table are put back before the result is looked at,
    // so a failed write restores them as well.
    _comic->setIsTheme(wasTheme);
    _comic->setIsPosingAsTheme(wasPosing);
    undo->enableUndoRegistration();
    _packagePictures = packagePictures;
    if (!written)
        presentError(u"SaveTemplateFailed"_s, u"SaveTemplateFailedMsg"_s,
                     {QFileInfo(path).fileName(), why.isEmpty() ? u"unknown error"_s : why});
    if (!wasBusy)
        stopBusyAnimation();
    return written;
}

// ============================================================================================
// Quick comic
// ============================================================================================

QString ComicDocument::quickComicTimeRemainingText(double secondsElapsed, qsizetype placed, qsizetype remaining)
{
    // Assumes that the remaining pictures take as long on average as those done: 30 seconds for 10
    // pictures with 40 to go gives 120 seconds, shown as 2 minutes. With none placed there is no
    // average, and the test avoids dividing by zero.
    const qint64 seconds = placed > 0 ? qint64(secondsElapsed / double(placed) * double(remaining)) : 0;
    if (seconds <= 60 || placed <= 0)
        return LocalizedString(u"LessThanMinute"_s);
    // Whole minutes, rounded down: 61 to 119 seconds read as about a minute, 179 as 2 minutes.
    const qint64 minutes = seconds / 60;
    if (minutes == 1)
        return LocalizedString(u"AboutAMinute"_s);
    return LocalizedString(u"AboutNMinutes"_s).arg(minutes);
}

qsizetype ComicDocument::_randomTemplateSheetForIndex(qsizetype* nextSheetIndex, qsizetype pictureIndex)
{
    const std::shared_ptr<Comic> theme = _comic ? _comic->theme() : nullptr;
    const qsizetype count = theme ? theme->countOfSheets() : 0;
    // With several sheets, index 0 is never drawn; the draw covers 1 to count - 1. Index 0 is
    // returned only when there is nothing else to choose from.
    if (count <= 1)
        return 0;
    const std::vector<std::shared_ptr<Sheet>> sheets = theme->sheets();
    bool singlePageAfterFirst = false;
    for (qsizetype t = 1; t < count; ++t)
        singlePageAfterFirst = singlePageAfterFirst || !sheets[size_t(t)]->isTwoPageSpread();
    // This step also lets the loop below end. At an even index the loop rejects spreads, so with
    // nothing but spreads after the first sheet it would reject every draw for ever.
    if (*nextSheetIndex % 2 == 0 && !singlePageAfterFirst) {
        // Only spreads to draw from and a spread may not go here: a blank page goes first.
        _comic->insertSheet(_comic->newBlankOnePageSheet(), *nextSheetIndex);
        // The caller's index moves past the blank page, so the drawn sheet must be added at the
        // changed value.
        ++*nextSheetIndex;
    }
    // The picture index is added because several sheets can be drawn within one second; the time
    // alone would then give them all the same seed.
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() - kReferenceDateOffset;
    RandomGenerator generator(std::uint32_t(quint64(seconds + pictureIndex)));
    for (;;) {
        const float r = Util::randomFloatFrom(generator, 1.0f, float(count));
        // Cutting off the fraction turns 1.0 to 3.99 into 1 to 3 for a count of 4. The clamp
        // catches a draw of exactly 4.0, which would be past the last sheet.
        const qsizetype t = std::clamp<qsizetype>(qsizetype(r), 1, count - 1);
        if (*nextSheetIndex % 2 == 0 && sheets[size_t(t)]->isTwoPageSpread())
            continue;
        return t;
    }
}

qsizetype ComicDocument::_fillPanelsOnSheetAtIndex(qsizetype sheetIndex, const QStringList& pictures,
                                                   qsizetype startingAtIndex)
{
    // The result is the index of the next picture to try, not a count of those placed. If the
    // sheet is missing or has no panels it equals startingAtIndex, which quickComicWithTheme takes
    // as a sheet that accepts nothing.
    qsizetype next = startingAtIndex;
    const std::shared_ptr<Sheet> sheet = _comic ? _comic->sheetAtIndex(sheetIndex) : nullptr;
    if (!sheet)
        return next;
    const std::shared_ptr<StyleDef> style =
        _comic->stylesheet() ? _comic->stylesheet()->styleWithName(StyleNameDefault, u"Image"_s) : nullptr;
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    for (const std::shared_ptr<Panel>& panel : sheet->panelsInReadOrder()) {
        if (next >= pictures.size())
            break;
        // The index moves on before the picture is known to be usable, so a failing one is passed
        // over and never tried again. Starting at 4 with three panels, the result is 7 even if the
        // second picture fails.
        const QString path = pictures.at(next++);
        const QString copy = _copyFileToTempFolder(path);
        if (copy.isEmpty())
            continue;  // the alert was shown; this panel stays empty
        // The temporary copy is registered, not the picture at its original path.
        const QString uuid = addImageResource(QUrl::fromLocalFile(copy));
        const std::shared_ptr<DWImage> picture = uuid.isEmpty() ? nullptr : registry.imageForResourceUUID(uuid);
        if (!picture)
            continue;
        // The image starts at its natural size in the sheet's corner; moveElement then brings it
        // into the panel.
        auto image = makeModelObject<Image>(_comic.get(), uuid, Rect(Point(0, 0), picture->size()), sheet.get(), style);
        _addElement(image);
        moveElement(image.get(), panel.get(), false);
    }
    return next;
}

bool ComicDocument::quickComicWithTheme(const QUrl& themeURL, const QStringList& pictures)
{
    // The template is read into this document itself, so the sheets it brings are the ones filled
    // first.
    if (!readFromURL(themeURL, FYTemplateType) || !_comic) {
        logFailure(u"couldn't create comic from theme"_s);
        return false;
    }
    _incrementProgressIndicator();

    auto* window = new QDialog();
    window->setObjectName(u"QuickComicProgress"_s);
    window->setWindowTitle(LocalizedString(u"QuickComicProgress"_s));
    auto* layout = new QVBoxLayout(window);
    auto* indicator = new QProgressBar(window);
    indicator->setRange(0, int(pictures.size()));
    indicator->setValue(0);
    auto* field = new QLabel(window);
    field->setObjectName(u"timeRemaining"_s);
    layout->addWidget(indicator);
    layout->addWidget(field);
    // The loop below lets events through while the comic is half built. Application modality keeps
    // the user from editing it in the meantime.
    window->setWindowModality(Qt::ApplicationModal);
    // Kept when closed, gone with the document.
    connect(this, &QObject::destroyed, window, &QObject::deleteLater);
    if (_quickComicProgressWindow)
        _quickComicProgressWindow->deleteLater();
    _quickComicProgressWindow = window;
    _quickComicProgressIndicator = indicator;
    _quickComicTimeRemainingField = field;
    window->show();
    // Gives the window a chance to appear before the first sheet is filled, as control does not
    // return to the event loop until the work is done.
    QCoreApplication::processEvents();

    const std::shared_ptr<Comic> theme = _comic->theme();
    const qsizetype templateSheets = theme ? theme->countOfSheets() : 0;
    QElapsedTimer clock;
    clock.start();
    const qsizetype total = pictures.size();
    qsizetype sheetIndex = 0;
    qsizetype pictureIndex = 0;
    while (pictureIndex < total) {
        const qsizetype before = pictureIndex;
        pictureIndex = _fillPanelsOnSheetAtIndex(sheetIndex, pictures, pictureIndex);
        // The first sheet may take nothing, as a cover without panels does. For a later one this
        // has to end the loop, which could otherwise add sheets without end.
        if (pictureIndex == before && sheetIndex > 0) {
            // An added sheet took nothing: more of them would not either.
            logFailure(u"The quick comic stops: a sheet of the template takes no picture; %1 of %2 pictures were placed"_s
                           .arg(before)
                           .arg(total));
            Alerts::runWithKeys(u"QuickComicIncomplete"_s, u"QuickComicIncompleteMsg"_s,
                                {QString::number(before), QString::number(total)}, {u"OK"_s});
            break;
        }
        // A sheet is added only while pictures are left, so the comic does not end with an unused
        // one.
        if (pictureIndex < total) {
            if (templateSheets < 1)
                break;
            // Passed by address because a blank page may go in first. From sheet 1, next is 2; if
            // a blank page takes 2, next becomes 3, the template sheet is added there and filling
            // resumes at 3.
            qsizetype next = sheetIndex + 1;
            const qsizetype t = templateSheets == 1 ? 0 : _randomTemplateSheetForIndex(&next, pictureIndex);
            if (!_comic->addSheetInThemeAtIndex(t, next)) {
                logFailure(u"The quick comic stops: template sheet %1 could not be added"_s.arg(t));
                break;
            }
            sheetIndex = next;
        }
        const QString text = quickComicTimeRemainingText(double(clock.elapsed()) / 1000.0, pictureIndex, total - pictureIndex);
        field->setText(text);
        indicator->setValue(int(pictureIndex));
        // Lets the label and the bar repaint between sheets.
        QCoreApplication::processEvents();
    }
    window->hide();
    // Reached after an early stop too, so the sheets filled until then are marked as well.
    for (const std::shared_ptr<Sheet>& sheet : _comic->sheets())
        _dirtySheet(sheet.get());
    // True even if the loop stopped early; false is returned only when the template could not be
    // read.
    return true;
}
