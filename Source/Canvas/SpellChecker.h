// Spelling for text being typed: a Hunspell dictionary of one language, the user's learned words
// (kept in a word list of the application's data folder, one word a line) and the words ignored
// for the session. Without a dictionary for the language the checker is unavailable and says why.
//
// Answers are cached per word, so checking a text again costs a look-up per word. Main thread
// only (it serves the text being edited).
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

class SpellChecker
{
public:
    // The folders searched for "<language>.aff" and "<language>.dic".
    static QStringList standardDictionaryFolders();
    // The language of the user's locale ("en_US"); the C locale counts as "en_US".
    static QString standardLanguage();

    // The checker of the user's language with the user's learned words; made on first use.
    static SpellChecker& shared();

    // Loads the dictionary of language from the first folder that has both of its files (a
    // language without its region, "de", also takes a dictionary of that language, "de_DE").
    // Learned words are read from and added to personalWordsPath when it is not empty.
    SpellChecker(const QString& language, const QStringList& dictionaryFolders, const QString& personalWordsPath);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    bool isAvailable() const { return _hunspell != nullptr; }
    // Why the checker is unavailable, for the user ("No spelling dictionary for English (United
    // States) is installed."); empty when it is available.
    QString unavailableReason() const { return _unavailableReason; }
    QString language() const { return _language; }

    // Whether the word is spelt right (always true when unavailable).
    bool isCorrect(const QString& word);
    // Up to `maximum` corrections, best first.
    QStringList suggestions(const QString& word, int maximum = 8);
    // The word counts as right from now on, in this and later sessions.
    void learnWord(const QString& word);
    // The word counts as right until the program quits.
    void ignoreWord(const QString& word);
    // How many words went to the dictionary (not answered from the cache) so far.
    int dictionaryLookups() const { return _lookups; }

private:
    QByteArray _encode(const QString& word) const;
    QString _decode(const std::string& text) const;

    std::unique_ptr<Hunspell> _hunspell;
    QString _language;
    QString _unavailableReason;
    QString _personalWordsPath;
    bool _latin1 = false;
    QHash<QString, bool> _cache;
    QSet<QString> _ignored;
    int _lookups = 0;
};
