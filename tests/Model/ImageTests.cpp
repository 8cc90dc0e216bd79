// Photos: the filtered and direct paths as pixels (neutral values, exposure, vector pictures,
// every mirror combination), the stand-in picture, size and ratio, the pixel hit test, coding
// and undo.
#include "ComicTestSupport.h"
#include "ElementTestSupport.h"

#include "Foundation/DWXMLArchiver.h"
#include "Model/Image.h"
#include "Model/Panel.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/Stylesheet.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A picture of the size whose quarters are red (top left), green (top right), blue (bottom
// left) and yellow (bottom right).
std::shared_ptr<DWImage> quarteredPicture(Size size)
{
    // The painter comes from the picture itself, so all filling happens between lockFocus and
    // unlockFocus, and the painter is not used after that. Callers get a finished picture.
    auto picture = std::make_shared<DWImage>(size);
    QPainter* painter = picture->lockFocus();
    // The halves follow the size given, so pictures need not be square: Size(40, 30) gives
    // quarters of 20 x 15, with red over x 0 to 20 and y 0 to 15.
    const qreal w = size.width / 2, h = size.height / 2;
    painter->fillRect(QRectF(0, 0, w, h), Qt::red);
    painter->fillRect(QRectF(w, 0, w, h), Qt::green);
    painter->fillRect(QRectF(0, h, w, h), Qt::blue);
    painter->fillRect(QRectF(w, h, w, h), Qt::yellow);
    picture->unlockFocus();
    return picture;
}

// 10 x 10, transparent but for its rightmost column.
std::shared_ptr<DWImage> rightColumnPicture()
{
    auto picture = std::make_shared<DWImage>(Size(10, 10));
    QPainter* painter = picture->lockFocus();
    // Under the default SourceOver mode, filling with a transparent colour changes nothing. Source
    // mode writes the colour as it is, alpha included, so the whole picture really becomes clear
    // before the one black column goes in.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(QRectF(0, 0, 10, 10), Qt::transparent);
    painter->fillRect(QRectF(9, 0, 1, 10), Qt::black);
    picture->unlockFocus();
    return picture;
}

// Maps a reference to a function that yields the picture, not to the picture itself. Registering a
// reference therefore draws or loads nothing; the work is done when the resource is first asked
// for.
class TestPictures : public ResourcesProvider
{
public:
    QString providerID() const override { return u"image-element-tests"_s; }
    QImage iconForReference(const QString&, const QString&) override { return QImage(); }
    QVariant resourceForReference(const QString& reference, const QString& type) override
    {
        // A wrong type or an unknown reference answers with an invalid QVariant, so
        // pictures.value() below is not called for a missing key, where it would return an empty
        // function that throws when called.
        if (type != kResourceTypeImage || !pictures.contains(reference))
            return QVariant();
        return QVariant::fromValue(pictures.value(reference)());
    }
    QUrl resourceURLForReference(const QString& reference, const QString&) override
    {
        // The path is made up from the reference and no such file is written. It only has to be
        // predictable: "quarters" gives /pictures/quarters.png, which the copying test compares
        // against.
        return QUrl::fromLocalFile(u"/pictures/"_s + reference + u".png"_s);
    }
    void resourceChangedForReference(const QString&, const QString&) override {}

    QHash<QString, std::function<std::shared_ptr<DWImage>()>> pictures;
};

QTemporaryDir& scratch()
{
    // A function-local static: the folder is made at first use, stays for the rest of the run and
    // is removed when the program ends, so a path handed out by redPDF() stays valid across tests.
    static QTemporaryDir dir;
    return dir;
}

// A one-page PDF picture filled red.
QString redPDF()
{
    const QString path = scratch().filePath(u"red.pdf"_s);
    if (!QFile::exists(path)) {
        QPdfWriter writer(path);
        // The page is exactly 40 x 30 points and the margins are zero, so painter.window() below
        // is the whole page and the red fill reaches every edge.
        writer.setPageSize(QPageSize(QSizeF(40, 30), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Declared after the writer and so destroyed before it. Both are gone when the block
        // closes, which completes the PDF before its path is returned to be read.
        QPainter painter(&writer);
        painter.fillRect(painter.window(), Qt::red);
    }
    return path;
}

// The registry's uuids of the test pictures (registered once).
QString uuidOf(const QString& reference)
{
    // One provider serves all tests of the run, as the lambda runs only on the first call. The
    // uuids further down are static too, so a reference keeps its uuid from test to test.
    static auto provider = [] {
        auto made = std::make_shared<TestPictures>();
        // Each of these functions keeps its picture in its own static, so repeated requests share
        // one DWImage. The test with two threads relies on this to have both photos draw the same
        // grey picture.
        made->pictures.insert(u"quarters"_s, [] {
            static auto picture = quarteredPicture(Size(40, 40));
            return picture;
        });
        made->pictures.insert(u"grey"_s, [] {
            static auto picture = [] {
                auto grey = std::make_shared<DWImage>(Size(40, 40));
                QPainter* painter = grey->lockFocus();
                painter->fillRect(QRectF(0, 0, 40, 40), QColor(100, 100, 100));
                grey->unlockFocus();
                return grey;
            }();
            return picture;
        });
        made->pictures.insert(u"square"_s, [] {
            static auto picture = quarteredPicture(Size(100, 100));
            return picture;
        });
        made->pictures.insert(u"four-by-three"_s, [] {
            static auto picture = quarteredPicture(Size(40, 30));
            return picture;
        });
        made->pictures.insert(u"right-column"_s, [] {
            static auto picture = rightColumnPicture();
            return picture;
        });
        made->pictures.insert(u"pdf"_s, [] {
            static auto picture = DWImage::initWithContentsOfURL(QUrl::fromLocalFile(redPDF()));
            return picture;
        });
        return made;
    }();
    static QHash<QString, QString> uuids;
    // Registration happens only for a reference not seen before. Tests call uuidOf() again to
    // compare ids, so a second call has to give the stored uuid and not a new one.
    if (!uuids.contains(reference))
        uuids.insert(reference, ResourcesManager::sharedResourcesManager().addResourceWithType(
                                    kResourceTypeImage, reference, provider, reference));
    return uuids.value(reference);
}

// Every fragment at its built-in default, nothing drawn but the picture.
std::shared_ptr<StyleDef> photoStyle()
{
    auto style = std::make_shared<StyleDef>();
    // The order matters, since later values replace earlier ones: first the defaults of every
    // fragment, then what Image changes in them, and last the settings below that this file needs.
    for (const QString& fragment : Stylesheet::allStyleFragments())
        Stylesheet::_setDefaultValuesInStyle(*style, fragment);
    Image::adjustDefaultValuesInStyle(*style);
    // Reflection, 3D, blending and opacity would all alter the pixels. With these values, the
    // colours read back can be compared with the picture's own.
    style->setBoolValue(false, StyleReflectionEnabled);
    style->setBoolValue(false, StyleThreeDEnabled);
    style->setIntValue(0, StyleCompositeMode);
    style->setFloatValue(1, StyleCompositeOpacity);
    return style;
}

// The default argument is evaluated at each call, so photos made without a style do not share one.
// A test that wants to change values later passes its own style and keeps the pointer.
std::shared_ptr<Image> makePhoto(SheetFixture& f, const QString& reference, const Rect& frame,
                                 const std::shared_ptr<StyleDef>& style = photoStyle())
{
    auto photo = makeModelObject<Image>(uuidOf(reference), frame, f.sheet.get(), style);
    f.sheet->addElement(photo);
    return photo;
}

QImage render(Element& element, int width = 120, int height = 120)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. The white ground makes renders repeatable, which the
    // exact image comparison in the thread test needs.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Chooses the output path and not the screen path, so the picture's target is rounded to whole
    // points. The setting belongs to this painter and is forgotten before the painter ends.
    PaintingState::setDrawingToScreen(painter, false);
    element.draw(painter);
    PaintingState::forget(painter);
    painter.end();
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance = 10)
{
    // The tolerance is inclusive and applies to each channel by itself: with 10, a red of 110
    // matches 100 and 111 does not. Alpha is not compared.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colours at the centres of the four quarters of a 40 x 40 photo at (10, 10).
std::array<QColor, 4> quarters(const QImage& image)
{
    // The photo covers 10 to 50 both ways, so its quarters meet at 30 and their centres lie at 20
    // and 40. Being 10 pixels from every edge, the samples miss any smoothing there. The order is
    // top left, top right, bottom left, bottom right.
    return {image.pixelColor(20, 20), image.pixelColor(40, 20), image.pixelColor(20, 40), image.pixelColor(40, 40)};
}

}  // namespace

// ---- Class values ----

TEST(Image, ClassValuesAndDefaultStyle)
{
    EXPECT_TRUE(StyleClassRegistry::isRegistered(u"Image"_s));
    const std::shared_ptr<StyleDef> style = Stylesheet::defaultStyleForType(u"Image"_s);
    EXPECT_FALSE(style->boolValueForKey(StyleFillEnabled));
    EXPECT_FALSE(style->boolValueForKey(StyleStrokeEnabled));
    EXPECT_FALSE(style->boolValueForKey(StyleShadowEnabled));
    EXPECT_TRUE(style->includesFragmentNamed(StyleFragmentImage));

    SheetFixture f;
    const auto photo = makePhoto(f, u"quarters"_s, Rect(10, 10, 40, 40));
    EXPECT_EQ(photo->typeName(), u"Image"_s);
    EXPECT_TRUE(photo->isImage());
    EXPECT_TRUE(photo->shouldDelayThumbnail());
    EXPECT_TRUE(photo->panelizable());
    EXPECT_TRUE(photo->maintainAspectRatio());
    EXPECT_TRUE(photo->initialized());
    EXPECT_EQ(photo->resourceTypeForKey(StyleImageFilterID), u"filter"_s);
    EXPECT_EQ(photo->resourceTypeForKey(StyleShapeID), u"shape"_s);
    EXPECT_TRUE(photo->isUsingImage(uuidOf(u"quarters"_s)));
    EXPECT_FALSE(photo->isUsingImage(uuidOf(u"square"_s)));
    QSet<QString> inUse;
    photo->collectImagesInUse(inUse);
    EXPECT_EQ(inUse, QSet<QString>{uuidOf(u"quarters"_s)});
    EXPECT_TRUE(photo->styleFragments().contains(StyleFragmentImage));

    // A panel lists it among its images.
    auto panel = makeModelObject<Panel>(Rect(0, 0, 100, 100), f.sheet.get(), f.style);
    panel->addElement(photo);
    // An assertion and not an expectation, because the next line reads element 0 and must not run
    // on an empty list.
    ASSERT_EQ(panel->images().size(), 1u);
    EXPECT_EQ(panel->images()[0], photo);
}

// ---- Drawing ----

// Neutral values draw the picture as it is; exposure 0.6 goes through the filters and
// brightens it.
TEST(Image, NeutralValuesDrawDirectlyAndExposureFilters)
{
    SheetFixture f;
    const auto style = photoStyle();
    const auto photo = makePhoto(f, u"quarters"_s, Rect(10, 10, 40, 40), style);
    const auto direct = quarters(render(*photo));
    EXPECT_TRUE(near(direct[0], Qt::red));
    EXPECT_TRUE(near(direct[1], Qt::green));
    EXPECT_TRUE(near(direct[2], Qt::blue));
    EXPECT_TRUE(near(direct[3], Qt::yellow));

    // A grey picture shows the exposure: brighter through the filters.
    const auto grey = makePhoto(f, u"grey"_s, Rect(10, 10, 40, 40), style);
    EXPECT_TRUE(near(render(*grey).pixelColor(30, 30), QColor(100, 100, 100), 3));
    style->setFloatValue(0.6f, StyleImageExposure);
    // The photo has already been drawn once with neutral values. Its style was changed from
    // outside, so its content is marked dirty before it is drawn again.
    grey->dirtyContent();
    const QColor exposed = render(*grey).pixelColor(30, 30);
    // The neutral render may be off by 3, so at most 103. Requiring more than 104 means that an
    // unfiltered picture cannot pass, while the upper limit of 160 catches exposure that is far
    // too strong.
    EXPECT_GT(exposed.red(), 104) << exposed.name().toStdString();
    EXPECT_LT(exposed.red(), 160) << exposed.name().toStdString();
}

// A PDF picture is drawn as it is whatever the style says, and has no image values.
TEST(Image, VectorPicturesAreNeverFiltered)
{
    SheetFixture f;
    const auto style = photoStyle();
    style->setFloatValue(0.9f, StyleImageExposure);
    // Inverting makes the test decisive: red would turn into cyan, which is far outside the
    // tolerance, so any filtering of the PDF would show at once.
    style->setBoolValue(true, StyleImageInvert);
    const auto photo = makePhoto(f, u"pdf"_s, Rect(10, 10, 40, 30), style);
    ASSERT_TRUE(photo->image()->isVector());
    EXPECT_FALSE(photo->styleFragments().contains(StyleFragmentImage));
    const QImage image = render(*photo);
    // The frame runs from 10 to 50 across and from 10 to 40 down, so this point is its centre.
    EXPECT_TRUE(near(image.pixelColor(30, 25), Qt::red));
}

// Every mirror combination shows the same picture on both paths: red top left unmirrored.
TEST(Image, FilteredAndDirectPathsMirrorAlike)
{
    const struct
    {
        bool horizontal;
        bool vertical;
        // In the order that quarters() returns. A horizontal flip swaps entries 0 with 1 and 2
        // with 3, a vertical flip swaps 0 with 2 and 1 with 3, and both together reverse the list.
        std::array<Qt::GlobalColor, 4> expected;
    } cases[] = {
        {false, false, {Qt::red, Qt::green, Qt::blue, Qt::yellow}},
        {true, false, {Qt::green, Qt::red, Qt::yellow, Qt::blue}},
        {false, true, {Qt::blue, Qt::yellow, Qt::red, Qt::green}},
        {true, true, {Qt::yellow, Qt::blue, Qt::green, Qt::red}},
    };
    for (const auto& c : cases) {
        for (const bool filtered : {false, true}) {
            // Fixture, style and photo are new in each of the eight rounds, so neither flips nor a
            // filtered rendering can carry over from the round before.
            SheetFixture f;
            const auto style = photoStyle();
            if (filtered)
                style->setFloatValue(0.02f, StyleImageBrightness);  // barely visible, but filtered
            const auto photo = makePhoto(f, u"quarters"_s, Rect(10, 10, 40, 40), style);
            photo->setHorizontallyFlipped(c.horizontal);
            photo->setVerticallyFlipped(c.vertical);
            const auto seen = quarters(render(*photo));
            // The tolerance of 16, wider than the usual 10, leaves room for the slight shift that
            // the brightness value causes. The four colours are much further apart than that, so a
            // swapped quarter still fails.
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(near(seen[std::size_t(i)], QColor(c.expected[std::size_t(i)]), 16))
                    << "h " << c.horizontal << " v " << c.vertical << " filtered " << filtered << " quarter " << i
                    << ": " << seen[std::size_t(i)].name().toStdString();
        }
    }
}

// A uuid the registry does not know draws the question mark and is kept.
TEST(Image, MissingPictureDrawsTheQuestionMark)
{
    SheetFixture f;
    // Built by hand because makePhoto() goes through uuidOf(), which would register the reference
    // and so make it known.
    auto photo = makeModelObject<Image>(u"no-such-picture"_s, Rect(10, 10, 60, 60), f.sheet.get(), photoStyle());
    f.sheet->addElement(photo);
    ASSERT_TRUE(photo->image());
    EXPECT_EQ(photo->imageID(), u"no-such-picture"_s);
    const QImage image = render(*photo);
    // This point is 10 in from the frame's top left corner, on the grey card and clear of the mark
    // in the middle.
    const QColor card = image.pixelColor(20, 20);
    EXPECT_TRUE(near(card, QColor(214, 214, 218), 12)) << card.name().toStdString();
}

// ---- Size and ratio ----

TEST(Image, OriginalSizeAndAspectRatio)
{
    SheetFixture f;
    const auto photo = makePhoto(f, u"square"_s, Rect(0, 0, 200, 100));
    EXPECT_FALSE(photo->atOriginalSize());
    EXPECT_FALSE(photo->atOriginalAspectRatio());
    // Switched off first, so that the check further down shows that returnToOriginalSize()
    // switches it on again.
    photo->setMaintainAspectRatio(false);
    photo->returnToOriginalSize();
    // The centre stays in place: the old frame has it at (100, 50), and a width of 100 around x
    // 100 starts at 50. The height already fitted.
    EXPECT_EQ(photo->frame(), Rect(50, 0, 100, 100));
    EXPECT_TRUE(photo->maintainAspectRatio());
    EXPECT_TRUE(photo->atOriginalSize());
    EXPECT_TRUE(photo->atOriginalAspectRatio());

    photo->setFrame(Rect(0, 0, 200, 100));
    photo->returnToOriginalAspectRatio();
    EXPECT_EQ(photo->frame(), Rect(50, 0, 100, 100));

    // A 4:3 picture on a 4:3 frame is at its ratio, though not at its size.
    photo->setFrame(Rect(0, 0, 80, 60));
    photo->setImageID(uuidOf(u"four-by-three"_s));
    EXPECT_TRUE(photo->atOriginalAspectRatio());
    EXPECT_FALSE(photo->atOriginalSize());
    // Within 0.001 still counts.
    photo->setFrame(Rect(0, 0, 80.05f, 60));
    // 80.05 / 60 is 1.33417 against 1.33333 for the picture, a difference of about 0.0008.
    EXPECT_TRUE(photo->atOriginalAspectRatio());
    // 81 / 60 is 1.35, about 0.017 away and so well past the limit.
    photo->setFrame(Rect(0, 0, 81, 60));
    EXPECT_FALSE(photo->atOriginalAspectRatio());
}

// ---- Hit testing ----

TEST(Image, PixelHitTestReadsTheMirroredEdgeColumn)
{
    SheetFixture f;
    // The picture is 10 pixels wide in a frame of 100 points, so each pixel column covers 10
    // points: x 2 falls in column 0 and x 95 in column 9, the only opaque one.
    const auto photo = makePhoto(f, u"right-column"_s, Rect(0, 0, 100, 100));
    EXPECT_FALSE(photo->containsPoint(Point(2, 50)));   // left column: transparent
    EXPECT_TRUE(photo->containsPoint(Point(95, 50)));   // right column: opaque
    photo->setHorizontallyFlipped(true);
    // Mirroring turns x 0 into 100, which works out as column 10 of a picture whose columns run
    // from 0 to 9. The hit test has to answer from column 9 here and not read past the row.
    EXPECT_TRUE(photo->containsPoint(Point(0, 50)));    // the very edge reads the last column
    EXPECT_TRUE(photo->containsPoint(Point(2, 50)));
    EXPECT_FALSE(photo->containsPoint(Point(95, 50)));
    EXPECT_FALSE(photo->containsPoint(Point(50, 50)));

    // A frame without area never divides.
    photo->setFrame(Rect(0, 0, 0, 0));
    // The answer is left unchecked; the call only has to come back without dividing by the zero
    // width or height.
    photo->containsPoint(Point(0, 0));
}

// ---- Coding ----

TEST(Image, AbsentKeysReadAsDocumented)
{
    // The archive holds the frame and nothing else, so each value checked below is what decoding
    // gives for a key that is not there.
    const auto read = readPartialArchive<Image>(u"Image"_s, [](Coder& coder) {
        coder.encodeRect(Rect(0, 0, 40, 30), u"frame"_s);
    });
    ASSERT_TRUE(read);
    // isNull() is stricter than isEmpty(): an id that came back as an empty but non-null string
    // would fail.
    EXPECT_TRUE(read->imageID().isNull());
    EXPECT_TRUE(read->panelizable());
    EXPECT_EQ(read->popOutMode(), 0);
    EXPECT_FALSE(read->horizontallyFlipped());
    EXPECT_FALSE(read->verticallyFlipped());
    EXPECT_FALSE(read->wantsPopOut());
    EXPECT_TRUE(read->imageURL().isEmpty());
    EXPECT_TRUE(read->initialized());
    read->clean();
}

// Copies carry the picture's file; documents never do. Everything else comes back.
TEST(Image, CopiesCarryTheFileAndDocumentsDoNot)
{
    SheetFixture f;
    const auto photo = makePhoto(f, u"quarters"_s, Rect(10, 10, 40, 40));
    photo->setHorizontallyFlipped(true);
    // This value and the ones set around it differ from what absent keys give in the test above
    // (panelizable true, mode 0, no flip, no pop out), so a key lost in copying cannot go
    // unnoticed.
    photo->setPanelizable(false);
    photo->setPopOutMode(3);
    photo->setWantsPopOut(true);
    const auto copy = copyObjectByArchiving(*photo);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->imageURL(), QUrl::fromLocalFile(u"/pictures/quarters.png"_s));
    EXPECT_EQ(copy->imageID(), photo->imageID());
    EXPECT_TRUE(copy->horizontallyFlipped());
    EXPECT_FALSE(copy->verticallyFlipped());
    EXPECT_FALSE(copy->panelizable());
    EXPECT_EQ(copy->popOutMode(), 3);
    EXPECT_TRUE(copy->wantsPopOut());
    copy->clean();

    KeyListingCoder keys;
    photo->encodeWithCoder(keys);
    EXPECT_FALSE(keys.keys.contains(u"_imageURL"_s));
    // Finding _imageID proves that the photo really is in the XML. Without that check, an empty
    // archive would also pass the test for the missing _imageURL.
    const QByteArray xml = DWXMLArchiver::archivedDataWithRootObject(photo.get());
    EXPECT_TRUE(xml.contains("_imageID"));
    EXPECT_FALSE(xml.contains("_imageURL"));
}

// ---- Undo ----

TEST(Image, UndoOfFlipsAndPictureGivesTheSameDocument)
{
    ComicFixture f;
    const auto sheet = f.insertSheet(0);
    auto photo = makeModelObject<Image>(f.comic.get(), uuidOf(u"quarters"_s), Rect(10, 10, 40, 40), sheet.get(),
                                        f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Image"_s));
    sheet->addElement(photo);
    f.comic->addElement(photo);
    // Drops the undo steps left by building the sheet and the photo. Otherwise undoAll() would go
    // back past the state saved in the next line.
    f.forgetUndo();
    const QByteArray before = f.xml();

    photo->setHorizontallyFlipped(true);
    f.settle();
    photo->setVerticallyFlipped(true);
    f.settle();
    photo->setImageID(uuidOf(u"square"_s));
    f.settle();
    // Guards the final comparison: if the edits had changed nothing, the document would equal the
    // old one without any undo.
    EXPECT_NE(f.xml(), before);
    f.undoAll();
    EXPECT_EQ(photo->imageID(), uuidOf(u"quarters"_s));
    EXPECT_FALSE(photo->horizontallyFlipped());
    EXPECT_FALSE(photo->verticallyFlipped());
    EXPECT_EQ(f.xml(), before);
}

// On the screen the picture's target covers whole device pixels; in output it is rounded to
// whole points.
TEST(Image, TargetAlignsToDevicePixels)
{
    SheetFixture f;
    const auto photo = makePhoto(f, u"quarters"_s, Rect(10.3f, 10.3f, 20.2f, 20.2f));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // The painter is needed only for its scale and its screen setting. Nothing is drawn, so the
    // image is left unfilled.
    QPainter painter(&image);
    // At this scale a point is two device pixels, so aligning to device pixels and rounding to
    // points are different operations, which the two halves of the test tell apart.
    painter.scale(2, 2);
    PaintingState::setDrawingToScreen(painter, true);
    // Device pixels 20 ... 62 (from 20.6 ... 61.6), so points 10 ... 31.
    EXPECT_EQ(photo->_alignedTarget(painter), Rect(10, 10, 21, 21));
    PaintingState::setDrawingToScreen(painter, false);
    EXPECT_EQ(photo->_alignedTarget(painter), DWRoundRect(photo->frame()));
    PaintingState::forget(painter);
}

// Two photos sharing one picture and one look, with different values, drawn at once on two
// threads: each always looks as it does alone.
TEST(Image, SharedLookAndPictureOnTwoThreads)
{
    SheetFixture f;
    SheetFixture g;
    const auto bright = photoStyle();
    bright->setFloatValue(0.9f, StyleImageExposure);
    const auto dark = photoStyle();
    dark->setFloatValue(0.2f, StyleImageExposure);
    dark->setBoolValue(true, StyleImageInvert);
    const auto first = makePhoto(f, u"grey"_s, Rect(10, 10, 40, 40), bright);
    auto second = makeModelObject<Image>(uuidOf(u"grey"_s), Rect(10, 10, 40, 40), g.sheet.get(), dark);
    g.sheet->addElement(second);
    second->setHorizontallyFlipped(true);
    // The reference renders are made one after the other before any thread starts. An image of 60
    // x 60 is enough, as the photos end at 50.
    const QImage firstAlone = render(*first, 60, 60);
    const QImage secondAlone = render(*second, 60, 60);
    // If both looked the same, a thread that picked up the other photo's values would still match
    // its reference and the test would prove nothing.
    ASSERT_NE(firstAlone, secondAlone);

    // Atomic because both threads may count at the same time. The threads only count, and the one
    // expectation is made on the main thread afterwards.
    std::atomic<int> mismatches{0};
    // Each thread draws 25 times and compares whole images exactly, without tolerance, so a single
    // differing pixel counts as a mismatch.
    const auto run = [&](Image& photo, const QImage& expected) {
        for (int i = 0; i < 25; ++i)
            if (render(photo, 60, 60) != expected)
                ++mismatches;
    };
    // std::thread copies its arguments, so std::ref is needed to pass the photo itself to the
    // Image& parameter, and std::cref saves copying the reference image.
    std::thread a(run, std::ref(*first), std::cref(firstAlone));
    std::thread b(run, std::ref(*second), std::cref(secondAlone));
    // Both threads use the local photos, images and counter by reference. They have to be joined
    // before the counter is read and before those locals go away.
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}
