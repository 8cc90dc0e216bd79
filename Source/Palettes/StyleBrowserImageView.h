// The picture on the front of a style browser card: the prototype as the browser rendered it,
// fitted into the view and centred. Dragging it drags the card's element: the archived element
// under "FYPrototypeElementPboardType", with the picture floating under the pointer. Main thread
// only.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

class QMimeData;
class StyleBrowserItemView;

class StyleBrowserImageView : public QWidget
{
    Q_OBJECT

public:
    explicit StyleBrowserImageView(QWidget* parent = nullptr);

    const QImage& image() const { return _image; }
    void setImage(const QImage& image);

    // The card the view sits in (the parent of its box), or none.
    StyleBrowserItemView* itemView() const;

    // The data a drag of the card's element carries; nil when the card holds no element.
    QMimeData* dragData() const;
    // Drags the card's element (blocks until the drag ends); answers the drop's operation.
    Qt::DropAction startDrag();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage _image;
    QPoint _pressPoint;
    bool _pressed = false;
};
