#include "Canvas/MisspelledWords.h"

#include "Canvas/SpellChecker.h"

#include <algorithm>

namespace {

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019);
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

// Whether the character at i belongs to a word: word characters, and apostrophes between two.
bool inWord(const QString& text, int i)
{
    if (i < 0 || i >= text.size())
        return false;
    const QChar c = text.at(i);
    if (isWordCharacter(c))
        return true;
    return isApostrophe(c) && i > 0 && i + 1 < text.size() && isWordCharacter(text.at(i - 1))
        && isWordCharacter(text.at(i + 1));
}

} // namespace

TextRange MisspelledWords::wordAt(const QString& text, int position)
{
    int start = std::clamp(position, 0, int(text.size()));
    if (!inWord(text, start) && !inWord(text, start - 1))
        return TextRange(start, 0);
    while (inWord(text, start - 1))
        --start;
    int end = std::max(start, std::clamp(position, 0, int(text.size())));
    while (inWord(text, end))
        ++end;
    return TextRange(start, end - start);
}

void MisspelledWords::clear()
{
    _text.clear();
    _hasText = false;
    _ranges.clear();
    _checkedLastTime = 0;
}

void MisspelledWords::recheckAll()
{
    const QString text = _text;
    clear();
    update(text);
}

void MisspelledWords::update(const QString& text)
{
    if (!_hasText) {
        _text = text;
        _hasText = true;
        _ranges.clear();
        _checkedLastTime = 0;
        _checkWordsIn(0, int(text.size()));
        return;
    }
    if (text == _text) {
        _checkedLastTime = 0;
        return;
    }
    // The edit is what lies between the common beginning and the common end.
    const int oldLength = int(_text.size()), newLength = int(text.size());
    const int shorter = std::min(oldLength, newLength);
    int prefix = 0;
    while (prefix < shorter && _text.at(prefix) == text.at(prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < shorter - prefix && _text.at(oldLength - 1 - suffix) == text.at(newLength - 1 - suffix))
        ++suffix;
    textChanged(text, prefix, oldLength - prefix - suffix, newLength - prefix - suffix);
}

void MisspelledWords::textChanged(const QString& text, int position, int removed, int added)
{
    _text = text;
    _hasText = true;
    _checkedLastTime = 0;
    const int delta = added - removed;
    // Marks touching the edit go (their words are checked again); those after it move.
    std::vector<TextRange> kept;
    kept.reserve(_ranges.size());
    for (const TextRange& range : _ranges) {
        if (range.end() < position)
            kept.push_back(range);
        else if (range.location > position + removed)
            kept.emplace_back(range.location + delta, range.length);
    }
    // The words the edit touched, in the new text: out to the nearest characters that can never
    // be part of a word on either side (an apostrophe belongs to a word only between letters, so
    // an edit beside one can join or split the words around it).
    const auto wordish = [&text](int i) {
        return i >= 0 && i < text.size() && (isWordCharacter(text.at(i)) || isApostrophe(text.at(i)));
    };
    int from = std::clamp(position, 0, int(text.size()));
    while (wordish(from - 1))
        --from;
    int to = std::clamp(position + added, 0, int(text.size()));
    while (wordish(to))
        ++to;
    std::erase_if(kept, [from, to](const TextRange& range) { return range.location < to && range.end() > from; });
    _ranges = std::move(kept);
    _checkWordsIn(from, to);
}

void MisspelledWords::_checkWordsIn(int from, int to)
{
    if (!_checker)
        return;
    std::vector<TextRange> found;
    int i = from;
    while (i < to) {
        if (!inWord(_text, i)) {
            ++i;
            continue;
        }
        const int start = i;
        bool digit = false;
        while (i < int(_text.size()) && inWord(_text, i)) {
            digit = digit || _text.at(i).isDigit();
            ++i;
        }
        if (digit)
            continue;
        ++_checkedLastTime;
        const QString word = _text.mid(start, i - start);
        if (!_checker->isCorrect(word))
            found.emplace_back(start, i - start);
    }
    if (found.empty())
        return;
    // Marks are kept in text order; the new ones lie where none are left.
    const auto at = std::lower_bound(_ranges.begin(), _ranges.end(), found.front(),
                                     [](const TextRange& a, const TextRange& b) { return a.location < b.location; });
    _ranges.insert(at, found.begin(), found.end());
}

std::optional<TextRange> MisspelledWords::rangeAt(int position) const
{
    for (const TextRange& range : _ranges) {
        if (range.location > position)
            break;
        if (position <= range.end())
            return range;
    }
    return std::nullopt;
}
