// The inspector control that shows one resource (an outline, a tail, an image filter, a
// texture) in a bevelled well and lets the user pick another: a click opens the shared resource
// palette beside it; what is picked there becomes the well's resource and, through the well's
// binding, the selection's value.
//
// Bindable properties: "resourceID" (the user property, pushed back along its binding when it
// changes), "isEnabled" and "resourcesType". A smart shape is drawn for the well with fixed shape
// values (five points, 10-point insets and handles, a 40-point point offset), whatever the
// selection's own shape settings are. Main thread only.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class Object;

class DWResourceWell : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant resourceID READ resourceID WRITE setResourceID NOTIFY resourceIDChanged USER true)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled)
    Q_PROPERTY(QString resourcesType READ resourcesType WRITE setResourcesType)

public:
    // A well offering shapes ("shape").
    explicit DWResourceWell(QWidget* parent = nullptr);
    ~DWResourceWell() override;

    QVariant resourceID() const { return _resourceID; }
    // A different id is shown and pushed back along the "resourceID" binding (written only when
    // the bound value differs). An id the registry does not know shows the type's default.
    void setResourceID(const QVariant& resourceID);
    QString resourcesType() const { return _resourcesType; }
    void setResourcesType(const QString& type);
    bool isEnabled() const { return _isEnabled; }
    void setIsEnabled(bool enabled);

    // The object smart shapes read their shape values from when drawn for the well.
    const Object* shapeKeys() const;

    // What opens the shared resource palette beside a well (the palette installs it). Without
    // one a click does nothing.
    using PaletteOpener = std::function<void(DWResourceWell* well)>;
    static void setPaletteOpener(PaletteOpener opener);

signals:
    void resourceIDChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _drawWellInside(class QPainter& painter, const QRectF& inner);

    bool _isEnabled = false;
    QVariant _resourceID;
    QString _resourcesType;
};
