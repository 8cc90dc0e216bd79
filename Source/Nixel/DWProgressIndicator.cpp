#include "Nixel/DWProgressIndicator.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

DWProgressIndicator::DWProgressIndicator(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

DWProgressIndicator::~DWProgressIndicator() = default;

void DWProgressIndicator::setIndeterminate(bool indeterminate)
{
    if (_indeterminate == indeterminate)
        return;
    _indeterminate = indeterminate;
    // A determinate indicator shows its value and needs no refreshing.
    if (!_indeterminate && _refreshTimer)
        _refreshTimer->stop();
    else if (_indeterminate && _animating)
        startAnimation();
    update();
}

void DWProgressIndicator::setRange(double minValue, double maxValue)
{
    if (!std::isfinite(minValue) || !std::isfinite(maxValue) || maxValue < minValue)
        return;
    _minValue = minValue;
    _maxValue = maxValue;
    _value = std::clamp(_value, _minValue, _maxValue);
    update();
}

void DWProgressIndicator::setDoubleValue(double value)
{
    if (!std::isfinite(value))
        return;
    _value = std::clamp(value, _minValue, _maxValue);
    update();
}

void DWProgressIndicator::setDisplayedWhenStopped(bool displayed)
{
    _displayedWhenStopped = displayed;
    update();
}

void DWProgressIndicator::startAnimation()
{
    _animating = true;
    update();
    if (!_indeterminate)
        return;
    if (!_refreshTimer) {
        _refreshTimer = new QTimer(this);
        _refreshTimer->setInterval(kRefreshInterval);
        connect(_refreshTimer, &QTimer::timeout, this, &DWProgressIndicator::forceDisplay);
    }
    // (Re)started: the next refresh comes one interval from now.
    _refreshTimer->start();
}

void DWProgressIndicator::stopAnimation()
{
    if (_refreshTimer)
        _refreshTimer->stop();
    _animating = false;
    update();
}

void DWProgressIndicator::forceDisplay()
{
    _phase = (_phase + 1) % kSpokeCount;
    update();
}

QSize DWProgressIndicator::sizeHint() const
{
    return _indeterminate ? QSize(32, 32) : QSize(160, 12);
}

void DWProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!_indeterminate) {
        const double span = _maxValue - _minValue;
        const double fraction = span > 0 ? (_value - _minValue) / span : 0;
        painter.setPen(QPen(ink, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, 3, 3);
        QRectF filled = area.adjusted(2, 2, -2, -2);
        filled.setWidth(filled.width() * fraction);
        painter.fillRect(filled, palette().color(QPalette::Highlight));
        return;
    }
    if (!_animating && !_displayedWhenStopped)
        return;
    const double side = std::min(area.width(), area.height());
    if (side < 4)
        return;
    painter.translate(area.center());
    const double outer = side / 2;
    const double inner = outer * 0.45;
    QPen pen(ink, std::max(1.5, side / 12), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokeCount; ++i) {
        // The bright spoke is the phase; the ones behind it fade out.
        const int behind = (_phase - i + kSpokeCount) % kSpokeCount;
        QColor color = ink;
        color.setAlphaF(_animating ? float(1.0 - 0.8 * behind / (kSpokeCount - 1)) : 0.3f);
        pen.setColor(color);
        painter.setPen(pen);
        const double angle = 2 * M_PI * i / kSpokeCount;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(direction * inner, direction * (outer - pen.widthF() / 2));
    }
}
