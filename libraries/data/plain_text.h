// Lines of the small text files people write by hand (the parent's settings, a translator's
// words file), as their editors leave them.
#pragma once

#include <string_view>

namespace pindle::data {

// `s` without the spaces and tabs around it, and without a carriage return an editor for another
// system left at its end.
inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace pindle::data
