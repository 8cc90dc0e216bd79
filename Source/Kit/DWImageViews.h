// Small views that show a picture or a colour. Main thread only.
#pragma once

#include "Kit/KitColor.h"
#include "Platform/Drawing/Color.h"

#include <QImage>
#include <QWidget>

// An image cell that draws with smooth (high-quality) interpolation: the picture scaled down to
// fit, keeping its proportions, centred; never scaled up.
class DWHQImageCell : public QWidget
{
    Q_OBJECT

public:
    explicit DWHQImageCell(QWidget* parent = nullptr);

    const QImage& image() const { return _image; }
    void setImage(const QImage& image);
    void drawInterior(QPainter& painter, const QRectF& frame) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage _image;
};

// A bitmap stretched over the whole view.
class DWCGImageView : public QWidget
{
    Q_OBJECT

public:
    explicit DWCGImageView(QWidget* parent = nullptr);

    const QImage& imageRef() const { return _image; }
    void setImageRef(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage _image;
};

// A view filled with one colour (red until set), which is also the base colour it gives the
// kit's controls inside it.
class DWSolidColorView : public QWidget, public KitColorSource
{
    Q_OBJECT

public:
    explicit DWSolidColorView(QWidget* parent = nullptr);

    Color color() const override { return _color; }
    void setColor(const Color& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color _color;
};

namespace Kit {
// Sets the control's text (labels, line edits, buttons) and redraws it at once rather than at
// the next pass of the event loop, for progress shown during long work on the main thread.
// Answers false for a control that shows no text.
bool displayStringValue(QWidget* control, const QString& text);
} // namespace Kit
