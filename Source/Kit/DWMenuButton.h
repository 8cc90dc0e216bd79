// A button with a small arrow: a click sends its action (clicked()); a press on the arrow pops
// its menu up at once, and a press held for half a second pops the menu up instead of sending
// the action. A button without a menu ignores presses on the arrow and holds. Main thread only.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QVariant>

class QMenu;

class DWMenuButton : public QAbstractButton
{
    Q_OBJECT

public:
    // How long a press is held before the menu comes instead of the action.
    static constexpr int kHoldInterval = 500;

    explicit DWMenuButton(QWidget* parent = nullptr);

    QMenu* menu() const { return _menu; }
    // Not owned.
    void setMenu(QMenu* menu) { _menu = menu; }
    QVariant representedObject() const { return _representedObject; }
    void setRepresentedObject(const QVariant& object) { _representedObject = object; }

    // The hold timer has fired during the current press.
    bool timerFired() const { return _timerFired; }
    // The one-shot timer of the current press (tests drive it).
    QTimer& holdTimer() { return _holdTimer; }

    // The 8 × 8 square of the arrow: at the right end, just above the middle.
    static QRectF arrowRectForFrame(const QRectF& frame);
    void drawWithFrame(QPainter& painter, const QRectF& frame) const;

    QSize sizeHint() const override;

signals:
    // The menu was popped up (by the arrow or a hold).
    void menuRevealed();

public slots:
    // The hold timer's callback: ends the press and pops the menu up.
    void holdTimerFired();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _revealMenu();

    QPointer<QMenu> _menu;
    QVariant _representedObject;
    QTimer _holdTimer;
    bool _timerFired = false;
    bool _tracking = false;
    QPoint _pressGlobal;
};
