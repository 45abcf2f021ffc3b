// The real program under the keyboard layouts families use, set with setxkbmap while it runs, each
// physical key sent by its key code (as a child's finger sends it, whatever the layout prints on
// it): the main row is its digits, a Latin layout's letter key the letter on it, a letter key of
// any other script the US letter of its place. Every answer is checked the way a child meets it:
// a letter's sound fetched and its picture on the screen, a digit's sound and its two lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/pindle_app.h"
#include "e2e/screen.h"
#include "support/fixtures.h"
#include "support/keys.h"

namespace pindle_test {
namespace {

// X key codes of the pc105 keyboard (evdev's code + 8).
constexpr int kShiftL = 50, kAltL = 64;

struct Press {
    int keyCode;
    std::string answer;  // a letter, a digit or a key's name; "" for a key that is passed on
    std::vector<int> held = {};  // key codes held down around it
};

struct Layout {
    std::vector<std::string> setxkbmap;
    std::vector<Press> presses;
};

std::vector<Press> mainRow() {
    std::vector<Press> row;
    for (int code = 10; code <= 19; ++code) row.push_back({code, std::to_string((code - 9) % 10)});
    return row;
}

const Press switchGroup{kShiftL, "", {kAltL}};  // Alt+Shift, with grp:alt_shift_toggle

// Every letter key of the US layout's places, from the top row's left.
std::vector<Press> everyLetterKey() {
    std::vector<Press> keys;
    for (auto [first, row] : {std::pair{24, "qwertyuiop"}, {38, "asdfghjkl"}, {52, "zxcvbnm"}})
        for (int i = 0; row[i]; ++i) keys.push_back({first + i, std::string(1, row[i])});
    return keys;
}

std::vector<Press> join(std::vector<std::vector<Press>> parts) {
    std::vector<Press> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const char* const digitColours[] = {"black",  "white",  "green",  "red",  "YELLOW",
                                    "silver", "ORANGE", "PURPLE", "PINK", "ORCHID"};

class Layouts : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        if (HasFatalFailure()) return;
        work.withSharedData();
        app = std::make_unique<PindleApp>(work.path());
        w = app->waitForWindow();
        ASSERT_NE(w, 0u);
        control = startPicture(x, w);
        ASSERT_EQ(control.width(), 960) << "the black picture area is not on the screen";
    }

    void TearDown() override {
        if (!app || !app->process().running()) return;
        layout.set({"-layout", "us"});
        pressKey("Escape");
        std::optional<int> status = app->waitForExit(10s);
        EXPECT_TRUE(status) << "Escape did not end it";
        EXPECT_EQ(app->process().err(), "");
    }

    // Whether the picture area shows the fixture picture of `word`.
    bool shows(const Image& i, const std::string& word) const {
        const int midY = (control.top + control.bottom) / 2;
        if (word == "apple")  // red | blue; the scaling may move the seam by a pixel
            return std::abs(i.bounds(kRed, control).width() - 480) <= 1 &&
                   i.bounds(kRed, control).height() == 480 &&
                   i.bounds(kBlue, control).right == control.right;
        if (word == "butterfly")
            return i.bounds(kGreen, control).height() == 960 &&
                   i.bounds(kYellow, control).height() == 960;
        if (word == "cow")
            return near(i.at(control.left + 240, midY), kYellow, 12) &&
                   near(i.at(control.left + 720, midY), kBlue, 12);
        return i.count(kGreen, control) == 960L * 960;
    }

    void answers(const Layout& l) {
        std::string name;
        for (const auto& a : l.setxkbmap) name += a + " ";
        SCOPED_TRACE("setxkbmap " + name);
        layout.set(l.setxkbmap);
        for (const Press& p : l.presses) {
            SCOPED_TRACE("key code " + std::to_string(p.keyCode) + " -> " +
                         (p.answer.empty() ? "passed on" : p.answer));
            answer(p);
            if (HasFatalFailure()) return;
        }
    }

    void answer(const Press& p) {
        const bool letter = p.answer.size() == 1 && p.answer[0] >= 'a' && p.answer[0] <= 'z';
        const bool digit = p.answer.size() == 1 && p.answer[0] >= '0' && p.answer[0] <= '9';
        const std::string word = letter ? pictureWords()[p.answer[0] - 'a'] : "";
        // What the answer writes is removed first, so that it shows this key's answer.
        if (!p.answer.empty()) fs::remove(app->resourceFile(p.answer + ".ogg"));
        if (letter) fs::remove(app->resourceFile(word + ".jpg"));
        const size_t linesBefore = lines(app->process().out()).size();

        pressKeyCode(p.keyCode, p.held);
        if (p.answer.empty()) return;
        ASSERT_TRUE(app->waitForFile(p.answer + ".ogg"))
            << "not answered; stdout: " << app->process().out()
            << "stderr: " << app->process().err();
        if (letter) {
            ASSERT_TRUE(app->waitForFile(word + ".jpg")) << "no picture fetched";
            Image shot = grabWhen(x, w, [&](const Image& i) { return shows(i, word); });
            if (!shows(shot, word)) {
                KeepOnFailure keep{shot, word};
                ADD_FAILURE() << word << " is not on the screen";
            }
        }
        std::vector<std::string> out = lines(app->process().out());
        if (digit) {
            // The sound starts before the colour is printed.
            ASSERT_TRUE(waitUntil(
                [&] { return lines(app->process().out()).size() >= linesBefore + 2; }, 10s));
            out = lines(app->process().out());
            ASSERT_EQ(out.size(), linesBefore + 2);
            EXPECT_EQ(out[linesBefore], digitColours[p.answer[0] - '0']);
            EXPECT_FALSE(out[linesBefore + 1].empty());
        } else {
            EXPECT_EQ(out.size(), linesBefore) << "a line for a key that is no digit";
        }
    }

    XConnection x;
    WorkDir work;
    std::unique_ptr<PindleApp> app;
    Window w = 0;
    Box control;
    KeyboardLayout layout{{"-layout", "us"}};
    KeyboardReset reset;
};

// The Latin layouts: the letter printed on the key, the main row's digits with or without Shift.
TEST_F(Layouts, LatinLayoutsAnswerByTheLetterOnTheKeyAndTheirMainRowByItsDigits) {
    const Layout layouts[] = {
        {{"-layout", "fr"},
         join({mainRow(),
               {{10, "1", {kShiftL}},
                {24, "a"},
                {38, "q"},
                {47, "m"},
                {58, "comma"},
                {52, "w"},
                {48, ""}}})},  // ù names nothing: the next key must still be answered
        {{"-layout", "de"}, {{29, "z"}, {52, "y"}, {51, "number"}, {47, ""}, {38, "a"}}},
        {{"-layout", "cz"}, join({mainRow(), {{11, "2", {kShiftL}}, {29, "z"}}})},
        {{"-layout", "us", "-variant", "dvorak"},
         {{39, "o"}, {45, "t"}, {24, "tick"}, {61, "z"}, {10, "1"}}},
        {{"-layout", "tr"},
         {{31, "i"}, {38, "a"}, {48, "i"}, {31, "i", {kShiftL}}, {48, "i", {kShiftL}}}},
    };
    for (const Layout& l : layouts) {
        answers(l);
        if (HasFatalFailure()) return;
    }
}

// Layouts of other scripts answer by the US letter of each key's place; with two groups, both.
TEST_F(Layouts, OtherScriptsAnswerByTheUsLetterOfTheKeysPlaceInEitherGroup) {
    const Layout layouts[] = {
        {{"-layout", "ru"}, {{38, "a"}, {56, "b"}, {24, "q"}, {10, "1"}, {61, "dot"}}},
        {{"-layout", "ua"}, {{38, "a"}, {56, "b"}, {39, "s"}}},
        {{"-layout", "gr"}, {{38, "a"}, {56, "b"}, {25, "w"}}},
        {{"-layout", "il"}, {{38, "a"}, {56, "b"}, {58, "m"}}},
        {{"-layout", "us,ru", "-option", "grp:alt_shift_toggle"},
         join({{{38, "a"}, switchGroup}, everyLetterKey(), {{10, "1"}, switchGroup, {38, "a"}}})},
    };
    for (const Layout& l : layouts) {
        answers(l);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace pindle_test
