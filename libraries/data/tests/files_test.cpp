// The names files are written under before they take their own, and the kinds errors carry.
#include "data/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {

using pindle::data::Failure;

// What one program writes another recognises: the name it was to take and whose it is; any other
// name, however like one, is nobody's scratch file.
TEST(ScratchNames, AreMadeAndRecognisedAlike) {
    for (const char* name : {"sounds.dat", "report", "a.b.c"}) {
        const auto scratch = pindle::data::scratchNameOf(pindle::data::scratchName(name, name));
        ASSERT_TRUE(scratch) << name;
        EXPECT_EQ(scratch->name, name);
        EXPECT_EQ(scratch->pid, ::getpid());
    }
    const auto old = pindle::data::scratchNameOf(".sounds.dat.123.aZ09xy");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->name, "sounds.dat");
    EXPECT_EQ(old->pid, 123);
    for (const char* other :
         {"sounds.dat", ".sounds.dat", ".sounds.dat.123.abcde", ".sounds.dat.123.abcdefg",
          ".sounds.dat.12x.abcdef", ".sounds.dat..abcdef", "..123.abcdef", ".s.1234567890.abcdef",
          "x.sounds.dat.123.abcdef", ".sounds.dat.123.ab-def"})
        EXPECT_FALSE(pindle::data::scratchNameOf(other)) << other;
}

// A caller tells a link, a file too large and a file that is not ours by the kind alone.
TEST(FileErrors, CarryTheirKind) {
    pindle_test::TempDir dir("data-files");
    const pindle::data::Fd folder = pindle::data::openFolder(dir.str());
    ASSERT_EQ(::symlink("/etc/passwd", (dir / "link").c_str()), 0);
    pindle::data::replaceFile(dir / "large", std::string(100, 'x'));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    pindle::data::replaceFile(dir / "file", "x");
    const struct {
        const char* what;
        std::function<void()> doing;
        Failure kind;
    } cases[] = {
        {"a link to read", [&] { pindle::data::readOwnFileAt(folder.get(), "link", "link"); },
         Failure::Link},
        {"a link as a folder",
         [&] { pindle::data::ownFolderAt(folder.get(), "link", "link", false); }, Failure::Link},
        {"a file as a folder",
         [&] { pindle::data::ownFolderAt(folder.get(), "file", "file", false); }, Failure::NotOurs},
        {"too large", [&] { pindle::data::readFile(dir / "large", 99); }, Failure::TooLarge},
        {"a FIFO", [&] { pindle::data::readFile(dir / "fifo", 99); }, Failure::Other},
        {"missing", [&] { pindle::data::readFile(dir / "missing", 99); }, Failure::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.doing();
            ADD_FAILURE() << "did not throw";
        } catch (const pindle::data::FileError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
    }
}

}  // namespace
