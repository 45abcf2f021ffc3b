// The parent's choices for Pindle, kept in the data folder's settings file (layout::settingsFile),
// written by Studio and read by Pindle as it starts. One "name = value" a line; '#' starts a
// comment.
#pragma once

#include <ostream>
#include <string>

namespace pindle::data {

struct Settings {
    // Escape ends Pindle only when held for two seconds; a tap is a key like any other.
    bool escapeHeld = false;
    // The language Pindle speaks, as the parent chose it ("de", "pt_BR"; data/language.h decides
    // what it means); empty: the desktop's.
    std::string language;
};

// The settings in `path`, read only when it is a regular file of the user's own, never through a
// link in its place (the folders above it may be links). No file: the defaults, silently. A link,
// another user's file, one too large or unreadable, or a line that is not understood: that choice
// (or all) at its default and one line on `err` naming the file, the reason and the fix. A
// byte-order mark and any case of "yes", "no", "true" and "false" are taken as a parent's editor
// writes them. The language is taken as written (at most 64 bytes): whether Pindle has it is
// data/language.h's to say. The fix each line gives is `reader`'s: Pindle sends the parent to
// Pindle Studio, Studio to its own choices.
enum class SettingsReader { Pindle, Studio };
Settings readSettings(const std::string& path, std::ostream& err,
                      SettingsReader reader = SettingsReader::Pindle);

// Writes them to `path` (files.h's replaceFile: a new file renamed over the old, or over a link
// there, which is never followed).
void writeSettings(const std::string& path, const Settings& settings);

}  // namespace pindle::data
