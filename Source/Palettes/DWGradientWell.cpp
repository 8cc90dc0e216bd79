/*
 * Shows a gradient and links it to the preset palette and the shared panel. Both deliver their
 * choices through gradientChanged, which stores a copy and emits gradientValueChanged; an attached
 * panel listens to that signal to follow changes from elsewhere. The stored gradient is never
 * null, which the drawing relies on.
 */
#include "Palettes/DWGradientWell.h"

#include "Palettes/DWGradientPanel.h"
#include "Palettes/DWGradientsPalette.h"
#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"
#include "Styles/DWGradient.h"
#include "Platform/Geometry/BezierPath.h"

#include <QMouseEvent>
#include <QPainter>

DWGradientWell::DWGradientWell(QWidget* parent)
    : QWidget(parent), _gradient(std::make_shared<DWGradient>())
{
    setFocusPolicy(Qt::TabFocus);
}

DWGradientWell::~DWGradientWell()
{
    // The panel must not go on sending to a well that is gone.
    if (_isActive)
        deactivate();
}

void DWGradientWell::setGradient(const std::shared_ptr<DWGradient>& gradient)
{
    _gradient = gradient ? gradient->copy() : std::make_shared<DWGradient>();
    update();
    emit gradientValueChanged();
}

QVariant DWGradientWell::gradientValue() const
{
    return variantFromObject(_gradient);
}

void DWGradientWell::setGradientValue(const QVariant& value)
{
    setGradient(gradientFromVariant(value));
}

void DWGradientWell::activate()
{
    DWGradientPanel* panel = DWGradientPanel::sharedGradientPanel();
    // Must come first: it deactivates the previous well, which clears the panel's target and
    // action. If this well was already active, it is deactivated too, so the flag is set again
    // below.
    panel->setGradientWell(this);
    panel->setTarget(this);
    panel->setAction([](DWGradientPanel* sender) {
        // The well is looked up through the target instead of being captured, so the action holds
        // no pointer that could dangle.
        if (auto* well = qobject_cast<DWGradientWell*>(sender->target()))
            well->gradientChanged(sender->gradient());
    });
    panel->makeKeyAndOrderFront();
    _isActive = true;
    update();
}

void DWGradientWell::deactivate()
{
    if (!_isActive)
        return;
    // Cleared before the panel is told, because setGradientWell calls deactivate on this well
    // again and that call must return at once.
    _isActive = false;
    if (DWGradientPanel* panel = DWGradientPanel::existingGradientPanel(); panel && panel->target() == this) {
        panel->setGradientWell(nullptr);
        panel->setTarget(nullptr);
        panel->setAction(nullptr);
    }
    update();
}

void DWGradientWell::gradientChanged(const std::shared_ptr<DWGradient>& gradient)
{
    if (gradient)
        setGradient(gradient);
}

void DWGradientWell::beginEditing()
{
    // The palette calls this for each preset dragged over; only the first call opens the edit.
    if (_editing)
        return;
    _editing = true;
    emit editingStarted();
}

void DWGradientWell::endEditing()
{
    if (!_editing)
        return;
    _editing = false;
    emit editingFinished();
}

Color DWGradientWell::bgcolor() const
{
    return Kit::ancestorColor(this, Kit::greenFallback());
}

void DWGradientWell::drawWellInside(QPainter& painter, const QRectF& rect) const
{
    _gradient->fillPath(painter, BezierPath::bezierPathWithRect(Rect(rect)));
}

void DWGradientWell::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), bgcolor().toQColor());
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel shift makes the 1-wide outline cover whole pixels: a width of 44 gives edges
    // at 1.5 and 43.5, so the right line fills 43 to 44.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1).translated(0.5, 0.5);
    const QPainterPath outline = Kit::roundedOutline(r, 1.0);
    Kit::drawGradient(painter, outline, KitGradients::swatchWellBevel(), 90);
    const QRectF inside = r.adjusted(4, 4, -4, -4);
    drawWellInside(painter, inside);
    if (!isEnabled())
        painter.fillRect(inside, QColor::fromRgbF(1, 1, 1, 0.3f));
    Kit::strokeOutline(painter, outline, 1.0, Qt::black);
}

void DWGradientWell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // Getting the palette also selects this well and places the window, so it has to happen before
    // showing.
    DWGradientsPalette::sharedGradientsPaletteForGradientWell(this)->showGradientsPalette();
}
