// Spelling while typing: the checker over a small dictionary of our own (so the tests need no
// system dictionary), marks kept up to date by re-checking only the words an edit touched,
// underlines where the misspelt word is drawn, corrections and learning from the context menu,
// and a switch that is disabled and says why without a dictionary.
#include "TextEditingSupport.h"

#include "Canvas/MisspelledWords.h"
#include "Canvas/SpellChecker.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/Color.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace {

const QString kDictionaries = QStringLiteral(FRAMBLY_FIXTURES_DIR "/spelling");

QStringList wordsOf(const QString& text, const std::vector<TextRange>& ranges)
{
    QStringList words;
    for (const TextRange& range : ranges)
        words.append(text.mid(range.location, range.length));
    return words;
}

// Every mark of the tracker equals what a fresh check of the whole text finds.
void expectSameAsFreshCheck(SpellChecker& checker, MisspelledWords& tracked, const QString& text)
{
    MisspelledWords fresh(&checker);
    fresh.update(text);
    EXPECT_EQ(wordsOf(text, tracked.ranges()), wordsOf(text, fresh.ranges())) << text.toStdString();
    EXPECT_TRUE(tracked.ranges() == fresh.ranges()) << text.toStdString();
}

} // namespace

TEST(SpellChecker, DictionaryWordsLearnedWordsAndAMissingDictionary)
{
    QTemporaryDir dir;
    const QString learned = dir.filePath(u"Spelling/xx_TEST.words"_s);
    {
        SpellChecker checker(u"xx_TEST"_s, {dir.path(), kDictionaries}, learned);
        ASSERT_TRUE(checker.isAvailable()) << checker.unavailableReason().toStdString();
        EXPECT_TRUE(checker.unavailableReason().isEmpty());
        EXPECT_TRUE(checker.isCorrect(u"cat"_s));
        EXPECT_TRUE(checker.isCorrect(u"don't"_s));
        EXPECT_FALSE(checker.isCorrect(u"caat"_s));
        EXPECT_TRUE(checker.suggestions(u"caat"_s).contains(u"cat"_s));
        // Answers come from the cache the second time.
        const int lookups = checker.dictionaryLookups();
        EXPECT_FALSE(checker.isCorrect(u"caat"_s));
        EXPECT_EQ(checker.dictionaryLookups(), lookups);

        checker.ignoreWord(u"zorp"_s);
        EXPECT_TRUE(checker.isCorrect(u"zorp"_s));
        checker.learnWord(u"Frambly"_s);
        EXPECT_TRUE(checker.isCorrect(u"Frambly"_s));
    }
    // A learned word stays learned in the next session; an ignored one does not.
    SpellChecker next(u"xx_TEST"_s, {kDictionaries}, learned);
    EXPECT_TRUE(next.isCorrect(u"Frambly"_s));
    EXPECT_FALSE(next.isCorrect(u"zorp"_s));

    // A language without its region finds the dictionary of that language.
    EXPECT_TRUE(SpellChecker(u"xx"_s, {kDictionaries}, QString()).isAvailable());

    SpellChecker none(u"de_DE"_s, {dir.path()}, QString());
    EXPECT_FALSE(none.isAvailable());
    EXPECT_TRUE(none.unavailableReason().contains(u"German (Germany)"_s)) << none.unavailableReason().toStdString();
    EXPECT_TRUE(none.isCorrect(u"caat"_s));
    EXPECT_TRUE(none.suggestions(u"caat"_s).isEmpty());
}

TEST(MisspelledWords, EditsRecheckOnlyTheWordsTheyTouchAndAgreeWithAFreshCheck)
{
    SpellChecker checker(u"xx_TEST"_s, {kDictionaries}, QString());
    ASSERT_TRUE(checker.isAvailable());
    MisspelledWords words(&checker);
    QString text = u"the caat sat on the mmat, don't 42x hello"_s;
    words.update(text);
    EXPECT_EQ(wordsOf(text, words.ranges()), (QStringList{u"caat"_s, u"mmat"_s}));
    EXPECT_EQ(words.wordsCheckedLastTime(), 8);  // "42x" holds a digit

    struct Edit
    {
        const char* what;
        int position;
        int removed;
        const char* inserted;
        int mostChecked;
    };
    const Edit edits[] = {
        {"a letter mends the first word", 5, 1, "", 1},
        {"typing a word's end", 40, 0, "o", 1},
        {"a space splits a word", 2, 0, " ", 2},
        {"deleting a space joins two words", 2, 1, "", 1},
        {"pasting several words", 0, 0, "zz yy the ", 4},
        {"deleting across words", 0, 14, "", 2},
        {"an apostrophe inside a word", 33, 0, "'", 1},
        {"a letter taken from beside an apostrophe", 34, 1, "", 1},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        text.replace(edit.position, edit.removed, QString::fromUtf8(edit.inserted));
        words.update(text);
        EXPECT_LE(words.wordsCheckedLastTime(), edit.mostChecked);
        expectSameAsFreshCheck(checker, words, text);
    }

    // A seeded run of random single edits: the marks always equal a fresh check.
    std::mt19937 random(55);
    const QString alphabet = u"acehmost '"_s;
    for (int step = 0; step < 400; ++step) {
        const int position = int(random() % (text.size() + 1));
        if (random() % 3 == 0 && position < text.size())
            text.remove(position, 1);
        else
            text.insert(position, alphabet.at(int(random() % alphabet.size())));
        words.update(text);
        EXPECT_LE(words.wordsCheckedLastTime(), 4);
        expectSameAsFreshCheck(checker, words, text);
        if (HasFailure())
            break;
    }

    EXPECT_EQ(MisspelledWords::wordAt(u"the caat sat"_s, 6), TextRange(4, 4));
    EXPECT_EQ(MisspelledWords::wordAt(u"the caat sat"_s, 8), TextRange(4, 4));
    EXPECT_EQ(MisspelledWords::wordAt(u"the  sat"_s, 4).length, 0);
}

namespace {

// The caption of the editing tests, being edited with the checker given.
struct SpellingFixture : TextEditingFixture
{
    explicit SpellingFixture(const QString& initial) : TextEditingFixture(initial) {}

    TextEditingSurface* begin(SpellChecker* checker, bool checking)
    {
        TextEditingFixture::begin();
        surface()->setSpellChecker(checker);
        surface()->setContinuousSpellCheckingEnabled(checking);
        surface()->setSelectedRange(TextRange(surface()->text().length(), 0));
        settle();
        return surface();
    }

    // Reddish pixels (the underline) in the surface's picture.
    static int redPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 150 && c.green() < 120 && c.blue() < 120;
            }
        return n;
    }
};

QAction* actionNamed(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

TEST(SpellingWhileTyping, MisspeltWordsAreUnderlinedWhereTheyAreDrawn)
{
    SpellChecker checker(u"xx_TEST"_s, {kDictionaries}, QString());
    SpellingFixture f(u"hello caat"_s);
    TextEditingSurface* surface = f.begin(&checker, false);
    const QImage off = surface->grab().toImage();
    EXPECT_EQ(SpellingFixture::redPixels(off), 0);
    EXPECT_TRUE(surface->misspelledRanges().empty());

    surface->setContinuousSpellCheckingEnabled(true);
    EXPECT_TRUE(surface->misspelledRanges() == std::vector<TextRange>{TextRange(6, 4)});
    const QImage on = surface->grab().toImage();
    ASSERT_GT(SpellingFixture::redPixels(on), 10);
    // The underline lies under the second word: right of the middle of the text.
    int leftmost = on.width();
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x) {
            const QColor c = on.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 120 && c.blue() < 120)
                leftmost = std::min(leftmost, x);
        }
    const QRect caretAtWord = [&] {
        surface->setSelectedRange(TextRange(6, 0));
        return surface->caretRect();
    }();
    EXPECT_NEAR(leftmost, caretAtWord.center().x(), 3);

    // Mending the word by typing takes the mark away.
    surface->setSelectedRange(TextRange(8, 1));
    surface->insertText(QString());
    EXPECT_EQ(surface->text().string(), u"hello cat"_s);
    EXPECT_TRUE(surface->misspelledRanges().empty());
    EXPECT_EQ(SpellingFixture::redPixels(surface->grab().toImage()), 0);
}

TEST(SpellingWhileTyping, TheContextMenuCorrectsLearnsAndIgnores)
{
    QTemporaryDir dir;
    SpellChecker checker(u"xx_TEST"_s, {kDictionaries}, dir.filePath(u"learned.words"_s));
    SpellingFixture f(u"the caat sat on zorp"_s);
    TextEditingSurface* surface = f.begin(&checker, true);

    // Over a misspelt word: its corrections first; choosing one replaces the word, one typing step.
    {
        std::unique_ptr<QMenu> menu(surface->createContextMenu(6));
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->actions().front()->text(), u"cat"_s);
        ASSERT_TRUE(actionNamed(*menu, u"Learn Spelling"_s));
        ASSERT_TRUE(actionNamed(*menu, u"Ignore Spelling"_s));
        menu->actions().front()->trigger();
    }
    EXPECT_EQ(surface->text().string(), u"the cat sat on zorp"_s);
    EXPECT_TRUE(surface->canUndo());
    surface->undo();
    EXPECT_EQ(surface->text().string(), u"the caat sat on zorp"_s);

    // Over a right word: no spelling items.
    {
        std::unique_ptr<QMenu> menu(surface->createContextMenu(1));
        EXPECT_EQ(actionNamed(*menu, u"Learn Spelling"_s), nullptr);
    }
    // Learning a word takes its mark away now and for later sessions.
    {
        std::unique_ptr<QMenu> menu(surface->createContextMenu(18));
        EXPECT_TRUE(actionNamed(*menu, u"No Guesses Found"_s) && !actionNamed(*menu, u"No Guesses Found"_s)->isEnabled());
        actionNamed(*menu, u"Learn Spelling"_s)->trigger();
    }
    EXPECT_EQ(wordsOf(surface->text().string(), surface->misspelledRanges()), QStringList{u"caat"_s});
    EXPECT_TRUE(SpellChecker(u"xx_TEST"_s, {kDictionaries}, dir.filePath(u"learned.words"_s)).isCorrect(u"zorp"_s));
    {
        std::unique_ptr<QMenu> menu(surface->createContextMenu(6));
        actionNamed(*menu, u"Ignore Spelling"_s)->trigger();
    }
    EXPECT_TRUE(surface->misspelledRanges().empty());

    // The switch turns checking off.
    {
        std::unique_ptr<QMenu> menu(surface->createContextMenu(0));
        QAction* spelling = menu->findChild<QAction*>(u"checkSpellingWhileTyping"_s);
        ASSERT_TRUE(spelling);
        EXPECT_TRUE(spelling->isEnabled());
        EXPECT_TRUE(spelling->isChecked());
        spelling->trigger();
    }
    EXPECT_FALSE(surface->continuousSpellCheckingEnabled());
}

TEST(SpellingWhileTyping, WithoutADictionaryTheSwitchIsDisabledAndSaysWhy)
{
    QTemporaryDir empty;
    SpellChecker checker(u"de_DE"_s, {empty.path()}, QString());
    SpellingFixture f(u"the caat"_s);
    TextEditingSurface* surface = f.begin(&checker, true);
    EXPECT_TRUE(surface->misspelledRanges().empty());
    EXPECT_EQ(SpellingFixture::redPixels(surface->grab().toImage()), 0);
    std::unique_ptr<QMenu> menu(surface->createContextMenu(5));
    QAction* spelling = menu->findChild<QAction*>(u"checkSpellingWhileTyping"_s);
    ASSERT_TRUE(spelling);
    EXPECT_FALSE(spelling->isEnabled());
    EXPECT_EQ(spelling->toolTip(), checker.unavailableReason());
    QAction* reason = menu->findChild<QAction*>(u"spellingUnavailableReason"_s);
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->text(), checker.unavailableReason());
    EXPECT_FALSE(reason->isEnabled());
}
