// One card of the style browser's grid, with two sides: the front (an ImageBox) shows the
// prototype's picture, from which the element is dragged, and the style's name; the back (an
// InfoBox) holds the style's name for renaming, the delete button and Done. The info button
// turns the card over with a 3-D spin, Done turns it back; delete makes the card vanish in a
// poof while its style (or, for a picture, the extra) leaves the comic. The card highlights its
// front and plays "hover" while the pointer is over it.
//
// The card asks its delegate (the browser) to rename and delete, so that both are the
// document's undoable steps. The "default" style of a type is neither renamed nor deleted:
// other code finds it by that name.
//
// The spin and the poof are drawn from snapshots of the sides on an overlay in the card's parent,
// which the card does not own: the card can go (its style deleted by an undo, the grid rebuilt)
// while the overlay still plays, and a card that is spinning is removed only once the spin has
// let go of it (isAnimating). Main thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

class ImageBox;
class InfoBox;
class QAbstractButton;
class QLabel;
class QLineEdit;
class StyleBrowserImageView;
class StyleBrowserItemView;
class StyledObject;

// What a card asks of its browser.
class StyleBrowserItemDelegate
{
public:
    virtual ~StyleBrowserItemDelegate() = default;
    // Renames the card's style; false when the name is refused (the field shows the old one).
    virtual bool itemRenamesStyle(StyleBrowserItemView& item, const QString& name) = 0;
    // Deletes the card's object from the document's comic. The card may be deleted later (never
    // during the call).
    virtual void itemDeletesObject(StyleBrowserItemView& item, const std::shared_ptr<StyledObject>& object) = 0;
};

class StyleBrowserItemView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool imageShowing READ imageShowing WRITE setImageShowing NOTIFY imageShowingChanged)
    Q_PROPERTY(bool styleNameEditable READ styleNameEditable WRITE setStyleNameEditable NOTIFY styleNameEditableChanged)
    Q_PROPERTY(bool mouseOver READ mouseOver WRITE setMouseOver NOTIFY mouseOverChanged)

public:
    static constexpr int kSpinMs = 400;
    static constexpr int kSlowSpinMs = 2400;   // while Shift is held
    static constexpr int kFlushMs = 250;
    static constexpr int kSlowFlushMs = 1000;  // while Shift is held
    // The perspective of the spin: the viewer stands 1 / 0.005 points in front of the card.
    static constexpr qreal kPerspectiveDistance = 200.0;
    // Where the poof shows and the vanishing card shrinks to, in the card's coordinates.
    static constexpr QPoint kFlushPoint = QPoint(20, 58);
    static constexpr int kInset = 2;

    explicit StyleBrowserItemView(QWidget* parent = nullptr);
    ~StyleBrowserItemView() override;

    StyleBrowserItemDelegate* delegate() const { return _delegate; }
    void setDelegate(StyleBrowserItemDelegate* delegate) { _delegate = delegate; }

    // The prototype or extra the card shows (the card keeps it while it shows it).
    std::shared_ptr<StyledObject> object() const { return _object; }
    void setObject(const std::shared_ptr<StyledObject>& object);
    // The picture the browser rendered for the object.
    void setPicture(const QImage& picture);
    QImage picture() const;
    // The caption and the name field follow the style's name again.
    void refreshName();

    bool imageShowing() const { return _imageShowing; }
    void setImageShowing(bool showing);
    bool styleNameEditable() const { return _styleEditable; }
    void setStyleNameEditable(bool editable);
    bool mouseOver() const { return _mouseOver; }
    void setMouseOver(bool over);
    // Whether the object can be deleted: any picture extra, any style but "default".
    bool canDelete() const;

    // ---- Actions ----
    void info();    // spin to the back
    void done();    // end editing, spin to the front
    void deleteObject();
    void stopSpinning();
    void stopFlushing();
    // Forgets the object.
    void clean();

    // ---- State, for the browser and tests ----
    bool isAnimating() const;
    bool isSpinning() const { return _spin != nullptr; }
    QVariantAnimation* spinAnimation() const;
    // The overlay drawing the spin or the poof (none when idle).
    QWidget* animationOverlay() const { return _overlay; }
    QPoint boxAnchor() const { return QPoint(kInset, kInset); }
    // The spin's angle in degrees at a share of its way (0 to 1), and the transform that draws a
    // side of that size turned by the angle about its vertical centre line, in perspective.
    static QTransform spinTransform(qreal degrees, const QSizeF& size);

    ImageBox* imageBox() const { return _imageBox; }
    InfoBox* infoBox() const { return _infoBox; }
    StyleBrowserImageView* imageView() const { return _imageView; }
    QLabel* captionLabel() const { return _caption; }
    // None for a picture extra: it has no style name of its own to show.
    QLineEdit* nameField() const { return _nameField; }
    QAbstractButton* infoButton() const { return _infoButton; }
    QAbstractButton* doneButton() const { return _doneButton; }
    QAbstractButton* deleteButton() const { return _deleteButton; }

signals:
    void imageShowingChanged(bool showing);
    void styleNameEditableChanged(bool editable);
    void mouseOverChanged(bool over);
    // The spin has ended (the card may now be removed).
    void animationFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void _layOut();
    void _styleBoxes();
    void _spinView(bool toInfo);
    void _flushView();
    void _commitName();
    QImage _snapshot(QWidget* box) const;
    static int _duration(int normal, int slow);

    StyleBrowserItemDelegate* _delegate = nullptr;
    ImageBox* _imageBox = nullptr;
    InfoBox* _infoBox = nullptr;
    StyleBrowserImageView* _imageView = nullptr;
    QLabel* _caption = nullptr;
    QLabel* _typeLabel = nullptr;
    QLineEdit* _nameField = nullptr;
    QAbstractButton* _infoButton = nullptr;
    QAbstractButton* _doneButton = nullptr;
    QAbstractButton* _deleteButton = nullptr;
    QPointer<QWidget> _overlay;
    QPointer<QVariantAnimation> _spin;
    std::shared_ptr<StyledObject> _object;
    bool _styleEditable = false;
    bool _mouseOver = false;
    bool _imageShowing = true;
    bool _spinningToInfo = false;
    bool _flushAfterSpin = false;
};
