// The names a parent's own files may have in the family's language, beside the English names
// Pindle asks for: each letter's word in that language answers the word's sound and its picture
// (own/sounds/apfel.ogg and own/pictures/apfel.jpg are apple's in German).
#pragma once

#include <map>
#include <string>

#include "data/language.h"

namespace pindle::pack {

// The language's word -> the English word Pindle asks for; empty for none or English. A word that
// is also one of Pindle's English names keeps its English meaning: the naming rule asks those
// first.
std::map<std::string, std::string> englishOfWords(const data::Language* language);

}  // namespace pindle::pack
