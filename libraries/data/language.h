// The family's language: the languages a default set holds, the desktop's language as gettext
// reads it, the parent's choice in the data folder's settings, and the words of the chosen one.
//
// A default set holds English in its own folder (sounds/, pictures/) and every other language in
// languages/CODE/ laid out the same way. Each set folder has words.txt (UTF-8, '#' comments): its
// first line "language CODE NATIVE-NAME" ("language de Deutsch"), then 26 lines "LETTER WORD"
// ("a apfel"), the word a parent names a file by. The entries in every set's data files keep the
// English names Pindle asks for; only the sounds and pictures behind them change.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "data/settings.h"

namespace pindle::data {

inline constexpr const char* englishCode = "en";
inline constexpr const char* languagesFolder = "languages";  // in the default set
inline constexpr const char* wordsFile = "words.txt";        // in each set folder

struct Language {
    std::string code;    // "en", "de", "pt_BR"
    std::string name;    // in the language itself: "English", "Deutsch"
    std::string folder;  // its set folder: the default set's own, or languages/CODE in it
    std::map<std::string, std::string> words;  // letter -> the word a parent names a file by
};

// Why a words.txt cannot be used; what() names the file and the reason.
class WordsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The language of the set folder `folder`, from its words.txt; `code` is what the folder says it
// must be (its name under languages/, or "en"). Throws WordsError naming the file and the reason:
// missing, too large, not UTF-8, a line not understood, a letter missing or twice, a word twice or
// not usable as a file name, another code than the folder's.
Language readLanguage(const std::string& folder, const std::string& code);

// The languages the default set `defaults` holds: English first, then languages/* by code. A
// language whose words.txt is damaged, or whose folder lacks sounds/ or pictures/, is not offered,
// with one line on `err` naming the file and the reason. English is always offered: without a
// usable words.txt of its own, with Pindle's own words (and that line).
std::vector<Language> languagesIn(const std::string& defaults, std::ostream& err);

// The desktop's languages, in the order gettext tries them: nothing for the C or POSIX locale
// (C.UTF-8 too), where gettext ignores LANGUAGE; else LANGUAGE's colon list when it is set, else
// the locale (the first set of LC_ALL, LC_MESSAGES, LANG). Each as it is written ("de_DE.UTF-8").
// `get` reads a variable (nullptr when unset); by default the process's environment.
using Environment = std::function<const char*(const char*)>;
std::vector<std::string> desktopLanguages(const Environment& get = {});

// The offered language a locale name means: "de_DE.UTF-8@euro" -> "de", "pt_BR" -> "pt_BR"; a
// country Pindle has no set of its own for takes the language's ("fr_CA" -> "fr", "pt_PT" ->
// "pt_BR": the child's words are the same). nullopt when none is offered ("ja_JP", "C").
std::optional<std::string> offeredCode(std::string_view locale,
                                       const std::vector<Language>& offered);

// The desktop's language among those offered: the first of desktopLanguages that is one, else
// English.
std::string desktopLanguage(const std::vector<Language>& offered, const Environment& get = {});

// The language Pindle speaks: the parent's choice in the settings (`settings.language`), when it
// is offered; else the desktop's; else English. A choice Pindle does not have gives one line on
// `err` naming `settingsPath`, the value and the fix. Returns one of `offered`.
const Language& chosenLanguage(const std::vector<Language>& offered, const Settings& settings,
                               const std::string& settingsPath, std::ostream& err,
                               const Environment& get = {});

// All of it for a data folder: its settings file read (its problems on `err`), the default set's
// languages, and the chosen one.
Language chosenLanguage(const std::string& defaults, const std::string& dataFolder,
                        std::ostream& err, const Environment& get = {});

// The letter whose word in `language` is `word`, or nullopt.
std::optional<std::string> letterOfWord(const Language& language, std::string_view word);

}  // namespace pindle::data
