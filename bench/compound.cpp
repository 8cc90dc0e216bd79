// Text in shapes and compound elements on the paths a redraw and a drag take:
// - 300 characters laid out in an oval of 200 x 120 with middle justification (aim: under
//   2 ms), beside the same text broken by Qt into a plain 200-point column in the same run;
// - the refit of an element of 10 parts after one part moved (aim: under 0.5 ms), beside the
//   union of the 10 parts' turned bounds alone.
#include "Model/Comic.h"
#include "Model/CompoundElement.h"
#include "Model/DWLayoutManager.h"
#include "Model/DWShapeTextContainer.h"
#include "Model/Sheet.h"
#include "Platform/Drawing/Color.h"
#include "Styles/StyleDef.h"

#include "BenchmarkMain.h"

#include <QFont>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextLayout>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

AttributedString threeHundredCharacters()
{
    // Seeded words of 2 to 9 letters.
    QRandomGenerator random(25);
    QString text;
    while (text.size() < 300) {
        const int length = int(random.bounded(2, 10));
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + char16_t(random.bounded(26)));
        text += u' ';
    }
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(9);
    return AttributedString(text.left(300), {{FontAttributeName, QVariant::fromValue(font)},
                                             {ForegroundColorAttributeName, QVariant::fromValue(Color::blackColor())}});
}

// Reference: Qt breaking the same text into lines of a fixed width.
void BM_PlainColumnLayout(benchmark::State& state)
{
    const AttributedString text = threeHundredCharacters();
    const QFont font = text.attributeAtIndex(FontAttributeName, 0).value<QFont>();
    for (auto _ : state) {
        QTextLayout layout(text.string(), font);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(200);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_PlainColumnLayout)->Unit(benchmark::kMicrosecond);

void BM_OvalLayoutMiddleJustified(benchmark::State& state)
{
    const AttributedString text = threeHundredCharacters();
    DWShapeTextContainer container;
    DWLayoutManager manager;
    manager.addTextContainer(&container);
    container.setShape(BezierPath::bezierPathWithOvalInRect(Rect(0, 0, 200, 120)));
    container.setMargin(4);
    manager.setJustification(kVerticalJustificationMiddle);
    int laidOut = 0;
    for (auto _ : state) {
        manager.replaceTextStorage(text);  // a keystroke: the text is laid out anew
        laidOut = manager.glyphRangeForTextContainer(&container).length;
        benchmark::DoNotOptimize(laidOut);
    }
    state.counters["characters"] = laidOut;
}
BENCHMARK(BM_OvalLayoutMiddleJustified)->Unit(benchmark::kMicrosecond);

struct Elements
{
    Elements()
    {
        style = std::make_shared<StyleDef>();
        style->setBoolValue(true, StyleFillEnabled);
        sheet = makeModelObject<Sheet>(&comic, Rect(0, 0, 612, 792), style);
        element = makeModelObject<CompoundElement>(Rect(100, 100, 300, 300), sheet.get(), style);
        element->setAngle(12);
        QRandomGenerator random(10);
        for (int i = 0; i < 10; ++i) {
            auto part = std::make_shared<Part>(element.get(), Rect(float(random.bounded(200)), float(random.bounded(200)),
                                                                   40, 30));
            part->setAngle(float(random.bounded(90)));
            element->addPart(part);
        }
        element->setInitialized(true);
    }
    ~Elements()
    {
        element->clean();
        sheet->clean();
    }
    Comic comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<Sheet> sheet;
    std::shared_ptr<CompoundElement> element;
};

// Reference: the union of the parts' turned bounds alone.
void BM_UnionOfTenParts(benchmark::State& state)
{
    Elements setup;
    for (auto _ : state) {
        Rect u = setup.element->parts().front()->boundsOfTransformedFrame();
        for (const auto& part : setup.element->parts())
            u = UnionRect(u, part->boundsOfTransformedFrame());
        benchmark::DoNotOptimize(u);
    }
}
BENCHMARK(BM_UnionOfTenParts)->Unit(benchmark::kMicrosecond);

void BM_RefitTenParts(benchmark::State& state)
{
    Elements setup;
    Part& moving = *setup.element->parts()[3];
    float step = 5;
    for (auto _ : state) {
        const Rect r = moving.frame();
        step = -step;  // back and forth, so the element neither drifts nor grows
        moving.setFrame(Rect(r.origin.x + step, r.origin.y + step, r.size.width, r.size.height));
        setup.element->partDidAdjustFrame(&moving);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_RefitTenParts)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
