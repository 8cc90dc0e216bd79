// A segmented control in the kit's look (Qt has none): a rounded bar of segments in the colour
// of the view around it, the selected segment veiled darker, the pressed one darker still.
// A click selects on release, over the segment it was pressed in; the arrow keys move the
// focused segment and space or return selects it. Main thread only.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <vector>

class DWSegmentedControl : public QWidget
{
    Q_OBJECT

public:
    // Select one keeps the chosen segment selected; momentary only reports the click.
    enum class TrackingMode { SelectOne, Momentary };

    explicit DWSegmentedControl(QWidget* parent = nullptr);

    int segmentCount() const { return int(_segments.size()); }
    void setSegmentCount(int count);
    QString label(int segment) const;
    void setLabel(int segment, const QString& label);
    QIcon image(int segment) const;
    void setImage(int segment, const QIcon& image);
    // A segment's width in points; 0 shares the room left by the others evenly.
    qreal width(int segment) const;
    void setWidth(int segment, qreal width);
    bool isSegmentEnabled(int segment) const;
    void setSegmentEnabled(int segment, bool enabled);
    TrackingMode trackingMode() const { return _trackingMode; }
    void setTrackingMode(TrackingMode mode) { _trackingMode = mode; }

    // -1 when none.
    int selectedSegment() const { return _selected; }
    void setSelectedSegment(int segment);
    // The segment being pressed, -1 when none.
    int trackedSegment() const { return _tracked; }

    // The width each segment is laid out with in the given frame width.
    qreal layoutWidth(int segment, qreal frameWidth) const;
    // The segment's rectangle in the frame: placed after the earlier segments, the first 2 pt
    // wider and every other 2 pt further right; the last one reaches to the frame's end.
    QRectF segmentFrameForSegment(int segment, const QRectF& frame) const;
    // The segment under the point (control coordinates), -1 when none.
    int segmentAt(const QPointF& point) const;

    // Bezel, veils, dividers and labels into the frame.
    void drawWithFrame(QPainter& painter, const QRectF& frame) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user chose the segment (on release, or with the keyboard).
    void activated(int segment);
    void selectedSegmentChanged(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Segment
    {
        QString label;
        QIcon image;
        qreal width = 0;
        bool enabled = true;
    };

    bool _valid(int segment) const { return segment >= 0 && segment < segmentCount(); }
    void _choose(int segment);

    std::vector<Segment> _segments;
    TrackingMode _trackingMode = TrackingMode::SelectOne;
    int _selected = -1;
    int _pressed = -1;   // where the button went down
    int _tracked = -1;   // shown pressed: the pressed segment while the mouse is over it
    int _focused = 0;
};
