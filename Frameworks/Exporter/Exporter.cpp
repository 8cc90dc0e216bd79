/*
 * Turns one comic page into encoded picture data: the lent view draws the page's rectangle as a
 * PDF, Qt renders that PDF at the wanted dpi, and an image writer encodes the result in memory.
 * exportComic has to store the comic and the view first, since page lookup and rendering answer
 * null without them. Failures come back as empty values rather than exceptions, so callers test
 * the result. The alert handler and the save-dialog flag are shared by the whole process; the rest
 * of the state belongs to one instance.
 */
#include "Exporter.h"

#include "BitmapImageRep+DWAdditions.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/KeyValueBinding.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

const QString ExporterDirectoryPreferenceKey = u"ExporterDirectory"_s;

namespace {

// The static lives inside the function, so it is built on first use whatever the order of static
// initialisation. An empty function means that runAlert shows the real dialog.
std::function<int(const ExporterAlert&)>& alertHandler()
{
    static std::function<int(const ExporterAlert&)> handler;
    return handler;
}

// Kept in memory only, so it starts false again in each process, unlike the folder path in the
// user defaults.
bool& savePanelFolderInitialized()
{
    static bool initialized = false;
    return initialized;
}

// Every binding of the view and of the views below it: the settings view binds to the exporter,
// which the host is about to drop.
void unbindViewTree(QWidget* view)
{
    if (!view)
        return;
    for (const QString& name : KeyValueBinding::bindingNames(view)) {
        // Asks again after each unbind and moves on only when the name reports no binding.
        while (KeyValueBinding::infoForBinding(view, name))
            KeyValueBinding::unbind(view, name);
    }
    // Direct children only, because the recursion reaches the deeper levels; a recursive search
    // here would visit grandchildren repeatedly.
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        unbindViewTree(child);
}

} // namespace

Exporter::Exporter() = default;

// The QPointer turns null when someone else deletes the view, so the view is not deleted twice. A
// view without a parent has no other owner here.
Exporter::~Exporter()
{
    // A view the host's tab still holds goes with the tab.
    if (_accessoryView && !_accessoryView->parent())
        delete _accessoryView.data();
}

// ---- Class operations ----

QString Exporter::typeToExtension(unsigned type)
{
    switch (type) {
    case TIFF:
        return u"tiff"_s;
    case BMP:
        return u"bmp"_s;
    case GIF:
        return u"gif"_s;
    case PNG:
        return u"png"_s;
    default:
        return u"jpg"_s;
    }
}

QString Exporter::tempFolderPathForExporter(const QString& name)
{
    const QString base = QDir::tempPath();
    QString candidate = base + u'/' + name;
    // mkdir fails on a name that exists, so making the folder is also the test for a free name,
    // with no gap between check and creation. If "Comic" is taken, the second pass tries "Comic
    // 1"; the thousandth and last pass tries "Comic 999".
    for (int n = 1; n <= kTempFolderAttempts; ++n) {
        if (QDir().mkdir(candidate))
            return candidate;
        candidate = base + u'/' + u"%1 %2"_s.arg(name).arg(n);
    }
    logFailure(u"no temporary folder for \"%1\" could be made in %2"_s.arg(name, base));
    return QString();
}

QString Exporter::defaultSavePanelFolder(const QString& fallback)
{
    const QString stored = UserDefaults::standardUserDefaults().stringForKey(ExporterDirectoryPreferenceKey);
    if (!stored.isEmpty())
        return stored;
    if (fallback == u"~"_s)
        return QDir::homePath();
    // mid(1) drops the tilde and keeps the slash, so "~/Pictures" becomes the home path plus
    // "/Pictures". A form such as "~other/x" is returned unchanged.
    if (fallback.startsWith(u"~/"_s))
        return QDir::homePath() + fallback.mid(1);
    return fallback;
}

void Exporter::saveDefaultSavePanelFolder(const QString& path)
{
    UserDefaults::standardUserDefaults().setString(path, ExporterDirectoryPreferenceKey);
}

bool Exporter::initializedSavePanelFolder()
{
    return savePanelFolderInitialized();
}

void Exporter::initializeSavePanelFolder()
{
    savePanelFolderInitialized() = true;
}

int Exporter::runAlert(QWidget* parent, const ExporterAlert& alert)
{
    if (alertHandler())
        return alertHandler()(alert);
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.setText(alert.title);
    box.setInformativeText(alert.message);
    // The list must not be empty: front() below needs an element, and so does the fallback index.
    const QStringList buttons = alert.buttons.isEmpty() ? QStringList{u"OK"_s} : alert.buttons;
    QList<QAbstractButton*> made;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        made.append(box.addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.setDefaultButton(qobject_cast<QPushButton*>(made.front()));
    box.exec();
    // made runs parallel to buttons, so a position in it is the answer. With "Replace" and
    // "Cancel", pressing Cancel gives 1; a button not found gives -1, which becomes 2 - 1 = 1 as
    // well.
    const qsizetype index = made.indexOf(box.clickedButton());
    // Closing the box counts as the last button (Cancel, where there is one).
    return int(index >= 0 ? index : made.size() - 1);
}

void Exporter::setAlertHandler(std::function<int(const ExporterAlert&)> handler)
{
    alertHandler() = std::move(handler);
}

// ---- What the host sends ----

bool Exporter::exportComic(ExporterSDK::ExportComic* comic, const QString&, QWidget* window, int fromPageNumber,
                           int toPageNumber, std::shared_ptr<ExporterSDK::ExportView> view,
                           ExporterSDK::ExportManager* manager)
{
    // The comic and manager are plain pointers and stay the host's, while the view is shared and
    // kept alive from here. The cancel flag is left alone until beginExport.
    setComic(comic);
    setMainWindow(window);
    setFromPageNumber(fromPageNumber);
    setToPageNumber(toPageNumber);
    setView(std::move(view));
    setManager(manager);
    return true;
}

void Exporter::prepareForComic(ExporterSDK::ExportComic*, const QString&)
{
}

void Exporter::setExportShouldEnd(bool exportShouldEnd)
{
    // Stands before the assignment and lives until the setter returns, so it spans both the old
    // and the new value.
    PropertyChange change(this, u"exportShouldEnd"_s);
    _exportShouldEnd = exportShouldEnd;
}

void Exporter::clean()
{
    unbindViewTree(_accessoryView);
}

void Exporter::setAccessoryView(QWidget* view)
{
    _accessoryView = view;
}

// ---- The export ----

void Exporter::cancel()
{
    setExportShouldEnd(true);
}

void Exporter::beginExport()
{
    // Wipes out a cancel that came earlier, so this has to run before the page loop and not inside
    // it.
    setExportShouldEnd(false);
}

void Exporter::beginPageExport()
{
    // If a scope is still open, emplace destroys what it held before starting an empty one.
    _pageScope.emplace();
}

void Exporter::endPageExport()
{
    _pageScope.reset();
}

void Exporter::keepForPage(std::any temporary)
{
    // Without an open scope the temporary is destroyed when this call ends. std::any takes
    // copyable types only, so a move-only object needs a shared_ptr around it.
    if (_pageScope)
        _pageScope->push_back(std::move(temporary));
}

void Exporter::endExport()
{
    if (_manager)
        _manager->endExport();
}

void Exporter::setFromPageNumber(int page)
{
    PropertyChange change(this, u"fromPageNumber"_s);
    _fromPageNumber = page;
}

void Exporter::setToPageNumber(int page)
{
    PropertyChange change(this, u"toPageNumber"_s);
    _toPageNumber = page;
}

ExporterSDK::ExportPage* Exporter::pageWithNumber(int pageNumber) const
{
    // The test for less than 1 has to come before the cast: 0 would pass the unsigned comparison
    // and then index far outside the list.
    if (!_comic || pageNumber < 1 || unsigned(pageNumber) > _comic->countOfPages())
        return nullptr;
    const std::vector<ExporterSDK::ExportPage*> pages = _comic->exportPages();
    // Checks the list itself too, in case it is shorter than countOfPages says. Page 3 is
    // pages[2].
    return size_t(pageNumber) <= pages.size() ? pages[size_t(pageNumber - 1)] : nullptr;
}

QImage Exporter::imageForPage(const ExporterSDK::ExportPage* page, int dpi)
{
    if (!_view || !page || dpi <= 0) {
        logFailure(u"Exporter: nothing to render (view %1, page %2, %3 dpi)"_s.arg(bool(_view)).arg(bool(page)).arg(dpi));
        return QImage();
    }
    const Rect rect = _view->rectForExportPage(page);
    QByteArray pdf = _view->dataWithPDFInsideRect(rect);
    if (pdf.isEmpty())
        return QImage();
    const double scale = dpi / 72.0;
    // A point is 1/72 inch, so a 595 x 842 page at 300 dpi gives 2479 x 3508 pixels. A side that
    // rounds to 0 makes the size empty and ends the rendering.
    const QSize target(int(std::lround(rect.size.width * scale)), int(std::lround(rect.size.height * scale)));
    if (target.isEmpty())
        return QImage();

    // The buffer reads pdf in place and the document reads through the buffer, so this order of
    // declaration matters: the document is destroyed first, then the buffer, then the bytes.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
        logFailure(u"Exporter: the page's PDF could not be read (%1)"_s.arg(int(document.error())));
        return QImage();
    }
    // The renderer draws smooth: antialiased text, paths and pictures.
    QImage rendered = document.render(0, target);
    if (rendered.isNull()) {
        logFailure(u"Exporter: the page could not be rendered at %1 x %2"_s.arg(target.width()).arg(target.height()));
        return QImage();
    }
    QImage image = rendered.convertToFormat(QImage::Format_ARGB32);
    // Changes only the resolution stored with the picture, not its pixels. Each call sets one
    // axis, so both are needed.
    setdpiX(image, dpi);
    setdpiY(image, dpi);
    return image;
}

QByteArray Exporter::encodeImage(const QImage& image, unsigned type, float quality)
{
    // Comes before the null test so that generateImageDataForPage can pass a null picture for GIF
    // and still get this log line.
    if (type == GIF) {
        logFailure(u"Exporter: GIF pictures cannot be written on this system"_s);
        return QByteArray();
    }
    if (image.isNull())
        return QByteArray();
    QByteArray format;
    switch (type) {
    case TIFF:
        format = "tiff";
        break;
    case BMP:
        format = "bmp";
        break;
    case PNG:
        format = "png";
        break;
    default:
        // JPEG, and JPEG 2000, which this system writes as JPEG.
        format = "jpeg";
        break;
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (type == TIFF)
        writer.setCompression(1);  // LZW
    // Maps 0 ... 1 to the writer's 0 ... 100: 0.5 becomes 50, and 1.2 is cut to 100.
    if (format == "jpeg")
        writer.setQuality(std::clamp(int(std::lround(quality * 100.0f)), 0, 100));
    // JPEG and BMP hold no alpha; a page is opaque anyway.
    const QImage opaque = (format == "jpeg" || format == "bmp") ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(opaque)) {
        logFailure(u"Exporter: the page could not be encoded as %1: %2"_s.arg(QString::fromLatin1(format), writer.errorString()));
        return QByteArray();
    }
    return data;
}

QByteArray Exporter::generateImageDataForPage(const ExporterSDK::ExportPage* page, unsigned type, float quality, int dpi)
{
    // Nothing to render for a type that cannot be written.
    if (type == GIF)
        return encodeImage(QImage(), type, quality);
    // A failed rendering arrives as a null picture, which encodeImage turns into empty data.
    return encodeImage(imageForPage(page, dpi), type, quality);
}
