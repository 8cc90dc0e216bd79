/*
 * Paints a picture centred over a rounded, shaded well. setObjectValue turns a variant into the
 * stored picture and asks for a repaint; paintEvent then hands the widget's rectangle to
 * drawWithFrame, which lays down background, well, a veil when disabled and last the picture. The
 * icon provider is asked only when a string value arrives, so it has to be set before that call.
 */
#include "Kit/DWImageCell.h"

#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"

#include <QPainter>

DWImageCell::DWImageCell(QWidget* parent) : QWidget(parent)
{
}

void DWImageCell::setObjectValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        _image = _iconProvider ? _iconProvider->iconForImageCellWithID(value.toString()) : QImage();
    else if (value.typeId() == QMetaType::QImage)
        _image = value.value<QImage>();
    else
        _image = QImage();
    update();
}

Color DWImageCell::bgcolorForView(const QWidget* view) const
{
    return Kit::colorFromView(view, Kit::greenFallback());
}

void DWImageCell::drawWithFrame(QPainter& painter, const QRectF& frame) const
{
    // Written as a negated test so that a NaN size is turned away along with zero and negative
    // ones.
    if (!(frame.width() > 0) || !(frame.height() > 0))
        return;
    painter.fillRect(frame, bgcolorForView(this).toQColor());
    const QRectF moved = frame.translated(0.5, 0.5);
    QPainterPath outline;
    const QRectF well = moved.adjusted(1, 1, -1, -1);
    // A frame 2 or less in width or height leaves the outline empty.
    if (well.width() > 0 && well.height() > 0)
        outline.addRoundedRect(well, 3, 3);
    Kit::drawGradient(painter, outline, KitGradients::imageCellBackground(), -90);
    Kit::strokeOutline(painter, outline);
    if (!isEnabled())
        Kit::fillVeil(painter, outline, Kit::white(0.3));
    if (_image.isNull())
        return;
    // The picture may take 3 pt more than the well on every side; a larger one shrinks to it,
    // kept in proportion.
    const QRectF area = moved.adjusted(-3, -3, 3, 3);
    QSizeF size = _image.deviceIndependentSize();
    // With a 40 by 40 frame the area is 46 by 46, so a 92 by 46 picture shrinks to 46 by 23, while
    // a 20 by 20 one keeps its size.
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The area reaches past the frame, so without the clip a large picture would paint outside it.
    painter.setClipRect(frame);
    painter.drawImage(target, _image);
    painter.restore();
}

void DWImageCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawWithFrame(painter, QRectF(rect()));
}
