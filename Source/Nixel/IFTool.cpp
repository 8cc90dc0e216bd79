/*
 * Holds a tool's settings and announces their changes, while work on elements is passed to the
 * layer and input handling to the tool editor. The constructor takes the creation flags from the
 * layer and makes a base editor, which a subclass may replace. The base makes no elements and
 * offers no parameters, so subclasses supply both. At the end clean() must reach the editor, which
 * then drops its panel.
 */
#include "Nixel/IFTool.h"

#include "Nixel/IFElement.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFToolEditor.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Bundle.h"

#include <QPainter>
#include <QPixmap>

#include <limits>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFTool);

namespace {

// A tool without a picture of its own has no icon; that is no failure.
QImage iconNamed(const QString& name)
{
    // The path is looked up first so that a missing picture gives a null image, which cursorImage
    // tests for, and applicationImageNamed is asked only for pictures that exist.
    return pathForResource(name, u"png"_s, u"images"_s).isEmpty() ? QImage() : applicationImageNamed(name);
}

}  // namespace

IFTool::IFTool(const QString& name, IFLayer* layer)
    : _layer(layer),
      _icon(iconNamed(name)),
      _name(name),
      _displayName(name),
      _maxSize(std::numeric_limits<float>::max(), std::numeric_limits<float>::max())
{
    // The flags are copied once, here: a later setLayer does not read them again, and without a
    // layer both stay false.
    if (layer) {
        _shouldCreateNewElementAtMouseDown = layer->toolsShouldCreateNewElementAtMouseDown();
        _shouldCreateElementWhenSelected = layer->toolsShouldCreateElementWhenSelected();
    }
    // The editor gets a plain pointer to a tool still under construction, so its constructor may
    // only store it.
    _editor = std::make_shared<IFToolEditor>(this);
}

IFTool::~IFTool() = default;

void IFTool::setEditor(const std::shared_ptr<IFToolEditor>& editor)
{
    // The change object is made before the assignment and lives until the setter returns, so it
    // spans both the old and the new value. The other setters follow the same order.
    PropertyChange change(this, u"editor"_s);
    _editor = editor;
}

void IFTool::setLayer(IFLayer* layer)
{
    PropertyChange change(this, u"layer"_s);
    _layer = layer;
}

void IFTool::setIcon(const QImage& icon)
{
    PropertyChange change(this, u"icon"_s);
    _icon = icon;
}

void IFTool::setName(const QString& name)
{
    PropertyChange change(this, u"name"_s);
    _name = name;
}

void IFTool::setDisplayName(const QString& displayName)
{
    PropertyChange change(this, u"displayName"_s);
    _displayName = displayName;
}

void IFTool::setShouldCreateNewElementAtMouseDown(bool flag)
{
    PropertyChange change(this, u"shouldCreateNewElementAtMouseDown"_s);
    _shouldCreateNewElementAtMouseDown = flag;
}

void IFTool::setShouldCreateElementWhenSelected(bool flag)
{
    PropertyChange change(this, u"shouldCreateElementWhenSelected"_s);
    _shouldCreateElementWhenSelected = flag;
}

void IFTool::setMaxSize(Size maxSize)
{
    PropertyChange change(this, u"maxSize"_s);
    _maxSize = maxSize;
}

bool IFTool::isEmpty() const
{
    // Nothing is stored here: the layer is asked on each call, and a tool without a layer counts
    // as empty.
    return !_layer || !_layer->_hasElementForTool(this);
}

QImage IFTool::cursorImage() const
{
    // Loaded on the first call and then shared by all tools.
    static const QImage crosshair = applicationImageNamed(u"cursor-crosshair"_s);
    QImage image(kCursorWidth, kCursorHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The crosshair copied into the top-left corner, the icon over the rest of the height.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), crosshair);
    if (!_icon.isNull()) {
        // Blending keeps the crosshair visible under the icon's transparent pixels where the two
        // overlap; copying would erase it there. The icon covers x from 10 to 40 and the full
        // height of 30, leaving the hot spot at (7, 7) uncovered.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRectF(10, 0, 30, 30), _icon);
    }
    return image;
}

QCursor IFTool::cursor() const
{
    const QPoint hot = crosshairHotSpot();
    return QCursor(QPixmap::fromImage(cursorImage()), hot.x(), hot.y());
}

std::shared_ptr<IFElement> IFTool::createElement()
{
    return nullptr;
}

QStringList IFTool::parameters() const
{
    return {};
}

void IFTool::updateParametersWithElement(IFElement*)
{
}

void IFTool::reset()
{
    if (_layer)
        _layer->deleteElementsForTool(this);
}

void IFTool::clean()
{
    // The flag is set before the editor is called, so a repeated or nested call ends here.
    if (_clean)
        return;
    _clean = true;
    if (_editor)
        _editor->clean();
}

QString IFTool::description() const
{
    return u"%1: %2"_s.arg(Object::description(), _name);
}

QStringList IFTool::keyPathsForValuesAffectingValueForKey(const QString& key) const
{
    // maxRadius has no setter and is computed from maxSize, so its observers depend on this link:
    // setting maxSize to 200 x 100 changes maxRadius to 100.
    if (key == u"maxRadius"_s)
        return {u"maxSize"_s};
    return Object::keyPathsForValuesAffectingValueForKey(key);
}
