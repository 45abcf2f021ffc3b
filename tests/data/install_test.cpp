// cmake --install of this build into a scratch prefix: every file lands where the desktop entry
// says, the default set is the one that was made, and the entries pass desktop-file-validate.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "data/installed.h"
#include "data/zip.h"
#include "pindle_settings.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x11.h"

namespace {

namespace fs = std::filesystem;
using pindle_test::desktopEntry;
using pindle_test::executable;
using pindle_test::names;
using pindle_test::readText;

struct Installed {
    pindle_test::RunResult result;
    fs::path root;  // where the files are: DESTDIR + prefix
};

Installed install(const std::string& prefix, const std::string& destdir) {
    pindle_test::ProcessOptions options;
    options.argv = {CMAKE_COMMAND, "--install", PINDLE_BUILD_DIR, "--prefix", prefix};
    options.env["DESTDIR"] = destdir.empty() ? std::nullopt : std::optional(destdir);
    Installed installed{pindle_test::run(options, std::chrono::seconds(120)), {}};
    installed.root = destdir.empty() ? fs::path(prefix) : fs::path(destdir + prefix);
    return installed;
}

void expectEveryFile(const fs::path& root) {
    // The bin folder holds the commands people type; the program and its library are private.
    EXPECT_EQ(names(root / BINDIR),
              (std::vector<std::string>{"pindle", "pindle-pack", "pindle-studio"}));
    for (const std::string& name : names(root / BINDIR))
        EXPECT_TRUE(executable(root / BINDIR / name));
    EXPECT_TRUE(executable(root / PINDLE_INSTALL_PROGRAMDIR / "Pindle"));
    EXPECT_TRUE(fs::is_regular_file(root / PINDLE_INSTALL_PROGRAMDIR / "libvantor.so"));
    EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "applications/com.quorvane.pindle.desktop"));
    EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "applications/com.quorvane.pindle.studio.desktop"));
    for (const char* name : {"pindle", "pindle-studio"}) {
        EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "icons/hicolor/scalable/apps" /
                                        (std::string(name) + ".svg")));
        EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "icons/hicolor/48x48/apps" /
                                        (std::string(name) + ".png")));
        EXPECT_TRUE(fs::is_regular_file(root / MANDIR / "man1" / (std::string(name) + ".1")));
    }
    EXPECT_TRUE(fs::is_regular_file(root / MANDIR / "man1/pindle-pack.1"));
    EXPECT_EQ(names(root / DATADIR / "metainfo"),
              (std::vector<std::string>{"com.quorvane.pindle.metainfo.xml",
                                        "com.quorvane.pindle.studio.metainfo.xml"}));
    for (const char* folder : {"sounds", "pictures"}) {
        const fs::path installed = root / PINDLE_INSTALL_DEFAULTDIR / folder;
        const fs::path made = fs::path(PINDLE_DEFAULT_SET_DIR) / folder;
        ASSERT_EQ(names(installed), names(made)) << installed;
        for (const std::string& name : names(made)) {
            EXPECT_TRUE(readText(installed / name) == readText(made / name)) << installed / name;
            EXPECT_NE(fs::status(installed / name).permissions() & fs::perms::others_read,
                      fs::perms::none)
                << installed / name << " is not for everyone to read";
        }
    }
    EXPECT_EQ(names(root / PINDLE_INSTALL_DEFAULTDIR / "sounds").size(), 103u);
    EXPECT_EQ(names(root / PINDLE_INSTALL_DEFAULTDIR / "pictures").size(), 26u);
}

TEST(Install, PutsEveryFileUnderThePrefix) {
    pindle_test::TempDir dir("pindle-install");
    const std::string prefix = (dir / "prefix").string();
    const Installed installed = install(prefix, "");
    ASSERT_EQ(installed.result.status, 0) << installed.result.err;
    expectEveryFile(installed.root);

    const fs::path entry = installed.root / DATADIR / "applications/com.quorvane.pindle.desktop";
    const fs::path studio = installed.root / DATADIR / "applications/com.quorvane.pindle.studio.desktop";
    for (const fs::path& e : {entry, studio}) {
        EXPECT_EQ(pindle_test::desktopEntryProblems(e), "") << e;
    }
    const auto studioKeys = desktopEntry(studio);
    EXPECT_EQ(studioKeys.at("Name"), "Pindle Studio");
    EXPECT_EQ(studioKeys.at("Exec"), (fs::path(prefix) / BINDIR / "pindle-studio").string());

    // The launcher, which makes the user's data folder and starts Pindle in it.
    const auto keys = desktopEntry(entry);
    ASSERT_TRUE(keys.contains("Exec"));
    EXPECT_EQ(keys.at("Exec"), (fs::path(prefix) / BINDIR / "pindle").string());
    EXPECT_TRUE(executable(keys.at("Exec")));
    EXPECT_EQ(keys.at("Icon"), "pindle");
}

// A package is staged under DESTDIR and unpacked at the prefix: the entry must name the prefix.
TEST(Install, StagedUnderDestdirNamesTheFinalPlaces) {
    pindle_test::TempDir dir("pindle-install");
    const std::string stage = (dir / "stage").string();
    const Installed installed = install("/opt/pindle", stage);
    ASSERT_EQ(installed.result.status, 0) << installed.result.err;
    expectEveryFile(installed.root);
    EXPECT_FALSE(fs::exists("/opt/pindle/" DATADIR "/applications/com.quorvane.pindle.desktop"));

    const auto keys = desktopEntry(installed.root / DATADIR / "applications/com.quorvane.pindle.desktop");
    EXPECT_EQ(keys.at("Exec"), "/opt/pindle/" BINDIR "/pindle");
    EXPECT_EQ(
        desktopEntry(installed.root / DATADIR / "applications/com.quorvane.pindle.studio.desktop").at("Exec"),
        "/opt/pindle/" BINDIR "/pindle-studio");
}

// The launcher of an installed Pindle, as the menu runs it: the user's data folder made from the
// installed defaults with own/ laid over, Pindle started in it; a failure shown on the screen.
class Launcher : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new pindle_test::TempDir("pindle-launcher");
        const Installed installed = install((dir_->path() / "prefix").string(), "");
        ASSERT_EQ(installed.result.status, 0) << installed.result.err;
    }
    static void TearDownTestSuite() { delete dir_; }

    void SetUp() override { ASSERT_TRUE(x.hasWindowManager()) << "run under with-display"; }

    // `env` changes the launch's environment further; it starts in the scratch folder.
    std::unique_ptr<pindle_test::Process> launch(const std::string& audioDriver,
                                                 const pindle_test::Env& env = {}) {
        pindle_test::ProcessOptions options;
        options.argv = {(dir_->path() / "prefix" / BINDIR / "pindle").string()};
        options.cwd = scratch.path();
        options.env = {{"PINDLE_DATA_DIR", data.string()},
                       {"SDL_AUDIODRIVER", audioDriver},
                       {"XDG_CACHE_HOME", (scratch / "cache").string()},
                       {"TMPDIR", tmp.string()}};
        for (const auto& [name, value] : env) options.env[name] = value;
        return std::make_unique<pindle_test::Process>(options);
    }

    // Waits for a window titled `title`; 0 when the process ends first or it takes too long.
    pindle_test::Window waitForWindow(pindle_test::Process& p, const std::string& title) {
        pindle_test::Window w = 0;
        pindle_test::waitUntil([&] { return (w = x.findWindow(title)) != 0 || !p.running(); },
                               std::chrono::seconds(60), std::chrono::milliseconds(50));
        return w;
    }

    static pindle_test::TempDir* dir_;
    pindle_test::XConnection x;
    pindle_test::TempDir scratch{"pindle-launcher-run"};
    fs::path data = scratch / "data";
    fs::path tmp = [this] {
        fs::create_directory(scratch / "tmp");
        return scratch / "tmp";
    }();
};
pindle_test::TempDir* Launcher::dir_ = nullptr;

TEST_F(Launcher, StartsPindleOnTheInstalledDefaultsWithOwnFilesLaidOver) {
    fs::create_directories(data / "own/sounds");
    pindle_test::runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                             (data / "own/sounds/a.wav").string(), "synth", "1", "sine", "660"});
    const std::string own = readText(data / "own/sounds/a.wav");

    auto p = launch("dummy");
    const pindle_test::Window w = waitForWindow(*p, "Pindle. By Quorvane.");
    ASSERT_NE(w, 0u) << p->err();
    x.requestClose(w);
    const std::optional<int> status = p->wait(std::chrono::seconds(30));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << p->err();
    EXPECT_NE(p->out().find("a.wav: the letter a"), std::string::npos) << p->out();

    const fs::path defaults = dir_->path() / "prefix" / PINDLE_INSTALL_DEFAULTDIR / "sounds";
    const auto outer = vantor::ZipArchive::openFile((data / "sounds.dat").string());
    const auto played = [&](const std::string& name) {
        return vantor::ZipArchive::openBuffer(
                   outer.read(name + ".dat", pindle_settings::soundArchivePassword), name)
            .read(name + ".ogg", pindle_settings::innerArchivePassword);
    };
    EXPECT_NE(played("a"), readText(defaults / "a.ogg"));
    EXPECT_EQ(played("b"), readText(defaults / "b.ogg"));
    EXPECT_EQ(readText(data / "own/sounds/a.wav"), own);
}

// Started from the menu there is no terminal: Pindle's one line must reach the screen.
TEST_F(Launcher, ShowsWhyPindleCouldNotStartInADialog) {
    auto p = launch("no-such-driver");
    const pindle_test::Window dialog = waitForWindow(*p, "Pindle");
    ASSERT_NE(dialog, 0u) << "no dialog; the launcher said: " << p->err();
    EXPECT_NE(p->err().find("Pindle: cannot open the audio output"), std::string::npos) << p->err();
    EXPECT_TRUE(p->running()) << "the launcher waits for the dialog to be closed";
    x.requestClose(dialog);
    const std::optional<int> status = p->wait(std::chrono::seconds(30));
    ASSERT_TRUE(status) << "the launcher did not end when its dialog was closed";
    EXPECT_EQ(*status, 1);
}

// An environment a menu or a terminal may well give: a data folder or home that reads like an
// option, a relative home. Pindle starts normally on a data folder that is a full path, and the
// launcher leaves nothing in the temporary folder.
TEST_F(Launcher, StartsWhateverTheEnvironmentLooksLike) {
    const std::optional<std::string> unset;
    const struct {
        const char* label;
        pindle_test::Env env;
        fs::path data;  // where the data files are made
    } cases[] = {
        {"PINDLE_DATA_DIR=-n", {{"PINDLE_DATA_DIR", "-n"}}, scratch / "-n"},
        {"HOME=-dash",
         {{"PINDLE_DATA_DIR", unset},
          {"HOME", "-dash"},
          {"XDG_DATA_HOME", (scratch / "share").string()}},
         scratch / "share/pindle"},
        {"HOME=relhome",
         {{"PINDLE_DATA_DIR", unset},
          {"HOME", "relhome"},
          {"XDG_DATA_HOME", (scratch / "share").string()}},
         scratch / "share/pindle"},
    };
    for (const auto& c : cases) {
        auto p = launch("dummy", c.env);
        const pindle_test::Window w = waitForWindow(*p, "Pindle. By Quorvane.");
        ASSERT_NE(w, 0u) << c.label << ": " << p->err();
        x.requestClose(w);
        const std::optional<int> status = p->wait(std::chrono::seconds(30));
        ASSERT_TRUE(status) << c.label;
        EXPECT_EQ(*status, 0) << c.label << ": " << p->err();
        EXPECT_TRUE(fs::is_regular_file(c.data / "sounds.dat")) << c.label;
        EXPECT_TRUE(fs::is_empty(tmp)) << c.label;
        // Nothing made relative to a home that is not a full path.
        for (const fs::path& folder : {c.data, scratch.path()})
            for (const char* home : {"relhome", "-dash"})
                EXPECT_FALSE(fs::exists(folder / home)) << c.label << ": " << folder / home;
    }
}

// Ended by a signal (a logout, a kill) while Pindle runs: no temporary file of the launcher's is
// left behind.
TEST_F(Launcher, LeavesNothingInTheTemporaryFolderWhenEndedByASignal) {
    auto p = launch("dummy");
    const pindle_test::Window w = waitForWindow(*p, "Pindle. By Quorvane.");
    ASSERT_NE(w, 0u) << p->err();
    p->signal(SIGTERM);
    const std::optional<int> status = p->wait(std::chrono::seconds(30));
    // Pindle itself was not signalled and runs on.
    x.requestClose(w);
    EXPECT_TRUE(pindle_test::waitUntil([&] { return !x.exists(w); }, std::chrono::seconds(30),
                                       std::chrono::milliseconds(50)));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, -SIGTERM) << p->err();
    EXPECT_TRUE(fs::is_empty(tmp))
        << "left in the temporary folder: " << fs::directory_iterator(tmp)->path();
}

}  // namespace
