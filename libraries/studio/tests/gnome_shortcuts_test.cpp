// GNOME's answer to "Allow inhibiting shortcuts" as Studio reads and forgets it: in the real
// permission store (xdg-permission-store) on a session bus of the test's own.
#include "studio/gnome_shortcuts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "studio/session.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

using pindle::studio::GnomeShortcuts;
using pindle_test::Process;
using pindle_test::ProcessOptions;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string permissionStore = "/usr/libexec/xdg-permission-store";
const std::string ours = "com.quorvane.pindle.desktop";

// A session bus and the permission store on it, keeping its table in the test's folder.
class Desktop {
  public:
    Desktop() : dir_("studio-gnome"), address_("unix:path=" + (dir_ / "bus").string()) {
        bus_.emplace(ProcessOptions{
            {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_}});
        pindle_test::waitUntil([&] { return fs::exists(dir_ / "bus"); }, 10s, 20ms);
        store_.emplace(ProcessOptions{{permissionStore, "--replace"}, {}, env()});
        // The store takes its name a moment after it starts; a call before then finds no one.
        const bool named = pindle_test::waitUntil(
            [&] {
                const pindle_test::RunResult r = pindle_test::run(ProcessOptions{
                    {"gdbus", "call", "--address", address_, "--dest", "org.freedesktop.DBus",
                     "--object-path", "/org/freedesktop/DBus", "--method",
                     "org.freedesktop.DBus.NameHasOwner",
                     "org.freedesktop.impl.portal.PermissionStore"},
                    {},
                    env()});
                return r.status == 0 && r.out.find("true") != std::string::npos;
            },
            20s, 50ms);
        if (!named) throw std::runtime_error("the permission store never took its name");
    }
    const std::string& address() const { return address_; }
    // The store's own tool: gdbus on the test's bus.
    std::string call(const std::string& method, const std::vector<std::string>& args) const {
        std::vector<std::string> argv{
            "gdbus",         "call",
            "--address",     address_,
            "--dest",        "org.freedesktop.impl.portal.PermissionStore",
            "--object-path", "/org/freedesktop/impl/portal/PermissionStore",
            "--method",      "org.freedesktop.impl.portal.PermissionStore." + method};
        argv.insert(argv.end(), args.begin(), args.end());
        const pindle_test::RunResult r = pindle_test::run(ProcessOptions{argv, {}, env()});
        if (r.status != 0) throw std::runtime_error(method + ": " + r.err);
        return r.out;
    }
    void answer(const std::string& app, const std::string& permission) const {
        call("SetPermission",
             {"gnome", "true", "shortcuts-inhibitor", app, "['" + permission + "']"});
    }

  private:
    pindle_test::Env env() const {
        return {{"DBUS_SESSION_BUS_ADDRESS", address_},
                {"XDG_DATA_HOME", (dir_ / "share").string()},
                {"HOME", dir_.str()}};
    }
    pindle_test::TempDir dir_;
    std::string address_;
    std::optional<Process> bus_, store_;
};

TEST(GnomeShortcuts, ReadsTheAnswerAndForgetsOnlyPindles) {
    if (!fs::exists(permissionStore)) GTEST_SKIP() << permissionStore << " is not installed";
    Desktop desktop;
    GnomeShortcuts gnome(desktop.address(), ours);
    // The store starts as the bus hands it its first call.
    ASSERT_TRUE(pindle_test::waitUntil(
        [&] { return gnome.answer() != GnomeShortcuts::Answer::Unknown; }, 20s, 50ms));
    EXPECT_EQ(gnome.answer(), GnomeShortcuts::Answer::NotAsked) << "a table never written";

    desktop.answer("org.gnome.Terminal.desktop", "GRANTED");
    EXPECT_EQ(gnome.answer(), GnomeShortcuts::Answer::NotAsked) << "another app's answer";
    desktop.answer(ours, "GRANTED");
    EXPECT_EQ(gnome.answer(), GnomeShortcuts::Answer::Allowed);
    desktop.answer(ours, "DENIED");
    EXPECT_EQ(gnome.answer(), GnomeShortcuts::Answer::Denied);

    gnome.askAgain();
    EXPECT_EQ(gnome.answer(), GnomeShortcuts::Answer::NotAsked);
    const std::string kept = desktop.call("Lookup", {"gnome", "shortcuts-inhibitor"});
    EXPECT_NE(kept.find("'org.gnome.Terminal.desktop': ['GRANTED']"), std::string::npos) << kept;
    EXPECT_EQ(kept.find(ours), std::string::npos) << kept;
}

// What Studio's window says of it, and its one button.
TEST(GnomeShortcuts, SessionSaysWhetherGnomeLetsPindleHoldTheKeyboard) {
    if (!fs::exists(permissionStore)) GTEST_SKIP() << permissionStore << " is not installed";
    Desktop desktop;
    pindle_test::TempDir data("studio-gnome-data");
    const pindle::studio::Places places{"/defaults", data.str(), ""};
    {
        GnomeShortcuts probe(desktop.address(), ours);
        ASSERT_TRUE(pindle_test::waitUntil(
            [&] { return probe.answer() != GnomeShortcuts::Answer::Unknown; }, 20s, 50ms));
    }
    using pindle::studio::Control;
    desktop.answer(ours, "DENIED");
    pindle::studio::Session s(places, false, true, GnomeShortcuts(desktop.address(), ours));
    EXPECT_EQ(s.keyboardHold().rfind("GNOME does not let Pindle hold the keyboard", 0), 0u)
        << s.keyboardHold();
    ASSERT_TRUE(s.enabled(Control::AskAgain)) << s.whyNot(Control::AskAgain);
    s.askAgain();
    EXPECT_EQ(s.status(), "GNOME asks again when Pindle next starts: answer Allow with the mouse.");
    EXPECT_EQ(s.keyboardHold().rfind("When Pindle next starts, GNOME asks", 0), 0u)
        << s.keyboardHold();
    EXPECT_FALSE(s.enabled(Control::AskAgain));

    // Answered while Studio was open: seen when its window comes to the front.
    desktop.answer(ours, "GRANTED");
    s.reread();
    EXPECT_EQ(s.keyboardHold().rfind("GNOME lets Pindle hold the keyboard", 0), 0u)
        << s.keyboardHold();
    EXPECT_TRUE(s.enabled(Control::AskAgain));

    // Elsewhere nothing is said of it.
    pindle::studio::Session x11(places, false, true, std::nullopt);
    EXPECT_EQ(x11.keyboardHold(), "");
    EXPECT_FALSE(x11.enabled(Control::AskAgain));
}

}  // namespace
