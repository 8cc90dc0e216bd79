// The colour-stop strip of the gradient panel: the gradient drawn as a bar across its upper
// half and a marker for each stop below it. Pressing a stop selects it and drags it along the
// bar (Alt or Ctrl drags a new copy instead); dragging it above or below the strip hides it and
// releasing it there deletes it, unless it is the last one; a double click beside the stops adds
// one in the colour well's colour. The panel's colour well shows the selected stop's colour and
// gives it a new one. Edits the gradient it is given in place and says so after every change.
// Main thread only.
#pragma once

#include "Palettes/DWColorWell.h"
#include "Palettes/GradientEdit.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <optional>

class DWGradient;

class DWGradientColorEditor : public QWidget
{
    Q_OBJECT

public:
    explicit DWGradientColorEditor(QWidget* parent = nullptr);

    // The panel's colour well: it shows the selected stop's colour and recolours it.
    void setColorWell(DWColorWell* well);
    DWColorWell* colorWell() const { return _colorWell; }

    // Edits this gradient (the panel's copy) from now on; shows its first stop's colour.
    void setGradient(const std::shared_ptr<DWGradient>& gradient);
    const std::shared_ptr<DWGradient>& gradient() const { return _edit.gradient(); }
    // The colour well's colour for the selected stop.
    void setColor();
    void deleteSelectedColorStop();

    const GradientEdit& edit() const { return _edit; }
    int selectedColorStop() const { return _edit.selectedColorStop(); }

    void drawColorStop(QPainter& painter, const DWColorStop& stop, bool selected) const;
    QSize sizeHint() const override { return QSize(260, 40); }

signals:
    void gradientChanged();
    // Around a drag of a stop, so that the drag is one edit.
    void editingStarted();
    void editingFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void _press(QMouseEvent* event);
    void _track(const QPointF& point);
    void _showSelectedColor();

    GradientEdit _edit;
    QPointer<DWColorWell> _colorWell;
};
