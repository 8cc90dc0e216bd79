// The base class of export plug-in instances. It keeps what the host lends for one export (the
// comic, the sheet window, the page range, the canvas, the manager) and the cancel flag, renders
// a page to encoded image data at a resolution, finds fresh temporary folders, maps bitmap file
// types to extensions and remembers the folder last chosen in a save dialog.
//
// A plug-in's instance class derives from Exporter and adds its settings view and its page loop;
// its root object derives from ExporterPluginClass (ExporterPluginClass.h). The page loop that
// every plug-in follows:
//
//     beginExport(); manager()->beginProgress();
//     for (page = from .. to, while !exportShouldEnd(), pages outside 1 .. countOfPages skipped)
//         beginPageExport(); manager()->showProgressForPageNumber(page);
//         render and write the page; endPageExport();
//     manager()->endProgress(); endExport();
//
// Main thread only.
#pragma once

#include "Exporter/SDK/ExporterPlugin.h"
#include "Platform/Runtime/Object.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A question or warning a plug-in puts to the user: the answer is the index of the button
// pressed (the first button is the default one).
struct ExporterAlert
{
    QString title;
    QString message;
    QStringList buttons;
};

// The user-defaults key of the folder last chosen in a plug-in's save dialog.
extern const QString ExporterDirectoryPreferenceKey;  // "ExporterDirectory"

class Exporter : public Object, public ExporterSDK::ExporterPluginInstance
{
    Q_OBJECT
    Q_PROPERTY(bool exportShouldEnd READ exportShouldEnd WRITE setExportShouldEnd)
    Q_PROPERTY(int fromPageNumber READ fromPageNumber WRITE setFromPageNumber)
    Q_PROPERTY(int toPageNumber READ toPageNumber WRITE setToPageNumber)

public:
    // Bitmap file types, as settings store them.
    enum FileType : unsigned {
        TIFF = 0,
        BMP = 1,
        GIF = 2,
        JPEG = 3,
        PNG = 4,
        JPEG2000 = 5,
    };

    Exporter();
    ~Exporter() override;

    // ---- Class operations ----

    // "tiff", "bmp", "gif", "png"; "jpg" for JPEG, JPEG 2000 and any other value.
    static QString typeToExtension(unsigned type);
    // A newly made folder in the user's temporary folder: "name", else "name 1", "name 2" and so
    // on. Empty (with a logged line) when no folder can be made after kTempFolderAttempts tries;
    // the caller tells the user and still ends the export.
    static QString tempFolderPathForExporter(const QString& name);
    static constexpr int kTempFolderAttempts = 1000;
    // The folder stored under "ExporterDirectory", else the fallback with a leading "~" expanded.
    static QString defaultSavePanelFolder(const QString& fallback);
    static void saveDefaultSavePanelFolder(const QString& path);
    // Whether a save dialog of this process has been pointed at the remembered folder yet.
    static bool initializedSavePanelFolder();
    static void initializeSavePanelFolder();
    // Shows the alert modally over parent and answers the button's index.
    static int runAlert(QWidget* parent, const ExporterAlert& alert);
    // Answers alerts in place of the user (tests); an empty handler restores the dialog.
    static void setAlertHandler(std::function<int(const ExporterAlert&)> handler);

    // ---- What the host sends ----

    // Keeps the lent objects (not the display name) and answers true; subclasses call it first.
    bool exportComic(ExporterSDK::ExportComic* comic, const QString& displayName, QWidget* window,
                     int fromPageNumber, int toPageNumber, std::shared_ptr<ExporterSDK::ExportView> view,
                     ExporterSDK::ExportManager* manager) override;
    QWidget* accessoryView() const override { return _accessoryView; }
    // Nothing here; subclasses may fill their settings from the comic.
    void prepareForComic(ExporterSDK::ExportComic* comic, const QString& displayName) override;
    void setExportShouldEnd(bool exportShouldEnd) override;
    // Ends the settings view's bindings, so that they let go of this object before the host
    // drops it.
    void clean() override;

    // ---- The export ----

    // A Cancel button of the plug-in's own dialogs.
    void cancel();
    // Clears the cancel flag.
    void beginExport();
    // Opens the page's scope: what keepForPage holds lives until endPageExport.
    void beginPageExport();
    void endPageExport();
    void keepForPage(std::any temporary);
    bool pageScopeIsOpen() const { return _pageScope.has_value(); }
    // Forwards to the manager.
    void endExport();

    // The page rendered at dpi (pixels = points x dpi / 72, smooth) and encoded as type: TIFF
    // with LZW, JPEG with quality (0 ... 1), PNG, BMP; the picture carries the resolution. This
    // system writes no GIF (empty data, logged) and JPEG in place of JPEG 2000. Empty data when
    // the page cannot be rendered.
    QByteArray generateImageDataForPage(const ExporterSDK::ExportPage* page, unsigned type, float quality, int dpi);
    // The rendering step alone: the page as a picture at dpi, marked with that resolution.
    QImage imageForPage(const ExporterSDK::ExportPage* page, int dpi);
    // The encoding step alone.
    static QByteArray encodeImage(const QImage& image, unsigned type, float quality);

    // ---- Lent objects ----

    bool exportShouldEnd() const { return _exportShouldEnd; }
    ExporterSDK::ExportComic* comic() const { return _comic; }
    void setComic(ExporterSDK::ExportComic* comic) { _comic = comic; }
    QWidget* mainWindow() const { return _mainWindow; }
    void setMainWindow(QWidget* window) { _mainWindow = window; }
    std::shared_ptr<ExporterSDK::ExportView> view() const { return _view; }
    void setView(std::shared_ptr<ExporterSDK::ExportView> view) { _view = std::move(view); }
    int fromPageNumber() const { return _fromPageNumber; }
    void setFromPageNumber(int page);
    int toPageNumber() const { return _toPageNumber; }
    void setToPageNumber(int page);
    ExporterSDK::ExportManager* manager() const { return _manager; }
    void setManager(ExporterSDK::ExportManager* manager) { _manager = manager; }

    // The comic's page of that number (1-based); null outside 1 ... countOfPages.
    ExporterSDK::ExportPage* pageWithNumber(int pageNumber) const;

protected:
    // The subclass's settings view; this object deletes it at the end unless the host's tab
    // has deleted it first.
    void setAccessoryView(QWidget* view);

private:
    QPointer<QWidget> _accessoryView;
    std::optional<std::vector<std::any>> _pageScope;
    bool _exportShouldEnd = false;
    ExporterSDK::ExportComic* _comic = nullptr;
    QPointer<QWidget> _mainWindow;
    std::shared_ptr<ExporterSDK::ExportView> _view;
    int _fromPageNumber = 0;
    int _toPageNumber = 0;
    ExporterSDK::ExportManager* _manager = nullptr;
};
