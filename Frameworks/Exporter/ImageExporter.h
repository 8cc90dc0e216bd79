// The base class of plug-ins that write every page as a picture file into a folder. It keeps the
// picture settings (file type, resolution, JPEG quality, folder), remembered in the user defaults
// from one export to the next, and runs the page loop once the subclass's folder dialog closes
// with OK, naming the files "<folder>/Page_<n>.<extension>". Choosing the folder and writing
// the files are the subclass's, through the hooks below.
//
// Main thread only.
#pragma once

#include "Exporter/Exporter.h"

#include <functional>
#include <memory>

// The user-defaults keys of the settings.
extern const QString ImageExportFormatPreferenceKey;      // "ImageExporterFormat"
extern const QString ImageExportDPIPreferenceKey;         // "ImageExporterDPI"
extern const QString ImageExportJPEGQualityPreferenceKey; // "ImageExporterJPEGQuality"

class ImageExporter : public Exporter
{
    Q_OBJECT
    Q_PROPERTY(int format READ format WRITE setFormat)
    Q_PROPERTY(int resolution READ resolution WRITE setResolution)
    Q_PROPERTY(float jpegQuality READ jpegQuality WRITE setJpegQuality)
    Q_PROPERTY(QString folder READ folder WRITE setFolder)
    Q_PROPERTY(bool formatIsJPEG READ formatIsJPEG)

public:
    // The settings view of a new instance; null when it cannot be made.
    using SettingsViewFactory = std::function<QWidget*(ImageExporter& exporter)>;

    // A new instance of T with its settings read and its settings view made; null (and nothing
    // kept) when the view cannot be made. Plug-in classes answer instantiatePlugin with it.
    template <class T>
    static std::unique_ptr<T> instantiatePluginWithClass(const SettingsViewFactory& makeView)
    {
        auto instance = std::make_unique<T>();
        instance->awakeFromNib();
        QWidget* view = makeView ? makeView(*instance) : nullptr;
        if (!view)
            return nullptr;
        instance->setAccessoryView(view);
        return instance;
    }

    // Settings: TIFF, 300 dpi, quality 0.5, then what the defaults hold (a stored resolution
    // of 0 is ignored).
    void awakeFromNib();
    // Stores format, resolution and quality under their keys.
    void _saveDefaults();

    // The end of the subclass's folder dialog: 1 (OK) runs the export; anything else starts
    // nothing and the export sheet stays up.
    void savePanelDidEnd(int returnCode);

    int format() const { return _format; }
    void setFormat(int format);
    int resolution() const { return _resolution; }
    void setResolution(int resolution);
    float jpegQuality() const { return _jpegQuality; }
    void setJpegQuality(float quality);
    QString folder() const { return _folder; }
    void setFolder(const QString& folder);
    bool formatIsJPEG() const { return _format == JPEG; }

    // "<folder>/Page_<n>.<extension of the format>".
    QString pathForPage(int pageNumber) const;

    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

protected:
    // Hooks, all empty here. Before the first page; the loop does not look at the answer.
    virtual bool prepareForExport() { return true; }
    // Once per page: the subclass writes the data to the path.
    virtual void exportImageData(const QByteArray& data, const QString& path, bool isLastPage);
    // After the loop, when it was not cancelled.
    virtual void finishExport() {}
    // After the loop, when it was cancelled.
    virtual void cleanUpExportFolder() {}

private:
    int _format = TIFF;
    int _resolution = 300;
    float _jpegQuality = 0.5f;
    QString _folder;
};
