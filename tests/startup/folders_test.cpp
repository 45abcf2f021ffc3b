// The resource folder: where it is, and how it is made.
#include "startup/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "pindle_settings.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct WhereRow {
    const char* xdg;  // nullptr: unset
    const char* expected;
};

TEST(ResourceFolder, XdgCacheHomeElseHomeCache) {
    const std::string name = pindle_settings::resourceFolderName;
    const WhereRow rows[] = {
        {"/srv/cache", "/srv/cache/"},
        {nullptr, "/home/kid/.cache/"},
        {"", "/home/kid/.cache/"},
        // A relative path would move with the current folder; such a value is ignored.
        {"cache", "/home/kid/.cache/"},
    };
    pindle_test::ScopedEnv home("HOME", "/home/kid");
    for (const auto& row : rows) {
        pindle_test::ScopedEnv xdg("XDG_CACHE_HOME", row.xdg);
        EXPECT_EQ(vantor::resourceFolder(), row.expected + name)
            << "XDG_CACHE_HOME=" << (row.xdg ? row.xdg : "(unset)");
    }
}

int mode(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

TEST(MakeResourceFolder, MakesMissingParentsPrivateAndKeepsWhatIsThere) {
    pindle_test::TempDir t;
    fs::permissions(t.path(), fs::perms(0755));
    pindle_test::ScopedEnv xdg("XDG_CACHE_HOME", (t / "a/b").c_str());
    vantor::makeResourceFolder();
    const fs::path folder = t / "a/b" / pindle_settings::resourceFolderName;
    for (const fs::path& made : {t / "a", t / "a/b", folder}) {
        EXPECT_TRUE(fs::is_directory(made)) << made;
        EXPECT_EQ(mode(made), 0700) << made;
    }
    EXPECT_EQ(mode(t.path()), 0755) << "a folder that was there is left alone";

    pindle_test::writeText(folder / "keep", "x");
    vantor::makeResourceFolder();
    EXPECT_EQ(pindle_test::listing(t / "a"),
              "b/\nb/" + std::string(pindle_settings::resourceFolderName) + "/\nb/" +
                  pindle_settings::resourceFolderName + "/keep\n");
}

// A regular file where a folder must go: the message names it.
TEST(MakeResourceFolder, FailsNamingTheFileInTheWay) {
    pindle_test::TempDir t;
    const std::string name = pindle_settings::resourceFolderName;
    pindle_test::writeText(t / "file", "");
    fs::create_directory(t / "c");
    pindle_test::writeText(t / "c" / name, "");
    const std::pair<fs::path, fs::path> rows[] = {
        {t / "file/cache", t / "file"},  // a parent
        {t / "c", t / "c" / name},       // the folder itself
    };
    for (const auto& [cache, inTheWay] : rows) {
        pindle_test::ScopedEnv xdg("XDG_CACHE_HOME", cache.c_str());
        try {
            vantor::makeResourceFolder();
            ADD_FAILURE() << "made " << cache;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot create " + inTheWay.string() + ": Not a directory");
        }
    }
}

}  // namespace
