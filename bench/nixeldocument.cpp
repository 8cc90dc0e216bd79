// The editing document with a 4000 x 3000 photo and three point-operation elements in each of
// its six layers.
//
// Goals: a parameter change of an element of layer 0 with layer 0 selected, handed on as far as
// it goes (to the selected layer only), under 0.2 ms and no pixel buffer allocated
// ("large_allocs" = 0); the final picture's recipe through all six layers, after such a change,
// under 0.5 ms. Reference in the same run: making the photo's recipe once.
#include "Nixel/IFDocument.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayer.h"
#include "Platform/Imaging/ImageKernel.h"
#include "Platform/Runtime/Application.h"

#include "AllocationCounter.h"
#include "BenchPhoto.h"
#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kElementsPerLayer = 3;

class GainKernel : public PointKernel
{
public:
    explicit GainKernel(float gain) : _gain(gain) {}
    void apply(float* rgba, int count, int, int, const float* const*) const override
    {
        for (int i = 0; i < count * 4; ++i)
            if (i % 4 != 3)
                rgba[i] *= _gain;
    }

private:
    float _gain;
};

// Multiplies the colour by its gain; its result is made once per input or gain, as filter
// elements keep theirs.
class GainElement : public IFElement
{
    Q_OBJECT
    Q_PROPERTY(float gain READ gain WRITE setGain)

public:
    float gain() const { return _gain; }
    void setGain(float gain)
    {
        PropertyChange change(this, QStringLiteral("gain"));
        _gain = gain;
        _update();
    }
    void setInputImage(const FilterImage& image) override
    {
        _input = image;
        _update();
        IFElement::setInputImage(image);
    }
    FilterImage outputImage() const override { return isDisabled() ? inputImage() : _output; }
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override
    {
        QStringList keys = IFElement::keyPathsForValuesAffectingValueForKey(key);
        if (key == QStringLiteral("outputImage"))
            keys << QStringLiteral("gain");
        return keys;
    }

private:
    void _update() { _output = _input.imageByApplyingPointKernel(std::make_shared<GainKernel>(_gain)); }
    float _gain = 1.0f;
    FilterImage _input;
    FilterImage _output;
};

struct Document
{
    Document()
    {
        for (const auto& layer : document.layers())
            for (int i = 0; i < kElementsPerLayer; ++i)
                layer->addElement(std::make_shared<GainElement>());
        document.setInputImage(FilterImage::imageWithQImage(makeBenchPhoto(kWidth, kHeight)));
        document.setSelectedLayer(document.layers().front().get());
        first = static_cast<GainElement*>(document.layers().front()->elements().front().get());
        document.undoManager()->removeAllActions();
    }
    // A change to a value not seen before, so that every step has work to do.
    void change() { first->setGain(first->gain() + 0.001f); }

    IFDocument document;
    GainElement* first = nullptr;
};

void BM_PhotoRecipe(benchmark::State& state)
{
    static const QImage photo = makeBenchPhoto(kWidth, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(FilterImage::imageWithQImage(photo));
}
BENCHMARK(BM_PhotoRecipe)->Unit(benchmark::kMicrosecond);

void BM_ParameterChangeOnTheSelectedLayer(benchmark::State& state)
{
    Document d;
    int steps = 0;
    {
        AllocationCounter count(state, "allocs", "large_allocs");
        for (auto _ : state) {
            d.change();
            // The undo manager keeps the change's inverse; a long run is cleared now and then.
            if (++steps % 256 == 0) {
                state.PauseTiming();
                d.document.undoManager()->removeAllActions();
                state.ResumeTiming();
            }
        }
    }
}
BENCHMARK(BM_ParameterChangeOnTheSelectedLayer)->Unit(benchmark::kMicrosecond);

void BM_FinalPictureThroughSixLayers(benchmark::State& state)
{
    Document d;
    AllocationCounter count(state, "allocs", "large_allocs");
    for (auto _ : state) {
        state.PauseTiming();
        d.change();
        d.document.undoManager()->removeAllActions();
        state.ResumeTiming();
        benchmark::DoNotOptimize(d.document.outputImage());
    }
}
BENCHMARK(BM_FinalPictureThroughSixLayers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    Application app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
}

#include "nixeldocument.moc"
