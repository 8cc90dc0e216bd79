// The camera preview of the image-source panel: the controller's last corrected frame fitted
// into the view on black, and a press on it drags that frame out as a TIFF picture, its drag
// picture the frame at half opacity. Main thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class ImageSourceController;
class QMimeData;

class ImageSourceCaptureView : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal kDragOpacity = 0.5;

    explicit ImageSourceCaptureView(QWidget* parent = nullptr);

    ImageSourceController* controller() const { return _controller; }
    void setController(ImageSourceController* controller) { _controller = controller; }

    // Where the picture goes in the view: the frame's proportions fitted into the bounds.
    QRect previewBounds() const;
    // What a drag of the frame carries: its TIFF data as the only type; nullptr without a frame.
    static QMimeData* mimeDataForFrame(const QImage& frame);
    // The drag picture: the frame drawn over the preview bounds at half opacity.
    QImage dragPictureForFrame(const QImage& frame) const;
    // The message shown while there is no picture (empty when one shows).
    QString message() const { return _message; }
    void setMessage(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<ImageSourceController> _controller;
    QString _message;
};
