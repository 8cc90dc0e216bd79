// The style browser's grid: a droppable collection view whose items are the browser's cards.
// The view lays out one empty item per card, of the card size, wrapping into rows as wide as
// the pane; the cards are widgets on the viewport placed over their items. The browser owns the
// cards and hands the grid the ones to show. Main thread only.
#pragma once

#include "Kit/DWDroppableViews.h"

#include <QPointer>
#include <QStandardItemModel>

#include <vector>

class StyleBrowserItemView;

class StyleBrowserGrid : public DWDroppableCollectionView
{
    Q_OBJECT

public:
    static constexpr int kSpacing = 4;
    // Cards keep a 4:3 shape, as many to a row as fit at this width or more.
    static constexpr int kMinCardWidth = 120;
    static constexpr int kMaxCardWidth = 220;

    explicit StyleBrowserGrid(QWidget* parent = nullptr);

    QSize cardSize() const { return _cardSize; }
    void setCardSize(const QSize& size);
    // The card size that fills rows of the width (points) with whole cards.
    static QSize cardSizeForWidth(int width);

    // The cards to show, in order; cards shown before and not given here are hidden (not deleted).
    void setCards(const std::vector<StyleBrowserItemView*>& cards);
    std::vector<StyleBrowserItemView*> cards() const;
    // The card's place on the viewport (empty when it is not shown).
    QRect cardRect(int row) const;

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _placeCards();

    QStandardItemModel _model;
    QSize _cardSize = QSize(132, 99);
    std::vector<QPointer<StyleBrowserItemView>> _cards;
};
