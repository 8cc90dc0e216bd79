// The corner grip of a frameless palette: a press in its 16-point corner square resizes the
// window from that corner (the window system's own resize where it offers one, else by hand,
// never below the window's minimum size). Not resizable, it shows the grip image's "blank"
// twin, no hand cursor, and passes presses on. Main thread only.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

extern const QString kMouseEnteredNotification;  // "mouseEnteredNotification"
extern const QString kMouseExitedNotification;   // "mouseExitedNotification"

class DWResizeView : public QWidget
{
    Q_OBJECT

public:
    // Window corners: 0 top left, 1 top right, 2 bottom right, 3 bottom left.
    explicit DWResizeView(QWidget* parent = nullptr);

    bool resizable() const { return _resizable; }
    // Swaps the grip image for its "blank" twin (or back) by name.
    void setResizable(bool resizable);
    bool resizing() const { return _resizing; }
    int resizeDirection() const { return _resizeDirection; }
    void setResizeDirection(int direction) { _resizeDirection = direction; }

    // The grip picture, by its name in the application's images.
    void setImageNamed(const QString& name);
    const QString& imageName() const { return _imageName; }
    const QImage& image() const { return _image; }

    // The 16 × 16 square in the grip's corner of the view.
    QRect resizableBounds() const;

    // Whether the window system's resize may be used (off in tests of the hand-made one).
    static void setSystemResizeAllowed(bool allowed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void _updateCursor(const QPoint& position);

    bool _resizable = true;
    bool _resizing = false;
    int _resizeDirection = 2;
    QImage _image;
    QString _imageName;
    QPoint _lastGlobal;
};
