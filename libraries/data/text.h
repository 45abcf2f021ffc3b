// The words a parent reads, in the desktop's language where Pindle has it: every such text is
// written in English in the code, marked with `tr` (or `trn` where it counts something), and
// looked up in the one catalogue of Pindle's programs and tools (the text domain "pindle", po/).
// Values go into a translated sentence by place, so a translator may move them: `fill(tr("{0} of
// {1}"), {a, b})`.
#pragma once

#include <initializer_list>
#include <span>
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

// A sentence as the code writes it, in English with {N} for its values, where what is written is
// kept (a build's report, a refusal's record) and read back in any language: it is stored in
// English and put in the parent's language only where it is shown (`shown`). `many` and `count`:
// its English plural, and the value that counts. `parts`: the values (bit N for {N}) that must be
// sentences themselves for the text to be this one, so that "{0}: {1}" is not any text with a
// colon in it.
struct Sentence {
    const char* one;
    const char* many = nullptr;
    unsigned count = 0;
    unsigned parts = 0;
};
// The three ways to write one, each marked for the catalogue's template.
constexpr Sentence sentence(const char* english) { return {english}; }
constexpr Sentence plural(const char* english, const char* englishMany, unsigned count) {
    return {english, englishMany, count};
}
constexpr Sentence joined(const char* english, unsigned parts) {
    return {english, nullptr, 0, parts};
}

// `text` line by line in the desktop's language: a line (after its leading spaces) that is one of
// `sentences` is that sentence's translation with its values put in, each value shown the same
// way where it is a sentence itself (a reason inside a line); any other line stays as it is.
std::string shown(std::string_view text, std::span<const Sentence> sentences);

}  // namespace pindle::data
