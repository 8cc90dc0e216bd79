// The image-editing package: written and read back, a failed or cancelled write leaving the
// earlier package byte for byte, crafted archives kept inside the package, and the package's
// picture representation (size from the source's resolution, the pop-out drawing, hit tests).
#include "Foundation/DWImage.h"
#include "Foundation/DWImageRep.h"
#include "Foundation/DWNixelImageRep.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFElementGlobalFilter.h"
#include "Nixel/IFLayer.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Imaging/RenderControl.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A picture whose left half is red and right half half-transparent blue, with a resolution.
QString writePhoto(const QString& path, int width, int height, int dpi = 0)
{
    // The fill makes every pixel clear first, so what the two rectangles miss stays transparent:
    // in a 100 x 50 picture, x 0-49 is red, x 50-99 is opaque blue down to row 24, and the bottom
    // right quarter keeps alpha 0.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, QColor(255, 0, 0));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(0, 0, 255, 255));
    // Ends painting before the image is changed further and saved.
    painter.end();
    if (dpi > 0) {
        // QImage keeps resolution as whole dots per metre, so the value is rounded: 300 dpi gives
        // 11811.02 and is stored as 11811, 144 dpi gives 5669.29 and is stored as 5669. A dpi of 0
        // leaves QImage's own default in place.
        image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
        image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(image.save(path));
    return path;
}

// Every file of the folder with a digest of its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // A map sorted by path makes two snapshots comparable with ==, whatever order the iterator
    // visits the files in. Hidden files are included; empty folders leave no trace.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Keys are relative to the folder, so they hold names such as "nixel.dat" and not the
        // temporary directory's path.
        files.insert(QDir(folder).relativeFilePath(path), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

// Renders to one fixed pixel format, since QImage's == also compares formats and the tests read
// colour and alpha straight from the pixels.
QImage rendered(const FilterImage& image)
{
    return RenderContext().createImage(image).convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// One round trip in stages: write a package, check its files and its archive, open it as a second
// document, write that one over the folder it came from, then write a document that has an image
// but no file behind it.
TEST(NixelPackage, WrittenAndReadBackAndWrittenAgain)
{
    QTemporaryDir dir;
    const QString photo = writePhoto(dir.filePath(u"holiday.png"_s), 40, 30);
    IFDocument document(photo, QString());
    ASSERT_TRUE(document.inputImageError().isEmpty());
    // The "edits" folder does not exist yet, so the write has to make it. It also gives the
    // package a parent that holds nothing else, which lets the listing below demand exactly one
    // entry.
    const QString package = dir.filePath(u"edits/nixel.nixel"_s);
    QString error;
    ASSERT_TRUE(document.writeToURL(package, IFDocument::kNixelFileType, &error)) << error.toStdString();
    EXPECT_FALSE(document.renderToDisk());
    EXPECT_EQ(document.fileURL(), QFileInfo(package).absoluteFilePath());
    // The picture file under its own name, the result, the archive; no staging left beside.
    EXPECT_TRUE(QFileInfo(package + u"/holiday.png"_s).isFile());
    EXPECT_TRUE(QFileInfo(package + u"/result.tiff"_s).isFile());
    EXPECT_TRUE(QFileInfo(package + u"/nixel.dat"_s).isFile());
    EXPECT_EQ(QDir(dir.filePath(u"edits"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"nixel.nixel"_s});
    QFile settings(package + u"/nixel.dat"_s);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // The archive is decoded directly here, so its stored values are checked apart from how a
    // document interprets them on reading.
    const QVariantMap values = IFDocument::packageValuesFromData(settings.readAll());
    EXPECT_EQ(values.value(u"source"_s).toString(), u"holiday.png"_s);
    EXPECT_EQ(values.value(u"result"_s).toString(), u"result.tiff"_s);
    EXPECT_EQ(values.value(u"extent"_s).value<Rect>(), Rect(0, 0, 40, 30));
    // Only the presence of an entry under each layer's name is checked, not its content.
    for (const auto& layer : document.layers())
        EXPECT_TRUE(values.contains(layer->name())) << layer->name().toStdString();

    IFDocument read(package, IFDocument::kNixelFileType);
    ASSERT_TRUE(read.inputImageError().isEmpty()) << read.inputImageError().toStdString();
    EXPECT_EQ(read.sourceFilename(), u"holiday.png"_s);
    // A document read from a package knows its source by filename; it reports no input image URL,
    // unlike a path to an outside photo.
    EXPECT_TRUE(read.inputImageURL().isEmpty());
    EXPECT_EQ(rendered(read.outputImage()), rendered(document.outputImage()));

    // Written again in place: the source file stays, the rest is replaced.
    const QByteArray sourceDigest = snapshot(package).value(u"holiday.png"_s);
    ASSERT_TRUE(read.writeToURL(package, IFDocument::kNixelFileType, &error)) << error.toStdString();
    // A missing file would give an empty digest here and fail too, so this checks both that the
    // source is still there and that its bytes are unchanged.
    EXPECT_EQ(snapshot(package).value(u"holiday.png"_s), sourceDigest);

    // Without a file to copy, the input is rendered as the source.
    IFDocument fresh;
    fresh.setInputImage(read.inputImage());
    ASSERT_TRUE(fresh.writeToURL(dir.filePath(u"fresh.nixel"_s), IFDocument::kNixelFileType, &error));
    EXPECT_TRUE(QFileInfo(dir.filePath(u"fresh.nixel/source.tiff"_s)).isFile());
}

// Starts from one good package, then runs writes that must fail over the same document and
// compares the package and its surroundings with the state recorded before the first of them.
TEST(NixelPackage, FailedOrCancelledWritesLeaveTheOldPackageAsItWas)
{
    QTemporaryDir dir;
    const QString photo = writePhoto(dir.filePath(u"photo.png"_s), 40, 30);
    IFDocument document(photo, QString());
    const QString package = dir.filePath(u"nixel.nixel"_s);
    ASSERT_TRUE(document.writeToURL(package, IFDocument::kNixelFileType));
    const auto before = snapshot(package);
    // The parent's listing, hidden entries included, catches anything a failed write leaves next
    // to the package, which the snapshot of the package alone would not show.
    const QStringList neighbours = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    struct Case
    {
        const char* name;
        // Returns what writeToURL returned and fills the error string. The lambdas capture the
        // test's locals by reference, so they must run within this test.
        std::function<bool(QString*)> write;
    };
    const std::vector<Case> cases = {
        {"failing TIFF write",
         [&](QString* error) {
             // The switch is static and so not tied to this document; it is turned off before
             // returning so that the following cases fail for their own reasons.
             IFDocument::setFailTIFFWritesForTesting(true);
             const bool written = document.writeToURL(package, IFDocument::kNixelFileType, error);
             IFDocument::setFailTIFFWritesForTesting(false);
             return written;
         }},
        {"cancelled render",
         [&](QString* error) {
             // Cancelled before the write begins, so the outcome does not depend on timing.
             auto control = std::make_shared<RenderControl>();
             control->cancel();
             return document.writeToURL(package, IFDocument::kNixelFileType, error, control);
         }},
        {"folder that cannot be made",
         [&](QString* error) {
             // A file stands where a folder on the way should be.
             return document.writeToURL(dir.filePath(u"photo.png/inner/nixel.nixel"_s), IFDocument::kNixelFileType, error);
         }},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a message left by an earlier failure cannot satisfy the
        // check below.
        QString error;
        EXPECT_FALSE(c.write(&error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_FALSE(document.renderToDisk()) << c.name;
        // Comparing whole maps fails on a file that was added, removed or altered.
        EXPECT_EQ(snapshot(package), before) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), neighbours) << c.name;
    }
}

// Each bad name is stored as both source and result. The document and the image rep must then fall
// back to names inside the package.
TEST(NixelPackage, CraftedArchivesStayInsideThePackage)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(u"crafted.nixel"_s);
    QDir().mkpath(package);
    writePhoto(package + u"/source.tiff"_s, 20, 10);
    // The sizes differ on purpose: the package's source is 20 x 10 and this file is 8 x 8, so the
    // extent checked below tells which of them was loaded.
    writePhoto(dir.filePath(u"secret.png"_s), 8, 8);
    // The names include a step upwards, an absolute path and the archive's own file name. The last
    // does lie inside the package, so rejecting paths that leave it is not enough.
    const QStringList badNames = {u"../secret.png"_s, dir.filePath(u"secret.png"_s), u".."_s, u""_s, u"nixel.dat"_s};
    for (const QString& bad : badNames) {
        QFile settings(package + u"/nixel.dat"_s);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The archive is encoded by the same function the other tests use, so it is well formed
        // and only the names in it are bad.
        settings.write(IFDocument::archivedPackageData({{u"source"_s, bad}, {u"result"_s, bad}}));
        // Closing flushes the buffered bytes; the document opened next reads this file from disk.
        settings.close();
        IFDocument read(package, IFDocument::kNixelFileType);
        EXPECT_TRUE(read.inputImageError().isEmpty()) << bad.toStdString();
        EXPECT_EQ(read.sourceFilename(), u"source.tiff"_s) << bad.toStdString();
        // Only the name is checked, since no result file exists in this package.
        EXPECT_EQ(read.resultFilename(), u"result.tiff"_s) << bad.toStdString();
        EXPECT_EQ(read.inputImage().extent(), Rect(0, 0, 20, 10));
        // The image rep is opened from the package by itself, so its paths are checked as well as
        // the document's.
        const auto rep = DWNixelImageRep::initByReferencingURL(QUrl::fromLocalFile(package));
        EXPECT_EQ(QFileInfo(rep->sourceURL().toLocalFile()).dir().absolutePath(), QDir(package).absolutePath());
        EXPECT_EQ(QFileInfo(rep->resultURL().toLocalFile()).dir().absolutePath(), QDir(package).absolutePath());
    }
    // Missing archive, missing source: an error to show, no picture.
    QFile::remove(package + u"/source.tiff"_s);
    // Only the source is gone at this point; the archive from the loop's last round is still
    // there.
    EXPECT_FALSE(IFDocument(package, IFDocument::kNixelFileType).inputImageError().isEmpty());
    QFile::remove(package + u"/nixel.dat"_s);
    // By now both the archive and the source are missing.
    EXPECT_FALSE(IFDocument(package, IFDocument::kNixelFileType).inputImageError().isEmpty());
}

TEST(NixelImageRep, SizeFromTheSourcesResolutionAndThePicture)
{
    QTemporaryDir dir;
    struct Case
    {
        int dpi;
        Size points;
    };
    // Points are pixels * 72 / dpi: 100 x 50 pixels at 300 dpi give 24 x 12, and at 144 dpi 50 x
    // 25.
    const std::vector<Case> cases = {{300, Size(24, 12)}, {144, Size(50, 25)}};
    for (const Case& c : cases) {
        // The dpi is part of both names, so each case has its own photo and package URL and
        // nothing is overwritten.
        const QString photo = writePhoto(dir.filePath(u"photo%1.png"_s.arg(c.dpi)), 100, 50, c.dpi);
        IFDocument document(photo, QString());
        const QString package = dir.filePath(u"p%1.nixel"_s.arg(c.dpi));
        ASSERT_TRUE(document.writeToURL(package, IFDocument::kNixelFileType));
        const std::shared_ptr<DWImage> image = DWImage::initByReferencingURL(QUrl::fromLocalFile(package));
        auto* rep = qobject_cast<DWNixelImageRep*>(image->imageRep().get());
        // The cast gives null if the image chose another kind of rep, so the test stops here
        // before using the pointer.
        ASSERT_NE(rep, nullptr);
        EXPECT_FALSE(rep->isEmpty());
        EXPECT_EQ(rep->pixelSize(), Size(100, 50));
        // The tolerance covers the rounded resolution: 5669 dots per metre is about 143.99 dpi,
        // which gives a width of 50.003 instead of 50.
        EXPECT_NEAR(rep->pointSize().width, c.points.width, 0.1) << c.dpi;
        EXPECT_NEAR(rep->pointSize().height, c.points.height, 0.1) << c.dpi;
        EXPECT_EQ(rep->property("resultURL").toUrl(), QUrl::fromLocalFile(package + u"/result.tiff"_s));
        // The hit test: the red left half and the blue top right are inside, the transparent
        // bottom right is not (a missing flip would swap the right-hand answers).
        EXPECT_TRUE(rep->pointIsInside(Point(10, 40)));
        // Hit points are in pixels counted from the top left, not in the rep's point size: at 300
        // dpi that size is only 24 x 12, yet x = 80 must still hit.
        EXPECT_TRUE(rep->pointIsInside(Point(80, 10)));
        EXPECT_FALSE(rep->pointIsInside(Point(80, 40)));
        // Drawn, the result shows.
        QImage canvas(100, 50, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        rep->drawInRect(painter, Rect(0, 0, 100, 50));
        painter.end();
        EXPECT_EQ(canvas.pixelColor(10, 10), QColor(255, 0, 0));
        EXPECT_EQ(canvas.pixelColor(80, 10), QColor(0, 0, 255));
        EXPECT_EQ(canvas.pixelColor(80, 40), QColor(Qt::white));
    }
}

namespace {

// A package made by hand: a 100 x 50 source (left half red, right half blue), a 50 x 25 result
// (left half green, right half clear) lying over the source's bottom-middle (extent (25, 0, 50,
// 25), counted from the bottom).
QString handMadePackage(const QTemporaryDir& dir, const QString& name, QColor resultColour = QColor(0, 255, 0))
{
    // Builds the files without writeToURL, so the result can differ from the source and each
    // tested pixel is known in advance.
    const QString package = dir.filePath(name);
    QDir().mkpath(package);
    QImage source(100, 50, QImage::Format_ARGB32);
    source.fill(QColor(0, 0, 255));
    // The temporary painter is destroyed at the end of the statement, which finishes the painting
    // before the image is saved.
    QPainter(&source).fillRect(0, 0, 50, 50, QColor(255, 0, 0));
    EXPECT_TRUE(source.save(package + u"/source.png"_s));
    QImage result(50, 25, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    QPainter(&result).fillRect(0, 0, 25, 25, resultColour);
    EXPECT_TRUE(result.save(package + u"/result.tiff"_s, "tiff"));
    QFile settings(package + u"/nixel.dat"_s);
    EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
    // With this extent the result covers source x 25-75 in the bottom 25 rows, so its green half
    // lies over red and its clear half over blue. The file is closed by its destructor on return,
    // before a caller reads the package.
    settings.write(IFDocument::archivedPackageData({{u"source"_s, u"source.png"_s},
                                                    {u"result"_s, u"result.tiff"_s},
                                                    {u"extent"_s, QVariant::fromValue(Rect(25, 0, 50, 25))}}));
    return package;
}

QImage drawnAt(DWNixelImageRep& rep, bool popOut, int mode)
{
    // Both settings stay on the rep after the call, so a test that needs another value afterwards
    // has to set it again.
    rep.setWantsPopOut(popOut);
    rep.setPopOutMode(mode);
    QImage canvas(100, 50, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // The target is only the top left quarter of the canvas, so the white around it shows whether
    // drawing stays within the rectangle.
    rep.drawInRect(painter, Rect(0, 0, 50, 25));
    return canvas;
}

}  // namespace

TEST(NixelImageRep, PopOutShowsTheSourceAroundTheResultClippedAndTheOtherModeNothing)
{
    QTemporaryDir dir;
    const auto rep = DWNixelImageRep::initByReferencingURL(QUrl::fromLocalFile(handMadePackage(dir, u"a.nixel"_s)));
    EXPECT_EQ(rep->extent(), Rect(25, 0, 50, 25));
    struct Case
    {
        bool popOut;
        int mode;
        QColor resultSide, clearSide, outside;
    };
    // Traced for pop-out in mode 0: canvas (40, 5) falls in the result's clear half and maps to
    // source x 25 + 40 = 65, row 25 + 5 = 30, which is blue. Without pop-out the white canvas
    // shows there instead.
    const std::vector<Case> cases = {
        {false, 0, QColor(0, 255, 0), QColor(Qt::white), QColor(Qt::white)},
        {true, 0, QColor(0, 255, 0), QColor(0, 0, 255), QColor(Qt::white)},
        {true, 1, QColor(Qt::white), QColor(Qt::white), QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        const QImage canvas = drawnAt(*rep, c.popOut, c.mode);
        EXPECT_EQ(canvas.pixelColor(10, 5), c.resultSide) << c.popOut << c.mode;
        // The clear half of the result shows the source's right (blue) half beneath.
        EXPECT_EQ(canvas.pixelColor(40, 5), c.clearSide) << c.popOut << c.mode;
        EXPECT_EQ(canvas.pixelColor(70, 40), c.outside) << c.popOut << c.mode;
    }
    // The filter images: the result alone, or with pop-out the source under it.
    rep->setWantsPopOut(false);
    QImage plain = RenderContext().createImage(rep->CIImageWithSize(Size(50, 25))).convertToFormat(QImage::Format_ARGB32);
    // No canvas lies beneath this image, so the clear half is seen as alpha 0 rather than as
    // white.
    EXPECT_EQ(plain.pixelColor(40, 5).alpha(), 0);
    // The loop's last case left the mode at 1, in which drawInRect showed nothing; the composite
    // image is expected to show source and result all the same.
    rep->setWantsPopOut(true);
    QImage composite = RenderContext().createImage(rep->CIImageWithSize(Size(50, 25))).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(composite.pixelColor(40, 5), QColor(0, 0, 255));
    EXPECT_EQ(composite.pixelColor(10, 5), QColor(0, 255, 0));
}

// Alpha is compared as a fraction of 255: 13 / 255 is about 0.051 and hits, 12 / 255 is about
// 0.047 and misses.
TEST(NixelImageRep, HitsNeedAlphaAboveTheThreshold)
{
    QTemporaryDir dir;
    const QString package = handMadePackage(dir, u"t.nixel"_s);
    QImage result(4, 2, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    result.setPixelColor(0, 0, QColor(0, 0, 0, 13));  // just above 0.05
    result.setPixelColor(1, 0, QColor(0, 0, 0, 12));  // just below
    // Replaces the helper's 50 x 25 result before the rep is created, so the rep first sees the 4
    // x 2 picture.
    ASSERT_TRUE(result.save(package + u"/result.tiff"_s, "tiff"));
    const auto rep = DWNixelImageRep::initByReferencingURL(QUrl::fromLocalFile(package));
    // The half offsets aim at pixel centres. The last of the three points is in the lower, fully
    // clear row, so reading the rows upside down would fail.
    EXPECT_TRUE(rep->pointIsInside(Point(0.5f, 0.5f)));
    EXPECT_FALSE(rep->pointIsInside(Point(1.5f, 0.5f)));
    EXPECT_FALSE(rep->pointIsInside(Point(0.5f, 1.5f)));
}

// The same rep is used before and after the file is swapped, so the new colour can only appear if
// what was kept for the package is dropped and read again.
TEST(NixelImageRep, TheDocumentsEvictionDropsTheResultAndTheComposite)
{
    QTemporaryDir dir;
    const QString package = handMadePackage(dir, u"e.nixel"_s);
    const QUrl url = QUrl::fromLocalFile(package);
    const auto rep = DWNixelImageRep::initByReferencingURL(url);
    rep->setWantsPopOut(true);
    EXPECT_EQ(drawnAt(*rep, false, 0).pixelColor(10, 5), QColor(0, 255, 0));
    EXPECT_EQ(RenderContext().createImage(rep->CIImageWithSize(Size(50, 25))).pixelColor(10, 5), QColor(0, 255, 0));
    // Edited again: a yellow result in place of the green one.
    QTemporaryDir other;
    // The second package lives in its own folder and serves only as the source of a result file
    // with another colour.
    const QString again = handMadePackage(other, u"e.nixel"_s, QColor(255, 255, 0));
    // QFile::copy does not overwrite an existing file, so the old result has to go first.
    QFile::remove(package + u"/result.tiff"_s);
    ASSERT_TRUE(QFile::copy(again + u"/result.tiff"_s, package + u"/result.tiff"_s));
    // Eviction goes by the package's URL, not by that of the result file inside it.
    DWImageRep::removeCachedEntriesForURL(url);
    EXPECT_EQ(drawnAt(*rep, false, 0).pixelColor(10, 5), QColor(255, 255, 0));
    // drawnAt has just switched pop-out off on this rep, so it is set again before the composite
    // is asked for.
    rep->setWantsPopOut(true);
    EXPECT_EQ(RenderContext().createImage(rep->CIImageWithSize(Size(50, 25))).pixelColor(10, 5), QColor(255, 255, 0));
}

TEST(NixelPackage, ElementsComeBackAndTheReadPackageRendersTheSame)
{
    QTemporaryDir dir;
    IFDocument document(writePhoto(dir.filePath(u"photo.png"_s), 40, 30), QString());
    IFLayer* filters = nullptr;
    // The layer is found by name rather than by position. The raw pointer is only borrowed; the
    // document's list keeps the layer alive.
    for (const auto& layer : document.layers())
        if (layer->name() == u"layerFilter"_s)
            filters = layer.get();
    ASSERT_NE(filters, nullptr);
    // The element is made without a tool, and its radius is set through the key before the package
    // is written.
    auto blur = std::make_shared<IFElementGlobalFilter>(u"CIGaussianBlur"_s, nullptr);
    blur->setValueForKey(3.0, u"inputRadius"_s);
    filters->addElement(blur);
    const QString package = dir.filePath(u"blurred.nixel"_s);
    ASSERT_TRUE(document.writeToURL(package, IFDocument::kNixelFileType));
    IFDocument read(package, IFDocument::kNixelFileType);
    ASSERT_TRUE(read.inputImageError().isEmpty());
    IFLayer* readFilters = nullptr;
    for (const auto& layer : read.layers())
        if (layer->name() == u"layerFilter"_s)
            readFilters = layer.get();
    ASSERT_NE(readFilters, nullptr);
    ASSERT_EQ(readFilters->elements().size(), 1u);
    const QImage expected = rendered(document.outputImage());
    const QImage actual = rendered(read.outputImage());
    // Must stop on a mismatch, because the loop reads both images at coordinates taken from the
    // expected one.
    ASSERT_EQ(actual.size(), expected.size());
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QColor a = actual.pixelColor(x, y), e = expected.pixelColor(x, y);
            // Keeps the largest difference found in any channel of any pixel, so one bad pixel is
            // not averaged away.
            worst = std::max({worst, std::abs(a.red() - e.red()), std::abs(a.green() - e.green()),
                              std::abs(a.blue() - e.blue()), std::abs(a.alpha() - e.alpha())});
        }
    // A channel may differ by up to 2 of 255: 200 against 202 passes, 200 against 203 fails.
    EXPECT_LE(worst, 2);
    // The blur did something: the read package is not the plain photo.
    EXPECT_NE(actual, rendered(read.inputImage()));
}
