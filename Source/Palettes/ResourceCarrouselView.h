// The carrousel's ring: eight pictures on a circle around a dark hub, the top one selected and
// gently pulsing, the ones under the pointer magnified. A click (or a drag across the ring with
// the button down) picks a picture; Return picks the selected one, Escape closes without a
// choice, Left and Right turn the ring by one picture, Up and Down (and Page Up and Page Down)
// show the previous or next eight. The ring knows nothing of what it shows: it lists items, asks
// its delegate for their pictures and hit areas, and writes the chosen item (or its parallel
// value) to whatever its "currentResource" binding names.
//
// Every item has its picture layer built once per change of the content; pointer moves, paging
// and turning only move, scale and turn those layers, animated. Holding Shift when a move starts
// makes it ten times slower. Main thread only.
#pragma once

#include "Palettes/ActiveAreaLayer.h"
#include "Palettes/RingLayout.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QImage>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <memory>
#include <vector>

class DWSound;
class QTimer;
class QVariantAnimation;
class ResourceCarrouselViewDelegate;

class ResourceCarrouselView : public QWidget, public KeyValueObserver
{
    Q_OBJECT
    Q_PROPERTY(QVariant currentResource READ currentResource WRITE setCurrentResource)

public:
    static constexpr int kAppearMs = 500;
    static constexpr int kPageMs = 500;
    static constexpr int kTurnMs = 400;
    static constexpr int kHoverMs = 300;
    static constexpr int kRefreshMs = 200;
    static constexpr int kLeaveDelayMs = 500;
    static constexpr int kPulseHalfPeriodMs = 400;
    static constexpr float kShrunkScale = 0.01f;

    explicit ResourceCarrouselView(QWidget* parent = nullptr);
    ~ResourceCarrouselView() override;

    // The items, one per ring position; setting them builds their layers again.
    const QVariantList& content() const { return _content; }
    void setContent(const QVariantList& content);
    // Values parallel to the items: when there are any, choosing item i writes value i.
    const QVariantList& contentValues() const { return _contentValues; }
    void setContentValues(const QVariantList& values) { _contentValues = values; }
    // The chosen value; a choice that changes it pushes it through the "currentResource" binding.
    QVariant currentResource() const { return _currentResource; }
    void setCurrentResource(const QVariant& value) { _currentResource = value; }
    ResourceCarrouselViewDelegate* delegate() const { return _delegate; }
    void setDelegate(ResourceCarrouselViewDelegate* delegate) { _delegate = delegate; }

    // Grows the ring in (0.5 s) with the open sound and takes the keyboard and pointer moves.
    void appear();
    // Shrinks the ring out (0.5 s) with the close sound.
    void disappear();
    // 0 shrunk and invisible, 1 fully shown; what is drawn now.
    float appearance() const { return _appearance; }

    // ---- Actions (also from the keyboard) ----
    void showNextResources();
    void showPreviousResources();
    void selectNextResource();
    void selectPreviousResource();
    // Picks the selected picture, then asks the delegate to close.
    void validate();
    // Asks the delegate to close; nothing is written.
    void cancel();

    // ---- State ----
    const std::vector<std::unique_ptr<ActiveAreaLayer>>& layers() const { return _resourceLayers; }
    // The layer of each slot, slot 0 first; empty without items.
    std::vector<ActiveAreaLayer*> shownLayers() const;
    ActiveAreaLayer* selectedLayer() const;
    int indexOfLayer(const ActiveAreaLayer* layer) const;
    int firstObjectShown() const { return _firstObjectShown; }
    int indexTopElement() const { return _indexTopElement; }
    int indexSelection() const { return _indexSelection; }
    float indexMouseOver() const { return _indexMouseOver; }
    bool isPulsing() const;
    // Whether a view point lies on the ring's disc (clicks elsewhere fall through).
    bool discContains(Point point) const;
    // The centre of the bounds and the ring's radius.
    Point ringCentre() const;
    float ringRadius() const;
    // Runs every running move and the growing or shrinking to its end (the pulse goes on).
    void finishAnimations();
    // Whether a move of the layers, or the growing or shrinking, is under way.
    bool isAnimating() const;

    // Draws the hub (the eight sectors, the top one blue, and the dark centre) for the bounds.
    static void drawHub(QPainter& painter, const Rect& bounds);

    // An observed item changed ("thumbnail"): its layers take its new picture.
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    // Every layer of an item equal to the given one takes its picture again.
    void updateLayerForResource(const QVariant& item);

signals:
    // The button went down on the ring, and came up again: a drag's choices form one edit.
    void trackingStarted();
    void trackingEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _rebuildLayers();
    void _updateLayer(ActiveAreaLayer& layer, const QVariant& item);
    // Lays the layers out, animated over the duration in milliseconds (0: at once).
    void _layoutLayersWithDuration(int milliseconds);
    void _selectElement(int slot);
    void _applyResourceForLayer(ActiveAreaLayer* layer);
    // A pointer event at the view point: a move first, then a choice of the picture under it.
    bool _processEvent(Point point);
    void _mouseMovedTo(Point point);
    void _updateMouseOver();
    ActiveAreaLayer* _layerAt(Point point, bool activeAreaOnly) const;
    void _animateAppearance(float to);
    void _updatePulse();
    static void _restart(const std::shared_ptr<DWSound>& sound);

    QVariantList _content;
    QVariantList _contentValues;
    ResourceCarrouselViewDelegate* _delegate = nullptr;
    std::vector<std::unique_ptr<ActiveAreaLayer>> _resourceLayers;
    int _firstObjectShown = 0;
    float _indexMouseOver = RingLayout::kNoMouseOver;
    int _indexTopElement = 0;
    int _indexSelection = 0;
    QVariant _currentResource;

    // The move under way: where each layer started.
    QVariantAnimation* _layoutAnimation = nullptr;
    std::vector<LayerPlacement> _layoutStart;
    QVariantAnimation* _appearAnimation = nullptr;
    float _appearance = 0.0f;
    QVariantAnimation* _pulseAnimation = nullptr;
    float _pulse = 1.0f;
    QTimer* _leaveTimer = nullptr;
    QImage _hub;
    bool _tracking = false;
    bool _choseWhileTracking = false;
};
