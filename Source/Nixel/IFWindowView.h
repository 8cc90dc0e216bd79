// The image-editing window's chrome: the glow and the window's body, the selected layer's tool
// buttons on an arc along the body's right side and the six layer tabs on an arc over its top,
// all painted under the subviews (the canvas, the tool panel and the window's buttons).
//
// Buttons and tabs are made once per tool and layer and kept; they fly from their bins onto their
// arcs and back when the shown tools or layers change, pulse with a bloom under the pointer and
// play short sounds. A click pushes the choice back through the view's bindings to the editing
// document: "contentLayers" (the document's layers), "selectedLayer", "contentTools" (the
// selected layer's tools) and "selectedTool" (the selected layer editor's), each observed on the
// bound object and echo-guarded.
//
// The view keeps the keyboard focus and passes the keys on to the canvas (the space bar pans
// it), and gives the controls inside it their base colour.
//
// Coordinates: the chrome's arcs are computed with y going up from the view's bottom edge, as the
// pictures were drawn for; they are turned to the view's y-down coordinates once, where an item
// is placed (chromePoint).
//
// Main thread only.
#pragma once

#include "Kit/KitColor.h"
#include "Kit/View+DWFullscreen.h"
#include "Nixel/IFChromeLayer.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFTool.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class DWSound;
class IFInactiveLayer;
class IFLayerLayer;
class IFToolLayer;
class Object;
class QParallelAnimationGroup;
class QVariantAnimation;

class IFWindowView : public QWidget, public KeyValueObserver, public KitColorSource, public SubviewBindingsOwner
{
    Q_OBJECT
    Q_PROPERTY(IFTool* selectedTool READ selectedTool WRITE setSelectedTool)
    Q_PROPERTY(IFLayer* selectedLayer READ selectedLayer WRITE setSelectedLayer)

public:
    // Where buttons start and go when they leave (y up from the view's bottom edge).
    static constexpr QPointF kToolsBin{550, 100};
    static constexpr QPointF kLayersBin{50, 50};
    // The icon's and the label's places in a tool button, normal and selected (y up).
    static constexpr QPointF kToolIconPos{0.5, 5.5};
    static constexpr QPointF kSelectedToolIconPos{2.5, 5.5};
    static constexpr QPointF kToolLabelPos{45, 25};
    static constexpr QPointF kSelectedToolLabelPos{55, 25};
    static constexpr QSizeF kToolButtonSize{150, 70};
    static constexpr double kToolStepDegrees = 20;
    static constexpr double kLayerStepDegrees = 10;
    static constexpr int kToolsAnimationMs = 800;
    static constexpr int kLayersAnimationMs = 500;
    // Shift held when the buttons start moving makes them this much slower.
    static constexpr int kSlowAnimationFactor = 10;
    static constexpr int kHoverDelayMs = 500;
    static constexpr int kPulseMs = 600;
    static constexpr float kPulseRadius = 3.0f;
    static constexpr float kPulseIntensity = 1.5f;
    static constexpr double kPulseScale = 1.1;
    static constexpr double kTintOpacity = 0.7;
    static constexpr double kHighlightOpacity = 0.4;
    // A tab counts only where the body's alpha is below this.
    static constexpr double kTabAlphaThreshold = 0.2;
    static constexpr unsigned kNone = 2147483647;
    // The window's size: the glow's, widened on the right for the tool labels.
    static constexpr QSize kViewSize{1180, 760};

    explicit IFWindowView(QWidget* parent = nullptr);
    ~IFWindowView() override;

    // ---- Bound values ----

    const std::vector<QPointer<IFTool>>& contentTools() const { return _contentTools; }
    void setContentTools(const std::vector<IFTool*>& tools);
    const std::vector<QPointer<IFLayer>>& contentLayers() const { return _contentLayers; }
    void setContentLayers(const std::vector<IFLayer*>& layers);
    IFTool* selectedTool() const { return _selectedTool.data(); }
    // Restarts "nixel_tool" and shows the selected pictures.
    void setSelectedTool(IFTool* tool);
    IFLayer* selectedLayer() const { return _selectedLayer.data(); }
    // Restarts "nixel_tab", shows the selected tab, and forgets the hovered tool.
    void setSelectedLayer(IFLayer* layer);

    // Binds one of the four bindings to the key path of the object: the view takes the value at
    // once and follows it; its own choices go back with notifyBoundObjectForKey.
    void bind(const QString& binding, Object* object, const QString& keyPath);
    void unbind(const QString& binding);
    // Stops every binding and every observation of tools and layers (the window closes).
    void clearSubviewBindings() override;

    // ---- Pointer ----

    unsigned indexMouseOverTool() const { return _indexMouseOverTool; }
    void setIndexMouseOverTool(unsigned index) { _indexMouseOverTool = index; }
    unsigned indexMouseOverLayer() const { return _indexMouseOverLayer; }
    void setIndexMouseOverLayer(unsigned index) { _indexMouseOverLayer = index; }
    // The tool and layer under a point of the view (the layer only where the body lets it show).
    IFTool* toolAtPoint(const QPointF& point);
    IFLayer* layerAtPoint(const QPointF& point);
    // The body's alpha at a point of the view, 0 outside the picture.
    double bodyAlphaAtPoint(const QPointF& point) const;
    // The hover update of a pointer at the point; the click there.
    void mouseMovedTo(const QPointF& point);
    void processClick(const QPointF& point);
    bool isHoverUpdatePending() const { return _hoverTimer.isActive(); }

    // ---- Pictures ----

    QImage toolImage() const { return _toolImage; }
    void setToolImage(const QImage& image) { _toolImage = image; }
    QImage toolSelectedImage() const { return _toolSelectedImage; }
    void setToolSelectedImage(const QImage& image) { _toolSelectedImage = image; }
    QImage layerImage() const { return _layerImage; }
    void setLayerImage(const QImage& image) { _layerImage = image; }
    QImage layerSelectedImage() const { return _layerSelectedImage; }
    void setLayerSelectedImage(const QImage& image) { _layerSelectedImage = image; }
    // The body picture, kept for the alpha test; replacing it (tests) changes what is drawn too.
    void setWindowBody(const QImage& body);
    QSizeF backgroundSize() const { return _backgroundSize; }

    // ---- The chrome's items ----

    IFChromeLayer* rootLayer() const { return _rootLayer.get(); }
    IFToolLayer* buttonForTool(const IFTool* tool) const;
    IFLayerLayer* tabForLayer(const IFLayer* layer) const;
    std::size_t toolButtonCount() const { return _toolsButtons.size(); }
    // The button or tab that pulses now; none.
    IFChromeLayer* pulsingToolLayer() const;
    IFChromeLayer* pulsingTabLayer() const;
    IFChromeBloom& toolPulse() { return _toolBloom; }

    // Where a point of the chrome's arcs (y up from the bottom edge) lies in the view.
    QPointF chromePoint(const QPointF& point) const { return QPointF(point.x(), height() - point.y()); }

    // ---- Animations ----

    bool isAnimating() const;
    // The running layout's duration in ms (0 when none runs).
    int toolsAnimationDuration() const;
    int layersAnimationDuration() const;
    // Jumps every running layout to its end (tests).
    void finishAnimations();
    // Stops the delayed hover update, the pulses and the layout animations where they are.
    void stopAnimations();
    // The modifiers the next layout reads instead of the keyboard's (tests); none restores.
    void setKeyboardModifiersForTesting(std::optional<Qt::KeyboardModifiers> modifiers) { _modifiersForTesting = modifiers; }

    // ---- Sounds ----

    // The four sounds, loaded once per process; tests put their own in.
    void setSound(const QString& name, std::shared_ptr<DWSound> sound);

    // ---- Drawing ----

    // Without a compositing window manager the window cannot show through: the chrome is drawn
    // over an opaque backdrop of this colour instead (an invalid colour draws none).
    void setBackdropColor(const QColor& color);
    QColor backdropColor() const { return _backdropColor; }
    // The glow, the buttons and the body (no subviews) into the painter, in view coordinates.
    void renderChrome(QPainter& painter, const QRect& clip = QRect());

    // The canvas that receives the keys. Not owned.
    void setKeyTarget(QWidget* target);

    Color color() const override;
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Binding
    {
        QPointer<Object> object;
        QString keyPath;
    };
    struct Motion;

    void _buildToolButton(IFTool* tool);
    void _buildLayerTab(IFLayer* layer);
    void _layoutTools(bool animated);
    void _layoutLayers(bool animated);
    void _updateToolsButton();
    void _updateLayersButton();
    void _updateMouseOver();
    void _restartSound(const QString& name);
    void _animate(QParallelAnimationGroup*& group, const std::vector<Motion>& motions, int duration);
    Qt::KeyboardModifiers _modifiers() const;
    void _observeTool(IFTool* tool);
    void _observeLayer(IFLayer* layer);
    void _stopObservingButtons();
    void _placeRootItems();
    void _repaintPulse(IFChromeLayer* layer);
    void _updateGlow();
    void _prepareStaticFrames(qreal ratio);

    std::unique_ptr<IFChromeLayer> _rootLayer;
    IFInactiveLayer* _glowLayer = nullptr;
    IFInactiveLayer* _bodyLayer = nullptr;
    std::vector<IFToolLayer*> _toolsButtons;
    std::vector<IFLayerLayer*> _layersButtons;
    QSizeF _backgroundSize;
    QImage _toolImage;
    QImage _toolSelectedImage;
    QImage _layerImage;
    QImage _layerSelectedImage;
    QImage _glowPicture;
    std::vector<QPointer<IFTool>> _contentTools;
    QPointer<IFTool> _selectedTool;
    std::vector<QPointer<IFLayer>> _contentLayers;
    QPointer<IFLayer> _selectedLayer;
    unsigned _indexMouseOverTool = kNone;
    unsigned _indexMouseOverLayer = kNone;
    QImage _windowBody;
    QTimer _hoverTimer;
    QParallelAnimationGroup* _toolsAnimation = nullptr;
    QParallelAnimationGroup* _layersAnimation = nullptr;
    IFChromeBloom _toolBloom{kPulseRadius};
    IFChromeBloom _tabBloom{kPulseRadius};
    QVariantAnimation* _toolPulseAnimation = nullptr;
    QVariantAnimation* _tabPulseAnimation = nullptr;
    IFChromeLayer* _toolPulseLayer = nullptr;
    IFChromeLayer* _tabPulseLayer = nullptr;
    std::map<QString, std::shared_ptr<DWSound>> _sounds;
    std::map<QString, Binding> _bindings;
    std::vector<QPointer<Object>> _observedButtons;   // tools and layers whose isEmpty is watched
    QPointer<QWidget> _keyTarget;
    bool _forwardingKey = false;
    QColor _backdropColor;
    std::optional<Qt::KeyboardModifiers> _modifiersForTesting;
    // The glow alone and the glow with the body, made again only when either changes.
    QImage _under;
    QImage _static;
    std::tuple<quint64, quint64, QRectF, QRectF, QSize, qreal> _staticKey;
    // Moving the window by its body.
    std::optional<QPoint> _dragOffset;
};
