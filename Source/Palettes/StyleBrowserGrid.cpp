/*
 * Lets a list view flow empty items of the card size, then moves each card widget onto its item's
 * rectangle. A resize picks a new card size for items and cards alike, while setCards swaps the
 * cards and rebuilds the items when their number changes. Both end in _placeCards, as does each
 * geometry update of the view, so the cards follow the layout. Row i of the model stands for entry
 * i of _cards, whose guarded pointers turn null when a card is deleted.
 */
#include "Palettes/StyleBrowserGrid.h"

#include "Palettes/StyleBrowserItemView.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

StyleBrowserGrid::StyleBrowserGrid(QWidget* parent)
    : DWDroppableCollectionView(parent)
{
    setModel(&_model);
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(kSpacing);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    // The list's static layout switched its drops off; picture files are dropped here.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(12);
    // The grid's ground: white 0.14.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, QColor::fromRgbF(0.14f, 0.14f, 0.14f));
    setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

// Item hints and card widgets change together: the view was told its items are uniform, and each
// card must cover its item.
void StyleBrowserGrid::setCardSize(const QSize& size)
{
    if (_cardSize == size)
        return;
    _cardSize = size;
    for (int row = 0; row < _model.rowCount(); ++row)
        _model.item(row)->setSizeHint(size);
    for (const QPointer<StyleBrowserItemView>& card : _cards)
        if (card)
            card->resize(size);
    scheduleDelayedItemsLayout();
}

QSize StyleBrowserGrid::cardSizeForWidth(int width)
{
    // Each item takes its width plus the spacing on either side.
    const int perRow = std::max(1, width / (kMinCardWidth + 2 * kSpacing));
    // A width of 500 holds 500 / 128 = 3 cards, each 500 / 3 - 8 - 1 = 157 wide and 117 high. The
    // 1 taken off leaves slack in the row, so that the last card doesn't wrap.
    const int cardWidth = std::clamp(width / perRow - 2 * kSpacing - 1, 40, kMaxCardWidth);
    return QSize(cardWidth, cardWidth * 3 / 4);
}

void StyleBrowserGrid::setCards(const std::vector<StyleBrowserItemView*>& cards)
{
    for (const QPointer<StyleBrowserItemView>& old : _cards)
        if (old && std::find(cards.begin(), cards.end(), old.data()) == cards.end())
            old->hide();
    _cards.assign(cards.begin(), cards.end());
    // The items carry nothing that belongs to a particular card, so an equal count lets them stay.
    if (_model.rowCount() != int(cards.size())) {
        _model.setRowCount(0);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            auto* item = new QStandardItem;
            item->setSizeHint(_cardSize);
            item->setFlags(Qt::ItemIsEnabled);
            _model.appendRow(item);
        }
    }
    for (StyleBrowserItemView* card : cards) {
        // Changing the parent hides a widget; _placeCards shows it again once its item has a
        // rectangle.
        if (card->parentWidget() != viewport())
            card->setParent(viewport());
        card->resize(_cardSize);
    }
    // Laid out now, so that the cards are in place before the next paint.
    doItemsLayout();
    _placeCards();
}

// Deleted cards are skipped, so a position in the result can differ from the row.
std::vector<StyleBrowserItemView*> StyleBrowserGrid::cards() const
{
    std::vector<StyleBrowserItemView*> cards;
    for (const QPointer<StyleBrowserItemView>& card : _cards)
        if (card)
            cards.push_back(card);
    return cards;
}

QRect StyleBrowserGrid::cardRect(int row) const
{
    if (row < 0 || row >= _model.rowCount())
        return QRect();
    return visualRect(_model.index(row, 0));
}

void StyleBrowserGrid::updateGeometries()
{
    DWDroppableCollectionView::updateGeometries();
    _placeCards();
}

void StyleBrowserGrid::resizeEvent(QResizeEvent* event)
{
    DWDroppableCollectionView::resizeEvent(event);
    // The scroll bar's room is kept whether it shows or not, so that it coming and going
    // never changes the card size.
    const int scrollBar = verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    setCardSize(cardSizeForWidth(viewport()->width() - scrollBar));
    _placeCards();
}

void StyleBrowserGrid::_placeCards()
{
    for (std::size_t row = 0; row < _cards.size(); ++row) {
        StyleBrowserItemView* card = _cards[row];
        if (!card)
            continue;
        const QRect rect = cardRect(int(row));
        if (rect.isEmpty())
            continue;
        card->move(rect.topLeft());
        if (card->isHidden() && !card->isSpinning())
            card->show();
    }
}
