/*
 * Keeps one page's view, picture and state for the tab strip, which calls drawLabel while
 * painting.
 */
#include "Kit/DWTabViewItem.h"

#include "Kit/DWTabView.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

DWTabViewItem::DWTabViewItem(QWidget* view, QObject* parent) : QObject(parent), _view(view)
{
}

void DWTabViewItem::setImage(const QImage& image)
{
    _image = image;
    // Null until the item is added to a tab view, and again once that is destroyed.
    if (_tabView)
        _tabView->update();
}

void DWTabViewItem::drawLabel(QPainter& painter, const QRectF& tabRect) const
{
    if (_image.isNull())
        return;
    const QRectF area = tabRect.adjusted(10, 5, -10, -5);
    // Sizes in points: a 40 × 40 pixel image with ratio 2 exactly fills the 20 × 20 area of a 40 ×
    // 30 tab.
    const QSizeF size = _image.deviceIndependentSize();
    const QPointF at(std::round(area.center().x() - size.width() / 2), std::round(area.center().y() - size.height() / 2));
    painter.drawImage(at, _image);
}

QRect DWTabViewItem::usedFrame() const
{
    QRect used;
    if (!_view)
        return used;
    // Direct children only, since deeper widgets' geometry is relative to their own parents.
    for (QWidget* child : _view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        used = used.united(child->geometry());
    return used;
}
