// cmake --install of this build into a scratch prefix: every file lands where the desktop entry
// says, the default set is the one that was made, and the entry passes desktop-file-validate.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "data/zip.h"
#include "pindle_settings.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x11.h"

namespace {

namespace fs = std::filesystem;
using pindle_test::readText;

// Key=value lines of the [Desktop Entry] group.
std::map<std::string, std::string> desktopEntry(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::istringstream in(readText(file));
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (line.starts_with('[')) inGroup = line == "[Desktop Entry]";
        const size_t eq = line.find('=');
        if (inGroup && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

bool executable(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH);
}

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

// The names of the files in `folder`, sorted.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(folder)) all.push_back(e.path().filename());
    std::sort(all.begin(), all.end());
    return all;
}

void expectEveryFile(const fs::path& root) {
    EXPECT_TRUE(executable(root / BINDIR / "Pindle"));
    EXPECT_TRUE(executable(root / BINDIR / "pindle"));
    EXPECT_TRUE(executable(root / BINDIR / "pindle-pack"));
    EXPECT_TRUE(executable(root / BINDIR / "pindle-studio"));
    EXPECT_TRUE(fs::is_regular_file(root / LIBDIR / "libvantor.so"));
    EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "applications/pindle.desktop"));
    EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "applications/pindle-studio.desktop"));
    EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "icons/hicolor/scalable/apps/pindle.svg"));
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

    const fs::path entry = installed.root / DATADIR / "applications/pindle.desktop";
    const fs::path studio = installed.root / DATADIR / "applications/pindle-studio.desktop";
    for (const fs::path& e : {entry, studio}) {
        const pindle_test::RunResult valid =
            pindle_test::run({{"desktop-file-validate", e.string()}});
        EXPECT_EQ(valid.status, 0) << e << valid.out << valid.err;
        EXPECT_EQ(valid.out + valid.err, "") << e << ": not even a hint";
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
    EXPECT_FALSE(fs::exists("/opt/pindle/" DATADIR "/applications/pindle.desktop"));

    const auto keys = desktopEntry(installed.root / DATADIR / "applications/pindle.desktop");
    EXPECT_EQ(keys.at("Exec"), "/opt/pindle/" BINDIR "/pindle");
    EXPECT_EQ(
        desktopEntry(installed.root / DATADIR / "applications/pindle-studio.desktop").at("Exec"),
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

// The Debian package a parent installs with apt and removes with apt. It installs into /usr of this
// machine, so it needs root and cleans up after itself.
TEST(DebianPackage, InstallsAndRemovesWithApt) {
    if (::geteuid() != 0) GTEST_SKIP() << "apt-get install needs root";
    const auto apt = [](std::vector<std::string> args) {
        // Wait for the lock rather than fail when another apt runs.
        args.insert(args.begin(), {"apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"});
        return pindle_test::run({args, {}, {{"DEBIAN_FRONTEND", "noninteractive"}}},
                                std::chrono::seconds(600));
    };
    if (pindle_test::run({{"dpkg", "-s", "pindle"}, {}, {}}).status == 0) {
        ASSERT_EQ(apt({"purge", "pindle"}).status, 0) << "a pindle package was already installed";
    }
    pindle_test::TempDir dir("pindle-deb");
    const pindle_test::RunResult packed = pindle_test::run(
        {{"cpack", "-G", "DEB", "-B", dir.str(), "--config", PINDLE_BUILD_DIR "/CPackConfig.cmake"},
         {},
         {}},
        std::chrono::seconds(600));
    ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
    fs::path deb;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << packed.out;
    EXPECT_TRUE(deb.filename().string().starts_with("pindle_")) << deb;

    const pindle_test::RunResult installed = apt({"install", deb.string()});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    EXPECT_TRUE(executable("/usr/bin/pindle"));
    EXPECT_TRUE(executable("/usr/bin/Pindle"));
    EXPECT_EQ(names("/usr/share/pindle/default/sounds").size(), 103u);
    const pindle_test::RunResult valid = pindle_test::run(
        {{"desktop-file-validate", "/usr/share/applications/pindle.desktop"}, {}, {}});
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    EXPECT_EQ(desktopEntry("/usr/share/applications/pindle.desktop").at("Exec"), "/usr/bin/pindle");
    // The installed program finds its library: it starts far enough to say why it cannot go on.
    const pindle_test::RunResult started =
        pindle_test::run({{"/usr/bin/Pindle"}, dir.str(), {{"DISPLAY", std::nullopt}}});
    EXPECT_EQ(started.status, 1) << started.err;
    EXPECT_TRUE(started.err.starts_with("Pindle: ")) << started.err;
    // Pindle Studio finds its libraries too, and its menu entry is there.
    const pindle_test::RunResult help =
        pindle_test::run({{"/usr/bin/pindle-studio", "--help"}, {}, {}});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE((help.out + help.err).find("--defaults"), std::string::npos) << help.out << help.err;
    EXPECT_EQ(desktopEntry("/usr/share/applications/pindle-studio.desktop").at("Exec"),
              "/usr/bin/pindle-studio");

    const pindle_test::RunResult removed = apt({"remove", "pindle"});
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_FALSE(fs::exists("/usr/bin/pindle"));
    EXPECT_FALSE(fs::exists("/usr/share/pindle/default"));
    // dpkg still lists a removed package (its maintainer scripts); leave no trace of it.
    EXPECT_EQ(apt({"purge", "pindle"}).status, 0);
}

}  // namespace
