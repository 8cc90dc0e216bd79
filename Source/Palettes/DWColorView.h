// The colour grid of the colour pop-up: 12 columns by 10 rows of 15-point cells, a grey ramp on
// the first row and for each of twelve hues four darker shades and five paler tints. A press or
// a drag over the cells chooses the colour under the pointer; the release ends the choice. The
// cell of the serving well's colour is framed. Main thread only.
#pragma once

#include "Platform/Drawing/Color.h"

#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <optional>

class DWColorView;

class DWColorViewDelegate
{
public:
    virtual ~DWColorViewDelegate() = default;
    virtual void colorViewDidChooseColor(DWColorView* view, const Color& color) = 0;
    virtual void colorViewDidMouseUp(DWColorView* view) = 0;
    // The colour to frame in the grid; nothing to frame when it is none.
    virtual std::optional<Color> selectedColorForColorView(DWColorView* view) = 0;
};

class DWColorView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kColumns = 12;
    static constexpr int kRows = 10;
    static constexpr int kCellSize = 15;

    explicit DWColorView(QWidget* parent = nullptr);

    void setDelegate(DWColorViewDelegate* delegate) { _delegate = delegate; }

    // The colour of cell (x, y), opaque.
    static Color _colorAtX(int x, int y);
    // The first cell (column by column, top down) whose colour equals color.
    static bool _colorIsInView(const Color& color, int* x, int* y);
    // The cell under a point of the view; nothing outside the cells.
    static std::optional<QPoint> cellAtPoint(const QPointF& point);

    QSize sizeHint() const override { return QSize(kColumns * kCellSize + 1, kRows * kCellSize + 1); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _choose(const QPointF& point);

    DWColorViewDelegate* _delegate = nullptr;
    bool _tracking = false;
    std::optional<QPoint> _lastCell;
};
