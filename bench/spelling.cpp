// Spelling while typing: one keystroke in a caption of 2,000 characters with the marks kept up to
// date (goal: under 2 ms), beside checking every word of the caption again after the keystroke
// (the reference, what a checker without the edit's extent would do). Both use the system's
// English dictionary, else the small one of the tests.
#include "Canvas/MisspelledWords.h"
#include "Canvas/SpellChecker.h"

#include "BenchmarkMain.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <random>

namespace {

using namespace Qt::StringLiterals;

SpellChecker& checker()
{
    static SpellChecker english(u"en_US"_s, SpellChecker::standardDictionaryFolders(), QString());
    static SpellChecker fixture(u"xx_TEST"_s, {QStringLiteral(FRAMBLY_SOURCE_DIR "/tests/fixtures/spelling")}, QString());
    return english.isAvailable() ? english : fixture;
}

// Seeded prose of 2,000 characters, one word in eight misspelt.
QString caption()
{
    const QStringList words = {u"the"_s, u"hero"_s, u"looked"_s, u"across"_s, u"city"_s, u"and"_s, u"said"_s,
                               u"nothing"_s, u"while"_s, u"rain"_s, u"fell"_s, u"on"_s, u"empty"_s, u"streets"_s};
    std::mt19937 random(2000);
    QString text;
    while (text.size() < 2000) {
        QString word = words.at(int(random() % words.size()));
        if (random() % 8 == 0)
            word.insert(1, u'q');
        text += word + (random() % 10 == 0 ? u". "_s : u" "_s);
    }
    return text.left(2000);
}

// Characters typed at seeded places, each followed by the marks' update.
void BM_KeystrokeInA2000CharacterCaption(benchmark::State& state)
{
    SpellChecker& spelling = checker();
    QString text = caption();
    MisspelledWords marks(&spelling);
    marks.update(text);
    std::mt19937 random(7);
    const QString typed = u"etaoin shrdlu"_s;
    for (auto _ : state) {
        const int position = int(random() % text.size());
        text.insert(position, typed.at(int(random() % typed.size())));
        text.remove(int(random() % text.size()), 1);
        marks.update(text);
        benchmark::DoNotOptimize(marks.ranges().size());
    }
    state.SetLabel(spelling.language().toStdString());
}
BENCHMARK(BM_KeystrokeInA2000CharacterCaption)->Unit(benchmark::kMicrosecond);

// Reference: the whole caption checked again after each keystroke (answers cached per word).
void BM_WholeCaptionCheckedAgainReference(benchmark::State& state)
{
    SpellChecker& spelling = checker();
    QString text = caption();
    std::mt19937 random(7);
    const QString typed = u"etaoin shrdlu"_s;
    for (auto _ : state) {
        const int position = int(random() % text.size());
        text.insert(position, typed.at(int(random() % typed.size())));
        text.remove(int(random() % text.size()), 1);
        MisspelledWords marks(&spelling);
        marks.update(text);
        benchmark::DoNotOptimize(marks.ranges().size());
    }
}
BENCHMARK(BM_WholeCaptionCheckedAgainReference)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv, false);
}
