// The small dialog that asks for a new page divided into a grid of panels: rows, columns and
// the gutter between the panels and around them, in points. It is made once per document and
// keeps the values last entered. Its limits are the grid page's own: at least one row and one
// column, no negative gutter, and (once it knows the page's usable size) no combination that
// leaves the panels no room; OK is off while the values break them.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QDialog>

class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

class NewPageWithGridDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDefaultRows = 2;
    static constexpr int kDefaultColumns = 2;
    static constexpr double kDefaultGutter = 10.0;
    static constexpr int kMaximumCells = 50;
    static constexpr double kMaximumGutter = 1000.0;

    explicit NewPageWithGridDialog(QWidget* parent = nullptr);

    int rows() const;
    int columns() const;
    float gutter() const;
    void setValues(int rows, int columns, double gutter);
    // The usable size of the page the grid goes on; OK is off while the values leave no room.
    void setUsableSize(Size size);
    bool valuesAreAcceptable() const;

    QSpinBox* rowsField() const { return _rows; }
    QSpinBox* columnsField() const { return _columns; }
    QDoubleSpinBox* gutterField() const { return _gutter; }
    QDialogButtonBox* buttons() const { return _buttons; }

signals:
    void okClicked();
    void cancelClicked();

private:
    void _validate();

    QSpinBox* _rows = nullptr;
    QSpinBox* _columns = nullptr;
    QDoubleSpinBox* _gutter = nullptr;
    QLabel* _warning = nullptr;
    QDialogButtonBox* _buttons = nullptr;
    Size _usable;
    bool _knowsSize = false;
};
