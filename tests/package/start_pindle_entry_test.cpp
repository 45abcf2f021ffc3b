// The desktop file ./start-pindle writes for the Pindle of its clone, whatever the clone's folder
// is called: the entry passes desktop-file-validate and its Exec line, read as GLib reads it,
// runs that clone's start-pindle, not a sibling's; a name no entry can hold gets none, and one
// line says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "package/installed.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace pindle_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class StartPindleEntry : public ::testing::Test {
  protected:
    // A clone in `name` whose start-pindle gets as far as its desktop file: the packages' check
    // after it ends the run.
    fs::path clone(const std::string& name) {
        const fs::path folder = dir / "clones" / name;
        fs::create_directories(folder / "scripts");
        fs::copy_file(PINDLE_SOURCE_DIR "/start-pindle", folder / "start-pindle");
        writeText(folder / "scripts/install-deps", "#!/bin/sh\nexit 3\n");
        fs::permissions(folder / "scripts/install-deps", fs::perms::owner_all);
        return folder;
    }

    // Runs the clone's start-pindle with applications under `share`; its error output.
    std::string start(const fs::path& folder, const fs::path& share) {
        const RunResult r =
            run({{(folder / "start-pindle").string()},
                 dir.str(),
                 {{"DISPLAY", ":0"}, {"HOME", dir.str()}, {"XDG_DATA_HOME", share.string()}}});
        EXPECT_EQ(r.status, 3) << r.err;
        return r.err;
    }

    // A start-pindle in `folder` that only says which one ran.
    void standIn(const fs::path& folder) {
        writeText(folder / "start-pindle",
                  "#!/bin/sh\nprintf '%s\\n' \"$0\" >>'" + (dir / "ran").string() + "'\n");
        fs::permissions(folder / "start-pindle", fs::perms::owner_all);
    }

    std::vector<std::string> ran() const {
        return fs::exists(dir / "ran") ? lines(readText(dir / "ran")) : std::vector<std::string>{};
    }

    TempDir dir;
};

TEST_F(StartPindleEntry, RunsThisClonesStartPindleWhateverItsFolderIsCalled) {
    // A sibling that a %f read as a field code would leave: "run%f" without it.
    fs::create_directories(dir / "clones/run");
    standIn(dir / "clones/run");
    const char* names[] = {"run%f", "my clone's \"copy\"",
                           "odd $HOME `id` back\\slash \\\" %u; & <x>"};
    int n = 0;
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        const fs::path folder = clone(name);
        const fs::path share = dir / ("share" + std::to_string(++n));
        const std::string said = start(folder, share);
        const fs::path entry = share / "applications/com.quorvane.pindle.Devel.desktop";
        ASSERT_TRUE(fs::is_regular_file(entry)) << said;
        EXPECT_EQ(desktopEntryProblems(entry), "") << readText(entry);
        EXPECT_EQ(said.find("no desktop file"), std::string::npos) << said;
        standIn(folder);

        fs::remove(dir / "ran");
        run({{"/usr/bin/python3", PINDLE_DESKTOP_EXEC_PY, entry.string()}});
        EXPECT_EQ(ran(), std::vector<std::string>{(folder / "start-pindle").string()})
            << readText(entry);
        // GLib's own launcher, where it takes the entry: it looks for the program before it reads
        // %% as %, so it passes over one whose folder holds a %.
        if (name.find('%') != std::string::npos) {
            EXPECT_NE(said.find("GNOME will ask to allow this Pindle at every start"),
                      std::string::npos)
                << said;
            continue;
        }
        fs::remove(dir / "ran");
        const RunResult launched = run({{"gio", "launch", entry.string()}});
        EXPECT_EQ(launched.status, 0) << launched.err;
        EXPECT_TRUE(waitUntil([&] { return !ran().empty(); }, 10s, 20ms));
        EXPECT_EQ(ran(), std::vector<std::string>{(folder / "start-pindle").string()});
    }
}

TEST_F(StartPindleEntry, WritesNoneForANameAnEntryCannotHold) {
    const char* names[] = {"two\nlines", "escape\x1b[2J", "latin1 \xe9"};
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        const std::string said = start(clone(name), dir / "share");
        EXPECT_FALSE(fs::exists(dir / "share/applications")) << said;
        std::vector<std::string> told;
        for (const std::string& line : lines(said))
            if (line != "start-pindle: checking the Debian packages it needs") told.push_back(line);
        ASSERT_EQ(told.size(), 1u) << said;
        EXPECT_EQ(
            told[0].rfind("start-pindle: no desktop file for this Pindle: its folder's name (", 0),
            0u)
            << told[0];
    }
}

}  // namespace
}  // namespace pindle_test
