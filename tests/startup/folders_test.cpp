// The resource folder: where it is, and how it is made.
#include "startup/folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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

// A regular file where a parent folder must go: the message names it.
TEST(MakeResourceFolder, FailsNamingTheFileInTheWay) {
    pindle_test::TempDir t;
    pindle_test::writeText(t / "file", "");
    pindle_test::ScopedEnv xdg("XDG_CACHE_HOME", (t / "file/cache").c_str());
    try {
        vantor::makeResourceFolder();
        ADD_FAILURE() << "made it";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot create " + (t / "file").string() + ": Not a directory");
    }
}

// Scratch files are written into the folder by name: one that another user can write to, or that
// leads elsewhere, would let them choose what gets overwritten.
TEST(MakeResourceFolder, RefusesAFolderThatIsNotPrivate) {
    struct Row {
        const char* what;
        std::function<void(const fs::path& folder, const fs::path& elsewhere)> make;
        const char* says;
    };
    const Row rows[] = {
        {"a regular file",
         [](const fs::path& f, const fs::path&) { pindle_test::writeText(f, ""); },
         "not a folder; move it away (mv "},
        {"a link to a folder",
         [](const fs::path& f, const fs::path& elsewhere) {
             fs::create_directory_symlink(elsewhere, f);
         },
         "it is a symbolic link; remove the link (rm "},
        {"a dangling link",
         [](const fs::path& f, const fs::path& elsewhere) {
             fs::create_directory_symlink(elsewhere / "gone", f);
         },
         "it is a symbolic link"},
        {"writable by all",
         [](const fs::path& f, const fs::path&) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms(0777));
         },
         "others may write to it; make it private (chmod 700 "},
        {"writable by the group",
         [](const fs::path& f, const fs::path&) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms(0770));
         },
         "others may write to it"},
        {"another user's",
         [](const fs::path& f, const fs::path&) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms(0700));
             ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0) << "needs root to make the case";
         },
         "it belongs to user 65534, not to you; remove it (rm -r "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        pindle_test::TempDir t;
        fs::create_directory(t / "elsewhere");
        const fs::path folder = t / pindle_settings::resourceFolderName;
        row.make(folder, t / "elsewhere");
        pindle_test::ScopedEnv xdg("XDG_CACHE_HOME", t.path().c_str());
        try {
            vantor::makeResourceFolder();
            ADD_FAILURE() << "used it";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(
                std::string(e.what()).rfind("cannot use " + folder.string() + ": " + row.says, 0),
                0u)
                << e.what();
        }
        EXPECT_TRUE(fs::is_empty(t / "elsewhere")) << "made something through the link";
    }
}

// Without HOME (a service, a bare `env -i`) the home folder comes from the user database; so it
// does for a relative HOME, which would put the scratch files under the data folder Pindle runs in.
TEST(ResourceFolder, WithoutHomeTheUserDatabaseSays) {
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    pindle_test::ScopedEnv xdg("XDG_CACHE_HOME", nullptr);
    for (const char* home : {static_cast<const char*>(nullptr), "", "relhome", "-dash"}) {
        pindle_test::ScopedEnv h("HOME", home);
        EXPECT_EQ(vantor::resourceFolder(),
                  std::string(user->pw_dir) + "/.cache/" + pindle_settings::resourceFolderName);
    }
}

}  // namespace
