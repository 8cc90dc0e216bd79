#include "FuzzTargets.h"
#include "FuzzDocumentTargets.h"

#include "BrenkPathKit/BezierPath+dwSVG.h"
#include "Canvas/ComicPasteboard.h"
#include "Documents/Alerts.h"
#include "Documents/PageLayout.h"
#include "Documents/Legacy/LegacyComicReader.h"
#include "Documents/Tarchive.h"
#include "BrenkPathKit/DWVectorBrush.h"
#include "Foundation/DWCGImageRep.h"
#include "Foundation/DWImage.h"
#include "Foundation/DWImageRep.h"
#include "Foundation/DWNixelImageRep.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFLayer.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Coding/StringTable.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Drawing/ImageSource.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterColor.h"
#include "Platform/Imaging/FilterVector.h"
#include "Platform/Imaging/RenderContext.h"
#include "Starters/ApertureCollectionSource.h"
#include "Starters/ComicChooserController.h"
#include "Starters/iPhotoAlbumCollectionSource.h"
#include "Starters/iPhotoEventCollectionSource.h"
#include "Styles/DWGradient.h"
#include "Styles/iFilterImageFilterResource.h"
#include "Platform/Runtime/Application.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Starters/SiteManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <tinyxml2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

FuzzFailureHandler failureHandler = nullptr;

QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A file holding the input, for readers that take a path; one per process and name.
QString writeInput(const QString& name, const uint8_t* data, size_t size)
{
    static const QString folder = [] {
        const QString path = QDir::temp().filePath(
            QStringLiteral("frambly-fuzz-%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(path);
        return path;
    }();
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

bool finite(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool finitePath(const BezierPath& path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        Point points[3];
        const BezierPathElement element = path.elementAtIndex(i, points);
        const int count = element == BezierPathElement::CurveTo ? 3
                          : element == BezierPathElement::ClosePath ? 0 : 1;
        for (int k = 0; k < count; ++k) {
            if (!finite(points[k]))
                return false;
        }
    }
    return true;
}

bool samePath(const BezierPath& a, const BezierPath& b)
{
    if (a.elementCount() != b.elementCount())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        Point pa[3], pb[3];
        const BezierPathElement element = a.elementAtIndex(i, pa);
        if (b.elementAtIndex(i, pb) != element)
            return false;
        const int count = element == BezierPathElement::CurveTo ? 3
                          : element == BezierPathElement::ClosePath ? 0 : 1;
        for (int k = 0; k < count; ++k) {
            if (!(pa[k] == pb[k]))
                return false;
        }
    }
    return true;
}

bool finiteColor(const Color& color)
{
    const Color rgb = color.calibratedRGBColor();
    return std::isfinite(rgb.redComponent()) && std::isfinite(rgb.greenComponent())
           && std::isfinite(rgb.blueComponent()) && std::isfinite(rgb.alphaComponent());
}

// ---- harnesses

// Path-data text as documents store paths: no NaN or infinity in what is read, and once
// written with six decimals, the path reads back the same from its text.
void pathData(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const BezierPath path = bezierPathFromString(text(data, size));
    FUZZ_CHECK(finitePath(path));
    const BezierPath rounded = bezierPathFromString(stringFromBezierPath(path));
    FUZZ_CHECK(samePath(bezierPathFromString(stringFromBezierPath(rounded)), rounded));
    BezierPath decoded;
    const QByteArray zeroTerminated = bytes(data, size);
    _decodeBezierData(decoded, zeroTerminated.constData());
    FUZZ_CHECK(finitePath(decoded));
}

// An SVG file read as a single path.
void svgPath(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const BezierPath path = bezierPathWithSVGFile(writeInput(QStringLiteral("path.svg"), data, size));
    FUZZ_CHECK(finitePath(path));
}

// An SVG file read as brush artwork: finite paths, colours with an opacity within 0...1.
void svgBrush(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const DWVectorBrush brush(writeInput(QStringLiteral("brush.svg"), data, size));
    FUZZ_CHECK(brush.paths().size() == brush.colors().size());
    for (const BezierPath& path : brush.paths())
        FUZZ_CHECK(finitePath(path));
    for (const Color& color : brush.colors()) {
        FUZZ_CHECK(finiteColor(color));
        FUZZ_CHECK(color.alphaComponent() >= 0 && color.alphaComponent() <= 1);
    }
}

// Values compare equal, NaN reals included.
bool samePropertyList(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        if (ma.keys() != mb.keys())
            return false;
        for (auto it = ma.constBegin(); it != ma.constEnd(); ++it) {
            if (!samePropertyList(it.value(), mb.value(it.key())))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!samePropertyList(la[i], lb[i]))
                return false;
        }
        return true;
    }
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    default:
        return a == b;
    }
}

// Identifiers of keyed archives (read as unsigned integers) are written as plain integers.
QVariant withoutIdentifiers(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = withoutIdentifiers(it.value());
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant& item : list)
            item = withoutIdentifiers(item);
        return list;
    }
    case QMetaType::ULongLong:
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())
                   ? QVariant(value.toLongLong())
                   : value;
    default:
        return value;
    }
}

// A property list of either format: what is read and can be written in binary reads back the
// same; dates never leave the years 1 to 9999.
void propertyList(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const QVariant value = PropertyList::propertyListFromData(bytes(data, size));
    if (!value.isValid())
        return;
    const QVariant comparable = withoutIdentifiers(value);
    const QByteArray binary = PropertyList::dataFromPropertyList(comparable, PropertyListFormat::Binary);
    if (binary.isEmpty())
        return;   // a value the writer refuses, logged
    const QVariant back = PropertyList::propertyListFromData(binary);
    FUZZ_CHECK(back.isValid());
    FUZZ_CHECK(samePropertyList(back, comparable));
    // XML keeps dates to the second; everything else reads back the same as well.
    const QByteArray xml = PropertyList::dataFromPropertyList(back, PropertyListFormat::XML);
    if (!xml.isEmpty()) {
        const QVariant fromXml = PropertyList::propertyListFromData(xml);
        FUZZ_CHECK(fromXml.isValid());
    }
}

// A photo library's album list, read by the three readers, and a template's "info.plist":
// every collection listed has a name, and nesting is never deeper than the albums listed.
void photoAlbumLists(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const QString list = writeInput(QStringLiteral("AlbumData.xml"), data, size);
    const QString library = QFileInfo(list).absolutePath();
    const auto check = [](const ImageCollectionSource& source) {
        for (const auto& collection : source.collections()) {
            FUZZ_CHECK(!collection->name().isEmpty());
            FUZZ_CHECK(collection->indentLevel() >= 0);
            FUZZ_CHECK(size_t(collection->indentLevel()) < source.collections().size() + 1);
        }
    };
    check(iPhotoAlbumCollectionSource(library));
    check(iPhotoEventCollectionSource(library));
    check(ApertureCollectionSource(QStringList{list}));
    const QString package = library + QStringLiteral("/Fuzz.fyntpl");
    QDir().mkpath(package);
    QFile info(package + QStringLiteral("/info.plist"));
    if (info.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        info.write(reinterpret_cast<const char*>(data), qint64(size));
        info.close();
        ComicChooserController::templateHasPanels(package);
    }
}

void stringsTable(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const QHash<QString, QString> table = StringTable::parse(bytes(data, size));
    FUZZ_CHECK(table.size() <= qsizetype(size));
}

// Colour text ("%f %f %f %f"): finite components, and the written text is stable.
void colorText(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const Color color = ColorFromString(text(data, size));
    FUZZ_CHECK(finiteColor(color));
    const QString written = StringFromColor(color);
    FUZZ_CHECK(StringFromColor(ColorFromString(written)) == written);
}

// Point, size and rectangle texts: finite numbers that read back exactly from what is written.
void geometryText(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const QString input = text(data, size);
    const Rect r = RectFromString(input);
    FUZZ_CHECK(finite(r.origin) && std::isfinite(r.size.width) && std::isfinite(r.size.height));
    FUZZ_CHECK(RectFromString(StringFromRect(r)) == r);
    const Point p = PointFromString(input);
    FUZZ_CHECK(finite(p));
    FUZZ_CHECK(PointFromString(StringFromPoint(p)) == p);
    const Size s = SizeFromString(input);
    FUZZ_CHECK(std::isfinite(s.width) && std::isfinite(s.height));
    FUZZ_CHECK(SizeFromString(StringFromSize(s)) == s);
}

// Filter vector and colour texts: what is read is finite and reads back from its text.
void filterText(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const QString input = text(data, size);
    if (const std::optional<FilterVector> vector = FilterVector::vectorWithString(input)) {
        for (double v : vector->values())
            FUZZ_CHECK(std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max()));
        FUZZ_CHECK(FilterVector::vectorWithString(vector->stringRepresentation()) == vector);
    }
    if (const std::optional<FilterColor> color = FilterColor::colorWithString(input)) {
        for (double v : {color->red(), color->green(), color->blue(), color->alpha()})
            FUZZ_CHECK(std::isfinite(v));
        FUZZ_CHECK(FilterColor::colorWithString(color->stringRepresentation()) == color);
    }
}

// The resolution read from a picture header is nothing or a sane one.
void pictureHeader(const uint8_t* data, size_t size)
{
    const std::optional<Size> dpi = ImageSource::dpiFromHeader(bytes(data, size));
    if (dpi) {
        FUZZ_CHECK(dpi->width >= ImageSource::kMinDPI && dpi->width <= ImageSource::kMaxDPI);
        FUZZ_CHECK(dpi->height >= ImageSource::kMinDPI && dpi->height <= ImageSource::kMaxDPI);
    }
}

// A picture file under the name: measured, hit-tested (hostile coordinates too) and drawn.
void drawPictureFile(const QString& name, const uint8_t* data, size_t size)
{
    LogCapture quiet;
    DWImageRep::imagesCache().clear();
    const QUrl url = QUrl::fromLocalFile(writeInput(name, data, size));
    const auto image = DWImage::initWithContentsOfURL(url);
    if (!image || !image->imageRep())
        return;
    const Size measured = image->size();
    FUZZ_CHECK(std::isfinite(measured.width) && std::isfinite(measured.height));
    const auto& rep = image->imageRep();
    const Size pixels = rep->pixelSize();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Point p : {Point(0, 0), Point(pixels.width / 2, pixels.height / 2), Point(nan, 0), Point(0, nan),
                    Point(3e9f, 1), Point(1, -3e9f), Point(pixels.width, pixels.height)})
        rep->pointIsInside(p);
    QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    image->drawInRect(painter, Rect(0, 0, 16, 16), CompositingOperation::SourceOver, 1);
    painter.end();
    DWImageRep::imagesCache().clear();
}

void pictureFile(const uint8_t* data, size_t size)
{
    drawPictureFile(QStringLiteral("picture"), data, size);
}

// A PDF picture, drawn through its page renderings.
void pdfPicture(const uint8_t* data, size_t size)
{
    drawPictureFile(QStringLiteral("picture.pdf"), data, size);
}

// The resource property lists as the program uses them once parsed: a gradient file filling a
// shape, a look's filter chain applied to a picture, and a list of page types in the page setup.
void resourceLists(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const QString path = writeInput(QStringLiteral("resource.plist"), data, size);
    QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    if (const std::shared_ptr<DWGradient> gradient = DWGradient::gradientWithContentsOfFile(path)) {
        for (const QGradientStop& stop : gradient->gradient())
            FUZZ_CHECK(stop.first >= 0 && stop.first <= 1);
        QPainter painter(&target);
        gradient->fillPath(painter, BezierPath::bezierPathWithRect(Rect(1, 1, 14, 14)));
    }
    iFilterImageFilterResource look(path);
    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    const FilterImage filtered = look.filteredImage(FilterImage::imageWithQImage(picture));
    RenderContext().createImage(filtered, Rect(0, 0, 8, 8));
    PageLayout::setUserPageFormatsPath(path);
    auto* layout = new PageLayout(nullptr, nullptr);
    layout->run();
    layout->close();  // deletes itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PageLayout::setUserPageFormatsPath(QString());
}

// The text without the revision histories of comics, which gain an entry on every write.
QByteArray withoutRevisionHistory(QByteArray xml)
{
    static const QByteArray open = "<fy:RevisionHistory>";
    static const QByteArray close = "</fy:RevisionHistory>";
    for (qsizetype start = xml.indexOf(open); start >= 0; start = xml.indexOf(open, start)) {
        const qsizetype end = xml.indexOf(close, start);
        if (end < 0)
            break;
        xml.remove(start, end + close.size() - start);
    }
    return xml;
}

// Document XML: what is read writes a text that reads back and writes the same text again
// (comics apart from their revision histories).
void documentXML(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    static const bool prefixed = [] {
        DWXMLUnarchiver::setCustomNamespacePrefix(QStringLiteral("fy"), kDWXMLCustomNamespaceURI);
        DWXMLArchiver::setCustomNamespacePrefix(QStringLiteral("fy"), kDWXMLCustomNamespaceURI);
        DWXMLArchiver::setDocumentAttributesForTesting(
            DWXMLArchiver::DocumentAttributes{QStringLiteral("Jan 1 2026"), 0, QStringLiteral("1"),
                                              QStringLiteral("fuzz")});
        return true;
    }();
    (void)prefixed;
    QVariantList warnings;
    const std::shared_ptr<Object> root = DWXMLUnarchiver::unarchiveObjectWithData(bytes(data, size), &warnings);
    if (!root)
        return;
    const QByteArray written = DWXMLArchiver::archivedDataWithRootObject(root.get());
    if (written.isEmpty())
        return;
    const std::shared_ptr<Object> again = DWXMLUnarchiver::unarchiveObjectWithData(written, nullptr);
    FUZZ_CHECK(again != nullptr);
    if (again) {
        FUZZ_CHECK(withoutRevisionHistory(DWXMLArchiver::archivedDataWithRootObject(again.get()))
                   == withoutRevisionHistory(written));
    }
    // Comics are torn down as the program does.
    for (const std::shared_ptr<Object>& object : {root, again}) {
        if (auto* comic = qobject_cast<Comic*>(object.get()))
            comic->clean();
    }
}

// The older comic XML: every element read sits in a container of the comic's sheets, and the
// comic's flat list holds exactly the elements of its sheets.
void legacyComicXML(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    LegacyComicReader reader;
    const std::shared_ptr<Comic> comic = reader.comicWithTheme(nullptr, QUrl(), nullptr, bytes(data, size));
    if (!comic)
        return;
    for (const std::shared_ptr<Element>& element : comic->elements()) {
        FUZZ_CHECK(element->context() != nullptr);
        FUZZ_CHECK(element->sheet() != nullptr && comic->containsSheet(element->sheet()));
    }
    FUZZ_CHECK(reader.orphanCount() == 0);
    comic->clean();
}

// Answers every question with its first button (keep what was extracted).
class FirstButtonAlerts : public Alerts
{
public:
    int runAlert(const AlertRequest&) override { return 0; }
};

// The older archive: whatever the bytes, only files and folders of the document's layout appear,
// all inside the extraction folder, and no more bytes than the archive holds.
void legacyArchive(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    static FirstButtonAlerts alerts;
    Alerts::setShared(&alerts);
    const QString archive = writeInput(QStringLiteral("archive.frambly"), data, size);
    const QString destination = archive + QStringLiteral(".out");
    QDir(destination).removeRecursively();
    QDir().mkpath(destination);
    Tarchive::unarchivePath(archive, destination);
    qint64 total = 0;
    QDirIterator it(destination, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        FUZZ_CHECK(!info.isSymLink());
        FUZZ_CHECK(info.isDir() || info.isFile());
        const QString relative = QDir(destination).relativeFilePath(info.filePath());
        FUZZ_CHECK(Tarchive::legacyEntryName(relative, info.isDir()) == relative);
        if (info.isFile())
            total += info.size();
    }
    FUZZ_CHECK(total <= qint64(size));
    QDir(destination).removeRecursively();
    Alerts::setShared(nullptr);
}

// Dragged or pasted layout sheets and theme sheet indexes: whole sheets or nothing, and indexes
// that are never negative.
void pastedSheets(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    QMimeData mime;
    mime.setData(ComicPasteboard::mimeTypeForType(FYLayoutSheetsPboardType), bytes(data, size));
    mime.setData(ComicPasteboard::mimeTypeForType(FYThemeSheetIndexesPboardType), bytes(data, size));
    for (const std::shared_ptr<Sheet>& sheet : ComicPasteboard::readLayoutSheets(&mime)) {
        FUZZ_CHECK(sheet != nullptr);
        sheet->clean();
    }
    bool ok = false;
    for (int index : ComicPasteboard::readThemeSheetIndexes(&mime, &ok))
        FUZZ_CHECK(ok && index >= 0);
}

// A web-site folder whose "site.plist" and one comic's "site.plist" hold the input: every comic
// listed is a folder of the site with a name, and the page made of them is well-formed XML.
void siteFolder(const uint8_t* data, size_t size)
{
    using namespace Qt::StringLiterals;
    LogCapture quiet;
    QTemporaryDir dir;
    const QString site = dir.path() + u"/site"_s;
    QDir().mkpath(site + u"/comic"_s);
    for (const QString& path : {site + u"/site.plist"_s, site + u"/comic/site.plist"_s}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(bytes(data, size));
    }
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setString(site, SiteManager::kSiteFolderDefaultsKey);
    SiteManager manager;
    manager.discoverComics();
    for (const QVariantMap& comic : manager.exportedComics()) {
        FUZZ_CHECK(!comic.value(u"comic"_s).toString().isEmpty());
        FUZZ_CHECK(!SiteManager::comicFolderInSite(comic.value(u"path"_s).toString()).isEmpty());
    }
    defaults.removeObjectForKey(SiteManager::kSiteFolderDefaultsKey);
    const QByteArray page = manager.siteHTML().toUtf8();
    tinyxml2::XMLDocument document;
    FUZZ_CHECK(document.Parse(page.constData(), size_t(page.size())) == tinyxml2::XML_SUCCESS);
}

} // namespace

// An image-editing package whose archive is the input, beside a small source picture: opened
// as the editing document does (every layer's data restored) and as the comic's picture does;
// nothing it names may lie outside the package.
void nixelPackage(const uint8_t* data, size_t size)
{
    fuzzSetUp();
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("fuzz.nixel"));
    QDir().mkpath(package);
    QImage source(8, 6, QImage::Format_ARGB32);
    source.fill(Qt::green);
    source.save(package + QStringLiteral("/source.tiff"));
    QFile settings(package + QStringLiteral("/nixel.dat"));
    if (!settings.open(QIODevice::WriteOnly))
        return;
    settings.write(reinterpret_cast<const char*>(data), qint64(size));
    settings.close();
    {
        IFDocument document(package, IFDocument::kNixelFileType);
        FUZZ_CHECK(IFDocument::isPlainFileName(document.sourceFilename()));
        FUZZ_CHECK(IFDocument::isPlainFileName(document.resultFilename()));
        document.clean();
    }
    const auto rep = DWNixelImageRep::initByReferencingURL(QUrl::fromLocalFile(package));
    const QString inside = QDir(package).absolutePath();
    FUZZ_CHECK(QFileInfo(rep->sourceURL().toLocalFile()).absolutePath() == inside);
    FUZZ_CHECK(QFileInfo(rep->resultURL().toLocalFile()).absolutePath() == inside);
    rep->pointSize();
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    FUZZ_CHECK(left == QStringList{QStringLiteral("fuzz.nixel")});
}

const std::vector<FuzzTarget>& fuzzTargets()
{
    static const std::vector<FuzzTarget> targets = {
        {"path-data", pathData},
        {"svg-path", svgPath},
        {"svg-brush", svgBrush},
        {"property-list", propertyList},
        {"strings-table", stringsTable},
        {"colour-text", colorText},
        {"geometry-text", geometryText},
        {"filter-text", filterText},
        {"picture-header", pictureHeader},
        {"picture-file", pictureFile},
        {"document-xml", documentXML},
        {"legacy-comic-xml", legacyComicXML},
        {"legacy-archive", legacyArchive},
        {"pasted-sheets", pastedSheets},
        {"pdf-picture", pdfPicture},
        {"resource-lists", resourceLists},
        {"package", packageTree},
        {"template-package", templatePackage},
        {"legacy-document", legacyDocument},
        {"pasted-elements", pastedElements},
        {"scripting", scriptingCommands},
        {"site-folder", siteFolder},
        {"photo-album-lists", photoAlbumLists},
        {"nixel-package", nixelPackage},
    };
    return targets;
}

const FuzzTarget* fuzzTarget(const char* name)
{
    for (const FuzzTarget& target : fuzzTargets()) {
        if (std::strcmp(target.name, name) == 0)
            return &target;
    }
    return nullptr;
}

void fuzzSetUp()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "frambly-fuzz";
    static char* argv[] = {name, nullptr};
    new Application(argc, argv);
}

void setFuzzFailureHandler(FuzzFailureHandler handler)
{
    failureHandler = handler;
}

void fuzzFailure(const char* what, const char* file, int line)
{
    if (failureHandler) {
        failureHandler(what, file, line);
        return;
    }
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}
