// Mywin::onKeyPress in-process: the real window, real sounds.dat and imgs.dat, real playback on
// SDL2_mixer's dummy driver. Keys are posted to the panel as the toolkit would deliver them.
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "inproc/fixtures.h"
#include "pindle_settings.h"
#include "startup/escape_ahead.h"
#include "startup/state.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

using inproc::colourNear;
using inproc::pixel;
using vantor::Last;
namespace fs = std::filesystem;

// One key press and everything it must leave behind.
struct Step {
    int key;
    const char* sound = nullptr;  // the file that starts playing; nullptr: none starts
    int volume = MIX_MAX_VOLUME;
    Last last;
    const char* picture = nullptr;  // the word whose picture shows; nullptr: the black start one
    const char* panel = "white";    // the panel's colour
    const char* out = "";           // what the step prints on stdout
    const char* err = "";           // "": nothing on stderr; else the one line holds this
    bool passedOn = false;          // the handler called Skip
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

// The shown size of each fixture picture: its longer side made 960.
struct Shown {
    int width, height;
};
const std::map<std::string, Shown> shown{
    {"apple", {960, 640}}, {"butterfly", {640, 960}}, {"cow", {960, 960}}};

constexpr int half = MIX_MAX_VOLUME / 2;

const char* const redLines = "red\nrgb(255, 0, 0)\n";

Step a1{.key = 'A', .sound = "a.ogg", .last = {"a", 1}, .picture = "apple"};
Step apple{.key = 'A', .sound = "apple.ogg", .volume = half, .last = {"a", 0}, .picture = "apple"};

const Sequence sequences[] = {
    {"LetterThenItsWordInTurn", {a1, apple, a1, apple}},
    {"OtherLetterThenItsWord",
     {a1,
      {.key = 'B', .sound = "b.ogg", .last = {"b", 1}, .picture = "butterfly"},
      {.key = 'B',
       .sound = "butterfly.ogg",
       .volume = half,
       .last = {"b", 0},
       .picture = "butterfly"}}},
    {"SpaceBetweenSameLetterStartsAgain",
     {a1, {.key = WXK_SPACE, .sound = "space.ogg", .last = {"", 0}, .picture = "apple"}, a1}},
    {"OtherKeyBetweenSameLetterStartsAgain",
     {a1, {.key = WXK_F1, .sound = "f1.ogg", .last = {"", 0}, .picture = "apple"}, a1}},
    {"PassedOnKeyChangesNothing",
     {a1, {.key = WXK_INSERT, .last = {"a", 1}, .picture = "apple", .passedOn = true}, apple}},
    {"KeypadDigitIsPassedOn",
     {a1, {.key = WXK_NUMPAD1, .last = {"a", 1}, .picture = "apple", .passedOn = true}, apple}},
    {"SameDigitTwiceSpeaksTheDigitTwice",
     {{.key = '3', .sound = "3.ogg", .last = {"3", 1}, .panel = "red", .out = redLines},
      {.key = '3', .sound = "3.ogg", .last = {"3", 1}, .panel = "red", .out = redLines}}},
    {"KeypadDigitAfterDigitChangesNothing",
     {{.key = '3', .sound = "3.ogg", .last = {"3", 1}, .panel = "red", .out = redLines},
      {.key = WXK_NUMPAD3, .last = {"3", 1}, .panel = "red", .passedOn = true}}},
    {"ShiftThenLetterNeverTheWord",
     {{.key = WXK_SHIFT, .sound = "shift.ogg", .last = {"", 0}},
      a1,
      {.key = WXK_SHIFT, .sound = "shift.ogg", .last = {"", 0}, .picture = "apple"},
      a1}},
    // Failures: one line on stderr naming the key, and the next key is served as usual.
    // The sound starts before the picture is looked for, so it is heard and remembered.
    {"LetterWithoutPictureStillSpeaks",
     {a1,
      {.key = 'D',
       .sound = "d.ogg",
       .last = {"d", 1},
       .picture = "apple",
       .err = "key d: no picture for dog"},
      a1}},
    {"OtherKeyWithoutSoundForgetsTheLetter",
     {a1,
      {.key = WXK_TAB, .last = {"", 0}, .picture = "apple", .err = "key tab: cannot read tab.dat"},
      a1}},
    {"LetterWithoutSoundShowsItsPictureOnly",
     {a1,
      {.key = 'C', .last = {"a", 1}, .picture = "cow", .err = "key c: cannot read c.dat"},
      apple}},
    {"DigitWithoutSoundColoursThePanelOnly",
     {{.key = '3', .sound = "3.ogg", .last = {"3", 1}, .panel = "red", .out = redLines},
      {.key = '4',
       .last = {"3", 1},
       .panel = "yellow",
       .out = "YELLOW\nrgb(255, 255, 0)\n",
       .err = "key 4: cannot read 4.dat"},
      {.key = '3', .sound = "3.ogg", .last = {"3", 1}, .panel = "red", .out = redLines}}},
};

class KeyHandler : public inproc::WindowTest, public testing::WithParamInterface<Sequence> {
  protected:
    void checkStep(const Step& s) {
        pindle::audio::Stream* before = vantor::handle2.get();
        const bool wasPlaying = before && before->playing();
        const int haltsBefore = halts();
        bool passedOn;
        std::string out, err;
        {
            pindle_test::Capture o(std::cout), e(std::cerr);
            passedOn = press(s.key);
            out = o.text();
            err = e.text();
        }
        EXPECT_EQ(passedOn, s.passedOn);
        if (s.sound) {
            ASSERT_NE(vantor::handle2, nullptr);
            EXPECT_NE(vantor::handle2.get(), before) << "no new sound started";
            EXPECT_EQ(vantor::handle2->path(), (resources() / s.sound).string());
            EXPECT_EQ(vantor::handle2->volume(), s.volume);
            EXPECT_EQ(Mix_VolumeMusic(-1), s.volume);
            EXPECT_TRUE(vantor::handle2->playing());
            EXPECT_EQ(halts(), haltsBefore + (wasPlaying ? 1 : 0))
                << "the sound before must be stopped once";
            // Once the key is answered, with its sound playing, the scratch archive and the sound
            // file hold exactly what sounds.dat holds for it.
            const std::string entry = std::filesystem::path(s.sound).stem().string() + ".dat";
            EXPECT_EQ(pindle_test::readText(resources() / "zz10.ogg"),
                      vantor::zf->read(entry, pindle_settings::soundArchivePassword));
            EXPECT_EQ(pindle_test::readText(resources() / s.sound), pindle_test::toneOgg());
        } else {
            EXPECT_EQ(vantor::handle2.get(), before) << "a sound started";
            EXPECT_EQ(halts(), haltsBefore) << "the sound before was stopped";
            if (before) {
                EXPECT_TRUE(before->playing());
            }
        }
        EXPECT_EQ(vantor::last, s.last);

        const wxBitmap bitmap = win()->imageCtrl->GetBitmap();
        if (s.picture) {
            const auto& want = shown.at(s.picture);
            EXPECT_EQ(bitmap.GetWidth(), want.width);
            EXPECT_EQ(bitmap.GetHeight(), want.height);
            EXPECT_TRUE(colourNear(pixel(bitmap, want.width / 2, want.height / 2),
                                   inproc::standardData().pictures.at(s.picture).colour, 8))
                << s.picture;
        } else {
            EXPECT_EQ(bitmap.GetWidth(), 960);
            EXPECT_EQ(bitmap.GetHeight(), 960);
            EXPECT_TRUE(colourNear(pixel(bitmap, 480, 480), *wxBLACK));
        }
        EXPECT_TRUE(colourNear(win()->panel->GetBackgroundColour(), wxColour(s.panel)))
            << "panel colour";

        EXPECT_EQ(out, s.out);
        if (*s.err) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(s.err), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
};

TEST_P(KeyHandler, Sequence) {
    const auto& steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1) + ", key code " +
                     std::to_string(steps[i].key));
        checkStep(steps[i]);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyHandler, testing::ValuesIn(sequences),
                         [](const auto& info) { return std::string(info.param.name); });

using KeyHandlerWindow = inproc::WindowTest;

// The scratch file is emptied before the store is asked: no stale picture is left under the name.
TEST_F(KeyHandlerWindow, LetterWithoutPictureLeavesAnEmptyScratchFile) {
    pindle_test::Capture err(std::cerr);
    press('D');
    const auto scratch = resources() / "dog.jpg";
    ASSERT_TRUE(std::filesystem::exists(scratch));
    EXPECT_EQ(std::filesystem::file_size(scratch), 0u);
}

struct DigitRow {
    char digit;
    const char* out;
    std::optional<wxColour> panel;  // nullopt: not in the colour database
};

// Every digit, apart from the sound: the two lines it prints and the colour it gives the panel.
TEST_F(KeyHandlerWindow, EveryDigitPrintsAndShowsItsColour) {
    const DigitRow rows[] = {
        {'0', "black\nrgb(0, 0, 0)\n", wxColour(0, 0, 0)},
        {'1', "white\nrgb(255, 255, 255)\n", wxColour(255, 255, 255)},
        {'2', "green\nrgb(0, 255, 0)\n", wxColour(0, 255, 0)},
        {'3', "red\nrgb(255, 0, 0)\n", wxColour(255, 0, 0)},
        {'4', "YELLOW\nrgb(255, 255, 0)\n", wxColour(255, 255, 0)},
        {'5', "silver\nnot in the colour database\n", std::nullopt},
        {'6', "ORANGE\nrgb(204, 50, 50)\n", wxColour(204, 50, 50)},
        {'7', "PURPLE\nrgb(176, 0, 255)\n", wxColour(176, 0, 255)},
        {'8', "PINK\nrgb(255, 192, 203)\n", wxColour(255, 192, 203)},
        {'9', "ORCHID\nrgb(219, 112, 219)\n", wxColour(219, 112, 219)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("digit ") + row.digit);
        pindle_test::Capture out(std::cout), err(std::cerr);  // 4 has no sound: one line on stderr
        press(row.digit);
        EXPECT_EQ(out.text(), row.out);
        const wxColour got = win()->panel->GetBackgroundColour();
        if (row.panel) {
            EXPECT_TRUE(colourNear(got, *row.panel));
        } else {
            // No colour gives the panel back to the theme: the yellow before it is gone.
            EXPECT_FALSE(colourNear(got, wxColour(255, 255, 0)));
        }
    }
}

TEST_F(KeyHandlerWindow, EscapeDestroysTheWindow) {
    press(WXK_ESCAPE);
    EXPECT_TRUE(inproc::pumpUntil([this] { return !win_; })) << "the window is still there";
    EXPECT_EQ(vantor::handle2, nullptr);
    EXPECT_EQ(vantor::last, (Last{"", 0}));
}

// Keys typed faster than they are answered wait in GDK's queue. The look at it leaves it as it
// was; an Escape there is answered before the key in hand (and so before every key ahead of it):
// nothing is shown or played, and the window goes.
class EscapeAhead : public KeyHandlerWindow {
  protected:
    GdkDisplay* display() const { return gdk_display_get_default(); }
    // A key press on the window as GDK reads it from the display.
    void queue(guint keyval) {
        GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(win()->GetHandle())));
        e->key.keyval = keyval;
        e->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display())));
        gdk_display_put_event(display(), e);
        gdk_event_free(e);
    }
    // The key presses in the queue, taken out; every other event is put back.
    std::vector<guint> takeKeys() {
        std::vector<guint> keys;
        std::vector<GdkEvent*> others;
        while (GdkEvent* e = gdk_display_get_event(display())) {
            if (e->type == GDK_KEY_PRESS) {
                keys.push_back(e->key.keyval);
                gdk_event_free(e);
            } else {
                others.push_back(e);
            }
        }
        for (GdkEvent* e : others) {
            gdk_display_put_event(display(), e);
            gdk_event_free(e);
        }
        return keys;
    }
};

TEST_F(EscapeAhead, LookingLeavesTheQueueInItsOrder) {
    queue(GDK_KEY_x);
    queue(GDK_KEY_y);
    queue(GDK_KEY_z);
    EXPECT_FALSE(vantor::escapeWaiting());
    EXPECT_EQ(takeKeys(), (std::vector<guint>{GDK_KEY_x, GDK_KEY_y, GDK_KEY_z}));
    queue(GDK_KEY_x);
    queue(GDK_KEY_Escape);
    EXPECT_TRUE(vantor::escapeWaiting());
    EXPECT_EQ(takeKeys(), (std::vector<guint>{GDK_KEY_x, GDK_KEY_Escape}));
}

TEST_F(EscapeAhead, AnEscapeWaitingClosesTheWindowBeforeTheKeyInHand) {
    queue(GDK_KEY_a);
    queue(GDK_KEY_Escape);
    press('B');
    EXPECT_TRUE(inproc::pumpUntil([this] { return !win_; })) << "the window is still there";
    EXPECT_EQ(vantor::handle2, nullptr) << "a key was played";
    EXPECT_FALSE(fs::exists(resources() / "butterfly.jpg")) << "B was answered";
    EXPECT_FALSE(fs::exists(resources() / "apple.jpg")) << "the queued A was answered";
    EXPECT_EQ(vantor::last, (Last{"", 0}));
}

}  // namespace
