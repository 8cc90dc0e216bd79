/*
 * Draws table text with a rounded plate behind selected cells and keeps the table's own highlight
 * invisible. The delegate's paint resolves the text, font and selection, then hands them to the
 * static drawInterior, which needs no model. The table view does its part through its palette,
 * which it corrects again after each palette or style change.
 */
#include "Kit/DWTableCells.h"

#include "Kit/KitGradients.h"
#include "Platform/Drawing/Color+DWAdditions.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

QColor DWRoundedHighlightTextFieldCell::color()
{
    return vestrelGrey2().toQColor();
}

void DWRoundedHighlightTextFieldCell::drawInterior(QPainter& painter, const QRectF& frame, const QString& text,
                                                   const QFont& font, bool highlighted)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlighted) {
        QPainterPath path;
        // The half-pixel inset keeps the 1-wide stroke inside the frame.
        path.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // The indent shadow: a faint light rim round the dark plate.
        painter.strokePath(path, QPen(Kit::white(0.25), 1.0));
        // Filling after the stroke covers its inner half, so only the outer half remains as the
        // rim.
        painter.fillPath(path, color());
        Kit::drawGradient(painter, path, QGradientStops{{0.0, Kit::white(0.1)}, {1.0, Kit::black(0.1)}}, 90);
    }
    // The 6 taken off each side are the 12 that paint subtracts before eliding; change them
    // together, or the text is cut off or shortened too early.
    const QRectF textRect = frame.adjusted(6, 0, -6, 0).translated(0, -1);
    painter.setFont(font);
    painter.setPen(Kit::black(0.5));   // the drop shadow, one point right and down
    painter.drawText(textRect.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

void DWRoundedHighlightTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    // Fills the copy with the index's text and font, as the option passed in is const.
    initStyleOption(&item, index);
    const QString elided = item.fontMetrics.elidedText(item.text, Qt::ElideRight, item.rect.width() - 12);
    // The base class's paint is not called, so an icon or check box from the model is not drawn.
    drawInterior(*painter, QRectF(item.rect), elided, item.font, item.state & QStyle::State_Selected);
}

DWNonHighlightingTableView::DWNonHighlightingTableView(QWidget* parent)
    : QTableView(parent)
{
    _clearHighlight();
}

void DWNonHighlightingTableView::changeEvent(QEvent* event)
{
    // The base class handles the change first, so the correction below works on the settled
    // palette.
    QTableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        _clearHighlight();
}

void DWNonHighlightingTableView::_clearHighlight()
{
    QPalette palette = this->palette();
    // setPalette itself sends a PaletteChange, which leads back here through changeEvent. The
    // second pass finds nothing to correct and ends the loop; setting the palette unconditionally
    // would keep it going.
    bool changed = false;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (palette.color(group, QPalette::Highlight) != Qt::transparent) {
            palette.setColor(group, QPalette::Highlight, Qt::transparent);
            changed = true;
        }
        // Each group takes its own Text colour, so a selected row in an inactive or disabled table
        // also looks like its neighbours.
        if (palette.color(group, QPalette::HighlightedText) != palette.color(group, QPalette::Text)) {
            palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
            changed = true;
        }
    }
    if (changed)
        setPalette(palette);
}
