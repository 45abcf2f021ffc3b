#include "data/language.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

#include "data/escape.h"
#include "data/files.h"
#include "data/key_tables.h"
#include "data/layout.h"
#include "data/plain_text.h"
#include "data/text.h"

namespace pindle::data {

namespace {

// 27 short lines and a translator's comments; anything longer is not a words file.
constexpr std::size_t maxWordsBytes = 16 * 1024;
constexpr std::size_t maxWordBytes = 40;
constexpr std::size_t maxNameBytes = 64;

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    while (!(line = trimmed(line)).empty()) {
        const std::size_t end = line.find_first_of(" \t");
        out.push_back(line.substr(0, end));
        if (end == line.npos) break;
        line.remove_prefix(end);
    }
    return out;
}

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// "de", "pt_BR": two or three letters, and a country's two.
bool isCode(std::string_view code) {
    const std::size_t bar = code.find('_');
    const std::string_view language = code.substr(0, bar);
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(), isLower))
        return false;
    if (bar == code.npos) return true;
    const std::string_view country = code.substr(bar + 1);
    return country.size() == 2 && std::all_of(country.begin(), country.end(), isUpper);
}

// Plain UTF-8 text with no control character in it: what escaped() leaves as it is.
bool isPlainText(std::string_view text) { return escaped(text) == text; }

// A word a parent names a file by: lower case (the naming rule says so of every name), and
// nothing a file name or a folder cannot hold, or that hides it.
std::optional<std::string> wordProblem(std::string_view word) {
    if (word.size() > maxWordBytes) return "longer than " + std::to_string(maxWordBytes) + " bytes";
    if (!isPlainText(word)) return "not plain UTF-8 text";
    if (word.front() == '.' || word.front() == '-' || word.back() == '~')
        return "a file named so would be hidden or taken for an option";
    if (word.find_first_of("/\\") != word.npos) return "a file name cannot hold / or \\";
    if (word.find('.') != word.npos)
        return "a word has no dot: a file named by it has one extension";
    if (std::any_of(word.begin(), word.end(), isUpper)) return "names are lower case";
    return std::nullopt;
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (isUpper(c)) c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (isLower(c)) c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of a folder, sorted; nothing when it cannot be read.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir.get()))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    std::sort(names.begin(), names.end());
    return names;
}

Language english(const std::string& defaults) {
    return {englishCode, "English", defaults, makeWords()};
}

std::string codesOf(const std::vector<Language>& offered) {
    std::string list;
    for (const Language& l : offered) list += (list.empty() ? "" : ", ") + l.code;
    return list;
}

const Language& byCode(const std::vector<Language>& offered, std::string_view code) {
    for (const Language& l : offered)
        if (l.code == code) return l;
    return offered.front();  // English, always first
}

}  // namespace

Language readLanguage(const std::string& folder, const std::string& code) {
    const std::string path = inFolder(folder, wordsFile);
    std::string text;
    try {
        text = readFile(path, maxWordsBytes);
    } catch (const ReadError& e) {
        throw WordsError(e.what());
    }
    auto fail = [&](int line, const std::string& why) {
        throw WordsError(path + (line > 0 ? " line " + std::to_string(line) : "") + ": " + why);
    };
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    Language language;
    language.folder = folder;
    std::set<std::string_view> words;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::string_view l = line;
        // A comment runs to the end of the line.
        if (const std::size_t hash = l.find('#'); hash != l.npos) l = l.substr(0, hash);
        if (trimmed(l).empty()) continue;
        const std::vector<std::string_view> f = fields(l);
        if (language.code.empty()) {
            if (f.size() < 3 || f[0] != "language")
                fail(number, "the first line must be \"language CODE NAME\" (language de Deutsch)");
            const std::string_view name = trimmed(l.substr(f[2].data() - l.data()));
            if (!isCode(f[1])) fail(number, "not a language code: " + std::string(f[1]));
            if (f[1] != code)
                fail(number, "says " + std::string(f[1]) + ", but its folder is " + code);
            if (name.size() > maxNameBytes || !isPlainText(name))
                fail(number, "the language's name is not a short line of text");
            language.code = f[1];
            language.name = name;
            continue;
        }
        if (f.size() != 2 || f[0].size() != 1 || !isLower(f[0][0]))
            fail(number, "not \"LETTER WORD\" (a apfel)");
        const std::string letter(f[0]);
        const std::string word(f[1]);
        if (const auto problem = wordProblem(word)) fail(number, word + ": " + *problem);
        if (!language.words.emplace(letter, word).second)
            fail(number, letter + " has a word already");
        if (!words.insert(language.words[letter]).second)
            fail(number, word + " is the word of another letter");
    }
    if (language.code.empty()) fail(0, "empty: it must begin with \"language CODE NAME\"");
    for (char c = 'a'; c <= 'z'; ++c)
        if (!language.words.contains(std::string(1, c))) fail(0, std::string("no word for ") + c);
    return language;
}

std::vector<Language> languagesIn(const std::string& defaults, std::ostream& err) {
    auto say = [&](const std::string& why) {
        err << "Pindle: "
            << escaped(fill(tr("{0}; that language is not offered (install Pindle again)"), {why}))
            << std::endl;
    };
    std::vector<Language> offered;
    // An older default set has no words file: English with Pindle's own words.
    try {
        if (entryAt(openFolder(defaults).get(), wordsFile))
            offered.push_back(readLanguage(defaults, englishCode));
    } catch (const std::exception& e) {
        err << "Pindle: " << escaped(fill(tr("{0}; Pindle uses its own English words"), {e.what()}))
            << std::endl;
    }
    if (offered.empty()) offered.push_back(english(defaults));
    const std::string languages = inFolder(defaults, languagesFolder);
    for (const std::string& code : entriesOf(languages)) {
        const std::string folder = inFolder(languages, code);
        if (!isFolder(folder)) continue;
        if (!isCode(code) || code == englishCode) {
            say(fill(tr("{0}: not a language's code, such as de or pt_BR"), {folder}));
            continue;
        }
        const char* missing =
            !isFolder(inFolder(folder, layout::soundsFolder))     ? layout::soundsFolder
            : !isFolder(inFolder(folder, layout::picturesFolder)) ? layout::picturesFolder
                                                                  : nullptr;
        if (missing) {
            say(fill(tr("{0}: it has no {1} folder"), {folder, missing}));
            continue;
        }
        try {
            offered.push_back(readLanguage(folder, code));
        } catch (const WordsError& e) {
            say(e.what());
        }
    }
    return offered;
}

std::vector<std::string> desktopLanguages(const Environment& get) {
    const Environment env =
        get ? get : [](const char* name) -> const char* { return std::getenv(name); };
    auto value = [&](const char* name) -> std::string {
        const char* v = env(name);
        return v ? v : "";
    };
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (!(locale = value(name)).empty()) break;
    // gettext speaks English in the C locale, whatever LANGUAGE says.
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.") ||
        locale.starts_with("C@"))
        return {};
    const std::string languages = value("LANGUAGE");
    if (languages.empty()) return {locale};
    std::vector<std::string> list;
    std::istringstream in(languages);
    for (std::string one; std::getline(in, one, ':');)
        if (!one.empty()) list.push_back(one);
    return list;
}

std::optional<std::string> offeredCode(std::string_view locale,
                                       const std::vector<Language>& offered) {
    // "de_DE.UTF-8@euro": the language and the country; a parent may write "pt-BR" or "DE".
    locale = locale.substr(0, locale.find_first_of(".@"));
    const std::size_t bar = locale.find_first_of("_-");
    const std::string language = asciiLower(locale.substr(0, bar));
    const std::string country = bar == locale.npos ? "" : asciiUpper(locale.substr(bar + 1));
    if (!isCode(language)) return std::nullopt;
    auto has = [&](const std::string& code) {
        return std::any_of(offered.begin(), offered.end(),
                           [&](const Language& l) { return l.code == code; });
    };
    if (!country.empty() && has(language + "_" + country)) return language + "_" + country;
    if (has(language)) return language;
    for (const Language& l : offered)
        if (l.code.starts_with(language + "_")) return l.code;
    return std::nullopt;
}

std::string desktopLanguage(const std::vector<Language>& offered, const Environment& get) {
    for (const std::string& locale : desktopLanguages(get))
        if (std::optional<std::string> code = offeredCode(locale, offered)) return *code;
    return englishCode;
}

const Language& chosenLanguage(const std::vector<Language>& offered, const Settings& settings,
                               const std::string& settingsPath, std::ostream& err,
                               const Environment& get) {
    const Language& desktop = byCode(offered, desktopLanguage(offered, get));
    if (settings.language.empty()) return desktop;
    if (std::optional<std::string> code = offeredCode(settings.language, offered))
        return byCode(offered, *code);
    // A parent may write the language's own name.
    for (const Language& l : offered)
        if (asciiLower(l.name) == asciiLower(settings.language)) return l;
    const std::vector<std::string> asked = desktopLanguages(get);
    const bool fromDesktop = std::any_of(asked.begin(), asked.end(), [&](const std::string& l) {
        return offeredCode(l, offered).has_value();
    });
    const std::string values[] = {settingsPath, settings.language, codesOf(offered), desktop.name};
    err << "Pindle: "
        << escaped(fill(fromDesktop
                            ? tr("{0}: Pindle has no language \"{1}\" (it has {2}), so it speaks "
                                 "the desktop's language, {3}; choose one in Pindle Studio")
                            : tr("{0}: Pindle has no language \"{1}\" (it has {2}), so it speaks "
                                 "{3}; choose one in Pindle Studio"),
                        {values[0], values[1], values[2], values[3]}))
        << std::endl;
    return desktop;
}

Language chosenLanguage(const std::string& defaults, const std::string& dataFolder,
                        std::ostream& err, const Environment& get) {
    const std::string settingsPath = inFolder(dataFolder, layout::settingsFile);
    const Settings settings = readSettings(settingsPath, err);
    const std::vector<Language> offered = languagesIn(defaults, err);
    return chosenLanguage(offered, settings, settingsPath, err, get);
}

std::optional<std::string> letterOfWord(const Language& language, std::string_view word) {
    for (const auto& [letter, w] : language.words)
        if (w == word) return letter;
    return std::nullopt;
}

}  // namespace pindle::data
