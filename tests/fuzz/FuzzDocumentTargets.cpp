// The harnesses that take a whole document the way a user meets one: a package or template as a
// folder tree, an older document, pasted elements, and scripting commands sent to an open comic.
// They are slow (tens of inputs a second), so their seeds are small.
#include "FuzzDocumentTargets.h"
#include "FuzzTargets.h"

#include "Canvas/ComicPasteboard.h"
#include "Documents/Alerts.h"
#include "Documents/ComicDocument.h"
#include "Documents/Pasteboard.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Answers every question with its first button.
class FirstButtonAlerts : public Alerts
{
public:
    int runAlert(const AlertRequest&) override { return 0; }
};

struct AlertsAnswered
{
    AlertsAnswered() { Alerts::setShared(&alerts); }
    ~AlertsAnswered() { Alerts::setShared(nullptr); }
    FirstButtonAlerts alerts;
};

// The harnesses' folder: "outside" holds a picture no document may read or change (its access
// time is set before its change time, so that the usual relatime mounts note any read) and one
// that packages may hard-link to, which they may read through the link but never change; "tree"
// holds the input's files.
struct Scratch
{
    Scratch()
    {
        root = QDir::temp().filePath(u"frambly-fuzz-documents-%1"_s.arg(QCoreApplication::applicationPid()));
        QDir(root).removeRecursively();
        QDir().mkpath(root + u"/outside"_s);
        secret = root + u"/outside/secret.png"_s;
        linked = root + u"/outside/linked.png"_s;
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        picture.save(secret);
        picture.save(linked);
        const QByteArray path = QFile::encodeName(secret);
        struct stat info {};
        ::stat(path.constData(), &info);
        const struct timeval times[2] = {{info.st_mtim.tv_sec - 100, 0}, {info.st_mtim.tv_sec, 0}};
        ::utimes(path.constData(), times);
    }
    ~Scratch() { QDir(root).removeRecursively(); }

    // A fresh, empty tree folder.
    QString freshTree() const
    {
        const QString tree = root + u"/tree"_s;
        QDir(tree).removeRecursively();
        QDir().mkpath(tree);
        return tree;
    }

    // Everything outside the tree, as names with their size, change and access times.
    std::map<QString, QString> outside() const
    {
        std::map<QString, QString> entries;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(root).relativeFilePath(path);
            if (relative == u"tree"_s || relative.startsWith(u"tree/"_s))
                continue;
            struct stat info {};
            ::lstat(QFile::encodeName(path).constData(), &info);
            entries[relative] = u"%1 %2.%3"_s.arg(info.st_size).arg(info.st_mtim.tv_sec).arg(info.st_mtim.tv_nsec);
            if (path == secret)
                entries[relative] += u" %1.%2"_s.arg(info.st_atim.tv_sec).arg(info.st_atim.tv_nsec);
        }
        return entries;
    }

    QString root;
    QString secret;
    QString linked;
};

Scratch& scratch()
{
    static Scratch folder;
    return folder;
}

bool isPlainLStat(const QString& path, mode_t kind)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

// The entry's name inside the tree: relative, without "..", below folders that are folders
// (never links), so that making the tree itself writes nothing outside it.
QString placeInTree(const QString& tree, const char* name)
{
    const QString clean = QDir::cleanPath(QString::fromUtf8(name ? name : ""));
    if (clean.isEmpty() || clean == u"."_s || clean.startsWith(u'/') || clean == u".."_s || clean.startsWith(u"../"_s))
        return QString();
    QString parent = tree;
    const QStringList parts = clean.split(u'/');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        parent += u'/' + parts[i];
        if (!isPlainLStat(parent, S_IFDIR) && !QDir().mkdir(parent))
            return QString();
    }
    const QString path = tree + u'/' + clean;
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? QString() : path;
}

// Makes the folder tree a ustar (or any archive libarchive reads) describes: files, folders,
// symbolic links (to anywhere), hard links (to a file of the tree, or to the outside picture
// made for it with the target "@outside") and named pipes.
void makeTree(const QString& tree, const uint8_t* data, size_t size)
{
    archive* reader = archive_read_new();
    archive_read_support_format_all(reader);
    archive_read_support_filter_all(reader);
    if (archive_read_open_memory(reader, data, size) != ARCHIVE_OK) {
        archive_read_free(reader);
        return;
    }
    archive_entry* entry = nullptr;
    for (int count = 0; count < 64 && archive_read_next_header(reader, &entry) == ARCHIVE_OK; ++count) {
        const QString path = placeInTree(tree, archive_entry_pathname(entry));
        if (path.isEmpty())
            continue;
        const QByteArray native = QFile::encodeName(path);
        if (const char* target = archive_entry_hardlink(entry)) {
            const QString source = QString::fromUtf8(target) == u"@outside"_s
                                       ? scratch().linked
                                       : tree + u'/' + QDir::cleanPath(QString::fromUtf8(target));
            if (!QDir::cleanPath(source).startsWith(tree + u'/') && source != scratch().linked)
                continue;
            if (isPlainLStat(source, S_IFREG))
                ::link(QFile::encodeName(source).constData(), native.constData());
            continue;
        }
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            QDir().mkdir(path);
            break;
        case AE_IFLNK:
            if (const char* target = archive_entry_symlink(entry))
                ::symlink(target, native.constData());
            break;
        case AE_IFIFO:
            ::mkfifo(native.constData(), 0600);
            break;
        case AE_IFREG: {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                break;
            char block[8192];
            qint64 written = 0;
            for (la_ssize_t got; written < (1 << 20) && (got = archive_read_data(reader, block, sizeof block)) > 0;
                 written += got)
                file.write(block, got);
            break;
        }
        default:
            break;
        }
    }
    archive_read_free(reader);
}

// Opens the file as the program does, saves what opened into the tree, and closes it: nothing
// outside the tree may be read, changed or left behind, the document's temporary folder
// included.
void openSaveAndClose(const QString& path, const QString& type)
{
    const auto before = scratch().outside();
    QString temporary;
    {
        auto document = std::make_unique<ComicDocument>();
        if (document->openURL(QUrl::fromLocalFile(path), type)) {
            document->waitForPictureRestore();
            if (const std::shared_ptr<Comic> comic = document->sharedComic())
                FUZZ_CHECK(comic->validate());
            document->writeToURL(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u"/Saved.fyn"_s),
                                 FYDocumentType);
        }
        temporary = document->tempFolder();
    }
    QCoreApplication::processEvents();
    FUZZ_CHECK(scratch().outside() == before);
    FUZZ_CHECK(temporary.isEmpty() || !QFileInfo::exists(temporary));
}

void package(const uint8_t* data, size_t size, const QString& name, const QString& type)
{
    LogCapture quiet;
    AlertsAnswered answered;
    const QString tree = scratch().freshTree();
    const QString root = tree + u'/' + name;
    QDir().mkdir(root);
    makeTree(root, data, size);
    openSaveAndClose(root, type);
    QDir(tree).removeRecursively();
}

// A comic of two sheets with a few elements, as a document without a window.
struct OpenComic
{
    OpenComic()
    {
        comic = makeModelObject<Comic>();
        document.setComic(comic);
        document._connectComicWithDocumentAndView();
        const std::shared_ptr<StyleDef> style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        for (int s = 0; s < 2; ++s) {
            auto sheet = comic->newBlankOnePageSheet();
            comic->insertSheet(sheet, comic->countOfSheets());
            for (int e = 0; e < 3; ++e) {
                auto element = makeModelObject<Element>(Rect(20 + 60 * e, 20, 50, 40), sheet.get(), style);
                element->setInitialized(true);
                sheet->addElement(element);
                comic->addElement(element);
            }
        }
        QCoreApplication::processEvents();
    }
    // The document disconnects and cleans the comic as it goes.
    ComicDocument document;
    std::shared_ptr<Comic> comic;
};

} // namespace

void packageTree(const uint8_t* data, size_t size)
{
    package(data, size, u"Comic.fyn"_s, FYDocumentType);
}

void templatePackage(const uint8_t* data, size_t size)
{
    package(data, size, u"Comic.fyntpl"_s, FYTemplateType);
}

// The older document: its archive opened and converted end to end.
void legacyDocument(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    AlertsAnswered answered;
    const QString tree = scratch().freshTree();
    const QString path = tree + u"/Comic.frambly"_s;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    openSaveAndClose(path, FY1DocumentType);
    QDir(tree).removeRecursively();
}

// Element data pasted from another program: the comic stays valid, and the paste undoes.
void pastedElements(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    AlertsAnswered answered;
    OpenComic open;
    const std::unique_ptr<Pasteboard> pasteboard = Pasteboard::pasteboardWithUniqueName();
    const QString type = ComicPasteboard::mimeTypeForType(FYElementPboardType);
    pasteboard->declareTypes({type}, nullptr, nullptr);
    pasteboard->setData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), type);
    open.document.paste(*pasteboard);
    QCoreApplication::processEvents();
    FUZZ_CHECK(open.comic->validate());
    if (open.document.undoManager()->canUndo()) {
        open.document.undoManager()->undo();
        FUZZ_CHECK(open.comic->validate());
    }
}

// Scripting commands, one a byte (a sheet index in the four bytes after a selection by index),
// sent to an open comic: it stays valid after each.
void scriptingCommands(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    AlertsAnswered answered;
    OpenComic open;
    ComicDocument& d = open.document;
    for (size_t i = 0; i < size && i < 256; ++i) {
        switch (data[i] % 13) {
        case 0: d.scripterSaysAddPage(); break;
        case 1: d.scripterSaysDeletePage(); break;
        case 2: d.scripterSaysAddCaption(); break;
        case 3: d.scripterSaysDeleteComicelement(); break;
        case 4: d.scripterSaysBringForward(); break;
        case 5: d.scripterSaysBringToFront(); break;
        case 6: d.scripterSaysSendBackward(); break;
        case 7: d.scripterSaysSendToBack(); break;
        case 8: d.scripterSaysSelectAll(); break;
        case 9: d.scripterSaysDeselectAll(); break;
        case 10: {
            qint32 index = 0;
            for (int k = 0; k < 4 && i + 1 < size; ++k)
                index = qint32(quint32(index) << 8 | data[++i]);
            d.scripterSaysSelectSheetAtIndex(index);
            break;
        }
        case 11: FUZZ_CHECK(d.scripterSaysValidate()); break;
        default: d.scripterSaysSelectSheetAtIndex(data[i] / 13 % 4); break;
        }
        QCoreApplication::processEvents();
        FUZZ_CHECK(open.comic->validate());
    }
}
