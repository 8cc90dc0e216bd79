/*
 * Keeps a list of segments and turns mouse and key input into a choice among them. Painting and
 * hit testing both take their rectangles from segmentFrameForSegment(), which builds on
 * layoutWidth(), so what is drawn and what is clicked agree. A press sets the pressed and tracked
 * segments, moves update the tracked one, and a release over the same segment goes to _choose(),
 * as does a key press on the focused segment. _choose() is where the tracking mode decides whether
 * the selection changes.
 */
#include "Kit/DWSegmentedControl.h"

#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"
#include "Kit/KitStyle.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr qreal kCornerRadius = 4.0;
constexpr int kControlHeight = 24;
constexpr int kLabelPadding = 12;
} // namespace

DWSegmentedControl::DWSegmentedControl(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DWSegmentedControl::setSegmentCount(int count)
{
    // A negative count is taken as 0. Segments that remain keep their settings and new ones start
    // with the defaults. A selection that falls off the end is dropped without
    // selectedSegmentChanged, and a press in progress is cancelled.
    _segments.resize(std::size_t(std::max(0, count)));
    if (!_valid(_selected))
        _selected = -1;
    _pressed = _tracked = -1;
    _focused = std::clamp(_focused, 0, std::max(0, segmentCount() - 1));
    updateGeometry();
    update();
}

QString DWSegmentedControl::label(int segment) const
{
    return _valid(segment) ? _segments[std::size_t(segment)].label : QString();
}

void DWSegmentedControl::setLabel(int segment, const QString& label)
{
    if (!_valid(segment))
        return;
    _segments[std::size_t(segment)].label = label;
    updateGeometry();
    update();
}

QIcon DWSegmentedControl::image(int segment) const
{
    return _valid(segment) ? _segments[std::size_t(segment)].image : QIcon();
}

void DWSegmentedControl::setImage(int segment, const QIcon& image)
{
    if (!_valid(segment))
        return;
    _segments[std::size_t(segment)].image = image;
    // No updateGeometry() here, because sizeHint() does not take images into account.
    update();
}

qreal DWSegmentedControl::width(int segment) const
{
    return _valid(segment) ? _segments[std::size_t(segment)].width : 0;
}

void DWSegmentedControl::setWidth(int segment, qreal width)
{
    // Written as a negated comparison so that NaN is refused along with negative widths; either
    // would spoil the sums in layoutWidth().
    if (!_valid(segment) || !(width >= 0) || !std::isfinite(width))
        return;
    _segments[std::size_t(segment)].width = width;
    updateGeometry();
    update();
}

bool DWSegmentedControl::isSegmentEnabled(int segment) const
{
    return _valid(segment) && _segments[std::size_t(segment)].enabled;
}

void DWSegmentedControl::setSegmentEnabled(int segment, bool enabled)
{
    if (!_valid(segment))
        return;
    _segments[std::size_t(segment)].enabled = enabled;
    update();
}

void DWSegmentedControl::setSelectedSegment(int segment)
{
    // An invalid index clears the selection. Selecting what is already selected stops here, so no
    // signal is sent. Disabled segments are not refused, since only user input checks for them.
    const int selected = _valid(segment) ? segment : -1;
    if (selected == _selected)
        return;
    _selected = selected;
    if (selected >= 0)
        _focused = selected;
    update();
    emit selectedSegmentChanged(_selected);
}

qreal DWSegmentedControl::layoutWidth(int segment, qreal frameWidth) const
{
    if (!_valid(segment))
        return 0;
    if (_segments[std::size_t(segment)].width > 0)
        return _segments[std::size_t(segment)].width;
    // In a frame 200 wide with segment widths 50, 0 and 0, the fixed sum is 50 and the two others
    // get 75 each. When the fixed widths use up the frame, the sharing segments get 0.
    qreal fixed = 0;
    int shared = 0;
    for (const Segment& s : _segments) {
        fixed += s.width;
        shared += s.width > 0 ? 0 : 1;
    }
    return shared > 0 ? std::max<qreal>(0, frameWidth - fixed) / shared : 0;
}

QRectF DWSegmentedControl::segmentFrameForSegment(int segment, const QRectF& frame) const
{
    if (!_valid(segment))
        return {};
    // With three equal segments in a frame at x 1 and 198 wide, the first spans 1 to 69, the
    // second 69 to 135, and the last starts at 135. The last is given the whole frame width, so it
    // ends beyond the frame and callers have to clip or cut it.
    qreal x = frame.x();
    for (int i = 0; i < segment; ++i)
        x += layoutWidth(i, frame.width());
    qreal w = segment == segmentCount() - 1 ? frame.width() : layoutWidth(segment, frame.width());
    if (segment == 0)
        w += 2;
    else
        x += 2;
    return QRectF(x, frame.y(), w, frame.height());
}

int DWSegmentedControl::segmentAt(const QPointF& point) const
{
    if (!rect().contains(point.toPoint()))
        return -1;
    const QRectF inset = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The last segment's rectangle runs past the end; earlier ones win where they overlap.
    for (int i = 0; i < segmentCount(); ++i) {
        const QRectF r = segmentFrameForSegment(i, inset);
        if (point.x() >= r.left() && point.x() < r.right())
            return i;
    }
    // The inset leaves a one-point strip at the left edge that no segment covers; it counts as the
    // first segment. At the right edge the last segment's overrun does the same.
    return point.x() < inset.left() && segmentCount() > 0 ? 0 : -1;
}

void DWSegmentedControl::drawWithFrame(QPainter& painter, const QRectF& frame) const
{
    const QPainterPath outline = Kit::roundedOutline(frame, kCornerRadius);
    if (outline.isEmpty())
        return;
    const QRectF inset = frame.adjusted(1, 1, -1, -1);
    Kit::fillVeil(painter, outline, Kit::ancestorColor(this).toQColor());
    Kit::drawGradient(painter, outline, KitGradients::segmentedBezel(), 90);
    // The whole outline is filled under a clip to the segment, so end segments keep the rounded
    // corners. A selected segment that is being pressed gets both veils.
    const auto veil = [&](int segment, qreal alpha) {
        painter.save();
        painter.setClipRect(segmentFrameForSegment(segment, inset));
        Kit::fillVeil(painter, outline, Kit::black(alpha));
        painter.restore();
    };
    if (_valid(_selected))
        veil(_selected, 0.3);
    if (_valid(_tracked))
        veil(_tracked, 0.5);
    Kit::strokeOutline(painter, outline);
    // Dividers after every segment but the last.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
    // The 2 matches the shift in segmentFrameForSegment(), so each line falls on the left edge of
    // the next segment.
    qreal x = inset.x() + 2;
    for (int i = 0; i + 1 < segmentCount(); ++i) {
        x += layoutWidth(i, inset.width());
        painter.drawLine(QLineF(x, inset.y(), x, inset.bottom()));
    }
    painter.restore();
    const bool enabled = isEnabled();
    if (!enabled)
        Kit::fillVeil(painter, outline, Kit::white(0.1));
    // Labels and images, centred in their segments.
    painter.save();
    painter.setClipPath(outline);
    painter.setFont(font());
    for (int i = 0; i < segmentCount(); ++i) {
        const Segment& s = _segments[std::size_t(i)];
        QRectF r = segmentFrameForSegment(i, inset);
        if (i == segmentCount() - 1)
            r.setRight(inset.right());
        const bool on = enabled && s.enabled;
        if (!s.image.isNull()) {
            // The icon may take the segment's height less 4, and its position is rounded to whole
            // coordinates.
            const QSize size = s.image.actualSize(QSize(int(r.height()) - 4, int(r.height()) - 4));
            const QPointF at(std::round(r.center().x() - size.width() / 2.0), std::round(r.center().y() - size.height() / 2.0));
            painter.setOpacity(on ? 1.0 : 0.5);
            painter.drawPixmap(at, s.image.pixmap(size, devicePixelRatioF(), on ? QIcon::Normal : QIcon::Disabled));
            painter.setOpacity(1.0);
        }
        if (!s.label.isEmpty()) {
            painter.setPen(on ? QColor(Qt::white) : Kit::white(0.5));
            painter.drawText(r, Qt::AlignCenter, s.label);
        }
    }
    if (hasFocus() && _valid(_focused)) {
        QRectF r = segmentFrameForSegment(_focused, inset);
        r.setRight(std::min(r.right(), inset.right()));
        QPainterPath ring;
        ring.addRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
        drawKitFocusRing(painter, ring, palette());
    }
    painter.restore();
}

QSize DWSegmentedControl::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Segments without a fixed width ask for their label plus 12 on each side, but at least 24: a
    // label 30 wide gives 54, an empty one 24.
    qreal total = 2;
    for (const Segment& s : _segments) {
        const qreal natural = std::max<qreal>(metrics.horizontalAdvance(s.label) + 2 * kLabelPadding, kControlHeight);
        total += s.width > 0 ? s.width : natural;
    }
    return QSize(int(std::ceil(total)) + 2, std::max(kControlHeight, int(std::ceil(metrics.height())) + 6));
}

QSize DWSegmentedControl::minimumSizeHint() const
{
    return QSize(segmentCount() * 12 + 4, sizeHint().height());
}

void DWSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawWithFrame(painter, QRectF(rect()));
}

void DWSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int segment = segmentAt(event->position());
    // Outside all segments the index is -1, which also counts as not enabled, so such a press
    // starts nothing.
    _pressed = isSegmentEnabled(segment) ? segment : -1;
    _tracked = _pressed;
    update();
}

void DWSegmentedControl::mouseMoveEvent(QMouseEvent* event)
{
    if (_pressed < 0)
        return;
    // Leaving the pressed segment lifts its veil but keeps the press, so coming back shows it
    // again.
    const int tracked = segmentAt(event->position()) == _pressed ? _pressed : -1;
    if (tracked != _tracked) {
        _tracked = tracked;
        update();
    }
}

void DWSegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || _pressed < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int released = segmentAt(event->position()) == _pressed ? _pressed : -1;
    // Cleared before _choose(), so that slots connected to its signals find no press in progress.
    _pressed = _tracked = -1;
    update();
    if (released >= 0)
        _choose(released);
}

void DWSegmentedControl::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step != 0 && segmentCount() > 0) {
        // The arrows move only the focus and stop at both ends. They can rest on a disabled
        // segment, where space and return choose nothing and go on to QWidget.
        _focused = std::clamp(_focused + step, 0, segmentCount() - 1);
        update();
        return;
    }
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && isSegmentEnabled(_focused)) {
        _choose(_focused);
        return;
    }
    QWidget::keyPressEvent(event);
}

void DWSegmentedControl::focusInEvent(QFocusEvent* event)
{
    // Keyboard movement starts from the selection whenever focus arrives; without one, the former
    // focused segment stays.
    if (_valid(_selected))
        _focused = _selected;
    update();
    QWidget::focusInEvent(event);
}

void DWSegmentedControl::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void DWSegmentedControl::_choose(int segment)
{
    _focused = segment;
    // selectedSegmentChanged comes before activated. Choosing the selected segment again sends
    // only activated, as momentary mode does for every choice.
    if (_trackingMode == TrackingMode::SelectOne)
        setSelectedSegment(segment);
    emit activated(segment);
}
