// The held Escape on a real window, with real keys (XTest, by xdotool) and a window too busy to
// reach them: the event loop is held up while the keys go down and up, as a row of large photos
// holds it. Whether Pindle ends goes by how long the key was held, never by how late it came.
#include <gtest/gtest.h>
#include <wx/eventfilter.h>

#include <thread>

#include "inproc/fixtures.h"
#include "support/keys.h"
#include "support/process.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Sees Escape's press and release before any handler does, without taking them.
class EscapeLog : public wxEventFilter {
  public:
    EscapeLog() { wxEvtHandler::AddFilter(this); }
    ~EscapeLog() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& e) override {
        const auto type = e.GetEventType();
        if ((type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP) &&
            static_cast<wxKeyEvent&>(e).GetKeyCode() == WXK_ESCAPE)
            (type == wxEVT_KEY_DOWN ? pressed : released) = true;
        return Event_Skip;
    }
    bool pressed = false, released = false;
};

struct Backlog {
    milliseconds held;
    milliseconds busy;  // the loop held up that long
    bool afterPress;    // from once the press was reached, rather than from before it
    bool ends;
    bool beforeRelease = false;  // and ends while the key is still down
};

void PrintTo(const Backlog& b, std::ostream* os) {
    *os << b.held.count() << " ms held, the window busy " << b.busy.count() << " ms"
        << (b.afterPress ? " after the press" : "");
}

class EscapeBacklog : public inproc::WindowTest, public testing::WithParamInterface<Backlog> {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(panelFocused());
        win()->escapeOnlyHeld = true;
    }
    pindle_test::KeyboardReset reset_;
};

TEST_P(EscapeBacklog, EndsByHowLongTheKeyWasHeld) {
    const Backlog& b = GetParam();
    // A key reached at once, as a child's keys are before a heavy one.
    pindle_test::pressKey("shift");
    EscapeLog escape;
    pindle_test::Process keys(
        pindle_test::ProcessOptions{{"xdotool", "keydown", "Escape", "sleep",
                                     std::to_string(b.held.count() / 1000.0), "keyup", "Escape"}});
    if (b.afterPress) {
        ASSERT_TRUE(inproc::pumpUntil([&] { return escape.pressed; }))
            << "Escape's press never came";
    }
    std::this_thread::sleep_for(b.busy);
    if (b.ends) {
        EXPECT_TRUE(inproc::pumpUntil([this] { return !win_; }, b.held + 5s))
            << "a hold of " << b.held.count() << " ms did not end it";
        if (b.beforeRelease) {
            EXPECT_FALSE(escape.released) << "it waited for the release";
        }
        keys.kill();  // the release is left to KeyboardReset
        return;
    }
    ASSERT_TRUE(inproc::pumpUntil([&] { return escape.released; }, b.held + 5s))
        << "Escape's release never came";
    // The one-shot timer had its chance.
    inproc::pumpUntil([] { return false; }, 500ms);
    EXPECT_TRUE(win_) << "a tap of " << b.held.count() << " ms ended it";
    EXPECT_EQ(keys.wait(5s), 0) << keys.err();
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapeBacklog,
                         testing::Values(Backlog{1500ms, 3200ms, false, false},
                                         Backlog{2500ms, 3200ms, false, true},
                                         Backlog{4000ms, 3200ms, false, true},
                                         Backlog{6000ms, 3200ms, false, true, true},
                                         Backlog{1500ms, 3000ms, true, false}));

}  // namespace
