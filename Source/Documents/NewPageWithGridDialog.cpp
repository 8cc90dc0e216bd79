/*
 * Collects rows, columns and gutter for a page grid and enables OK only while the grid is
 * acceptable. Value changes and a new usable size both lead to _validate(), which sets the button
 * and the warning from one answer of valuesAreAcceptable(). Until setUsableSize() is called only
 * the lower limits count, so a caller that wants the fit checked must supply the size.
 */
#include "Documents/NewPageWithGridDialog.h"

#include "Documents/ComicDocument.h"
#include "Platform/Core/Bundle.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

using namespace Qt::StringLiterals;

NewPageWithGridDialog::NewPageWithGridDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"NewPageWithGrid"_s);
    setWindowTitle(LocalizedString(u"NewPageWithGridTitle"_s));
    setWindowModality(Qt::WindowModal);
    auto* form = new QFormLayout(this);
    _rows = new QSpinBox(this);
    _rows->setObjectName(u"rows"_s);
    _rows->setRange(1, kMaximumCells);
    _columns = new QSpinBox(this);
    _columns->setObjectName(u"columns"_s);
    _columns->setRange(1, kMaximumCells);
    _gutter = new QDoubleSpinBox(this);
    _gutter->setObjectName(u"gutter"_s);
    _gutter->setRange(0.0, kMaximumGutter);
    _gutter->setDecimals(1);
    _gutter->setSuffix(u" pt"_s);
    _warning = new QLabel(this);
    _warning->setObjectName(u"warning"_s);
    _warning->setWordWrap(true);
    form->addRow(LocalizedString(u"NewPageWithGridRows"_s), _rows);
    form->addRow(LocalizedString(u"NewPageWithGridColumns"_s), _columns);
    form->addRow(LocalizedString(u"NewPageWithGridGutter"_s), _gutter);
    form->addRow(_warning);
    _buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(_buttons);
    connect(_buttons, &QDialogButtonBox::accepted, this, &NewPageWithGridDialog::okClicked);
    connect(_buttons, &QDialogButtonBox::rejected, this, &NewPageWithGridDialog::cancelClicked);
    // Connected after setRange(), which already moves each box from 0 to 1 and emits valueChanged;
    // _validate() therefore first runs with all widgets in place.
    for (QSpinBox* box : {_rows, _columns})
        connect(box, &QSpinBox::valueChanged, this, &NewPageWithGridDialog::_validate);
    connect(_gutter, &QDoubleSpinBox::valueChanged, this, &NewPageWithGridDialog::_validate);
    setValues(kDefaultRows, kDefaultColumns, kDefaultGutter);
}

int NewPageWithGridDialog::rows() const { return _rows->value(); }
int NewPageWithGridDialog::columns() const { return _columns->value(); }
// The check below uses this same narrowed value, so what is accepted is exactly what the caller
// reads.
float NewPageWithGridDialog::gutter() const { return float(_gutter->value()); }

void NewPageWithGridDialog::setValues(int rows, int columns, double gutter)
{
    _rows->setValue(rows);
    _columns->setValue(columns);
    _gutter->setValue(gutter);
    // The boxes clamp to their ranges (0 rows becomes 1) and emit only on a real change, so this
    // call covers values equal to the present ones.
    _validate();
}

void NewPageWithGridDialog::setUsableSize(Size size)
{
    _usable = size;
    // A separate flag lets a zero size be judged as a real size instead of passing for unknown.
    _knowsSize = true;
    _validate();
}

bool NewPageWithGridDialog::valuesAreAcceptable() const
{
    if (!_knowsSize)
        return rows() >= 1 && columns() >= 1 && gutter() >= 0;
    // The frames themselves are dropped; only whether a result exists counts. The origin is
    // arbitrary, as the question is one of size.
    return ComicDocument::gridPanelFrames(Rect(ZeroPoint, _usable), rows(), columns(), gutter()).has_value();
}

void NewPageWithGridDialog::_validate()
{
    const bool acceptable = valuesAreAcceptable();
    // The null tests let this run before the buttons and the label have been created.
    if (QPushButton* ok = _buttons ? _buttons->button(QDialogButtonBox::Ok) : nullptr)
        ok->setEnabled(acceptable);
    if (_warning)
        _warning->setText(acceptable ? QString() : LocalizedString(u"NewPageWithGridNoRoom"_s));
}
