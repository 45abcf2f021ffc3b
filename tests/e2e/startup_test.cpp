// Start-up of the real binary: every way it can fail ends with one line on stderr, status 1 and no
// window; a store with nothing in it is no failure.
#include <gtest/gtest.h>

#include <functional>

#include "e2e/pindle_app.h"
#include "support/fixtures.h"
#include "support/keys.h"
#include "support/pictures.h"

namespace pindle_test {
namespace {

// One broken start. `prepare` runs before the program is launched and may change the work folder,
// the environment or the scratch folder. `mentions` is looked for as a plain, case-sensitive
// substring of stderr, so a file name alone is enough where the rest of the message may vary.
struct FailingStart {
    std::string name;
    std::function<void(WorkDir&, Env&, const TempDir&)> prepare;
    std::string mentions;  // the error line names this
};

// Test names say which case failed; GoogleTest would print the bytes of the struct otherwise.
void PrintTo(const FailingStart& s, std::ostream* os) { *os << s.name; }

// Cuts by whole bytes, rounding down: 1001 bytes give 500. A zip keeps its central directory at
// the end, so the half still begins like an archive but has lost its index.
std::string firstHalf(const fs::path& p) {
    std::string bytes = readText(p);
    return bytes.substr(0, bytes.size() / 2);
}

// Puts a good sounds.dat in place so that the picture store is the one thing wrong. The copy
// throws if the file is already there, so call it once per folder.
void soundsOnly(WorkDir& w) { fs::copy_file(sharedData().sounds, w / "sounds.dat"); }

// Each case after the first breaks one thing and supplies the rest in good order, so the expected
// text can only come from that fault. With both stores absent, the line has to name sounds.dat.
std::vector<FailingStart> failingStarts() {
    return {
        {"NoDataFiles", [](WorkDir&, Env&, const TempDir&) {},
         "cannot open sounds.dat: No such file or directory"},
        {"NoPictureStore", [](WorkDir& w, Env&, const TempDir&) { soundsOnly(w); },
         "cannot open imgs.dat: No such file or directory"},
        {"PictureStoreNotZip",
         [](WorkDir& w, Env&, const TempDir&) {
             soundsOnly(w);
             writeText(w / "imgs.dat", "these are not the pictures you are looking for\n");
         },
         "imgs.dat"},
        {"PictureStoreTruncated",
         [](WorkDir& w, Env&, const TempDir&) {
             soundsOnly(w);
             writeText(w / "imgs.dat", firstHalf(sharedData().pictures));
         },
         "imgs.dat"},
        {"PictureStoreEmptyFile",
         [](WorkDir& w, Env&, const TempDir&) {
             soundsOnly(w);
             writeText(w / "imgs.dat", "");
         },
         "imgs.dat"},
        {"PictureStoreEncrypted",
         [](WorkDir& w, Env&, const TempDir&) {
             soundsOnly(w);
             // Has to outlive the zipFiles call below, which reads the entry from this folder.
             TempDir t;
             writeText(t / "apple", readText(sharedData().letterTone));
             zipFiles(w / "imgs.dat", {t / "apple"}, "secret");
         },
         "imgs.dat"},
        {"SoundArchiveNotZip",
         [](WorkDir& w, Env&, const TempDir&) {
             // A zip's signatures begin with "PK", so a run of one letter has none at any offset.
             writeText(w / "sounds.dat", std::string(4096, 'x'));
             fs::copy_file(sharedData().pictures, w / "imgs.dat");
         },
         "sounds.dat"},
        {"SoundArchiveTruncated",
         [](WorkDir& w, Env&, const TempDir&) {
             writeText(w / "sounds.dat", firstHalf(sharedData().sounds));
             fs::copy_file(sharedData().pictures, w / "imgs.dat");
         },
         "sounds.dat"},
        {"SoundArchiveEmptyFile",
         [](WorkDir& w, Env&, const TempDir&) {
             writeText(w / "sounds.dat", "");
             fs::copy_file(sharedData().pictures, w / "imgs.dat");
         },
         "sounds.dat"},
        {"SoundArchiveIsFolder",
         [](WorkDir& w, Env&, const TempDir&) {
             // The name exists, so a check for existence alone passes. On Linux a folder can even
             // be opened for reading; it is the read that fails.
             fs::create_directory(w / "sounds.dat");
             fs::copy_file(sharedData().pictures, w / "imgs.dat");
         },
         "sounds.dat"},
        {"ResourceFolderUnderFile",
         [](WorkDir& w, Env& env, const TempDir& scratch) {
             w.withSharedData();
             // No folder can be made beneath a plain file, whatever rights the user has, so this
             // fails for root too. The file lives in the scratch folder, which keeps it out of the
             // listing compared later.
             fs::path file = scratch / "plain-file";
             writeText(file, "not a folder\n");
             env["XDG_CACHE_HOME"] = (file / "cache").string();
         },
         "plain-file"},
        {"DisplayUnset",
         [](WorkDir& w, Env& env, const TempDir&) {
             w.withSharedData();
             // An empty optional means no value at all, which is not the same as DISPLAY set to an
             // empty string.
             env["DISPLAY"] = std::nullopt;
         },
         "display"},
        {"DisplayDead",
         [](WorkDir& w, Env& env, const TempDir&) {
             w.withSharedData();
             // Well formed as a display name, so the failure comes from connecting and not from
             // parsing.
             env["DISPLAY"] = ":4242";
         },
         "display"},
        {"NoAudioDevice",
         [](WorkDir& w, Env& env, const TempDir&) {
             w.withSharedData();
             env["SDL_AUDIODRIVER"] = "nonexistent";
         },
         "audio"},
    };
}

class FailingStartTest : public E2eTest, public ::testing::WithParamInterface<FailingStart> {};

TEST_P(FailingStartTest, OneLineStatusOneNoWindowNothingWritten) {
    WorkDir work;
    TempDir scratch;  // outside the working folder, whose listing must not change
    Env env;
    GetParam().prepare(work, env, scratch);
    // Taken after `prepare`, so the case's own files belong to the baseline and only what the
    // program adds or removes shows.
    std::string before = listing(work.path());

    // Must exist before the program starts, or a window mapped at once could be missed.
    MapWatcher watcher;
    PindleApp app(work.path(), env);
    std::optional<int> status;
    // Watch for the window all the while it runs: a window that flashes up is a fault too.
    waitUntil(
        [&] {
            // Called for what it records; the result is not needed here, since `seen()` is checked
            // at the end.
            watcher.sawMap();
            status = app.process().status();
            return !app.process().running();
        },
        10s, 5ms);
    // Read again because the poll asks for the status before it asks whether the process runs. A
    // process ending between the two stops the loop with `status` still empty.
    status = app.process().status();
    ASSERT_TRUE(status) << "still running after " << hangBound(10s).count()
                        << " ms; stderr: " << app.process().err();
    // One last look, for a window mapped after the final poll but before the process ended.
    watcher.sawMap();

    EXPECT_EQ(*status, 1) << describeStatus(*status);
    std::string err = app.process().err();
    // Counts newlines, so a message without its final newline fails with 0 just as a second line
    // fails with 2.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "stderr: " << err;
    // Searching backwards from position 0 can match only at the very start, so the result is 0 or
    // npos.
    EXPECT_EQ(err.rfind("Pindle: ", 0), 0u) << "stderr: " << err;
    EXPECT_NE(err.find(GetParam().mentions), std::string::npos)
        << "stderr should name " << GetParam().mentions << ": " << err;
    EXPECT_EQ(app.process().out(), "");
    // GoogleTest evaluates the streamed message only on failure, so `front()` is not called on an
    // empty list.
    EXPECT_TRUE(watcher.seen().empty()) << watcher.seen().front();
    EXPECT_EQ(listing(work.path()), before);
}

// The watcher behind "no window" above does see a window when there is one.
TEST_F(E2eTest, MapWatcherSeesTheWindowOfAStartThatWorks) {
    WorkDir work;
    work.withSharedData();
    MapWatcher watcher;
    PindleApp app(work.path());
    EXPECT_TRUE(waitUntil([&] { return watcher.sawMap(); }, 10s));
    ASSERT_NE(app.waitForWindow(), 0u);
    pressKey("Escape");
    EXPECT_TRUE(app.waitForExit(10s));
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so a new
// case's `name` must keep to that.
INSTANTIATE_TEST_SUITE_P(Startup, FailingStartTest, ::testing::ValuesIn(failingStarts()),
                         [](const auto& info) { return info.param.name; });

struct AcceptedStart {
    std::string name;
    std::function<void(WorkDir&)> prepare;
};

// Both stores are readable zips in each case; what varies is whether they hold the entries the
// program looks for.
std::vector<AcceptedStart> acceptedStarts() {
    return {
        {"SharedData", [](WorkDir& w) { w.withSharedData(); }},
        {"PictureStoreWithNoEntries",
         [](WorkDir& w) {
             fs::copy_file(sharedData().sounds, w / "sounds.dat");
             // An archive with zero entries is still a valid zip, unlike the zero-byte file of
             // PictureStoreEmptyFile, which has to fail.
             makeEmptyZip(w / "imgs.dat");
         }},
        {"SoundArchiveWithNoEntries",
         [](WorkDir& w) {
             makeEmptyZip(w / "sounds.dat");
             fs::copy_file(sharedData().pictures, w / "imgs.dat");
         }},
        {"PictureStoreWithOtherEntriesOnly",
         [](WorkDir& w) {
             fs::copy_file(sharedData().sounds, w / "sounds.dat");
             TempDir t;
             makePicture(t / "teapot", 10, 10, kRed);
             zipFiles(w / "imgs.dat", {t / "teapot"});
         }},
    };
}

void PrintTo(const AcceptedStart& s, std::ostream* os) { *os << s.name; }

class AcceptedStartTest : public E2eTest, public ::testing::WithParamInterface<AcceptedStart> {};

TEST_P(AcceptedStartTest, WindowComesUpAndEscapeEndsWithStatusZero) {
    WorkDir work;
    GetParam().prepare(work);
    std::string before = listing(work.path());

    PindleApp app(work.path());
    Window w = app.waitForWindow();
    ASSERT_NE(w, 0u);
    // Printed for information only; no limit is checked here.
    std::cout << "[ measured ] window up, maximised and active " << msSince(app.started())
              << " ms after the start\n";
    // Compared once while the window is up and once after the exit, so a failure tells which phase
    // wrote.
    EXPECT_EQ(listing(work.path()), before) << "start-up wrote into the working folder";

    pressKey("Escape");
    // Empty if the program outlasts the wait, hence the assertion before it is dereferenced.
    std::optional<int> status = app.waitForExit(10s);
    ASSERT_TRUE(status) << "Escape did not end the program";
    EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app.process().err();
    EXPECT_EQ(app.process().out(), "");
    EXPECT_EQ(listing(work.path()), before) << "shutdown wrote into the working folder";
}

INSTANTIATE_TEST_SUITE_P(Startup, AcceptedStartTest, ::testing::ValuesIn(acceptedStarts()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pindle_test
