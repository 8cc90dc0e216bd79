// The kit's look: each control painted once at its usual size, and the document window's
// chrome (backgrounds, split views, scroll bars, bottom bar; the canvas left out) repainted at
// 1600 × 1000. The reference is a plain fill of the same area, measured in the same run.
#include "Canvas/ComicView.h"
#include "Canvas/Overview.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Kit/DWImageCell.h"
#include "Kit/DWRoundedBox.h"
#include "Kit/DWScroller.h"
#include "Kit/DWSegmentedControl.h"
#include "Kit/DWSeparatorView.h"
#include "Kit/DWSmoothBorderView.h"
#include "Kit/DWSplitView.h"
#include "Kit/DWTabView.h"
#include "Kit/KitStyle.h"
#include "Platform/Drawing/Color+DWAdditions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <functional>
#include <memory>

#include "BenchmarkMain.h"

namespace {

// A control on a dark palette background, painted into a picture of its size.
void paintControl(benchmark::State& state, const std::function<QWidget*(QWidget* parent)>& make, QSize size)
{
    DWSmoothBorderView background;
    background.setColor(vestrelGrey1());
    background.resize(size + QSize(20, 20));
    QWidget* control = make(&background);
    control->setGeometry(QRect(QPoint(10, 10), size));
    control->ensurePolished();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        control->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void PlainFill(benchmark::State& state)
{
    QImage image(120, 24, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::gray);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void PushButton(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) { return new QPushButton(QStringLiteral("Apply"), p); }, QSize(90, 22));
}

void CheckBox(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) {
        auto* box = new QCheckBox(QStringLiteral("Shadow"), p);
        box->setChecked(true);
        return box;
    }, QSize(90, 20));
}

void PopUpButton(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) {
        auto* combo = new QComboBox(p);
        combo->addItem(QStringLiteral("Solid"));
        return combo;
    }, QSize(120, 22));
}

void TextField(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) { return new QLineEdit(QStringLiteral("12 pt"), p); }, QSize(80, 22));
}

void SpinBox(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) { return new QSpinBox(p); }, QSize(70, 22));
}

void Slider(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) { return new QSlider(Qt::Horizontal, p); }, QSize(150, 20));
}

void Dial(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) { return new QDial(p); }, QSize(40, 40));
}

void Scroller(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) {
        auto* s = new DWScroller(Qt::Vertical, p);
        s->setRange(0, 1000);
        s->setPageStep(200);
        return s;
    }, QSize(15, 400));
}

void SegmentedControl(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) {
        auto* s = new DWSegmentedControl(p);
        s->setSegmentCount(3);
        s->setSelectedSegment(1);
        return s;
    }, QSize(120, 24));
}

void TabView(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) {
        auto* tabs = new DWTabView(p);
        QImage picture(16, 16, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::yellow);
        for (int i = 0; i < 5; ++i) {
            auto* item = new DWTabViewItem(new QWidget);
            item->setImage(picture);
            tabs->addTabViewItem(item);
        }
        return tabs;
    }, QSize(220, 300));
}

void RoundedBoxWithShadow(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) {
        auto* box = new DWRoundedBox(p);
        box->setBackgroundColor(vestrelGrey1());
        box->setBorderWidth(1);
        box->setShadowColor(Color::colorWithCalibratedWhite(0, 0.6f));
        box->setShadowOffset(QSizeF(0, 2));
        box->setShadowBlurRadius(3);
        return box;
    }, QSize(120, 90));
}

void Separator(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) { return new DWSeparatorView(p); }, QSize(200, 8));
}

void ImageWell(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) {
        auto* well = new DWImageCell(p);
        QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        well->setObjectValue(picture);
        return well;
    }, QSize(48, 48));
}

void SplitViewDivider(benchmark::State& state)
{
    paintControl(state, [](QWidget* p) {
        auto* split = new DWSplitView(Qt::Horizontal, p);
        split->addWidget(new QWidget);
        split->addWidget(new QWidget);
        return split;
    }, QSize(300, 200));
}

// The document window without a document: backgrounds, split views, scroll bars, filter bar and
// bottom bar; the canvas's own drawing is hidden.
void WindowChromeRepaint(benchmark::State& state)
{
    ComicWindow window(nullptr);
    window.resize(1600, 1000);
    window.comicView()->viewport()->hide();
    window.show();
    QCoreApplication::processEvents();
    QWidget* content = window.centralWidget();
    QImage image(content->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        content->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["width"] = content->width();
    state.counters["height"] = content->height();
}

void WindowSizedFill(benchmark::State& state)
{
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::gray);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(PlainFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(PushButton)->Unit(benchmark::kMicrosecond);
BENCHMARK(CheckBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(PopUpButton)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextField)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpinBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(Slider)->Unit(benchmark::kMicrosecond);
BENCHMARK(Dial)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scroller)->Unit(benchmark::kMicrosecond);
BENCHMARK(SegmentedControl)->Unit(benchmark::kMicrosecond);
BENCHMARK(TabView)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundedBoxWithShadow)->Unit(benchmark::kMicrosecond);
BENCHMARK(Separator)->Unit(benchmark::kMicrosecond);
BENCHMARK(ImageWell)->Unit(benchmark::kMicrosecond);
BENCHMARK(SplitViewDivider)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowSizedFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowChromeRepaint)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    QApplication::setStyle(new KitStyle);
    return runBenchmarks(argc, argv, true);
}
