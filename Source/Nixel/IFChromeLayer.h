// A painted item of the image-editing window's chrome: one node of a small retained tree of
// pictures, coloured rounded boxes and texts that the window view draws under its subviews. Each
// item sits in its superlayer by its position (where its anchor point lands), anchor point
// (a fraction of its bounds), depth, rotation and scale, and is drawn back to front by depth
// (sublayer order among equal depths). Coordinates run y down, as the view's; rotations are
// counted counter-clockwise as the user sees them.
//
// An item may carry a monochrome filter (its picture tinted by the imaging engine, made once per
// picture) and a bloom (IFChromeBloom): the item and its sublayers are then drawn into a picture
// of their own, blurred once, and each frame only adds the blur again at the bloom's intensity.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <memory>
#include <vector>

class IFChromeBloom;
class QPainter;

class IFChromeLayer
{
public:
    // How the picture fills the bounds: stretched, centred at its own size, at its own size
    // against the left edge (centred vertically), or against the top edge (centred across).
    enum class Gravity { Resize, Center, Left, Top };

    IFChromeLayer();
    virtual ~IFChromeLayer();
    IFChromeLayer(const IFChromeLayer&) = delete;
    IFChromeLayer& operator=(const IFChromeLayer&) = delete;

    // ---- Geometry ----

    QSizeF bounds() const { return _bounds; }
    void setBounds(const QSizeF& bounds);
    // In the superlayer's coordinates: where the anchor point lands.
    QPointF position() const { return _position; }
    void setPosition(const QPointF& position);
    // (0, 0) the top-left corner, (1, 1) the bottom-right; the centre by default.
    QPointF anchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const QPointF& anchorPoint);
    // The untransformed rectangle in the superlayer; setting it sets bounds and position.
    QRectF frame() const;
    void setFrame(const QRectF& frame);
    double zPosition() const { return _zPosition; }
    void setZPosition(double z);
    double opacity() const { return _opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden);
    // Radians about the anchor point, counter-clockwise on screen.
    double rotation() const { return _rotation; }
    void setRotation(double radians);
    double scale() const { return _scale; }
    void setScale(double scale);
    // Local coordinates to the superlayer's.
    QTransform transform() const;
    // Local coordinates to the root's (the top item's superlayer's).
    QTransform transformToRoot() const;
    // The item and its sublayers as they stand, in the root's coordinates (hidden and invisible
    // parts left out).
    QRectF boundingRectInRoot() const;

    // ---- Contents ----

    const QImage& contents() const { return _contents; }
    // The picture last given to setContents (contents() may be its premultiplied copy).
    qint64 contentsKey() const { return _contentsKey; }
    void setContents(const QImage& contents);
    Gravity gravity() const { return _gravity; }
    void setGravity(Gravity gravity);
    QColor backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const QColor& color);
    double cornerRadius() const { return _cornerRadius; }
    void setCornerRadius(double radius);
    // The picture tinted by the engine's monochrome filter with this colour; none when invalid.
    void setMonochromeColor(const QColor& color);
    QColor monochromeColor() const { return _monochromeColor; }

    // ---- Text ----

    const QString& string() const { return _string; }
    void setString(const QString& string);
    void setFont(const QFont& font);
    const QFont& font() const { return _font; }
    // Qt::AlignLeft / AlignHCenter / AlignRight across, and Qt::AlignTop or AlignVCenter.
    void setAlignment(Qt::Alignment alignment);
    // Lines wrap at the width; a word wider than it is shortened in the middle.
    void setWrapped(bool wrapped);
    void setForegroundColor(const QColor& color);
    // A black shadow under the text, below it by the offset.
    void setShadow(double opacity, double radius, double offset = 3);
    // Whether texts are drawn at all (pictures compared across machines leave them out).
    static void setDrawsText(bool draws);

    // ---- The tree ----

    IFChromeLayer* superlayer() const { return _superlayer; }
    const std::vector<std::unique_ptr<IFChromeLayer>>& sublayers() const { return _sublayers; }
    template <class T>
    T* addSublayer(std::unique_ptr<T> layer)
    {
        T* added = layer.get();
        _adopt(std::move(layer));
        return added;
    }

    // ---- Hit testing ----

    // Whether the point (local coordinates) lies in the item itself: inside its bounds.
    virtual bool containsPoint(const QPointF& point) const;
    // The deepest item under the point (the superlayer's coordinates), the front-most sublayer
    // first, then the item itself; none when hidden or fully transparent, so an item that
    // flew away invisible takes no clicks.
    virtual IFChromeLayer* hitTest(const QPointF& point);

    // ---- Drawing ----

    // The item and its sublayers in the superlayer's coordinates; with a visible rectangle (in
    // those coordinates), items wholly outside it are left out.
    void render(QPainter& painter, const QRectF& visible = QRectF());
    // The item with its sublayers, in its local coordinates (hidden parts included).
    QRectF localBoundingRect() const;
    // The item's own contents and its sublayers in its local coordinates, without its own
    // transform and opacity (what a bloom blurs).
    void renderInLocalCoordinates(QPainter& painter, const QRectF& visible = QRectF());
    // Whether the item and its sublayers are drawn once into a picture of their own, which is
    // then moved, turned and faded as a whole (not while a bloom pulses inside it).
    void setShouldRasterize(bool rasterize) { _shouldRasterize = rasterize; }
    bool shouldRasterize() const { return _shouldRasterize; }
    IFChromeBloom* bloom() const { return _bloom; }
    // Not owned; none removes it.
    void setBloom(IFChromeBloom* bloom);
    // Increases with every visible change of the item or of a sublayer.
    quint64 version() const { return _version; }

protected:
    virtual void drawContents(QPainter& painter);

private:
    void _adopt(std::unique_ptr<IFChromeLayer> layer);
    void _changed();
    void _geometryChanged();
    QImage _tintedContents();
    void _drawText(QPainter& painter);
    bool _bloomInside() const;

    IFChromeLayer* _superlayer = nullptr;
    std::vector<std::unique_ptr<IFChromeLayer>> _sublayers;
    QSizeF _bounds;
    QPointF _position;
    QPointF _anchorPoint{0.5, 0.5};
    double _zPosition = 0;
    double _opacity = 1;
    bool _hidden = false;
    double _rotation = 0;
    double _scale = 1;
    QImage _contents;
    qint64 _contentsKey = 0;
    Gravity _gravity = Gravity::Resize;
    QColor _backgroundColor;
    double _cornerRadius = 0;
    QColor _monochromeColor;
    QImage _tinted;
    qint64 _tintedKey = 0;
    QString _string;
    QFont _font;
    Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignTop;
    bool _wrapped = false;
    QColor _foregroundColor = Qt::white;
    double _shadowOpacity = 0;
    double _shadowRadius = 0;
    double _shadowOffset = 3;
    // The text drawn once into a picture of its own, drawn again only when it changes.
    QImage _textImage;
    QPointF _textOrigin;
    bool _textDirty = true;
    IFChromeBloom* _bloom = nullptr;
    quint64 _version = 0;
    bool _shouldRasterize = false;
    QImage _rasterized;
    QPointF _rasterizedOrigin;
    quint64 _rasterizedVersion = 0;
};

// The first item of the tree under root (root included), depth first in sublayer order, that is
// a T and whose own hit test answers an item for the point; the point is passed down unchanged.
template <class T>
T* hitTestForClass(IFChromeLayer* root, const QPointF& point)
{
    if (!root)
        return nullptr;
    if (auto* candidate = dynamic_cast<T*>(root); candidate && candidate->hitTest(point))
        return candidate;
    for (const auto& sublayer : root->sublayers())
        if (T* found = hitTestForClass<T>(sublayer.get(), point))
            return found;
    return nullptr;
}

// The engine's bloom over one item: the item drawn into a picture of its own with a margin for
// the blur, blurred once by the engine's Gaussian blur of the radius, and each frame the picture
// plus the intensity times its blur (alpha at most one), as the engine's bloom filter computes
// it. The blur is made again only when the item changed.
class IFChromeBloom
{
public:
    explicit IFChromeBloom(float radius);

    float radius() const { return _radius; }
    float intensity() const { return _intensity; }
    void setIntensity(float intensity) { _intensity = intensity; }
    // Draws the bloomed item in its local coordinates.
    void draw(QPainter& painter, IFChromeLayer& layer);
    // How many times a blur was made (tests and benchmarks).
    int blurCount() const { return _blurCount; }
    // Where the bloomed picture lies in the item's local coordinates.
    QRectF rect() const { return _rect; }

private:
    void _prepare(IFChromeLayer& layer, qreal devicePixelRatio);

    float _radius;
    float _intensity = 0;
    IFChromeLayer* _preparedFor = nullptr;
    quint64 _preparedVersion = 0;
    qreal _preparedRatio = 0;
    QRectF _rect;
    QImage _source;
    QImage _blurred;
    QImage _composed;
    int _blurCount = 0;
};
