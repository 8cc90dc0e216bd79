// The palettes' colour well: a bevelled swatch in the kit's look. A click pops up the shared
// colour grid beside it (not the system's colour dialog); what is chosen there becomes the
// well's colour and, through the well's binding, the selection's. A continuous well passes each
// colour on as it is chosen, one that is not only the colour under the release.
//
// Bindable: "value" (the user property "color", a Color), "enabled", "enabled2", "enabled3". A
// drag over the grid is one edit (editingStarted … editingFinished). Main thread only.
#pragma once

#include "Platform/Drawing/Color.h"

#include <QVariant>
#include <QWidget>

class DWColorWell : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant color READ colorValue WRITE setColorValue NOTIFY colorChanged USER true)
    Q_PROPERTY(bool mixed READ mixed WRITE setMixed)
    Q_PROPERTY(bool continuous READ isContinuous WRITE setContinuous)

public:
    explicit DWColorWell(QWidget* parent = nullptr);

    // The colour shown; nothing (a mixed or empty selection) draws no swatch.
    std::optional<Color> color() const { return _color; }
    void setColor(const Color& color);
    QVariant colorValue() const;
    // Shows a colour from outside without announcing it.
    void setColorValue(const QVariant& value);
    bool mixed() const { return _mixed; }
    void setMixed(bool mixed);
    bool isContinuous() const { return _continuous; }
    void setContinuous(bool continuous) { _continuous = continuous; }

    // What the colour grid and the colour dialog tell the well: a colour chosen during a drag
    // (final: the release), and the start and end of that drag.
    void beginChoosing();
    void chooseColor(const Color& color);
    void endChoosing();

    // The ancestor colour the well sits on (green when there is none).
    Color bgcolor() const;

signals:
    void colorChanged();
    void editingStarted();
    void editingFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::optional<Color> _color;
    std::optional<Color> _pending;  // a non-continuous well's colour until the release
    bool _mixed = false;
    bool _continuous = true;
    bool _choosing = false;
};
