// A page of a DWTabView: a view shown below the strip and a small picture shown on its tab.
// Main thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;
class DWTabView;

class DWTabViewItem : public QObject
{
    Q_OBJECT

public:
    // The tab states: shown, not shown, pressed (only while the mouse is held on it).
    enum State : unsigned { Selected = 0, Background = 1, Pressed = 2 };

    // The item shows the view; the tab view takes the view into its stack when the item is
    // added.
    explicit DWTabViewItem(QWidget* view, QObject* parent = nullptr);

    QWidget* view() const { return _view; }
    QImage image() const { return _image; }
    void setImage(const QImage& image);
    unsigned state() const { return _state; }
    void setState(unsigned state) { _state = state; }
    // Shown as the tab's tool tip.
    QString label() const { return _label; }
    void setLabel(const QString& label) { _label = label; }
    DWTabView* tabView() const { return _tabView; }

    // The picture centred at full size in the tab rectangle inset by 10 across and 5 down.
    void drawLabel(QPainter& painter, const QRectF& tabRect) const;
    // The union of the frames of the view's children; empty when it has none. Windows size
    // themselves to the page shown with it.
    QRect usedFrame() const;

private:
    friend class DWTabView;

    QPointer<QWidget> _view;
    QImage _image;
    unsigned _state = Background;
    QString _label;
    QPointer<DWTabView> _tabView;
};
