// A plain bindable object for the binding tests: a few properties of the kinds palettes show,
// each setter announcing its change and recording its inverse with the undo manager it is given.
#pragma once

#include "Platform/Runtime/Object.h"
#include "Platform/Runtime/UndoManager.h"

#include <QCoreApplication>
#include <QString>
#include <QVariant>

class BoundItem : public Object
{
    Q_OBJECT
    Q_PROPERTY(double width READ width WRITE setWidth)
    Q_PROPERTY(bool locked READ locked WRITE setLocked)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(int kind READ kind WRITE setKind)
    Q_PROPERTY(QVariant tag READ tag WRITE setTag)

public:
    explicit BoundItem(UndoManager* undo = nullptr, double width = 10) : _undo(undo), _width(width) {}

    double width() const { return _width; }
    void setWidth(double width) { _set(_width, width, QStringLiteral("width"), &BoundItem::setWidth); ++writes; }
    bool locked() const { return _locked; }
    void setLocked(bool locked) { _set(_locked, locked, QStringLiteral("locked"), &BoundItem::setLocked); }
    QString title() const { return _title; }
    void setTitle(QString title) { _set(_title, title, QStringLiteral("title"), &BoundItem::setTitle); }
    int kind() const { return _kind; }
    void setKind(int kind) { _set(_kind, kind, QStringLiteral("kind"), &BoundItem::setKind); }
    QVariant tag() const { return _tag; }
    void setTag(QVariant tag) { _set(_tag, tag, QStringLiteral("tag"), &BoundItem::setTag); }

    int writes = 0;

private:
    template <class T, class Setter>
    void _set(T& field, const T& value, const QString& key, Setter setter)
    {
        PropertyChange change(this, key);
        if (_undo) {
            const T old = field;
            _undo->registerUndo(this, [this, old, setter] { (this->*setter)(old); });
        }
        field = value;
    }

    UndoManager* _undo;
    double _width;
    bool _locked = false;
    QString _title;
    int _kind = 0;
    QVariant _tag;
};

// A kit-style control: a user property with its notify signal, a mixed look, and signals around
// a drag, as the wells and pads have.
class TestWell : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant resource READ resource WRITE setResource NOTIFY resourceChanged USER true)
    Q_PROPERTY(bool mixed READ mixed WRITE setMixed)

public:
    QVariant resource() const { return _resource; }
    void setResource(const QVariant& resource)
    {
        _resource = resource;
        ++shown;
        emit resourceChanged();
    }
    bool mixed() const { return _mixed; }
    void setMixed(bool mixed) { _mixed = mixed; }

    // What the user does: a pick, or a drag through several values.
    void userPicks(const QVariant& resource) { setResource(resource); }
    void userDrags(const QVariantList& steps)
    {
        emit editingStarted();
        for (const QVariant& step : steps)
            setResource(step);
        emit editingFinished();
    }

    int shown = 0;

signals:
    void resourceChanged();
    void editingStarted();
    void editingFinished();

private:
    QVariant _resource;
    bool _mixed = false;
};

// Lets queued notices (the source's once-a-turn announcements) arrive.
inline void deliverNotices()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
