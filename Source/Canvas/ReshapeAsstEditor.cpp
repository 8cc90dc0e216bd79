/*
 * Runs the reshape tool choice of one element editor and the floating bar that offers it. Opening
 * the bar builds its widgets on the canvas's viewport and picks the bend tool; closing it returns
 * to select and schedules the widgets for deletion. Clicks and calls from code meet in setMode,
 * which stores the tool, matches the checked button and has the editor refresh its cursors and
 * area. The well follows the editor's shape through a key-value observation, which _updateWell
 * moves when the shape or its key differs. Bar, buttons and well are held by weak pointers, so
 * they are tested before use.
 */
#include "Canvas/ReshapeAsstEditor.h"

#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Canvas/ElementEditor.h"
#include "Canvas/ToolbarView.h"
#include "Foundation/DWSound.h"
#include "Model/Element.h"
#include "Model/Part.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/ResourcesManager.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Tool buttons and the well, points.
constexpr int kToolButtonWidth = 28;
constexpr int kToolButtonHeight = 26;
constexpr int kWellSize = 34;

QString toolTipForMode(int mode)
{
    switch (mode) {
    case ReshapeAsstEditor::kSelectMode: return QObject::tr("Select and transform");
    case ReshapeAsstEditor::kBendMode: return QObject::tr("Bend sides and move corners");
    case ReshapeAsstEditor::kSmoothMode: return QObject::tr("Straighten a side or smooth a corner");
    case ReshapeAsstEditor::kAddCornerMode: return QObject::tr("Add a corner");
    case ReshapeAsstEditor::kDeleteCornerMode: return QObject::tr("Delete a corner");
    case ReshapeAsstEditor::kClonePartMode: return QObject::tr("Clone a part");
    case ReshapeAsstEditor::kDeletePartMode: return QObject::tr("Delete a part");
    default: return QString();
    }
}

}  // namespace

ReshapeAsstEditor::ReshapeAsstEditor(ElementEditor* editor) : _editor(editor) {}

ReshapeAsstEditor::~ReshapeAsstEditor()
{
    // Closing still plays a sound and talks to the editor, so an editor that goes first must have
    // called _forgetEditor. If the viewport has already destroyed the bar, this returns early, and
    // the next line is what ends the observation.
    hideToolbarIfVisible();
    _observeShape(nullptr);
}

// ============================================================================================
// Tools
// ============================================================================================

void ReshapeAsstEditor::setMode(int mode)
{
    if (mode == _mode)
        return;
    // The valid range is 0 to 6: -1 and 7 are both refused, and the current tool stays as it was.
    if (mode < 0 || mode >= kModeCount) {
        logFailure(u"ReshapeAsstEditor: no reshape tool %1"_s.arg(mode));
        return;
    }
    if (const auto sound = toolSelectSound())
        sound->play();
    // Stored before the editor is told, because cursor() reads _mode when the cursors are set
    // again.
    _mode = mode;
    // The tool bar shows the tool chosen here too (closing it goes back to select).
    if (QAbstractButton* button = toolButton(mode); button && !button->isChecked()) {
        // Keeps the group's signals quiet for a change that came from code. The group is
        // exclusive, so checking this button also releases the previous one. After a click the
        // button is already checked and this branch is skipped.
        const QSignalBlocker blocker(_toolbox.data());
        button->setChecked(true);
    }
    // After _forgetEditor the tool is still stored, but there is no cursor or area left to
    // refresh.
    if (!_editor)
        return;
    _editor->invalidateCursorRects();
    // The bend highlight appears or goes at once.
    if (ComicView* view = _editor->view())
        view->setNeedsDisplayInRect(_editor->boundsOfRectFromEditor(_editor->redrawRect(), _editor->center()));
}

QString ReshapeAsstEditor::imageNameForMode(int mode)
{
    // In the order of the Mode values, since the mode is the index. The same names serve as object
    // names of the tool buttons.
    static const std::array<QString, kModeCount> names = {
        u"shapetransform_select"_s,   u"shapetransform_bend"_s,        u"shapetransform_smooth"_s,
        u"shapetransform_addpoint"_s, u"shapetransform_deletepoint"_s, u"shapetransform_clonepart"_s,
        u"shapetransform_deletepart"_s,
    };
    // The range is tested before the cast: -1 as a size_t would become a huge index.
    return mode >= 0 && mode < kModeCount ? names[size_t(mode)] : QString();
}

QImage ReshapeAsstEditor::_imageForMode(int mode)
{
    static std::array<QImage, kModeCount> images;
    // Kept apart from the pictures so that a picture that came back null also counts as looked up
    // and is not requested again on each call.
    static std::array<bool, kModeCount> loaded{};
    if (mode < 0 || mode >= kModeCount)
        return QImage();
    if (!loaded[size_t(mode)]) {
        images[size_t(mode)] = applicationImageNamed(imageNameForMode(mode));
        loaded[size_t(mode)] = true;
    }
    return images[size_t(mode)];
}

const QImage& ReshapeAsstEditor::_crosshairImage()
{
    static const QImage image = applicationImageNamed(u"cursor-crosshair"_s);
    return image;
}

QCursor ReshapeAsstEditor::_cursorForMode(int mode)
{
    // The select tool has a picture too, but it is used for its button; its cursor stays the plain
    // arrow.
    if (mode == kSelectMode)
        return QCursor(Qt::ArrowCursor);
    const QImage image = _imageForMode(mode);
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    return _createCursorWithImage(image);
}

QCursor ReshapeAsstEditor::_createCursorWithImage(const QImage& image)
{
    QImage composed(kCursorWidth, kCursorHeight, QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is turned into a pixmap below.
        QPainter painter(&composed);
        // The crosshair copied into the top-left corner, the tool's picture below and right of
        // its centre (placed from the bottom edge).
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Source mode replaces the pixels, alpha included, instead of blending them. The crosshair
        // sits unscaled at (0, 0), so its own hot spot is also the hot spot of the composed
        // cursor.
        painter.drawImage(QPoint(0, 0), _crosshairImage());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // A picture 16 high goes to y = 30 - 5 - 16 = 9 and ends at 25, five pixels above the
        // bottom edge. Taller pictures grow upwards from there.
        painter.drawImage(QPoint(kCursorToolX, kCursorHeight - kCursorToolY - image.height()), image);
    }
    const QPoint hot = crosshairHotSpot();
    return QCursor(QPixmap::fromImage(composed), hot.x(), hot.y());
}

// ============================================================================================
// Sounds
// ============================================================================================

std::shared_ptr<DWSound> ReshapeAsstEditor::openSound()
{
    // Loaded on first use. Once _setSounds has run, a null sound stays null and means silence,
    // which is why callers test the pointer. Without that flag a null would be loaded by name
    // here. The other two sounds work the same way.
    if (!_soundsSet && !_openSound)
        _openSound = DWSound::soundNamed(u"bilb_open"_s);
    return _openSound;
}

std::shared_ptr<DWSound> ReshapeAsstEditor::closeSound()
{
    if (!_soundsSet && !_closeSound)
        _closeSound = DWSound::soundNamed(u"bilb_close"_s);
    return _closeSound;
}

std::shared_ptr<DWSound> ReshapeAsstEditor::toolSelectSound()
{
    if (!_soundsSet && !_toolSelectSound)
        _toolSelectSound = DWSound::soundNamed(u"bilb_toolselect"_s);
    return _toolSelectSound;
}

void ReshapeAsstEditor::_setSounds(std::shared_ptr<DWSound> open, std::shared_ptr<DWSound> close,
                                   std::shared_ptr<DWSound> toolSelect)
{
    _openSound = std::move(open);
    _closeSound = std::move(close);
    _toolSelectSound = std::move(toolSelect);
    _soundsSet = true;
}

// ============================================================================================
// Tool bar
// ============================================================================================

void ReshapeAsstEditor::displayToolbarIfNeeded()
{
    // An open bar is left alone, so the tool chosen on it is not reset to bend.
    if (toolbarVisible())
        return;
    // Without a canvas there is nowhere to show it, and a bend tool without its bar could
    // never be put back.
    if (!_editor || !_editor->view()) {
        logFailure(u"ReshapeAsstEditor: no canvas to show the reshape tool bar on"_s);
        return;
    }
    if (const auto sound = openSound())
        sound->play();
    // The bar is built first so that setMode finds a button to check. If bend was already the
    // mode, setMode returns at once, but _loadToolbar has then checked that button itself.
    _loadToolbar();
    setMode(kBendMode);
}

void ReshapeAsstEditor::hideToolbarIfVisible()
{
    if (!toolbarVisible())
        return;
    if (const auto sound = closeSound())
        sound->play();
    // Done while the bar is still held, so the change runs through the same path as a click.
    // Unless select was already chosen, the tool-select sound follows the closing one.
    setMode(kSelectMode);
    _observeShape(nullptr);
    if (ComicView* view = _editor ? _editor->view() : nullptr)
        view->viewport()->removeEventFilter(this);
    // The members are cleared before the widget is hidden: toolbarVisible() is false from here on,
    // and eventFilter ignores what hiding the bar sends. Deletion is deferred because the call may
    // come from inside an event the bar or one of its buttons is still handling.
    ToolbarView* bar = _toolbarView.data();
    _toolbarView.clear();
    _toolbox.clear();
    _well.clear();
    if (bar) {
        bar->removeEventFilter(this);
        bar->hide();
        bar->deleteLater();
    }
}

QString ReshapeAsstEditor::toolbarLayoutName() const
{
    // By class name, so the canvas's compound editors need not be known here.
    QStringList classes;
    // Walks from the editor's own class up to QObject. A class without Q_OBJECT reports its base's
    // name, so an editor class needs the macro to be recognised here.
    for (const QMetaObject* meta = _editor ? _editor->metaObject() : nullptr; meta; meta = meta->superClass())
        classes << QString::fromLatin1(meta->className());
    return toolbarLayoutNameForClasses(classes);
}

QString ReshapeAsstEditor::toolbarLayoutNameForClasses(const QStringList& classNames)
{
    // Tested first because a class chain may hold both names: LetteringEditor, CompoundEditor,
    // ElementEditor gives the lettering layout, not the compound one.
    if (classNames.contains(u"LetteringEditor"_s))
        return u"ReshapeLetteringToolbar"_s;
    if (classNames.contains(u"CompoundEditor"_s))
        return u"ReshapeToolbar"_s;
    return u"ReshapePanelToolbar"_s;
}

QAbstractButton* ReshapeAsstEditor::toolButton(int mode) const
{
    return _toolbox ? _toolbox->button(mode) : nullptr;
}

void ReshapeAsstEditor::_loadToolbar()
{
    ComicView* view = _editor ? _editor->view() : nullptr;
    if (!view)
        return;
    const QString layoutName = toolbarLayoutName();
    // Owned by the viewport, and the widgets below by the bar. If the canvas goes away first, they
    // go with it and the weak pointers become null.
    auto* bar = new ToolbarView(view->viewport());
    bar->setObjectName(layoutName);
    bar->setColor(vestrelGrey2().colorWithAlphaComponent(kHoverAlpha));
    // The buttons take their tint from the plate.
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Button, bar->color().toQColor());
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(palette);

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);

    auto* well = new QToolButton(bar);
    well->setObjectName(u"well"_s);
    well->setFixedSize(kWellSize, kWellSize);
    well->setIconSize(QSize(kWellSize - 6, kWellSize - 6));
    well->setAutoRaise(true);
    // Pressing the well or a tool leaves the keyboard focus where it was, so keys keep going to
    // the canvas.
    well->setFocusPolicy(Qt::NoFocus);
    connect(well, &QToolButton::clicked, this, &ReshapeAsstEditor::_openShapePalette);

    auto* toolbox = new QButtonGroup(bar);
    toolbox->setExclusive(true);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(1);
    for (int mode = 0; mode < kModeCount; ++mode) {
        auto* button = new QToolButton(bar);
        button->setObjectName(imageNameForMode(mode));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(kToolButtonWidth, kToolButtonHeight);
        const QImage image = _imageForMode(mode);
        button->setIcon(QIcon(QPixmap::fromImage(image)));
        // A missing picture still leaves room for an 18 by 18 icon.
        button->setIconSize(image.isNull() ? QSize(18, 18) : image.size());
        button->setToolTip(toolTipForMode(mode));
        // The button's id is the mode, so idClicked can hand it straight to setMode and toolButton
        // can look it up.
        toolbox->addButton(button, mode);
        tools->addWidget(button);
    }
    // idClicked reports clicks but not setChecked, so checking a button from code does not come
    // back into setMode.
    connect(toolbox, &QButtonGroup::idClicked, this, &ReshapeAsstEditor::setMode);

    if (layoutName == u"ReshapePanelToolbar"_s) {
        // Panels, groups and pictures have no parts to clone or delete.
        toolbox->button(kClonePartMode)->setEnabled(false);
        toolbox->button(kDeletePartMode)->setEnabled(false);
    }
    if (layoutName == u"ReshapeLetteringToolbar"_s) {
        // Lettering: the tools first, the well of letter outlines after them.
        layout->addLayout(tools);
        layout->addSpacing(6);
        layout->addWidget(well);
    } else {
        layout->addWidget(well);
        layout->addSpacing(6);
        layout->addLayout(tools);
    }

    // Set before the calls below, which reach the widgets through these members. The bar must have
    // its final size before _placeToolbar, which reads it for centring and clamping.
    _toolbarView = bar;
    _toolbox = toolbox;
    _well = well;
    if (QAbstractButton* current = toolButton(_mode))
        current->setChecked(true);
    _updateWell();
    bar->adjustSize();
    bar->installEventFilter(this);
    // The viewport is watched for resizing, which can leave the bar outside the visible area.
    view->viewport()->installEventFilter(this);
    _placeToolbar();
    bar->show();
    bar->raise();
}

void ReshapeAsstEditor::_placeToolbar()
{
    ComicView* view = _editor ? _editor->view() : nullptr;
    ToolbarView* bar = _toolbarView.data();
    if (!view || !bar)
        return;
    // The bottom centre of the element's area on screen.
    const Rect area = _editor->contentsBounds();
    const Point anchor = view->convertPointToViewport(Point(MidX(area), MaxY(area)));
    const QSize size = bar->size();
    const QSize room = view->viewport()->size();
    float x = anchor.x - size.width() / 2.0f;
    // With the anchor at (400, 300) and a bar of 260 by 46, x is 270 and y is 300 + 110 - 46 =
    // 364. In a viewport 400 high, y is then held to 400 - 46 = 354.
    float y = anchor.y + kToolbarDistance - float(size.height());
    // Kept inside the viewport; a viewport smaller than the bar shows its top-left part.
    x = std::max(0.0f, std::min(x, float(room.width() - size.width())));
    y = std::max(0.0f, std::min(y, float(room.height() - size.height())));
    bar->move(int(std::lround(x)), int(std::lround(y)));
}

void ReshapeAsstEditor::mouseEntered()
{
    // The colour itself is kept and just its opacity changes, so a colour set on the bar elsewhere
    // survives hovering.
    if (_toolbarView)
        _toolbarView->setColor(_toolbarView->color().colorWithAlphaComponent(kHoverAlpha));
}

void ReshapeAsstEditor::mouseExited()
{
    if (_toolbarView)
        _toolbarView->setColor(_toolbarView->color().colorWithAlphaComponent(kRestAlpha));
}

bool ReshapeAsstEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (_toolbarView && watched == _toolbarView.data()) {
        if (event->type() == QEvent::Enter)
            mouseEntered();
        else if (event->type() == QEvent::Leave)
            mouseExited();
    } else if (_toolbarView && event->type() == QEvent::Resize && watched == _toolbarView->parent()) {
        _placeToolbar();
    }
    // The filter watches without consuming: the base returns false, and the bar and viewport still
    // get their events.
    return QObject::eventFilter(watched, event);
}

// ============================================================================================
// The shape well
// ============================================================================================

QString ReshapeAsstEditor::_shapeKey() const
{
    Object* shape = _editor ? _editor->shape() : nullptr;
    if (const auto* element = dynamic_cast<const Element*>(shape))
        return element->shapePropertyName();
    if (const auto* part = dynamic_cast<const Part*>(shape))
        return part->keyPathsForShapeProperty();
    return QString();
}

void ReshapeAsstEditor::_observeShape(Object* shape)
{
    // Nothing to do when the same shape is observed under the same key, or when none is wanted and
    // none is held. _shapeKey() reads the editor's current shape, so a non-null argument must be
    // that shape, or the key would belong to another object.
    if (_observedShape.data() == shape && (!shape || _observedKey == _shapeKey()))
        return;
    // A shape that went away took its observations with it.
    if (_observedShape && !_observedKey.isEmpty())
        _observedShape->removeObserver(this, _observedKey);
    _observedShape = shape;
    _observedKey = shape ? _shapeKey() : QString();
    if (_observedShape && !_observedKey.isEmpty())
        _observedShape->addObserver(this, _observedKey);
}

void ReshapeAsstEditor::shapeDidChange()
{
    if (toolbarVisible())
        _updateWell();
}

void ReshapeAsstEditor::observeValueForKeyPath(const QString&, Object* object, const ChangeRecord&, void*)
{
    // Updating the well from here calls _observeShape again. With the shape and key unchanged it
    // returns early, so the observer is not removed and added in the middle of its own
    // notification.
    if (object && object == static_cast<Object*>(_observedShape.data()))
        _updateWell();
}

void ReshapeAsstEditor::_updateWell()
{
    QToolButton* well = _well.data();
    if (!well)
        return;
    Object* shape = _editor ? _editor->shape() : nullptr;
    // The observation is moved before the value is read, so later changes of the shape shown here
    // reach the well.
    _observeShape(shape);
    Element* element = _editor ? _editor->element() : nullptr;
    const QString key = _shapeKey();
    const QString shapeID = shape && !key.isEmpty() ? shape->valueForKey(key).toString() : QString();
    const QString type = element ? element->shapeType() : u"shape"_s;
    QImage icon;
    if (!shapeID.isEmpty())
        icon = ResourcesManager::sharedResourcesManager().iconForResourceUUID(shapeID, type);
    well->setIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
    // A tool button without an icon draws its text, so an unknown or missing shape shows as a
    // question mark.
    well->setText(icon.isNull() ? u"?"_s : QString());
    well->setToolTip(QObject::tr("Choose another shape"));
    // Only an element whose style has an outline can take another one; a locked one takes nothing.
    well->setEnabled(element && element->valueForKey(u"shape_valid"_s).toBool() && !element->locked());
    // Lets the id and type behind the picture be read from the button itself.
    well->setProperty("shapeID", shapeID);
    well->setProperty("shapeType", type);
}

void ReshapeAsstEditor::_openShapePalette()
{
    ComicView* view = _editor ? _editor->view() : nullptr;
    Element* element = _editor ? _editor->element() : nullptr;
    // The lock is tested again here, because this can be called without going through the well's
    // enabled state.
    if (!view || !view->delegate() || !element || element->locked())
        return;
    Object* shape = _editor->shape();
    if (auto* part = dynamic_cast<Part*>(shape)) {
        view->delegate()->openResourcePaletteForPart(element, part, _shapeKey(), element->shapeType());
        return;
    }
    auto* styled = dynamic_cast<StyledObject*>(shape);
    // Null stands for the element itself: a separate object is passed when the edited shape is a
    // styled object other than the element.
    view->delegate()->openResourcePaletteForElement(element, styled == element ? nullptr : styled, _shapeKey(),
                                                    element->shapeType());
}
