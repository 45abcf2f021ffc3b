// A child mashing the keyboard: thousands of random keys from all over it, typed as fast as the
// X server takes them, a few held down until they repeat. The program must keep up without losing
// a digit's lines, without growing, without a word on stderr, and Escape must still end it.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

#include "e2e/pindle_app.h"
#include "support/fixtures.h"
#include "support/keys.h"

namespace pindle_test {
namespace {

// Every key a child can reach but Escape (X keysym names): the keys Pindle names, and keys it
// passes on (Insert, the keypad).
std::vector<std::string> keyboard() {
    std::vector<std::string> keys{
        "Left",       "Up",          "Right",        "Down",      "Delete",     "End",
        "Home",       "Prior",       "Next",         "Control_L", "Shift_L",    "Alt_L",
        "slash",      "comma",       "period",       "semicolon", "apostrophe", "Return",
        "numbersign", "bracketleft", "bracketright", "Super_L",   "Caps_Lock",  "minus",
        "equal",      "BackSpace",   "grave",        "Tab",       "space",      "Insert",
        "KP_Add",     "KP_Subtract", "KP_Multiply",  "KP_Divide", "KP_Decimal", "KP_Enter"};
    // Appended rather than "F" + number: GCC 12 at -O3 sees overlapping copies in a literal +
    // string that cannot happen (a false -Wrestrict).
    for (int i = 1; i <= 12; ++i) keys.push_back(std::string("F").append(std::to_string(i)));
    for (int i = 0; i <= 9; ++i) keys.push_back(std::string("KP_").append(std::to_string(i)));
    for (const auto& l : letters()) keys.push_back(l);
    for (const auto& d : digits()) keys.push_back(d);
    return keys;
}

// The digit whose key-down a keysym gives. numbersign is Shift+3 on a US keyboard, which wxGTK
// reports as Shift, then 3.
std::optional<char> digitOf(const std::string& keysym) {
    if (keysym == "numbersign") return '3';
    if (keysym.size() == 1 && keysym[0] >= '0' && keysym[0] <= '9') return keysym[0];
    return std::nullopt;
}

// The two lines a digit prints: its colour's name, and the colour the toolkit found.
std::string digitLines(char digit) {
    static const std::map<char, std::string> lines{
        {'0', "black\nrgb(0, 0, 0)\n"},      {'1', "white\nrgb(255, 255, 255)\n"},
        {'2', "green\nrgb(0, 255, 0)\n"},    {'3', "red\nrgb(255, 0, 0)\n"},
        {'4', "YELLOW\nrgb(255, 255, 0)\n"}, {'5', "silver\nnot in the colour database\n"},
        {'6', "ORANGE\nrgb(204, 50, 50)\n"}, {'7', "PURPLE\nrgb(176, 0, 255)\n"},
        {'8', "PINK\nrgb(255, 192, 203)\n"}, {'9', "ORCHID\nrgb(219, 112, 219)\n"},
    };
    return lines.at(digit);
}

class MashTest : public E2eTest {};

TEST_F(MashTest, FiveThousandRandomKeysLoseNoDigitGrowNothingAndEscapeStillEnds) {
    // Caps Lock may end up on, and a key must never stay down for the tests after this one.
    KeyboardReset resetKeyboard;
    WorkDir work;
    work.withSharedData();
    const std::string before = listing(work.path());
    PindleApp app(work.path());
    const Window w = app.waitForWindow();
    ASSERT_NE(w, 0u);

    constexpr int kKeys = 5000, kBatch = 250;
    const unsigned seed = 5000;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::vector<std::string> pool = keyboard();
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<size_t> pickLetter(0, 25);
    std::uniform_int_distribution<size_t> pickDigit(0, 9);

    std::string expected;  // stdout once every key is handled: a digit's two lines, in order
    auto caughtUp = [&](std::chrono::milliseconds timeout) {
        return waitUntil(
            [&] {
                return app.process().out().size() >= expected.size() || !app.process().running();
            },
            timeout, 20ms);
    };
    long residentAt1000 = 0;
    int held = 0;
    size_t repeatedDigits = 0;  // key-downs of held digits, repeats included
    const auto started = std::chrono::steady_clock::now();
    for (int sent = 0; sent < kKeys; sent += kBatch) {
        std::vector<std::string> batch;
        for (int i = 0; i < kBatch; ++i) {
            batch.push_back(pool[pick(random)]);
            if (auto d = digitOf(batch.back())) expected += digitLines(*d);
        }
        pressKeys(batch, 0);
        // Typing waits for the program, so the X server never holds more than a batch for it.
        ASSERT_TRUE(caughtUp(60s))
            << "after " << sent + kBatch << " keys: " << app.process().out().size() << " of "
            << expected.size() << " bytes on stdout; stderr: " << app.process().err();
        // Now and then a key held until it auto-repeats: a letter, which prints nothing, or a
        // digit, whose repeats are counted from what it prints.
        if (sent / kBatch % 5 == 2) {
            const bool digit = held % 2 == 1;
            const std::string key =
                digit ? digits()[pickDigit(random)] : letters()[pickLetter(random)];
            ASSERT_TRUE(waitForIdle(app.process(), 30s));
            const size_t printed = app.process().out().size();
            {
                ScopedAutoRepeat repeat(150, 30);
                holdKey(key, 500ms);
            }
            ++held;
            if (digit) {
                ASSERT_TRUE(waitForIdle(app.process(), 30s));
                const std::string repeats = app.process().out().substr(printed);
                const size_t downs = repeats.size() / digitLines(key[0]).size();
                std::string each;
                for (size_t i = 0; i < downs; ++i) each += digitLines(key[0]);
                EXPECT_EQ(repeats, each) << "held " << key;
                EXPECT_GE(downs, 3u) << "holding " << key << " did not repeat it";
                expected += each;
                repeatedDigits += downs;
            }
        }
        ASSERT_TRUE(app.process().running())
            << "ended (" << describeStatus(*app.process().status()) << ") after " << sent + kBatch
            << " keys; stderr: " << app.process().err();
        if (sent + kBatch == 1000) {
            ASSERT_TRUE(waitForIdle(app.process(), 30s));
            residentAt1000 = app.process().residentKb();
        }
    }
    // A last digit: once its lines are out, every key before it has been handled.
    pressKey("9");
    expected += digitLines('9');
    ASSERT_TRUE(caughtUp(60s)) << "stderr: " << app.process().err();
    ASSERT_TRUE(waitForIdle(app.process(), 30s));
    const long typedMs = msSince(started);
    ASSERT_TRUE(app.process().running()) << describeStatus(*app.process().status());
    const long residentAtEnd = app.process().residentKb();

    const std::vector<std::string> out = lines(app.process().out());
    const std::vector<std::string> want = lines(expected);
    std::cout << "[ measured ] " << kKeys << " keys, " << held << " held, " << want.size() / 2
              << " digit key-downs (" << repeatedDigits << " of held digits), handled in "
              << typedMs << " ms; VmRSS " << residentAt1000 << " kB after 1000 keys, "
              << residentAtEnd << " kB after " << kKeys << "\n";
    EXPECT_EQ(out.size(), want.size()) << "two lines per digit key-down";
    for (size_t i = 0; i < std::min(out.size(), want.size()); ++i)
        if (out[i] != want[i]) {
            ADD_FAILURE() << "stdout line " << i + 1 << " is \"" << out[i] << "\", expected \""
                          << want[i] << "\"";
            break;
        }
    EXPECT_EQ(app.process().err(), "");
    // A sanitized build keeps freed memory in quarantine (up to 256 MB) before it reuses it, so its
    // resident memory grows whatever the program does; there, LeakSanitizer looks for leaks at
    // exit instead.
    // Between two moments at rest the figure still moves by up to about 11 MB either way with no
    // leak at all (the last pictures decoded, what the allocator keeps of them): 16 MB still
    // catches a leak of 4 KB a key.
    if (!kSanitized) {
        EXPECT_LT(residentAtEnd - residentAt1000, 16 * 1024)
            << "kB grown from key 1000 to " << kKeys;
    }
    EXPECT_EQ(listing(work.path()), before) << "the working folder changed";

    XConnection x;
    EXPECT_EQ(x.activeWindow(), w) << "another window took the keyboard";
    EXPECT_TRUE(x.maximised(w));
    // Escape on its own: a modifier left down would make it another key (Alt+Escape is the window
    // manager's).
    if (capsLockOn()) pressKey("Caps_Lock");
    EXPECT_FALSE(capsLockOn());
    EXPECT_EQ(keysDown(), std::vector<std::string>{}) << "keys still down";

    const auto pressed = std::chrono::steady_clock::now();
    pressKey("Escape");
    std::optional<int> status = app.waitForExit(10s);
    std::cout << "[ measured ] Escape ended it " << msSince(pressed) << " ms after the key\n";
    ASSERT_TRUE(status) << "Escape did not end it";
    EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app.process().err();
    EXPECT_EQ(app.process().err(), "");
}

}  // namespace
}  // namespace pindle_test
