// key_pressed, against the codes wxGTK reports on key-down.
#include "keys/key_pressed.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>

namespace {

struct PressedRow {
    const char* key;
    int code;
    bool pressed;
};
void PrintTo(const PressedRow& r, std::ostream* os) { *os << '"' << r.key << "\", " << r.code; }

class KeyPressed : public testing::TestWithParam<PressedRow> {};

TEST_P(KeyPressed, Answers) {
    const auto& row = GetParam();
    EXPECT_EQ(vantor::key_pressed(row.key, row.code), row.pressed)
        << "key \"" << row.key << "\", code " << row.code;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyPressed,
    testing::Values(PressedRow{"a", 65, true}, PressedRow{"a", 66, false},
                    PressedRow{"z", 90, true}, PressedRow{"0", 48, true}, PressedRow{"9", 57, true},
                    // Names are lower case and codes upper case: neither matches the other case.
                    PressedRow{"A", 65, false}, PressedRow{"a", 97, false},
                    // The named keys are answered before this, by the named-key table.
                    PressedRow{"end", WXK_END, false}, PressedRow{"space", WXK_SPACE, false},
                    PressedRow{"escape", WXK_ESCAPE, false}, PressedRow{"", 0, false},
                    PressedRow{"", 65, false}, PressedRow{"", WXK_SPACE, false},
                    PressedRow{"f1", WXK_F1, false}),
    [](const testing::TestParamInfo<PressedRow>& info) {
        std::string name = info.param.key[0] ? info.param.key : "empty";
        if (name == "A") name = "upperA";
        return name + "_" + std::to_string(info.param.code);
    });

// The keypad has codes of its own: its digits are not the digit keys.
TEST(KeyPressedKeypad, NoDigitNameAnswersAKeypadCode) {
    for (int pad = 0; pad <= 9; ++pad)
        for (char digit = '0'; digit <= '9'; ++digit)
            EXPECT_FALSE(vantor::key_pressed(std::string(1, digit), WXK_NUMPAD0 + pad))
                << "digit " << digit << ", WXK_NUMPAD" << pad;
}

}  // namespace
