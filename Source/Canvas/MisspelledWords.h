// The misspelt words of a text being typed, kept up to date edit by edit: an edit re-checks only
// the words it touched (those overlapping or adjoining the changed characters) and moves the
// marks after it, so a keystroke in a long caption costs a few look-ups, not one per word.
//
// A word is a run of letters, marks and numbers, with apostrophes inside it ("don't"); words
// holding a digit are not checked. Main thread only.
#pragma once

#include "Platform/Drawing/AttributedString.h"

#include <QString>

#include <optional>
#include <vector>

class SpellChecker;

class MisspelledWords
{
public:
    explicit MisspelledWords(SpellChecker* checker) : _checker(checker) {}

    // Takes the text: the first time (or after clear) every word is checked, afterwards only
    // the words the difference from the previous text touched.
    void update(const QString& text);
    // The edit replaced `removed` characters at position by `added` new ones in text.
    void textChanged(const QString& text, int position, int removed, int added);
    // Forgets the text and every mark.
    void clear();
    // Checks every word of the text again (after a word was learned or ignored).
    void recheckAll();

    // The misspelt words, in text order.
    const std::vector<TextRange>& ranges() const { return _ranges; }
    // The misspelt word holding the position (or ending at it).
    std::optional<TextRange> rangeAt(int position) const;
    // The words given to the checker by the last update.
    int wordsCheckedLastTime() const { return _checkedLastTime; }

    // The word around position in text ([start, end) of word characters); empty when none.
    static TextRange wordAt(const QString& text, int position);

private:
    void _checkWordsIn(int from, int to);

    SpellChecker* _checker = nullptr;
    QString _text;
    bool _hasText = false;
    std::vector<TextRange> _ranges;
    int _checkedLastTime = 0;
};
