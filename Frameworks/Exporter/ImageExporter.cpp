/*
 * Loads and stores the picture settings and drives the export: each page is encoded by the base
 * class and handed with its path to the subclass's exportImageData. exportComic must have stored
 * the comic, view and page range, and the folder must be set, before savePanelDidEnd is called
 * with 1.
 */
#include "ImageExporter.h"

#include "Platform/Runtime/UserDefaults.h"

using namespace Qt::StringLiterals;

const QString ImageExportFormatPreferenceKey = u"ImageExporterFormat"_s;
const QString ImageExportDPIPreferenceKey = u"ImageExporterDPI"_s;
const QString ImageExportJPEGQualityPreferenceKey = u"ImageExporterJPEGQuality"_s;

void ImageExporter::awakeFromNib()
{
    setFormat(TIFF);
    setResolution(300);
    setJpegQuality(0.5f);
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Validity tells a missing key from a stored 0, which is a real format here (TIFF).
    if (defaults.objectForKey(ImageExportFormatPreferenceKey).isValid())
        setFormat(int(defaults.integerForKey(ImageExportFormatPreferenceKey)));
    if (defaults.objectForKey(ImageExportDPIPreferenceKey).isValid()) {
        // At 0 dpi imageForPage renders nothing, so every page would come out empty.
        if (const qint64 dpi = defaults.integerForKey(ImageExportDPIPreferenceKey); dpi != 0)
            setResolution(int(dpi));
    }
    if (defaults.objectForKey(ImageExportJPEGQualityPreferenceKey).isValid())
        setJpegQuality(defaults.floatForKey(ImageExportJPEGQualityPreferenceKey));
}

void ImageExporter::_saveDefaults()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(_format, ImageExportFormatPreferenceKey);
    defaults.setInteger(_resolution, ImageExportDPIPreferenceKey);
    defaults.setFloat(_jpegQuality, ImageExportJPEGQualityPreferenceKey);
}

void ImageExporter::setFormat(int format)
{
    PropertyChange change(this, u"format"_s);
    _format = format;
}

void ImageExporter::setResolution(int resolution)
{
    PropertyChange change(this, u"resolution"_s);
    _resolution = resolution;
}

void ImageExporter::setJpegQuality(float quality)
{
    PropertyChange change(this, u"jpegQuality"_s);
    _jpegQuality = quality;
}

void ImageExporter::setFolder(const QString& folder)
{
    PropertyChange change(this, u"folder"_s);
    _folder = folder;
}

QStringList ImageExporter::keyPathsForValuesAffectingValueForKey(const QString& key) const
{
    // formatIsJPEG is computed from format and has no setter, so its observers depend on this link
    // to hear of a change.
    if (key == u"formatIsJPEG"_s)
        return {u"format"_s};
    return Exporter::keyPathsForValuesAffectingValueForKey(key);
}

QString ImageExporter::pathForPage(int pageNumber) const
{
    // Folder "/tmp/out", page 7 and PNG give "/tmp/out/Page_7.png". Numbers are not padded.
    return u"%1/Page_%2.%3"_s.arg(_folder).arg(pageNumber).arg(typeToExtension(unsigned(_format)));
}

void ImageExporter::exportImageData(const QByteArray&, const QString&, bool)
{
}

void ImageExporter::savePanelDidEnd(int returnCode)
{
    if (returnCode != 1)
        return;
    _saveDefaults();
    beginExport();
    if (manager())
        manager()->beginProgress();
    prepareForExport();
    // The flag is read between pages, so a cancel during a page still lets that page finish.
    for (int page = fromPageNumber(); page <= toPageNumber() && !exportShouldEnd(); ++page) {
        ExporterSDK::ExportPage* exportPage = pageWithNumber(page);
        if (!exportPage)
            continue;
        beginPageExport();
        if (manager())
            manager()->showProgressForPageNumber(page);
        const QByteArray data = generateImageDataForPage(exportPage, unsigned(_format), _jpegQuality, _resolution);
        // data is empty when the page failed, and the hook is called all the same. The last-page
        // flag never comes true if the loop is cancelled earlier or the final number has no page.
        exportImageData(data, pathForPage(page), page == toPageNumber());
        endPageExport();
    }
    // A cancel during the last page also lands here, even though every page has been handed over.
    if (exportShouldEnd())
        cleanUpExportFolder();
    else
        finishExport();
    if (manager())
        manager()->endProgress();
    endExport();
}
