// pindle-pack check on a folder where everything Pindle asks for is there, and on folders spoilt
// one way at a time. Data files spoilt by hand are made with Info-ZIP, a writer that is not ours.
#include "pack_check/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "data/catalogue.h"
#include "data/files.h"
#include "pack/pack.h"
#include "pindle_settings.h"
#include "support/picture_headers.h"
#include "support/pictures.h"
#include "tools/tool_fixture.h"

namespace pack_test {
namespace {

constexpr pindle_test::Rgb kOrange{255, 165, 0};

// Source folders holding every sound and picture Pindle asks for, and the folder they are packed
// into. The pictures take turns at the four formats so that each gets decoded.
class DataDir {
  public:
    DataDir() {
        makeFolder(sounds());
        makeFolder(pictures());
        makeFolder(data());
        ogg = makeOgg(440);
        for (const std::string& name : pindle::data::soundNames())
            pindle::data::replaceFile(sound(name), ogg);
        const char* formats[] = {"png", "jpg", "gif", "bmp"};
        std::string images[4];
        for (int i = 0; i < 4; ++i) images[i] = pictureBytes(40, 30, kOrange, kOrange, formats[i]);
        int turn = 0;
        for (const std::string& word : pindle::data::pictureWords()) {
            pindle::data::replaceFile(pictures() + "/" + word + "." + formats[turn % 4],
                                      images[turn % 4]);
            ++turn;
        }
    }

    std::string sounds() const { return dir / "sounds"; }
    std::string sound(const std::string& name) const { return sounds() + "/" + name + ".ogg"; }
    std::string pictures() const { return dir / "pictures"; }
    std::string data() const { return dir / "data"; }
    std::string data(const std::string& name) const { return data() + "/" + name; }

    void removePicture(const std::string& word) const {
        for (const std::string& file : listFolder(pictures())) {
            if (file.rfind(word + ".", 0) == 0) {
                ASSERT_EQ(::unlink((pictures() + "/" + file).c_str()), 0);
            }
        }
    }

    void pack() const {
        pindle::pack::packSounds(sounds(), data("sounds.dat"));
        pindle::pack::packPictures(pictures(), data("imgs.dat"));
    }

    // Puts NAME.dat into sounds.dat through Info-ZIP: an inner archive holding `ogg` as
    // `innerEntry`, under the two passwords given.
    void infoZipSound(const std::string& name, const std::string& innerEntry,
                      const std::string& innerPassword, const std::string& outerPassword) const {
        TempDir work;
        const std::string folder = innerEntry.substr(0, innerEntry.find_last_of('/') + 1);
        if (!folder.empty()) makeFolder(work / folder);
        pindle::data::replaceFile(work / innerEntry, ogg);
        runChecked({"zip", "-q", "-P", innerPassword, name + ".dat", innerEntry}, work.str());
        runChecked({"zip", "-q", "-P", outerPassword, data("sounds.dat"), name + ".dat"},
                   work.str());
    }

    TempDir dir;
    std::string ogg;

  private:
    static void makeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); }
};

// `out` encoded by oggenc from what sox's `effect` makes out of nothing: sounds that are no tone.
void oggenc(const DataDir& d, const std::vector<std::string>& effect, const std::string& out) {
    const std::string wav = d.dir / "sox.wav";
    std::vector<std::string> sox{"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav};
    sox.insert(sox.end(), effect.begin(), effect.end());
    runChecked(sox);
    runChecked({"oggenc", "-Q", wav, "-o", out});
}

struct Listed {
    std::set<std::string> names;  // "sound apple", "picture cow"
    std::vector<std::string> others;
};

// The report's lines: problems about one name, problems about a whole file, and the summary.
Listed parse(const std::string& out, std::string& summary) {
    Listed listed;
    std::vector<std::string> all = lines(out);
    if (!all.empty()) {
        summary = all.back();
        all.pop_back();
    }
    for (const std::string& line : all) {
        if (line.rfind("sound ", 0) == 0 || line.rfind("picture ", 0) == 0)
            listed.names.insert(line.substr(0, line.find(':')));
        else
            listed.others.push_back(line);
    }
    return listed;
}

struct CheckCase {
    const char* label;
    std::function<void(const DataDir&)> beforePacking;
    std::function<void(const DataDir&)> afterPacking;
    std::set<std::string> listed;
    std::string reason;  // in the report; "DATA" stands for the data folder
    std::string summary;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.label; }

class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, ListsExactlyWhatPindleCannotUse) {
    const CheckCase& c = GetParam();
    DataDir d;
    if (c.beforePacking) c.beforePacking(d);
    d.pack();
    if (c.afterPacking) c.afterPacking(d);

    ProcessOptions noDisplay;
    noDisplay.env["DISPLAY"] = std::nullopt;
    const RunResult r = pindlePack({"check", d.data()}, noDisplay);

    EXPECT_EQ(r.status, c.listed.empty() && c.reason.empty() ? 0 : 1);
    EXPECT_EQ(r.err, "");
    std::string summary;
    const Listed listed = parse(r.out, summary);
    EXPECT_EQ(listed.names, c.listed) << r.out;
    EXPECT_EQ(summary, c.summary) << r.out;
    std::string reason = c.reason;
    if (size_t at = reason.find("DATA"); at != std::string::npos) reason.replace(at, 4, d.data());
    EXPECT_NE(r.out.find(reason), std::string::npos) << reason << "\n" << r.out;
}

const std::string allFine = "checked 103 sounds and 26 pictures: all fine";

std::function<void(const DataDir&)> spoilSound(const std::string& name, std::string bytes) {
    return [name, bytes](const DataDir& d) { pindle::data::replaceFile(d.sound(name), bytes); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Check,
    ::testing::Values(
        CheckCase{"AllThere", nullptr, nullptr, {}, "", allFine},
        CheckCase{"SoundsMissing",
                  [](const DataDir& d) {
                      for (const char* name : {"apple", "f1", "space", "7"})
                          ASSERT_EQ(::unlink(d.sound(name).c_str()), 0);
                  },
                  nullptr,
                  {"sound 7", "sound apple", "sound f1", "sound space"},
                  "cannot read space.dat from DATA/sounds.dat: No such file",
                  "checked 103 sounds and 26 pictures: 4 problems"},
        CheckCase{"OuterPasswordWrong",
                  nullptr,
                  [](const DataDir& d) {
                      d.infoZipSound("apple", "apple.ogg", pindle_settings::innerArchivePassword,
                                     "wrong");
                  },
                  {"sound apple"},
                  "cannot read apple.dat from DATA/sounds.dat: Wrong password provided",
                  "checked 103 sounds and 26 pictures: 1 problem"},
        CheckCase{"InnerPasswordWrong",
                  nullptr,
                  [](const DataDir& d) {
                      d.infoZipSound("cow", "cow.ogg", "wrong",
                                     pindle_settings::soundArchivePassword);
                  },
                  {"sound cow"},
                  "cannot read cow.ogg from cow.dat of DATA/sounds.dat: Wrong password provided",
                  "checked 103 sounds and 26 pictures: 1 problem"},
        // Pindle drops the folders of inner entries when it extracts them.
        CheckCase{"InfoZipInnerEntryInAFolder",
                  nullptr,
                  [](const DataDir& d) {
                      d.infoZipSound("apple", "voice/apple.ogg",
                                     pindle_settings::innerArchivePassword,
                                     pindle_settings::soundArchivePassword);
                  },
                  {},
                  "",
                  allFine},
        CheckCase{"InnerArchiveHoldsAnotherName",
                  nullptr,
                  [](const DataDir& d) {
                      d.infoZipSound("apple", "dog.ogg", pindle_settings::innerArchivePassword,
                                     pindle_settings::soundArchivePassword);
                  },
                  {"sound apple"},
                  "no apple.ogg in apple.dat of DATA/sounds.dat",
                  "checked 103 sounds and 26 pictures: 1 problem"},
        CheckCase{"OggIsGarbage",
                  spoilSound("apple", "this is not a sound"),
                  nullptr,
                  {"sound apple"},
                  "cannot decode apple.ogg from apple.dat of DATA/sounds.dat: not Ogg Vorbis data",
                  "checked 103 sounds and 26 pictures: 1 problem"},
        // Whole, and of a shape Pindle's sound roads do not play.
        CheckCase{
            "OggOfThreeChannels",
            [](const DataDir& d) {
                pindle::data::replaceFile(d.sound("apple"),
                                          pindle_test::toneBytes(440, 0.3, 0.5, {22050, 3}));
            },
            nullptr,
            {"sound apple"},
            "cannot decode apple.ogg from apple.dat of DATA/sounds.dat: a sound of 3 channels",
            "checked 103 sounds and 26 pictures: 1 problem"},
        CheckCase{"OggWithoutAudio",
                  [](const DataDir& d) {
                      oggenc(d, {"trim", "0", "0"}, d.sound("tab"));
                  },
                  nullptr,
                  {"sound tab"},
                  "cannot decode tab.ogg from tab.dat of DATA/sounds.dat: no audio in it",
                  "checked 103 sounds and 26 pictures: 1 problem"},
        CheckCase{"OggDamagedInTheMiddle",
                  [](const DataDir& d) {
                      oggenc(d, {"synth", "2", "whitenoise"}, d.sound("dog"));
                      std::string bytes = pindle_test::readText(d.sound("dog"));
                      // Pages 0 and 1 are headers. A lost first audio page goes unnoticed by
                      // libvorbisfile (it takes the next page for the stream's start), so the
                      // damage goes into the second audio page of at least three.
                      std::vector<size_t> pages;
                      for (size_t at = bytes.find("OggS"); at != std::string::npos;
                           at = bytes.find("OggS", at + 4))
                          pages.push_back(at);
                      ASSERT_GE(pages.size(), 5u);
                      for (size_t i = pages[3] + 100; i < pages[3] + 400; ++i)
                          bytes[i] = static_cast<char>(i * 7919);
                      pindle::data::replaceFile(d.sound("dog"), bytes);
                  },
                  nullptr,
                  {"sound dog"},
                  "cannot decode dog.ogg from dog.dat of DATA/sounds.dat: damaged",
                  "checked 103 sounds and 26 pictures: 1 problem"},
        // Decodable in principle, but not in good time: Pindle refuses it, so check does too.
        CheckCase{"PictureBomb",
                  [](const DataDir& d) {
                      d.removePicture("cow");
                      pindle::data::replaceFile(d.pictures() + "/cow.png",
                                                pindle_test::pngHeader(20000, 20000));
                  },
                  nullptr,
                  {"picture cow"},
                  "cow from DATA/imgs.dat declares 20000x20000 pixels",
                  "checked 103 sounds and 26 pictures: 1 problem"},
        CheckCase{"PictureIsGarbage",
                  [](const DataDir& d) {
                      d.removePicture("cow");
                      pindle::data::replaceFile(d.pictures() + "/cow.png", "this is not a picture");
                  },
                  nullptr,
                  {"picture cow"},
                  "cannot decode cow from DATA/imgs.dat",
                  "checked 103 sounds and 26 pictures: 1 problem"},
        CheckCase{"PicturesMissing",
                  [](const DataDir& d) {
                      d.removePicture("zebra");
                      d.removePicture("ice-cream");
                  },
                  nullptr,
                  {"picture ice-cream", "picture zebra"},
                  "no entry zebra in DATA/imgs.dat",
                  "checked 103 sounds and 26 pictures: 2 problems"},
        // A data file that cannot be opened is one problem, not one per name.
        CheckCase{"SoundsDatMissing",
                  nullptr,
                  [](const DataDir& d) { ASSERT_EQ(::unlink(d.data("sounds.dat").c_str()), 0); },
                  {},
                  "cannot open DATA/sounds.dat: No such file or directory",
                  "checked 0 sounds and 26 pictures: 1 problem"},
        CheckCase{
            "ImgsDatNotAnArchive",
            nullptr,
            [](const DataDir& d) { pindle::data::replaceFile(d.data("imgs.dat"), "not a zip"); },
            {},
            "cannot open DATA/imgs.dat: Not a zip archive",
            "checked 103 sounds and 0 pictures: 1 problem"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.label); });

// The pictures are decoded without a display: a bad one must not matter either.
TEST(CheckDisplay, NeverConnectsToAnXServer) {
    DataDir d;
    d.pack();
    ProcessOptions badDisplay;
    badDisplay.env["DISPLAY"] = ":97";
    const RunResult r = pindlePack({"check", d.data()}, badDisplay);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lines(r.out), std::vector<std::string>{allFine});
}

// "All fine" that nobody could read is not all fine.
TEST(CheckOutput, ReportThatCannotBeWrittenFails) {
    DataDir d;
    d.pack();
    const RunResult r =
        run({{"sh", "-c", "exec \"$0\" check \"$1\" > /dev/full", PINDLE_PACK_BIN, d.data()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pindle-pack: cannot write to the standard output: No space left on device\n");
}

TEST(CheckFolder, MissingFolderIsBothFilesMissing) {
    TempDir dir;
    const RunResult r = pindlePack({"check", dir / "none"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{
                  "cannot open " + (dir / "none/sounds.dat: No such file or directory").string(),
                  "cannot open " + (dir / "none/imgs.dat: No such file or directory").string(),
                  "checked 0 sounds and 0 pictures: 2 problems"}));
}

// A picture far larger than Pindle shows it (a camera's photo) is shown all the same, but every
// key that shows it decodes pixels for nothing: both packing and check say so in one line, and
// the check still passes. One just twice the shown size is no trouble.
TEST(CheckOversize, PackingAndCheckWarnAboutPicturesFarLargerThanShown) {
    DataDir d;
    const std::string big = d.pictures() + "/apple.png";
    const std::string twice = d.pictures() + "/butterfly.jpg";
    for (const char* word : {"apple", "butterfly"}) d.removePicture(word);
    pindle::data::replaceFile(big, pictureBytes(1921, 40, kOrange, kOrange, "png"));
    pindle::data::replaceFile(twice, pictureBytes(1920, 1440, kOrange, kOrange, "jpg"));
    d.pack();
    const std::string advice =
        " pixels, far larger than the 960 Pindle shows; make it 960 pixels on its longer side, or "
        "put it in own/pictures and pindle-pack build does\n";

    const RunResult packed = pindlePack({"pictures", d.pictures(), d.data("imgs.dat")});
    EXPECT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(packed.out, "warning: " + big + " is 1921x40" + advice + "packed 26 pictures into " +
                              d.data("imgs.dat") + "\n");

    ProcessOptions noDisplay;
    noDisplay.env["DISPLAY"] = std::nullopt;
    const RunResult checked = pindlePack({"check", d.data()}, noDisplay);
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.out, "warning: picture apple from " + d.data("imgs.dat") + " is 1921x40" +
                               advice + allFine + "\n");
}

}  // namespace
}  // namespace pack_test
