#include "Palettes/StyleCarrousel.h"

#include "Foundation/DWImage.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Compositing.h"

#include <QPainter>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The size the artwork is drawn at, for the layout when the picture cannot be read.
constexpr Size kDesignedHandleSize{22, 22};
constexpr float kHighlightOpacity = 0.2f;

struct HandlePictures
{
    Size size = kDesignedHandleSize;
    QImage plain;
    // The plain picture with itself drawn over it once more plus-darker at 0.2. Made once
    // here, so that any target (a window has no pixels to read back) shows the same darkening;
    // the handle is opaque but for its rim, where the background would hardly change the result.
    QImage highlighted;
};

// Read once; a missing picture is reported once and stays missing.
const HandlePictures& handlePictures()
{
    static const HandlePictures pictures = [] {
        HandlePictures made;
        const std::shared_ptr<DWImage> image = DWImage::imageNamed(u"handle_stylechooser"_s);
        if (!image) {
            logFailure(u"StyleCarrousel: the handle picture \"handle_stylechooser\" is missing"_s);
            return made;
        }
        // Interface artwork: one pixel is one point, whatever resolution the file names.
        made.plain = image->CGImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (made.plain.isNull()) {
            logFailure(u"StyleCarrousel: the handle picture \"handle_stylechooser\" cannot be read"_s);
            return made;
        }
        made.size = Size(float(made.plain.width()), float(made.plain.height()));
        QImage layer(made.plain.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter painter(&layer);
            painter.setOpacity(qreal(kHighlightOpacity));
            painter.drawImage(0, 0, made.plain);
        }
        made.highlighted = made.plain;
        compositePlusDarker(made.highlighted, layer);
        return made;
    }();
    return pictures;
}

}  // namespace

Size StyleCarrousel::handleSize()
{
    return handlePictures().size;
}

void StyleCarrousel::drawHandleInRect(QPainter& painter, const Rect& rect, bool highlight, Size highlightOffset)
{
    const HandlePictures& pictures = handlePictures();
    const QImage& picture = highlight ? pictures.highlighted : pictures.plain;
    if (picture.isNull() || IsEmptyRect(rect))
        return;
    const float dx = highlight ? std::max(0.0f, highlightOffset.width) : 0.0f;
    const float dy = highlight ? std::max(0.0f, highlightOffset.height) : 0.0f;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(OffsetRect(rect, dx, dy).toQRectF(), picture);
    painter.restore();
}

void StyleCarrousel::drawHandleInRect(QPainter& painter, const Rect& rect, bool highlight)
{
    drawHandleInRect(painter, rect, highlight, Size(0, 2));
}
