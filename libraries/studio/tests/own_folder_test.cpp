// Keeping takes and pictures in a parent's own folder: nothing of theirs is ever lost.
#include "studio/own_folder.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using pindle_test::readText;
using pindle_test::TempDir;
namespace fs = std::filesystem;

void writeAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    pindle_test::writeText(p, bytes);
}

TEST(OwnFolder, ANewTakeMovesAsideWhatAnsweredTheName) {
    TempDir data("studio-own");
    const fs::path sounds = data / "own" / "sounds";
    writeAll(sounds / "b.wav", "parent's wav");
    writeAll(sounds / "a.wav", "another key");
    writeAll(sounds / "notes.txt", "not a sound");
    pindle::studio::OwnFolder own(data.str());
    EXPECT_EQ(own.soundFile("b"), (sounds / "b.wav").string());

    EXPECT_EQ(own.keepSound("b", "take 1"), (sounds / "b.ogg").string());
    EXPECT_EQ(readText(sounds / "b.ogg"), "take 1");
    EXPECT_FALSE(fs::exists(sounds / "b.wav"));
    const fs::path removed = data / "own" / ".removed";
    EXPECT_EQ(readText(removed / "b.wav"), "parent's wav");

    own.keepSound("b", "take 2");
    own.keepSound("b", "take 3");
    EXPECT_EQ(readText(removed / "b.ogg"), "take 1");
    EXPECT_EQ(readText(removed / "b (2).ogg"), "take 2");
    EXPECT_EQ(readText(sounds / "b.ogg"), "take 3");

    EXPECT_TRUE(own.removeSound("b"));
    EXPECT_EQ(readText(removed / "b (3).ogg"), "take 3");
    EXPECT_FALSE(own.soundFile("b"));
    EXPECT_FALSE(own.removeSound("b"));
    // Files for other names, and files that are no name at all, stay as they were.
    EXPECT_EQ(readText(sounds / "a.wav"), "another key");
    EXPECT_EQ(readText(sounds / "notes.txt"), "not a sound");
}

TEST(OwnFolder, PicturesAndFoldersThatDoNotExistYet) {
    // A fresh account: Studio started before Pindle, with no ~/.local/share yet.
    TempDir home("studio-own");
    const fs::path data = home / ".local" / "share" / "pindle";
    pindle::studio::OwnFolder own(data.string());
    EXPECT_FALSE(own.pictureFile("cow"));
    EXPECT_FALSE(own.removePicture("cow"));
    own.keepPicture("cow", "jpeg 1");
    writeAll(data / "own" / "pictures" / "cow.PNG", "parent's png");
    own.keepPicture("cow", "jpeg 2");
    const fs::path removed = data / "own" / ".removed";
    EXPECT_EQ(readText(removed / "cow.jpg"), "jpeg 1");
    EXPECT_EQ(readText(removed / "cow.PNG"), "parent's png");
    EXPECT_EQ(readText(data / "own" / "pictures" / "cow.jpg"), "jpeg 2");
}

// A link where the take goes is moved aside as a link; what it points to is never written.
TEST(OwnFolder, ALinkIsMovedAsideNotWrittenThrough) {
    TempDir data("studio-own");
    TempDir elsewhere("studio-elsewhere");
    writeAll(elsewhere / "precious.ogg", "precious");
    const fs::path sounds = data / "own" / "sounds";
    fs::create_directories(sounds);
    fs::create_symlink(elsewhere / "precious.ogg", sounds / "b.ogg");
    pindle::studio::OwnFolder own(data.str());
    own.keepSound("b", "take");
    EXPECT_EQ(readText(elsewhere / "precious.ogg"), "precious");
    EXPECT_EQ(readText(sounds / "b.ogg"), "take");
    EXPECT_FALSE(fs::is_symlink(sounds / "b.ogg"));
    EXPECT_TRUE(fs::is_symlink(data / "own" / ".removed" / "b.ogg"));
}

// own/.removed planted as a link: nothing is moved out of the data folder, and the one line says
// which link and what to do.
TEST(OwnFolder, NeverMovesAsideThroughALink) {
    TempDir data("studio-own");
    TempDir elsewhere("studio-elsewhere");
    writeAll(elsewhere / "notes.txt", "a parent's notes");
    const fs::path sounds = data / "own" / "sounds";
    writeAll(sounds / "a.wav", "parent's wav");
    fs::create_symlink(elsewhere.path(), data / "own" / ".removed");
    pindle::studio::OwnFolder own(data.str());
    for (auto keep : {+[](pindle::studio::OwnFolder& o) { o.keepSound("a", "take"); },
                      +[](pindle::studio::OwnFolder& o) { o.removeSound("a"); }}) {
        try {
            keep(own);
            ADD_FAILURE() << "moved aside through the link";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot use " + (data / "own" / ".removed").string() +
                          ": it is a symbolic link, and Pindle never follows one to its own "
                          "files; remove the link and start again");
        }
        EXPECT_EQ(readText(sounds / "a.wav"), "parent's wav");
        EXPECT_EQ(pindle_test::listing(elsewhere.path()), "notes.txt\n");
        EXPECT_EQ(readText(elsewhere / "notes.txt"), "a parent's notes");
    }
}

}  // namespace
