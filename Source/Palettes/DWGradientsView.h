// The grid of preset gradients in the gradients pop-up: 10 by 10 cells of 21 points, cell
// (x, y) showing preset x + 10·y of the bundle's "gradients" folder (its ".gradient" files in
// the order the folder lists them) and the default gradient past the last preset. A press or a
// drag over the cells chooses the gradient under the pointer; the release ends the choice. The
// cell chosen last is framed. Main thread only.
#pragma once

#include <QPointF>
#include <QWidget>

#include <memory>
#include <vector>

class DWGradient;
class DWGradientsView;

class DWGradientsViewDelegate
{
public:
    virtual ~DWGradientsViewDelegate() = default;
    virtual void gradientsViewDidChooseGradient(DWGradientsView* view, const std::shared_ptr<DWGradient>& gradient) = 0;
    virtual void gradientsViewDidMouseUp(DWGradientsView* view) = 0;
};

class DWGradientsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 10;
    static constexpr int kCellSize = 21;

    // Reads the presets.
    explicit DWGradientsView(QWidget* parent = nullptr);

    void setDelegate(DWGradientsViewDelegate* delegate) { _delegate = delegate; }
    const std::vector<std::shared_ptr<DWGradient>>& gradients() const { return _gradients; }

    // The gradient of cell (x, y): its preset, or the shared default one.
    std::shared_ptr<DWGradient> _gradientAtX(int x, int y) const;
    // No cell framed.
    void resetSelection();
    QPointF curPoint() const { return _curPoint; }

    QSize sizeHint() const override { return QSize(kColumns * kCellSize + 1, kRows * kCellSize + 1); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _loadGradients();
    void _choose(const QPointF& point);

    DWGradientsViewDelegate* _delegate = nullptr;
    std::vector<std::shared_ptr<DWGradient>> _gradients;
    QPointF _curPoint;
    bool _tracking = false;
};
