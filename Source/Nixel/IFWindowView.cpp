/*
 * Draws the editing chrome as a tree of IFChromeLayers, with tool buttons and layer tabs standing
 * between a glow and the window body. Bound lists and selections arrive in observeValueForKeyPath
 * and go to the setters, which build missing items, lay them out on arcs and swap their pictures.
 * Pointer events are hit-tested against the same tree; a click runs a setter and then notifies the
 * bound object. Painting copies a cached picture of the still layers and redraws only the areas
 * where items stand. Keys are passed on to a separate target widget.
 */
#include "Nixel/IFWindowView.h"

#include "Foundation/DWSound.h"
#include "Foundation/Object+DWAdditions.h"
#include "Nixel/IFInactiveLayer.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerLayer.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFToolLayer.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Runtime/KeyValueBinding.h"
#include "Platform/Runtime/Object.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QParallelAnimationGroup>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

const QString kNixelTable = u"Nixel"_s;
const QString kTabSound = u"nixel_tab"_s;
const QString kToolSound = u"nixel_tool"_s;
const QString kToolsAppearSound = u"nixel_toolsappear"_s;
const QString kHoverSound = u"hover"_s;
// Observed on tools and layers alike, so the observer tells them apart by the object's type.
const QString kIsEmptyKey = u"isEmpty"_s;
constexpr double kDegree = std::numbers::pi / 180.0;

// The platform's ease-in-ease-out curve, cubic Bezier (0.42, 0) (0.58, 1), solved for x.
double easeInEaseOut(double x)
{
    // One coordinate of the curve, with end points 0 and 1 already put in: the term of the first
    // point vanishes and that of the last is t cubed.
    const auto bezier = [](double a, double b, double t) {
        return 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t;
    };
    double lo = 0, hi = 1, t = x;
    // x only grows with t, so halving the interval finds it; thirty rounds leave an error of about
    // one part in 10^9.
    for (int i = 0; i < 30; ++i) {
        t = (lo + hi) / 2;
        if (bezier(0.42, 0.58, t) < x)
            lo = t;
        else
            hi = t;
    }
    return bezier(0.0, 1.0, t);
}

// One pulse period: eased up, then the same way back down.
qreal pulseCurve(qreal progress)
{
    // Progress 0.25 and 0.75 both give easeInEaseOut(0.5), which is 0.5. The curve is back at 0
    // when the period ends, so looping shows no jump.
    return progress < 0.5 ? easeInEaseOut(progress * 2) : easeInEaseOut(2 - progress * 2);
}

QFont chromeFont()
{
    return safeFontWithName(u"Helvetica"_s, 12);
}

// Objects of a bound list: the model's own vector, or any list of objects.
template <class T>
std::vector<T*> objectList(const QVariant& value)
{
    // The pointers returned own nothing; the model has to keep the objects alive. Elements of a
    // generic list that are not of type T are left out.
    std::vector<T*> list;
    if (value.metaType() == QMetaType::fromType<std::vector<std::shared_ptr<T>>>()) {
        for (const auto& object : value.value<std::vector<std::shared_ptr<T>>>())
            list.push_back(object.get());
        return list;
    }
    if (value.isValid() && value.canConvert<QVariantList>())
        for (const QVariant& element : value.toList())
            if (auto* object = qobject_cast<T*>(objectFromVariant(element)))
                list.push_back(object);
    return list;
}

template <class T>
unsigned indexIn(const std::vector<QPointer<T>>& list, const T* object)
{
    // Without this test a null object would match the first entry whose weak pointer has been
    // cleared.
    if (!object)
        return IFWindowView::kNone;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == object)
            return unsigned(i);
    return IFWindowView::kNone;
}

QImage premultiplied(const QImage& picture)
{
    // Raster painting blends premultiplied pictures fastest, so the conversion is done once here
    // and not at each draw.
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A point of a sublayer's frame given y up inside a superlayer of that height.
QPointF flipped(const QPointF& point, double height)
{
    // Its own inverse: y = 10 in a height of 70 becomes 60, and 60 becomes 10 again.
    return QPointF(point.x(), height - point.y());
}

}  // namespace

// One item's way to its place in a layout.
struct IFWindowView::Motion
{
    IFChromeLayer* layer;
    double opacity;
    QPointF position;
    // In radians, like every rotation here that is written as degrees times kDegree.
    double rotation;
};

IFWindowView::IFWindowView(QWidget* parent)
    : QWidget(parent),
      _rootLayer(std::make_unique<IFChromeLayer>()),
      _toolImage(premultiplied(applicationImageNamed(u"FY2_gfx_nixel_tool_normal"_s))),
      _toolSelectedImage(premultiplied(applicationImageNamed(u"FY2_gfx_nixel_tool_selected"_s))),
      _layerImage(premultiplied(applicationImageNamed(u"FY2_gfx_nixel_tab_normal"_s))),
      _layerSelectedImage(premultiplied(applicationImageNamed(u"FY2_gfx_nixel_tab_selected"_s))),
      _glowPicture(premultiplied(applicationImageNamed(u"FY2_gfx_nixel_window_glow"_s)))
{
    setObjectName(u"IFWindowView"_s);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(kViewSize);

    _glowLayer = _rootLayer->addSublayer(std::make_unique<IFInactiveLayer>());
    // Items in a layout take depths in hundredths between the glow and the body's 1.0, which is
    // what puts the body in front of them.
    _glowLayer->setZPosition(0.01);
    _glowLayer->setContents(_glowPicture);
    _glowLayer->setGravity(IFChromeLayer::Gravity::Left);
    // The layouts compute their arcs from this size, so it falls back to the view's own when the
    // glow picture is missing.
    _backgroundSize = _glowPicture.isNull() ? QSizeF(kViewSize) : _glowPicture.deviceIndependentSize();

    _bodyLayer = _rootLayer->addSublayer(std::make_unique<IFInactiveLayer>());
    _bodyLayer->setZPosition(1.0);
    _bodyLayer->setGravity(IFChromeLayer::Gravity::Left);
    setWindowBody(applicationImageNamed(u"FY2_gfx_nixel_window_body"_s));
    // Called directly because Qt holds back the resize event of a widget that is not yet shown.
    _placeRootItems();

    for (const QString& name : {kTabSound, kToolSound, kToolsAppearSound, kHoverSound})
        _sounds[name] = DWSound::soundNamed(name);

    _hoverTimer.setSingleShot(true);
    // Never early: the pulse of the button just left lasts the whole delay.
    _hoverTimer.setTimerType(Qt::PreciseTimer);
    _hoverTimer.setInterval(kHoverDelayMs);
    connect(&_hoverTimer, &QTimer::timeout, this, &IFWindowView::_updateMouseOver);

    for (const auto& pair : {std::pair{&_toolPulseAnimation, &_toolBloom}, std::pair{&_tabPulseAnimation, &_tabBloom}}) {
        // Named copies, not a structured binding: clang 14 cannot capture those in the lambda.
        const auto animation = pair.first;
        const auto bloom = pair.second;
        auto* pulse = new QVariantAnimation(this);
        pulse->setStartValue(0.0);
        pulse->setEndValue(double(kPulseIntensity));
        // Up and back down again is one loop: the eased rise auto-reversed.
        pulse->setDuration(2 * kPulseMs);
        QEasingCurve curve;
        curve.setCustomType(pulseCurve);
        // The curve peaks in the middle of the loop, so the end value set above is reached
        // half-way through and the loop finishes at 0.
        pulse->setEasingCurve(curve);
        pulse->setLoopCount(-1);
        // The address of the member is kept, not its value: the callback then repaints whichever
        // layer is pulsing at that moment, and none when the member is null.
        IFChromeLayer** pulsing = animation == &_toolPulseAnimation ? &_toolPulseLayer : &_tabPulseLayer;
        connect(pulse, &QVariantAnimation::valueChanged, this, [this, bloom, pulsing](const QVariant& value) {
            bloom->setIntensity(value.toFloat());
            _repaintPulse(*pulsing);
        });
        *animation = pulse;
    }
}

IFWindowView::~IFWindowView()
{
    // The animations are children of the view and are destroyed only later, by the base class, so
    // stopping them here is still possible.
    clearSubviewBindings();
}

void IFWindowView::_placeRootItems()
{
    const QRectF bounds{QPointF(), QSizeF(size())};
    // All three layers span the whole view; gravity places the glow and body pictures inside their
    // frames at their own size.
    _rootLayer->setFrame(bounds);
    _glowLayer->setFrame(bounds);
    _bodyLayer->setFrame(bounds);
}

void IFWindowView::setWindowBody(const QImage& body)
{
    // A copy with plain, unmultiplied alpha for bodyAlphaAtPoint to read; the layer draws the
    // picture as it was given.
    _windowBody = body.convertToFormat(QImage::Format_ARGB32);
    _bodyLayer->setContents(body);
    update();
}

// Returns 0 outside the picture or without one, which layerAtPoint takes as nothing covering the
// tab. For example, with a view 600 high and a picture 500 high at pixel ratio 2, the point (10,
// 60) is 10 below the picture's top at 50 and reads pixel (20, 20).
double IFWindowView::bodyAlphaAtPoint(const QPointF& point) const
{
    if (_windowBody.isNull())
        return 0;
    // Where the picture is drawn: at its own size against the left edge, centred vertically.
    const QSizeF size = _windowBody.deviceIndependentSize();
    const QPointF origin(0, (height() - size.height()) / 2);
    const QPointF inPicture = (point - origin) * _windowBody.devicePixelRatio();
    // Rounded down, so -0.4 becomes -1 and falls outside; a plain cast would turn it into column
    // or row 0.
    const int x = int(std::floor(inPicture.x())), y = int(std::floor(inPicture.y()));
    if (x < 0 || y < 0 || x >= _windowBody.width() || y >= _windowBody.height())
        return 0;
    return qAlpha(_windowBody.pixel(x, y)) / 255.0;
}

// ============================================================================================
// Bound values
// ============================================================================================

void IFWindowView::setContentTools(const std::vector<IFTool*>& tools)
{
    // Buttons are built once per tool and kept when the tool leaves the list: the layout sends
    // them to the bin, and a returning tool flies out again with the same button. Building comes
    // before the layout so that new buttons take part in it.
    _contentTools.assign(tools.begin(), tools.end());
    for (IFTool* tool : tools)
        if (tool && !buttonForTool(tool))
            _buildToolButton(tool);
    _layoutTools(true);
    _restartSound(kToolsAppearSound);
    // What lay under the pointer may have flown away.
    _indexMouseOverTool = kNone;
    _updateToolsButton();
    _updateMouseOver();
}

void IFWindowView::setContentLayers(const std::vector<IFLayer*>& layers)
{
    _contentLayers.assign(layers.begin(), layers.end());
    for (IFLayer* layer : layers)
        if (layer && !tabForLayer(layer))
            _buildLayerTab(layer);
    _layoutLayers(true);
    _updateLayersButton();
}

void IFWindowView::setSelectedTool(IFTool* tool)
{
    // The setter does not notify the bound object. Only processClick does, so a selection that
    // came from the model is not sent back to it.
    _selectedTool = tool;
    _restartSound(kToolSound);
    _updateToolsButton();
}

void IFWindowView::setSelectedLayer(IFLayer* layer)
{
    _selectedLayer = layer;
    _restartSound(kTabSound);
    _updateLayersButton();
    // The next move over a button then counts as a fresh entry and runs _updateMouseOver.
    _indexMouseOverTool = kNone;
}

// ---- Bindings ----

void IFWindowView::bind(const QString& binding, Object* object, const QString& keyPath)
{
    // A name holds one binding at a time; an earlier observer left in place would go on delivering
    // its values.
    unbind(binding);
    if (!object)
        return;
    KeyValueBindingInfo info;
    info.observedObject = object;
    info.observedKeyPath = keyPath;
    KeyValueBinding::bind(this, binding, info);
    // Recorded before observing, because the Initial option asks for the current value as a first
    // notice, and observeValueForKeyPath looks up in _bindings what that value is for.
    _bindings[binding] = Binding{object, keyPath};
    object->addObserver(this, keyPath, KeyValueObservingOption::Initial | KeyValueObservingOption::New);
}

void IFWindowView::unbind(const QString& binding)
{
    const auto it = _bindings.find(binding);
    if (it == _bindings.end())
        return;
    if (it->second.object)
        it->second.object->removeObserver(this, it->second.keyPath);
    _bindings.erase(it);
    KeyValueBinding::unbind(this, binding);
}

void IFWindowView::clearSubviewBindings()
{
    while (!_bindings.empty())
        unbind(_bindings.begin()->first);
    // The observers of isEmpty are not listed in _bindings and have to be removed separately.
    _stopObservingButtons();
    stopAnimations();
}

void IFWindowView::_observeTool(IFTool* tool)
{
    // The initial notice sets the tint to the tool's present state, so the button must already be
    // in _toolsButtons when this runs.
    tool->addObserver(this, kIsEmptyKey, KeyValueObservingOption::Initial | KeyValueObservingOption::New);
    _observedButtons.emplace_back(tool);
}

void IFWindowView::_observeLayer(IFLayer* layer)
{
    layer->addObserver(this, kIsEmptyKey, KeyValueObservingOption::Initial | KeyValueObservingOption::New);
    _observedButtons.emplace_back(layer);
}

void IFWindowView::_stopObservingButtons()
{
    // Tools and layers that have left their lists are still in here, since their buttons and tabs
    // stay. Objects already destroyed are skipped.
    for (const QPointer<Object>& object : _observedButtons)
        if (object)
            object->removeObserver(this, kIsEmptyKey);
    _observedButtons.clear();
}

void IFWindowView::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change, void*)
{
    // Handled before the bindings and finished here, since these notices come from single tools
    // and layers, not from a bound object.
    if (keyPath == kIsEmptyKey) {
        const bool empty = change.newValue.toBool();
        // The tint shows while the tool has elements, the highlight while the layer has any.
        if (auto* tool = qobject_cast<IFTool*>(object)) {
            if (IFToolLayer* button = buttonForTool(tool); button && button->tintLayer)
                button->tintLayer->setHidden(empty);
        } else if (auto* layer = qobject_cast<IFLayer*>(object)) {
            if (IFLayerLayer* tab = tabForLayer(layer); tab && tab->highlightLayer)
                tab->highlightLayer->setHidden(empty);
        }
        update();
        return;
    }
    // The loop runs on after a match, as two names may be bound to the same key of the same
    // object.
    for (const auto& [name, binding] : _bindings) {
        if (binding.object != object || binding.keyPath != keyPath)
            continue;
        // A null object stands for no value, which the code below reads as an empty list or no
        // selection.
        const QVariant value = isNullObject(change.newValue) ? QVariant() : change.newValue;
        // Echoes of the view's own choices, and repeats, change nothing.
        if (name == u"contentTools"_s) {
            const std::vector<IFTool*> tools = objectList<IFTool>(value);
            // Given both ends of both lists, std::equal compares the lengths too, so a list that
            // merely grew or shrank is seen as changed.
            if (!std::equal(tools.begin(), tools.end(), _contentTools.begin(), _contentTools.end()))
                setContentTools(tools);
        } else if (name == u"contentLayers"_s) {
            const std::vector<IFLayer*> layers = objectList<IFLayer>(value);
            if (!std::equal(layers.begin(), layers.end(), _contentLayers.begin(), _contentLayers.end()))
                setContentLayers(layers);
        } else if (name == u"selectedTool"_s) {
            auto* tool = qobject_cast<IFTool*>(objectFromVariant(value));
            if (tool != _selectedTool)
                setSelectedTool(tool);
        } else if (name == u"selectedLayer"_s) {
            auto* layer = qobject_cast<IFLayer*>(objectFromVariant(value));
            if (layer != _selectedLayer)
                setSelectedLayer(layer);
        }
    }
}

// ============================================================================================
// Buttons and tabs
// ============================================================================================

IFToolLayer* IFWindowView::buttonForTool(const IFTool* tool) const
{
    // A null tool finds nothing, not even a button whose own tool reads null.
    for (IFToolLayer* button : _toolsButtons)
        if (tool && button->tool() == tool)
            return button;
    return nullptr;
}

IFLayerLayer* IFWindowView::tabForLayer(const IFLayer* layer) const
{
    for (IFLayerLayer* tab : _layersButtons)
        if (layer && tab->iflayer() == layer)
            return tab;
    return nullptr;
}

// The button holds an image, with the tint and icon inside it, and a label with its text. Adding a
// sublayer hands over its ownership and returns a plain pointer, which the button keeps for later
// changes. The button starts transparent and turned in the bin, so the next layout makes it fly
// out.
void IFWindowView::_buildToolButton(IFTool* tool)
{
    // Frames of the sublayers are given y up inside their superlayer, as the button was drawn.
    const double height = kToolButtonSize.height();
    auto button = std::make_unique<IFToolLayer>(tool);
    button->setBounds(kToolButtonSize);

    auto image = std::make_unique<IFChromeLayer>();
    image->setFrame(QRectF(0, 0, 70, 70));
    image->setContents(_toolImage);
    image->setGravity(IFChromeLayer::Gravity::Center);

    auto tint = std::make_unique<IFChromeLayer>();
    // The same picture as the image, recoloured, so it covers exactly the button's shape. It stays
    // hidden until the isEmpty notice shows it.
    tint->setFrame(QRectF(0, 0, 70, 70));
    tint->setContents(_toolImage);
    tint->setOpacity(kTintOpacity);
    tint->setHidden(true);
    tint->setGravity(IFChromeLayer::Gravity::Center);
    tint->setMonochromeColor(QColor::fromRgbF(0.4f, 0.4f, 1.0f, 1.0f));
    button->tintLayer = image->addSublayer(std::move(tint));

    if (!tool->icon().isNull()) {
        auto icon = std::make_unique<IFChromeLayer>();
        icon->setAnchorPoint(QPointF(0, 1));
        icon->setBounds(QSizeF(65, 65));
        icon->setGravity(IFChromeLayer::Gravity::Center);
        icon->setContents(tool->icon());
        icon->setPosition(flipped(kToolIconPos, 70));
        button->iconLayer = image->addSublayer(std::move(icon));
    }
    button->imageLayer = button->addSublayer(std::move(image));

    const QString name = LocalizedStringFromTable(tool->displayName(), kNixelTable);
    const QFont font = chromeFont();
    const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, name);
    // Rounded up so that the text's frame is never narrower or lower than the measured text.
    const double labelWidth = std::ceil(textSize.width()), labelHeight = std::ceil(textSize.height());
    auto label = std::make_unique<IFChromeLayer>();
    label->setAnchorPoint(QPointF(0, 1));
    // Leaves 20 units on each side of the text, whose frame therefore starts at x = 20.
    label->setBounds(QSizeF(labelWidth + 40, 20));
    label->setPosition(flipped(kToolLabelPos, height));
    label->setBackgroundColor(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.5f));
    label->setCornerRadius(10);
    label->setZPosition(-1);

    auto text = std::make_unique<IFChromeLayer>();
    text->setString(name);
    text->setFont(font);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Zero in y-up terms, so the text rests on the label's lower edge: a text 15 high gets y = 5
    // in the label's 20.
    text->setFrame(QRectF(20, 20 - labelHeight, labelWidth, labelHeight));
    text->setZPosition(-1);
    button->textLayer = label->addSublayer(std::move(text));
    button->labelLayer = button->addSublayer(std::move(label));

    button->setShouldRasterize(true);
    button->setOpacity(0);
    button->setPosition(chromePoint(kToolsBin));
    button->setRotation(-90 * kDegree);
    _toolsButtons.push_back(_rootLayer->addSublayer(std::move(button)));
    // Must follow the push above: the first notice looks the button up through buttonForTool.
    _observeTool(tool);
}

void IFWindowView::_buildLayerTab(IFLayer* layer)
{
    auto tab = std::make_unique<IFLayerLayer>(layer);
    tab->setContents(_layerImage);
    // Without a picture the tab still gets a size, since the highlight's and the text's frames are
    // computed from it.
    tab->setBounds(_layerImage.isNull() ? QSizeF(114, 100) : _layerImage.deviceIndependentSize());
    const double height = tab->bounds().height();

    auto highlight = std::make_unique<IFChromeLayer>();
    highlight->setFrame(QRectF(QPointF(), tab->bounds()));
    highlight->setContents(_layerSelectedImage);
    highlight->setOpacity(kHighlightOpacity);
    highlight->setHidden(true);
    highlight->setGravity(IFChromeLayer::Gravity::Center);
    tab->highlightLayer = tab->addSublayer(std::move(highlight));

    auto text = std::make_unique<IFChromeLayer>();
    text->setString(LocalizedStringFromTable(layer->name(), kNixelTable));
    text->setFont(chromeFont());
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setWrapped(true);
    text->setShadow(0.8, 1.0);
    // A box 55 high whose lower edge lies 45 above the tab's bottom; a tab 100 high gives y = 0.
    text->setFrame(QRectF(0, height - 45 - 55, 114, 55));
    tab->textLayer = tab->addSublayer(std::move(text));

    tab->setShouldRasterize(true);
    tab->setOpacity(0);
    tab->setPosition(chromePoint(kLayersBin));
    _layersButtons.push_back(_rootLayer->addSublayer(std::move(tab)));
    // As with the buttons, the tab has to be in its list before the first notice arrives.
    _observeLayer(layer);
}

void IFWindowView::_layoutTools(bool animated)
{
    const double W = _backgroundSize.width(), H = _backgroundSize.height();
    // At angle 0 a button's x is W/2 + 260 + W/2 - 210 = W + 50, so the arc keeps its distance
    // from the background's right edge at any width.
    const double r = W / 2 - 210;
    const QPointF centre(W / 2 + 260, H / 2 + 30);
    const double n = double(_contentTools.size());
    std::vector<Motion> motions;
    for (IFToolLayer* button : _toolsButtons) {
        const unsigned i = indexIn(_contentTools, button->tool());
        // A button whose tool is not in the list fades out and turns back on its way to the bin,
        // the same state it was built in.
        if (i == kNone) {
            motions.push_back({button, 0, chromePoint(kToolsBin), -90 * kDegree});
            continue;
        }
        // n is a double, so the difference can go below zero where unsigned numbers would wrap.
        // With four tools the buttons stand at 2, 1, 0 and -1 steps.
        const auto a = float((n / 2 - i) * kToolStepDegrees * kDegree);
        // Earlier buttons lie over later ones: with four tools the first gets 0.05 and the last
        // 0.02.
        button->setZPosition((n - i + 1) / 100);
        motions.push_back({button, 1,
                           chromePoint(QPointF(std::round(centre.x() + r * std::cos(a)), std::round(centre.y() + r * std::sin(a)))),
                           0});
    }
    const bool slow = _modifiers().testFlag(Qt::ShiftModifier);
    _animate(_toolsAnimation, motions, animated ? kToolsAnimationMs * (slow ? kSlowAnimationFactor : 1) : 0);
}

void IFWindowView::_layoutLayers(bool animated)
{
    const double W = _backgroundSize.width(), H = _backgroundSize.height();
    // The radius follows the view's own height, while the arc's centre comes from the background's
    // size.
    const double R = height() / 2.0 + 170;
    const QPointF centre(W / 2 - 30, H / 2 - 240);
    const double n = double(_contentLayers.size());
    std::vector<Motion> motions;
    for (IFLayerLayer* tab : _layersButtons) {
        const unsigned i = indexIn(_contentLayers, tab->iflayer());
        if (i == kNone) {
            motions.push_back({tab, 0, chromePoint(kLayersBin), tab->rotation()});
            continue;
        }
        // The 90 degrees put the arc around the vertical. With three tabs the middle one stands
        // half a step past it, and its highlight and name are turned by that same half step.
        const double a = ((n / 2 - i) * kLayerStepDegrees + 90) * kDegree;
        // The reverse of the buttons' order: the first tab gets 0.01 and each later one lies over
        // it.
        tab->setZPosition((i + 1) / 100.0);
        // The highlight and the name follow the arc; the tab's picture stays upright.
        for (const auto& sublayer : tab->sublayers())
            sublayer->setRotation(a - 90 * kDegree);
        motions.push_back({tab, 1,
                           chromePoint(QPointF(std::round(centre.x() + R * std::cos(a)), std::round(centre.y() + R * std::sin(a)))),
                           tab->rotation()});
    }
    _animate(_layersAnimation, motions, animated ? kLayersAnimationMs : 0);
}

// Replaces the running group by one that takes every item from its present state to its motion's
// goal. The group is passed by reference so that the member follows the change. A duration of zero
// applies the goals at once and leaves no group behind.
void IFWindowView::_animate(QParallelAnimationGroup*& group, const std::vector<Motion>& motions, int duration)
{
    // A new layout starts from wherever the running one has brought the items.
    if (group) {
        group->stop();
        group->deleteLater();
        group = nullptr;
    }
    if (duration <= 0) {
        for (const Motion& m : motions) {
            m.layer->setOpacity(m.opacity);
            m.layer->setPosition(m.position);
            m.layer->setRotation(m.rotation);
        }
        update();
        return;
    }
    group = new QParallelAnimationGroup(this);
    // The lambda copies the group pointer, so it has to come after the new group has been stored.
    const auto add = [this, group, duration](const QVariant& from, const QVariant& to, auto apply) {
        // A property already at its goal gets no animation.
        if (from == to)
            return;
        auto* animation = new QVariantAnimation(group);
        animation->setDuration(duration);
        animation->setStartValue(from);
        animation->setEndValue(to);
        // The apply function holds a plain layer pointer. It stays good because items are hidden
        // in the bin, not taken out of the root layer, when they leave a list.
        connect(animation, &QVariantAnimation::valueChanged, this, [this, apply](const QVariant& value) {
            apply(value);
            update();
        });
        group->addAnimation(animation);
    };
    for (const Motion& m : motions) {
        IFChromeLayer* layer = m.layer;
        add(layer->opacity(), m.opacity, [layer](const QVariant& v) { layer->setOpacity(v.toDouble()); });
        add(layer->position(), m.position, [layer](const QVariant& v) { layer->setPosition(v.toPointF()); });
        add(layer->rotation(), m.rotation, [layer](const QVariant& v) { layer->setRotation(v.toDouble()); });
    }
    group->start();
    update();
}

void IFWindowView::_updateLayersButton()
{
    for (IFLayerLayer* tab : _layersButtons) {
        // The first test keeps a tab without a layer from looking selected when nothing is
        // selected.
        const QImage& picture = tab->iflayer() && tab->iflayer() == _selectedLayer ? _layerSelectedImage : _layerImage;
        if (tab->contentsKey() != picture.cacheKey())
            tab->setContents(picture);
    }
    update();
}

void IFWindowView::_updateToolsButton()
{
    for (IFToolLayer* button : _toolsButtons) {
        IFChromeLayer* image = button->imageLayer;
        const bool selected = button->tool() && button->tool() == _selectedTool;
        const QImage& picture = selected ? _toolSelectedImage : _toolImage;
        // The picture tells which state the button is in. If it already matches, the tint, icon
        // and label were moved with it earlier and need no change.
        if (image->contentsKey() == picture.cacheKey())
            continue;
        image->setContents(picture);
        button->tintLayer->setContents(picture);
        // Tools without an icon have no such layer.
        if (button->iconLayer)
            button->iconLayer->setPosition(flipped(selected ? kSelectedToolIconPos : kToolIconPos, 70));
        button->labelLayer->setPosition(flipped(selected ? kSelectedToolLabelPos : kToolLabelPos, kToolButtonSize.height()));
    }
    update();
}

// ============================================================================================
// Pointer
// ============================================================================================

IFTool* IFWindowView::toolAtPoint(const QPointF& point)
{
    // Unlike the tabs, buttons are not checked against the body's alpha.
    const IFToolLayer* button = hitTestForClass<IFToolLayer>(_rootLayer.get(), point);
    return button ? button->tool() : nullptr;
}

IFLayer* IFWindowView::layerAtPoint(const QPointF& point)
{
    const IFLayerLayer* tab = hitTestForClass<IFLayerLayer>(_rootLayer.get(), point);
    // Only where the tab shows over the body.
    if (!tab || bodyAlphaAtPoint(point) >= kTabAlphaThreshold)
        return nullptr;
    return tab->iflayer();
}

void IFWindowView::mouseMovedTo(const QPointF& point)
{
    // A button still flying to the bin can be hit, but its tool is no longer in the list, so it
    // counts as no tool.
    const unsigned tool = indexIn(_contentTools, toolAtPoint(point));
    const unsigned layer = indexIn(_contentLayers, layerAtPoint(point));
    // This also leaves a running hover timer alone: moving on across empty chrome does not prolong
    // the delay that began when the pointer left a button.
    if (tool == _indexMouseOverTool && layer == _indexMouseOverLayer)
        return;
    _hoverTimer.stop();
    _indexMouseOverTool = tool;
    _indexMouseOverLayer = layer;
    // Leaving every button keeps the last pulse a moment longer.
    if (tool != kNone || layer != kNone)
        _updateMouseOver();
    else
        _hoverTimer.start();
}

void IFWindowView::_updateMouseOver()
{
    _hoverTimer.stop();
    // An index left over from a longer list fails the size test and means that nothing is hovered.
    IFToolLayer* hoveredButton = _indexMouseOverTool < _contentTools.size() ? buttonForTool(_contentTools[_indexMouseOverTool]) : nullptr;
    IFChromeLayer* hoveredImage = hoveredButton ? hoveredButton->imageLayer : nullptr;
    for (IFToolLayer* button : _toolsButtons) {
        if (button->imageLayer == hoveredImage)
            continue;
        if (button->imageLayer == _toolPulseLayer) {
            _toolPulseAnimation->stop();
            // Must come before the bloom is taken off: _repaintPulse gets the area from the bloom
            // and does nothing without one.
            _repaintPulse(_toolPulseLayer);
            _toolPulseLayer->setBloom(nullptr);
            _toolPulseLayer = nullptr;
        }
        button->imageLayer->setScale(1);
    }
    // A button that is already pulsing keeps its rhythm and does not sound again.
    if (hoveredImage && hoveredImage != _toolPulseLayer) {
        _toolPulseLayer = hoveredImage;
        // One bloom serves all buttons in turn, so the strength left by the previous pulse is
        // cleared before the new button shows it.
        _toolBloom.setIntensity(0);
        hoveredImage->setBloom(&_toolBloom);
        hoveredImage->setScale(kPulseScale);
        _toolPulseAnimation->start();
        _restartSound(kHoverSound);
    }

    IFLayerLayer* hoveredTab = _indexMouseOverLayer < _contentLayers.size() ? tabForLayer(_contentLayers[_indexMouseOverLayer]) : nullptr;
    // Tabs follow the same steps with their own bloom and animation, but the whole tab glows and
    // its scale is left alone.
    if (_tabPulseLayer && _tabPulseLayer != hoveredTab) {
        _tabPulseAnimation->stop();
        _repaintPulse(_tabPulseLayer);
        _tabPulseLayer->setBloom(nullptr);
        _tabPulseLayer = nullptr;
    }
    if (hoveredTab && hoveredTab != _tabPulseLayer) {
        _tabPulseLayer = hoveredTab;
        _tabBloom.setIntensity(0);
        hoveredTab->setBloom(&_tabBloom);
        _tabPulseAnimation->start();
        _restartSound(kHoverSound);
    }
    update();
}

IFChromeLayer* IFWindowView::pulsingToolLayer() const
{
    return _toolPulseLayer;
}

IFChromeLayer* IFWindowView::pulsingTabLayer() const
{
    return _tabPulseLayer;
}

void IFWindowView::_repaintPulse(IFChromeLayer* layer)
{
    if (!layer || !layer->bloom())
        return;
    // Only the pulsing item's pixels change.
    update(layer->transformToRoot().mapRect(layer->bloom()->rect()).toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Buttons are tried before tabs. A click on what is already selected plays no sound and notifies
// nobody.
void IFWindowView::processClick(const QPointF& point)
{
    // Brings the hover state up to date first, as a press may come without a move before it.
    mouseMovedTo(point);
    if (IFTool* tool = toolAtPoint(point)) {
        if (tool == _selectedTool)
            return;
        setSelectedTool(tool);
        // Sent after the setter has stored the new tool, so the change that comes back from the
        // model equals _selectedTool and is dropped.
        notifyBoundObjectForKey(*this, u"selectedTool"_s);
        return;
    }
    if (IFLayer* layer = layerAtPoint(point)) {
        if (layer == _selectedLayer)
            return;
        setSelectedLayer(layer);
        notifyBoundObjectForKey(*this, u"selectedLayer"_s);
    }
}

void IFWindowView::mousePressEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (toolAtPoint(point) || layerAtPoint(point)) {
        processClick(point);
        return;
    }
    mouseMovedTo(point);
    // Elsewhere the window moves with the pointer: it has no title bar to be dragged by.
    if (window() && window()->isWindow())
        _dragOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void IFWindowView::mouseMoveEvent(QMouseEvent* event)
{
    if (_dragOffset && (event->buttons() & Qt::LeftButton)) {
        // With the frame at (100, 100) and a press at (130, 110) the offset is (30, 10); a pointer
        // at (150, 140) then puts the window at (120, 130). Hovering is not followed meanwhile.
        window()->move(event->globalPosition().toPoint() - *_dragOffset);
        return;
    }
    mouseMovedTo(event->position());
}

void IFWindowView::mouseReleaseEvent(QMouseEvent* event)
{
    _dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

void IFWindowView::leaveEvent(QEvent* event)
{
    // A point far outside hits nothing, so leaving the view ends the pulse after the same delay as
    // leaving a button inside it.
    mouseMovedTo(QPointF(-1e6, -1e6));
    QWidget::leaveEvent(event);
}

// ============================================================================================
// Keys
// ============================================================================================

void IFWindowView::setKeyTarget(QWidget* target)
{
    _keyTarget = target;
}

void IFWindowView::keyPressEvent(QKeyEvent* event)
{
    // The canvas's ancestors (this view among them) may see the event again while it is passed
    // on; this view then lets it go up to the window (Return, Escape).
    if (_forwardingKey || !_keyTarget) {
        event->ignore();
        return;
    }
    // sendEvent returns only after delivery, so the flag is up for exactly as long as the event
    // can climb back to this view.
    _forwardingKey = true;
    QCoreApplication::sendEvent(_keyTarget, event);
    _forwardingKey = false;
}

void IFWindowView::keyReleaseEvent(QKeyEvent* event)
{
    if (_forwardingKey || !_keyTarget) {
        event->ignore();
        return;
    }
    // Releases take the same way as presses, so the canvas sees both ends of a held key.
    _forwardingKey = true;
    QCoreApplication::sendEvent(_keyTarget, event);
    _forwardingKey = false;
}

void IFWindowView::focusOutEvent(QFocusEvent* event)
{
    // The space bar's release goes elsewhere now: the canvas stops panning.
    if (_keyTarget) {
        // The canvas does not hold the focus itself and would get no such event from Qt, so one is
        // made for it.
        QFocusEvent lost(QEvent::FocusOut, event->reason());
        QCoreApplication::sendEvent(_keyTarget, &lost);
    }
    QWidget::focusOutEvent(event);
}

Color IFWindowView::color() const
{
    return vestrelGrey1();
}

// ============================================================================================
// Animations and sounds
// ============================================================================================

Qt::KeyboardModifiers IFWindowView::_modifiers() const
{
    return _modifiersForTesting ? *_modifiersForTesting : QGuiApplication::keyboardModifiers();
}

bool IFWindowView::isAnimating() const
{
    // Only the two layouts count; a pulsing button or tab does not make the view animating.
    return (_toolsAnimation && _toolsAnimation->state() == QAbstractAnimation::Running)
           || (_layersAnimation && _layersAnimation->state() == QAbstractAnimation::Running);
}

int IFWindowView::toolsAnimationDuration() const
{
    return _toolsAnimation && _toolsAnimation->state() == QAbstractAnimation::Running ? _toolsAnimation->duration() : 0;
}

int IFWindowView::layersAnimationDuration() const
{
    return _layersAnimation && _layersAnimation->state() == QAbstractAnimation::Running ? _layersAnimation->duration() : 0;
}

void IFWindowView::finishAnimations()
{
    for (QParallelAnimationGroup* group : {_toolsAnimation, _layersAnimation})
        if (group && group->state() == QAbstractAnimation::Running) {
            // Moving the clock to the end makes each animation deliver its last value, so the
            // items land in their places. stop alone would leave them where they are.
            group->setCurrentTime(group->duration());
            group->stop();
        }
    update();
}

// Freezes the items where they stand, unlike finishAnimations, and ends both pulses. It may be
// called repeatedly: the pulse pointers are tested and cleared.
void IFWindowView::stopAnimations()
{
    _hoverTimer.stop();
    for (QParallelAnimationGroup* group : {_toolsAnimation, _layersAnimation})
        if (group)
            group->stop();
    _toolPulseAnimation->stop();
    _tabPulseAnimation->stop();
    if (_toolPulseLayer) {
        _toolPulseLayer->setBloom(nullptr);
        _toolPulseLayer->setScale(1);
        _toolPulseLayer = nullptr;
    }
    if (_tabPulseLayer) {
        _tabPulseLayer->setBloom(nullptr);
        _tabPulseLayer = nullptr;
    }
    // With both indices forgotten, the next move over an item starts its pulse anew.
    _indexMouseOverTool = kNone;
    _indexMouseOverLayer = kNone;
}

void IFWindowView::setSound(const QString& name, std::shared_ptr<DWSound> sound)
{
    _sounds[name] = std::move(sound);
}

void IFWindowView::_restartSound(const QString& name)
{
    const auto it = _sounds.find(name);
    // A name given a null sound is simply silent.
    if (it == _sounds.end() || !it->second)
        return;
    // Stopped first so that a sound still playing starts again from its beginning.
    it->second->stop();
    it->second->play();
}

// ============================================================================================
// Drawing
// ============================================================================================

void IFWindowView::setBackdropColor(const QColor& color)
{
    _backdropColor = color;
    _updateGlow();
}

void IFWindowView::_updateGlow()
{
    // An invalid colour means that the window system composes the window, so the glow keeps its
    // own transparency.
    if (!_backdropColor.isValid()) {
        _glowLayer->setContents(_glowPicture);
        update();
        return;
    }
    // The opaque backdrop and the glow over it are one picture, copied and not blended.
    QImage under(size(), _backdropColor.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    under.fill(_backdropColor);
    {
        QPainter painter(&under);
        // Placed where the layer's left gravity would put the glow: one 500 high in a view of 600
        // starts at y = 50.
        painter.drawImage(QPointF(0, (height() - _glowPicture.deviceIndependentSize().height()) / 2), _glowPicture);
    }
    _glowLayer->setContents(under);
    update();
}

void IFWindowView::_prepareStaticFrames(qreal ratio)
{
    // Everything the two cached pictures depend on; a change in any part rebuilds both. Whatever
    // else comes to affect the glow or the body has to be added here.
    const auto key = std::make_tuple(_glowLayer->version(), _bodyLayer->version(), _glowLayer->frame(), _bodyLayer->frame(), size(), ratio);
    if (key == _staticKey && !_under.isNull())
        return;
    _staticKey = key;
    // The glow (over the backdrop when there is one), and the same with the body over it.
    _under = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before painting, so the layers draw in the view's units while the picture has the
    // screen's pixels.
    _under.setDevicePixelRatio(ratio);
    _under.fill(Qt::transparent);
    {
        QPainter painter(&_under);
        _glowLayer->render(painter);
    }
    // The body goes onto a copy, because renderChrome needs the glow alone to put under the items.
    _static = _under.copy();
    QPainter painter(&_static);
    _bodyLayer->render(painter);
}

void IFWindowView::renderChrome(QPainter& painter, const QRect& clip)
{
    // An empty clip stands for the whole view.
    const QRect area = clip.isEmpty() ? rect() : clip.intersected(rect());
    if (area.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    _prepareStaticFrames(ratio);
    painter.save();
    painter.setClipRect(area);
    // Most of the chrome stands still: the glow and the body as one picture, copied.
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The source rectangle is in pixels: at ratio 2 the area (10, 10) of 50 by 40 is read from
    // (20, 20), 100 by 80.
    painter.drawImage(QRectF(area), _static, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    painter.setCompositionMode(mode);
    // Where buttons and tabs stand (between the glow and the body): the glow, the items, then
    // the body again.
    QRegion items;
    for (const auto& sublayer : _rootLayer->sublayers()) {
        IFChromeLayer* item = sublayer.get();
        if (item == _glowLayer || item == _bodyLayer || item->isHidden() || item->opacity() <= 0)
            continue;
        // The margin of 12 leaves room for what an item draws beyond its own bounds; anything
        // reaching further would be cut off by the clip below.
        const QRect box = item->transform().mapRect(item->localBoundingRect().adjusted(-12, -12, 12, 12)).toAlignedRect();
        items += box.intersected(area);
    }
    if (!items.isEmpty()) {
        painter.setClipRegion(items, Qt::IntersectClip);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Wipes the body from under the items, since the items have to be drawn before it.
        for (const QRect& r : items)
            painter.drawImage(QRectF(r), _under, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
        painter.setCompositionMode(mode);
        const QRectF visible = items.boundingRect();
        std::vector<IFChromeLayer*> order;
        // The glow is left out because _under already contains it; the body stays in and is drawn
        // last by its depth.
        for (const auto& sublayer : _rootLayer->sublayers())
            if (sublayer.get() != _glowLayer)
                order.push_back(sublayer.get());
        // A button and a tab can share a depth, such as 0.02. The stable sort then keeps them in
        // the order they were added, so they do not swap between paints.
        std::stable_sort(order.begin(), order.end(), [](const IFChromeLayer* a, const IFChromeLayer* b) { return a->zPosition() < b->zPosition(); });
        for (IFChromeLayer* item : order)
            item->render(painter, visible);
    }
    painter.restore();
}

void IFWindowView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    // Source mode writes the transparency itself; blending a transparent colour would leave the
    // old pixels standing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    renderChrome(painter, area);
}

void IFWindowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _placeRootItems();
    // With a backdrop the glow picture is as large as the view, so it has to be made again for the
    // new size.
    if (_backdropColor.isValid())
        _updateGlow();
    // Items jump to their new places without animation, which also ends a layout still running
    // towards the old ones.
    if (!_contentTools.empty())
        _layoutTools(false);
    if (!_contentLayers.empty())
        _layoutLayers(false);
}
