/*
 * Diverts Delete and Backspace to the delegate and accepts the event there, so the base table does
 * not handle a key the delegate was given.
 */
#include "Starters/DeleteKeyTableView.h"

#include <QKeyEvent>

DeleteKeyTableView::DeleteKeyTableView(QWidget* parent) : QTableView(parent)
{
}

void DeleteKeyTableView::keyPressEvent(QKeyEvent* event)
{
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (deleteKey && _delegate) {
        _delegate->tableViewDidReceiveDeleteKey(this);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
