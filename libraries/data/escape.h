// Text that came from outside (file names, paths, what a library said about them) made safe to
// print on a terminal or show in a window: a name cannot move the cursor, set the title, forge a
// line or break a UTF-8 reader.
#pragma once

#include <string>
#include <string_view>

namespace pindle::data {

enum class Newlines { Escape, Keep };

// `text` with every control character shown as an escape (\e, \n, \t, \r, \x07, \x7f; the C1
// controls as \u0080 to \u009f) and every byte that is not part of valid UTF-8 as \xNN. With
// Newlines::Keep a '\n' stays a line break, for text that is a run of lines.
std::string escaped(std::string_view text, Newlines newlines = Newlines::Escape);

}  // namespace pindle::data
