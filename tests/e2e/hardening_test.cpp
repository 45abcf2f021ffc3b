// What the damaged-data table cannot show: a Pindle started without its standard descriptors, two
// of them sharing one resource folder, and the Windows key as the X server really sends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "e2e/pindle_app.h"
#include "support/fixtures.h"
#include "support/keys.h"

namespace pindle_test {
namespace {

class HardeningTest : public E2eTest {
  protected:
    WorkDir work;
    void SetUp() override {
        E2eTest::SetUp();
        work.withSharedData();
    }
};

// Started from a menu or a service, Pindle may find standard output or error closed. The display
// connection must not take that number: a digit's lines, or an error line, would go into it.
TEST_F(HardeningTest, ClosedStandardOutputOrErrorNeitherHangsNorBreaks) {
    for (const char* closing : {">&-", "2>&-", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(closing);
        PindleApp app(work.path(), {}, {"/bin/sh", "-c", std::string("exec \"$0\" ") + closing});
        ASSERT_NE(app.waitForWindow(15s), 0u);
        // A digit writes two lines; a letter whose sound file cannot be replaced, an error line.
        pressKeys({"1", "2"});
        ASSERT_TRUE(app.waitForFile("2.ogg", fs::file_time_type::min(), 10s));
        fs::create_directory(app.resourceFile("a.ogg"));
        pressKey("a");
        ASSERT_TRUE(app.waitForFile("apple.jpg", fs::file_time_type::min(), 10s));
        pressKey("b");
        ASSERT_TRUE(app.waitForFile("b.ogg", fs::file_time_type::min(), 10s))
            << "the letter after the error was not served";
        pressKey("Escape");
        std::optional<int> status = app.waitForExit(10s);
        ASSERT_TRUE(status) << "still running after Escape";
        EXPECT_EQ(*status, 0) << describeStatus(*status);
    }
}

// wxGTK reports Super_L as Alt; its raw key symbol makes it the Windows key it is.
TEST_F(HardeningTest, LeftWindowsKeySpeaksWindows) {
    PindleApp app(work.path());
    ASSERT_NE(app.waitForWindow(15s), 0u);
    KeyboardReset reset;
    pressKey("Super_L");
    EXPECT_TRUE(app.waitForFile("windows.ogg", fs::file_time_type::min(), 10s))
        << "stderr: " << app.process().err();
    EXPECT_FALSE(fs::exists(app.resourceFile("alt.ogg")));
    EXPECT_EQ(app.process().err(), "");
}

// Stopped while keys pour in, Pindle ends between two of them: no temporary file stays behind.
TEST_F(HardeningTest, SignalsMidBurstLeaveNoTemporaryFile) {
    KeyboardReset reset;  // the typing is cut off, maybe with a key down
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        PindleApp app(work.path());
        ASSERT_NE(app.waitForWindow(15s), 0u);
        std::vector<std::string> argv{"xdotool", "key", "--delay", "1"};
        for (int i = 0; i < 100; ++i)
            for (const char* k : {"a", "b", "1", "space"}) argv.push_back(k);
        Process typing(ProcessOptions{argv, {}, {}});
        ASSERT_TRUE(app.waitForFile("b.ogg", fs::file_time_type::min(), 10s));
        app.process().signal(sig);
        std::optional<int> status = app.waitForExit(10s);
        ASSERT_TRUE(status) << "still running after the signal";
        EXPECT_EQ(*status, -sig) << describeStatus(*status);
        typing.kill();
        for (const auto& f : fs::directory_iterator(app.resourceFolder()))
            EXPECT_NE(f.path().filename().string()[0], '.') << "left behind: " << f.path();
    }
}

std::vector<std::string> burst() {
    std::vector<std::string> keys;
    for (int round = 0; round < 8; ++round)
        for (const char* k : {"a", "b", "c", "1", "w", "a", "space", "z", "i", "2"})
            keys.push_back(k);
    return keys;
}

std::string joined(const std::vector<std::string>& keys) {
    std::string s;
    for (const auto& k : keys) s += " " + k;
    return s;
}

// Two Pindles on one resource folder, each on a display of its own so both take keys at once:
// every key of both is served, and every file in the folder is whole.
TEST_F(HardeningTest, TwoInstancesShareTheResourceFolder) {
    TempDir cache("pindle-shared-cache");
    const std::vector<std::string> keys = burst();
    // The second one: its own display (with-display makes one when DISPLAY is unset), its own
    // xdotool, the same cache folder.
    const std::string script =
        "export XDG_CACHE_HOME=\"$SHARED_CACHE\"\n"
        "\"$PINDLE\" & pid=$!\n"
        "for i in $(seq 300); do\n"
        "  w=$(xdotool search --name 'Pindle. By Quorvane.' 2>/dev/null) && "
        "[ \"$(xdotool getactivewindow 2>/dev/null)\" = \"$w\" ] && break\n"
        "  sleep 0.1\n"
        "done\n"
        "xdotool key --delay 12" +
        joined(keys) +
        "\n"
        "sleep 2; xdotool key Escape; wait $pid\n";
    Process second(
        ProcessOptions{{fs::absolute(PINDLE_WITH_DISPLAY).string(), "/bin/sh", "-c", script},
                       work.str(),
                       {{"DISPLAY", std::nullopt},
                        {"SHARED_CACHE", cache.str()},
                        {"PINDLE", PINDLE_BINARY},
                        {"SDL_AUDIODRIVER", "dummy"}}});

    PindleApp first(work.path(), {{"XDG_CACHE_HOME", cache.str()}});
    ASSERT_NE(first.waitForWindow(15s), 0u);
    pressKeys(keys);
    ASSERT_TRUE(first.waitForFile("2.ogg", fs::file_time_type::min(), 10s));
    std::optional<int> secondStatus = second.wait(60s);
    pressKey("Escape");
    std::optional<int> firstStatus = first.waitForExit(10s);

    ASSERT_TRUE(secondStatus) << "the second one did not end; output: " << second.err();
    EXPECT_EQ(*secondStatus, 0) << describeStatus(*secondStatus) << ": " << second.err();
    ASSERT_TRUE(firstStatus);
    EXPECT_EQ(*firstStatus, 0);
    EXPECT_EQ(first.process().err(), "");
    EXPECT_EQ(second.err(), "");
    // Both spoke every digit: eight rounds of two digits, two lines each.
    auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    EXPECT_EQ(lines(first.process().out()), 32);
    EXPECT_EQ(lines(second.out()), 32);

    const SharedData& d = sharedData();
    int compared = 0;
    for (const auto& f : fs::directory_iterator(first.resourceFolder())) {
        const std::string name = f.path().filename().string();
        EXPECT_NE(name[0], '.') << "a temporary file was left: " << name;
        fs::path source;
        if (f.path().extension() == ".ogg" && name != "zz10.ogg")
            source = d.soundFolder / name;
        else if (f.path().extension() == ".jpg")
            for (const char* ext : {".png", ".jpg"})
                if (fs::exists(d.pictureFolder / (f.path().stem().string() + ext)))
                    source = d.pictureFolder / (f.path().stem().string() + ext);
        if (source.empty()) continue;
        EXPECT_EQ(readText(f.path()), readText(source)) << name << " is not its source";
        ++compared;
    }
    EXPECT_GE(compared, 10);
}

// The resource folder swapped for a link while Pindle runs: every scratch file still goes into
// the folder it checked at start (moved aside here), none through the link. That folder removed,
// each key says one line.
TEST_F(HardeningTest, ALinkSwappedForTheResourceFolderIsNeverWrittenThrough) {
    PindleApp app(work.path());
    ASSERT_NE(app.waitForWindow(15s), 0u);
    pressKey("a");
    ASSERT_TRUE(app.waitForFile("apple.jpg", fs::file_time_type::min(), 10s));
    ASSERT_TRUE(app.waitForFile("a.ogg", fs::file_time_type::min(), 10s));

    TempDir outside("pindle-outside");
    const fs::path checked = app.resourceFolder().string() + ".moved";
    fs::rename(app.resourceFolder(), checked);
    fs::create_directory_symlink(outside.path(), app.resourceFolder());

    pressKeys({"4", "b"});
    ASSERT_TRUE(waitUntil(
        [&] { return fs::exists(checked / "butterfly.jpg") && fs::exists(checked / "b.ogg"); },
        10s))
        << "stderr: " << app.process().err() << "\nfolder:\n"
        << listing(checked);
    EXPECT_TRUE(fs::exists(checked / "4.ogg"));
    EXPECT_EQ(listing(outside.path()), "") << "written through the link";
    EXPECT_EQ(app.process().err(), "");

    fs::remove_all(checked);
    pressKeys({"c", "1"});
    auto lines = [&] {
        const std::string err = app.process().err();
        return std::count(err.begin(), err.end(), '\n');
    };
    EXPECT_TRUE(waitUntil([&] { return lines() >= 2; }, 10s)) << app.process().err();
    pressKey("Escape");
    std::optional<int> status = app.waitForExit(10s);
    ASSERT_TRUE(status) << "still running after Escape";
    EXPECT_EQ(*status, 0) << describeStatus(*status);
    const std::string folder = app.resourceFolder().string();
    // One line a key, whatever failed in it: c's sound, then its picture.
    EXPECT_EQ(app.process().err(), "Pindle: key c: cannot write " + folder +
                                       "/zz10.ogg: No such file or directory; cannot write " +
                                       folder +
                                       "/cow.jpg: No such file or directory\n"
                                       "Pindle: key 1: cannot write " +
                                       folder + "/zz10.ogg: No such file or directory\n");
    EXPECT_EQ(listing(outside.path()), "");
}

}  // namespace
}  // namespace pindle_test
