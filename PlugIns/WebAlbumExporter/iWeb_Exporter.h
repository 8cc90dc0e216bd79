// The web-album export plug-in: the chosen pages as JPEG files at 72 dpi in a fresh temporary
// folder, then one script that asks the web-page application to add a photo album of them,
// named in the settings view, to its front document. The script goes to an AlbumScriptRunner.
#pragma once

#include "AlbumScriptRunner.h"
#include "Exporter/Exporter.h"
#include "Exporter/ExporterPluginClass.h"

#include <memory>

// The user-defaults key of the JPEG quality.
extern const QString iWebExportJPEGQualityPreferenceKey;  // "iWebExporterJPEGQuality"

class iWeb_Exporter : public Exporter
{
    Q_OBJECT
    Q_PROPERTY(QString albumName READ albumName WRITE setAlbumName)
    Q_PROPERTY(float jpegQuality READ jpegQuality WRITE setJpegQuality)

public:
    // The name of the temporary folder and of the application addressed.
    static const QString kFolderName;  // "iWeb"

    // ---- Process-wide ----

    // The plug-in's folder, kept from the first initializePluginClass until terminate.
    static bool keepBundle(const QString& bundlePath);
    static void forgetBundle();
    static QString bundlePath();
    // The plug-in's string for the key; empty when it has none.
    static QString localizedString(const QString& key);
    // Asked of the runner once per process.
    static bool available();
    // The runner of the scripts (tests give their own); LoggingAlbumScriptRunner by default.
    static void setScriptRunner(std::shared_ptr<AlbumScriptRunner> runner);
    static AlbumScriptRunner& scriptRunner();

    // A new instance with its settings view; null when the view cannot be made.
    static std::unique_ptr<iWeb_Exporter> instantiate();

    // ---- Script text ----

    // The text as a script string literal: in double quotes, backslash and double quote escaped.
    static QString scriptString(const QString& text);
    static QString scriptHead(const QString& albumName);
    static QString scriptRecord(const QString& path, const QString& description);
    static QString scriptTail();

    // ---- The instance ----

    // JPEG quality 0.5, else the remembered one.
    void awakeFromNib();
    void _saveDefaults();
    bool exportComic(ExporterSDK::ExportComic* comic, const QString& displayName, QWidget* window,
                     int fromPageNumber, int toPageNumber, std::shared_ptr<ExporterSDK::ExportView> view,
                     ExporterSDK::ExportManager* manager) override;
    // An album without a name takes the comic's.
    void prepareForComic(ExporterSDK::ExportComic* comic, const QString& displayName) override;

    QString albumName() const { return _albumName; }
    void setAlbumName(const QString& name);
    float jpegQuality() const { return _jpegQuality; }
    void setJpegQuality(float quality);

    // The script of the last export that ran one (tests).
    QString lastScript() const { return _lastScript; }

private:
    QString _albumName;
    float _jpegQuality = 0.5f;
    QString _lastScript;
};

class iWeb_ExporterClass : public ExporterPluginClass
{
    Q_OBJECT

public:
    // Keeps the first bundle and answers YES; NO for any later one.
    bool initializePluginClass(const QString& bundlePath) override;
    void terminatePluginClass() override;
    std::unique_ptr<ExporterSDK::ExporterPluginInstance> instantiatePlugin() override;
    QString name() const override;
    QString localizedName() const override;
    bool available() override;
};
