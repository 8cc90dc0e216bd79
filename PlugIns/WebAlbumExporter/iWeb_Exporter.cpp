/*
 * Turns a range of comic pages into JPEG files in a temporary folder and one script text that
 * lists them, then hands the script to the current runner. The bundle path, the runner and its
 * availability answer are shared by the whole process and sit in function-local statics; album
 * name, quality and last script belong to one exporter. instantiate builds an exporter with its
 * settings view, prepareForComic fills in a missing name, and exportComic writes the pages and the
 * script. Until setScriptRunner supplies another, the runner only writes a log line.
 */
#include "iWeb_Exporter.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QSaveFile>
#include <QSlider>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

const QString iWebExportJPEGQualityPreferenceKey = u"iWebExporterJPEGQuality"_s;
const QString iWeb_Exporter::kFolderName = u"iWeb"_s;

namespace {

// Built on first use, so code that runs during static initialization can call this. An empty path
// means no bundle is kept.
QString& keptBundle()
{
    static QString path;
    return path;
}

// Empty means the runner has not been asked yet, which differs from a stored false.
std::optional<bool>& availability()
{
    static std::optional<bool> known;
    return known;
}

std::shared_ptr<AlbumScriptRunner>& runner()
{
    static std::shared_ptr<AlbumScriptRunner> current = std::make_shared<LoggingAlbumScriptRunner>();
    return current;
}

} // namespace

void LoggingAlbumScriptRunner::runScript(const QString& script)
{
    logFailure(u"web album: no application takes albums on this system; its script (%1 characters) is not run"_s.arg(script.size()));
}

// ---- Process-wide ----

bool iWeb_Exporter::keepBundle(const QString& bundlePath)
{
    // The first path stays until forgetBundle; a later one is refused and changes nothing.
    if (!keptBundle().isEmpty())
        return false;
    keptBundle() = bundlePath;
    return true;
}

void iWeb_Exporter::forgetBundle()
{
    keptBundle().clear();
}

QString iWeb_Exporter::bundlePath()
{
    return keptBundle();
}

// Without a bundle the answer is the fallback text, or the key itself when the table lacks it.
// With one, the lookup goes to its Resources folder and takes the fallback along.
QString iWeb_Exporter::localizedString(const QString& key)
{
    // What the texts say when the plug-in's bundle is missing or lacks them.
    static const QHash<QString, QString> fallbacks{
        {u"ExportiWeb"_s, u"Web Album"_s},
        {u"ExportiWebFailed"_s, u"The album could not be exported"_s},
        {u"UnableToExportImage"_s, u"The page “%1” could not be written."_s},
        {u"NoTemporaryFolder"_s, u"No temporary folder could be made for the album's pages."_s},
        {u"OK"_s, u"OK"_s}};
    const QString fallback = fallbacks.value(key);
    if (keptBundle().isEmpty())
        return fallback.isEmpty() ? key : fallback;
    return Bundle(keptBundle() + u"/Resources"_s).localizedStringForKey(key, fallback);
}

bool iWeb_Exporter::available()
{
    // Asked once; later calls repeat the stored answer, false included, until setScriptRunner
    // drops it.
    if (!availability())
        availability() = scriptRunner().available();
    return *availability();
}

void iWeb_Exporter::setScriptRunner(std::shared_ptr<AlbumScriptRunner> newRunner)
{
    // A null runner brings back the logging one, so scriptRunner can dereference without a test.
    // The old answer goes with the old runner.
    runner() = newRunner ? std::move(newRunner) : std::make_shared<LoggingAlbumScriptRunner>();
    availability().reset();
}

AlbumScriptRunner& iWeb_Exporter::scriptRunner()
{
    return *runner();
}

std::unique_ptr<iWeb_Exporter> iWeb_Exporter::instantiate()
{
    auto exporter = std::make_unique<iWeb_Exporter>();
    // The saved quality has to be loaded before the slider below takes its start value.
    exporter->awakeFromNib();
    auto* view = new QWidget;
    view->setObjectName(u"webAlbumSettings"_s);
    auto* form = new QFormLayout(view);
    auto* name = new QLineEdit(exporter->albumName(), view);
    name->setObjectName(u"albumName"_s);
    form->addRow(u"Album name:"_s, name);
    auto* quality = new QSlider(Qt::Horizontal, view);
    quality->setObjectName(u"jpegQuality"_s);
    quality->setRange(0, 100);
    quality->setValue(int(std::lround(exporter->jpegQuality() * 100)));
    form->addRow(u"JPEG quality:"_s, quality);
    QPointer<iWeb_Exporter> target(exporter.get());
    QObject::connect(name, &QLineEdit::textChanged, view, [=](const QString& text) {
        if (target)
            target->setAlbumName(text);
    });
    QObject::connect(quality, &QSlider::valueChanged, view, [=](int value) {
        if (target)
            target->setJpegQuality(float(value) / 100.0f);
    });
    exporter->setAccessoryView(view);
    return exporter;
}

// ---- Script text ----

QString iWeb_Exporter::scriptString(const QString& text)
{
    // The three characters a"b come out as the six "a\"b". The reserve counts only the outer
    // quotes, so escapes may still grow the string.
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped.append(u'"');
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            escaped.append(u'\\');
        escaped.append(c);
    }
    escaped.append(u'"');
    return escaped;
}

QString iWeb_Exporter::scriptHead(const QString& albumName)
{
    // The brace of the image list stays open here; the records follow and scriptTail closes it.
    return u"tell application \"%1\"\n  add photo album named %2 to front document with images {"_s.arg(
        kFolderName, scriptString(albumName));
}

QString iWeb_Exporter::scriptRecord(const QString& path, const QString& description)
{
    // Both values go in with one arg call, which replaces the markers in a single pass, so a path
    // that contains %2 comes through unchanged.
    return u"{|path|:%1, desc:%2}"_s.arg(scriptString(path), scriptString(description));
}

QString iWeb_Exporter::scriptTail()
{
    return u"} and identifier \"Frambly\"\nend tell\n"_s;
}

// ---- The instance ----

void iWeb_Exporter::awakeFromNib()
{
    setJpegQuality(0.5f);
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // isValid tells a stored quality, 0 included, from none at all.
    if (defaults.objectForKey(iWebExportJPEGQualityPreferenceKey).isValid())
        setJpegQuality(defaults.floatForKey(iWebExportJPEGQualityPreferenceKey));
}

void iWeb_Exporter::_saveDefaults()
{
    UserDefaults::standardUserDefaults().setFloat(_jpegQuality, iWebExportJPEGQualityPreferenceKey);
}

void iWeb_Exporter::setAlbumName(const QString& name)
{
    PropertyChange change(this, u"albumName"_s);
    _albumName = name;
}

void iWeb_Exporter::setJpegQuality(float quality)
{
    PropertyChange change(this, u"jpegQuality"_s);
    _jpegQuality = quality;
}

void iWeb_Exporter::prepareForComic(ExporterSDK::ExportComic*, const QString& displayName)
{
    // A name already set, typed or taken from an earlier comic, is kept. The field is found by the
    // object name instantiate gave it; its setText leads back to setAlbumName with the same text.
    if (_albumName.isEmpty()) {
        setAlbumName(displayName);
        if (auto* field = accessoryView() ? accessoryView()->findChild<QLineEdit*>(u"albumName"_s) : nullptr)
            field->setText(displayName);
    }
}

bool iWeb_Exporter::exportComic(ExporterSDK::ExportComic* comic, const QString& displayName, QWidget* window,
                                int fromPageNumber, int toPageNumber, std::shared_ptr<ExporterSDK::ExportView> view,
                                ExporterSDK::ExportManager* manager)
{
    Exporter::exportComic(comic, displayName, window, fromPageNumber, toPageNumber, std::move(view), manager);
    // Saved before any page is made, so the quality is remembered even when the export fails or is
    // ended.
    _saveDefaults();
    beginExport();
    const QString folder = tempFolderPathForExporter(kFolderName);
    if (folder.isEmpty()) {
        runAlert(window, ExporterAlert{localizedString(u"ExportiWebFailed"_s),
                                       localizedString(u"NoTemporaryFolder"_s), {localizedString(u"OK"_s)}});
        if (manager) {
            manager->endProgress();
        }
        endExport();
        return true;
    }
    if (manager)
        manager->beginProgress();

    QString script;
    script.reserve(1024);
    script += scriptHead(_albumName);
    const QString extension = typeToExtension(JPEG);
    for (int page = fromPageNumber; page <= toPageNumber && !exportShouldEnd(); ++page) {
        ExporterSDK::ExportPage* exportPage = pageWithNumber(page);
        // Leaves before beginPageExport, so that the begin and end calls stay paired.
        if (!exportPage)
            continue;
        beginPageExport();
        if (manager)
            manager->showProgressForPageNumber(page);
        const QByteArray data = generateImageDataForPage(exportPage, JPEG, _jpegQuality, 72);
        const QString description = u"Page %1"_s.arg(page);
        const QString fileName = u"Page_%1.%2"_s.arg(page).arg(extension);
        const QString path = folder + u'/' + fileName;
        QSaveFile file(path);
        // The tests run left to right: no file is opened for empty data, and commit, which puts
        // the finished file in place, comes last. A failure shows an alert and the loop goes on.
        if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            logFailure(u"web album: %1 not written: %2"_s.arg(path, data.isEmpty() ? u"no picture"_s : file.errorString()));
            runAlert(window, ExporterAlert{localizedString(u"ExportiWebFailed"_s),
                                           localizedString(u"UnableToExportImage"_s).arg(fileName),
                                           {localizedString(u"OK"_s)}});
        }
        // The record stays, written or not.
        script += scriptRecord(path, description);
        if (page < toPageNumber)
            script += u',';
        endPageExport();
    }
    // An ended export removes its folder and runs no script, and _lastScript keeps its former
    // text. Otherwise the folder must stay, since the script refers to the files in it by path.
    if (exportShouldEnd()) {
        if (QFileInfo(folder).isDir() && !QDir(folder).removeRecursively())
            logFailure(u"web album: %1 could not be removed"_s.arg(folder));
    } else {
        script += scriptTail();
        _lastScript = script;
        scriptRunner().runScript(script);
    }
    if (manager)
        manager->endProgress();
    endExport();
    return true;
}

// ---- The plug-in class ----

bool iWeb_ExporterClass::initializePluginClass(const QString& bundlePath)
{
    return iWeb_Exporter::keepBundle(bundlePath);
}

void iWeb_ExporterClass::terminatePluginClass()
{
    // From here on localizedString answers from its fallback table.
    iWeb_Exporter::forgetBundle();
}

std::unique_ptr<ExporterSDK::ExporterPluginInstance> iWeb_ExporterClass::instantiatePlugin()
{
    return iWeb_Exporter::instantiate();
}

QString iWeb_ExporterClass::name() const
{
    return u"iWeb_Exporter"_s;
}

QString iWeb_ExporterClass::localizedName() const
{
    return iWeb_Exporter::localizedString(u"ExportiWeb"_s);
}

bool iWeb_ExporterClass::available()
{
    return iWeb_Exporter::available();
}
