/*
 * Turns a small text file into a Settings value and back. Reading starts from the defaults and
 * changes them line by line, so a bad line costs only itself and a later valid line overrides an
 * earlier one. Trouble is told on the caller's stream, not thrown.
 */
#include "data/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <sstream>
#include <string_view>

#include "data/escape.h"
#include "data/files.h"

namespace pindle::data {

namespace {

constexpr std::size_t maxBytes = 4096;  // a few lines; anything longer is not ours
constexpr std::string_view escapeHeldName = "escape-ends-only-when-held";

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return goes too, so files with Windows line ends read the same.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

Settings readSettings(const std::string& path, std::ostream& err) {
    Settings settings;
    struct stat st {};
    // lstat does not follow links, so a link to a missing file is not taken for "no file": it goes
    // on to readFile, as do errors other than ENOENT.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return settings;
    std::string text;
    try {
        text = readFile(path, maxBytes);
    } catch (const std::exception& e) {
        err << "Pindle: " << escaped(e.what())
            << "; Pindle uses its usual settings (set them again in Pindle Studio)" << std::endl;
        return settings;
    }
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::string_view l = trimmed(line);
        // A '#' counts only at the start: "name = yes # why" has the value "yes # why" and is
        // refused.
        if (l.empty() || l.front() == '#') continue;
        const std::size_t eq = l.find('=');
        // Without '=' eq is npos, so the whole line becomes the name and the value is empty, which
        // no setting accepts.
        const std::string_view name = trimmed(l.substr(0, eq));
        const std::string_view value = eq == l.npos ? "" : trimmed(l.substr(eq + 1));
        if (name == escapeHeldName && (value == "yes" || value == "no")) {
            settings.escapeHeld = value == "yes";
            continue;
        }
        err << "Pindle: " << escaped(path) << " line " << number << ": not understood ("
            << escaped(std::string(l.substr(0, 80)))
            << "); it is left out (set it again in Pindle Studio)" << std::endl;
    }
    return settings;
}

void writeSettings(const std::string& path, const Settings& settings) {
    replaceFile(path, "# Pindle's settings, written by Pindle Studio.\n" +
                          std::string(escapeHeldName) + " = " +
                          (settings.escapeHeld ? "yes" : "no") + "\n");
}

}  // namespace pindle::data
