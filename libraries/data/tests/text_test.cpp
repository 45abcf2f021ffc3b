// Values put into a translated sentence by place: a translator's order wins, and a value that
// looks like a place (a parent's file called "{1}.ogg") is never filled in again.
#include "data/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Fill, PutsValuesByPlace) {
    const struct {
        const char* pattern;
        std::initializer_list<std::string_view> values;
        const char* filled;
    } cases[] = {
        {"{0} of {1}", {"3", "26"}, "3 of 26"},
        {"{1} von {0}", {"3", "26"}, "26 von 3"},
        {"{0} and {0}", {"a"}, "a and a"},
        {"{0}: {1}", {"{1}.ogg", "damaged"}, "{1}.ogg: damaged"},
        {"{2} stays", {"a"}, "{2} stays"},
        {"{} {x} {", {"a"}, "{} {x} {"},
        {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
        {"", {"a"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pindle::data::fill(c.pattern, c.values), c.filled) << c.pattern;
}

TEST(Tr, EnglishWhereTheCatalogueHasNone) {
    EXPECT_STREQ(pindle::data::tr("No such text in any catalogue"),
                 "No such text in any catalogue");
    EXPECT_STREQ(pindle::data::trn("one file", "{0} files", 1), "one file");
    EXPECT_STREQ(pindle::data::trn("one file", "{0} files", 2), "{0} files");
}

}  // namespace
