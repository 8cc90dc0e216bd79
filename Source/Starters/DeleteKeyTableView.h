// A table that reports the Delete and Backspace keys to its delegate; every other key, and these
// keys without a delegate, get the table's own handling.
#pragma once

#include <QTableView>

class DeleteKeyTableView;

class DeleteKeyTableViewDelegate
{
public:
    virtual ~DeleteKeyTableViewDelegate() = default;
    virtual void tableViewDidReceiveDeleteKey(DeleteKeyTableView* tableView) = 0;
};

class DeleteKeyTableView : public QTableView
{
    Q_OBJECT

public:
    explicit DeleteKeyTableView(QWidget* parent = nullptr);

    DeleteKeyTableViewDelegate* deleteKeyDelegate() const { return _delegate; }
    void setDeleteKeyDelegate(DeleteKeyTableViewDelegate* delegate) { _delegate = delegate; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DeleteKeyTableViewDelegate* _delegate = nullptr;
};
