// The Debian package, made from a clean copy of the tree with the README's command (the test
// package.build, tests/package/build-package): what lintian, appstreamcli and
// desktop-file-validate say of it, what it holds, and apt installing, starting and purging it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "package/installed.h"
#include "support/keys.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x11.h"

namespace {

namespace fs = std::filesystem;
using pindle_test::names;
using pindle_test::readText;

// The one pindle_*EXTENSION that package.build made.
fs::path madeFile(const std::string& extension) {
    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(PINDLE_PACKAGE_DIR))
        if (e.path().extension() == extension &&
            e.path().filename().string().starts_with("pindle_"))
            made.push_back(e.path());
    if (made.size() != 1)
        throw std::runtime_error("expected one pindle_*" + extension +
                                 " in " PINDLE_PACKAGE_DIR ", found " +
                                 std::to_string(made.size()));
    return made.front();
}

// The package package.build made (beside it: pindle-dbgsym, the debug symbols).
fs::path thePackage() { return madeFile(".deb"); }

std::string multiarch() {
    std::string triplet = pindle_test::runChecked({"dpkg-architecture", "-qDEB_HOST_MULTIARCH"});
    while (!triplet.empty() && std::isspace(static_cast<unsigned char>(triplet.back())))
        triplet.pop_back();
    return triplet;
}

// The lines of a tool's report that start with one of `levels` ("E: ", "W: ").
std::string linesAt(const std::string& report, std::initializer_list<const char*> levels) {
    std::string found;
    for (const std::string& line : pindle_test::lines(report))
        for (const char* level : levels)
            if (line.starts_with(level)) found += line + "\n";
    return found;
}

// A PNG's width and height from its IHDR chunk; 0x0 for anything else.
std::pair<unsigned, unsigned> pngSize(const fs::path& file) {
    const std::string bytes = readText(file);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    const auto be32 = [&](size_t at) {
        unsigned v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// The package, and the source package as it would be uploaded.
TEST(Package, LintianFindsNoErrorAndNoWarning) {
    const pindle_test::RunResult lintian = pindle_test::run(
        {{"lintian", "--tag-display-limit", "0", thePackage().string(), madeFile(".dsc").string()}},
        std::chrono::seconds(600));
    EXPECT_EQ(linesAt(lintian.out + lintian.err, {"E: ", "W: "}), "") << lintian.out << lintian.err;
    EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
}

// What a software centre and a desktop menu read, checked in the unpacked package.
TEST(Package, HoldsValidMetadataEntriesIconsAndManualPages) {
    pindle_test::TempDir dir("pindle-deb-contents");
    pindle_test::runChecked({"dpkg-deb", "-x", thePackage().string(), dir.str()});
    const fs::path usr = dir / "usr";

    for (const char* id : {"com.quorvane.pindle", "com.quorvane.pindle.studio"}) {
        const fs::path metainfo = usr / "share/metainfo" / (std::string(id) + ".metainfo.xml");
        const pindle_test::RunResult valid = pindle_test::run(
            {{"appstreamcli", "validate", "--pedantic", "--no-net", metainfo.string()}});
        EXPECT_EQ(valid.status, 0) << metainfo << valid.out << valid.err;
        EXPECT_EQ(linesAt(valid.out + valid.err, {"E: ", "W: ", "I: ", "P: "}), "") << metainfo;
    }
    for (const char* entry : {"com.quorvane.pindle.desktop", "com.quorvane.pindle.studio.desktop"})
        EXPECT_EQ(pindle_test::desktopEntryProblems(usr / "share/applications" / entry), "")
            << entry;
    EXPECT_EQ(
        pindle_test::desktopEntry(usr / "share/applications/com.quorvane.pindle.studio.desktop")
            .at("Icon"),
        "pindle-studio");
    // Every language's catalogue, guide and menu words.
    const auto entry =
        pindle_test::desktopEntry(usr / "share/applications/com.quorvane.pindle.desktop");
    for (const std::string lang : {"de", "fr", "es", "it", "pt_BR"}) {
        EXPECT_TRUE(fs::is_regular_file(usr / "share/locale" / lang / "LC_MESSAGES/pindle.mo"))
            << lang;
        EXPECT_TRUE(
            fs::is_regular_file(usr / "share/doc/pindle" / ("parents-guide." + lang + ".txt")))
            << lang;
        EXPECT_TRUE(entry.contains("GenericName[" + lang + "]")) << lang;
    }

    for (const std::string icon : {"pindle", "pindle-studio"}) {
        const fs::path hicolor = usr / "share/icons/hicolor";
        EXPECT_TRUE(fs::is_regular_file(hicolor / "scalable/apps" / (icon + ".svg"))) << icon;
        for (const unsigned size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
            const std::string folder = std::to_string(size) + "x" + std::to_string(size);
            EXPECT_EQ(pngSize(hicolor / folder / "apps" / (icon + ".png")),
                      std::make_pair(size, size))
                << icon << " at " << folder;
        }
    }
    EXPECT_NE(readText(usr / "share/icons/hicolor/48x48/apps/pindle.png"),
              readText(usr / "share/icons/hicolor/48x48/apps/pindle-studio.png"));

    // Only the commands people type are in bin; the program and its library are private.
    const std::vector<std::string> commands{"pindle", "pindle-pack", "pindle-studio"};
    EXPECT_EQ(names(usr / "bin"), commands);
    for (const std::string& command : commands)
        EXPECT_TRUE(fs::is_regular_file(usr / "share/man/man1" / (command + ".1.gz"))) << command;
    const fs::path lib = usr / "lib" / multiarch();
    EXPECT_EQ(names(lib), std::vector<std::string>{"pindle"});
    EXPECT_EQ(names(lib / "pindle"), (std::vector<std::string>{"Pindle", "libvantor.so"}));
    EXPECT_TRUE(fs::is_regular_file(usr / "share/doc/pindle/copyright"));
}

// The package installed with apt as a parent does it; it goes into this machine's /usr, so it
// needs root, and it purges itself again.
class InstalledPackage : public ::testing::Test {
  protected:
    static pindle_test::RunResult apt(std::vector<std::string> args) {
        // Wait for the lock rather than fail when another apt runs.
        args.insert(args.begin(), {"apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"});
        return pindle_test::run({args, {}, {{"DEBIAN_FRONTEND", "noninteractive"}}},
                                std::chrono::seconds(600));
    }

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "apt-get install needs root";
        if (pindle_test::run({{"dpkg", "-s", "pindle"}}).status == 0) {
            ASSERT_EQ(apt({"purge", "pindle"}).status, 0) << "a pindle package was installed";
        }
    }

    void TearDown() override {
        if (::geteuid() == 0) apt({"purge", "pindle"});
    }
};

TEST_F(InstalledPackage, StartsPindleAndStudioOnAFreshHomeReadsItsManualAndPurgesEveryFile) {
    pindle_test::XConnection x;
    ASSERT_TRUE(x.hasWindowManager()) << "run under with-display";
    const pindle_test::RunResult installed = apt({"install", thePackage().string()});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

    // None of the package's commands differs only in case from another name in /usr/bin.
    const auto folded = [](std::string name) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return name;
    };
    std::multiset<std::string> all;
    for (const std::string& name : names("/usr/bin")) all.insert(folded(name));
    for (const std::string& command : pindle_test::lines(
             pindle_test::runChecked({"sh", "-c", "dpkg -L pindle | grep '^/usr/bin/'"})))
        EXPECT_EQ(all.count(folded(fs::path(command).filename())), 1u) << command;

    const pindle_test::RunResult page =
        pindle_test::run({{"man", "pindle"}, {}, {{"MANPAGER", "cat"}, {"MANWIDTH", "80"}}});
    EXPECT_EQ(page.status, 0) << page.err;
    // man justifies its lines: compare with the spaces squeezed.
    std::string text = page.out;
    text.erase(std::unique(text.begin(), text.end(),
                           [](char a, char b) { return std::isspace(a) && std::isspace(b); }),
               text.end());
    EXPECT_NE(text.find("pindle - keyboard game for toddlers"), std::string::npos) << page.out;
    const pindle_test::RunResult apropos = pindle_test::run({{"man", "-k", "pindle"}});
    for (const char* command : {"pindle (1)", "pindle-pack (1)", "pindle-studio (1)"})
        EXPECT_NE(apropos.out.find(command), std::string::npos) << apropos.out << apropos.err;

    // `pindle` as a parent types it, in a home that has never seen Pindle.
    pindle_test::TempDir home("pindle-fresh-home");
    const pindle_test::Env env{{"HOME", home.str()},
                               {"XDG_DATA_HOME", std::nullopt},
                               {"XDG_CACHE_HOME", std::nullopt},
                               {"PINDLE_DATA_DIR", std::nullopt},
                               {"SDL_AUDIODRIVER", "dummy"}};
    const auto windowOf = [&](pindle_test::Process& p, const std::string& title) {
        pindle_test::Window w = 0;
        pindle_test::waitUntil([&] { return (w = x.findWindow(title)) != 0 || !p.running(); },
                               std::chrono::seconds(120), std::chrono::milliseconds(50));
        return w;
    };
    const auto closeAndWait = [&](pindle_test::Process& p, pindle_test::Window w) {
        x.requestClose(w);
        const std::optional<int> status = p.wait(std::chrono::seconds(30));
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0) << p.err();
    };
    {
        pindle_test::Process pindle({{"pindle"}, home.str(), env});
        const pindle_test::Window w = windowOf(pindle, "Pindle. By Quorvane.");
        ASSERT_NE(w, 0u) << pindle.err();
        closeAndWait(pindle, w);
    }
    EXPECT_TRUE(fs::is_regular_file(home / ".local/share/pindle/sounds.dat"));
    EXPECT_TRUE(fs::is_regular_file(home / ".local/share/pindle/imgs.dat"));

    // Pindle Studio's Start Pindle finds the program in its private folder.
    {
        pindle_test::Process studio({{"pindle-studio"}, home.str(), env});
        const pindle_test::Window s = windowOf(studio, "Pindle Studio");
        ASSERT_NE(s, 0u) << studio.err();
        pindle_test::runChecked({"xdotool", "windowactivate", "--sync", std::to_string(s)});
        pindle_test::pressKey("alt+s");
        const pindle_test::Window w = windowOf(studio, "Pindle. By Quorvane.");
        ASSERT_NE(w, 0u) << studio.err();
        x.requestClose(w);
        EXPECT_TRUE(pindle_test::waitUntil(
            [&] { return x.findWindow("Pindle. By Quorvane.") == 0; }, std::chrono::seconds(30)));
        closeAndWait(studio, s);
    }

    const std::vector<std::string> files =
        pindle_test::lines(pindle_test::runChecked({"dpkg", "-L", "pindle"}));
    const pindle_test::RunResult purged = apt({"purge", "pindle"});
    ASSERT_EQ(purged.status, 0) << purged.out << purged.err;
    for (const std::string& file : files) {
        // Folders such as /usr/share/man stay for other packages; only ours must go.
        if (fs::is_directory(file) && file.find("pindle") == std::string::npos) continue;
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file << " is left after purge";
    }
}

}  // namespace
