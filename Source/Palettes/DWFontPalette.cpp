/*
 * Runs one shared font chooser: a grid of families, a list of the selected family's faces, a size
 * box and a sample label. A tab or a search sets _filtered, the grid's selection picks a family
 * from it, and that family's members become _faces at _fontSize; a face the user selects goes
 * through _selectFont to the font manager along with _changeFont. Rows in the two views are
 * indexes into _filtered and _faces, so list and model are replaced together. _selecting marks
 * selection changes made by the code, which must not be applied as choices. done() closes the
 * window and drops the target.
 */
#include "Palettes/DWFontPalette.h"

#include "Palettes/DWFontScalingLabel.h"
#include "Palettes/DWFontWell.h"
#include "Palettes/FontSource.h"
#include "Kit/DWSegmentedControl.h"
#include "Kit/DWRoundedBox.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/Font+DWAdditions.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

DWFontPalette* sharedPalette = nullptr;

// Role under which both models hand out the font an item is drawn in, next to the name under
// DisplayRole.
constexpr int kFontRole = Qt::UserRole + 1;
// One sample a row at the palette's starting width, more as it grows: names stay readable.
constexpr int kSampleWidth = 264;
constexpr int kSampleHeight = 40;
// Sets a lower bound for the face rows: _adjustRowHeight also measures the name in the default
// font at this size.
constexpr float kSystemRowFontSize = 13.0f;

// Sets a flag for the length of a scope.
class FlagGuard
{
public:
    explicit FlagGuard(bool& flag) : _flag(flag), _was(flag) { _flag = true; }
    // Puts back the former value instead of false, so guards can nest: _selectFaceRow, called from
    // _updateFontExemplarsInSelectedFamily, leaves the flag raised for the rest of its caller.
    ~FlagGuard() { _flag = _was; }

private:
    bool& _flag;
    bool _was;
};

QFont atSize(QFont font, float size)
{
    font.setPointSizeF(size);
    return font;
}

// The text of an item drawn in the item's own font, white on the palette's dark ground.
void drawNameInItsFont(QPainter& painter, const QRectF& rect, const QString& name, const QFont& font)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Measured for the painter's own device, so that the cut matches the width the text takes when
    // drawn there.
    const QString shown = QFontMetricsF(font, painter.device()).elidedText(name, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.restore();
}

}

// The families shown in the grid; each family's sample is made when it is first painted.
class FontSampleModel : public QAbstractListModel
{
public:
    explicit FontSampleModel(const DWFontPalette& palette) : _palette(palette) {}

    void setFamilies(const QStringList& families)
    {
        // The reset makes attached views drop their selection and ask for the rows again, so
        // callers must select anew afterwards.
        beginResetModel();
        _families = families;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_families.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= _families.size())
            return {};
        const QString& family = _families[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return family;
        // Asked for when a tile is painted, so sampleFont makes and caches fonts just for the
        // families that come into view.
        case kFontRole: return _palette.sampleFont(family);
        default: return {};
        }
    }

private:
    const DWFontPalette& _palette;
    QStringList _families;
};

// The faces of the selected family, each a font at the palette's size.
class FontFaceModel : public QAbstractListModel
{
public:
    void setFaces(const std::vector<QFont>& faces)
    {
        beginResetModel();
        _faces = faces;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_faces.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(_faces.size()))
            return {};
        const QFont& face = _faces[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return FontSource::current().displayName(face);
        case kFontRole: return face;
        default: return {};
        }
    }

private:
    std::vector<QFont> _faces;
};

namespace {

// A family's tile: its name in its own sample font.
class FontSampleItemView : public DWCollectionItemView
{
public:
    using DWCollectionItemView::DWCollectionItemView;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRectF tile = QRectF(option.rect).adjusted(2, 2, -2, -2);
        drawTile(*painter, tile, selected, QColor(60, 62, 70), option.palette.color(QPalette::Highlight));
        drawNameInItsFont(*painter, tile.adjusted(6, 0, -4, 0), index.data().toString(),
                          index.data(kFontRole).value<QFont>());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {kSampleWidth, kSampleHeight};
    }
};

// A face's row: its name in the face itself, the rows as high as the palette says.
class FontFaceItemView : public QStyledItemDelegate
{
public:
    FontFaceItemView(const DWFontPalette& palette, QObject* parent) : QStyledItemDelegate(parent), _palette(palette) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
        drawNameInItsFont(*painter, QRectF(option.rect).adjusted(6, 0, -4, 0), index.data().toString(),
                          index.data(kFontRole).value<QFont>());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Read from the palette at layout time, which is why _adjustRowHeight has to run before
        // the faces are replaced.
        return {option.rect.width(), _palette.rowHeight()};
    }

private:
    const DWFontPalette& _palette;
};

}

// ============================================================================================
// The one palette
// ============================================================================================

DWFontPalette& DWFontPalette::sharedFontPaletteForFontWell(DWFontWell* well)
{
    if (!sharedPalette) {
        sharedPalette = new DWFontPalette;
        // Lives as long as the application.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            delete sharedPalette;
            sharedPalette = nullptr;
        });
    }
    sharedPalette->_setSelectedWell(well);
    return *sharedPalette;
}

DWFontPalette* DWFontPalette::existingFontPalette()
{
    return sharedPalette;
}

DWFontPalette::DWFontPalette()
{
    _frame = ChooserWindow::make(u"FontPalette"_s, QSize(320, 500));

    _tabs = new DWSegmentedControl(_frame.filterBox);
    _tabs->setObjectName(u"fontTabs"_s);
    _tabs->setSegmentCount(5);
    const QStringList titles{u"Dialogue"_s, u"Titles"_s, u"Effects"_s, u"Other"_s, u"All"_s};
    // The segment's index is used directly as the filter mode, so the titles must stay in the
    // order of _lists, with "All" last at 4.
    for (int segment = 0; segment < 5; ++segment)
        _tabs->setLabel(segment, LocalizedString(titles[segment]));
    _frame.filterLayout->insertWidget(0, _tabs);
    connect(_tabs, &DWSegmentedControl::activated, this, [this](int segment) { setFilterMode(segment); });

    _displayLabel = new DWFontScalingLabel(_frame.backgroundBox);
    _displayLabel->setObjectName(u"displayLabel"_s);
    _displayLabel->setFixedHeight(36);
    // Room between the sample and the box's rounded edges.
    _displayLabel->setContentsMargins(8, 2, 8, 2);
    _frame.listLayout->insertWidget(0, _displayLabel);

    _sampleModel = new FontSampleModel(*this);
    // The constructor takes no parent, so ownership is given here. The palette deletes its
    // children after its destructor body has run, so both models are still there while the window
    // is being deleted.
    _sampleModel->setParent(this);
    DWSelectableCollectionView* grid = _frame.collectionView;
    grid->setItemDelegate(new FontSampleItemView(grid));
    grid->setGridSize(QSize(kSampleWidth, kSampleHeight));
    grid->setModel(_sampleModel);
    grid->setCollectionDelegate(this);

    _faceModel = new FontFaceModel;
    _faceModel->setParent(this);
    _tableView = new QListView(_frame.backgroundBox);
    _tableView->setObjectName(u"faceList"_s);
    _tableView->setItemDelegate(new FontFaceItemView(*this, _tableView));
    _tableView->setModel(_faceModel);
    _tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    _tableView->setFrameShape(QFrame::NoFrame);
    _tableView->setPalette(grid->palette());
    _tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _frame.listLayout->addWidget(_tableView, 1);
    // The label was put in at index 0, so index 1 is the item that used to be first in this
    // layout; it gets two parts of the spare height to the face list's one.
    _frame.listLayout->setStretch(1, 2);
    // The faces apply as the user selects them (click or arrow keys); a double click also closes.
    connect(_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Without the flag test, reselecting a face after a rebuild, or showing the current font
        // on opening, would change the user's selection.
        if (!_selecting && selectedFaceRow() >= 0)
            selectFontAtRow(selectedFaceRow());
    });
    // The viewport receives the list's mouse events, not the list itself, so the filter has to sit
    // there.
    _tableView->viewport()->installEventFilter(this);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 22, 0);
    _sizeControl = new QComboBox(_frame.backgroundBox);
    _sizeControl->setObjectName(u"sizeControl"_s);
    _sizeControl->setEditable(true);
    // A typed size is used but does not join the list of standard sizes.
    _sizeControl->setInsertPolicy(QComboBox::NoInsert);
    for (float size : FontManager::standardSizes())
        _sizeControl->addItem(formatFixed(size, 0));
    // A size picked from the list or typed and confirmed with Return.
    const auto sizeChosen = [this] {
        // Either decimal mark is taken: the user types the size in any locale.
        const std::optional<double> size = parseNumber(_sizeControl->currentText().replace(u',', u'.').trimmed());
        // Text that is not a number is replaced by the current size. An unchanged size only has
        // its text tidied, so confirming it again does not apply the font again. For example
        // "12,5" is read as 12.5 and passed on if the palette is at 12.
        if (!size || float(*size) == _fontSize)
            _showSizeInControl();
        else
            setFontSize(float(*size));
    };
    connect(_sizeControl, &QComboBox::activated, this, sizeChosen);
    connect(_sizeControl->lineEdit(), &QLineEdit::returnPressed, this, sizeChosen);
    bottom->addWidget(_sizeControl);
    bottom->addStretch(1);
    _systemPanelButton = new QPushButton(LocalizedString(u"All Fonts…"_s), _frame.backgroundBox);
    _systemPanelButton->setObjectName(u"systemFontPanelButton"_s);
    connect(_systemPanelButton, &QPushButton::clicked, this, &DWFontPalette::showSystemFontPanel);
    bottom->addWidget(_systemPanelButton);
    _frame.listLayout->addLayout(bottom);

    connect(_frame.searchField, &QLineEdit::textEdited, this, [this](const QString& text) { search(text); });
    connect(_frame.window, &DWTitlelessKeyWindow::resignedKey, this, &DWFontPalette::windowDidResignKey);
    _showSizeInControl();
}

DWFontPalette::~DWFontPalette()
{
    // Cleared before the window goes, so that nothing the grid does while it is torn down calls
    // back into a palette that is being destroyed.
    _frame.collectionView->setCollectionDelegate(nullptr);
    delete _frame.window;
}

bool DWFontPalette::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on a face row, wherever the first click of it went.
    if (watched == _tableView->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton) {
            if (const QModelIndex index = _tableView->indexAt(click->position().toPoint()); index.isValid()) {
                selectFontAndDone(index.row());
                // Consumed, because the palette has just closed and the list should not act on the
                // same double click.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void DWFontPalette::_setSelectedWell(DWFontWell* well)
{
    _selectedWell = well;
    if (well)
        _frame.window->displayNextToView(well);
}

// ============================================================================================
// Lists
// ============================================================================================

void DWFontPalette::_makeFontExemplarsForFamilies()
{
    // Rebuilds the lists behind the tabs from what the font source reports now. The themed tabs
    // keep the source's order, without families that are not installed and without duplicates; the
    // last list holds every installed family, sorted by name.
    const FontSource& source = FontSource::current();
    QStringList installed = source.families();
    const QSet<QString> known(installed.begin(), installed.end());
    for (int tab = FontSource::DialogueTab; tab <= FontSource::OtherTab; ++tab) {
        QStringList& list = _lists[tab];
        list.clear();
        // A family that is not installed has nothing to show.
        for (const QString& family : source.familyNamesForTab(tab))
            if (known.contains(family) && !list.contains(family))
                list.append(family);
    }
    installed.removeDuplicates();
    std::sort(installed.begin(), installed.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case are ordered by a case-sensitive comparison, so "Arial"
        // comes before "arial" on each run and the order does not depend on the input.
        return order != 0 ? order < 0 : a < b;
    });
    _lists[FontSource::AllTab] = installed;
    // Cached samples may belong to an earlier set of fonts, so they are made again on demand.
    _samples.clear();
}

const QStringList& DWFontPalette::exemplarsForMode(int mode) const
{
    // Any mode outside 0 to 3 means the full list: 4, -1 and 7 all give _lists[4].
    return _lists[(mode >= 0 && mode < 4) ? mode : 4];
}

QFont DWFontPalette::sampleFont(const QString& family) const
{
    // Fills the cache although the method is const, since the model calls it through a const
    // reference while painting. The sample is the family's first member, or a font looked up by
    // the family name when no members are reported.
    if (const auto found = _samples.constFind(family); found != _samples.constEnd())
        return *found;
    const FontSource& source = FontSource::current();
    const QStringList members = source.membersOfFamily(family);
    const QFont sample = source.fontWithName(members.isEmpty() ? family : members.first(), kSampleSize);
    _samples.insert(family, sample);
    return sample;
}

void DWFontPalette::setFilterMode(int mode)
{
    _filterMode = mode;
    {
        const FlagGuard selecting(_selecting);
        // The grid's selection is cleared before its rows change, because a row number from the
        // old list would name another family in the new one.
        _frame.collectionView->clearSelection();
    }
    _tabs->setSelectedSegment(mode >= 0 && mode < 4 ? mode : 4);
    setFilteredFontExemplars(exemplarsForMode(mode));
}

void DWFontPalette::setFilteredFontExemplars(const QStringList& families)
{
    // selectedFamily and itemWasDoubleClicked look up grid rows in _filtered, so it must always
    // match the model's rows. The faces are emptied too, as no family is selected after the reset.
    _filtered = families;
    _sampleModel->setFamilies(families);
    const FlagGuard selecting(_selecting);
    _faces.clear();
    _faceModel->setFaces(_faces);
    _showSelectionInLabel();
}

QString DWFontPalette::selectedFamily() const
{
    const QList<int> rows = _frame.collectionView->selectedRows();
    // A row past the end of the current list counts as no selection instead of being looked up.
    return rows.isEmpty() || rows.first() >= _filtered.size() ? QString() : _filtered[rows.first()];
}

int DWFontPalette::selectedFaceRow() const
{
    const QModelIndexList rows = _tableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void DWFontPalette::_updateFontExemplarsInSelectedFamily()
{
    // Read before the model reset loses it. The same row number is selected again if the new list
    // is long enough, so a size change keeps the face: row 2 stays row 2, now at the new size.
    const int remembered = selectedFaceRow();
    const FlagGuard selecting(_selecting);
    _faces.clear();
    const QString family = selectedFamily();
    if (!family.isEmpty()) {
        const FontSource& source = FontSource::current();
        for (const QString& member : source.membersOfFamily(family))
            _faces.push_back(source.fontWithName(member, _fontSize));
    }
    // Must come before setFaces, whose reset makes the list ask for its row heights.
    _adjustRowHeight();
    _faceModel->setFaces(_faces);
    if (remembered >= 0 && remembered < int(_faces.size()))
        _selectFaceRow(remembered);
    _showSelectionInLabel();
}

void DWFontPalette::_adjustRowHeight()
{
    const QString family = selectedFamily();
    // With no family there is nothing to measure, and the former height stays.
    if (family.isEmpty())
        return;
    const QFont sample = atSize(sampleFont(family), _fontSize);
    const QString name = FontSource::current().displayName(sample);
    const QFont system = atSize(QFont(), kSystemRowFontSize);
    const qreal own = QFontMetricsF(sample, _tableView).boundingRect(name).height();
    const qreal plain = QFontMetricsF(system, _tableView).boundingRect(name).height();
    // The taller of the two boxes is rounded up and given 2 pixels of room: heights of 18.3 and
    // 15.6 give 19 + 2 = 21. The plain font keeps rows usable when the sample's own box is very
    // low.
    _rowHeight = int(std::ceil(std::max(own, plain))) + 2;
}

void DWFontPalette::setFontSize(float size)
{
    // Written as !(size > 0) so that NaN is refused along with zero and negative sizes; infinity
    // needs the second test. What passes is clamped, so 0.5 becomes 1.
    if (!(size > 0) || !std::isfinite(size))
        return;
    _fontSize = std::clamp(size, 1.0f, kMaximumFontPointSize);
    _showSizeInControl();
    _adjustRowHeight();
    _updateFontExemplarsInSelectedFamily();
    // The rebuild reselected the face under _selecting, so the list's own handler stayed silent.
    // The face has to be applied here for the new size to reach the selection.
    if (const int row = selectedFaceRow(); row >= 0)
        selectFontAtRow(row);
}

void DWFontPalette::_showSizeInControl()
{
    const QSignalBlocker quiet(_sizeControl);
    // Whole sizes show without decimals and others with one, so 12 appears as "12" and 12.5 as
    // "12.5".
    _sizeControl->setEditText(formatFixed(_fontSize, std::floor(_fontSize) == _fontSize ? 0 : 1));
}

void DWFontPalette::_selectFamilyRow(int row)
{
    const FlagGuard selecting(_selecting);
    const QModelIndex index = _sampleModel->index(row);
    _frame.collectionView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // Sets where the arrow keys start from; NoUpdate leaves the selection just made as it is.
    _frame.collectionView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // The chosen family in the middle, with its neighbours on both sides.
    _frame.collectionView->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void DWFontPalette::_selectFaceRow(int row)
{
    const FlagGuard selecting(_selecting);
    // A negative row clears the selection, which lets callers pass on the -1 of a failed search.
    if (row < 0) {
        _tableView->clearSelection();
        return;
    }
    const QModelIndex index = _faceModel->index(row);
    _tableView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    _tableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    _tableView->scrollTo(index);
}

void DWFontPalette::_showSelectionInLabel()
{
    // A selected face wins over the family's sample. With neither, the label is emptied.
    const int row = selectedFaceRow();
    const QString family = selectedFamily();
    QFont shown;
    if (row >= 0 && row < int(_faces.size()))
        shown = _faces[size_t(row)];
    else if (!family.isEmpty())
        shown = sampleFont(family);
    else {
        _displayLabel->setText(QString());
        return;
    }
    _displayLabel->setFont(shown);
    _displayLabel->setStringValue(FontSource::current().displayName(shown));
}

// ============================================================================================
// Showing
// ============================================================================================

void DWFontPalette::showFontPaletteExpectingTab(int tab, const std::optional<QFont>& font)
{
    // Has to run first: the search for the font's family below works on these lists, which are
    // built anew at each opening.
    _makeFontExemplarsForFamilies();
    _prepareToDisplayExpectingTab(tab, font);
    _frame.window->makeKeyAndOrderFront();
    _frame.collectionView->setFocus(Qt::OtherFocusReason);
}

void DWFontPalette::_prepareToDisplayExpectingTab(int tab, const std::optional<QFont>& font)
{
    // clear() emits textChanged but not textEdited, so search() does not run here; the list is set
    // by the setFilterMode calls below.
    _frame.searchField->clear();
    // A face left selected from the last opening belongs to another selection: it must not be
    // applied to this one when the size below changes.
    _selectFaceRow(-1);
    if (!font) {
        setFilterMode(4);
        return;
    }
    // pointSizeF() is -1 for a font whose size was set in pixels; the palette then keeps its
    // current size.
    const float size = font->pointSizeF() > 0 ? float(font->pointSizeF()) : _fontSize;
    // Set before the faces are made, because the search for the matching face below also compares
    // the size.
    setFontSize(size);

    const FontSource& source = FontSource::current();
    const QString family = source.familyName(*font);
    bool found = false;
    // Tries the expected tab, then 1, 3 and finally 4, the full list, and stops at the first that
    // holds the family. With tab 2 and a family found only in the full list, the order is 2, 1, 3,
    // 4. Each try also switches the visible tab and the grid.
    for (int mode : {tab, 1, 3, 4}) {
        setFilterMode(mode);
        if (const int row = int(_filtered.indexOf(family)); row >= 0) {
            _selectFamilyRow(row);
            found = true;
            break;
        }
    }
    // Not even the full list has the family, so it is not installed. The grid is left empty
    // instead of suggesting another family as the current one.
    if (!found) {
        setFilteredFontExemplars({});
        return;
    }
    // Needs the family row selected above, since it builds the faces from selectedFamily().
    _updateFontExemplarsInSelectedFamily();
    const QString name = source.fontName(*font);
    int match = -1;
    for (size_t row = 0; row < _faces.size() && match < 0; ++row)
        if (source.fontName(_faces[row]) == name && float(_faces[row].pointSizeF()) == size)
            match = int(row);
    // Shows the current face without applying it, as _selectFaceRow raises _selecting. If no face
    // matched, -1 leaves the list without a selection.
    _selectFaceRow(match);
    _showSelectionInLabel();
}

// ============================================================================================
// Actions
// ============================================================================================

void DWFontPalette::search(const QString& text)
{
    // Starts from the tab's full list each time, not from _filtered, so deleting a letter brings
    // families back.
    const QStringList& base = exemplarsForMode(_filterMode);
    if (text.isEmpty()) {
        setFilteredFontExemplars(base);
        return;
    }
    // Both sides are put in upper case, and the text may stand anywhere in the name: "vet" finds
    // "Helvetica".
    const QString wanted = text.toUpper();
    QStringList matching;
    for (const QString& family : base)
        if (family.toUpper().contains(wanted))
            matching.append(family);
    setFilteredFontExemplars(matching);
}

void DWFontPalette::_selectFont(const QFont& font)
{
    // Empty after done(), so a late call has no effect.
    if (_changeFont)
        FontManager::sharedFontManager().setPanelFontReplacing(font, _changeFont);
}

void DWFontPalette::selectFontAtRow(int row)
{
    // A row outside the current faces is ignored, so -1 from selectedFaceRow would do no harm
    // here.
    if (row < 0 || row >= int(_faces.size()))
        return;
    _showSelectionInLabel();
    _selectFont(_faces[size_t(row)]);
}

void DWFontPalette::selectFontAndDone(int row)
{
    // Applied before closing, because done() drops _changeFont and nothing could be applied after
    // it.
    selectFontAtRow(row);
    done();
}

void DWFontPalette::showSystemFontPanel()
{
    // The system panel starts from the selected face if there is one, else from the font the well
    // asks for, else from the application's default.
    QFont current = _selectedWell ? _selectedWell->requestedFont() : QFont();
    if (const int row = selectedFaceRow(); row >= 0 && row < int(_faces.size()))
        current = _faces[size_t(row)];
    QWidget* parent = _selectedWell ? _selectedWell->window() : nullptr;
    // Must precede done(): the panel is given _changeFont so that it can go on changing the same
    // selection, and done() clears it.
    FontManager::sharedFontManager().orderFrontFontPanel(parent, current, _changeFont);
    done();
}

void DWFontPalette::done()
{
    // Hiding may itself make the window resign key; windowDidResignKey then finds it hidden and
    // does not call done() again.
    _frame.orderOut();
    _selectedWell = nullptr;
    // Nothing chosen after closing may reach the selection the palette was opened for.
    _changeFont = nullptr;
}

// ============================================================================================
// Grid
// ============================================================================================

void DWFontPalette::itemWasClicked(const QModelIndex& index, DWSelectableCollectionView* view)
{
    // A click that leaves the item unselected does not touch the face list.
    if (!index.isValid() || !view->selectionModel()->isSelected(index))
        return;
    // Only lists and shows the faces; the selection's font changes once a face is chosen or the
    // tile is double-clicked.
    _updateFontExemplarsInSelectedFamily();
}

void DWFontPalette::itemWasDoubleClicked(const QModelIndex& index, DWSelectableCollectionView*)
{
    if (!index.isValid() || index.row() >= _filtered.size())
        return;
    const FontSource& source = FontSource::current();
    // The sample has the fixed tile size, so it cannot be applied as it is. Its name is used to
    // get the same font at the palette's size, without a face having to be selected.
    _selectFont(source.fontWithName(source.fontName(sampleFont(_filtered[index.row()])), _fontSize));
    done();
}

void DWFontPalette::returnKeyPressedInCollectionView(DWSelectableCollectionView*)
{
    // Applies nothing itself: a face the user selected was already applied at that moment.
    done();
}

void DWFontPalette::windowDidResignKey()
{
    // False when the window is already being closed by done(); otherwise the user has moved to
    // another window and the palette closes.
    if (_frame.window->isVisible())
        done();
}
