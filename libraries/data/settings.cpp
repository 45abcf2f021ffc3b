#include "data/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "data/escape.h"
#include "data/files.h"
#include "data/plain_text.h"

namespace pindle::data {

namespace {

constexpr std::size_t maxBytes = 4096;  // a few lines; anything longer is not ours
constexpr std::string_view escapeHeldName = "escape-ends-only-when-held";
constexpr std::string_view languageName = "language";
constexpr std::size_t maxLanguageBytes = 64;

// A value as a parent may type it: "yes", "YES", "True"...
std::optional<bool> yesOrNo(std::string_view value) {
    std::string v(value);
    std::transform(v.begin(), v.end(), v.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (v == "yes" || v == "true") return true;
    if (v == "no" || v == "false") return false;
    return std::nullopt;
}

// The file's text; nullopt when there is none. Only a regular file of the user's own is read: a
// link is never followed (Studio writes a file in its place), and another user's file is not the
// parent's choice.
std::optional<std::string> settingsText(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // No data folder yet (Studio before the first build): no file, as before.
    const Fd parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent && errno == ENOENT) return std::nullopt;
    if (!parent) throw systemFailure("cannot open " + folder);
    const std::optional<struct stat> st = entryAt(parent.get(), name);
    if (!st) return std::nullopt;
    if (S_ISLNK(st->st_mode))
        throw FileError(Failure::Link, path + " is a symbolic link, which Pindle does not follow",
                        ELOOP);
    if (S_ISREG(st->st_mode) && st->st_uid != ::geteuid())
        throw FileError(Failure::NotOurs, path + " belongs to another user");
    return readOwnFileAt(parent.get(), name, path, maxBytes);
}

}  // namespace

Settings readSettings(const std::string& path, std::ostream& err, SettingsReader reader) {
    const bool studio = reader == SettingsReader::Studio;
    Settings settings;
    std::string text;
    try {
        const std::optional<std::string> read = settingsText(path);
        if (!read) return settings;
        text = *read;
    } catch (const std::exception& e) {
        err << "Pindle: " << escaped(e.what())
            << (studio ? "; Pindle uses its usual settings until you choose them again here"
                       : "; Pindle uses its usual settings (set them again in Pindle Studio)")
            << std::endl;
        return settings;
    }
    // An editor may begin the file with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::string_view l = trimmed(line);
        if (l.empty() || l.front() == '#') continue;
        const std::size_t eq = l.find('=');
        const std::string_view name = trimmed(l.substr(0, eq));
        const std::string_view value = eq == l.npos ? "" : trimmed(l.substr(eq + 1));
        const std::optional<bool> yes = yesOrNo(value);
        if (name == escapeHeldName && yes) {
            settings.escapeHeld = *yes;
            continue;
        }
        if (name == languageName && !value.empty() && value.size() <= maxLanguageBytes) {
            settings.language = value;
            continue;
        }
        err << "Pindle: " << escaped(path) << " line " << number << ": not understood ("
            << escaped(std::string(l.substr(0, 80)))
            << (studio ? "); it is left out until you choose it again here"
                       : "); it is left out (set it again in Pindle Studio)")
            << std::endl;
    }
    return settings;
}

void writeSettings(const std::string& path, const Settings& settings) {
    // A line break would write a second setting of its own.
    if (std::any_of(settings.language.begin(), settings.language.end(),
                    [](unsigned char c) { return c < 0x20; }))
        throw std::invalid_argument("a language is a code such as de, not " +
                                    escaped(settings.language));
    replaceFile(path, "# Pindle's settings, written by Pindle Studio.\n" +
                          std::string(escapeHeldName) + " = " +
                          (settings.escapeHeld ? "yes" : "no") + "\n" +
                          (settings.language.empty()
                               ? ""
                               : std::string(languageName) + " = " + settings.language + "\n"));
}

}  // namespace pindle::data
