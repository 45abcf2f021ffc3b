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

// Where each program finds the catalogues when installed: relative to its own folder, so a package
// moved whole still speaks the parent's language. In a build tree, the tree's `locale/`.
extern const char* const localeFromBindir;      // pindle-pack, pindle-studio
extern const char* const localeFromProgramDir;  // Pindle, beside its library

// Every program's first step: the desktop's language for the texts (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, as gettext reads them), in UTF-8 whatever the locale's own character set.
// Numbers stay in the C locale's form: records and the names of converted files are written with
// them and must read back the same in any language. Returns the folder bound.
std::string startTranslations(const char* localeFromProgram);

// The text in the desktop's language, or `english` itself where the catalogue has none.
const char* tr(const char* english);
// One or many: `english` for n == 1 in English, `englishMany` otherwise; the catalogue's own
// plural rule decides in other languages.
const char* trn(const char* english, const char* englishMany, unsigned long n);

// `pattern` with each {N} replaced by the Nth value (from 0); a {N} with no value, or any other
// brace, stays as it is.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace pindle::data
