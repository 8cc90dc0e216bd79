/*
 * Answers whether a word is spelt right by asking, in turn, the per-word cache, the ignored words
 * and the Hunspell dictionary, and stores the verdict in the cache. The constructor picks the
 * dictionary files, checks their encoding and adds the learned words; when it finds no usable
 * dictionary, the Hunspell pointer stays null and words pass as correct. Learning and ignoring
 * overwrite the cached verdict, so a word already marked wrong turns right at once. Text crosses
 * to and from Hunspell in the dictionary's own encoding, which has to be settled before the first
 * word is converted.
 */
#include "Canvas/SpellChecker.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <hunspell.hxx>

using namespace Qt::StringLiterals;

namespace {

// The largest word given to the dictionary: longer runs of letters are no words anyone types,
// and the dictionary's time grows with the length.
constexpr qsizetype kLongestCheckedWord = 100;

QString languageName(const QString& language)
{
    // QLocale falls back to the C locale for a name it does not know; the raw language code is
    // then shown instead.
    const QLocale locale(language);
    if (locale.language() == QLocale::C)
        return language;
    const QString name = QLocale::languageToString(locale.language());
    return language.contains(u'_') ? u"%1 (%2)"_s.arg(name, QLocale::territoryToString(locale.territory())) : name;
}

// "<folder>/<name>" without its extension for the first folder holding both files of the language.
QString dictionaryBase(const QString& language, const QStringList& folders)
{
    // The exact name is tried in every folder before any regional substitute is considered, so a
    // plain "de" in the last folder wins over "de_DE" in the first. A language given with a region
    // gets no substitute.
    for (const QString& folder : folders) {
        const QString base = folder + u'/' + language;
        if (QFileInfo(base + u".aff"_s).isFile() && QFileInfo(base + u".dic"_s).isFile())
            return base;
    }
    if (!language.contains(u'_')) {
        // A language without its region takes the first dictionary of that language.
        for (const QString& folder : folders) {
            // Sorted by name, so the choice is repeatable: with both "de_AT" and "de_DE" complete
            // in one folder, "de" takes "de_AT". A .dic without its .aff is passed over.
            const QStringList found = QDir(folder).entryList({language + u"_*.dic"_s}, QDir::Files, QDir::Name);
            for (const QString& dic : found) {
                const QString base = folder + u'/' + QFileInfo(dic).completeBaseName();
                if (QFileInfo(base + u".aff"_s).isFile())
                    return base;
            }
        }
    }
    return QString();
}

} // namespace

QStringList SpellChecker::standardDictionaryFolders()
{
    return {u"/usr/share/hunspell"_s, u"/usr/local/share/hunspell"_s, u"/usr/share/myspell"_s};
}

QString SpellChecker::standardLanguage()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return u"en_US"_s;
    return locale.name();
}

SpellChecker& SpellChecker::shared()
{
    // Built once, from the locale at the first call; a later change of locale does not reach it.
    // Without a support folder the path is empty, and learned words then last for the session.
    static SpellChecker checker(standardLanguage(), standardDictionaryFolders(), [] {
        const QString support = applicationSupportFolder();
        return support.isEmpty() ? QString() : support + u"/Spelling/"_s + standardLanguage() + u".words"_s;
    }());
    return checker;
}

SpellChecker::SpellChecker(const QString& language, const QStringList& dictionaryFolders, const QString& personalWordsPath)
    : _language(language), _personalWordsPath(personalWordsPath)
{
    const QString base = dictionaryBase(language, dictionaryFolders);
    if (base.isEmpty()) {
        _unavailableReason = u"No spelling dictionary for %1 is installed."_s.arg(languageName(language));
        return;
    }
    auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(base + u".aff"_s).constData(),
                                               QFile::encodeName(base + u".dic"_s).constData());
    // Upper case makes the comparison independent of how the dictionary file spells its encoding.
    const QString encoding = QString::fromStdString(hunspell->get_dict_encoding()).toUpper();
    if (encoding == u"ISO8859-1"_s || encoding == u"ISO-8859-1"_s) {
        _latin1 = true;
    } else if (encoding != u"UTF-8"_s) {
        // Other 8-bit encodings would need converters Qt does not carry.
        _unavailableReason = u"The spelling dictionary for %1 uses the encoding %2, which is not supported."_s
                                 .arg(languageName(language), encoding);
        logFailure(_unavailableReason);
        return;
    }
    // Handed over only once the encoding is accepted, so isAvailable stays false on both failures
    // above. It must precede the loop below, which adds words through the member.
    _hunspell = std::move(hunspell);
    if (_personalWordsPath.isEmpty())
        return;
    QFile words(_personalWordsPath);
    // A file that cannot be opened, as before the first word is learned, just means no learned
    // words.
    if (words.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&words);
        while (!stream.atEnd()) {
            const QString word = stream.readLine().trimmed();
            if (!word.isEmpty() && word.size() <= kLongestCheckedWord)
                _hunspell->add(_encode(word).toStdString());
        }
    }
}

// Defined here because the header only forward-declares Hunspell, and unique_ptr needs the
// complete type to delete it.
SpellChecker::~SpellChecker() = default;

QByteArray SpellChecker::_encode(const QString& word) const
{
    return _latin1 ? word.toLatin1() : word.toUtf8();
}

QString SpellChecker::_decode(const std::string& text) const
{
    return _latin1 ? QString::fromLatin1(text.data(), qsizetype(text.size()))
                   : QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool SpellChecker::isCorrect(const QString& word)
{
    if (!_hunspell || word.isEmpty() || word.size() > kLongestCheckedWord)
        return true;
    const auto cached = _cache.constFind(word);
    if (cached != _cache.constEnd())
        return *cached;
    // An ignored word is settled without the dictionary and leaves the look-up count unchanged.
    bool correct = _ignored.contains(word);
    if (!correct) {
        ++_lookups;
        // A Latin-1 dictionary cannot hold a word with other letters: such a word is not judged.
        if (_latin1 && QString::fromLatin1(word.toLatin1()) != word)
            correct = true;
        else
            correct = _hunspell->spell(_encode(word).toStdString());
    }
    _cache.insert(word, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString& word, int maximum)
{
    QStringList answer;
    if (!_hunspell || word.isEmpty() || word.size() > kLongestCheckedWord)
        return answer;
    // Hunspell's order is kept and the list cut at the maximum; a maximum of 0 or less gives an
    // empty list.
    for (const std::string& suggestion : _hunspell->suggest(_encode(word).toStdString())) {
        if (answer.size() >= maximum)
            break;
        answer.append(_decode(suggestion));
    }
    return answer;
}

void SpellChecker::learnWord(const QString& word)
{
    const QString trimmed = word.trimmed();
    // The word list holds one word a line, so a word with a line break inside would be read back
    // as two.
    if (trimmed.isEmpty() || trimmed.size() > kLongestCheckedWord || trimmed.contains(u'\n'))
        return;
    if (_hunspell)
        _hunspell->add(_encode(trimmed).toStdString());
    // Replaces an earlier "wrong" verdict. The word already counts as right here, so a failure to
    // write the file below loses it only for later sessions.
    _cache.insert(trimmed, true);
    if (_personalWordsPath.isEmpty())
        return;
    QDir().mkpath(QFileInfo(_personalWordsPath).absolutePath());
    QFile words(_personalWordsPath);
    if (!words.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        logFailure(u"the learned word could not be kept in %1: %2"_s.arg(_personalWordsPath, words.errorString()));
        return;
    }
    words.write(trimmed.toUtf8() + '\n');
}

void SpellChecker::ignoreWord(const QString& word)
{
    if (word.isEmpty())
        return;
    // Kept exactly as given, without trimming, and not written to the word list.
    _ignored.insert(word);
    _cache.insert(word, true);
}
