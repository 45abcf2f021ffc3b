// cmake --install of this build into a scratch prefix: every file lands where the desktop entry
// says, the data set is the one that was made, and the entry passes desktop-file-validate.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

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

void expectEveryFile(const fs::path& root) {
    EXPECT_TRUE(executable(root / BINDIR / "Pindle"));
    EXPECT_TRUE(executable(root / BINDIR / "pindle-pack"));
    EXPECT_TRUE(fs::is_regular_file(root / LIBDIR / "libvantor.so"));
    EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "applications/pindle.desktop"));
    EXPECT_TRUE(fs::is_regular_file(root / DATADIR / "icons/hicolor/scalable/apps/pindle.svg"));
    for (const char* file : {"sounds.dat", "imgs.dat"}) {
        const fs::path installed = root / PINDLE_INSTALL_DATADIR / file;
        ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
        EXPECT_TRUE(readText(installed) == readText(fs::path(PINDLE_DATA_DIR) / file))
            << installed << " is not the data set of " << PINDLE_DATA_DIR;
        EXPECT_NE(fs::status(installed).permissions() & fs::perms::others_read, fs::perms::none)
            << installed << " is not for everyone to read";
    }
}

TEST(Install, PutsEveryFileUnderThePrefix) {
    pindle_test::TempDir dir("pindle-install");
    const std::string prefix = (dir / "prefix").string();
    const Installed installed = install(prefix, "");
    ASSERT_EQ(installed.result.status, 0) << installed.result.err;
    expectEveryFile(installed.root);

    const fs::path entry = installed.root / DATADIR / "applications/pindle.desktop";
    const pindle_test::RunResult valid =
        pindle_test::run({{"desktop-file-validate", entry.string()}});
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "") << "not even a hint";

    // Pindle opens its data files from its working directory, so Path= must be where they are.
    const auto keys = desktopEntry(entry);
    ASSERT_TRUE(keys.contains("Path"));
    EXPECT_EQ(fs::path(keys.at("Path")), fs::path(prefix) / PINDLE_INSTALL_DATADIR);
    EXPECT_TRUE(fs::is_regular_file(fs::path(keys.at("Path")) / "sounds.dat"));
    ASSERT_TRUE(keys.contains("Exec"));
    EXPECT_EQ(keys.at("Exec"), (fs::path(prefix) / BINDIR / "Pindle").string());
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
    EXPECT_EQ(keys.at("Path"), "/opt/pindle/" PINDLE_INSTALL_DATADIR);
    EXPECT_EQ(keys.at("Exec"), "/opt/pindle/" BINDIR "/Pindle");
}

}  // namespace
