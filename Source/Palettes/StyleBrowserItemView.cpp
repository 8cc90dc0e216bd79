/*
 * Builds a card from two boxes that share one rectangle, of which one shows at rest. info and done
 * start _spinView, which hides both boxes and animates their snapshots on an overlay; the end of
 * the animation calls stopSpinning, which flips _imageShowing and shows the other box.
 * deleteObject goes through _flushView to stopFlushing, which hides the card, lets go of the
 * object and tells the delegate. _spin marks a running turn: info, done and deleteObject check it,
 * and a delete asked for meanwhile waits in _flushAfterSpin. setObject and refreshName bring names
 * and buttons in line with the object.
 */
#include "Palettes/StyleBrowserItemView.h"

#include "Foundation/DWSound.h"
#include "Kit/DisappearingItem.h"
#include "Kit/ImageBox.h"
#include "Kit/InfoBox.h"
#include "Model/Image.h"
#include "Model/StyledObject.h"
#include "Palettes/StyleBrowserImageView.h"
#include "Platform/Core/Bundle.h"
#include "Styles/StyleDef.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// Draws the card's animations from snapshots, on a widget the card does not own. It lets go of
// the card by a guarded pointer, so it plays on (and then goes) when the card is gone.
class CardOverlay : public QWidget
{
public:
    enum class Kind { Spin, Flush };

    // The rectangle is in the overlay's own coordinates. The back may be a null image for Flush,
    // which draws the front alone, and toInfo matters to Spin alone.
    CardOverlay(QWidget* parent, Kind kind, const QRect& boxRect, QImage front, QImage back, bool toInfo)
        : QWidget(parent), _kind(kind), _box(boxRect), _front(std::move(front)), _back(std::move(back)),
          _toInfo(toInfo)
    {
        // Clicks pass through to the widgets beneath while the animation plays.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // A child of the overlay, so it dies with it, and a guarded pointer to it then turns null.
        _animation = new QVariantAnimation(this);
        _animation->setStartValue(0.0);
        _animation->setEndValue(1.0);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            _progress = value.toReal();
            update();
        });
    }

    QVariantAnimation* animation() const { return _animation; }
    void setFlushTarget(QPointF target) { _flushTarget = target; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(_box).center();
        if (_kind == Kind::Spin) {
            // The front turns from 0 to 180 degrees (to the back) or back from 180 to 0; each
            // side is drawn only while it faces the viewer.
            const qreal degrees = (_toInfo ? _progress : 1.0 - _progress) * 180.0;
            const bool frontFacing = degrees < 90.0;
            const QImage& side = frontFacing ? _front : _back;
            // The back runs from -90 to 0 degrees rather than from 90 to 180, so it isn't
            // mirrored. Turning to the back, progress 0.25 gives the front at 45 degrees, and 0.75
            // gives 135, drawn as the back at -45.
            const qreal turned = frontFacing ? degrees : degrees - 180.0;
            // spinTransform leaves the side centred on the origin; the translation, applied after
            // it, carries it to the middle of the box.
            painter.setTransform(StyleBrowserItemView::spinTransform(turned, _box.size())
                                 * QTransform::fromTranslate(centre.x(), centre.y()));
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(_box.size())), side);
            return;
        }
        // The poof: the front shrinks to nothing on its way to the flush point, fading.
        const qreal scale = 1.0 - _progress;
        // At progress 0.5 the front is half its size, half opaque and halfway to the target.
        const QPointF at = centre + (_flushTarget - centre) * _progress;
        painter.setOpacity(1.0 - _progress);
        painter.translate(at);
        painter.scale(scale, scale);
        painter.drawImage(QRectF(QPointF(-_box.width() / 2.0, -_box.height() / 2.0), QSizeF(_box.size())), _front);
    }

private:
    Kind _kind;
    QRect _box;
    QImage _front, _back;
    bool _toInfo;
    // Share of the animation done, from 0 to 1, written by the animation and read by the next
    // paint.
    qreal _progress = 0;
    // In the overlay's coordinates, like _box; used by Flush.
    QPointF _flushTarget;
    QVariantAnimation* _animation = nullptr;
};

Color white(float level, float alpha = 1.0f)
{
    return Color::colorWithCalibratedWhite(level, alpha);
}

}  // namespace

StyleBrowserItemView::StyleBrowserItemView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    _imageBox = new ImageBox(this);
    _imageBox->setObjectName(u"imageBox"_s);
    // The image view finds its card through this chain of parents, view to box to card, so nothing
    // may be put in between.
    _imageView = new StyleBrowserImageView(_imageBox);
    _imageView->setObjectName(u"imageView"_s);
    _caption = new QLabel(_imageBox);
    _caption->setObjectName(u"caption"_s);
    _caption->setAlignment(Qt::AlignCenter);
    _caption->setStyleSheet(u"color: rgb(200, 200, 200); font-size: 9px;"_s);
    // Presses on the caption go to the box behind it.
    _caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* infoButton = new QToolButton(_imageBox);
    infoButton->setObjectName(u"infoButton"_s);
    infoButton->setText(u"i"_s);
    infoButton->setToolTip(LocalizedString(u"StyleBrowserInfo"_s));
    infoButton->setAutoRaise(true);
    infoButton->setCursor(Qt::ArrowCursor);
    _infoButton = infoButton;
    connect(_infoButton, &QAbstractButton::clicked, this, &StyleBrowserItemView::info);

    _infoBox = new InfoBox(this);
    _infoBox->setObjectName(u"infoBox"_s);
    // Matches _imageShowing, which starts out true.
    _infoBox->hide();
    _nameField = new QLineEdit(_infoBox);
    _nameField->setObjectName(u"nameField"_s);
    _nameField->setToolTip(LocalizedString(u"StyleBrowserName"_s));
    connect(_nameField, &QLineEdit::editingFinished, this, &StyleBrowserItemView::_commitName);
    _typeLabel = new QLabel(_infoBox);
    _typeLabel->setObjectName(u"typeLabel"_s);
    _typeLabel->setStyleSheet(u"color: rgb(220, 220, 220); font-size: 9px;"_s);
    auto* deleteButton = new QToolButton(_infoBox);
    deleteButton->setObjectName(u"deleteButton"_s);
    const QImage deleteImage = applicationImageNamed(u"stylebrowser-delete"_s);
    if (!deleteImage.isNull())
        deleteButton->setIcon(QIcon(QPixmap::fromImage(deleteImage)));
    else
        deleteButton->setText(u"×"_s);
    deleteButton->setToolTip(LocalizedString(u"StyleBrowserDelete"_s));
    deleteButton->setAutoRaise(true);
    _deleteButton = deleteButton;
    connect(_deleteButton, &QAbstractButton::clicked, this, &StyleBrowserItemView::deleteObject);
    _doneButton = new QPushButton(LocalizedString(u"StyleBrowserDone"_s), _infoBox);
    _doneButton->setObjectName(u"doneButton"_s);
    connect(_doneButton, &QAbstractButton::clicked, this, &StyleBrowserItemView::done);

    _styleBoxes();
    resize(132, 99);
    // A widget not yet shown gets its resize event later, so the children are placed by hand here.
    _layOut();
}

StyleBrowserItemView::~StyleBrowserItemView() = default;

void StyleBrowserItemView::_styleBoxes()
{
    _imageBox->setBorderWidth(0);
    // The colour is set although the width is 0: hovering changes the width alone to bring out the
    // outline.
    _imageBox->setBorderColor(white(0));
    _imageBox->setBackgroundColor(white(0.14f));
    _imageBox->setShadowColor(white(0.31f));
    _imageBox->setShadowBlurRadius(1);
    _imageBox->setShadowOffset(QSizeF(0, 1));
    _infoBox->setBorderWidth(1);
    _infoBox->setBorderColor(white(0));
    _infoBox->setBackgroundColor(white(0.31f));
    _infoBox->setShadowColor(white(0));
    _infoBox->setShadowBlurRadius(2);
}

// Both boxes get the same rectangle, even the hidden one, so a snapshot of either has its final
// layout. A 132 x 99 card gives boxes of 128 x 95.
void StyleBrowserItemView::_layOut()
{
    const QRect box(boxAnchor(), size() - QSize(2 * kInset, 2 * kInset));
    _imageBox->setGeometry(box);
    _infoBox->setGeometry(box);
    const int w = box.width();
    const int h = box.height();
    const int captionHeight = 13;
    const int button = 16;
    _imageView->setGeometry(4, 3, w - 8, h - captionHeight - 5);
    // Kept clear of the info button by its width on both sides, so the text stays centred: in a
    // box 128 wide the caption runs from 20 to 108 and the button starts at 109.
    _caption->setGeometry(4 + button, h - captionHeight - 2, w - 8 - 2 * button, captionHeight);
    _infoButton->setGeometry(w - button - 3, h - button - 2, button, button);
    // setObject removes the field for a picture, and later resizes still come through here.
    if (_nameField)
        _nameField->setGeometry(6, 6, w - 12, 20);
    _typeLabel->setGeometry(8, 28, w - 16, 14);
    const int buttonHeight = 22;
    _deleteButton->setGeometry(5, h - buttonHeight - 5, buttonHeight, buttonHeight);
    _doneButton->setGeometry(w - 56, h - buttonHeight - 5, 50, buttonHeight);
}

void StyleBrowserItemView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _layOut();
}

// The name field, once removed for a picture, isn't built again, so the card has none for any
// later object. A null object leaves the type label empty.
void StyleBrowserItemView::setObject(const std::shared_ptr<StyledObject>& object)
{
    _object = object;
    if (qobject_cast<Image*>(_object.get()) && _nameField) {
        // A picture extra has no style name of its own to show or edit.
        delete _nameField;
        _nameField = nullptr;
    }
    _typeLabel->setText(_object ? LocalizedString(_object->className() + u"TypeName"_s) : QString());
    refreshName();
}

void StyleBrowserItemView::refreshName()
{
    const std::shared_ptr<StyleDef> style = _object ? _object->style() : nullptr;
    const bool picture = qobject_cast<Image*>(_object.get()) != nullptr;
    // Comes before the name field is touched, because its read-only state follows _styleEditable.
    // An object without a style counts as not editable.
    setStyleNameEditable(style && !picture && style->name() != StyleNameDefault);
    const QString name = style ? style->localizedName() : QString();
    _caption->setText(picture ? QString() : name);
    if (_nameField) {
        // Text being typed isn't overwritten when the style changes under it.
        if (!_nameField->hasFocus())
            _nameField->setText(name);
        _nameField->setReadOnly(!_styleEditable);
    }
    _deleteButton->setVisible(canDelete());
}

void StyleBrowserItemView::setPicture(const QImage& picture)
{
    _imageView->setImage(picture);
}

QImage StyleBrowserItemView::picture() const
{
    return _imageView->image();
}

// Records the side and tells listeners, but moves no box; the swap itself is done by stopSpinning.
void StyleBrowserItemView::setImageShowing(bool showing)
{
    if (_imageShowing == showing)
        return;
    _imageShowing = showing;
    emit imageShowingChanged(showing);
}

void StyleBrowserItemView::setStyleNameEditable(bool editable)
{
    if (_styleEditable == editable)
        return;
    _styleEditable = editable;
    emit styleNameEditableChanged(editable);
}

void StyleBrowserItemView::setMouseOver(bool over)
{
    if (_mouseOver == over)
        return;
    _mouseOver = over;
    emit mouseOverChanged(over);
}

// An object that is neither a picture nor styled can't be deleted. After clean there is no object,
// so a second delete of the same card does nothing.
bool StyleBrowserItemView::canDelete() const
{
    if (!_object)
        return false;
    if (qobject_cast<Image*>(_object.get()))
        return true;
    const std::shared_ptr<StyleDef> style = _object->style();
    return style && style->name() != StyleNameDefault;
}

// ---- Hover ----

void StyleBrowserItemView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // A card with no visible part, such as one scrolled out of the pane, neither lights up nor
    // plays the sound.
    if (visibleRegion().isEmpty())
        return;
    setMouseOver(true);
    if (const std::shared_ptr<DWSound> sound = DWSound::soundNamed(u"hover"_s))
        sound->play();
    _imageBox->setBorderWidth(1);
}

void StyleBrowserItemView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (visibleRegion().isEmpty())
        return;
    setMouseOver(false);
    _imageBox->setBorderWidth(0);
}

// ---- Renaming ----

void StyleBrowserItemView::_commitName()
{
    if (!_nameField || !_object || !_object->style())
        return;
    const QString name = _nameField->text().trimmed();
    if (name == _object->style()->name())
        return;
    const bool renamed = _styleEditable && _delegate && _delegate->itemRenamesStyle(*this, name);
    // Put back here because refreshName leaves a focused field alone, and the refused name would
    // stay in it.
    if (!renamed)
        _nameField->setText(_object->style()->localizedName());
    refreshName();
}

// ---- Spinning ----

int StyleBrowserItemView::_duration(int normal, int slow)
{
    // Asks for the keys held at this moment, once per animation; pressing or releasing Shift later
    // doesn't change the speed.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) ? slow : normal;
}

// The side's top left corner is expected at (0, 0), and the result is centred on the origin.
QTransform StyleBrowserItemView::spinTransform(qreal degrees, const QSizeF& size)
{
    const qreal radians = degrees * std::numbers::pi / 180.0;
    // A turn about the vertical axis through the side's centre, seen from the perspective
    // distance: x shrinks by the cosine and the nearer edge grows.
    const QTransform turn(std::cos(radians), 0, -std::sin(radians) / kPerspectiveDistance, 0, 1, 0, 0, 0, 1);
    return QTransform::fromTranslate(-size.width() / 2, -size.height() / 2) * turn;
}

QImage StyleBrowserItemView::_snapshot(QWidget* box) const
{
    // Rendered off screen, whether the side is shown or not.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels for sharpness: a 128 x 95 box at ratio 2 gives 256 x 190 pixels,
    // which still draw as 128 x 95 points.
    QImage image((QSizeF(box->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const bool hidden = box->isHidden();
    // DrawChildren alone leaves out the window background, so whatever the box doesn't paint stays
    // transparent.
    box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (hidden)
        box->hide();
    return image;
}

bool StyleBrowserItemView::isAnimating() const
{
    return _spin != nullptr;
}

QVariantAnimation* StyleBrowserItemView::spinAnimation() const
{
    return _spin;
}

// Ignored during a spin or when the back already shows, so repeated clicks can't stack overlays.
void StyleBrowserItemView::info()
{
    if (_spin || !_imageShowing)
        return;
    _spinView(true);
}

// Editing ends even if the card then doesn't turn, because the focus is handled before the checks.
void StyleBrowserItemView::done()
{
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        // The name being typed is taken before the card turns.
        if (focus == _nameField)
            _commitName();
        focus->clearFocus();
    }
    if (_spin || _imageShowing)
        return;
    _spinView(false);
}

void StyleBrowserItemView::_spinView(bool toInfo)
{
    // A card without a parent hosts the overlay itself, and its rectangle then starts at (0, 0).
    QWidget* host = parentWidget() ? parentWidget() : this;
    const QRect box(boxAnchor(), _imageBox->size());
    // Room for the nearer edge, which grows as it turns towards the viewer.
    const int grow = box.height() / 2 + 4;
    const QRect cardRect = host == this ? rect() : geometry();
    const QRect overlayRect = cardRect.adjusted(-4, -grow, 4, grow);
    const QRect boxInOverlay = box.translated(cardRect.topLeft() - overlayRect.topLeft());
    // Both snapshots are taken before the boxes are hidden, and the overlay then stands in for
    // them.
    auto* overlay = new CardOverlay(host, CardOverlay::Kind::Spin, boxInOverlay, _snapshot(_imageBox),
                                    _snapshot(_infoBox), toInfo);
    overlay->setGeometry(overlayRect);
    _imageBox->hide();
    _infoBox->hide();
    overlay->show();
    overlay->raise();
    _overlay = overlay;
    _spinningToInfo = toInfo;
    QVariantAnimation* animation = overlay->animation();
    animation->setDuration(_duration(kSpinMs, kSlowSpinMs));
    _spin = animation;
    QPointer<StyleBrowserItemView> card(this);
    // The overlay is the connection's context and the card is held by a guarded pointer, so the
    // handler can still tidy up the overlay after the card has been deleted.
    connect(animation, &QVariantAnimation::finished, overlay, [card, overlay] {
        overlay->hide();
        overlay->deleteLater();
        if (card)
            card->stopSpinning();
    });
    animation->start();
}

// Ends a turn, whether it ran out or is cut short. Called with no spin running, it still turns the
// card over, without animation.
void StyleBrowserItemView::stopSpinning()
{
    if (_spin) {
        QVariantAnimation* animation = _spin;
        // Cleared first, so listeners to the signals below already find the card idle.
        _spin = nullptr;
        // Stopped early (by a test or a teardown): the overlay goes too.
        if (animation->state() == QAbstractAnimation::Running) {
            animation->disconnect(this);
            animation->stop();
            if (_overlay)
                _overlay->deleteLater();
        }
    }
    _overlay = nullptr;
    setImageShowing(!_imageShowing);
    QWidget* showing = _imageShowing ? static_cast<QWidget*>(_imageBox) : _infoBox;
    showing->move(boxAnchor());
    showing->show();
    // Typing can begin as soon as the back appears; a name that can't be edited gets no focus.
    if (!_imageShowing && _nameField && _styleEditable) {
        _nameField->setFocus();
        _nameField->selectAll();
    }
    // A listener that removes the card must defer the deletion, since a member is read right after
    // the signal.
    emit animationFinished();
    // The flag is reset as it is read, so one request leads to one deletion.
    if (std::exchange(_flushAfterSpin, false))
        _flushView();
}

// ---- Deleting ----

void StyleBrowserItemView::deleteObject()
{
    if (!canDelete())
        return;
    if (_spin) {
        // The card is in the spin's hands: it goes once the spin lets go.
        _flushAfterSpin = true;
        return;
    }
    _flushView();
}

// The poof uses the front even when the delete button on the back was clicked; the snapshot works
// on a hidden box. Without a parent there is no overlay and the card goes straight to
// stopFlushing.
void StyleBrowserItemView::_flushView()
{
    QWidget* host = parentWidget() ? parentWidget() : nullptr;
    if (host) {
        const QRect box(boxAnchor(), _imageBox->size());
        const QRect cardRect = geometry();
        auto* overlay = new CardOverlay(host, CardOverlay::Kind::Flush, box.translated(cardRect.topLeft()),
                                        _snapshot(_imageBox), QImage(), false);
        // The overlay covers the whole parent, so the card's position is added to both the box and
        // the flush point.
        overlay->setGeometry(host->rect());
        overlay->setFlushTarget(QPointF(cardRect.topLeft() + kFlushPoint));
        overlay->show();
        overlay->raise();
        QVariantAnimation* animation = overlay->animation();
        animation->setDuration(_duration(kFlushMs, kSlowFlushMs));
        connect(animation, &QVariantAnimation::finished, overlay, &QObject::deleteLater);
        animation->start();
    }
    // The card goes at once; the overlay plays on without it.
    stopFlushing();
}

void StyleBrowserItemView::stopFlushing()
{
    // This copy keeps the object alive for the delegate, since clean drops the card's own
    // reference.
    const std::shared_ptr<StyledObject> object = _object;
    // Taken while the card is still in place, before the delegate's deletion can lead to a new
    // layout.
    const QPoint poof = mapToGlobal(kFlushPoint);
    hide();
    clean();
    // Told last, when the card is already hidden and empty, so whatever the delegate refreshes
    // finds no object in it.
    if (_delegate && object)
        _delegate->itemDeletesObject(*this, object);
    Kit::showDisappearingItemAnimation(poof);
}

void StyleBrowserItemView::clean()
{
    _object.reset();
}
