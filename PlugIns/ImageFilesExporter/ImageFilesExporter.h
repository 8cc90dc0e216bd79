// The image-files export plug-in: every page of the range as a picture file (TIFF, BMP, JPEG or
// PNG, at a chosen resolution) in a folder the user picks. Page files already in the folder are
// replaced only after one question; a cancelled or failed export removes the files it wrote (and
// only those).
#pragma once

#include "Exporter/ExporterPluginClass.h"
#include "Exporter/ImageExporter.h"

#include <QStringList>

#include <functional>

class ImageFilesExporter : public ImageExporter
{
    Q_OBJECT

public:
    // Picks the folder, starting in the given one; empty when the user cancels.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;

    // The formats this system writes, in the order the settings view offers them.
    static const QList<FileType>& offeredFormats();
    // A new instance with its settings view.
    static std::unique_ptr<ImageFilesExporter> instantiate();
    // The settings view: format, resolution and JPEG quality, kept in step with the instance.
    static QWidget* makeSettingsView(ImageExporter& exporter);

    // Asks for the folder, then for leave to replace page files already there, then exports.
    bool exportComic(ExporterSDK::ExportComic* comic, const QString& displayName, QWidget* window,
                     int fromPageNumber, int toPageNumber, std::shared_ptr<ExporterSDK::ExportView> view,
                     ExporterSDK::ExportManager* manager) override;

    // Tests choose the folder in place of the dialog.
    void setFolderChooser(FolderChooser chooser) { _chooseFolder = std::move(chooser); }
    // The files this export has written so far.
    const QStringList& writtenFiles() const { return _written; }

protected:
    bool prepareForExport() override;
    void exportImageData(const QByteArray& data, const QString& path, bool isLastPage) override;
    void cleanUpExportFolder() override;

private:
    QString _chooseFolderWithDialog(QWidget* parent, const QString& start);

    FolderChooser _chooseFolder;
    QStringList _written;
    bool _writeFailed = false;
};

// The plug-in class.
class ImageFilesExporterClass : public ExporterPluginClass
{
    Q_OBJECT

public:
    bool initializePluginClass(const QString& bundlePath) override;
    std::unique_ptr<ExporterSDK::ExporterPluginInstance> instantiatePlugin() override;
    QString name() const override;
    QString localizedName() const override;
};
