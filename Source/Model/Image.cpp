#include "Model/Image.h"

#include "Foundation/DrawingContext.h"
#include "Foundation/Object+DWAdditions.h"
#include "Model/Comic.h"
#include "Model/ElementContext.h"
#include "Model/ScriptableObject.h"
#include "Nixel/FilterImage+DWAdditions.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Imaging/RenderContext.h"
#include "Styles/ImageFilterResource.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

const QString Image::DefaultImageID = u"image-default"_s;
const QString Image::MissingImageName = u"question-mark"_s;

namespace {

const QString ImageIDCodingKey = u"_imageID"_s;
const QString ImageURLCodingKey = u"_imageURL"_s;
const QString HorizontallyFlippedCodingKey = u"_horizontallyFlipped"_s;
const QString VerticallyFlippedCodingKey = u"_verticallyFlipped"_s;
const QString PanelizableCodingKey = u"_panelizable"_s;
const QString WantsPopOutCodingKey = u"_wantsPopOut"_s;
const QString PopOutModeCodingKey = u"_popOutMode"_s;
const QString ImageResourceType = u"image"_s;
const QString FilterResourceType = u"filter"_s;

// Pictures are shared by every element naming them, on every drawing thread. The pop-out
// settings an element sets on its picture and the drawing that reads them form one unit under
// the lock of that picture (one of many locks, chosen by the picture's address: a photo drawn
// by a sheet's background render holds its lock a while, and the canvas drawing another photo
// should seldom find the same one).
std::mutex& lockForPicture(const DWImage* picture)
{
    static std::array<std::mutex, 256> locks;
    // The low four bits are dropped because they hardly differ between allocated objects: 0x1230
    // gives lock 35 and 0x1240 gives lock 36. Two pictures may still share a lock, so a thread
    // must not hold the locks of two pictures at once.
    return locks[(quintptr(picture) >> 4) % locks.size()];
}

// The stand-in for a picture that cannot be found; made once, shared, never changed but for
// the pop-out settings, which are set under its lock like any picture's.
std::shared_ptr<DWImage> missingPicture()
{
    // A failed load is kept as null as well, so the failure is logged once and image() can then
    // return null; its callers check for that.
    static const std::shared_ptr<DWImage> picture = [] {
        std::shared_ptr<DWImage> loaded = DWImage::imageNamed(Image::MissingImageName);
        if (!loaded)
            logFailure(u"Image: the application picture \"%1\" is missing"_s.arg(Image::MissingImageName));
        return loaded;
    }();
    return picture;
}

bool hasPicture(const std::shared_ptr<DWImage>& picture)
{
    return picture && picture->imageRep() && !picture->imageRep()->isEmpty();
}

}  // namespace

// ============================================================================================
// Class values
// ============================================================================================

QStringList Image::requiredStyleFragments()
{
    return Element::requiredStyleFragments() << StyleFragmentShadow << StyleFragmentStroke << StyleFragmentThreeD
                                             << StyleFragmentComposite << StyleFragmentReflection
                                             << StyleFragmentImage << StyleFragmentShape;
}

void Image::adjustDefaultValuesInStyle(StyleDef& style)
{
    // The base defaults come first, so fill, stroke and shadow end up off whatever the base chose.
    Element::adjustDefaultValuesInStyle(style);
    style.setBoolValue(false, StyleFillEnabled);
    style.setBoolValue(false, StyleStrokeEnabled);
    style.setBoolValue(false, StyleShadowEnabled);
}

// ============================================================================================
// Construction and coding
// ============================================================================================

Image::Image(Comic* comic, const QString& imageID, const Rect& frame, ElementContext* context,
             const std::shared_ptr<StyleDef>& style)
    : Element(comic, frame, context, style)
{
    _initImage(imageID);
}

Image::Image(const QString& imageID, const Rect& frame, ElementContext* context,
             const std::shared_ptr<StyleDef>& style)
    : Element(frame, context, style)
{
    _initImage(imageID);
}

Image::Image(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style)
    : Image(DefaultImageID, frame, context, style)
{
}

void Image::_initImage(const QString& imageID)
{
    _imageID = imageID;
    // Written without the lock: during construction no other thread can hold this element yet.
    _image = ResourcesManager::sharedResourcesManager().imageForResourceUUID(imageID);
    _panelizable = true;
    setMaintainAspectRatio(true);
    setInitialized(true);
    // Comes last because it compares the picture just fetched with the frame.
    _updateSizeAndRatio();
}

Image::Image(Coder& coder) : Element(coder)
{
    _imageID = coder.decodeStringForKey(ImageIDCodingKey);
    _horizontallyFlipped = coder.decodeBoolForKey(HorizontallyFlippedCodingKey);
    _verticallyFlipped = coder.decodeBoolForKey(VerticallyFlippedCodingKey);
    // A missing key means true, the same default that _initImage() gives a new element.
    _panelizable = coder.containsValueForKey(PanelizableCodingKey) ? coder.decodeBoolForKey(PanelizableCodingKey)
                                                                    : true;
    if (coder.containsValueForKey(WantsPopOutCodingKey))
        setWantsPopOut(coder.decodeBoolForKey(WantsPopOutCodingKey));
    // Without the key the mode is 0. The field is set directly, with no change announced while
    // reading.
    _popOutMode = coder.containsValueForKey(PopOutModeCodingKey) ? coder.decodeInt32ForKey(PopOutModeCodingKey) : 0;
    // The address may be stored as a URL or as plain text; a value of another type leaves
    // _imageURL as it was.
    if (coder.containsValueForKey(ImageURLCodingKey)) {
        const QVariant url = coder.decodeValueForKey(ImageURLCodingKey);
        if (url.metaType() == QMetaType::fromType<QUrl>())
            _imageURL = url.toUrl();
        else if (url.metaType() == QMetaType::fromType<QString>())
            _imageURL = QUrl(url.toString());
    }
    setInitialized(true);
    // The two flags are not stored in the document; they are worked out here from the ID and frame
    // just read.
    _updateSizeAndRatio();
}

Image::~Image() = default;

void Image::encodeWithCoder(Coder& coder) const
{
    Element::encodeWithCoder(coder);
    // Read once through the locked getter, so the ID written and the file address looked up below
    // belong to the same picture.
    const QString uuid = imageID();
    // A null ID is written as a null value, which keeps it apart from an empty string.
    coder.encodeValue(uuid.isNull() ? QVariant() : QVariant(uuid), ImageIDCodingKey);
    coder.encodeBool(_horizontallyFlipped, HorizontallyFlippedCodingKey);
    coder.encodeBool(_verticallyFlipped, VerticallyFlippedCodingKey);
    coder.encodeBool(_panelizable, PanelizableCodingKey);
    coder.encodeBool(wantsPopOut(), WantsPopOutCodingKey);
    coder.encodeInt32(_popOutMode, PopOutModeCodingKey);
    // Only copies name the file: a document that receives one finds the picture through it.
    if (coder.isWritingCopy()) {
        const QUrl url = ResourcesManager::sharedResourcesManager().resourceURLForResourceUUID(uuid, ImageResourceType);
        // A picture for which the manager has no valid address is written without the key, and the
        // decoder accepts that.
        if (url.isValid())
            coder.encodeValue(QVariant(url), ImageURLCodingKey);
    }
}

void Image::clean()
{
    if (isClean())
        return;
    {
        // Drawing threads read _image under this lock. It is released before the base class cleans
        // up, so nothing called there can wait on it.
        std::lock_guard lock(_imageLock);
        _image.reset();
    }
    Element::clean();
}

// ============================================================================================
// Kind
// ============================================================================================

QString Image::typeName() const
{
    return u"Image"_s;
}

bool Image::panelizable() const
{
    return _panelizable;
}

void Image::setPanelizable(bool panelizable)
{
    PropertyChange change(this, u"panelizable"_s);
    _panelizable = panelizable;
}

QStringList Image::styleFragments() const
{
    QStringList fragments = Element::styleFragments();
    const std::shared_ptr<DWImage> picture = image();
    // Vector pictures skip the filters when drawn, so the fragment with the image adjustments does
    // not apply to them.
    if (picture && picture->isVector())
        fragments.removeAll(StyleFragmentImage);
    return fragments;
}

QString Image::resourceTypeForKey(const QString& key) const
{
    if (key == StyleImageFilterID)
        return FilterResourceType;
    return Element::resourceTypeForKey(key);
}

QStringList Image::keyPathsForValuesAffectingValueForKey(const QString& key) const
{
    // canPopOut is computed from the picture, so a new ID can change it without its own setter
    // being called.
    if (key == u"canPopOut"_s)
        return {u"imageID"_s};
    return Element::keyPathsForValuesAffectingValueForKey(key);
}

bool Image::isUsingImage(const QString& uuid) const
{
    return uuid == imageID();
}

void Image::collectImagesInUse(QSet<QString>& uuids) const
{
    uuids.insert(imageID());
}

// ============================================================================================
// Picture
// ============================================================================================

QString Image::imageID() const
{
    std::lock_guard lock(_imageLock);
    return _imageID;
}

void Image::setImageID(const QString& uuid)
{
    {
        // The change object is made before the lock and destroyed after it, since locals go in
        // reverse order. What it does at either end can therefore call imageID(), which takes the
        // same lock.
        PropertyChange change(this, u"imageID"_s);
        std::lock_guard lock(_imageLock);
        _imageID = uuid;
    }
    // Drops the picture of the old ID; the next _loadImage() fetches the new one. Without this the
    // old picture would stay, because a picture already held is not looked up again.
    setImage(nullptr);
    dirtyContent();
    // Runs after the reset, so the frame is compared with the new picture.
    _updateSizeAndRatio();
}

std::shared_ptr<DWImage> Image::_loadImage() const
{
    std::lock_guard lock(_imageLock);
    // A failed lookup is not remembered: the field stays null and the next call asks again, so a
    // picture that becomes available later is found.
    if (!_image)
        _image = ResourcesManager::sharedResourcesManager().imageForResourceUUID(_imageID);
    return _image;
}

std::shared_ptr<DWImage> Image::image() const
{
    const std::shared_ptr<DWImage> picture = _loadImage();
    if (hasPicture(picture))
        return picture;
    return missingPicture();
}

void Image::setImage(const std::shared_ptr<DWImage>& picture)
{
    std::lock_guard lock(_imageLock);
    _image = picture;
}

bool Image::canPopOut() const
{
    const std::shared_ptr<DWImage> picture = _loadImage();
    return picture && picture->canPopOut();
}

void Image::setPopOutMode(int mode)
{
    if (mode == _popOutMode)
        return;
    {
        // The inner block ends the change before dirtyContent() is called.
        PropertyChange change(this, u"popOutMode"_s);
        _popOutMode = mode;
    }
    dirtyContent();
}

// ============================================================================================
// Size, ratio and mirroring
// ============================================================================================

void Image::setAtOriginalSize(bool flag)
{
    // Records the state and resizes nothing; returnToOriginalSize() is what changes the frame.
    PropertyChange change(this, u"atOriginalSize"_s);
    _atOriginalSize = flag;
}

void Image::setAtOriginalAspectRatio(bool flag)
{
    PropertyChange change(this, u"atOriginalAspectRatio"_s);
    _atOriginalAspectRatio = flag;
}

void Image::setHorizontallyFlipped(bool flipped)
{
    if (flipped == _horizontallyFlipped)
        return;
    {
        PropertyChange change(this, u"horizontallyFlipped"_s);
        _horizontallyFlipped = flipped;
    }
    dirtyContent();
}

void Image::setVerticallyFlipped(bool flipped)
{
    if (flipped == _verticallyFlipped)
        return;
    {
        PropertyChange change(this, u"verticallyFlipped"_s);
        _verticallyFlipped = flipped;
    }
    dirtyContent();
}

void Image::setFrame(const Rect& newFrame)
{
    Element::setFrame(newFrame);
    // The flags are compared after the base class has stored the frame, since frame() is read
    // there.
    _updateSizeAndRatio();
}

void Image::_updateSizeAndRatio()
{
    // Measured by the size its file's header states: reading a document or converting an older
    // one decodes no picture just to measure it. Only a picture without a size (missing, not a
    // picture) is measured as its stand-in, which is what is drawn then.
    std::shared_ptr<DWImage> picture = _loadImage();
    if (!picture || !(picture->size().width > 0 && picture->size().height > 0))
        picture = image();
    bool atSize = true;
    bool atRatio = true;
    if (picture) {
        const Size pictureSize = picture->size();
        const Rect current = frame();
        // Example: a 400 by 300 picture in a 200 by 150 frame is not at its original size, but
        // both ratios are equal, so it is at its original ratio.
        atSize = pictureSize == current.size;
        const double pictureRatio = double(DWCalcAspectRatio(Rect(ZeroPoint, pictureSize)));
        const double frameRatio = double(DWCalcAspectRatio(current));
        // The ratios come from divided floats, so they are compared within a tolerance and not for
        // equality.
        atRatio = std::abs(pictureRatio - frameRatio) < kAspectRatioTolerance;
    }
    // The setters announce a change, so they are called only when the value differs; moving an
    // element without resizing it announces neither.
    if (atSize != _atOriginalSize)
        setAtOriginalSize(atSize);
    if (atRatio != _atOriginalAspectRatio)
        setAtOriginalAspectRatio(atRatio);
}

void Image::returnToOriginalSize()
{
    const std::shared_ptr<DWImage> picture = image();
    if (!picture)
        return;
    const Size size = picture->size();
    const Rect current = frame();
    // Resizes about the centre: a 400 by 300 picture in the frame (100, 100, 200, 100) gets the
    // origin (0, 0), and the centre stays at (200, 150). The override of setFrame() then brings
    // both flags up to date.
    setFrame(Rect(current.origin.x + (current.size.width - size.width) / 2,
                  current.origin.y + (current.size.height - size.height) / 2, size.width, size.height));
    setMaintainAspectRatio(true);
}

void Image::returnToOriginalAspectRatio()
{
    const std::shared_ptr<DWImage> picture = image();
    if (!picture)
        return;
    const Size size = picture->size();
    // A side of length 0 gives no ratio to fit, so the frame stays as it is; the aspect lock below
    // is still switched on.
    if (size.width != 0 && size.height != 0)
        setFrame(DWMakeCenteredRectInRectWithAspectRatio(frame(), size.width / size.height));
    setMaintainAspectRatio(true);
}

// ============================================================================================
// Hit testing
// ============================================================================================

bool Image::containsPointInShape(Point point, float tolerance) const
{
    // The outline test comes first and is the cheaper one; a point it accepts can still be refused
    // by the picture's own pixels.
    if (!Element::containsPointInShape(point, tolerance))
        return false;
    const Point p = convertPoint(point);
    const std::shared_ptr<DWImage> picture = image();
    const std::shared_ptr<DWImageRep> rep = picture ? picture->imageRep() : nullptr;
    // Without pixels to ask, the outline alone decides.
    if (!rep)
        return true;
    const Size pixels = rep->pixelSize();
    const Rect r = frame();
    // A frame or picture without area has no pixel to ask.
    if (r.size.width <= 0 || r.size.height <= 0 || pixels.width < 1 || pixels.height < 1)
        return true;
    // The pixel column and row under the point; a mirrored picture shows its last column (row)
    // at the first one.
    float px = (p.x - r.origin.x) / (r.size.width / pixels.width);
    float py = (p.y - r.origin.y) / (r.size.height / pixels.height);
    // The tolerance lets points just outside the frame through, and the far edge itself gives one
    // column too many, so both are pulled to the nearest real pixel. Example: 100 pixels across a
    // frame 200 wide at x 10; the point x 35 falls at 12.5, thus column 12, while x 210 gives 100
    // and is held at 99.
    px = std::clamp(std::floor(px), 0.0f, pixels.width - 1);
    py = std::clamp(std::floor(py), 0.0f, pixels.height - 1);
    // Mirroring changes the drawing and not the stored pixels, so the column is counted from the
    // other side: column 12 of 100 becomes 87.
    if (_horizontallyFlipped)
        px = pixels.width - 1 - px;
    if (_verticallyFlipped)
        py = pixels.height - 1 - py;
    // The half steps ask at the pixel's centre, away from the border with its neighbours.
    return rep->pointIsInside(Point(px + 0.5f, py + 0.5f));
}

// ============================================================================================
// Drawing
// ============================================================================================

void Image::drawCachableAspects(QPainter& painter)
{
    drawElementUsingPopOut(painter, false);
}

void Image::drawElementPopOut(QPainter& painter)
{
    drawElementUsingPopOut(painter, true);
}

Rect Image::_alignedTarget(const QPainter& painter) const
{
    const Rect r = frame();
    // On screen the target is fitted to device pixels, which avoids half-covered edge pixels;
    // printing and other output take the rounded frame at the end.
    if (PaintingState::isDrawingToScreen(painter) && !DrawingContext::sharedDrawingContext()->printing()) {
        const QTransform device = painter.deviceTransform();
        // Only an unturned device space has pixel edges along the frame's.
        if (device.type() <= QTransform::TxScale && device.isInvertible() && r.size.width > 0 && r.size.height > 0) {
            const QRectF mapped = device.mapRect(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height));
            // Rounds outwards, so the target never gets smaller than the frame. Example: at a
            // scale of 2, an extent from 10.3 to 20.3 maps to 20.6 to 40.6, widens to 20 to 41 and
            // comes back as 10 to 20.5.
            const QRectF integral(QPointF(std::floor(mapped.left()), std::floor(mapped.top())),
                                  QPointF(std::ceil(mapped.right()), std::ceil(mapped.bottom())));
            const QRectF back = device.inverted().mapRect(integral);
            return Rect(float(back.x()), float(back.y()), float(back.width()), float(back.height()));
        }
    }
    return DWRoundRect(r);
}

void Image::drawElementUsingPopOut(QPainter& painter, bool popOut)
{
    const std::shared_ptr<DWImage> picture = image();
    if (!picture)
        return;
    // The effect, the fill and the stroke at the end belong to the normal pass; the pop-out pass
    // draws the picture alone, so they are not painted twice.
    if (!popOut) {
        draw3DEffect(painter);
        drawFill(painter);
    }
    const Rect target = _alignedTarget(painter);
    painter.save();
    // Set before the mirroring below, so the outline itself is not mirrored. The fill is already
    // down and the stroke comes after restore(), so this clip touches neither.
    painter.setClipPath(_outlinePath().toQPainterPath(), Qt::IntersectClip);

    // The look and its values, read through the style so overrides win. The values travel with
    // the call: the resource is shared by every element that names it.
    std::shared_ptr<ImageFilterResource> filter;
    ImageFilterSettings settings;
    bool filtering = false;
    if (!picture->isVector()) {
        ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
        filter = registry.filterForResourceUUID(valueForKey(StyleImageFilterID).toString());
        settings.invert = boolValueForKey(StyleImageInvert);
        settings.exposure = floatValueForKey(StyleImageExposure);
        settings.brightness = floatValueForKey(StyleImageBrightness);
        settings.sharpness = floatValueForKey(StyleImageSharpness);
        settings.contrast = floatValueForKey(StyleImageContrast);
        settings.saturation = floatValueForKey(StyleImageSaturation);
        // A tint is set only when colouring is on; a stored value that is no colour counts as
        // black.
        if (boolValueForKey(StyleImageColorize)) {
            const QVariant tint = valueForKey(StyleImageColor);
            settings.color = tint.canConvert<Color>() ? tint.value<Color>() : Color::blackColor();
        }
        // Mirroring alone draws directly; the adjustments or a look need the filters.
        filtering = !settings.isNeutral() || filter != registry.filterForResourceUUID(QString());
        // The imaging engine's pictures already show upright in this painter: only a mirrored
        // photo is flipped.
        settings.flipped = _verticallyFlipped;
        // Both flips are filled in after the choice to filter is made, so mirroring cannot bring
        // the filters in by itself.
        settings.horizontallyFlipped = _horizontallyFlipped;
    }

    {
        std::lock_guard pictureLock(lockForPicture(picture.get()));
        // The picture may still carry the values of the element that drew it last, so they are set
        // before each drawing, under the same lock as the drawing.
        picture->setWantsPopOut(wantsPopOut());
        picture->setPopOutMode(_popOutMode);
        // When filtering is wanted but no filter was found, the picture is drawn directly, without
        // the adjustments.
        if (filtering && filter) {
            const Comic* owner = comic();
            const Size points = frame().size;
            const Size scaled = owner ? owner->convertSizeUsingEffectiveDPI(points) : points;
            // Rounded up, so a fraction of a pixel still gets a whole one: 100.2 becomes 101 and
            // 0.3 becomes 1. An element without a comic is rendered at one pixel per point.
            const Size pixels(std::ceil(scaled.width), std::ceil(scaled.height));
            if (pixels.width > 0 && pixels.height > 0) {
                const FilterImage source =
                    popOut ? picture->CIPopOutImageWithSize(pixels) : picture->CIImageWithSize(pixels);
                if (!source.isNull()) {
                    FilterImage result = filter->filteredImage(source, settings);
                    // Filters that sample beyond the edges leave no transparent border.
                    if (!DrawingContext::sharedDrawingContext()->printing())
                        result = imageWithAffineClamp(result);
                    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                    // The source rectangle picks out the picture's own pixels, so an image
                    // extended past its edges by the clamp is cut back to them and scaled to the
                    // target.
                    RenderContext().drawImage(painter, result, target, Rect(ZeroPoint, pixels));
                }
            }
        } else {
            if (_verticallyFlipped || _horizontallyFlipped) {
                const float cx = target.origin.x + target.size.width / 2;
                const float cy = target.origin.y + target.size.height / 2;
                QTransform mirror;
                // Mirrors about the target's centre, so the picture stays in place. Points pass
                // through the steps from last to first: with the centre at 50, x 20 becomes -30,
                // then 30, then 80.
                mirror.translate(qreal(cx), qreal(cy));
                mirror.scale(_horizontallyFlipped ? -1 : 1, _verticallyFlipped ? -1 : 1);
                mirror.translate(qreal(-cx), qreal(-cy));
                painter.setTransform(mirror, true);
            }
            if (popOut)
                picture->drawPopOutInRect(painter, target, CompositingOperation::SourceOver, 1.0f);
            else
                picture->drawInRect(painter, target, CompositingOperation::SourceOver, 1.0f);
        }
    }

    // Takes back the clip, the mirroring and the composition mode together. The stroke follows it
    // because the clip would cut off whatever the stroke paints outside the outline.
    painter.restore();
    if (!popOut)
        drawStroke(painter);
}

REGISTER_MODEL_CLASS(Image);
REGISTER_STYLE_CLASS(Image);
