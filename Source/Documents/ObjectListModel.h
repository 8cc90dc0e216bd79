// A list model over a list of model objects (the comic's flat element list, its sheets) that
// keeps its own copy of the list, so that rows can be announced before and after the model's
// own list changes, and a selection model over it keeps its rows. Main thread only.
#pragma once

#include <QAbstractListModel>

#include <vector>

class Object;

class ObjectListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Qt::DisplayRole: the object's description; Qt::UserRole: the object's address.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    Object* objectAt(int row) const;
    // -1 when the object is not listed.
    int indexOf(const Object* object) const;
    const std::vector<Object*>& objects() const { return _objects; }

    // Replaces the whole list (a selection over it empties).
    void setObjects(std::vector<Object*> objects);
    // Row clamped into the list.
    void insertObject(Object* object, int row);
    // Nothing when the object is not listed.
    void removeObject(const Object* object);

private:
    std::vector<Object*> _objects;
};
