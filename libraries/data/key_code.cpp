#include "data/key_code.h"

#include <array>
#include <string_view>

namespace pindle::data {

namespace {

// Places on the pc105 keyboard, as X key codes (evdev's code + 8: X11 and GTK on Wayland alike).
constexpr std::uint32_t mainRowFirst = 10;  // 1, 2, … 9, 0: key codes 10 to 19
struct LetterRow {
    std::uint32_t first;
    std::string_view letters;  // the US layout's, from the left
};
constexpr std::array<LetterRow, 3> letterRows{
    {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}}};

// wx key codes, written as numbers so this library needs no GUI headers.
constexpr int wxkWindowsLeft = 393;

// Keysyms (X11/keysymdef.h).
constexpr std::uint32_t superL = 0xffeb;
constexpr std::uint32_t iAboveDot = 0x2a9, dotlessI = 0x2b9;  // Latin-3's İ and ı
constexpr std::uint32_t unicodeKeysyms = 0x1000000;           // + the code point

int digitAt(std::uint32_t hardwareCode) {
    if (hardwareCode < mainRowFirst || hardwareCode >= mainRowFirst + 10) return 0;
    return '0' + static_cast<int>((hardwareCode - mainRowFirst + 1) % 10);
}

char usLetterAt(std::uint32_t hardwareCode) {
    for (const LetterRow& row : letterRows)
        if (hardwareCode >= row.first && hardwareCode < row.first + row.letters.size())
            return row.letters[hardwareCode - row.first];
    return 0;
}

// A keysym that stands for a character (or a dead key, which makes one): ASCII, Latin-1, the
// older sets of other scripts, and Unicode's. Named keys, the keypad and the modifiers are not.
bool isCharacter(std::uint32_t keysym) {
    return (keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym < 0xfe00) ||
           (keysym >= 0xfe50 && keysym <= 0xfe93) ||
           (keysym >= unicodeKeysyms + 0xa0 && keysym <= unicodeKeysyms + 0x10ffff);
}

int latinLetter(std::uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return static_cast<int>(keysym - 'a' + 'A');
    if (keysym >= 'A' && keysym <= 'Z') return static_cast<int>(keysym);
    if (keysym == iAboveDot || keysym == dotlessI || keysym == unicodeKeysyms + 0x130 ||
        keysym == unicodeKeysyms + 0x131)
        return 'I';
    return 0;
}

}  // namespace

int keyCodeOf(const KeyDown& key) {
    if (key.keysym == superL) return wxkWindowsLeft;
    if (!isCharacter(key.keysym)) return key.toolkitCode;
    // A letter first: a keymap of its own (wtype's, an on-screen keyboard's) may put one on any
    // key code, and no layout has one on the main row.
    if (int letter = latinLetter(key.keysym)) return letter;
    if (int digit = digitAt(key.hardwareCode)) return digit;
    const char place = usLetterAt(key.hardwareCode);
    if (place == 0) return key.toolkitCode;
    if (key.toolkitCode >= 'A' && key.toolkitCode <= 'Z') return key.toolkitCode;
    // ASCII punctuation on a letter key is the layout's own (Dvorak's apostrophe, AZERTY's comma).
    if (key.keysym < 0x80) return key.toolkitCode;
    return place;
}

}  // namespace pindle::data
