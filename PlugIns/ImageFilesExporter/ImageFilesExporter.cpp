/*
 * Sends a range of comic pages into a folder as picture files and can take them away again.
 * makeSettingsView ties the format, resolution and quality widgets to an exporter. exportComic
 * finds the folder, asks once about files that would be replaced and reports the decision through
 * savePanelDidEnd. prepareForExport must run before the first page, since it empties the list that
 * exportImageData fills and cleanUpExportFolder deletes from. A failed write sets a flag that
 * silences later pages and asks the export to end.
 */
#include "ImageFilesExporter.h"

#include "Platform/Core/Log.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QPointer>
#include <QSaveFile>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString formatName(Exporter::FileType type)
{
    switch (type) {
    case Exporter::TIFF:
        return u"TIFF"_s;
    case Exporter::BMP:
        return u"BMP"_s;
    case Exporter::JPEG:
        return u"JPEG"_s;
    default:
        return u"PNG"_s;
    }
}

} // namespace

const QList<Exporter::FileType>& ImageFilesExporter::offeredFormats()
{
    // This is also the order in the combo box. A type added here needs its own case in formatName,
    // which would otherwise label it PNG.
    static const QList<FileType> formats{TIFF, BMP, JPEG, PNG};
    return formats;
}

std::unique_ptr<ImageFilesExporter> ImageFilesExporter::instantiate()
{
    return instantiatePluginWithClass<ImageFilesExporter>(&ImageFilesExporter::makeSettingsView);
}

QWidget* ImageFilesExporter::makeSettingsView(ImageExporter& exporter)
{
    auto* view = new QWidget;
    view->setObjectName(u"imageFilesSettings"_s);
    auto* form = new QFormLayout(view);

    auto* format = new QComboBox(view);
    format->setObjectName(u"format"_s);
    for (FileType type : offeredFormats())
        format->addItem(formatName(type), int(type));
    // A remembered format this system cannot write (GIF, JPEG 2000) shows as PNG.
    const int current = format->findData(exporter.format());
    format->setCurrentIndex(current >= 0 ? current : format->findData(int(PNG)));
    // Written back at once, so that the exporter holds the format on show even when the remembered
    // one fell back to PNG.
    exporter.setFormat(format->currentData().toInt());
    form->addRow(u"Format:"_s, format);

    auto* resolution = new QSpinBox(view);
    resolution->setObjectName(u"resolution"_s);
    resolution->setRange(18, 2400);
    resolution->setSuffix(u" dpi"_s);
    resolution->setValue(exporter.resolution());
    // The spin box clamps to its range, so a stored 10 becomes 18; the exporter takes over the
    // clamped value.
    exporter.setResolution(resolution->value());
    form->addRow(u"Resolution:"_s, resolution);

    auto* quality = new QSlider(Qt::Horizontal, view);
    quality->setObjectName(u"jpegQuality"_s);
    quality->setRange(0, 100);
    // The exporter's 0 to 1 becomes 0 to 100 here: 0.5 shows as 50. Rounding keeps a product just
    // under a whole number from losing a step.
    quality->setValue(int(std::lround(exporter.jpegQuality() * 100)));
    quality->setEnabled(exporter.formatIsJPEG());
    form->addRow(u"JPEG quality:"_s, quality);

    // The view dies with its tab; the exporter may die first (clean), so the connections are
    // owned by the view and reach the exporter only while it lives.
    QPointer<ImageExporter> target(&exporter);
    QObject::connect(format, &QComboBox::currentIndexChanged, view, [=] {
        if (target) {
            target->setFormat(format->currentData().toInt());
            quality->setEnabled(target->formatIsJPEG());
        }
    });
    QObject::connect(resolution, &QSpinBox::valueChanged, view, [=](int value) {
        if (target)
            target->setResolution(value);
    });
    QObject::connect(quality, &QSlider::valueChanged, view, [=](int value) {
        if (target)
            target->setJpegQuality(float(value) / 100.0f);
    });
    return view;
}

bool ImageFilesExporter::exportComic(ExporterSDK::ExportComic* comic, const QString& displayName, QWidget* window,
                                     int fromPageNumber, int toPageNumber,
                                     std::shared_ptr<ExporterSDK::ExportView> view, ExporterSDK::ExportManager* manager)
{
    // Exporter is named directly, so an override in ImageExporter would not run. view is moved
    // from and is empty after this call.
    Exporter::exportComic(comic, displayName, window, fromPageNumber, toPageNumber, std::move(view), manager);
    // The first dialog of the process opens on the remembered folder; later ones on the last.
    const QString start = defaultSavePanelFolder(u"~/Pictures"_s);
    initializeSavePanelFolder();
    const QString chosen = _chooseFolder ? _chooseFolder(window, start) : _chooseFolderWithDialog(window, start);
    if (chosen.isEmpty()) {
        savePanelDidEnd(0);
        return true;
    }
    saveDefaultSavePanelFolder(chosen);
    // cleanPath drops a trailing slash; with one left, QFileInfo::fileName would give the question
    // below an empty folder name.
    setFolder(QDir::cleanPath(chosen));

    QStringList existing;
    // Both ends of the range count. Numbers without a page are skipped, and all clashes are
    // gathered first so that one question covers them.
    for (int page = fromPageNumber; page <= toPageNumber; ++page) {
        if (pageWithNumber(page) && QFileInfo::exists(pathForPage(page)))
            existing.append(QFileInfo(pathForPage(page)).fileName());
    }
    if (!existing.isEmpty()) {
        const ExporterAlert question{
            u"Replace the page files in “%1”?"_s.arg(QFileInfo(folder()).fileName()),
            u"%1 of the pages (%2) are already there. Exporting replaces them."_s.arg(existing.size()).arg(existing.join(u", "_s)),
            {u"Replace"_s, u"Cancel"_s}};
        // 0 is the first button, Replace; any other answer counts as a cancel and leaves the files
        // alone. The result is still true, as after a cancelled folder choice.
        if (runAlert(window, question) != 0) {
            savePanelDidEnd(0);
            return true;
        }
    }
    savePanelDidEnd(1);
    return true;
}

QString ImageFilesExporter::_chooseFolderWithDialog(QWidget* parent, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, u"Export the Pages to a Folder"_s, start);
}

bool ImageFilesExporter::prepareForExport()
{
    _written.clear();
    _writeFailed = false;
    return true;
}

void ImageFilesExporter::exportImageData(const QByteArray& data, const QString& path, bool)
{
    if (_writeFailed)
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an older file at this path as it was, and only finished files get into _written.
    QSaveFile file(path);
    QString error;
    if (data.isEmpty())
        error = u"the page could not be made as %1"_s.arg(typeToExtension(unsigned(format())).toUpper());
    else if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        error = file.errorString();
    if (error.isEmpty()) {
        _written.append(path);
        return;
    }
    // One alert; the export ends and what it wrote goes.
    _writeFailed = true;
    logFailure(u"ImageFilesExporter: %1 not written: %2"_s.arg(path, error));
    runAlert(mainWindow(), ExporterAlert{u"The pages could not be exported"_s,
                                         u"“%1” could not be written: %2."_s.arg(QFileInfo(path).fileName(), error),
                                         {u"OK"_s}});
    setExportShouldEnd(true);
}

void ImageFilesExporter::cleanUpExportFolder()
{
    // A file that cannot be removed is logged and the rest still go. Clearing the list afterwards
    // makes a second call do nothing.
    for (const QString& path : std::as_const(_written)) {
        if (!QFile::remove(path))
            logFailure(u"ImageFilesExporter: %1 could not be removed"_s.arg(path));
    }
    _written.clear();
}

// ---- The plug-in class ----

bool ImageFilesExporterClass::initializePluginClass(const QString&)
{
    return true;
}

std::unique_ptr<ExporterSDK::ExporterPluginInstance> ImageFilesExporterClass::instantiatePlugin()
{
    return ImageFilesExporter::instantiate();
}

QString ImageFilesExporterClass::name() const
{
    return u"ImageFilesExporter"_s;
}

QString ImageFilesExporterClass::localizedName() const
{
    return u"Image Files"_s;
}
