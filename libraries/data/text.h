// The words a parent reads, in the desktop's language where Pindle has it: every such text is
// written in English in the code, marked with `tr` (or `trn` where it counts something), and
// looked up in the one catalogue of Pindle's programs and tools (the text domain "pindle", po/).
// Values go into a translated sentence by place, so a translator may move them: `fill(tr("{0} of
// {1}"), {a, b})`.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pindle::data {

inline constexpr const char* textDomain = "pindle";

// The text in the desktop's language, or `english` itself where the catalogue has none.
const char* tr(const char* english);
// One or many: `english` for n == 1 in English, `englishMany` otherwise; the catalogue's own
// plural rule decides in other languages.
const char* trn(const char* english, const char* englishMany, unsigned long n);

// `pattern` with each {N} replaced by the Nth value (from 0); a {N} with no value, or any other
// brace, stays as it is.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace pindle::data
