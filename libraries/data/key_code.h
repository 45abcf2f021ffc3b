// The key code a key-down is answered by, the same on every keyboard layout. wxGTK reads its key
// code from the character the active layout gives, so AZERTY's main row gives no digits and a
// Cyrillic layout no letters; on the system Pindle was first made for the code is the key's own:
// the main row's digits everywhere, the letter printed on a Latin layout's key, the US letter of
// its place on any other.
#pragma once

#include <cstdint>

namespace pindle::data {

// What the toolkit reports of a key-down (wxKeyEvent's GetKeyCode, GetRawKeyCode and
// GetRawKeyFlags under wxGTK).
struct KeyDown {
    int toolkitCode = 0;             // read from the keysym: it follows the layout
    std::uint32_t keysym = 0;        // what the active layout and group give, modifiers applied
    std::uint32_t hardwareCode = 0;  // the physical key: an X key code, evdev's code + 8
};

// In this order:
// - a Latin letter a–z is its capital 'A'…'Z' wherever the layout puts it (AZERTY, QWERTZ,
//   Dvorak), and so are Turkish dotless ı and dotted İ (their other case is I and i);
// - any other character on a key of the main row is its digit '0'…'9', whatever the layout gives
//   there, shifted or not;
// - a letter key whose toolkit code is already a letter keeps it (X11 gives the key's own letter
//   for a character the layout puts on a higher level, AltGr's);
// - any other character on one of the US layout's letter keys (Cyrillic, Greek, Hebrew, Arabic,
//   Georgian…, a national letter under AltGr) is the US letter of that place;
// - the left Windows key is WXK_WINDOWS_LEFT (wxGTK reports both as Alt; the right one stays Alt);
// - everything else keeps the toolkit's code: named keys, the keypad, punctuation and the keys of
//   national letters (ä ö ü ß, ù, ñ, å ø æ), which give the character of the key or none, as on
//   that first system.
int keyCodeOf(const KeyDown& key);

}  // namespace pindle::data
