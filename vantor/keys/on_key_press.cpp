#include <array>
#include <exception>
#include <iostream>
#include <new>
#include <string_view>

#include "data/escape.h"
#include "data/fetch.h"
#include "data/key_code.h"
#include "keys/key_pressed.h"
#include "media/picture.h"
#include "media/play.h"
#include "startup/mywin.h"
#include "startup/state.h"

namespace vantor {

using pindle::data::escaped;
using pindle::data::soundPath;

namespace {

// Letters first, then digits: the order in which a key code is matched to its name.
constexpr std::array<std::string_view, 36> keyNames{
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r",
    "s", "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

// Indexed by the digit; passed to the colour database exactly as written.
constexpr std::array<const char*, 10> digitColours{"black",  "white",  "green",  "red",  "YELLOW",
                                                   "silver", "ORANGE", "PURPLE", "PINK", "ORCHID"};

bool isLetter(const std::string& x) { return x.size() == 1 && x[0] >= 'a' && x[0] <= 'z'; }
bool isDigit(const std::string& x) { return x.size() == 1 && x[0] >= '0' && x[0] <= '9'; }

// The key's own code, whatever the layout prints on it (and the left Windows key, which wxGTK
// reports as Alt, by its own).
int keyCodeOf(const wxKeyEvent& event) {
    return pindle::data::keyCodeOf(
        {event.GetKeyCode(), event.GetRawKeyCode(), event.GetRawKeyFlags()});
}

// The second diagnostic line of a digit: the colour the database gave, or that it gave none.
std::string colourText(const wxColour& ck) {
    if (!ck.IsOk()) return "not in the colour database";
    return ck.GetAsString(wxC2S_CSS_SYNTAX).ToStdString();
}

// A letter or digit's sound: the key itself, or for a letter pressed again, its word more
// quietly; `last` says which, and changes only once the sound has started.
void playFor(const std::string& x) {
    if (last.first != x || last.second == 0) {
        play(soundPath(x));
        last = Last{x, 1};
    } else if (isLetter(x)) {
        play(soundPath(words.at(x)), 0.5);
        last = Last{x, 0};
    } else {
        play(soundPath(x));
        last = Last{x, 1};
    }
}

// What went wrong, as the key's line says it.
std::string trouble(const std::exception& e) {
    return dynamic_cast<const std::bad_alloc*>(&e) ? "out of memory" : e.what();
}

// One key's trouble must not end the program: say so, in one line, and wait for the next key.
void report(const std::string& key, const std::string& what) {
    std::cerr << "Pindle: " << escaped("key " + key + ": " + what) << std::endl;
}

}  // namespace

void Mywin::onKeyPress(wxKeyEvent& event) {
    const int keycode = keyCodeOf(event);
    std::string name;  // for the report, once the key is known
    try {
        if (keycode == WXK_ESCAPE) {
            // The parent's choice: a tap (or a chord) is a key with nothing to say.
            if (escapeOnlyHeld) {
                escapeDown(event);
                return;
            }
            closeme(event);
            return;
        }

        auto pos = other.find(keycode);
        if (pos != other.end()) {
            last = Last{"", 0};
            const std::string& o = pos->second;
            name = o;
            play(soundPath(o));
            return;
        }

        std::string x;
        for (std::string_view candidate : keyNames) {
            if (key_pressed(std::string(candidate), keycode)) {
                x = candidate;
                break;
            }
        }
        if (x.empty()) {
            event.Skip();
            return;
        }
        name = x;

        // The sound first: it is what a child waits for, and a picture's decoding or a repaint
        // of the panel would hold up its start. The picture and the colour follow at once, and
        // a sound that cannot be played does not keep them from the screen.
        std::string troubles;
        try {
            playFor(x);
        } catch (const std::exception& e) {
            troubles = trouble(e);
        }
        try {
            if (isDigit(x)) {
                const char* colourName = digitColours[static_cast<size_t>(x[0] - '0')];
                std::cout << colourName << '\n';
                const wxColour ck = c->Find(colourName);
                std::cout << colourText(ck) << std::endl;
                panel->SetBackgroundColour(ck);
                showpanel(panel);
            }
            if (isLetter(x)) showPicture(*this, words.at(x));
        } catch (const std::exception& e) {
            troubles += (troubles.empty() ? "" : "; ") + trouble(e);
        }
        if (!troubles.empty()) report(name, troubles);
    } catch (const std::exception& e) {
        report(name.empty() ? std::to_string(keycode) : name, trouble(e));
    }
}

}  // namespace vantor
