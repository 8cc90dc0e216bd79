// In-place text editing on a canvas of 30 elements: a keystroke in a bubble of 300 characters
// from the key event to the finished repaint at zoom 1 and 4, a paste of 500 characters with
// the growth it causes, and a part resize step in a balloon of five parts with its refit and
// repaint. Each is set beside a repaint of the same area alone, measured in the same run.
#include "CanvasBenchSupport.h"

#include "Canvas/CompoundEditor.h"
#include "Canvas/TextAsstEditor.h"
#include "Canvas/TextEditingSurface.h"
#include "Model/CompoundElement.h"
#include "Model/TextPart.h"
#include "Platform/Geometry/BezierPath.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QFont>

namespace {

// Seeded words, as a bubble's text.
QString words(int characters, quint32 seed)
{
    static const char* const vocabulary[] = {"well", "I", "never", "thought", "the", "cat", "would", "come", "back",
                                             "after", "all", "that", "rain", "but", "here", "it", "is", "again"};
    QRandomGenerator random(seed);
    QString text;
    while (text.size() < characters) {
        if (!text.isEmpty())
            text += u' ';
        text += QString::fromLatin1(vocabulary[random.bounded(int(std::size(vocabulary)))]);
    }
    text.truncate(characters);
    return text;
}

// The canvas with a compound element of text parts in oval outlines, its editor current.
struct TextCanvas
{
    explicit TextCanvas(int parts, int characters) : canvas((CompoundEditor::registerEditors(), 1))
    {
        const std::shared_ptr<Sheet>& sheet = canvas.document.sheets.front();
        const Rect frame = sheet->frame();
        element = makeModelObject<CompoundElement>(Rect(frame.origin.x + 420, 200, 300, 200), sheet.get(), canvas.style);
        element->setValueForKey(QVariant::fromValue(QFont(QStringLiteral("DejaVu Sans"), 12)), StyleFontFont);
        for (int i = 0; i < parts; ++i) {
            const Rect r(float(i * 70), float(i * 30), 300, 200);
            auto part = std::make_shared<TextPart>(element.get(), AttributedString(), r);
            element->addPart(part);
            part->setBilbedPath(BezierPath::bezierPathWithOvalInRect(r));
        }
        element->setInitialized(true);
        for (const std::shared_ptr<TextPart>& part : element->textParts())
            part->setText(element->_styleText(AttributedString(words(characters, 7))));
        sheet->addElement(element);
        canvas.view->comicDidAddElement(element.get());
        editor = std::dynamic_pointer_cast<CompoundEditor>(element->editor());
        canvas.document.currentEditor = editor.get();
        editor->setEditingState(Editor::kEditing);
        settle();
    }
    ~TextCanvas()
    {
        editor->commitTextEditing();
        editor->setEditingState(Editor::kIdle);
        QCoreApplication::processEvents();
    }

    void beginEditing(float zoom)
    {
        canvas.zoom(zoom);
        const std::shared_ptr<TextPart> part = element->textParts().front();
        canvas.view->scrollPointToCenter(editor->convertPointFromEditor(
            Point(element->frame().origin.x + part->center().x, element->frame().origin.y + part->center().y)));
        settle();
        editor->beginEditingPart(part);
        surface = editor->textAsst()->surface();
        surface->setSelectedRange(TextRange(surface->text().length() / 2, 0));
        QCoreApplication::processEvents();
        finishRepaint();
    }

    // Paints what the canvas was asked to and where the surface lies, as the window would.
    void finishRepaint()
    {
        QRegion area = static_cast<DirtyRecordingView*>(canvas.view.get())->dirty;
        if (surface)
            area += surface->geometry();
        static_cast<DirtyRecordingView*>(canvas.view.get())->dirty = QRegion();
        const QRect bounds = area.boundingRect().intersected(canvas.view->viewport()->rect());
        if (!bounds.isEmpty())
            canvas.repaint(bounds);
    }

    void key(int key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(surface, &press);
    }

    Canvas canvas;
    std::shared_ptr<CompoundElement> element;
    std::shared_ptr<CompoundEditor> editor;
    TextEditingSurface* surface = nullptr;
};

}  // namespace

// One key typed (or taken back, every other time, so the text stays at 300 characters) into the
// first bubble, laid out in its oval, grown if needed and repainted.
static void BM_Keystroke(benchmark::State& state)
{
    TextCanvas f(1, 300);
    f.beginEditing(float(state.range(0)));
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            f.key(Qt::Key_Backspace, QString());
        else
            f.key(Qt::Key_A, QStringLiteral("a"));
        typed = !typed;
        f.finishRepaint();
    }
    state.SetLabel(QStringLiteral("zoom %1").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_Keystroke)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Reference: the same area repainted without a keystroke.
static void BM_KeystrokeAreaRepaintOnly(benchmark::State& state)
{
    TextCanvas f(1, 300);
    f.beginEditing(float(state.range(0)));
    const QRect area = f.surface->geometry();
    for (auto _ : state)
        f.canvas.repaint(area);
}
BENCHMARK(BM_KeystrokeAreaRepaintOnly)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// 500 characters pasted over a 300-character bubble: layout, growth in 4-point steps, repaint.
static void BM_Paste500(benchmark::State& state)
{
    TextCanvas f(1, 300);
    f.beginEditing(1);
    const std::shared_ptr<TextPart> part = f.element->textParts().front();
    const AttributedString base = f.surface->text();
    const Rect partFrame = part->frame();
    const Rect elementFrame = f.element->frame();
    QGuiApplication::clipboard()->setText(words(500, 11));
    for (auto _ : state) {
        state.PauseTiming();
        part->setFrame(partFrame);
        f.element->setFrame(elementFrame);
        f.surface->setText(base);
        f.surface->setSelectedRange(TextRange(base.length(), 0));
        f.editor->textAsst()->_placeSurface();
        f.finishRepaint();
        state.ResumeTiming();
        f.surface->paste();
        f.finishRepaint();
    }
    state.counters["grownTo"] = double(part->frame().size.height);
}
BENCHMARK(BM_Paste500)->Unit(benchmark::kMillisecond);

// One step of a part's bottom-right resize handle in a balloon of five parts, with the
// element's refit and the repaint.
static void BM_PartResizeStep(benchmark::State& state)
{
    TextCanvas f(5, 80);
    const std::shared_ptr<Part> part = f.element->parts()[2];
    f.editor->setSelectedPart(part);
    settle();
    EditorHandle* handle = f.editor->_editorHandleWithID(CompoundEditor::kPartResizeBottomRight);
    const Point start = f.editor->convertPointFromEditor(
        f.editor->_convertPointFromPart(f.editor->_centerOfPartHandle(handle), part.get()));
    f.editor->setPreviousDragPoint(start);
    float step = 2;
    Point at = start;
    for (auto _ : state) {
        at = Point(at.x + step, at.y + step);
        step = -step;
        f.editor->dragPartResizeHandle(handle, at, CanvasEvent());
        f.finishRepaint();
    }
}
BENCHMARK(BM_PartResizeStep)->Unit(benchmark::kMillisecond);

// Reference: the balloon's area repainted alone.
static void BM_BalloonAreaRepaintOnly(benchmark::State& state)
{
    TextCanvas f(5, 80);
    const QRect area = f.canvas.view->convertRectToViewport(f.editor->boundsOfRectFromEditor(f.editor->redrawRect(), f.editor->center()))
                           .toQRectF()
                           .toAlignedRect()
                           .intersected(f.canvas.view->viewport()->rect());
    for (auto _ : state)
        f.canvas.repaint(area);
}
BENCHMARK(BM_BalloonAreaRepaintOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
