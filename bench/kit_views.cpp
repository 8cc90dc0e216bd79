// The kit's views that do work of their own beyond painting: the filter bar's layout and the
// selection of the collection views. Each is set beside a reference measured in the same run.
#include "Kit/DWCollectionViews.h"
#include "Kit/YKFilterBar/YKFilterBar.h"
#include "Kit/YKFilterBar/YKFilterBarLayout.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <QStandardItemModel>

#include "BenchmarkMain.h"

namespace {

std::vector<YKFilterBarLayout::Entry> thirtyButtons()
{
    std::vector<YKFilterBarLayout::Entry> entries;
    for (int i = 0; i < 30; ++i)
        entries.push_back({i % 8 == 7, i % 8 == 7 ? QSize(1, 16) : QSize(40 + (i * 7) % 30, 19)});
    return entries;
}

// Reference: 30 look-ups in a small hash, about the least any per-entry work costs.
void HashLookUps30(benchmark::State& state)
{
    QHash<int, int> hash;
    for (int i = 0; i < 30; ++i)
        hash.insert(i * 31, i);
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < 30; ++i)
            sum += hash.value(i * 31);
        benchmark::DoNotOptimize(sum);
    }
}

// The layout of 30 entries in a bar that overflows half-way (goal: under 20 µs).
void FilterBarLayout30(benchmark::State& state)
{
    const auto entries = thirtyButtons();
    for (auto _ : state) {
        auto result = YKFilterBarLayout::layout(entries, QSize(700, 23), QSize(16, 16));
        benchmark::DoNotOptimize(result.placements.data());
    }
}

// The whole bar laid out again for a new width: placing the buttons and remaking the menu.
void FilterBarResize30(benchmark::State& state)
{
    YKFilterBar bar;
    QStringList titles;
    for (int i = 0; i < 30; ++i)
        titles.append(i % 8 == 7 ? YKFilterBar::kDividerTitle : QStringLiteral("Filter %1").arg(i));
    bar.resize(700, 23);
    bar.addItems(titles, {}, [] {});
    bar.show();   // a hidden bar is laid out only when shown
    int width = 700;
    for (auto _ : state) {
        width = width == 700 ? 701 : 700;
        bar.resize(width, 23);
    }
}

// A collection of 2,000 items with a few selected; each pass clicks another item, which
// becomes the only one selected and is reported (goal: under 1 ms).
void CollectionSelect2000(benchmark::State& state)
{
    QStandardItemModel model;
    for (int i = 0; i < 2000; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("Item %1").arg(i)));
    DWSelectableCollectionView view;
    view.setModel(&model);
    view.resize(400, 300);
    int row = 0;
    for (auto _ : state) {
        row = (row + 977) % 2000;
        view.selectionModel()->select(model.index((row + 5) % 2000, 0), QItemSelectionModel::Select);
        view.singleClickOnItem(model.index(row, 0), false);
    }
}

// Reference: the same clicks straight on the selection model.
void SelectionModelSelect2000(benchmark::State& state)
{
    QStandardItemModel model;
    for (int i = 0; i < 2000; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("Item %1").arg(i)));
    QItemSelectionModel selection(&model);
    int row = 0;
    for (auto _ : state) {
        row = (row + 977) % 2000;
        selection.select(model.index((row + 5) % 2000, 0), QItemSelectionModel::Select);
        selection.select(model.index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
}

} // namespace

BENCHMARK(SelectionModelSelect2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollectionSelect2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(HashLookUps30)->Unit(benchmark::kMicrosecond);
BENCHMARK(FilterBarLayout30)->Unit(benchmark::kMicrosecond);
BENCHMARK(FilterBarResize30)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, true);
}
