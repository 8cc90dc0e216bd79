// The export sheet and the host of the export plug-ins. The document's Export command makes one
// controller for the document and shows its settings sheet, window-modal over the document
// window: one tab per plug-in with the plug-in's settings view, all pages or a page range on a
// strip of page thumbnails, Export and Cancel. Export lends the selected plug-in the comic, a
// canvas made for the export and this controller; the plug-in then reports its progress here,
// shown in a progress sheet with an animated strip and the time left.
//
// Plug-ins are the "*.exporter" folders of the application's plug-ins folder, loaded once per
// process. The controller keeps itself alive from show until its tear-down, which runs once,
// 0.1 s after the sheets close, and deletes it.
//
// Main thread only.
#pragma once

#include "Exporter/SDK/ExporterPlugin.h"
#include "Platform/Runtime/Object.h"
#include "Starters/ExportOverview.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <vector>

class ComicDocument;
class ComicView;
class QScrollArea;

class ExportManager : public Object, public ExporterSDK::ExportManager
{
    Q_OBJECT
    Q_INTERFACES(ExporterSDK::ExportManager)
    Q_PROPERTY(int allOrFromTag READ allOrFromTag WRITE setAllOrFromTag)
    Q_PROPERTY(bool allPagesSelected READ allPagesSelected)
    Q_PROPERTY(int fromPageNumber READ fromPageNumber WRITE setFromPageNumber)
    Q_PROPERTY(int toPageNumber READ toPageNumber WRITE setToPageNumber)
    Q_PROPERTY(QString progressEstimate READ progressEstimate WRITE setProgressEstimate)

public:
    // A loaded plug-in class: its principal class name, its folder and its root object.
    struct PluginClass
    {
        QString className;
        QString bundlePath;
        ExporterSDK::ExporterPlugin* plugin = nullptr;
    };

    // ---- Plug-ins ----

    // (Re)builds the list from the plug-ins folder (applicationPlugInsPath).
    static void loadExporters();
    // The list, loaded first when it has not been yet.
    static const std::vector<PluginClass>& availableExporters();
    static std::unique_ptr<ExporterSDK::ExporterPluginInstance> instantiateClass(const PluginClass& pluginClass);
    // Makes the document's Export command open this sheet.
    static void install();

    // ---- The sheet ----

    explicit ExportManager(ComicDocument* document);
    ~ExportManager() override;

    // Builds the sheets and shows the settings sheet on the document window.
    void show(QObject* sender = nullptr);
    // The Export button: the selected plug-in exports the chosen range.
    void exportPages();
    // The settings sheet's Cancel (and endExport): closes it; tear-down 0.1 s later.
    void regularCancel(QObject* sender = nullptr);
    // The progress sheet's Cancel: the plug-in stops before its next page.
    void progressCancel();
    // Tears down once: plug-ins cleaned and dropped, bindings ended, strips stopped, sheets and
    // this controller deleted.
    void clean();
    bool isClean() const { return _clean; }

    ComicDocument* document() const { return _document; }
    QWidget* parentWindow() const { return _parentWindow; }

    // ---- Page range ----

    int allOrFromTag() const { return _allOrFromTag; }
    void setAllOrFromTag(int tag);
    bool allPagesSelected() const { return _allOrFromTag == 0; }
    int fromPageNumber() const { return _fromPageNumber; }
    // Clamped to 1 ... the page count; a first page above the last moves the last page up.
    void setFromPageNumber(int page);
    int toPageNumber() const { return _toPageNumber; }
    // Clamped to 1 ... the page count; a last page below the first moves the first page down.
    void setToPageNumber(int page);

    // ---- Progress ----

    QString progressEstimate() const { return _progressEstimate; }
    void setProgressEstimate(const QString& estimate);
    int totalPages() const { return _totalPages; }
    int pagesSoFar() const { return _pagesSoFar; }
    double startTime() const { return _startTime; }
    // The time left once pagesSoFar of totalPages took elapsed seconds: "m:ss".
    static QString estimateText(double elapsed, int pagesSoFar, int totalPages);
    // The clock of the estimate, in seconds (tests give their own).
    void _setClock(std::function<double()> clock) { _clock = std::move(clock); }

    // ---- ExportManager (what plug-ins send) ----

    void beginProgress() override;
    void showProgressForPageNumber(int pageNumber) override;
    void endProgress() override;
    void endExport() override;
    Rect printBounds() const override;
    Rect printFrame() const override;
    QPageLayout printInfo() const override;

    // ---- Parts, for the tests ----

    QDialog* mainSheet() const { return _mainSheet; }
    QDialog* progressSheet() const { return _progressSheet; }
    QTabWidget* tabView() const { return _tabView; }
    ExportOverview* mainOverview() const { return _mainOverview; }
    ExportOverview* progressOverview() const { return _progressOverview; }
    QAbstractButton* exportButton() const { return _exportButton; }
    // The plug-in instance of the tab; null for a plug-in that made none, or after clean.
    ExporterSDK::ExporterPluginInstance* instanceAtTab(int index) const;
    ExporterSDK::ExporterPluginInstance* selectedInstance() const;
    // Seconds between the sheets' end and the tear-down.
    static constexpr double kCleanDelay = 0.1;

private:
    void _buildMainSheet();
    void _buildProgressSheet();
    // awakeFromNib's work: the tabs, the range and the strips.
    void _fillSheet();
    void _tabSelected(int index);
    void _scheduleClean();
    void _syncRangeControls();
    // Clamped to 1 ... the page count (0 without pages).
    int _clampedPageNumber(int page) const;
    static QScrollArea* _stripScrollArea(ExportOverview* strip, QWidget* parent);

    QPointer<QDialog> _mainSheet;
    QPointer<QTabWidget> _tabView;
    QPointer<QDialog> _progressSheet;
    QPointer<ExportOverview> _mainOverview;
    QPointer<ExportOverview> _progressOverview;
    QPointer<QAbstractButton> _exportButton;
    QPointer<QAbstractButton> _allPagesButton;
    QPointer<QAbstractButton> _rangeButton;
    QPointer<QSpinBox> _fromField;
    QPointer<QSpinBox> _toField;
    QPointer<QLabel> _estimateField;
    // One instance per tab, in tab order.
    std::vector<std::unique_ptr<ExporterSDK::ExporterPluginInstance>> _instances;
    bool _clean = false;
    ComicDocument* _document = nullptr;
    QPointer<QWidget> _parentWindow;
    int _allOrFromTag = 0;
    int _fromPageNumber = 0;
    int _toPageNumber = 0;
    QString _progressEstimate;
    int _totalPages = 0;
    int _pagesSoFar = 0;
    double _startTime = 0;
    // Set while the plug-in's export call runs, and once it has begun progress or ended.
    bool _exportRunning = false;
    bool _exportAnswered = false;
    std::function<double()> _clock;
};
