// The base of every model object with a frame and a style: sheets and every placed element.
//
// It owns the object's frame and redraw rectangle, its link to a shared named style together
// with the object's own overrides of single style values, typed access to those values, the
// bridge that lets palettes, bindings, undo and the archive read and write style values as if
// they were plain properties ("fill_color" through valueForKey / setValueForKey), the reaction to
// edits of the shared style, the cached outline, and the content-change protocol that tells
// observers once per pass of the event loop ("thumbnail") that the object's look changed.
//
// Overrides. A style value is read from the object's override when it has one, else from its
// style. Writing a style key stores an override, except that a value equal to the style's own
// drops the override instead: the user resets a value by setting the style's. An edit of the
// style leaves every override as it is, also one that now equals the style's value. For every
// fragment F the read-only key F + "FragmentOverridden" tells whether some override key begins
// with F; its observers hear every store and drop in the fragment.
//
// Threads: everything runs on the main thread, except that thumbnail rendering reads the frame,
// the redraw rectangle, style values and the outline from a worker holding the drawing lock
// (_lock). Those fields are guarded by a small lock of their own, never held while calling out;
// the outline is answered by value, so no reader sees another's changes.
//
// Lifecycle: made by makeModelObject (or read by the class registry, which does the same), so
// that `clean` runs at the latest when the last owner lets go. `clean` runs once.
#pragma once

#include "Foundation/DWImage.h"
#include "Model/ScriptableObject.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Styles/StyleAccess.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class Comic;
class QPainter;
class StyleDef;

// The suffix of the fragment-overridden keys ("shadow" + suffix).
extern const QString kFragmentOverriddenSuffix;  // "FragmentOverridden"

// Receives the changed notification of the style of the objects it observes through
// StyledObject::addPropertyObserver.
class StylePropertyObserver
{
public:
    virtual ~StylePropertyObserver() = default;
    virtual void stylePropertyChanged(const Notification& notification) = 0;
};

class StyledObject : public ScriptableObject, public StyleAccess, public StylePropertyObserver
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<StyleDef> baseStyle READ baseStyle WRITE setBaseStyle)
    Q_PROPERTY(bool styleOverridden READ styleOverridden WRITE setStyleOverridden)
    Q_PROPERTY(Point cachedOutlinePathOrigin READ cachedOutlinePathOrigin WRITE setCachedOutlinePathOrigin)
    Q_PROPERTY(BezierPath cachedOutlinePath READ cachedOutlinePath WRITE setCachedOutlinePath)
    Q_PROPERTY(float cachedImageScale READ cachedImageScale WRITE setCachedImageScale)
    Q_PROPERTY(QImage thumbnail READ thumbnail WRITE setThumbnail)
    Q_PROPERTY(QVariantMap styleOverrides READ styleOverrides WRITE setStyleOverrides)
    Q_PROPERTY(std::shared_ptr<StyleDef> style READ style WRITE setStyle)
    Q_PROPERTY(Rect redrawRect READ redrawRect WRITE setRedrawRect)
    Q_PROPERTY(std::shared_ptr<DWImage> imageToReflect READ imageToReflect WRITE setImageToReflect)
    Q_PROPERTY(Rect frame READ frame WRITE setFrame)
    Q_PROPERTY(Comic* comic READ comic WRITE setComic)
    Q_PROPERTY(Rect boundsOfTransformedFrame READ boundsOfTransformedFrame)
    Q_PROPERTY(QImage realThumbnail READ realThumbnail)
    Q_PROPERTY(std::vector<std::shared_ptr<StyledObject>> subStyledObjects READ subStyledObjects)
    Q_PROPERTY(Point center READ center)
    Q_PROPERTY(QStringList styleFragments READ styleFragments)
    // Read-only numbers for scripts.
    Q_PROPERTY(float frameOriginX READ frameOriginX)
    Q_PROPERTY(float frameOriginY READ frameOriginY)
    Q_PROPERTY(float frameSizeWidth READ frameSizeWidth)
    Q_PROPERTY(float frameSizeHeight READ frameSizeHeight)
    Q_PROPERTY(float redrawRectOriginX READ redrawRectOriginX)
    Q_PROPERTY(float redrawRectOriginY READ redrawRectOriginY)
    Q_PROPERTY(float redrawRectSizeWidth READ redrawRectSizeWidth)
    Q_PROPERTY(float redrawRectSizeHeight READ redrawRectSizeHeight)
    Q_PROPERTY(bool isClean READ isClean)

public:
    // ---- Class operations (subclasses answer for themselves under the same names) ----

    // Whether observation of the object's properties (for undo, the canvas) includes key; false
    // for derived, cached and per-render values.
    static bool shouldObserve(const QString& key);
    // The fragments a default style of the class holds; none here.
    static QStringList requiredStyleFragments();
    // Changes values of a freshly built default style of the class; nothing here.
    static void adjustDefaultValuesInStyle(StyleDef& style);
    // The size of a new object on a page of that size; here the browser size.
    static Size preferedSizeForPageSize(Size pageSize);
    // The size of the object in the style browser: 100 x 75.
    static Size preferedSizeForBrowser();
    // The stand-in drawn while a thumbnail renders: a grey rounded rectangle with a dashed
    // white edge, inset by 2.
    static void drawPlaceholderInRect(QPainter& painter, const Rect& rect);

    // ---- Construction and teardown ----

    // No comic, no style, an empty frame.
    StyledObject();
    // An object of the comic with the frame and base style. The scripting key is the one the
    // comic link gives (none here; subclasses that list themselves under a key set it in their
    // own constructor, since a base constructor only reaches its own setComic). In a comic that
    // notifies all changes the object follows its style's edits and works out its redraw
    // rectangle shortly after.
    StyledObject(Comic* comic, const Rect& frame, const std::shared_ptr<StyleDef>& style,
                 const QString& scriptingKey = QString());
    // "_frame", "_style", "_styleOverrides" (overrides without a fragment are dropped). The comic
    // is linked after reading.
    explicit StyledObject(Coder& coder);
    ~StyledObject() override;

    void encodeWithCoder(Coder& coder) const override;
    // A new, independent object made by writing this one and reading it back.
    virtual std::shared_ptr<StyledObject> copy() const;

    // Teardown, once: cancels the object's delayed calls, leaves every notification, drops the
    // comic. Subclasses extend it and call this last.
    virtual void clean();
    bool isClean() const { return _clean; }

    // "ClassName [0x...]: frame = {{x, y}, {w, h}}".
    QString description() const override;

    // ---- Style and overrides ----

    std::shared_ptr<StyleDef> style() const;
    // A new base style; every override goes (except while undoing or redoing: the overrides
    // are put back by their own recorded step).
    virtual void setStyle(const std::shared_ptr<StyleDef>& style);
    virtual std::shared_ptr<StyleDef> baseStyle() const { return style(); }
    // A new base style; the overrides stay.
    virtual void setBaseStyle(const std::shared_ptr<StyleDef>& style);
    // Drops every override.
    virtual void revertStyle();

    QVariantMap styleOverrides() const;
    // Replaces the overrides whole; observers of every key of the old and new overrides hear it.
    virtual void setStyleOverrides(const QVariantMap& overrides);
    virtual bool styleOverridden() const { return _styleOverridden; }
    // Only stores the flag.
    virtual void setStyleOverridden(bool overridden);
    // Whether some override key begins with the fragment name.
    virtual bool styleOverriddenForFragment(const QString& fragment) const;
    // The override keys beginning with the fragment name; all of them for a null name.
    virtual QStringList styleOverridesForFragment(const QString& fragment) const;
    // The base style's fragments and keys.
    QStringList styleFragments() const override;
    virtual QStringList styleKeys() const;
    // Whether the base style holds a value for key; whether the object overrides key.
    virtual bool hasStyleKey(const QString& key) const;
    virtual bool isKeyOverridden(const QString& key) const;
    // The text before the first "_"; a null string for a key without a fragment.
    virtual QString _fragmentNameForKey(const QString& key) const;

    // ---- Key-value coding of style values ----

    // Fragment-overridden keys, then the override, then the base style.
    QVariant valueForUndefinedKey(const QString& key) const override;
    // Stores or drops an override (see the top of this file).
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;
    // Undo and redo: writes the style value as the object's own value (own) or as the style's
    // (dropping the own one), exactly as it was, whatever the style's value is now.
    void restoreStyleValue(const QVariant& value, const QString& key, bool own);
    // A key of a style value (it has a fragment and is no property of the object).
    bool isStyleKey(const QString& key) const;
    // Every write: a value equal to the current one is passed on without a content change;
    // otherwise the write is a content change unless it only moves the object or touches
    // caches and derived flags.
    void setValueForKey(const QVariant& value, const QString& key) override;
    int intValueForKey(const QString& key) const override;
    float floatValueForKey(const QString& key) const override;
    bool boolValueForKey(const QString& key) const override;
    void setIntValue(int value, const QString& key) override;
    void setFloatValue(float value, const QString& key) override;
    void setBoolValue(bool value, const QString& key) override;

    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

    // ---- Observation ----

    // Registers observer for every observable property, for every key of the base style, and,
    // when it is a StylePropertyObserver, for the base style's changed notification.
    virtual void addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context);
    // Undoes what addPropertyObserver registered for observer.
    virtual void removePropertyObserver(KeyValueObserver* observer);

    // Receivers of the style's two notifications.
    virtual void stylePropertyWillChange(const Notification& notification);
    void stylePropertyChanged(const Notification& notification) override;
    // A change of something this object observes: user edits reach
    // _performLogicAfterUserChangeFromValue (not while undoing, not from the style).
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

    // ---- Geometry ----

    // The frame's and the redraw rectangle's numbers, for scripts.
    float frameOriginX() const;
    float frameOriginY() const;
    float frameSizeWidth() const;
    float frameSizeHeight() const;
    float redrawRectOriginX() const;
    float redrawRectOriginY() const;
    float redrawRectSizeWidth() const;
    float redrawRectSizeHeight() const;

    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    virtual Point center() const;
    Rect redrawRect() const;
    // Only stores (observers of "redrawRect" hear it).
    void setRedrawRect(const Rect& rect);
    // Works the redraw rectangle out again and sets it only when it changed.
    virtual void recalcRedrawRect();
    // Here the frame whatever the fragments; elements answer their rotated frame grown by the
    // listed styles.
    virtual Rect boundsOfTransformedFrame() const;
    virtual Rect boundsOfTransformedFrameWithStyles(const QStringList& fragments) const;
    virtual Rect boundsOfUntransformedFrameWithStyles(const QStringList& fragments) const;
    virtual Rect _expandRedrawRect(const Rect& rect) const;
    // The rectangle united with its shadow (moved by the offsets, grown by the blur radius) when
    // the shadow is on.
    virtual Rect _expandRedrawRectForShadow(const Rect& rect) const;

    // ---- Outline ----

    // The outline in the container's coordinates, by value. A moved object's cached outline is
    // replaced by a moved copy on the next request; it is never changed in place.
    virtual BezierPath _outlinePath();
    // Makes and caches the outline; here the frame's rectangle.
    virtual BezierPath _calcOutlinePath();
    // The cached outline (empty when none) and the frame origin it was made at or moved to.
    BezierPath cachedOutlinePath() const;
    // An empty path drops the cache; the current frame origin is recorded.
    virtual void setCachedOutlinePath(const BezierPath& path);
    Point cachedOutlinePathOrigin() const;
    void setCachedOutlinePathOrigin(Point origin);
    // A change of size; here it drops the cached outline.
    virtual void resizeCachedOutlinePathFrom(Size oldSize, Size toSize);

    // ---- Comic and containers ----

    // The stored comic; elements without one answer their container's.
    virtual Comic* comic() const { return _comic; }
    // Only stores the link (not owned).
    virtual void setComic(Comic* comic);
    // Styled objects that belong to this one for style purposes; none here.
    virtual std::vector<std::shared_ptr<StyledObject>> subStyledObjects() const;

    // ---- Caches ----

    // The thumbnail, rendered when there is none: at once on the calling thread, or, for an
    // object that delays thumbnails, a 64 x 64 placeholder now and the rendering later from
    // the shared thumbnail queue (announced as one change of "thumbnail" on the main thread).
    virtual QImage thumbnail();
    void setThumbnail(const QImage& thumbnail);
    virtual QImage realThumbnail() { return thumbnail(); }
    // The reflection source: the object rendered unrotated over its bounds without the
    // reflection, made again first when the caches are stale. Nil below 1 point.
    virtual std::shared_ptr<DWImage> imageToReflect();
    void setImageToReflect(const std::shared_ptr<DWImage>& image);
    float cachedImageScale() const { return _cachedImageScale; }
    void setCachedImageScale(float scale);
    // Marks the reflection image and thumbnail stale and drops the thumbnail (announced).
    virtual void invalidateCachedImage();
    bool regenerateCachedImagesNeeded() const { return _regenerateCachedImages; }
    // Rebuilds the reflection image (when the reflection is on) and drops the thumbnail.
    virtual void regenerateCachedImages();
    virtual void _regenerateImageToReflect();
    // The object drawn (through draw) into a new picture of the rectangle, at cachedImageScale;
    // nil when the rectangle is narrower or lower than 1 point.
    virtual std::shared_ptr<DWImage> _regenerateCachedImageWithRect(const Rect& rect);
    // Renders the thumbnail under the drawing lock and hands it to the main thread; nothing
    // once cache regeneration was abandoned.
    virtual void _regenerateThumbnail();
    // Main thread: stores the picture as the thumbnail (nil for none); a delaying object whose
    // placeholder is replaced announces "thumbnail".
    virtual void _updateThumbnail(const std::shared_ptr<DWImage>& image);
    virtual bool shouldDelayThumbnail() const { return false; }
    // Queued thumbnail renders of this object do nothing from now on; a running one finishes
    // without handing anything over.
    virtual void abandonCacheRegeneration();
    // Main thread: waits (at most 100 x 0.1 s) for the thumbnail queue to run dry, running the
    // main thread's pending calls meanwhile so that workers can hand their results over.
    virtual void waitForAllThumbnailRegenerationsToFinish();
    virtual bool isGeneratingCaches() const;
    virtual bool isGeneratingContentCache() const { return _generatingFrameContentsCache; }
    void setGeneratingFrameContentsCache(bool generating) { _generatingFrameContentsCache = generating; }
    // Renders the object; here nothing (elements and sheets draw themselves).
    virtual void draw(QPainter& painter);

    // ---- Fills and shadow ----

    // Fills the outline by the fill style.
    void drawFill(QPainter& painter);
    // Fills the path by the fill style: 0 colour, 1 gradient, 2 picture, 3 colorized picture,
    // 4 tinted picture, nothing for other types or with the fill off.
    virtual void drawFillWithPath(QPainter& painter, const BezierPath& path);
    // Where the fill picture goes for the placement "fill_imageMode": 0 fitted inside the
    // path's bounds, 1 covering them, 2 the frame, 3 own size centred, 4 the tile with its
    // origin at the bounds' centre, other values own size at the origin.
    virtual Rect _imageFillRectForSize(Size size, const BezierPath& path) const;
    virtual void _fillPathWithImage(QPainter& painter, const BezierPath& path);
    virtual void _fillPathWithColorizedImage(QPainter& painter, const BezierPath& path);
    virtual void _fillPathWithTintedImage(QPainter& painter, const BezierPath& path);
    // Sets the shadow of the shadow style on the painter for what its next transparency layer
    // composites: offsets and blur grown by the comic's view scale, the offset turned by the
    // angle (degrees) in the painter's orientation. Answers "shadow_enabled".
    virtual bool applyShadowWithAngle(QPainter& painter, float angle);
    bool applyShadow(QPainter& painter) { return applyShadowWithAngle(painter, 0); }
    // The comic's view scale; 1 without a comic or settings.
    float _viewScale() const;

    // ---- Change hooks ----

    // Called before and after a change of the object's look; the did-change is announced to
    // observers of "thumbnail" once per pass of the event loop.
    virtual void _contentWillChange();
    virtual void _contentDidChange();
    virtual void _delayedDidChange();
    // The object's look changed; here nothing (elements drop their cached rendering).
    virtual void dirtyContent();
    // A user edit of something the object observes; here nothing.
    virtual void _performLogicAfterUserChangeFromValue(const QVariant& oldValue, const QString& key);
    // Whether the comic's document is undoing or redoing.
    bool _isUndoing() const;
    // The drawing lock of background renders; here nothing (elements take their sheet's).
    virtual void _lock() {}
    virtual void _unlock() {}

public:
    // Inside the scope, each style value of the object is looked up once on this thread: its
    // redraw rectangle reads several of them more than once (the shadow twice, the outline's
    // shape for every use of the outline). A store of any style value anywhere forgets what
    // was read. Scopes nest, for the same object or for others.
    class StyleReadScope
    {
    public:
        explicit StyleReadScope(const StyledObject& object);
        ~StyleReadScope();
        StyleReadScope(const StyleReadScope&) = delete;
        StyleReadScope& operator=(const StyleReadScope&) = delete;

        // The innermost scope of object on this thread, or nil.
        static StyleReadScope* current(const StyledObject& object);
        // Nil when key was not read since the last store of a style value.
        const QVariant* find(const QString& key);
        void remember(const QString& key, const QVariant& value);

    private:
        const StyledObject* _object;
        StyleReadScope* _outer;
        std::uint64_t _generation;
        QVarLengthArray<std::pair<QString, QVariant>, 24> _values;
    };

protected:

    // Marks the reflection image and thumbnail stale and drops the thumbnail, unannounced.
    virtual void _markCachedImagesStale();
    // Start following the style's two notifications.
    void _registerForStyleNotifications(const std::shared_ptr<StyleDef>& style);
    // Binds a new base style, shared by setStyle and setBaseStyle.
    virtual void _updateStyle(const std::shared_ptr<StyleDef>& style);

    // Written by the renderers of the caches (one thread each), read by drawing code on any.
    std::atomic<bool> _generatingFrameContentsCache = false;
    std::atomic<bool> _generatingImageToReflect = false;
    std::atomic<bool> _generatingThumbnail = false;
    std::atomic<bool> _regenerateCachedImages = false;
    std::atomic<bool> _shouldAbandonCachedImageRegeneration = false;

private:
    // The object's own value of key, else its style's; no scope consulted.
    QVariant _styleValueForKey(const QString& key) const;

    // An observer registered through addPropertyObserver: the style keys it was registered
    // for and its notification registration (0 when it takes no notifications).
    struct PropertyObserverRegistration
    {
        QSet<QString> styleKeys;  // a set: every write of a style key asks it
        NotificationCenter::Token token = 0;
        KeyValueObservingOptions options;
        void* context = nullptr;
    };
    // A new base style: every property observer follows it (its keys and its notification).
    void _movePropertyObserversToStyle(const std::shared_ptr<StyleDef>& style);
    // Every property observer also observes key, a style key the base style may lack.
    void _observeStyleKeyForPropertyObservers(const QString& key);
    // While restoreStyleValue runs: its key and whether the value is the object's own.
    std::optional<std::pair<QString, bool>> _restoringStyleValue;

    mutable std::mutex _stateMutex;  // guards the fields up to _cachedOutlinePathOrigin
    Rect _frame;
    Rect _redrawRect;
    std::shared_ptr<StyleDef> _style;
    QVariantMap _styleOverrides;
    std::shared_ptr<const BezierPath> _cachedOutlinePath;
    Point _cachedOutlinePathOrigin;

    Comic* _comic = nullptr;
    mutable std::mutex _imageToReflectMutex;  // the reflection image is made on any drawing thread
    std::shared_ptr<DWImage> _imageToReflect;
    QImage _thumbnail;
    float _cachedImageScale = 1.0f;
    bool _styleOverridden = false;
    bool _clean = false;
    // A will-change of "thumbnail" waits for its did-change at the next pass.
    bool _thumbnailChangeAnnounced = false;
    QHash<KeyValueObserver*, QList<PropertyObserverRegistration>> _propertyObservers;
};

// Holds a styled object's drawing lock (_lock) for a scope: background renders take it while
// they draw, and main-thread changes of what drawing reads take it while they change it, so a
// render never sees a half-made change. Recursive for elements (their sheet's draw lock).
class StyledObjectDrawLock
{
public:
    explicit StyledObjectDrawLock(StyledObject& object) : _object(object) { _object._lock(); }
    ~StyledObjectDrawLock() { _object._unlock(); }
    StyledObjectDrawLock(const StyledObjectDrawLock&) = delete;
    StyledObjectDrawLock& operator=(const StyledObjectDrawLock&) = delete;

private:
    StyledObject& _object;
};
