/*
 * Logs the calls an exporter receives as strings, in order, so that a test can compare the whole
 * sequence. Instances keep no log of their own: their entries go through a static pointer to the
 * plug-in class object, which holds the list. An export run brackets its page loop with begin and
 * end calls on the base class and the manager, and renders a page only when an output folder is
 * set.
 */
#include "RecordingExporter.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

RecordingExporterClass* RecordingExporterClass::shared = nullptr;

namespace {

void record(const QString& call)
{
    // Entries are dropped while no class object has been constructed.
    if (RecordingExporterClass::shared)
        RecordingExporterClass::shared->record(call);
}

} // namespace

bool RecordingExporterClass::initializePluginClass(const QString& bundlePath)
{
    record(QStringLiteral("initializePluginClass %1").arg(bundlePath));
    return true;
}

std::unique_ptr<ExporterSDK::ExporterPluginInstance> RecordingExporterClass::instantiatePlugin()
{
    record(QStringLiteral("instantiatePlugin"));
    return std::make_unique<RecordingExporter>();
}

RecordingExporter::RecordingExporter()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("recordingSettings"));
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(new QLabel(QStringLiteral("Pages as PNG files"), view));
    setAccessoryView(view);
}

RecordingExporter::~RecordingExporter()
{
    record(QStringLiteral("destroyed"));
}

bool RecordingExporter::exportComic(ExporterSDK::ExportComic* comic, const QString& displayName, QWidget* window,
                                    int fromPageNumber, int toPageNumber,
                                    std::shared_ptr<ExporterSDK::ExportView> view, ExporterSDK::ExportManager* manager)
{
    Exporter::exportComic(comic, displayName, window, fromPageNumber, toPageNumber, std::move(view), manager);
    record(QStringLiteral("export %1 %2 %3").arg(displayName).arg(fromPageNumber).arg(toPageNumber));
    // A skipped run logs its "export" entry but no page, "endProgress" or "endExport".
    if (_skipProgress)
        return false;
    beginExport();
    manager->beginProgress();
    // Both ends are included, so 2 to 4 visits three pages. The stop flag is read only between
    // pages: a stop set during page 2 lets page 2 finish, then ends the loop.
    for (int page = fromPageNumber; page <= toPageNumber && !exportShouldEnd(); ++page) {
        ExporterSDK::ExportPage* exportPage = pageWithNumber(page);
        // Skipping before beginPageExport keeps the begin and end calls paired.
        if (!exportPage)
            continue;
        beginPageExport();
        emit pageStarted(page);
        manager->showProgressForPageNumber(page);
        record(QStringLiteral("page %1").arg(page));
        if (!_outputFolder.isEmpty()) {
            const QByteArray data = generateImageDataForPage(exportPage, PNG, 1.0f, _dpi);
            QFile file(QStringLiteral("%1/Page_%2.png").arg(_outputFolder).arg(page));
            // Empty data is tested first, so a failed render creates no file. A failure is only
            // logged; the run goes on.
            if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                record(QStringLiteral("failed %1").arg(page));
        }
        endPageExport();
    }
    // Also reached after an early stop, which still returns true.
    manager->endProgress();
    record(QStringLiteral("endProgress"));
    endExport();
    record(QStringLiteral("endExport"));
    return true;
}

void RecordingExporter::prepareForComic(ExporterSDK::ExportComic* comic, const QString& displayName)
{
    // A null comic is logged with 0 pages.
    record(QStringLiteral("prepareForComic %1 %2").arg(displayName).arg(comic ? comic->countOfPages() : 0));
}

void RecordingExporter::setExportShouldEnd(bool exportShouldEnd)
{
    record(QStringLiteral("setExportShouldEnd %1").arg(exportShouldEnd));
    Exporter::setExportShouldEnd(exportShouldEnd);
}

void RecordingExporter::clean()
{
    record(QStringLiteral("clean"));
    Exporter::clean();
}
