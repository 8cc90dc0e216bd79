/*
 * Simple picture and colour widgets, and a helper that writes text into a control. The setters
 * store a value and call update, so painting happens later, from the stored value. DWHQImageCell
 * fits its picture in proportion, while DWCGImageView stretches it over the widget without regard
 * to proportion. Only the text helper repaints before it returns.
 */
#include "Kit/DWImageViews.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>

DWHQImageCell::DWHQImageCell(QWidget* parent)
    : QWidget(parent)
{
}

void DWHQImageCell::setImage(const QImage& image)
{
    _image = image;
    update();
}

void DWHQImageCell::drawInterior(QPainter& painter, const QRectF& frame) const
{
    if (_image.isNull() || frame.isEmpty())
        return;
    QSizeF size = _image.size();
    // A 400 by 100 picture in a 200 by 200 frame becomes 200 by 50 and is placed 75 below the top;
    // a smaller one keeps its size.
    if (size.width() > frame.width() || size.height() > frame.height())
        size.scale(frame.size(), Qt::KeepAspectRatio);
    const QRectF target(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, _image);
    painter.restore();
}

void DWHQImageCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawInterior(painter, QRectF(rect()));
}

DWCGImageView::DWCGImageView(QWidget* parent)
    : QWidget(parent)
{
}

void DWCGImageView::setImageRef(const QImage& image)
{
    _image = image;
    update();
}

void DWCGImageView::paintEvent(QPaintEvent*)
{
    if (_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), _image);
}

DWSolidColorView::DWSolidColorView(QWidget* parent)
    : QWidget(parent), _color(Color::colorWithCalibratedRed(1, 0, 0, 1))
{
}

void DWSolidColorView::setColor(const Color& color)
{
    _color = color;
    update();
}

void DWSolidColorView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Filling just the exposed part is enough, as the colour is the same everywhere.
    painter.fillRect(event->rect(), _color.toQColor());
}

namespace Kit {

bool displayStringValue(QWidget* control, const QString& text)
{
    // A null control fails each cast and answers false, so the repaint below is not reached.
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* field = qobject_cast<QLineEdit*>(control))
        field->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else
        return false;
    // Setting the text only schedules a paint; this one happens before the function returns.
    control->repaint();
    return true;
}

} // namespace Kit
