// A busy indicator for the image-editing mode: indeterminate, a ring of spokes whose bright
// spoke turns while it animates; determinate, a bar filled to its value.
//
// An animating indeterminate indicator redraws itself on one refresh timer, made at its first
// start and kept for its life: stopping stops the timer, starting again resumes it one interval
// later. Qt's nested event loops (a modal run, a dialog) run timers, so it keeps turning while
// the editing window runs modally. A determinate indicator never makes the timer.
//
// Main thread only.
#pragma once

#include <QWidget>

class QTimer;

class DWProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    // The refresh timer's interval.
    static constexpr int kRefreshInterval = 200;   // ms
    static constexpr int kSpokeCount = 12;

    explicit DWProgressIndicator(QWidget* parent = nullptr);
    ~DWProgressIndicator() override;

    bool isIndeterminate() const { return _indeterminate; }
    void setIndeterminate(bool indeterminate);
    // The determinate value, clamped into [minValue, maxValue].
    double minValue() const { return _minValue; }
    double maxValue() const { return _maxValue; }
    void setRange(double minValue, double maxValue);
    double doubleValue() const { return _value; }
    void setDoubleValue(double value);
    // Whether a stopped indeterminate indicator still shows its ring (dimmed); the default
    // shows nothing while stopped.
    bool isDisplayedWhenStopped() const { return _displayedWhenStopped; }
    void setDisplayedWhenStopped(bool displayed);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return _animating; }
    // Advances the ring by one spoke and redraws (the refresh timer calls it).
    void forceDisplay();
    // The spoke drawn brightest.
    int phase() const { return _phase; }

    // The refresh timer; null until an indeterminate indicator first starts (tests).
    const QTimer* refreshTimer() const { return _refreshTimer; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* _refreshTimer = nullptr;   // a child: goes with the indicator
    bool _indeterminate = true;
    bool _animating = false;
    bool _displayedWhenStopped = false;
    int _phase = 0;
    double _minValue = 0;
    double _maxValue = 100;
    double _value = 0;
};
