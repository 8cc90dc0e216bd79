/*
 * Runs one export from the sheet to its tear-down. Plug-ins are found and loaded once into
 * process-wide lists, and the sheet makes an instance of each, shown as a tab. Export hands the
 * selected instance the comic, the page range and a canvas, with this controller as its host; the
 * plug-in answers through beginProgress, showProgressForPageNumber and endProgress, or through
 * endExport. These calls arrive while exportPages is still on the stack, so ending an export
 * schedules the clean-up instead of doing it at once.
 */
#include "Starters/ExportManager.h"

#include "Canvas/ComicView.h"
#include "Documents/ComicDocument.h"
#include "Kit/View+DWFullscreen.h"
#include "Model/Comic.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Threads/DelayedPerform.h"
#include "Starters/ExportOverview.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QJsonObject>
#include <QLabel>
#include <QLibrary>
#include <QPluginLoader>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The list lives in a function so that it exists at its first use, whatever the order in which
// static objects are built. availableExporters returns a reference to it, and loadExporters
// empties and refills it in place, so pointers to its elements do not outlive a reload.
std::vector<ExportManager::PluginClass>& exporterList()
{
    static std::vector<ExportManager::PluginClass> list;
    return list;
}

bool& exportersLoaded()
{
    static bool loaded = false;
    return loaded;
}

// Every plug-in class this process has loaded, by principal class name: its library file and
// root object. A class is initialised once per process; a later folder naming the same class
// in another library is not loaded.
struct LoadedClass
{
    // Compared on later scans to tell the same library from another one that claims the same class
    // name.
    QString libraryPath;
    // Owned by Qt's plug-in system. Destroying a QPluginLoader does not unload its library, so the
    // pointer outlives the loader that produced it.
    ExporterSDK::ExporterPlugin* plugin = nullptr;
};

QHash<QString, LoadedClass>& loadedClasses()
{
    static QHash<QString, LoadedClass> classes;
    return classes;
}

// The plug-in library of an "*.exporter" folder: its one loadable library, resolved.
QString libraryInBundle(const QString& bundlePath)
{
    // Sorted by name, so the choice is the same on every run when a folder holds several
    // libraries. The canonical path returned below has symbolic links resolved, which lets two
    // routes to one file compare equal.
    const QFileInfoList entries = QDir(bundlePath).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (QLibrary::isLibrary(entry.fileName()))
            return entry.canonicalFilePath();
    }
    return QString();
}

QString localized(const QString& key, const QString& fallback)
{
    return Bundle::mainBundle().localizedStringForKey(key, fallback);
}

// The strips' scroll areas: no frame, a horizontal scroll bar only.
constexpr int kStripHeight = 150;

} // namespace

// ============================================================================================
// Plug-ins
// ============================================================================================

void ExportManager::loadExporters()
{
    std::vector<PluginClass>& list = exporterList();
    list.clear();
    // Set before the folder is checked, so a missing folder is logged once and availableExporters
    // does not search again at each call. Calling loadExporters directly still rescans.
    exportersLoaded() = true;
    const QString folderPath = applicationPlugInsPath();
    if (folderPath.isEmpty() || !QFileInfo(folderPath).isDir()) {
        logFailure(u"no folderPath!"_s);
        return;
    }
    QStringList paths;
    for (const QFileInfo& entry : QDir(folderPath).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.suffix() == u"exporter"_s)
            paths.append(entry.absoluteFilePath());
    }
    // This order is also the order of the tabs, and it decides which folder wins when two name the
    // same class: the first one.
    std::sort(paths.begin(), paths.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    // Class names accepted in this scan; loadedClasses spans all scans. Both are needed, since a
    // class known from an earlier scan must be listed again, but just once.
    QSet<QString> listed;
    for (const QString& bundlePath : paths) {
        const QString libraryPath = libraryInBundle(bundlePath);
        if (libraryPath.isEmpty()) {
            logFailure(u"no plug-in library in %1"_s.arg(bundlePath));
            continue;
        }
        QPluginLoader loader(libraryPath);
        // Read without loading the library.
        const QString className = loader.metaData()
                                      .value(u"MetaData"_s)
                                      .toObject()
                                      .value(QLatin1String(ExporterSDK::ExporterPrincipalClassKey))
                                      .toString();
        if (className.isEmpty()) {
            logFailure(u"couldn't find NSPrincipalClass"_s);
            continue;
        }
        // Two cases are refused: a name already listed in this scan, and a name loaded earlier
        // from a different library. A name known from the same library passes and reuses its root
        // object, so a rescan does not initialise it twice.
        const auto known = loadedClasses().constFind(className);
        if (listed.contains(className) || (known != loadedClasses().constEnd() && known->libraryPath != libraryPath)) {
            logFailure(u"got class from string: %1"_s.arg(className));
            continue;
        }
        ExporterSDK::ExporterPlugin* plugin = nullptr;
        if (known != loadedClasses().constEnd()) {
            plugin = known->plugin;
        } else {
            // instance() loads the library and builds its root object. The cast gives null both
            // when loading fails and when the object does not implement the exporter interface;
            // the loader's error text is added if there is one.
            plugin = qobject_cast<ExporterSDK::ExporterPlugin*>(loader.instance());
            if (!plugin) {
                logFailure(u"unable to find principalClass"_s);
                if (!loader.errorString().isEmpty())
                    logFailure(u"%1: %2"_s.arg(libraryPath, loader.errorString()));
                continue;
            }
            loadedClasses().insert(className, LoadedClass{libraryPath, plugin});
            plugin->initializePluginClass(bundlePath);
        }
        listed.insert(className);
        list.push_back(PluginClass{className, bundlePath, plugin});
    }
}

// Loads on the first call, so start-up does not pay for plug-ins until something asks for them.
const std::vector<ExportManager::PluginClass>& ExportManager::availableExporters()
{
    if (!exportersLoaded())
        loadExporters();
    return exporterList();
}

std::unique_ptr<ExporterSDK::ExporterPluginInstance> ExportManager::instantiateClass(const PluginClass& pluginClass)
{
    return pluginClass.plugin ? pluginClass.plugin->instantiatePlugin() : nullptr;
}

void ExportManager::install()
{
    ComicDocument::setExportSheetOpener([](ComicDocument& document, QObject* sender) {
        // The controller deletes itself at its tear-down.
        auto* manager = new ExportManager(&document);
        manager->show(sender);
    });
}

// ============================================================================================
// The sheet
// ============================================================================================

ExportManager::ExportManager(ComicDocument* document)
    : _document(document),
      _clock([] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; })
{
    // Without a document or canvas the parent window stays null, and the sheets are then made
    // without a parent.
    ComicView* canvas = document ? document->canvas() : nullptr;
    _parentWindow = canvas ? canvas->window() : nullptr;
}

// clean() returns at once if it has already run. The pending requests must go as well, or a
// scheduled clean would later run on a destroyed object.
ExportManager::~ExportManager()
{
    clean();
    DelayedPerform::cancelPreviousPerformRequests(static_cast<const void*>(this));
}

// The sheets come first because _fillSheet puts tabs, page numbers and delegates into their
// widgets. open() returns immediately, so the controller has to live on the heap until clean()
// disposes of it.
void ExportManager::show(QObject*)
{
    _buildMainSheet();
    _buildProgressSheet();
    _fillSheet();
    // A document window that goes takes the sheets with it; the controller goes too.
    if (_parentWindow)
        connect(_parentWindow, &QObject::destroyed, this, [this] { clean(); });
    _mainSheet->open();
}

void ExportManager::_buildMainSheet()
{
    _mainSheet = new QDialog(_parentWindow);
    _mainSheet->setObjectName(u"exportSheet"_s);
    _mainSheet->setWindowTitle(localized(u"ExportSheetTitle"_s, u"Export"_s));
    _mainSheet->setWindowModality(Qt::WindowModal);
    // Closing the window (Escape, the title bar) is the Cancel button.
    connect(_mainSheet, &QDialog::rejected, this, [this] { regularCancel(); });

    auto* layout = new QVBoxLayout(_mainSheet);
    _tabView = new QTabWidget(_mainSheet);
    _tabView->setObjectName(u"exportTabs"_s);
    layout->addWidget(_tabView, 1);

    _mainOverview = new ExportOverview;
    _mainOverview->setObjectName(u"exportOverview"_s);
    layout->addWidget(_stripScrollArea(_mainOverview, _mainSheet));

    auto* range = new QHBoxLayout;
    _allPagesButton = new QRadioButton(localized(u"ExportAllPages"_s, u"All pages"_s), _mainSheet);
    _rangeButton = new QRadioButton(localized(u"ExportFromPage"_s, u"From"_s), _mainSheet);
    auto* group = new QButtonGroup(_mainSheet);
    // The button ids are the tag values: a click passes 0 or 1 straight to setAllOrFromTag.
    group->addButton(_allPagesButton, 0);
    group->addButton(_rangeButton, 1);
    _fromField = new QSpinBox(_mainSheet);
    _toField = new QSpinBox(_mainSheet);
    for (QSpinBox* field : {_fromField.data(), _toField.data()}) {
        // Any number may be typed; the range clamps it.
        field->setRange(-99999, 99999);
        // valueChanged then waits until the entry is finished. Otherwise the first digit of "12"
        // would be clamped and written back while the user is still typing.
        field->setKeyboardTracking(false);
    }
    _fromField->setObjectName(u"fromPageNumber"_s);
    _toField->setObjectName(u"toPageNumber"_s);
    range->addWidget(_allPagesButton);
    range->addWidget(_rangeButton);
    range->addWidget(_fromField);
    range->addWidget(new QLabel(localized(u"ExportToPage"_s, u"to"_s), _mainSheet));
    range->addWidget(_toField);
    range->addStretch(1);
    layout->addLayout(range);
    // idClicked comes from clicks and not from setChecked, so _syncRangeControls can set the
    // buttons without coming back here.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { setAllOrFromTag(id); });
    // In a ten-page comic, typing 15 stores 10. The sync afterwards is what puts the 10 into the
    // field, and it is needed even when the stored number did not change.
    connect(_fromField, &QSpinBox::valueChanged, this, [this](int value) {
        if (value != _fromPageNumber)
            setFromPageNumber(value);
        _syncRangeControls();
    });
    connect(_toField, &QSpinBox::valueChanged, this, [this](int value) {
        if (value != _toPageNumber)
            setToPageNumber(value);
        _syncRangeControls();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(localized(u"Cancel"_s, u"Cancel"_s), _mainSheet);
    cancel->setObjectName(u"cancelButton"_s);
    auto* exportButton = new QPushButton(localized(u"ExportButton"_s, u"Export"_s), _mainSheet);
    exportButton->setObjectName(u"exportButton"_s);
    exportButton->setDefault(true);
    _exportButton = exportButton;
    buttons->addWidget(cancel);
    buttons->addWidget(exportButton);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { regularCancel(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportPages(); });
    _mainSheet->resize(620, 520);
}

void ExportManager::_buildProgressSheet()
{
    _progressSheet = new QDialog(_parentWindow);
    _progressSheet->setObjectName(u"exportProgressSheet"_s);
    _progressSheet->setWindowTitle(localized(u"ExportProgressTitle"_s, u"Exporting"_s));
    _progressSheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(_progressSheet);
    _progressOverview = new ExportOverview;
    _progressOverview->setObjectName(u"exportProgressOverview"_s);
    layout->addWidget(_stripScrollArea(_progressOverview, _progressSheet));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(localized(u"ExportTimeLeft"_s, u"Time left:"_s), _progressSheet));
    _estimateField = new QLabel(_progressSheet);
    _estimateField->setObjectName(u"progressEstimate"_s);
    row->addWidget(_estimateField, 1);
    auto* cancel = new QPushButton(localized(u"Cancel"_s, u"Cancel"_s), _progressSheet);
    cancel->setObjectName(u"progressCancelButton"_s);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, [this] { progressCancel(); });
    // Escape or the title bar cancel as the button does; the plug-in closes the sheet.
    connect(_progressSheet, &QDialog::rejected, this, [this] {
        // Once all pages have been reported there is nothing left to stop, and after clean() there
        // is no instance to tell.
        if (_progressSheet && !_clean && _pagesSoFar < _totalPages)
            progressCancel();
    });
    _progressSheet->resize(620, kStripHeight + 80);
}

// The scroll area takes ownership of the strip, which is why the strips are created without a
// parent. Equal minimum and maximum heights keep the strip's height fixed while the tabs take the
// extra space.
QScrollArea* ExportManager::_stripScrollArea(ExportOverview* strip, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMinimumHeight(kStripHeight);
    scroll->setMaximumHeight(kStripHeight);
    scroll->setWidget(strip);
    scroll->setStyleSheet(u"QScrollArea { background: rgb(58, 58, 58); }"_s);
    return scroll;
}

void ExportManager::_fillSheet()
{
    while (_tabView->count() > 0)
        _tabView->removeTab(_tabView->count() - 1);
    _instances.clear();
    for (const PluginClass& pluginClass : availableExporters()) {
        std::unique_ptr<ExporterSDK::ExporterPluginInstance> instance = instantiateClass(pluginClass);
        QWidget* view = instance ? instance->accessoryView() : nullptr;
        // A plug-in that made no instance still gets its tab, empty.
        _tabView->addTab(view ? view : new QWidget, pluginClass.plugin->localizedName());
        // Null instances are stored too, so that tab and instance share an index. If the second of
        // three plug-ins makes none, the third tab still finds its own instance at index 2.
        _instances.push_back(std::move(instance));
    }
    // Connected after the tabs are in, because adding the first tab already emits currentChanged,
    // at a time when its instance is not yet stored. The current tab is prepared explicitly at the
    // end instead.
    connect(_tabView, &QTabWidget::currentChanged, this, [this](int index) { _tabSelected(index); });

    const unsigned count = _document && _document->comic() ? _document->comic()->countOfPages() : 0;
    // The lower end goes first and the upper end is then raised to the last page. For a comic
    // without pages the clamp makes both 0.
    setFromPageNumber(1);
    setToPageNumber(int(count));
    _syncRangeControls();

    for (ExportOverview* strip : {_mainOverview.data(), _progressOverview.data()}) {
        strip->setDelegate(_document);
        strip->setManager(this);
    }
    if (_tabView->count() > 0)
        _tabSelected(_tabView->currentIndex());
}

// Runs each time a tab comes to the front, so a plug-in's prepareForComic can be called repeatedly
// for the same comic.
void ExportManager::_tabSelected(int index)
{
    ExporterSDK::ExporterPluginInstance* instance = instanceAtTab(index);
    if (instance && _document)
        instance->prepareForComic(_document->comic(), _document->exportName());
}

// A tab widget without tabs reports index -1, which gives nullptr here, as does a tab whose
// plug-in made no instance.
ExporterSDK::ExporterPluginInstance* ExportManager::instanceAtTab(int index) const
{
    return index >= 0 && size_t(index) < _instances.size() ? _instances[size_t(index)].get() : nullptr;
}

ExporterSDK::ExporterPluginInstance* ExportManager::selectedInstance() const
{
    return _tabView ? instanceAtTab(_tabView->currentIndex()) : nullptr;
}

void ExportManager::exportPages()
{
    if (_exportRunning || _clean || !_document)
        return;
    ExporterSDK::ExporterPluginInstance* instance = selectedInstance();
    if (!instance)
        return;
    Comic* comic = _document->comic();
    const int count = comic ? int(comic->countOfPages()) : 0;
    const int from = allPagesSelected() ? 1 : fromPageNumber();
    const int to = allPagesSelected() ? count : toPageNumber();
    // Both ends count: pages 3 to 7 make 7 - 3 + 1 = 5.
    _totalPages = to - from + 1;
    _pagesSoFar = 0;
    _startTime = _clock();

    // A canvas of its own for the export, at actual size, in no window.
    std::shared_ptr<ComicView> canvas(new ComicView(nullptr, 72), [](ComicView* view) { view->deleteLater(); });
    if (ComicView* documentCanvas = _document->canvas()) {
        // The frame is divided by the screen scale, so 1600 x 1200 at scale 2 gives a canvas of
        // 800 x 600. A scale that is not positive counts as 1, which avoids dividing by zero.
        const float scale = documentCanvas->screenScale() > 0 ? documentCanvas->screenScale() : 1.0f;
        const Size frame = documentCanvas->frameSize();
        canvas->resize(QSize(int(std::lround(frame.width / scale)), int(std::lround(frame.height / scale))));
        canvas->setBounds(documentCanvas->bounds());
    }
    canvas->setDelegate(_document);

    // Export pressed again while the plug-in works does nothing; a plug-in that returns without
    // beginning (its own dialog cancelled) leaves the sheet usable again.
    _exportRunning = true;
    // Cleared before the call and set by beginProgress or endExport during it; its value
    // afterwards tells whether the plug-in took up the export.
    _exportAnswered = false;
    if (_exportButton)
        _exportButton->setEnabled(false);
    // The progress calls process events while the plug-in works, so this controller may be deleted
    // before exportComic returns. No member may be touched after the call until the pointer has
    // been checked.
    QPointer<ExportManager> alive(this);
    instance->exportComic(comic, _document->exportName(), _mainSheet, from, to, std::move(canvas), this);
    if (!alive)
        return;
    _exportRunning = false;
    if (_exportButton && !_exportAnswered && !_clean)
        _exportButton->setEnabled(true);
}

// Also the path by which endExport closes the sheet. The clean-up is scheduled even when the sheet
// is already hidden, as it is after Escape.
void ExportManager::regularCancel(QObject*)
{
    if (_mainSheet && _mainSheet->isVisible()) {
        // hide, not reject: rejecting comes back here.
        _mainSheet->hide();
    }
    _scheduleClean();
}

// Just sets a flag on the instance. The plug-in may be running further up the stack, inside
// showProgressForPageNumber's event processing, so nothing is torn down here.
void ExportManager::progressCancel()
{
    if (ExporterSDK::ExporterPluginInstance* instance = selectedInstance())
        instance->setExportShouldEnd(true);
}

void ExportManager::_scheduleClean()
{
    // Dropping the earlier request first means that several calls in a row lead to one clean-up,
    // counted from the last of them. The name and argument must match those of the request below
    // for it to be found.
    DelayedPerform::cancelPreviousPerformRequests(static_cast<const void*>(this), u"clean"_s, QVariant());
    DelayedPerform::performAfterDelay(this, u"clean"_s, QVariant(), kCleanDelay, [this] { clean(); });
}

void ExportManager::clean()
{
    if (_clean)
        return;
    // Set before anything else, so that a call coming back in during the tear-down, or later from
    // the destructor, stops at the check above.
    _clean = true;
    // Instances are told to clean up while the sheets holding their accessory views have not yet
    // been taken down here, and are released after that.
    for (auto& instance : _instances) {
        if (instance)
            instance->clean();
    }
    _instances.clear();
    // The sheets may already be gone with their parent window, so each pointer is checked before
    // use.
    for (QDialog* sheet : {_mainSheet.data(), _progressSheet.data()}) {
        if (sheet)
            removeSubviewBindings(sheet);
    }
    for (ExportOverview* strip : {_mainOverview.data(), _progressOverview.data()}) {
        if (strip)
            strip->clean();
    }
    for (QDialog* sheet : {_mainSheet.data(), _progressSheet.data()}) {
        if (sheet) {
            sheet->hide();
            sheet->deleteLater();
        }
    }
    deleteLater();
}

// ---- Page range ----

void ExportManager::setAllOrFromTag(int tag)
{
    // Choosing the current option again announces no change to observers.
    if (tag == _allOrFromTag)
        return;
    PropertyChange change(this, u"allOrFromTag"_s);
    // Observers of allPagesSelected hear of it with allOrFromTag.
    willChangeValueForKey(u"allPagesSelected"_s);
    _allOrFromTag = tag;
    didChangeValueForKey(u"allPagesSelected"_s);
    _syncRangeControls();
}

int ExportManager::_clampedPageNumber(int page) const
{
    // 1 first, so that a comic without pages gives 0.
    const int count = _document && _document->comic() ? int(_document->comic()->countOfPages()) : 0;
    // With ten pages, -3 gives 1 and 12 gives 10. std::clamp would not do here, since its lower
    // bound may not exceed its upper one, as 1 would for an empty comic.
    return std::min(std::max(page, 1), count);
}

// Pushes the other end along when the two would cross. With pages 2 to 4 chosen, a from page of 7
// stores 7 and calls setToPageNumber(7); that finds the ends equal and does not call back, so the
// recursion stops.
void ExportManager::setFromPageNumber(int page)
{
    {
        // The inner braces end this change before the other end is adjusted, so the two properties
        // change one after the other and not one inside the other.
        PropertyChange change(this, u"fromPageNumber"_s);
        _fromPageNumber = _clampedPageNumber(page);
    }
    if (_fromPageNumber > _toPageNumber)
        setToPageNumber(_fromPageNumber);
    _syncRangeControls();
}

void ExportManager::setToPageNumber(int page)
{
    {
        PropertyChange change(this, u"toPageNumber"_s);
        _toPageNumber = _clampedPageNumber(page);
    }
    // The mirror case: with pages 5 to 8 chosen, a to page of 3 pulls the from page down to 3.
    if (_toPageNumber < _fromPageNumber)
        setFromPageNumber(_toPageNumber);
    _syncRangeControls();
}

void ExportManager::_syncRangeControls()
{
    // Signals are blocked while the field is written. Otherwise valueChanged would lead back into
    // the setters that called this sync.
    const auto setQuietly = [](QSpinBox* field, int value) {
        if (field && field->value() != value) {
            const QSignalBlocker block(field);
            field->setValue(value);
        }
    };
    setQuietly(_fromField, _fromPageNumber);
    setQuietly(_toField, _toPageNumber);
    if (_allPagesButton && _rangeButton) {
        (allPagesSelected() ? _allPagesButton : _rangeButton)->setChecked(true);
        // The numbers can be edited just while the range option is chosen; they keep their values
        // under "All pages".
        _fromField->setEnabled(!allPagesSelected());
        _toField->setEnabled(!allPagesSelected());
    }
}

// ---- Progress ----

void ExportManager::setProgressEstimate(const QString& estimate)
{
    PropertyChange change(this, u"progressEstimate"_s);
    _progressEstimate = estimate;
    if (_estimateField)
        _estimateField->setText(estimate);
}

// Assumes that the remaining pages take as long as those done: one page of four in 10 seconds
// gives 10 / 0.25 - 10 = 30, shown as "0:30". A total of 0 counts as finished, and no pages done
// gives 0 instead of a division by zero.
QString ExportManager::estimateText(double elapsed, int pagesSoFar, int totalPages)
{
    // The fraction in single precision, as the estimate has always been worked out: a third
    // comes out slightly above a third, and the remaining time is truncated.
    const float fraction = totalPages > 0 ? float(pagesSoFar) / float(totalPages) : 1.0f;
    const double remainingSeconds = fraction > 0 ? elapsed / double(fraction) - elapsed : 0;
    // One page of three in 30 seconds comes to just under 60 seconds left, which truncates to 59
    // and shows "0:59".
    const int remaining = std::max(0, int(remainingSeconds));
    // The seconds are padded to two digits: 125 seconds read "2:05".
    return u"%1:%2"_s.arg(remaining / 60).arg(remaining % 60, 2, 10, QLatin1Char('0'));
}

void ExportManager::beginProgress()
{
    // Keeps exportPages from enabling the Export button again once the plug-in returns.
    _exportAnswered = true;
    setProgressEstimate(localized(u"calculating"_s, u"calculating"_s));
    if (_mainSheet)
        _mainSheet->hide();
    if (_progressSheet) {
        _progressSheet->show();
        if (_progressOverview)
            _progressOverview->beginProgress();
    }
    // The plug-in holds the main thread from here on, so the sheet swap has to be shown now.
    QCoreApplication::processEvents();
}

void ExportManager::showProgressForPageNumber(int pageNumber)
{
    // The count is raised further down, so a call works from the pages reported before it. The
    // first call leaves "calculating" in place; the second of four, 10 seconds after the start,
    // shows "0:30".
    if (_pagesSoFar > 0)
        setProgressEstimate(estimateText(_clock() - _startTime, _pagesSoFar, _totalPages));
    if (_progressOverview)
        _progressOverview->showProgressForPageNumber(pageNumber);
    _pagesSoFar += 1;
    // The sheet redraws and its Cancel can be pressed.
    QCoreApplication::processEvents();
}

// Ends an export that showed progress; the main sheet was already hidden by beginProgress.
void ExportManager::endProgress()
{
    if (_progressOverview)
        _progressOverview->endProgress();
    if (_progressSheet)
        _progressSheet->hide();
    _scheduleClean();
}

// Ends an export from the main sheet, with no need for beginProgress before it. Marking it
// answered keeps the Export button disabled until the clean-up runs.
void ExportManager::endExport()
{
    _exportAnswered = true;
    regularCancel(this);
}

// Taken from the document's own canvas, not from the one made for the export.
Rect ExportManager::printBounds() const
{
    ComicView* canvas = _document ? _document->canvas() : nullptr;
    return canvas ? canvas->bounds() : ZeroRect;
}

Rect ExportManager::printFrame() const
{
    ComicView* canvas = _document ? _document->canvas() : nullptr;
    // The frame's size is placed at the origin, so the canvas's position in its window does not
    // matter.
    return canvas ? Rect(ZeroPoint, canvas->frameSize()) : ZeroRect;
}

QPageLayout ExportManager::printInfo() const
{
    // Without a document this is a default QPageLayout, which Qt reports as not valid.
    return _document ? _document->printInfo() : QPageLayout();
}
