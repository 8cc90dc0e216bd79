// A matrix of buttons that chooses one of them, and may itself be "the chosen matrix" among
// several (DWMatrixMatrix): the chosen matrix shows a dark plate behind its cells, its titles
// turn white and its selected cell's picture is shown at full strength while the others are
// dimmed.
//
// The matrix tracks the mouse itself: pressing marks it chosen and selects the enabled cell
// under the pointer; moving out restores what was there before the press; releasing over a
// different cell sends activated(). Main thread only.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QGridLayout;

class DWMatrix : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(int tag READ tag WRITE setTag)

public:
    explicit DWMatrix(QWidget* parent = nullptr);

    // Adds the cell at the row and column; the matrix takes it into its exclusive group, with
    // the id as the cell's tag. The first cell added is selected.
    void addCell(QAbstractButton* cell, int row, int column, int id);
    QList<QAbstractButton*> cells() const;
    QAbstractButton* selectedCell() const;
    int selectedCellId() const;
    void selectCellWithId(int id);
    QAbstractButton* cellAt(const QPoint& point) const;

    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    // The plate of the chosen matrix into the bounds (nothing when not chosen).
    void drawPlate(QPainter& painter, const QRectF& bounds) const;

signals:
    void selectedChanged(bool selected);
    // The user chose a different cell (the matrix's action).
    void activated(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _track(const QPoint& point);
    void _selectCell(QAbstractButton* cell);

    QGridLayout* _grid = nullptr;
    QButtonGroup* _group = nullptr;
    bool _selected = false;
    int _tag = 0;
    // The press being tracked.
    bool _wasSelected = false;
    QPointer<QAbstractButton> _startCell;
    QPointer<QAbstractButton> _lastCell;
    bool _lastInside = false;
};

// A cell of a DWMatrix: no bezel; its picture (above the title) dimmed unless it is the selected
// cell of the chosen matrix; its title white with a black shadow in the chosen matrix, black
// with a light shadow elsewhere. A disabled cell shows only its title.
class DWButtonMatrixCell : public QAbstractButton
{
    Q_OBJECT

public:
    explicit DWButtonMatrixCell(const QString& title = QString(), const QImage& image = QImage(),
                                QWidget* parent = nullptr);

    const QImage& image() const { return _image; }
    void setImage(const QImage& image);

    // The matrix the cell sits in, or none.
    DWMatrix* matrix() const;
    // Whether the picture is shown dimmed (see above).
    bool drawsImageDimmed() const;

    void drawInterior(QPainter& painter, const QRectF& frame) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage _image;
};
