// Export plug-ins for the tests of the export host. RecordingExporter records every call it
// receives (in its root object's "calls") and writes each page as a PNG file into the folder of
// its instance's "outputFolder" property (nothing is rendered while it is empty); it announces
// each page through its instance's pageStarted signal before reporting it to the host.
#pragma once

#include "Exporter/Exporter.h"
#include "Exporter/ExporterPluginClass.h"

#include <QStringList>

class RecordingExporterClass : public ExporterPluginClass
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls WRITE setCalls)

public:
    static RecordingExporterClass* shared;
    RecordingExporterClass() { shared = this; }
    bool initializePluginClass(const QString& bundlePath) override;
    std::unique_ptr<ExporterSDK::ExporterPluginInstance> instantiatePlugin() override;
    QString name() const override { return QStringLiteral("RecordingExporter"); }
    QString localizedName() const override { return QStringLiteral("Recording"); }
    QStringList calls() const { return _calls; }
    void setCalls(const QStringList& calls) { _calls = calls; }
    void record(const QString& call) { _calls.append(call); }

private:
    QStringList _calls;
};

class RecordingExporter : public Exporter
{
    Q_OBJECT
    Q_PROPERTY(QString outputFolder READ outputFolder WRITE setOutputFolder)
    Q_PROPERTY(int dpi READ dpi WRITE setDpi)
    Q_PROPERTY(bool skipProgress READ skipProgress WRITE setSkipProgress)

public:
    RecordingExporter();
    ~RecordingExporter() override;
    bool exportComic(ExporterSDK::ExportComic* comic, const QString& displayName, QWidget* window,
                     int fromPageNumber, int toPageNumber, std::shared_ptr<ExporterSDK::ExportView> view,
                     ExporterSDK::ExportManager* manager) override;
    void prepareForComic(ExporterSDK::ExportComic* comic, const QString& displayName) override;
    void setExportShouldEnd(bool exportShouldEnd) override;
    void clean() override;

    QString outputFolder() const { return _outputFolder; }
    void setOutputFolder(const QString& folder) { _outputFolder = folder; }
    int dpi() const { return _dpi; }
    void setDpi(int dpi) { _dpi = dpi; }
    // Returns from the export without beginning progress, as a plug-in whose own dialog was
    // cancelled does.
    bool skipProgress() const { return _skipProgress; }
    void setSkipProgress(bool skip) { _skipProgress = skip; }

signals:
    void pageStarted(int pageNumber);

private:
    QString _outputFolder;
    int _dpi = 36;
    bool _skipProgress = false;
};
