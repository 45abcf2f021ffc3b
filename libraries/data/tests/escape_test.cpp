// Names made safe to print: the control characters a terminal acts on and the bytes a UTF-8
// reader stumbles on, at the edges of what UTF-8 allows.
#include "data/escape.h"

#include <gtest/gtest.h>

namespace {

using pindle::data::escaped;
using pindle::data::Newlines;

// Valid UTF-8 passes through unchanged unless it encodes a control character, which is shown by
// its code point; bytes that are not valid UTF-8 are shown one by one.
TEST(Escaped, ShowsControlsAndBytesThatAreNotUtf8) {
    // The text with a nul needs its length, 9, or the string would end at the nul. Some literals
    // are split because a hex escape takes every hex digit after it: "\x9b2J" would read 9b2 as
    // one number.
    const struct {
        const char* label;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "apple.wav", "apple.wav"},
        {"utf-8 of two, three and four bytes", "é€😀", "é€😀"},
        {"escape, bell, delete", "a\x1b[2J\x07\x7f", "a\\e[2J\\x07\\x7f"},
        {"newline, tab, return, nul", std::string("a\nb\tc\rd\0e", 9), "a\\nb\\tc\\rd\\x00e"},
        {"latin-1 byte", "caf\xe9.png", "caf\\xe9.png"},
        {"c1 control as utf-8",
         "\xc2\x9b"
         "2J",
         "\\u009b2J"},
        {"no-break space, past the c1 controls",
         "a\xc2\xa0"
         "b",
         "a\xc2\xa0"
         "b"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"cut short at the end", "x\xe2\x82", "x\\xe2\\x82"},
        {"cut short by ascii",
         "\xe2\x82"
         "a",
         "\\xe2\\x82a"},
        {"lone continuation", "\x80", "\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(escaped(c.text), c.shown) << c.label;
}

// With Newlines::Keep the line breaks stay, but the escape character after one is still made
// visible.
TEST(Escaped, KeepsLineBreaksOfARunOfLines) {
    EXPECT_EQ(escaped("a.wav: the letter a\n\x1b[2Jb\n", Newlines::Keep),
              "a.wav: the letter a\n\\e[2Jb\n");
}

}  // namespace
