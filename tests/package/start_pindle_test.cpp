// ./start-pindle as a parent runs it, on a data folder whose own/ holds the parent's recordings and
// pictures: every start, and one after the recipe changed, leaves own/ as it was and Pindle plays
// and shows the parent's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "data/zip.h"
#include "pindle_settings.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x11.h"

namespace pindle_test {
namespace {

// Maps each path below `folder` to its bytes, and a subfolder to "/", so comparing two of these
// maps shows a file or folder added, removed, renamed or rewritten. Timestamps and modes are not
// compared.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files[fs::relative(e.path(), folder)] = e.is_regular_file() ? readText(e.path()) : "/";
    return files;
}

// The Ogg file Pindle plays for `name`.
std::string played(const fs::path& data, const std::string& name) {
    // Two archives deep: for "a", sounds.dat holds a.dat, itself a zip that is opened from memory
    // and holds a.ogg. Each layer has its own password.
    const auto outer = pindle::data::ZipArchive::openFile(data / "sounds.dat");
    return pindle::data::ZipArchive::openBuffer(
               outer.read(name + ".dat", pindle_settings::soundArchivePassword), name)
        .read(name + ".ogg", pindle_settings::innerArchivePassword);
}

// Pictures lie one layer deep, under the bare word without an extension, and are read with no
// password.
std::string shown(const fs::path& data, const std::string& word) {
    return pindle::data::ZipArchive::openFile(data / "imgs.dat").read(word, nullptr);
}

// A parent's own recording for A, as a sound recorder saves it.
void recordA(const fs::path& data) {
    fs::create_directories(data / "own/sounds");
    // One second of a 660 Hz tone, mono, 16 bits; sox does not make the folder it writes to, hence
    // the line above.
    runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                (data / "own/sounds/a.wav").string(), "synth", "1", "sine", "660"});
}

TEST(StartPindle, LeavesTheParentsOwnFilesAloneAndUsesThemOnEveryStart) {
    XConnection x;
    ASSERT_TRUE(x.hasWindowManager()) << "run under tests/support/with-display";
    TempDir dir("start-pindle");
    const fs::path data = dir / "data";
    fs::create_directories(data / "own/pictures");
    recordA(data);
    runChecked(
        {"convert", "-size", "300x200", "xc:orange", (data / "own/pictures/apple.png").string()});
    const auto own = contents(data / "own");
    const fs::path defaults = fs::path(PINDLE_BUILD_DIR) / "default-data";

    const auto start = [&](const std::string& when) {
        SCOPED_TRACE(when);
        ProcessOptions options;
        options.argv = {PINDLE_SOURCE_DIR "/start-pindle"};
        options.env = {{"PINDLE_DATA_DIR", data.string()},
                       {"PINDLE_BUILD_DIR", PINDLE_BUILD_DIR},
                       {"SDL_AUDIODRIVER", "dummy"},
                       {"XDG_DATA_HOME", (dir / "share").string()},
                       {"XDG_CACHE_HOME", (dir / "cache").string()}};
        Process p(options);
        Window w = 0;
        waitUntil([&] { return (w = x.findWindow("Pindle. By Quorvane.")) != 0 || !p.running(); },
                  300s, 100ms);
        ASSERT_NE(w, 0u) << p.err();
        x.requestClose(w);
        const std::optional<int> status = p.wait(30s);
        ASSERT_TRUE(status) << "Pindle did not end on a close request";
        EXPECT_EQ(*status, 0) << p.err();
        for (const char* line :
             {"start-pindle: building Pindle and pindle-pack", "start-pindle: starting Pindle",
              "a.wav: the letter a", "apple.png: the picture for a (apple)"})
            EXPECT_NE(p.err().find(line) + p.out().find(line), 2 * std::string::npos)
                << line << " missing from\n"
                << p.out() << p.err();

        EXPECT_EQ(contents(data / "own"), own) << "own/ changed";
        // Its own desktop file, so GNOME knows this Pindle and remembers the parent's answer.
        const auto apps = contents(dir / "share/applications");
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_EQ(apps.begin()->first, "com.quorvane.pindle.Devel.desktop");
        for (const char* line :
             {"\nExec=\"" PINDLE_SOURCE_DIR "/start-pindle\"\n", "\nNoDisplay=true\n"})
            EXPECT_NE(apps.begin()->second.find(line), std::string::npos) << apps.begin()->second;
        EXPECT_NE(played(data, "a"), readText(defaults / "sounds/a.ogg")) << "A plays the default";
        EXPECT_EQ(played(data, "b"), readText(defaults / "sounds/b.ogg"));
        EXPECT_NE(shown(data, "apple"), readText(defaults / "pictures/apple.jpg"));
    };
    start("first start");
    start("second start");

    // A newer recipe and a newer pindle-pack used to make the whole data folder again.
    const fs::path recipe = PINDLE_SOURCE_DIR "/tools/default-data/languages/en.txt";
    const auto recipeTime = fs::last_write_time(recipe);
    const fs::path packer = fs::path(PINDLE_BUILD_DIR) / "tools/pindle-pack/pindle-pack";
    const auto packerTime = fs::last_write_time(packer);
    fs::last_write_time(recipe, fs::file_time_type::clock::now());
    fs::last_write_time(packer, fs::file_time_type::clock::now());
    start("after the recipe and pindle-pack changed");
    // The developer's tree as it was.
    fs::last_write_time(recipe, recipeTime);
    fs::last_write_time(packer, packerTime);
}

TEST(StartPindle, WithStudioOpensPindleStudioOnTheDataFolder) {
    XConnection x;
    ASSERT_TRUE(x.hasWindowManager()) << "run under tests/support/with-display";
    TempDir dir("start-pindle");
    const fs::path data = dir / "data";
    // Also creates own/, which contents() needs to exist on the next line.
    recordA(data);
    const auto own = contents(data / "own");
    ProcessOptions options;
    options.argv = {PINDLE_SOURCE_DIR "/start-pindle", "--studio"};
    // The memory backend keeps any GSettings change inside the process, away from the settings of
    // the user running the test.
    options.env = {{"PINDLE_DATA_DIR", data.string()},
                   {"PINDLE_BUILD_DIR", PINDLE_BUILD_DIR},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"GSETTINGS_BACKEND", "memory"},
                   {"XDG_DATA_HOME", (dir / "share").string()},
                   {"XDG_CACHE_HOME", (dir / "cache").string()}};
    Process p(options);
    Window w = 0;
    waitUntil([&] { return (w = x.findWindow("Pindle Studio")) != 0 || !p.running(); }, 300s,
              100ms);
    ASSERT_NE(w, 0u) << p.err();
    // The data folder is made before Studio starts, so Pindle is ready to be started from it.
    EXPECT_NE(played(data, "a"),
              readText(fs::path(PINDLE_BUILD_DIR) / "default-data/sounds/a.ogg"));
    EXPECT_TRUE(fs::exists(data / "imgs.dat"));
    x.requestClose(w);
    const std::optional<int> status = p.wait(30s);
    ASSERT_TRUE(status) << "Studio did not end on a close request";
    EXPECT_EQ(*status, 0) << p.err();
    EXPECT_NE(p.err().find("start-pindle: starting Pindle Studio"), std::string::npos) << p.err();
    EXPECT_EQ(contents(data / "own"), own) << "own/ changed";
}

}  // namespace
}  // namespace pindle_test
