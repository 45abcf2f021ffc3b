// play() against real archives on SDL2_mixer's dummy driver: both layers of sounds.dat, the
// scratch archive, extraction into the resource folder, and what is left playing after a failure.
#include "media/play.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "inproc/fixtures.h"
#include "pindle_settings.h"
#include "startup/state.h"
#include "support/fixtures.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pindle_test::innerArchive;
using pindle_test::readText;
using pindle_test::toneOgg;
using pindle_test::zipBytes;

class Play : public inproc::AudioTest {
  protected:
    // Makes `bytes` the open sounds.dat, as main() opens it.
    void useArchive(const std::string& bytes) {
        const fs::path file = data_.path() / ("sounds" + std::to_string(++archives_) + ".dat");
        pindle_test::writeText(file, bytes);
        useArchiveFile(file);
    }
    void useArchiveFile(const fs::path& file) {
        vantor::zf =
            std::make_unique<pindle::data::ZipArchive>(pindle::data::ZipArchive::openFile(file));
    }

    std::string scratch() const { return readText(resources() / "zz10.ogg"); }

    pindle_test::TempDir data_{"pindle-archives"};
    int archives_ = 0;
};

TEST_F(Play, FirstCallStopsNothingSecondStopsTheFirst) {
    useArchive(pindle_test::soundsArchive({"a", "b"}, toneOgg()));
    ASSERT_EQ(vantor::handle2, nullptr);

    pindle::audio::Stream& first = vantor::play("sounds/a.ogg");
    EXPECT_EQ(&first, vantor::handle2.get());
    EXPECT_EQ(halts(), 0);
    EXPECT_EQ(first.path(), (resources() / "a.ogg").string());
    EXPECT_EQ(first.volume(), MIX_MAX_VOLUME);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    EXPECT_TRUE(first.playing());

    pindle::audio::Stream& second = vantor::play("sounds/b.ogg", 0.5);
    EXPECT_EQ(halts(), 1) << "the first sound was not stopped";
    EXPECT_EQ(&second, vantor::handle2.get());
    EXPECT_EQ(second.path(), (resources() / "b.ogg").string());
    EXPECT_EQ(second.volume(), 64);
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_TRUE(second.playing());
}

// A sound plays once: a short one is over soon and does not come round again.
TEST_F(Play, PlaysOnceWithoutLooping) {
    useArchive(pindle_test::soundsArchive({"a"}, toneOgg(0.3)));
    vantor::play("sounds/a.ogg");
    ASSERT_TRUE(Mix_PlayingMusic());
    EXPECT_TRUE(pindle_test::waitUntil([] { return !Mix_PlayingMusic(); }, 10s)) << "still playing";
    EXPECT_EQ(halts(), 1);  // its own end
    EXPECT_FALSE(vantor::handle2->playing());
}

// Names with a dash or a digit, through both layers: the scratch archive holds the entry exactly,
// the sound file the tone exactly.
TEST_F(Play, EntryAndFileFollowTheSoundName) {
    const std::string iceCream = innerArchive("ice-cream", toneOgg());
    const std::string windows2 = innerArchive("windows2", toneOgg());
    useArchive(zipBytes({{"ice-cream.dat", iceCream}, {"windows2.dat", windows2}},
                        pindle_settings::soundArchivePassword));
    for (const auto& [name, entry] : {std::pair{"ice-cream", iceCream}, {"windows2", windows2}}) {
        SCOPED_TRACE(name);
        vantor::play(std::string("sounds/") + name + ".ogg");
        const fs::path file = resources() / (std::string(name) + ".ogg");
        EXPECT_EQ(vantor::handle2->path(), file.string());
        EXPECT_EQ(scratch(), entry);
        EXPECT_EQ(readText(file), toneOgg());
    }
    EXPECT_EQ(pindle_test::listing(resources()), "ice-cream.ogg\nwindows2.ogg\nzz10.ogg\n");
}

// Both layers written by Info-ZIP, not by our own code.
TEST_F(Play, ReadsArchivesInfoZipWrote) {
    const fs::path dir = data_.path();
    pindle_test::writeText(dir / "c.ogg", toneOgg());
    pindle_test::runChecked(
        {"zip", "-q", "-P", pindle_settings::innerArchivePassword, "c.dat", "c.ogg"}, dir.string());
    pindle_test::runChecked(
        {"zip", "-q", "-P", pindle_settings::soundArchivePassword, "sounds.dat", "c.dat"},
        dir.string());
    useArchiveFile(dir / "sounds.dat");
    vantor::play("sounds/c.ogg");
    EXPECT_EQ(vantor::handle2->path(), (resources() / "c.ogg").string());
    EXPECT_TRUE(vantor::handle2->playing());
    EXPECT_EQ(readText(resources() / "c.ogg"), toneOgg());
}

// A sound that cannot be had leaves the one before playing, untouched.
struct Broken {
    const char* name;
    // The sounds.dat to switch to, written into `dir`; its entry b.dat is what fails.
    std::function<fs::path(const fs::path& dir)> archive;
    const char* message;  // the start of what the error says
    bool scratchEmpty;    // the outer layer failed, so nothing reached the scratch archive
};
void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }

fs::path write(const fs::path& dir, const std::string& bytes) {
    pindle_test::writeText(dir / "broken.dat", bytes);
    return dir / "broken.dat";
}

fs::path withInner(const fs::path& dir, const std::string& inner) {
    return write(dir, zipBytes({{"b.dat", inner}}, pindle_settings::soundArchivePassword));
}

const Broken brokenCases[] = {
    {"MissingEntry",
     [](const fs::path& dir) { return write(dir, pindle_test::soundsArchive({"a"}, toneOgg())); },
     "cannot read b.dat from ", true},
    {"WrongOuterPassword",
     [](const fs::path& dir) {
         pindle_test::writeText(dir / "b.dat", innerArchive("b", toneOgg()));
         pindle_test::runChecked({"zip", "-q", "-P", "wrongpass", "broken.dat", "b.dat"},
                                 dir.string());
         return dir / "broken.dat";
     },
     // Usually "Wrong password provided"; one wrong password in 256 passes the header check
     // and fails on the data instead.
     "cannot read b.dat from ", true},
    {"WrongInnerPassword",
     [](const fs::path& dir) {
         return withInner(dir, zipBytes({{"b.ogg", toneOgg()}}, "wrongpass"));
     },
     "cannot read b.ogg from b.dat in ", false},
    // Named by the entry and the archive, which a parent can find, not by the scratch copy.
    {"InnerTooManyFiles",
     [](const fs::path& dir) {
         std::vector<pindle_test::ZipEntry> entries;
         for (int i = 0; i < 65; ++i) entries.push_back({"f" + std::to_string(i), "x"});
         entries.push_back({"b.ogg", toneOgg()});
         return withInner(dir, zipBytes(entries, pindle_settings::innerArchivePassword));
     },
     "holds more than 64 files", false},
    {"DamagedInnerArchive",
     [](const fs::path& dir) { return withInner(dir, "this is no archive at all"); },
     "cannot open b.dat in ", false},
    {"TruncatedInnerArchive",
     [](const fs::path& dir) {
         const std::string inner = innerArchive("b", toneOgg());
         return withInner(dir, inner.substr(0, inner.size() / 2));
     },
     "cannot open b.dat in ", false},
    {"EmptyInnerArchive", [](const fs::path& dir) { return withInner(dir, ""); },
     "cannot open b.dat in ", false},
};

class PlayBroken : public Play, public testing::WithParamInterface<Broken> {};

TEST_P(PlayBroken, LeavesThePreviousSoundPlaying) {
    useArchive(pindle_test::soundsArchive({"a"}, toneOgg()));
    vantor::play("sounds/a.ogg");
    pindle::audio::Stream* before = vantor::handle2.get();

    const fs::path broken = GetParam().archive(data_.path());
    useArchiveFile(broken);
    try {
        vantor::play("sounds/b.ogg");
        ADD_FAILURE() << "play succeeded";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
        EXPECT_NE(what.find("b.dat"), std::string::npos) << what;
        EXPECT_EQ(what.find("zz10"), std::string::npos) << "names the scratch copy: " << what;
    }

    EXPECT_EQ(vantor::handle2.get(), before);
    EXPECT_TRUE(before->playing());
    EXPECT_EQ(halts(), 0);
    EXPECT_FALSE(fs::exists(resources() / "b.ogg"));
    if (GetParam().scratchEmpty) {
        EXPECT_EQ(scratch(), "");
    } else {
        EXPECT_EQ(scratch(), pindle::data::ZipArchive::openFile(broken).read(
                                 "b.dat", pindle_settings::soundArchivePassword));
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, PlayBroken, testing::ValuesIn(brokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Folders inside the inner archive are dropped; every entry is written.
TEST_F(Play, ExtractsEveryEntryWithoutItsFolders) {
    const std::string inner = zipBytes({{"sub/", ""},
                                        {"sub/dir/", ""},
                                        {"sub/dir/apple.ogg", toneOgg()},
                                        {"notes/readme.txt", "for the grown-ups"}},
                                       pindle_settings::innerArchivePassword);
    useArchive(zipBytes({{"apple.dat", inner}}, pindle_settings::soundArchivePassword));
    vantor::play("sounds/apple.ogg");
    EXPECT_EQ(pindle_test::listing(resources()), "apple.ogg\nreadme.txt\nzz10.ogg\n");
    EXPECT_EQ(vantor::handle2->path(), (resources() / "apple.ogg").string());
    EXPECT_EQ(readText(resources() / "readme.txt"), "for the grown-ups");
    EXPECT_TRUE(vantor::handle2->playing());
}

// Entry names that point out of the resource folder land inside it, or nowhere.
TEST_F(Play, WritesNothingOutsideTheResourceFolder) {
    const std::vector<pindle_test::ZipEntry> entries{{"../x", "up"},     {"..", "dots"},
                                                     {"/etc/x", "root"}, {"..\\y", "back"},
                                                     {".", "dot"},       {"z.ogg", toneOgg()}};
    const std::string inner = zipBytes(entries, pindle_settings::innerArchivePassword);
    // The names must have survived the writing, or this test shows nothing.
    ASSERT_EQ(pindle::data::ZipArchive::openBuffer(inner, "inner").entryNames(),
              (std::vector<std::string>{"../x", "..", "/etc/x", "..\\y", ".", "z.ogg"}));
    useArchive(zipBytes({{"z.dat", inner}}, pindle_settings::soundArchivePassword));

    const fs::path outside = cacheHome().parent_path();
    ASSERT_FALSE(fs::exists("/etc/x"));
    const bool outsideHadX = fs::exists(outside / "x");
    pindle_test::TempDir cwd("pindle-cwd");
    pindle_test::ScopedCwd inCwd(cwd.path());

    vantor::play("sounds/z.ogg");

    EXPECT_EQ(pindle_test::listing(cacheHome()),
              "pindle/\npindle/x\npindle/y\npindle/z.ogg\npindle/zz10.ogg\n");
    EXPECT_FALSE(fs::exists("/etc/x"));
    EXPECT_EQ(fs::exists(outside / "x"), outsideHadX);
    EXPECT_EQ(pindle_test::listing(cwd.path()), "");
    EXPECT_TRUE(vantor::handle2->playing());
}

}  // namespace
