#include "Documents/ObjectListModel.h"

#include "Platform/Runtime/Object.h"

#include <algorithm>

int ObjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_objects.size());
}

QVariant ObjectListModel::data(const QModelIndex& index, int role) const
{
    Object* object = index.isValid() ? objectAt(index.row()) : nullptr;
    if (!object)
        return {};
    if (role == Qt::DisplayRole)
        return object->description();
    if (role == Qt::UserRole)
        return QVariant::fromValue(quintptr(object));
    return {};
}

Object* ObjectListModel::objectAt(int row) const
{
    return row >= 0 && size_t(row) < _objects.size() ? _objects[size_t(row)] : nullptr;
}

int ObjectListModel::indexOf(const Object* object) const
{
    const auto it = std::find(_objects.begin(), _objects.end(), object);
    return it == _objects.end() ? -1 : int(it - _objects.begin());
}

void ObjectListModel::setObjects(std::vector<Object*> objects)
{
    beginResetModel();
    _objects = std::move(objects);
    endResetModel();
}

void ObjectListModel::insertObject(Object* object, int row)
{
    row = std::clamp(row, 0, int(_objects.size()));
    beginInsertRows(QModelIndex(), row, row);
    _objects.insert(_objects.begin() + row, object);
    endInsertRows();
}

void ObjectListModel::removeObject(const Object* object)
{
    const int row = indexOf(object);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    _objects.erase(_objects.begin() + row);
    endRemoveRows();
}
