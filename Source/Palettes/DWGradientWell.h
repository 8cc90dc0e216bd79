// The fill palette's gradient well: a bevelled swatch of its gradient on the kit's look. A
// click pops up the gradient presets beside it, whose button opens the shared gradient panel on
// it; while the panel edits it the well is active, and every change made there or chosen among
// the presets becomes the well's gradient and, through its binding, the selection's.
//
// Bindable: "value" (the user property "gradient": a DWGradient object; the well keeps a copy of
// its own, and nothing shows the default gradient) and "enabled". A drag in the panel or over the
// presets is one edit (editingStarted … editingFinished). Main thread only.
#pragma once

#include "Platform/Drawing/Color.h"

#include <QVariant>
#include <QWidget>

#include <memory>

class DWGradient;
class DWGradientPanel;

class DWGradientWell : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant gradient READ gradientValue WRITE setGradientValue NOTIFY gradientValueChanged USER true)

public:
    explicit DWGradientWell(QWidget* parent = nullptr);
    ~DWGradientWell() override;

    // Keeps a copy (the default gradient for nil) and redraws.
    void setGradient(const std::shared_ptr<DWGradient>& gradient);
    const std::shared_ptr<DWGradient>& gradient() const { return _gradient; }
    QVariant gradientValue() const;
    void setGradientValue(const QVariant& value);

    // Opens the shared gradient panel on this well; deactivate lets it go.
    void activate();
    void deactivate();
    bool isActive() const { return _isActive; }

    // A new gradient chosen elsewhere (the panel's, a preset): the well keeps a copy and
    // announces it, which pushes it along its binding. Nil changes nothing.
    void gradientChanged(const std::shared_ptr<DWGradient>& gradient);
    // Around a drag in the panel or over the presets.
    void beginEditing();
    void endEditing();

    // The ancestor colour the well sits on (green when there is none).
    Color bgcolor() const;
    void drawWellInside(QPainter& painter, const QRectF& rect) const;

signals:
    void gradientValueChanged();
    void editingStarted();
    void editingFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<DWGradient> _gradient;
    bool _isActive = false;
    bool _editing = false;
};
