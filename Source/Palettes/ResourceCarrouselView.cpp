/*
 * Shows resources as pictures on a ring and turns mouse and keyboard input into a choice. Each
 * item of _content has a layer at the same index, and RingLayout decides which layers fill the
 * slots. Actions change the page, turn, selection or hover index, then _layoutLayersWithDuration()
 * sets target placements and animates the presented ones towards them; hit tests use the targets,
 * painting the presented ones. A choice goes through _applyResourceForLayer() to the bound object.
 * The delegate supplies the pictures, so it must be set before the content.
 */
#include "Palettes/ResourceCarrouselView.h"

#include "Foundation/DWSound.h"
#include "Foundation/Object+DWAdditions.h"
#include "Palettes/ResourceCarrouselViewDelegate.h"
#include "Platform/Runtime/Object.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

const QString kCurrentResourceBinding = u"currentResource"_s;

std::shared_ptr<DWSound> carrouselSound(const char* name)
{
    return DWSound::soundNamed(QString::fromLatin1(name));
}

std::shared_ptr<DWSound> openSound()
{
    // Looked up on the first call and then shared by all rings. A failed lookup stays null, which
    // is why callers test the pointer.
    static const std::shared_ptr<DWSound> sound = carrouselSound("stylechooser_open");
    return sound;
}

std::shared_ptr<DWSound> closeSound()
{
    static const std::shared_ptr<DWSound> sound = carrouselSound("stylechooser_close");
    return sound;
}

std::shared_ptr<DWSound> flipSound()
{
    static const std::shared_ptr<DWSound> sound = carrouselSound("stylechooser_flip");
    return sound;
}

std::shared_ptr<DWSound> nextSound()
{
    static const std::shared_ptr<DWSound> sound = carrouselSound("stylechooser_next");
    return sound;
}

// Holding Shift as a move starts slows it down tenfold.
int slowedWithShift(int milliseconds)
{
    // A move of 200 ms takes 2000 ms with Shift. The keyboard is asked directly because layouts
    // also start from timers and calls that carry no event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) ? milliseconds * 10 : milliseconds;
}

bool sameItem(const QVariant& a, const QVariant& b)
{
    // Objects are matched by identity, so two equal but separate objects differ; plain values such
    // as uuid strings are matched by value.
    if (variantHoldsObjectType(a) || variantHoldsObjectType(b))
        return objectFromVariant(a) == objectFromVariant(b);
    return a == b;
}

}  // namespace

ResourceCarrouselView::ResourceCarrouselView(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"carrouselView"_s);
    // Without a focus policy that takes keyboard focus, clicking the ring would not give it the
    // arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);

    _layoutAnimation = new QVariantAnimation(this);
    _layoutAnimation->setStartValue(0.0);
    _layoutAnimation->setEndValue(1.0);
    _layoutAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(_layoutAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const float t = value.toFloat();
        // Every frame is computed from the fixed start and the target, not from the previous
        // frame, so rounding does not build up. At t = 0.5 a layer is halfway. The double bound
        // covers the time when the start list is still empty.
        for (size_t i = 0; i < _resourceLayers.size() && i < _layoutStart.size(); ++i)
            _resourceLayers[i]->setPresented(
                LayerPlacement::interpolated(_layoutStart[i], _resourceLayers[i]->placement(), t));
        update();
    });

    _appearAnimation = new QVariantAnimation(this);
    // The start and end values are set for each run in _animateAppearance(), since a run may begin
    // from a half-grown ring.
    _appearAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(_appearAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _appearance = value.toFloat();
        update();
    });

    // The selected picture breathes: down to 0.9 of its size and back, 0.4 s each way.
    _pulseAnimation = new QVariantAnimation(this);
    // One loop holds both directions: the value is 0 at the start, 1 at the middle key and 0 at
    // the end, so the loops join without a jump.
    _pulseAnimation->setDuration(2 * kPulseHalfPeriodMs);
    _pulseAnimation->setStartValue(0.0);
    _pulseAnimation->setKeyValueAt(0.5, 1.0);
    _pulseAnimation->setEndValue(0.0);
    _pulseAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Loops without end; _updatePulse() is what stops it.
    _pulseAnimation->setLoopCount(-1);
    connect(_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The value 0.5 gives 0.95 and the value 1 gives 0.9.
        _pulse = 1.0f - 0.1f * value.toFloat();
        if (selectedLayer())
            update();
    });

    _leaveTimer = new QTimer(this);
    _leaveTimer->setSingleShot(true);
    // Leaving the pictures takes effect only after this delay, so crossing a gap between two of
    // them does not start a layout for the gap.
    _leaveTimer->setInterval(kLeaveDelayMs);
    connect(_leaveTimer, &QTimer::timeout, this, &ResourceCarrouselView::_updateMouseOver);
}

ResourceCarrouselView::~ResourceCarrouselView() = default;

// ============================================================================================
// Content and layers
// ============================================================================================

void ResourceCarrouselView::setContent(const QVariantList& content)
{
    _content = content;
    _rebuildLayers();
}

void ResourceCarrouselView::_rebuildLayers()
{
    // The hover index and the running move refer to the old layers, so both end before the layers
    // are destroyed.
    _indexMouseOver = RingLayout::kNoMouseOver;
    _layoutAnimation->stop();
    _resourceLayers.clear();
    _layoutStart.clear();
    const Point centre = ringCentre();
    for (const QVariant& item : _content) {
        auto layer = std::make_unique<ActiveAreaLayer>();
        LayerPlacement start;
        start.position = centre;
        // New layers start shrunk in the centre and grow out to their slots in the layout below.
        // Target and presented placement are set alike so that the first frame starts there.
        start.scale = kShrunkScale;
        start.opacity = 1.0f;
        layer->setPlacement(start);
        layer->setPresented(start);
        _updateLayer(*layer, item);
        _resourceLayers.push_back(std::move(layer));
    }
    // Selecting only highlights a slot; nothing is written to the bound object by filling the
    // ring.
    _selectElement(0);
    _layoutLayersWithDuration(kPageMs);
}

void ResourceCarrouselView::_updateLayer(ActiveAreaLayer& layer, const QVariant& item)
{
    // Without a delegate the layer keeps no picture, and painting skips it.
    if (!_delegate)
        return;
    const QImage picture = _delegate->imageForResource(item);
    // Sizes are in points, so a high-resolution picture takes no more room than a plain one. A
    // null picture gets the size 0 x 0.
    const QSizeF size = picture.isNull() ? QSizeF() : picture.deviceIndependentSize();
    layer.setContents(picture);
    layer.setSize(Size(float(size.width()), float(size.height())));
    layer.setActiveArea(_delegate->activeAreaForResource(item, picture));
}

void ResourceCarrouselView::updateLayerForResource(const QVariant& item)
{
    bool refreshed = false;
    // Goes on after a match, because the same item may be listed more than once.
    for (size_t i = 0; i < _resourceLayers.size() && i < size_t(_content.size()); ++i) {
        if (sameItem(_content[qsizetype(i)], item)) {
            _updateLayer(*_resourceLayers[i], _content[qsizetype(i)]);
            refreshed = true;
        }
    }
    // A new picture may have another height, which the position on the ring depends on, so the
    // layers are laid out again, once for all matches.
    if (refreshed)
        _layoutLayersWithDuration(kRefreshMs);
}

void ResourceCarrouselView::observeValueForKeyPath(const QString&, Object* object, const ChangeRecord&, void*)
{
    if (!object)
        return;
    // The first match is enough here, since updateLayerForResource() refreshes the duplicates
    // itself.
    for (const QVariant& item : _content) {
        if (objectFromVariant(item) == object) {
            updateLayerForResource(item);
            return;
        }
    }
}

std::vector<ActiveAreaLayer*> ResourceCarrouselView::shownLayers() const
{
    std::vector<ActiveAreaLayer*> shown;
    const int count = int(_resourceLayers.size());
    // The position in the result is the slot number. With few items one layer can appear in
    // several slots.
    for (int item : RingLayout::itemsOfSlots(_indexTopElement, _firstObjectShown, count))
        shown.push_back(_resourceLayers[size_t(item)].get());
    return shown;
}

ActiveAreaLayer* ResourceCarrouselView::selectedLayer() const
{
    const std::vector<ActiveAreaLayer*> shown = shownLayers();
    // _indexSelection is a slot, not an item index. An empty ring or a slot outside the shown ones
    // gives null.
    if (_indexSelection < 0 || _indexSelection >= int(shown.size()))
        return nullptr;
    return shown[size_t(_indexSelection)];
}

int ResourceCarrouselView::indexOfLayer(const ActiveAreaLayer* layer) const
{
    for (size_t i = 0; i < _resourceLayers.size(); ++i)
        if (_resourceLayers[i].get() == layer)
            return int(i);
    return -1;
}

// ============================================================================================
// Layout
// ============================================================================================

Point ResourceCarrouselView::ringCentre() const
{
    return Point(float(width()) / 2.0f, float(height()) / 2.0f);
}

float ResourceCarrouselView::ringRadius() const
{
    // A view 300 wide has a radius of 145.
    return float(width()) / 2.0f - 5.0f;
}

bool ResourceCarrouselView::discContains(Point point) const
{
    const Point centre = ringCentre();
    // The disc reaches the view's edge, 5 points beyond the ring radius: 150 for a width of 300.
    return std::hypot(point.x - centre.x, point.y - centre.y) <= float(width()) / 2.0f;
}

void ResourceCarrouselView::_layoutLayersWithDuration(int milliseconds)
{
    if (_resourceLayers.empty())
        return;
    const Point centre = ringCentre();
    const std::vector<ActiveAreaLayer*> shown = shownLayers();
    const ActiveAreaLayer* selected = selectedLayer();
    // Pictures that are not on the ring shrink into the hub and fade.
    for (const std::unique_ptr<ActiveAreaLayer>& layer : _resourceLayers) {
        if (std::find(shown.begin(), shown.end(), layer.get()) != shown.end())
            continue;
        // Starts from the current target so that rotation and depth stay as they were while the
        // picture moves inwards.
        LayerPlacement away = layer->placement();
        away.position = centre;
        away.scale = kShrunkScale;
        away.opacity = 0.0f;
        layer->setPlacement(away);
    }
    // A picture listed for several slots (fewer than eight items) ends in the last of them.
    for (int slot = 0; slot < int(shown.size()); ++slot) {
        ActiveAreaLayer* layer = shown[size_t(slot)];
        const bool isSelected = layer == selected;
        LayerPlacement placement;
        placement.opacity = 1.0f;
        // Slots have depths below kSlots, so this value puts the selected picture in front of its
        // neighbours.
        placement.zPosition = isSelected ? float(RingLayout::kSlots) : float(slot);
        // The scale is settled before the position, which uses it together with the height of the
        // picture.
        placement.scale = RingLayout::scaleForSlot(slot, _indexMouseOver, isSelected);
        placement.position =
            RingLayout::positionForSlot(slot, centre, ringRadius(), layer->size().height, placement.scale);
        placement.rotation = RingLayout::rotationForSlot(slot);
        layer->setPlacement(placement);
    }
    _layoutAnimation->stop();
    // With no time to animate, the targets are shown at once.
    if (milliseconds <= 0) {
        for (const std::unique_ptr<ActiveAreaLayer>& layer : _resourceLayers)
            layer->setPresented(layer->placement());
        update();
        return;
    }
    _layoutStart.clear();
    // Starting from what is on screen, not from the former target, lets a new move take over from
    // an unfinished one without a jump.
    for (const std::unique_ptr<ActiveAreaLayer>& layer : _resourceLayers)
        _layoutStart.push_back(layer->presented());
    _layoutAnimation->setDuration(slowedWithShift(milliseconds));
    _layoutAnimation->start();
}

void ResourceCarrouselView::_selectElement(int slot)
{
    _indexSelection = slot;
    _updatePulse();
}

void ResourceCarrouselView::_updatePulse()
{
    const bool wanted = selectedLayer() != nullptr && isVisible();
    // A pulse already running is left alone, so changing the selection does not break its rhythm.
    if (wanted && _pulseAnimation->state() != QAbstractAnimation::Running)
        _pulseAnimation->start();
    else if (!wanted && _pulseAnimation->state() != QAbstractAnimation::Stopped) {
        _pulseAnimation->stop();
        // Stopping leaves the last value in place, which could be a picture frozen at 0.93 of its
        // size.
        _pulse = 1.0f;
    }
}

bool ResourceCarrouselView::isPulsing() const
{
    return _pulseAnimation->state() == QAbstractAnimation::Running;
}

void ResourceCarrouselView::finishAnimations()
{
    // Jumping to the end sends the final value through the same handler as a normal run.
    if (_layoutAnimation->state() == QAbstractAnimation::Running)
        _layoutAnimation->setCurrentTime(_layoutAnimation->duration());
    _layoutAnimation->stop();
    // Done even when no move was running, so the presented placements match the targets in any
    // case.
    for (const std::unique_ptr<ActiveAreaLayer>& layer : _resourceLayers)
        layer->setPresented(layer->placement());
    if (_appearAnimation->state() == QAbstractAnimation::Running) {
        // The jump is what brings _appearance to its final value; stopping alone would leave it
        // half way.
        _appearAnimation->setCurrentTime(_appearAnimation->duration());
        _appearAnimation->stop();
    }
    update();
}

bool ResourceCarrouselView::isAnimating() const
{
    // The pulse is not counted, because it runs for as long as a visible ring has a selection.
    return _layoutAnimation->state() == QAbstractAnimation::Running
        || _appearAnimation->state() == QAbstractAnimation::Running;
}

// ============================================================================================
// Appearing
// ============================================================================================

void ResourceCarrouselView::_animateAppearance(float to)
{
    _appearAnimation->stop();
    _appearAnimation->setDuration(kAppearMs);
    // Begins at the current value, so a ring closed at 0.4 of its growth shrinks from 0.4. The run
    // still takes the full kAppearMs.
    _appearAnimation->setStartValue(double(_appearance));
    _appearAnimation->setEndValue(double(to));
    _appearAnimation->start();
}

void ResourceCarrouselView::appear()
{
    // Keys reach the ring only while it has the focus.
    setFocus(Qt::OtherFocusReason);
    // Without tracking, Qt sends moves only while a button is down, and hovering would have no
    // effect.
    setMouseTracking(true);
    _animateAppearance(1.0f);
    if (const auto sound = openSound())
        sound->play();
}

void ResourceCarrouselView::disappear()
{
    // Only the picture goes: the view stays visible to Qt until its owner hides the window.
    _animateAppearance(0.0f);
    if (const auto sound = closeSound())
        sound->play();
}

void ResourceCarrouselView::_restart(const std::shared_ptr<DWSound>& sound)
{
    if (!sound)
        return;
    // Stopped first so that quick repeats begin the sound afresh.
    sound->stop();
    sound->play();
}

// ============================================================================================
// Actions
// ============================================================================================

void ResourceCarrouselView::showNextResources()
{
    if (_resourceLayers.empty())
        return;
    _indexMouseOver = RingLayout::kNoMouseOver;
    // The turn is undone along with the page change, so the new page starts from its own first
    // position.
    _indexTopElement = 0;
    _firstObjectShown = RingLayout::nextPage(_firstObjectShown, int(_resourceLayers.size()));
    // Slot 0 is highlighted, but the property is untouched until validate() or a click applies it.
    _selectElement(0);
    _layoutLayersWithDuration(kPageMs);
    _restart(flipSound());
}

void ResourceCarrouselView::showPreviousResources()
{
    if (_resourceLayers.empty())
        return;
    _indexMouseOver = RingLayout::kNoMouseOver;
    _indexTopElement = 0;
    _firstObjectShown = RingLayout::previousPage(_firstObjectShown, int(_resourceLayers.size()));
    _selectElement(0);
    _layoutLayersWithDuration(kPageMs);
    _restart(flipSound());
}

void ResourceCarrouselView::selectNextResource()
{
    // The ring turns under a fixed selection: slot 0 stays selected and receives another item. As
    // with paging, nothing is written yet.
    _indexTopElement = RingLayout::turnedToNext(_indexTopElement);
    _selectElement(0);
    _layoutLayersWithDuration(kTurnMs);
    _restart(nextSound());
}

void ResourceCarrouselView::selectPreviousResource()
{
    _indexTopElement = RingLayout::turnedToPrevious(_indexTopElement);
    _selectElement(0);
    _layoutLayersWithDuration(kTurnMs);
    _restart(nextSound());
}

void ResourceCarrouselView::validate()
{
    // Applied before closing, because close() cuts the binding and a later choice would not reach
    // the object. With no selection the ring just closes.
    if (ActiveAreaLayer* layer = selectedLayer())
        _applyResourceForLayer(layer);
    if (_delegate)
        _delegate->close();
}

void ResourceCarrouselView::cancel()
{
    // Nothing is written here, but a choice already applied by a drag is not taken back.
    if (_delegate)
        _delegate->close();
}

void ResourceCarrouselView::_applyResourceForLayer(ActiveAreaLayer* layer)
{
    const int index = indexOfLayer(layer);
    // Relies on layers and content sharing their indices; a layer that is not in the list gives -1
    // and is ignored.
    if (index < 0 || index >= _content.size())
        return;
    // A separate value is written where _contentValues has an entry at this index, otherwise the
    // item itself. With 3 values, index 1 uses _contentValues[1] and index 5 uses _content[5].
    const QVariant value = !_contentValues.isEmpty() && index < _contentValues.size() ? _contentValues[index]
                                                                                       : _content[index];
    // Dragging within one picture calls this on every move, so an unchanged value is not sent
    // again. While no current value is known, the choice is always sent.
    if (!_currentResource.isValid() || !isEqualObjects(_currentResource, value)) {
        // Assigned first, so the view already holds the new choice when the bound object is
        // notified.
        _currentResource = value;
        notifyBoundObjectForKey(*this, kCurrentResourceBinding);
    }
    const std::vector<ActiveAreaLayer*> shown = shownLayers();
    const auto slot = std::find(shown.begin(), shown.end(), layer);
    // Skipped when the slot is already selected, so that repeated moves over one picture do not
    // keep restarting the layout. A layer in several slots counts as being in the first.
    if (slot != shown.end() && int(slot - shown.begin()) != _indexSelection) {
        _selectElement(int(slot - shown.begin()));
        // The chosen picture shows as the selected one.
        _layoutLayersWithDuration(kHoverMs);
    }
}

// ============================================================================================
// Pointer
// ============================================================================================

ActiveAreaLayer* ResourceCarrouselView::_layerAt(Point point, bool activeAreaOnly) const
{
    // The frontmost picture that holds the point, where the ring wants it (pictures moving
    // into the hub or faded out are not on the ring).
    std::vector<ActiveAreaLayer*> candidates;
    for (const std::unique_ptr<ActiveAreaLayer>& layer : _resourceLayers)
        candidates.push_back(layer.get());
    // The stable sort keeps equal depths in item order, so the earlier item wins, just as painting
    // puts it on top.
    std::stable_sort(candidates.begin(), candidates.end(), [](const ActiveAreaLayer* a, const ActiveAreaLayer* b) {
        return a->placement().zPosition > b->placement().zPosition;
    });
    // Hovering accepts the whole picture, while choosing needs a hit in its active area.
    for (ActiveAreaLayer* layer : candidates)
        if (activeAreaOnly ? layer->activeAreaContains(point) : layer->contains(point))
            return layer;
    return nullptr;
}

void ResourceCarrouselView::_mouseMovedTo(Point point)
{
    const float index = _layerAt(point, false) ? RingLayout::indexForPoint(point, ringCentre())
                                                : RingLayout::kNoMouseOver;
    // Nothing changed for the layout, and a pending leave delay is left to run out.
    if (index == _indexMouseOver)
        return;
    // Coming back onto a picture before the delay ends cancels the leave.
    _leaveTimer->stop();
    _indexMouseOver = index;
    // Entering a picture takes effect at once; only leaving waits.
    if (index == RingLayout::kNoMouseOver)
        _leaveTimer->start();
    else
        _updateMouseOver();
}

void ResourceCarrouselView::_updateMouseOver()
{
    _layoutLayersWithDuration(kHoverMs);
}

bool ResourceCarrouselView::_processEvent(Point point)
{
    // Comes before the hit test because it may lay the ring out anew, and the test then uses the
    // new targets.
    _mouseMovedTo(point);
    ActiveAreaLayer* layer = _layerAt(point, true);
    // A point off the pictures leaves the last choice in place.
    if (!layer)
        return false;
    _applyResourceForLayer(layer);
    return true;
}

void ResourceCarrouselView::mousePressEvent(QMouseEvent* event)
{
    const Point point(float(event->position().x()), float(event->position().y()));
    // Outside the disc the click belongs to whatever lies under the window.
    if (event->button() != Qt::LeftButton || !discContains(point)) {
        event->ignore();
        return;
    }
    _tracking = true;
    // Sent before the first choice is applied, so that this write already falls inside the drag's
    // undo group.
    emit trackingStarted();
    _choseWhileTracking = _processEvent(point);
    event->accept();
}

void ResourceCarrouselView::mouseMoveEvent(QMouseEvent* event)
{
    const Point point(float(event->position().x()), float(event->position().y()));
    if (_tracking && event->buttons().testFlag(Qt::LeftButton)) {
        // Only ever set to true here: dragging off the pictures after a choice still counts as
        // having chosen.
        if (_processEvent(point))
            _choseWhileTracking = true;
        return;
    }
    _mouseMovedTo(point);
}

void ResourceCarrouselView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_tracking || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _tracking = false;
    // Kept in a local because the member is reset before the signal goes out, which leaves the
    // view ready for a new drag by then.
    const bool chose = _choseWhileTracking;
    _choseWhileTracking = false;
    // The undo group ends before the delegate closes the ring, while everything is still
    // connected.
    emit trackingEnded();
    // A press and release that hit no picture leaves the ring open.
    if (chose && _delegate)
        _delegate->close();
}

void ResourceCarrouselView::leaveEvent(QEvent* event)
{
    // Leaving the window is leaving every picture.
    if (!_tracking && _indexMouseOver != RingLayout::kNoMouseOver) {
        // Not done during a drag, when the pressed view goes on receiving the moves even outside
        // its window.
        _indexMouseOver = RingLayout::kNoMouseOver;
        _leaveTimer->start();
    }
    QWidget::leaveEvent(event);
}

// ============================================================================================
// Keyboard
// ============================================================================================

void ResourceCarrouselView::keyPressEvent(QKeyEvent* event)
{
    // Return applies the selection and Escape does not; vertical keys change the page and
    // horizontal ones turn the ring.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: validate(); break;
    case Qt::Key_Escape: cancel(); break;
    case Qt::Key_Up:
    case Qt::Key_PageUp: showPreviousResources(); break;
    case Qt::Key_Down:
    case Qt::Key_PageDown: showNextResources(); break;
    case Qt::Key_Left: selectPreviousResource(); break;
    case Qt::Key_Right: selectNextResource(); break;
    // Returns without accepting, so that QWidget can pass a key the ring does not use on to the
    // parent.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// ============================================================================================
// Drawing
// ============================================================================================

void ResourceCarrouselView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A selection made while the view was hidden starts to pulse only now.
    _updatePulse();
}

void ResourceCarrouselView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    _updatePulse();
    // A layout for a hidden ring would serve nothing.
    _leaveTimer->stop();
}

void ResourceCarrouselView::drawHub(QPainter& painter, const Rect& bounds)
{
    // Bounds 300 wide leave a disc 280 across, with rho at 140.
    const QRectF inset = bounds.toQRectF().adjusted(10, 10, -10, -10);
    if (inset.width() <= 0 || inset.height() <= 0)
        return;
    const QPointF centre = inset.center();
    const qreal rho = inset.width() / 2;
    // Both sides come from the width, so the disc stays round in bounds that are not square.
    const QRectF disc(centre.x() - rho, centre.y() - rho, 2 * rho, 2 * rho);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Slice 0 runs from 67.5 to 112.5 degrees, centred on twelve o'clock, and is blue; slice 1
    // goes on to 157.5. The others alternate between a lighter grey for odd and a darker one for
    // even numbers.
    for (int i = 0; i < RingLayout::kSlots; ++i) {
        QColor colour;
        if (i == 0)
            colour = QColor::fromRgbF(0.2f, 0.4f, 1.0f, 0.7f);
        else
            colour = QColor::fromRgbF(i % 2 ? 0.15f : 0.05f, i % 2 ? 0.15f : 0.05f, i % 2 ? 0.15f : 0.05f, 0.7f);
        painter.setPen(QPen(colour, 1));
        painter.setBrush(colour);
        // Angles counter-clockwise from three o'clock, in sixteenths of a degree.
        painter.drawPie(disc, int(std::lround((67.5 + 45.0 * i) * 16)), 45 * 16);
    }
    // The dark centre, lifted by a soft shadow, and its small ring.
    for (int blur = 4; blur >= 1; --blur) {
        // Four translucent discs with radii from 29 down to 26 lie over one another, so the shade
        // deepens towards the centre like a blurred edge.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawEllipse(centre, 25.0 + blur, 25.0 + blur);
    }
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::black);
    painter.drawEllipse(centre, 25.0, 25.0);
    // The white pen set above still applies, so only an outline is added.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 8.5, 8.5);
    painter.restore();
}

void ResourceCarrouselView::paintEvent(QPaintEvent*)
{
    if (_appearance <= 0.0f)
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Growing and shrinking about the centre.
    const Point centre = ringCentre();
    // Goes from kShrunkScale at appearance 0 to full size at 1.
    const qreal grown = kShrunkScale + (1.0 - kShrunkScale) * _appearance;
    // Moving the centre to the origin and back makes the scaling happen about the centre instead
    // of the top left corner.
    painter.translate(centre.x, centre.y);
    painter.scale(grown, grown);
    painter.translate(-centre.x, -centre.y);
    painter.setOpacity(_appearance);
    // The hub never changes with the ring: it is drawn once per size and then copied.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The ratio is compared too, as it can change when the window moves to another screen.
    if (_hub.size() != pixels || _hub.devicePixelRatio() != ratio) {
        _hub = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so that drawHub() can work in points: a view of 300 at ratio 2 gets
        // 600 pixels but still draws to 300.
        _hub.setDevicePixelRatio(ratio);
        _hub.fill(Qt::transparent);
        QPainter hubPainter(&_hub);
        drawHub(hubPainter, Rect(0, 0, float(width()), float(height())));
    }
    // The transform and opacity set above apply to the copy, so the cached hub needs no redrawing
    // while the ring grows.
    painter.drawImage(QPointF(0, 0), _hub);

    // Back to front: by depth, and for equal depth later items below earlier ones.
    std::vector<size_t> order(_resourceLayers.size());
    // Indices are sorted instead of the layers, whose order has to keep matching _content.
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const float za = _resourceLayers[a]->presented().zPosition;
        const float zb = _resourceLayers[b]->presented().zPosition;
        return za != zb ? za < zb : a > b;
    });
    const ActiveAreaLayer* selected = selectedLayer();
    // Remembered because each layer sets a complete transform of its own; building on the previous
    // one would add the placements up.
    const QTransform ring = painter.transform();
    for (size_t index : order) {
        const ActiveAreaLayer& layer = *_resourceLayers[index];
        const LayerPlacement& shown = layer.presented();
        if (shown.opacity <= 0.001f || layer.contents().isNull())
            continue;
        // Qt applies the left factor first: the layer goes to its place on the ring, then grows or
        // shrinks with the whole view.
        painter.setTransform(layer.transform(shown, &layer == selected ? _pulse : 1.0f) * ring);
        // setOpacity() replaces the former value, so the appearance has to be multiplied in again:
        // 0.5 on a ring at 0.4 gives 0.2.
        painter.setOpacity(double(shown.opacity) * _appearance);
        painter.drawImage(QRectF(0, 0, layer.size().width, layer.size().height), layer.contents());
    }
}
