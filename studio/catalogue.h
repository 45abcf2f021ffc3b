// Everything Pindle can say and show, in the order a child meets it: each letter followed by the
// word its picture shows, then the digits, then the named keys.
#pragma once

#include <string>
#include <vector>

namespace studio {

struct Row {
    enum Kind { Letter, Word, Digit, Key };
    Kind kind;
    std::string name;  // the sound's name: "b", "butterfly", "7", "pageup"
    std::string word;  // the picture this row shows or belongs to; empty for digits and keys
    std::string say;   // what the parent reads out: "B", "butterfly", "7", "page up"
};

std::vector<Row> catalogue();

}  // namespace studio
