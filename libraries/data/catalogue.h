// Everything Pindle asks its data files for, in the order a child meets it: each letter followed by
// the word its picture shows, then the digits, then the named keys; and what a parent reads out for
// each. pindle-pack checks and names files against it, Studio lists it.
#pragma once

#include <string>
#include <vector>

#include "data/text.h"

namespace pindle::data {

struct Row {
    enum Kind { Letter, Word, Digit, Key };
    Kind kind;
    std::string name;  // the sound's name: "b", "butterfly", "7", "pageup"
    std::string word;  // the picture this row shows or belongs to; empty for digits and keys
    std::string say;   // what the parent reads out: "B", "butterfly", "7", "page up"
};

std::vector<Row> catalogue();

std::vector<std::string> soundNames();    // every row's name, sorted
std::vector<std::string> pictureWords();  // the 26 words, sorted

// The row of a sound's name, or null when Pindle never asks for it.
const Row* findRow(const std::string& name);

// What else a parent may call the sound `name`: the key's name in X and on keyboards
// ("apostrophe" for "tick", "enter" for "return"). Empty for letters, words and digits, whose
// other name is their `say`.
std::vector<std::string> alsoCalled(const std::string& name);

// What a row is, in a parent's words: "the letter a", "the word butterfly, for b", "the digit 7",
// "the key page up"; in English, as the build's report keeps it.
std::string whatItIs(const Row& row);

// Its sentences, which Studio shows in the parent's language with the chosen language's words.
namespace what {
inline constexpr Sentence letter = sentence("the letter {0}");
inline constexpr Sentence word = sentence("the word {0}, for {1}");
inline constexpr Sentence digit = sentence("the digit {0}");
inline constexpr Sentence key = sentence("the key {0}");
}  // namespace what

}  // namespace pindle::data
