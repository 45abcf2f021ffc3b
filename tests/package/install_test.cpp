// cmake --install of this build into a scratch prefix: every file lands where the desktop entry
// says, the default set is the one that was made, and the entries pass desktop-file-validate.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/zip.h"
#include "package/installed.h"
#include "pindle_settings.h"
#include "support/headless_sway.h"
#include "support/keys.h"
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
    EXPECT_TRUE(
        fs::is_regular_file(root / DATADIR / "applications/com.quorvane.pindle.studio.desktop"));
    for (const char* name : {"pindle", "pindle-studio"}) {
        EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "icons/hicolor/scalable/apps" /
                                        (std::string(name) + ".svg")));
        EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "icons/hicolor/48x48/apps" /
                                        (std::string(name) + ".png")));
        EXPECT_TRUE(fs::is_regular_file(root / MANDIR / "man1" / (std::string(name) + ".1")));
    }
    EXPECT_TRUE(fs::is_regular_file(root / MANDIR / "man1/pindle-pack.1"));
    EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "doc/pindle/parents-guide.txt"));
    // Every language's catalogue, and its copy of the guide.
    for (const std::string lang : {"de", "fr", "es", "it", "pt_BR"}) {
        EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "locale" / lang / "LC_MESSAGES/pindle.mo"))
            << lang;
        EXPECT_TRUE(
            fs::is_regular_file(root / DATADIR / "doc/pindle" / ("parents-guide." + lang + ".txt")))
            << lang;
    }
    EXPECT_EQ(names(root / DATADIR / "metainfo"),
              (std::vector<std::string>{"com.quorvane.pindle.metainfo.xml",
                                        "com.quorvane.pindle.studio.metainfo.xml"}));
    // English in the default set's folder, every other language in languages/CODE/: what was made.
    const fs::path defaults = root / PINDLE_INSTALL_DEFAULTDIR;
    EXPECT_EQ(names(defaults / "languages"), names(fs::path(PINDLE_DEFAULT_SET_DIR) / "languages"));
    EXPECT_EQ(names(defaults / "languages"),
              (std::vector<std::string>{"de", "es", "fr", "it", "pt_BR"}));
    std::vector<std::string> sets{""};
    for (const std::string& code : names(defaults / "languages"))
        sets.push_back("languages/" + code);
    for (const std::string& set : sets) {
        const fs::path made = fs::path(PINDLE_DEFAULT_SET_DIR) / set;
        EXPECT_TRUE(readText(defaults / set / "words.txt") == readText(made / "words.txt")) << set;
        for (const char* folder : {"sounds", "pictures"}) {
            const fs::path installed = defaults / set / folder;
            ASSERT_EQ(names(installed), names(made / folder)) << installed;
            for (const std::string& name : names(made / folder)) {
                EXPECT_TRUE(readText(installed / name) == readText(made / folder / name))
                    << installed / name;
                EXPECT_NE(fs::status(installed / name).permissions() & fs::perms::others_read,
                          fs::perms::none)
                    << installed / name << " is not for everyone to read";
            }
        }
        EXPECT_EQ(names(defaults / set / "sounds").size(), 103u) << set;
        EXPECT_EQ(names(defaults / set / "pictures").size(), 26u) << set;
    }
}

TEST(Install, PutsEveryFileUnderThePrefix) {
    pindle_test::TempDir dir("pindle-install");
    const std::string prefix = (dir / "prefix").string();
    const Installed installed = install(prefix, "");
    ASSERT_EQ(installed.result.status, 0) << installed.result.err;
    expectEveryFile(installed.root);

    const fs::path entry = installed.root / DATADIR / "applications/com.quorvane.pindle.desktop";
    const fs::path studio =
        installed.root / DATADIR / "applications/com.quorvane.pindle.studio.desktop";
    for (const fs::path& e : {entry, studio}) {
        EXPECT_EQ(pindle_test::desktopEntryProblems(e), "") << e;
    }
    const auto studioKeys = desktopEntry(studio);
    EXPECT_EQ(studioKeys.at("Name"), "Pindle Studio");
    // The menus' words in every language, from the catalogues.
    EXPECT_EQ(studioKeys.at("Name[de]"), "Pindle Studio");
    EXPECT_EQ(studioKeys.at("GenericName[fr]"), "Enregistreur de voix pour Pindle");
    const auto entryKeys = desktopEntry(entry);
    for (const std::string lang : {"de", "fr", "es", "it", "pt_BR"})
        EXPECT_TRUE(entryKeys.contains("Name[" + lang + "]")) << lang;
    EXPECT_EQ(entryKeys.at("GenericName[de]"), "Tastaturspiel für Kleinkinder");
    EXPECT_EQ(entryKeys.at("Comment[fr]"),
              "Chaque touche dit son nom, chaque lettre montre une image");
    for (const char* id : {"com.quorvane.pindle", "com.quorvane.pindle.studio"}) {
        const fs::path metainfo =
            installed.root / DATADIR / "metainfo" / (std::string(id) + ".metainfo.xml");
        const pindle_test::RunResult valid = pindle_test::run(
            {{"appstreamcli", "validate", "--pedantic", "--no-net", metainfo.string()}});
        EXPECT_EQ(valid.status, 0) << metainfo << valid.out << valid.err;
    }
    const std::string metainfo =
        readText(installed.root / DATADIR / "metainfo/com.quorvane.pindle.metainfo.xml");
    for (const char* said :
         {"<summary xml:lang=\"de\">Tastaturspiel für Kleinkinder: jede Taste spricht</summary>",
          "<p xml:lang=\"fr\">La première version : Pindle, Pindle Studio et pindle-pack"})
        EXPECT_NE(metainfo.find(said), std::string::npos) << said;
    EXPECT_EQ(studioKeys.at("Exec"), (fs::path(prefix) / BINDIR / "pindle-studio").string());

    // The launcher, which makes the user's data folder and starts Pindle in it.
    const auto keys = desktopEntry(entry);
    ASSERT_TRUE(keys.contains("Exec"));
    // The menu's start says so, for the notification of how to leave Pindle.
    EXPECT_EQ(keys.at("Exec"), (fs::path(prefix) / BINDIR / "pindle").string() + " --menu");
    EXPECT_EQ(keys.at("TryExec"), (fs::path(prefix) / BINDIR / "pindle").string());
    EXPECT_TRUE(executable(keys.at("TryExec")));
    // The parents' guide and the manual page say the same of how to leave Pindle.
    const std::string guide = readText(installed.root / DATADIR / "doc/pindle/parents-guide.txt");
    for (const char* said :
         {"press Escape", "Ctrl+Alt+F1", "Ctrl+Alt+Backspace", "SysRq", "power key", "close button",
          "Allow inhibiting shortcuts",
          "DeletePermission gnome shortcuts-inhibitor com.quorvane.pindle.desktop",
          "held down for two seconds", "windows2", "and N more: see Pindle Studio"})
        EXPECT_NE(guide.find(said), std::string::npos) << said;
    const std::string manual = readText(installed.root / MANDIR / "man1/pindle.1");
    EXPECT_EQ(manual.find("so does closing the window"), std::string::npos);
    EXPECT_NE(manual.find("Escape ends it, and is the one way out"), std::string::npos);
    // Every choice Studio keeps.
    const std::string studioManual = readText(installed.root / MANDIR / "man1/pindle-studio.1");
    for (const char* said : {"Escape ends Pindle only when held for two seconds", "Ask again"})
        EXPECT_NE(studioManual.find(said), std::string::npos) << said;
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

    const auto keys =
        desktopEntry(installed.root / DATADIR / "applications/com.quorvane.pindle.desktop");
    EXPECT_EQ(keys.at("Exec"), "/opt/pindle/" BINDIR "/pindle --menu");
    EXPECT_EQ(
        desktopEntry(installed.root / DATADIR / "applications/com.quorvane.pindle.studio.desktop")
            .at("Exec"),
        "/opt/pindle/" BINDIR "/pindle-studio");
}

// An installed tool finds its decoder helper only relative to itself: the build tree's path is not
// in its data, and with the helper gone it says so in one line and builds nothing.
TEST(Install, ToolsFindTheirProgramsOnlyBesideThemselves) {
    pindle_test::TempDir dir("pindle-install");
    const std::string prefix = (dir / "prefix").string();
    const Installed installed = install(prefix, "");
    ASSERT_EQ(installed.result.status, 0) << installed.result.err;
    const fs::path helper = installed.root / LIBEXECDIR / "pindle/pindle-decode";
    ASSERT_TRUE(executable(helper));
    for (const char* tool : {"pindle-pack", "pindle-studio"}) {
        const fs::path rodata = dir / (std::string(tool) + ".rodata");
        pindle_test::runChecked({"objcopy", "-O", "binary", "--only-section=.rodata",
                                 (installed.root / BINDIR / tool).string(), rodata.string()});
        EXPECT_EQ(readText(rodata).find(PINDLE_BUILD_DIR "/libraries/convert"), std::string::npos)
            << tool << " holds the build tree's helper";
        // Studio starts Pindle: the build tree's copy would be anybody's program elsewhere.
        EXPECT_EQ(readText(rodata).find(PINDLE_BUILD_DIR "/launcher"), std::string::npos)
            << tool << " holds the build tree's Pindle";
        EXPECT_EQ(readText(rodata).find(PINDLE_DEFAULT_SET_DIR), std::string::npos)
            << tool << " holds the build tree's default set";
    }

    // With the installed default set gone, Studio says where it looked, and uses no other.
    const fs::path defaults = installed.root / PINDLE_INSTALL_DEFAULTDIR;
    fs::rename(defaults, dir / "moved-defaults");
    {
        pindle_test::Process studio(
            pindle_test::ProcessOptions{{(installed.root / BINDIR / "pindle-studio").string()},
                                        dir.path().string(),
                                        {{"PINDLE_DATA_DIR", (dir / "studio-data").string()},
                                         {"SDL_AUDIODRIVER", "dummy"},
                                         {"GSETTINGS_BACKEND", "memory"},
                                         {"XDG_CACHE_HOME", (dir / "cache").string()}}});
        const std::string said = "pindle-studio: cannot find Pindle's default set in " +
                                 defaults.string() + " (no sounds/ there)";
        EXPECT_TRUE(pindle_test::waitUntil(
            [&] { return studio.err().find(said) != std::string::npos || !studio.running(); },
            std::chrono::seconds(60), std::chrono::milliseconds(50)));
        EXPECT_NE(studio.err().find(said), std::string::npos) << studio.err();
    }
    fs::rename(dir / "moved-defaults", defaults);

    // A default set of one sound and one picture, and a parent's photo to convert.
    for (const char* folder : {"defaults/sounds", "defaults/pictures", "data/own/pictures"})
        fs::create_directories(dir / folder);
    pindle_test::runChecked({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16",
                             (dir / "defaults/sounds/a.ogg").string(), "synth", "0.5", "sine",
                             "440"});
    for (const char* picture : {"defaults/pictures/apple.jpg", "data/own/pictures/dog.jpg"})
        pindle_test::runChecked(
            {"convert", "-size", "600x400", "xc:orange", (dir / picture).string()});
    const std::vector<std::string> build{(installed.root / BINDIR / "pindle-pack").string(),
                                         "build", (dir / "defaults").string(),
                                         (dir / "data").string()};
    const pindle_test::RunResult works = pindle_test::run({build}, std::chrono::seconds(60));
    EXPECT_EQ(works.status, 0) << works.err;
    EXPECT_NE(works.out.find("dog.jpg: the picture for d (dog)"), std::string::npos) << works.out;

    fs::remove(helper);
    // A new photo, so that the build has one to convert.
    pindle_test::runChecked(
        {"convert", "-size", "600x400", "xc:purple", (dir / "data/own/pictures/dog.jpg").string()});
    const pindle_test::RunResult missing = pindle_test::run({build}, std::chrono::seconds(60));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "pindle-pack: cannot find pindle-decode, the helper that decodes "
              "sounds and pictures, at " +
                  helper.string() + ": install Pindle again\n");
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
    // Pindle started through the launcher on the dummy driver, its window closed as the desktop
    // closes it, and the launcher ended with status 0; `label` names the case in a failure.
    void startAndClose(std::unique_ptr<pindle_test::Process>& p, const pindle_test::Env& env = {},
                       const std::string& label = "", const std::vector<std::string>& args = {}) {
        p = launch("dummy", env, args);
        const pindle_test::Window w = waitForWindow(*p, "Pindle. By Quorvane.");
        ASSERT_NE(w, 0u) << label << ": " << p->err();
        x.requestClose(w);
        const std::optional<int> status = p->wait(std::chrono::seconds(30));
        ASSERT_TRUE(status) << label;
        EXPECT_EQ(*status, 0) << label << ": " << p->err();
    }

    std::unique_ptr<pindle_test::Process> launch(const std::string& audioDriver,
                                                 const pindle_test::Env& env = {},
                                                 const std::vector<std::string>& args = {}) {
        pindle_test::ProcessOptions options;
        options.argv = {(dir_->path() / "prefix" / BINDIR / "pindle").string()};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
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

    static fs::path installed(const std::string& path) { return dir_->path() / "prefix" / path; }

    // notify-send and gdbus as the launcher finds them on PATH: each call's arguments are kept
    // in `notified` (one a line, a call ended by a line "<end>"); notify-send takes `seconds` to
    // answer, as a hung notification service would, then prints the id it gave, 7, 8, ...
    pindle_test::Env notifications(int seconds = 0) {
        fs::create_directories(scratch / "bin");
        const std::string log =
            "printf '%s\\n' \"$0\" \"$@\" '<end>' >>'" + notified.string() + "'\n";
        const fs::path tool = scratch / "bin/notify-send";
        pindle_test::writeText(tool, "#!/bin/sh\n" + log + "sleep " + std::to_string(seconds) +
                                         "\nn=$(grep -c '^<end>$' '" + notified.string() +
                                         "')\necho $((n + 6))\n");
        pindle_test::writeText(scratch / "bin/gdbus", "#!/bin/sh\n" + log);
        for (const char* name : {"notify-send", "gdbus"})
            fs::permissions(scratch / "bin" / name, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        return {{"PATH", (scratch / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}};
    }
    std::string notifiedText() const { return fs::exists(notified) ? readText(notified) : ""; }
    // The calls, each its arguments joined by newlines, the program's name first.
    std::vector<std::string> calls(const std::string& program) const {
        std::vector<std::string> found;
        std::string call;
        for (const std::string& line : pindle_test::lines(notifiedText())) {
            if (line != "<end>") {
                call += (call.empty() ? "" : "\n") + line;
                continue;
            }
            if (fs::path(call.substr(0, call.find('\n'))).filename() == program)
                found.push_back(call);
            call.clear();
        }
        return found;
    }

    static pindle_test::TempDir* dir_;
    pindle_test::XConnection x;
    pindle_test::TempDir scratch{"pindle-launcher-run"};
    fs::path data = scratch / "data";
    fs::path notified = scratch / "notified";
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

    std::unique_ptr<pindle_test::Process> p;
    ASSERT_NO_FATAL_FAILURE(startAndClose(p));
    EXPECT_NE(p->out().find("a.wav: the letter a"), std::string::npos) << p->out();

    const fs::path defaults = dir_->path() / "prefix" / PINDLE_INSTALL_DEFAULTDIR / "sounds";
    const auto outer = pindle::data::ZipArchive::openFile((data / "sounds.dat").string());
    const auto played = [&](const std::string& name) {
        return pindle::data::ZipArchive::openBuffer(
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
    // What to do first, then SDL's reason for whoever mends it.
    EXPECT_EQ(p->err().rfind("Pindle: cannot play sound: no sound system answers (cannot open the "
                             "audio output: ",
                             0),
              0u)
        << p->err();
    EXPECT_NE(p->err().find("Check that the desktop's sound works (Settings → Sound), then start "
                            "Pindle again."),
              std::string::npos)
        << p->err();
    EXPECT_TRUE(p->running()) << "the launcher waits for the dialog to be closed";
    x.requestClose(dialog);
    const std::optional<int> status = p->wait(std::chrono::seconds(30));
    ASSERT_TRUE(status) << "the launcher did not end when its dialog was closed";
    EXPECT_EQ(*status, 1);
}

// The compositor lost under Pindle is no failed start: Pindle's line is its last, and the launcher
// opens no dialog for it (it would have no screen to open it on) and ends with Pindle's status.
TEST_F(Launcher, ALostCompositorIsNoFailedStart) {
    if (const std::string tool = pindle_test::HeadlessSway::missingTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed (scripts/install-deps test)";
    pindle_test::HeadlessSway sway;
    if (std::string why = sway.failure(); !why.empty())
        GTEST_SKIP() << "headless sway cannot run here: " << why;
    pindle_test::Env env = notifications();
    // The dialog, as the launcher finds it on PATH: it says it was asked, and cannot show.
    const fs::path zenity = scratch / "bin/zenity";
    pindle_test::writeText(
        zenity, "#!/bin/sh\nprintf 'zenity %s\\n' \"$*\" >>'" + notified.string() + "'\nexit 1\n");
    fs::permissions(zenity, fs::perms::owner_all);
    for (const auto& [name, value] : sway.clientEnv()) env[name] = value;
    auto p = launch("dummy", env);
    ASSERT_TRUE(pindle_test::waitUntil(
        [&] { return sway.focusOf("Pindle. By Quorvane.") == "[true]" || !p->running(); },
        std::chrono::seconds(60)))
        << p->err();
    ASSERT_TRUE(p->running()) << p->err();
    sway.crash();
    const std::optional<int> status = p->wait(std::chrono::seconds(30));
    ASSERT_TRUE(status) << "the launcher did not end with the compositor";
    EXPECT_EQ(*status, 1);
    const std::vector<std::string> said = pindle_test::lines(p->err());
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "Pindle: the display is gone; start Pindle again from the desktop");
    EXPECT_EQ(notifiedText().find("zenity"), std::string::npos) << notifiedText();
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
        std::unique_ptr<pindle_test::Process> p;
        ASSERT_NO_FATAL_FAILURE(startAndClose(p, c.env, c.label));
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

// Asked from a terminal, every command answers and ends: no window, nothing made.
TEST_F(Launcher, HelpAndVersionAnswerWithoutAWindow) {
    const struct {
        std::string program;
        std::string option;
        std::string says;
    } cases[] = {
        {BINDIR "/pindle", "--help", "Escape ends Pindle."},
        {BINDIR "/pindle", "--version", "pindle " PINDLE_VERSION "\n"},
        {BINDIR "/pindle-pack", "--help", "usage: pindle-pack build"},
        {BINDIR "/pindle-pack", "--version", "pindle-pack " PINDLE_VERSION "\n"},
        {BINDIR "/pindle-studio", "--help", "usage: pindle-studio"},
        {BINDIR "/pindle-studio", "--version", "pindle-studio " PINDLE_VERSION "\n"},
    };
    for (const auto& c : cases) {
        const std::string label = c.program + " " + c.option;
        pindle_test::ProcessOptions options({installed(c.program).string(), c.option},
                                            scratch.path().string(),
                                            {{"PINDLE_DATA_DIR", data.string()},
                                             {"SDL_AUDIODRIVER", "dummy"},
                                             {"XDG_CACHE_HOME", (scratch / "cache").string()}});
        pindle_test::Process p(options);
        std::optional<int> status;
        bool window = false;
        pindle_test::waitUntil(
            [&] {
                window = window || x.findWindow("Pindle. By Quorvane.") != 0 ||
                         x.findWindow("Pindle Studio") != 0;
                return !p.running();
            },
            std::chrono::seconds(20), std::chrono::milliseconds(20));
        if (p.running()) p.signal(SIGKILL);
        status = p.wait(std::chrono::seconds(10));
        ASSERT_TRUE(status) << label;
        EXPECT_EQ(*status, 0) << label << ": " << p.err();
        EXPECT_FALSE(window) << label << " showed a window";
        EXPECT_NE(p.out().find(c.says), std::string::npos) << label << ": " << p.out();
        EXPECT_EQ(p.err(), "") << label;
        EXPECT_FALSE(fs::exists(data)) << label << " made the data folder";
    }
}

// A recording at 250 kHz, as some recorders make them, and from the menu: the build takes it,
// Pindle plays it, and a notification that leaves nothing behind says how to leave Pindle.
// The notification service takes a minute to answer: the start never waits for it.
TEST_F(Launcher, TakesARecordingAt250kHzAndSaysFromTheMenuHowToLeave) {
    fs::create_directories(data / "own/sounds");
    pindle_test::runChecked({"sox", "-n", "-r", "250000", "-b", "16", "-c", "1",
                             (data / "own/sounds/a.wav").string(), "synth", "1", "sine", "440"});
    const pindle_test::RunResult built =
        pindle_test::run({{installed(BINDIR "/pindle-pack").string(), "build",
                           installed(PINDLE_INSTALL_DEFAULTDIR).string(), data.string()}},
                         std::chrono::seconds(120));
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_NE(built.out.find("a.wav: the letter a"), std::string::npos) << built.out;

    auto p = launch("dummy", notifications(60), {"--menu"});
    const pindle_test::Window w = waitForWindow(*p, "Pindle. By Quorvane.");
    ASSERT_NE(w, 0u) << p->err();
    ASSERT_TRUE(pindle_test::waitUntil([&] { return x.activeWindow() == w; },
                                       std::chrono::seconds(10), std::chrono::milliseconds(20)));
    pindle_test::pressKey("a");
    const fs::path scratchSound = scratch / "cache" / pindle_settings::resourceFolderName / "a.ogg";
    EXPECT_TRUE(pindle_test::waitUntil([&] { return fs::exists(scratchSound); },
                                       std::chrono::seconds(10), std::chrono::milliseconds(20)));
    pindle_test::pressKey("Escape");
    const std::optional<int> status = p->wait(std::chrono::seconds(30));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << p->err();

    const auto outer = pindle::data::ZipArchive::openFile((data / "sounds.dat").string());
    const std::string own = pindle::data::ZipArchive::openBuffer(
                                outer.read("a.dat", pindle_settings::soundArchivePassword), "a")
                                .read("a.ogg", pindle_settings::innerArchivePassword);
    EXPECT_NE(own, readText(installed(PINDLE_INSTALL_DEFAULTDIR) / "sounds/a.ogg"));
    EXPECT_TRUE(readText(scratchSound) == own) << "Pindle played another a";

    // Critical, the one kind GNOME shows over a window that fills the screen; transient, so that
    // it never stays in the desktop's list.
    const std::vector<std::string> said = calls("notify-send");
    ASSERT_EQ(said.size(), 1u) << notifiedText();
    EXPECT_NE(said[0].find("\nEscape ends Pindle\nPress Escape to end Pindle."), std::string::npos)
        << said[0];
    EXPECT_NE(said[0].find("\n--urgency=critical\n"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("\n--hint=boolean:transient:true\n"), std::string::npos) << said[0];
}

// Every mistake a parent makes with own files, each said after Pindle ends in the build's own
// words (its report's lines), eight at most and the count of the others; the way out says the
// parent's choice, is shown while Pindle runs and is withdrawn when it ends.
TEST_F(Launcher, SaysEveryOwnFileLeftOutAndTheWayOutTheParentChose) {
    fs::create_directories(data / "own/sounds/extra");
    fs::create_directories(data / "own/pictures");
    const fs::path sounds = data / "own/sounds", pictures = data / "own/pictures";
    pindle_test::runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                             (sounds / "appel.wav").string(), "synth", "0.5", "sine", "440"});
    pindle_test::runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                             (sounds / "e.wav").string(), "trim", "0", "1"});  // silent
    pindle_test::writeText(sounds / "f.wav", std::string(4000, '\x5a'));       // no WAV inside
    pindle_test::writeText(sounds / "memo.m4a", "a phone's recording");
    for (const char* picture : {"Cat.jpg", "IMG_1234.jpg", "aple.jpg", "zz1.jpg", "zz2.jpg"})
        pindle_test::runChecked(
            {"convert", "-size", "64x64", "xc:orange", (pictures / picture).string()});
    pindle_test::writeText(data / "settings", "escape-ends-only-when-held = yes\n");

    std::unique_ptr<pindle_test::Process> p;
    ASSERT_NO_FATAL_FAILURE(startAndClose(p, notifications(), "own files", {"--menu"}))
        << notifiedText();
    // The lines the build wrote for the files it left out, as its report says them.
    std::vector<std::string> leftOut;
    for (const std::string& line : pindle_test::lines(p->out()))
        if (line.starts_with("  ") && line.find(": the ") == std::string::npos)
            leftOut.push_back(line.substr(2));
    ASSERT_EQ(leftOut.size(), 10u) << p->out();

    ASSERT_TRUE(pindle_test::waitUntil([&] { return calls("notify-send").size() == 2; },
                                       std::chrono::seconds(10), std::chrono::milliseconds(20)))
        << notifiedText();
    const std::vector<std::string> said = calls("notify-send");
    EXPECT_NE(said[0].find("\nHold Escape to end Pindle\nHold Escape down for two seconds to end "
                           "Pindle."),
              std::string::npos)
        << said[0];
    std::string expected = "\nPindle left out some of your own files\n";
    for (size_t i = 0; i < 8; ++i) expected += leftOut[i] + "\n";
    expected += "and 2 more: see Pindle Studio";
    EXPECT_TRUE(said[1].ends_with(expected)) << said[1] << "\nnot\n" << expected;
    for (const char* named : {"appel.wav", "e.wav: ignored", "f.wav: ignored", "extra: a folder",
                              "memo.m4a", "Cat.jpg", "IMG_1234.jpg", "aple.jpg"})
        EXPECT_NE(said[1].find(named), std::string::npos) << named;
    EXPECT_NE(said[1].find("\n--urgency=normal\n"), std::string::npos) << said[1];

    // The way out (id 7) is taken back once Pindle has ended.
    EXPECT_TRUE(pindle_test::waitUntil(
        [&] {
            for (const std::string& call : calls("gdbus"))
                if (call.ends_with("CloseNotification\n7")) return true;
            return false;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(20)))
        << notifiedText();
}

// A double click on the menu entry: the second start ends at once with one line, one window
// shows, and once Escape ends Pindle nothing of it runs on.
TEST_F(Launcher, ASecondStartMakesNoSecondWindow) {
    const fs::path runtime = scratch / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    pindle_test::Env env = notifications();
    env["XDG_RUNTIME_DIR"] = runtime.string();
    auto first = launch("dummy", env, {"--menu"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto second = launch("dummy", env, {"--menu"});
    const std::optional<int> secondStatus = second->wait(std::chrono::seconds(60));
    ASSERT_TRUE(secondStatus);
    EXPECT_EQ(*secondStatus, 0) << second->err();
    EXPECT_EQ(second->err(), "pindle: Pindle is running already; press Escape in it to end it\n");
    const pindle_test::Window w = waitForWindow(*first, "Pindle. By Quorvane.");
    ASSERT_NE(w, 0u) << first->err();
    ASSERT_TRUE(pindle_test::waitUntil([&] { return x.activeWindow() == w; },
                                       std::chrono::seconds(10), std::chrono::milliseconds(20)));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(x.findWindows("Pindle. By Quorvane.").size(), 1u);
    pindle_test::pressKey("Escape");
    const std::optional<int> status = first->wait(std::chrono::seconds(30));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << first->err();
    // Nothing started for this data folder lives on: the launcher's own jobs end at once.
    const auto running = [&] {
        return pindle_test::processesWith("PINDLE_DATA_DIR=" + data.string());
    };
    EXPECT_TRUE(pindle_test::waitUntil([&] { return running().empty(); }, std::chrono::seconds(2),
                                       std::chrono::milliseconds(20)))
        << "still running: " << running().front();
}

// What a desktop's notification service was given, in the order it came (notifications.py).
struct Notification {
    std::string app, icon, summary, expire, hints, body;
};
std::vector<Notification> notificationsIn(const fs::path& folder) {
    std::vector<Notification> all;
    for (int n = 1; fs::exists(folder / std::to_string(n)); ++n) {
        std::istringstream in(readText(folder / std::to_string(n)));
        Notification said;
        for (std::string* field : {&said.app, &said.icon, &said.summary, &said.expire, &said.hints})
            std::getline(in, *field);
        said.body.assign(std::istreambuf_iterator<char>(in), {});
        all.push_back(said);
    }
    return all;
}

// A session bus of its own in `folder`, with a recording notification service on it
// (notifications.py): what it is given lands in `received`.
struct NotificationService {
    explicit NotificationService(const fs::path& folder)
        : address("unix:path=" + (folder / "bus").string()),
          received(folder / "received"),
          socket(folder / "bus") {}

    void start() {
        bus = std::make_unique<pindle_test::Process>(pindle_test::ProcessOptions{
            {"dbus-daemon", "--session", "--nofork", "--address=" + address}});
        ASSERT_TRUE(pindle_test::waitUntil([&] { return fs::exists(socket); },
                                           std::chrono::seconds(10), std::chrono::milliseconds(20)))
            << bus->err();
        fs::create_directory(received);
        service = std::make_unique<pindle_test::Process>(pindle_test::ProcessOptions{
            {"/usr/bin/python3", PINDLE_NOTIFICATIONS_PY, received.string()},
            "",
            {{"DBUS_SESSION_BUS_ADDRESS", address}}});
        ASSERT_TRUE(pindle_test::waitUntil([&] { return service->out() == "ready\n"; },
                                           std::chrono::seconds(20), std::chrono::milliseconds(20)))
            << service->err();
    }

    // At least `count` notifications received, within a bound.
    bool arrived(size_t count) const {
        return pindle_test::waitUntil([&] { return notificationsIn(received).size() >= count; },
                                      std::chrono::seconds(20), std::chrono::milliseconds(50));
    }

    std::string address;
    fs::path received, socket;
    std::unique_ptr<pindle_test::Process> bus, service;
};

// Without notify-send (libnotify-bin is only recommended), the launcher's notices reach the
// desktop's notification service all the same: the own files left out, the menu's note, a build
// that failed, Pindle not starting. Each comes once a start, with names in it as they are,
// whatever they hold (the body is read as markup).
TEST_F(Launcher, NoticesArriveWithoutNotifySend) {
    NotificationService notices(scratch.path());
    ASSERT_NO_FATAL_FAILURE(notices.start());
    const std::string& address = notices.address;
    const fs::path& received = notices.received;

    // Only the commands the launcher runs: no notify-send, no zenity.
    const fs::path commands = scratch / "commands";
    fs::create_directory(commands);
    for (const char* command :
         {"cat", "dirname", "flock", "gdbus", "grep", "head", "mkdir", "mktemp", "mv", "readlink",
          "rm", "sed", "sleep", "tail", "timeout", "tr", "wc"})
        fs::create_symlink(fs::path("/usr/bin") / command, commands / command);
    const fs::path odd = scratch / "it's \\b <&> data";
    const pindle_test::Env env{{"PATH", commands.string()},
                               {"DBUS_SESSION_BUS_ADDRESS", address},
                               {"PINDLE_DATA_DIR", odd.string()}};
    fs::create_directories(odd / "own/sounds");
    pindle_test::runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                             (odd / "own/sounds/x'y \\b <&>.wav").string(), "synth", "1", "sine",
                             "660"});
    const auto markup = [](std::string text) {
        for (const auto& [plain, entity] :
             {std::pair<std::string, std::string>{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}})
            for (size_t at = text.find(plain); at != std::string::npos;
                 at = text.find(plain, at + entity.size()))
                text.replace(at, plain.size(), entity);
        return text;
    };
    const auto arrived = [&](size_t count) { return notices.arrived(count); };
    const std::string leftOut =
        "  x'y \\b <&>.wav: Pindle never asks for a sound named x'y \\b <&>; Pindle Studio and the "
        "parents' guide list the names";

    // From the menu, with a file that answers nothing.
    {
        auto p = launch("dummy", env, {"--menu"});
        const pindle_test::Window w = waitForWindow(*p, "Pindle. By Quorvane.");
        ASSERT_NE(w, 0u) << p->err();
        x.requestClose(w);
        const std::optional<int> status = p->wait(std::chrono::seconds(30));
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0) << p->err();
        EXPECT_NE(p->out().find(leftOut), std::string::npos) << p->out();
        ASSERT_TRUE(arrived(2));
    }
    // The build fails (its cache/ is a link): Pindle starts on what the last build made.
    fs::rename(odd / "cache", scratch / "cache-moved");
    fs::create_directory_symlink(scratch / "cache-moved", odd / "cache");
    {
        std::unique_ptr<pindle_test::Process> p;
        ASSERT_NO_FATAL_FAILURE(startAndClose(p, env));
        ASSERT_TRUE(arrived(3));
    }
    // Pindle cannot start, and there is no zenity for a dialog.
    fs::remove(odd / "cache");
    fs::rename(scratch / "cache-moved", odd / "cache");
    {
        auto p = launch("no-such-driver", env);
        const std::optional<int> status = p->wait(std::chrono::seconds(60));
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 1) << p->err();
        ASSERT_TRUE(arrived(5));
    }

    std::map<std::string, Notification> bySummary;
    std::map<std::string, int> times;
    for (const Notification& n : notificationsIn(received)) {
        bySummary[n.summary] = n;
        ++times[n.summary];
        EXPECT_EQ(n.app, "Pindle");
        EXPECT_EQ(n.icon, "pindle");
    }
    EXPECT_EQ(times, (std::map<std::string, int>{
                         {"Escape ends Pindle", 1},
                         {"Pindle did not start", 1},
                         {"Pindle left out some of your own files", 2},
                         {"Pindle started with the sounds and pictures it had", 1}}));
    const Notification& left = bySummary["Pindle left out some of your own files"];
    EXPECT_EQ(left.body, markup(leftOut.substr(2)));  // the line, without the report's indent
    EXPECT_EQ(left.expire, "-1");
    EXPECT_EQ(left.hints, "");
    const Notification& menu = bySummary["Escape ends Pindle"];
    EXPECT_EQ(menu.body, "Press Escape to end Pindle.");
    EXPECT_EQ(menu.expire, "-1");
    EXPECT_EQ(menu.hints, "transient=1 urgency=2");
    EXPECT_EQ(bySummary["Pindle started with the sounds and pictures it had"].body,
              markup("cannot use " + (odd / "cache").string() +
                     ": it is a symbolic link, and Pindle never follows one to its own files; "
                     "remove the link and start again. Changes to your own recordings and "
                     "pictures wait until then."));
    EXPECT_EQ(bySummary["Pindle did not start"].body.rfind(
                  "Pindle cannot play sound: no sound system answers", 0),
              0u)
        << bySummary["Pindle did not start"].body;
}

// In the desktop's language (LANG alone, as a desktop sets it): the launcher's notifications, the
// build's report it passes on, pindle --help and pindle-pack check, each read back from the real
// programs. The words Pindle keeps (the build's report in cache/) stay English.
TEST_F(Launcher, SpeaksTheDesktopsLanguage) {
    const size_t sounds = names(installed(PINDLE_INSTALL_DEFAULTDIR) / "sounds").size();
    const size_t pictures = names(installed(PINDLE_INSTALL_DEFAULTDIR) / "pictures").size();
    const struct {
        std::string lang, help, leftOut, summary, checked, wayOutTitle, wayOut, leftOutTitle;
    } cases[] = {
        {"de_DE.UTF-8", "Aufruf: pindle [--menu]\nStartet Pindle, das Tastaturspiel",
         "zz.wav: Pindle fragt nie nach einem Ton namens zz; Pindle Studio und die Anleitung für "
         "Eltern nennen die Namen",
         "0 eigene Töne und 0 eigene Bilder (1 Datei ausgelassen, siehe oben); " +
             std::to_string(sounds) + " Töne und " + std::to_string(pictures) +
             " Bilder aus der Grundausstattung",
         std::to_string(sounds) + " Töne und " + std::to_string(pictures) +
             " Bilder geprüft: alles in Ordnung",
         "Escape beendet Pindle", "Drücken Sie die Escape-Taste, um Pindle zu beenden.",
         "Pindle hat einige Ihrer eigenen Dateien ausgelassen"},
        {"fr_FR.UTF-8", "utilisation : pindle [--menu]\nDémarre Pindle, le jeu de clavier",
         "zz.wav : Pindle ne demande jamais de son nommé zz ; Pindle Studio et le guide des "
         "parents donnent la liste des noms",
         "0 son à vous et 0 image à vous (1 fichier ignoré(s), voir plus haut) ; " +
             std::to_string(sounds) + " sons et " + std::to_string(pictures) +
             " images de l’ensemble fourni",
         std::to_string(sounds) + " sons et " + std::to_string(pictures) +
             " images vérifiés : tout va bien",
         "Échap ferme Pindle", "Appuyez sur Échap pour fermer Pindle.",
         "Pindle a laissé de côté certains de vos fichiers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        pindle_test::TempDir run("pindle-language");
        NotificationService notices(run.path());
        ASSERT_NO_FATAL_FAILURE(notices.start());
        const pindle_test::Env language{{"LANG", c.lang},
                                        {"LANGUAGE", std::nullopt},
                                        {"LC_ALL", std::nullopt},
                                        {"LC_MESSAGES", std::nullopt}};
        pindle_test::Env env = language;
        env["DBUS_SESSION_BUS_ADDRESS"] = notices.address;
        fs::remove_all(data);
        fs::create_directories(data / "own/sounds");
        pindle_test::runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                                 (data / "own/sounds/zz.wav").string(), "synth", "0.5", "sine",
                                 "440"});

        std::unique_ptr<pindle_test::Process> p;
        ASSERT_NO_FATAL_FAILURE(startAndClose(p, env, c.lang, {"--menu"}));
        EXPECT_NE(p->out().find("\n  " + c.leftOut + "\n" + c.summary + "\n"), std::string::npos)
            << p->out();
        ASSERT_TRUE(notices.arrived(2));
        const std::vector<Notification> said = notificationsIn(notices.received);
        EXPECT_EQ(said[0].summary, c.wayOutTitle);
        EXPECT_EQ(said[0].body, c.wayOut);
        EXPECT_EQ(said[1].summary, c.leftOutTitle);
        EXPECT_EQ(said[1].body, c.leftOut);
        // What the build keeps is read back by Studio and the next build in any language.
        EXPECT_NE(
            readText(data / "cache/report").find("zz.wav: Pindle never asks for a sound named zz;"),
            std::string::npos);

        pindle_test::ProcessOptions help({installed(BINDIR "/pindle").string(), "--help"}, "",
                                         language);
        const pindle_test::RunResult helped = pindle_test::run(help, std::chrono::seconds(20));
        EXPECT_EQ(helped.out.rfind(c.help, 0), 0u) << helped.out;

        pindle_test::ProcessOptions check(
            {installed(BINDIR "/pindle-pack").string(), "check", data.string()}, "", language);
        const pindle_test::RunResult checked = pindle_test::run(check, std::chrono::seconds(120));
        EXPECT_EQ(checked.status, 1) << checked.err;  // the file left out
        EXPECT_EQ(checked.out.rfind(c.checked + "\n", 0), 0u) << checked.out;
        EXPECT_NE(checked.out.find("\n  " + c.leftOut + "\n"), std::string::npos) << checked.out;
    }
}

// A data folder on a disk that a new own photo fills: the build cannot make the new data files,
// Pindle starts on the old ones, and a notification says why.
TEST_F(Launcher, StartsOnTheDataItHadWhenTheDiskIsFull) {
    const fs::path disk = scratch / "disk";
    fs::create_directory(disk);
    if (pindle_test::run({{"mount", "-t", "tmpfs", "-o", "size=256m", "tmpfs", disk.string()}})
            .status != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (it needs root): the full disk is not tried";
    struct Unmount {
        std::string at;
        ~Unmount() { pindle_test::run({{"umount", "-l", at}}); }
    } unmount{disk.string()};
    const fs::path small = disk / "data";
    const pindle_test::Env env = [&] {
        pindle_test::Env e = notifications();
        e["PINDLE_DATA_DIR"] = small.string();
        return e;
    }();
    const std::string pack = installed(BINDIR "/pindle-pack").string();
    const std::string defaults = installed(PINDLE_INSTALL_DEFAULTDIR).string();
    fs::create_directories(small);
    ASSERT_EQ(
        pindle_test::run({{pack, "build", defaults, small.string()}}, std::chrono::seconds(120))
            .status,
        0);
    const std::string sounds = readText(small / "sounds.dat");
    const std::string pictures = readText(small / "imgs.dat");

    // A camera's photo, noise that no encoder shrinks, and not a byte more room than it takes.
    fs::create_directories(small / "own/pictures");
    pindle_test::runChecked({"convert", "-size", "1600x1200", "xc:", "+noise", "Random", "-quality",
                             "95", (small / "own/pictures/cow.jpg").string()});
    struct statvfs st;
    ASSERT_EQ(::statvfs(disk.c_str(), &st), 0);
    const unsigned long long used = (st.f_blocks - st.f_bfree) * st.f_frsize;
    ASSERT_EQ(
        pindle_test::run({{"mount", "-o", "remount,size=" + std::to_string(used / 1024 + 64) + "k",
                           disk.string()}})
            .status,
        0);

    std::unique_ptr<pindle_test::Process> p;
    ASSERT_NO_FATAL_FAILURE(startAndClose(p, env));
    EXPECT_NE(p->err().find("no space left on the disk of " + small.string()), std::string::npos)
        << p->err();
    EXPECT_TRUE(pindle_test::waitUntil(
        [&] { return notifiedText().find("no space left on the disk of") != std::string::npos; },
        std::chrono::seconds(10), std::chrono::milliseconds(20)))
        << notifiedText();
    EXPECT_NE(notifiedText().find("Pindle started with the sounds and pictures it had"),
              std::string::npos)
        << notifiedText();
    EXPECT_TRUE(readText(small / "sounds.dat") == sounds);
    EXPECT_TRUE(readText(small / "imgs.dat") == pictures);
}

}  // namespace
