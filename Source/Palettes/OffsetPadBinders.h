// What binds an offset pad of the shadow or the 3-D palette to the selection's offset keys,
// for as long as the binder lives. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class DWXYOffsetView;
class PaletteController;

class OffsetPadBinder : public QObject
{
    Q_OBJECT

public:
    ~OffsetPadBinder() override;
    DWXYOffsetView* offsetView() const { return _offsetView; }

protected:
    OffsetPadBinder(DWXYOffsetView* offsetView, PaletteController* controller, const QString& xKey, const QString& yKey);

private:
    QPointer<DWXYOffsetView> _offsetView;
    QPointer<PaletteController> _controller;
};

// "shadow_xOffset" and "shadow_yOffset".
class ShadowPaletteBinder : public OffsetPadBinder
{
    Q_OBJECT

public:
    ShadowPaletteBinder(DWXYOffsetView* offsetView, PaletteController* controller);
};

// "threeD_xOffset" and "threeD_yOffset".
class ThreeDPaletteBinder : public OffsetPadBinder
{
    Q_OBJECT

public:
    ThreeDPaletteBinder(DWXYOffsetView* offsetView, PaletteController* controller);
};
