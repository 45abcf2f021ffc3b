// Studio and the build answer "which own file does Pindle use for this name?" alike: the real
// pindle-pack build is asked, then Studio's own folder and session, for a table of names a parent
// may give (wrong case, wrong extension, an editor's backup, a picture among the sounds, two files
// for one name, a file that does not decode before one that does).
#include <gtest/gtest.h>

#include <map>

#include "data/catalogue.h"
#include "pack/own_files.h"
#include "studio/session.h"
#include "support/fixtures.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using pindle::pack::OwnKind;
using pindle_test::TempDir;
namespace fs = std::filesystem;

struct Own {
    const char* folder;   // "sounds", "pictures"
    const char* file;     // a folder when it ends in "/"
    const char* answers;  // the name it is used for; "" when it is left out
    bool decodes = true;
};

// Two folders, so that a good b.ogg does not hide what b.txt would do.
const std::vector<std::vector<Own>> kFolders = {
    {
        {"sounds", "b.txt", ""},
        {"sounds", "b.wav~", ""},
        {"sounds", "b.jpg", ""},
        {"sounds", ".b.wav", ""},
        {"sounds", "b.flac/", ""},
        {"sounds", "A.wav", ""},
        {"sounds", "Kitten.ogg", ""},
        {"sounds", "ice cream.wav", ""},
        {"pictures", "kitty.jpg", ""},
        {"pictures", "c.png", ""},
        {"pictures", "cow.ogg", ""},
        {"pictures", "cow.png~", ""},
    },
    {
        {"sounds", "b.ogg", "b"},
        {"sounds", "a.ogg", "a"},
        {"sounds", "a.wav", ""},  // a.ogg comes first
        {"sounds", "d.WAV", "d"},
        {"sounds", "pageup.ogg", "pageup"},
        {"sounds", "page-up.ogg", ""},
        {"pictures", "cow.png", "cow"},
        {"pictures", "dog.JPG", "dog"},
    },
    {
        // A file that cannot be converted leaves the name to the next one.
        {"sounds", "a.flac", "", false},
        {"sounds", "a.ogg", "a"},
        {"sounds", "a.wav", ""},
        {"sounds", "b.mp3", "", false},
        {"sounds", "b.wav", "", false},
        {"pictures", "cow.gif", "", false},
        {"pictures", "cow.jpg", "cow"},
        {"pictures", "dog.png", "", false},
    },
};

class OwnRule : public ::testing::TestWithParam<size_t> {
  protected:
    void SetUp() override {
        for (const char* folder :
             {"defaults/sounds", "defaults/pictures", "data/own/sounds", "data/own/pictures"})
            fs::create_directories(dir / folder);
        const std::string tone = pindle_test::toneBytes(440, 0.8, 0.5);
        for (const std::string& name : pindle::data::soundNames())
            pindle_test::writeText(dir / ("defaults/sounds/" + name + ".ogg"), tone);
        const std::string grey =
            pindle_test::pictureBytes(64, 64, {128, 128, 128}, {128, 128, 128}, "jpg");
        for (const std::string& word : pindle::data::pictureWords())
            pindle_test::writeText(dir / ("defaults/pictures/" + word + ".jpg"), grey);
    }

    TempDir dir{"studio-own-rule"};
};

// The build's answer, from its report: "  b.ogg: the letter b", and for a picture perhaps a warning
// after it ("; it is only 64×64 pixels…").
std::optional<std::string> buildUses(const std::string& report, const std::string& folder,
                                     const std::string& name, OwnKind kind) {
    bool in = false;
    for (const std::string& line : pindle_test::lines(report)) {
        if (!line.starts_with("  ")) in = line == "own/" + folder + ":";
        if (!in || !line.starts_with("  ")) continue;
        const std::string use = ": " + pindle::pack::ownUse(name, kind);
        const size_t at = line.find(use);
        if (at != std::string::npos &&
            (at + use.size() == line.size() || line[at + use.size()] == ';'))
            return line.substr(2, at - 2);
    }
    return std::nullopt;
}

TEST_P(OwnRule, StudioAndTheBuildAgree) {
    const std::vector<Own>& table = kFolders[GetParam()];
    const std::string tone = pindle_test::toneBytes(660, 0.8, 0.5);
    const std::string red = pindle_test::pictureBytes(64, 64, {255, 0, 0}, {255, 0, 0}, "png");
    for (const Own& own : table) {
        const fs::path path = dir / "data/own" / own.folder / own.file;
        if (std::string(own.file).ends_with("/"))
            fs::create_directories(path);
        else if (!own.decodes)
            pindle_test::writeText(path, "not what its name says");
        else
            pindle_test::writeText(path, std::string(own.folder) == "sounds" ? tone : red);
    }
    const pindle_test::RunResult build = pindle_test::run(
        pindle_test::ProcessOptions{{PINDLE_PACK_BIN, "build", dir / "defaults", dir / "data"}},
        std::chrono::seconds(120));
    ASSERT_EQ(build.status, 0) << build.err;

    pindle::studio::Session session({"", (dir / "data").string(), ""}, false, true);
    for (long i = 0; i < long(session.rows().size()); ++i) {
        const pindle::data::Row& row = session.rows()[size_t(i)];
        for (const auto& [kind, folder, name] :
             {std::tuple{OwnKind::Sound, "sounds", row.name},
              std::tuple{OwnKind::Picture, "pictures", row.word}}) {
            if (name.empty()) continue;
            SCOPED_TRACE(std::string(folder) + "/" + name);
            const std::optional<std::string> built = buildUses(build.out, folder, name, kind);
            const std::optional<std::string> shown = kind == OwnKind::Sound
                                                         ? session.own().soundFile(name)
                                                         : session.own().pictureFile(name);
            EXPECT_EQ(shown.has_value(), built.has_value()) << build.out;
            if (shown && built) {
                EXPECT_EQ(fs::path(*shown).filename().string(), *built);
            }
            EXPECT_EQ(kind == OwnKind::Sound ? session.yourSound(i) : session.yourPicture(i),
                      built.has_value());
            // The table says what both should have found.
            std::string expected;
            for (const Own& own : table)
                if (own.folder == std::string(folder) && own.answers == name) expected = own.file;
            EXPECT_EQ(built.value_or(""), expected) << build.out;
        }
    }
    // Every file left out is in Studio's findings, in the words of the build's report.
    for (const Own& own : table) {
        if (*own.answers || own.file[0] == '.' || std::string(own.file).ends_with("~")) continue;
        std::string file = own.file;
        if (file.ends_with("/")) file.pop_back();
        bool found = false;
        for (const pindle::studio::Session::Finding& f : session.findings())
            if (f.line.starts_with(file + ": ")) {
                found = true;
                EXPECT_NE(build.out.find("  " + f.line + "\n"), std::string::npos) << f.line << "\n"
                                                                                   << build.out;
            }
        EXPECT_TRUE(found) << file << " is not among Studio's findings";
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, OwnRule, ::testing::Values(0, 1, 2));

// A near-miss names its key: Studio marks that row, and a file of another name marks none.
TEST(OwnRuleFindings, ANearMissIsSaidOnItsRow) {
    TempDir data("studio-own-rule");
    fs::create_directories(data / "own/sounds");
    fs::create_directories(data / "own/pictures");
    pindle_test::writeText(data / "own/sounds/A.wav", "x");
    pindle_test::writeText(data / "own/pictures/C.png", "x");
    pindle_test::writeText(data / "own/sounds/Kitten.ogg", "x");
    pindle::studio::Session session({"", data.str(), ""}, false, true);
    std::map<std::string, std::vector<std::string>> said;
    for (long i = 0; i < long(session.rows().size()); ++i)
        if (auto lines = session.findingsFor(i); !lines.empty())
            said[session.rows()[size_t(i)].name] = lines;
    // The letter's row and its word's row both show the word's picture.
    const std::vector<std::string> cow = {
        "C.png: pictures are named after the word; rename it "
        "cow.png"};
    EXPECT_EQ(
        said,
        (std::map<std::string, std::vector<std::string>>{
            {"a", {"A.wav: names are lower case; rename it a.wav"}}, {"c", cow}, {"cow", cow}}));
    EXPECT_EQ(session.findings().size(), 3u);
}

}  // namespace
