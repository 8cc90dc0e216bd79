// A green push button whose highlight fades in and out for ever, to draw the eye to one action
// (the spray can's "done"), and the dark tab that carries it over a view.
//
// ThrobbingButton paints its rounded face, picture and title itself; the highlight's opacity
// loops on a QVariantAnimation. A click counts only inside the rounded face, and a release
// inside it sends `clicked` even when the press began outside. ThrobbingContainerView fades in
// and out through a QGraphicsOpacityEffect. Main thread only.
#pragma once

#include "Platform/Drawing/AttributedString.h"

#include <QImage>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

class ThrobbingButton : public QWidget
{
    Q_OBJECT

public:
    // The highlight goes from clear to full and back in twice this, eased at both ends.
    static constexpr int kThrobHalfPeriodMs = 500;
    static constexpr qreal kFaceInset = 4.0;
    static constexpr qreal kImageX = 10.0;
    static constexpr qreal kImageSize = 25.0;
    static constexpr qreal kTitleGap = 5.0;

    explicit ThrobbingButton(QWidget* parent = nullptr);

    // The face's outline: the bounds inset by 4, with corners one seventh of the inset width
    // across and half its height high.
    QPainterPath buttonPath() const;
    QRectF imageRect() const;
    // Where the title starts (its top-left corner), centred in height.
    QPointF titleOrigin() const;

    const QImage& image() const { return _image; }
    void setImage(const QImage& image);
    const AttributedString& title() const { return _title; }
    void setTitle(const AttributedString& title);
    bool isDepressed() const { return _isDepressed; }
    void setIsDepressed(bool depressed);

    // The highlight's current opacity and the animation that drives it.
    qreal highlightOpacity() const { return _highlightOpacity; }
    QVariantAnimation& throbAnimation() { return _throb; }

    // Draws the button as it is now (face, picture, title, veil, highlight).
    void drawButton(QPainter& painter) const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool _insideFace(const QPointF& point) const;

    QImage _image;
    bool _isDepressed = false;
    AttributedString _title;
    qreal _highlightOpacity = 0.0;
    QVariantAnimation _throb;
};

class ThrobbingContainerView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFadeDurationMs = 250;
    static constexpr QSize kDefaultSize = QSize(180, 56);

    // A tab of the default size with its button in the middle.
    explicit ThrobbingContainerView(QWidget* parent = nullptr);

    ThrobbingButton* button() const { return _button; }
    // An outline twice the view's size from its bottom-left corner, corners of two fifths of twice
    // its height: inside the view only that corner shows rounded.
    QPainterPath backgroundPath() const;

    // Over `view` with its top-left corner at the point. Already there: fades in where it is;
    // elsewhere: moves there, shown or hidden as it was.
    void attachAtPoint(QPoint point, QWidget* view);
    // Fades out, then hides.
    void detach();
    QPropertyAnimation& fadeAnimation() { return _fade; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _fadeTo(qreal opacity);

    ThrobbingButton* _button;
    QGraphicsOpacityEffect* _opacity;
    QPropertyAnimation _fade;
};
