// A few key presses through the display itself (XTest via wxUIActionSimulator): the key codes the
// toolkit really reports reach the handler, with the panel holding the focus.
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <wx/eventfilter.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <iostream>
#include <vector>

#include "inproc/fixtures.h"
#include "startup/state.h"
#include "support/capture.h"

namespace {

// Sees every key-down before any handler does, without taking it.
class KeyDownLog : public wxEventFilter {
  public:
    KeyDownLog() { wxEvtHandler::AddFilter(this); }
    ~KeyDownLog() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& e) override {
        if (e.GetEventType() == wxEVT_KEY_DOWN)
            codes.push_back(static_cast<wxKeyEvent&>(e).GetKeyCode());
        return Event_Skip;
    }
    std::vector<int> codes;
};

class RealKeys : public inproc::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(panelFocused());
    }

    bool playing(const std::string& file, int volume) {
        return vantor::handle2 && vantor::handle2->path() == (resources() / file).string() &&
               vantor::handle2->volume() == volume && vantor::handle2->playing();
    }

    wxUIActionSimulator sim;
    KeyDownLog keys;
};

TEST_F(RealKeys, FirstLetterAfterStartUpThenItsWord) {
    ASSERT_TRUE(sim.Char('a'));
    ASSERT_TRUE(inproc::pumpUntil([this] { return playing("a.ogg", MIX_MAX_VOLUME); }));
    EXPECT_EQ(vantor::last, (vantor::Last{"a", 1}));
    EXPECT_EQ(win()->imageCtrl->GetBitmap().GetSize(), wxSize(960, 640));

    ASSERT_TRUE(sim.Char('a'));
    ASSERT_TRUE(inproc::pumpUntil([this] { return playing("apple.ogg", 64); }));
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    EXPECT_EQ(vantor::last, (vantor::Last{"a", 0}));
    EXPECT_EQ(keys.codes, (std::vector<int>{'A', 'A'}));
}

// Shift+a reaches us as Shift, then a: the shift sound each time forgets the letter, so the word
// never comes.
TEST_F(RealKeys, ShiftedLetterSpeaksShiftThenTheLetter) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(sim.Char('a', wxMOD_SHIFT));
        ASSERT_TRUE(inproc::pumpUntil([&] {
            return keys.codes.size() == 2u * round && playing("a.ogg", MIX_MAX_VOLUME);
        })) << "key codes seen: "
            << keys.codes.size();
    }
    EXPECT_EQ(keys.codes, (std::vector<int>{WXK_SHIFT, 'A', WXK_SHIFT, 'A'}));
    // shift, a, shift, a: each stopped by the next.
    EXPECT_EQ(halts(), 3);
    EXPECT_TRUE(std::filesystem::exists(resources() / "shift.ogg"));
    EXPECT_FALSE(std::filesystem::exists(resources() / "apple.ogg"));
    EXPECT_EQ(vantor::last, (vantor::Last{"a", 1}));
}

TEST_F(RealKeys, DigitColoursThePanel) {
    pindle_test::Capture out(std::cout);
    ASSERT_TRUE(sim.Char('3'));
    ASSERT_TRUE(inproc::pumpUntil([this] { return playing("3.ogg", MIX_MAX_VOLUME); }));
    EXPECT_EQ(out.text(), "red\nrgb(255, 0, 0)\n");
    EXPECT_EQ(win()->panel->GetBackgroundColour(), wxColour(255, 0, 0));
}

TEST_F(RealKeys, EscapeClosesTheWindow) {
    ASSERT_TRUE(sim.Char(WXK_ESCAPE));
    EXPECT_TRUE(inproc::pumpUntil([this] { return !win_; })) << "the window is still there";
    EXPECT_EQ(keys.codes, (std::vector<int>{WXK_ESCAPE}));
}

}  // namespace
