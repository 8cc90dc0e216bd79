// Writing and reading the image-editing package: a folder holding "nixel.dat" (the layers'
// state and the file names), the untouched source picture, the rendered result and the layers'
// own files.
#include "Nixel/IFDocument.h"

#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFWindow.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/ImageSource.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Imaging/RenderControl.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageWriter>
#include <QPointer>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Read by exportImage before it renders or opens anything, so a forced failure leaves no file
// behind.
std::atomic<bool> failTIFFWrites{false};

// Progress shows only for renders longer than this.
constexpr int kProgressDelayMs = 500;

// Clears renderToDisk however the write ends.
class RenderToDiskScope
{
public:
    explicit RenderToDiskScope(IFDocument& document) : _document(document) { _document.setRenderToDisk(true); }
    // The flag is cleared, not put back to an earlier value, so these scopes must not be nested:
    // the inner one would end the outer one's state early.
    ~RenderToDiskScope() { _document.setRenderToDisk(false); }

private:
    IFDocument& _document;
};

// Swaps two paths in one step where the file system can; false (errno set) otherwise.
bool exchangePaths(const QString& a, const QString& b)
{
#if defined(SYS_renameat2)
    // The kernel's RENAME_EXCHANGE flag. Both paths must exist; they trade places atomically, so
    // there is no moment at which the target is missing.
    constexpr unsigned kRenameExchange = 1u << 1;
    const QByteArray from = QFile::encodeName(a);
    const QByteArray to = QFile::encodeName(b);
    return syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), kRenameExchange) == 0;
#else
    (void)a;
    (void)b;
    // Sends swapIntoPlace down its slower path, where the old package is moved aside.
    errno = ENOSYS;
    return false;
#endif
}

// A file that refuses further bytes once the save is cancelled, so that the encoder stops
// within one strip instead of finishing a picture nobody will keep.
class CancellableFile : public QFile
{
public:
    // The control is held by reference and must outlive the file. In exportImage it does, as the
    // file is a local and the control a parameter.
    CancellableFile(const QString& path, const RenderControl& control) : QFile(path), _control(control) {}

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        // -1 is QIODevice's sign of a failed write. It looks the same as a disk error to the
        // encoder, so exportImage asks the control afterwards which of the two it was.
        return _control.isCancelled() ? -1 : QFile::writeData(data, length);
    }

private:
    const RenderControl& _control;
};

// The file's bytes at the new path: a second link where the file system allows (the source of
// a package rewritten in place need not be copied), else a copy.
bool linkOrCopy(const QString& from, const QString& to)
{
    // After a link both names stand for the same bytes, so the staged source must not be written
    // into while the old package still exists. The link fails across file systems, for one, and
    // then the copy is tried.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to);
}

bool renamePath(const QString& from, const QString& to)
{
    // A plain rename does not fall back to copying, so both paths must be on one file system.
    // writeToURL sees to that by staging beside the target.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Puts the finished staging folder in the target's place. An existing target is exchanged in
// one step, or else moved aside and moved back when the staging folder cannot follow it.
bool swapIntoPlace(const QString& staging, const QString& target)
{
    // exists() follows links and answers false for a dangling one. Asking isSymLink() too keeps
    // such a link from being taken for a free name.
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink())
        return renamePath(staging, target);
    // Once exchanged, the staging path holds the old package, and that is what is removed here.
    // The removal's result is ignored because the new package already stands in place.
    if (exchangePaths(staging, target)) {
        QDir(staging).removeRecursively();
        return true;
    }
    // The staging name is unique in the parent folder, so this one is derived from it:
    // ".pic-k3TzQp" gives ".pic-k3TzQp-old". It lies in the same folder, so the rename stays
    // within the file system.
    const QString aside = staging + u"-old"_s;
    if (!renamePath(target, aside))
        return false;
    // Between the two renames nothing stands at the target, which is why the exchange is tried
    // first. If the second one fails, the old package goes back under its name.
    if (!renamePath(staging, target)) {
        renamePath(aside, target);
        return false;
    }
    QDir(aside).removeRecursively();
    return true;
}

}  // namespace

void IFDocument::setFailTIFFWritesForTesting(bool fail)
{
    failTIFFWrites = fail;
}

bool IFDocument::isPlainFileName(const QString& name)
{
    // The name must be one path component. "source.tiff" and "..tiff" pass; "../x" and "a\b" fail
    // on their separators, "." and ".." by comparison. An embedded NUL is refused because the C
    // file functions would end the name there.
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QChar(0)) && !QDir::isAbsolutePath(name);
}

// ============================================================================================
// The archive
// ============================================================================================

QVariantMap IFDocument::packageValues()
{
    QVariantMap values;
    values.insert(kNixelSourceKey, _sourceFilename);
    values.insert(kNixelResultKey, _resultFilename);
    // outputImage() first brings every layer's input up to date, so the layers' data below is read
    // from a current chain. A null output is stored with a zero extent.
    const FilterImage output = outputImage();
    values.insert(kNixelResultExtentKey, QVariant::fromValue(output.isNull() ? ZeroRect : output.extent()));
    // The layers' names share one map with the three fixed keys and are inserted last, so a
    // layer's name must differ from those keys or it would replace their value.
    for (const auto& layer : _layers)
        values.insert(layer->name(), layer->data());
    return values;
}

QByteArray IFDocument::archivedPackageData(const QVariantMap& values)
{
    // packageValuesFromData sets the same prefix and namespace for reading; the two calls have to
    // be changed together.
    DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    DWXMLArchiver archiver;
    archiver.encodeRootObject(nullptr);
    archiver.encodeObject(QVariant(values));
    return archiver.xmlData();
}

QVariantMap IFDocument::packageValuesFromData(const QByteArray& data)
{
    // Empty data and a root that is not a map both give an empty map, which _readPackage treats as
    // unreadable settings.
    if (data.isEmpty())
        return {};
    DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver unarchiver(data);
    const QVariant root = unarchiver.decodeRootValue();
    return root.typeId() == QMetaType::QVariantMap ? root.toMap() : QVariantMap();
}

// ============================================================================================
// Writing
// ============================================================================================

QImage IFDocument::_render(const FilterImage& image, const std::shared_ptr<RenderControl>& control, const QString& label)
{
    // An unbounded image has no bitmap size. The null picture returned here becomes a failed
    // export in exportImage.
    if (image.isNull() || IsInfiniteRect(image.extent()))
        return QImage();
    const Rect extent = image.extent();
    // The captures are copies because this may run on a pool thread. _render does not return
    // before the render has ended, which matters when the control is a non-owning pointer from
    // _writeStagingPackage.
    auto render = [image, extent, control] {
        RenderContext context(control);
        return context.createImage(image, extent, QImage::Format_ARGB32_Premultiplied);
    };
    // Widgets belong to the main thread, so without a QApplication, or on another thread, the
    // render runs right here with no progress window. The first test also keeps qApp from being
    // used when there is none.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || QThread::currentThread() != qApp->thread())
        return render();
    // The render runs off the main thread so that its progress window, shown once it has taken
    // half a second, can take the Cancel button.
    QFutureWatcher<QImage> watcher;
    // Events are still dispatched while this loop waits, so other slots, including the document's
    // own, can run before _render returns.
    QEventLoop loop;
    // Connected before setFuture, so the end of even a very quick render is not missed.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QPointer<QProgressDialog> progress;
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &loop, [&] {
        // A range of 0 to 0 shows a busy bar without a percentage. The dialog is held by QPointer
        // because its parent window may delete it first.
        progress = new QProgressDialog(label, tr("Cancel"), 0, 0, _mainWindow.data());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        // Cancelling only tells the control. The loop goes on until the render function has
        // returned.
        QObject::connect(progress, &QProgressDialog::canceled, progress, [control] { control->cancel(); });
        progress->show();
    });
    watcher.setFuture(QtConcurrent::run(render));
    show.start(kProgressDelayMs);
    // A render that ends between this test and exec() does not hang the loop, because finished is
    // delivered through this thread's event queue.
    if (!watcher.isFinished())
        loop.exec();
    watcher.waitForFinished();
    show.stop();
    // Null when the render beat the timer, and deleting null does nothing.
    delete progress.data();
    return watcher.result();
}

bool IFDocument::exportImage(const FilterImage& image, const QString& path, std::shared_ptr<RenderControl> control)
{
    if (!control)
        control = std::make_shared<RenderControl>();
    CancellableFile file(path, *control);
    QImageWriter writer(&file, "tiff");
    if (failTIFFWrites || !QImageWriter::supportedImageFormats().contains("tiff")) {
        logFailure(u"problems creating image destination\n"_s);
        return false;
    }
    // Rendered before the file is opened, so an empty or cancelled render leaves nothing on disk.
    const QImage bitmap = _render(image, control, tr("Saving the edited picture…"));
    // The last test catches a cancel that came after the encoder's final write, so a cancelled
    // export does not report success. Cancelling is not logged as a problem. A file cut short
    // stays at the path; in a package it goes away with the staging folder.
    if (bitmap.isNull() || control->isCancelled() || !file.open(QIODevice::WriteOnly) || !writer.write(bitmap)
        || control->isCancelled()) {
        if (!control->isCancelled())
            logFailure(u"problems writing image destination\n"_s);
        return false;
    }
    return true;
}

bool IFDocument::_writeStagingPackage(const QString& staging, const QString& target, RenderControl& control,
                                      QString* error)
{
    // Keeps the first message if one is already set, accepts a null error, and returns false so
    // that callers can return it directly.
    const auto fail = [error](const QString& message) {
        if (error && error->isEmpty())
            *error = message;
        return false;
    };
    const QDir folder(staging);
    const QString settingsPath = folder.filePath(kNixelSettingsFilename);
    {
        // QSaveFile writes to a temporary file and puts it under the real name in commit();
        // without the commit the settings would be dropped.
        QSaveFile file(settingsPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(archivedPackageData(packageValues())) < 0 || !file.commit()) {
            logFailure(u"Can't write %1"_s.arg(settingsPath));
            return fail(tr("The edit's settings could not be written."));
        }
    }
    // The source: the replaced package's own, else the picture opened on, else rendered.
    const QString sourcePath = folder.filePath(_sourceFilename);
    // The replaced package's source comes first because it holds the original bytes. A link is
    // passed over, as it may lead elsewhere. Neither linkOrCopy nor the copy below is checked:
    // each next step asks whether the file now exists and otherwise tries its own way.
    const QString oldSource = QDir(target).filePath(_sourceFilename);
    if (QFileInfo(oldSource).isFile() && !QFileInfo(oldSource).isSymLink())
        linkOrCopy(oldSource, sourcePath);
    if (!QFileInfo::exists(sourcePath) && !_inputImageURL.isEmpty() && QFileInfo(_inputImageURL).isFile())
        QFile::copy(_inputImageURL, sourcePath);
    if (!QFileInfo::exists(sourcePath)) {
        // exportImage wants a shared pointer, but the caller owns this control. The empty deleter
        // lends it without a second delete, so the pointer must not be used after writeToURL
        // returns.
        auto sourceControl = std::shared_ptr<RenderControl>(&control, [](RenderControl*) {});
        if (!exportImage(_inputImage, sourcePath, sourceControl)) {
            if (control.isCancelled())
                return fail(tr("Saving was cancelled."));
            logFailure(u"Can't write %1"_s.arg(sourcePath));
            return fail(tr("The original picture could not be written."));
        }
    }
    const QString resultPath = folder.filePath(_resultFilename);
    auto resultControl = std::shared_ptr<RenderControl>(&control, [](RenderControl*) {});
    if (!exportImage(outputImage(), resultPath, resultControl)) {
        if (control.isCancelled())
            return fail(tr("Saving was cancelled."));
        logFailure(u"Can't write %1"_s.arg(resultPath));
        return fail(tr("The edited picture could not be written."));
    }
    // Each layer gets the staging folder, not the target, so a failure here leaves the old package
    // as it was.
    for (const auto& layer : _layers)
        if (!layer->saveDataAtURL(staging)) {
            logFailure(u"Can't write %1"_s.arg(folder.filePath(layer->name())));
            return fail(tr("A layer's picture could not be written."));
        }
    return true;
}

bool IFDocument::writeToURL(const QString& folder, const QString& type, QString* error, std::shared_ptr<RenderControl> control)
{
    // Raised before the first outputImage() call and held until every return below, so the layers
    // see it throughout the write.
    RenderToDiskScope scope(*this);
    if (!control)
        control = std::make_shared<RenderControl>();
    // Names read from an archive never reach outside the package.
    if (!isPlainFileName(_sourceFilename))
        setSourceFilename(kNixelSourceFilename);
    // A shared name would make the result overwrite the source. With the source reset to
    // source.tiff above and a stored result also named source.tiff, the result becomes
    // result.tiff.
    if (!isPlainFileName(_resultFilename) || _resultFilename == _sourceFilename)
        setResultFilename(kNixelResultFilename);
    // The settings are written first under this name, so a picture bearing it would clash with
    // them.
    if (_sourceFilename == kNixelSettingsFilename)
        setSourceFilename(kNixelSourceFilename);
    if (_resultFilename == kNixelSettingsFilename)
        setResultFilename(kNixelResultFilename);
    // cleanPath drops a trailing slash, without which fileName() would be empty: "/a/pic/" gives
    // the name "pic" and the parent "/a".
    const QFileInfo targetInfo(QDir::cleanPath(folder));
    const QString target = targetInfo.absoluteFilePath();
    const QString parent = targetInfo.absolutePath();
    if (!QDir().mkpath(parent)) {
        if (error)
            *error = tr("The folder “%1” could not be created.").arg(parent);
        return false;
    }
    // Only a folder may be replaced; an ordinary file of that name is left alone.
    if (targetInfo.exists() && !targetInfo.isDir()) {
        if (error)
            *error = tr("“%1” is in the way of the edited picture.").arg(targetInfo.fileName());
        return false;
    }
    // Staged beside the target so that the final rename stays on one file system: "/a/pic" is
    // built in something like "/a/.pic-k3TzQp". Each early return below removes the folder through
    // the destructor.
    QTemporaryDir staging(QDir(parent).filePath(u"."_s + targetInfo.fileName() + u"-XXXXXX"_s));
    if (!staging.isValid()) {
        if (error)
            *error = tr("The folder “%1” cannot be written to.").arg(parent);
        return false;
    }
    if (!_writeStagingPackage(staging.path(), target, *control, error))
        return false;
    // The last point at which a cancel counts; the swap that follows runs to its end.
    if (control->isCancelled()) {
        if (error)
            *error = tr("Saving was cancelled.");
        return false;
    }
    if (!swapIntoPlace(staging.path(), target)) {
        logFailure(u"Can't write %1"_s.arg(target));
        if (error)
            *error = tr("The edited picture could not be put in place of “%1”.").arg(targetInfo.fileName());
        return false;
    }
    // The staging path has been renamed or removed by now, so the destructor must not act on that
    // name. The document takes the new location only after a successful swap.
    staging.setAutoRemove(false);
    _fileURL = target;
    _fileType = type;
    return true;
}

// ============================================================================================
// Reading
// ============================================================================================

void IFDocument::_readPackage(const QString& path)
{
    const QDir folder(path);
    const QString name = QFileInfo(path).fileName();
    QFile settings(folder.filePath(kNixelSettingsFilename));
    QVariantMap values;
    if (settings.open(QIODevice::ReadOnly))
        values = packageValuesFromData(settings.readAll());
    // The constructor does not throw. A failed read shows in _inputImageError and in the input
    // image staying unset.
    if (values.isEmpty()) {
        _inputImageError = tr("The edited picture “%1” has no readable settings.").arg(name);
        logFailure(u"IFDocument: no settings could be read from %1"_s.arg(settings.fileName()));
        return;
    }
    const QString source = values.value(kNixelSourceKey).toString();
    const QString result = values.value(kNixelResultKey).toString();
    // Stored names are checked before they are joined to the folder; an unusable one is replaced
    // by the default, so the read goes on.
    setSourceFilename(isPlainFileName(source) && source != kNixelSettingsFilename ? source : kNixelSourceFilename);
    setResultFilename(isPlainFileName(result) && result != kNixelSettingsFilename ? result : kNixelResultFilename);
    // A layer with no entry of its own, or one that is not a map, keeps its initial state. All
    // layers have their state before the first one loads its files.
    for (const auto& layer : _layers) {
        const QVariant data = values.value(layer->name());
        if (data.typeId() == QMetaType::QVariantMap)
            layer->setData(data.toMap());
    }
    for (const auto& layer : _layers)
        layer->loadDataAtURL(path);
    const QString sourcePath = folder.filePath(_sourceFilename);
    QImage picture;
    // A link could lead outside the package.
    const std::shared_ptr<ImageSource> image
        = QFileInfo(sourcePath).isSymLink() ? nullptr : ImageSource::createWithPath(sourcePath);
    // A null source, from a link or an unreadable file, leaves the picture null and ends in the
    // error below.
    if (image) {
        const std::lock_guard<std::mutex> lock(image->lock());
        picture = image->createImage();
    }
    if (picture.isNull()) {
        _inputImageError = tr("The original picture of “%1” cannot be read.").arg(name);
        logFailure(u"IFDocument: no picture could be read from %1"_s.arg(sourcePath));
        return;
    }
    _fileURL = QFileInfo(path).absoluteFilePath();
    _fileType = kNixelFileType;
    // Comes last, so the image runs through layers that already have their stored state and files.
    setInputImage(FilterImage::imageWithQImage(picture));
}
