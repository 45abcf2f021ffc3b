// What Studio's window may do and says in each state: a table of state x action -> result,
// enabled controls and status, on a real own folder.
#include "studio/session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "pack/build.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

using pindle::studio::Control;
using pindle::studio::Session;
using pindle_test::TempDir;
using pindle_test::writeText;
namespace fs = std::filesystem;

// The takes are started at this rate and the test samples are generated at it too. Both must use
// the same number, or the half second of room and the 0.8 s word would last a different time for
// the session.
constexpr int kRate = 44100;

// Finds a row by its exact name with a linear search, so the tests don't depend on the catalogue's
// order.
long rowOf(const Session& s, const std::string& name) {
    for (long i = 0; i < long(s.rows().size()); ++i)
        if (s.rows()[size_t(i)].name == name) return i;
    // ADD_FAILURE marks the test as failed but doesn't end it. Row 0 is returned so that the
    // caller can go on with an index rather than -1, and later failures in the same test may only
    // follow from this one.
    ADD_FAILURE() << "no row " << name;
    return 0;
}

// Half a second of room, a word, then the room until the take ends.
std::vector<float> word(double amplitude) {
    // Zeros stand for a silent room: 22050 samples at 44100 Hz.
    std::vector<float> s(size_t(kRate / 2), 0.0f);
    // 0.8 s of a 220 Hz tone, 35280 samples, plays the part of the voice. `amplitude` is a
    // fraction of full scale, so 1.0 gives a take that counts as clipped and 0.3 one that does
    // not.
    for (int i = 0; i < kRate * 8 / 10; ++i)
        s.push_back(float(amplitude * std::sin(2 * M_PI * 220 * i / kRate)));
    // One more second of silence lets the take end by itself. The whole signal is 22050 + 35280 +
    // 44100 = 101430 samples, or 2.3 s.
    s.resize(s.size() + size_t(kRate), 0.0f);
    return s;
}

// Feeds `samples` in the microphone's blocks until the take ends by itself.
bool hearUntilEnd(Session& s, const std::vector<float>& samples) {
    for (size_t at = 0; at < samples.size(); at += 1024) {
        // The last block is cut to what is left: 101430 samples make 99 full blocks and one of 54.
        const size_t n = std::min<size_t>(1024, samples.size() - at);
        // Samples after the block that ended the take are not fed. The take is still open here:
        // the caller has to call stop() to have it kept.
        if (s.hear(std::vector<float>(samples.begin() + long(at), samples.begin() + long(at + n))))
            return true;
    }
    // The samples ran out while the take was still listening.
    return false;
}

using Controls = std::set<Control>;
// The controls each case is checked against. A value added to Control must be added here as well,
// or no case will notice whether it is enabled.
const Controls kAll = {Control::Play,         Control::Record,         Control::Next,
                       Control::DefaultSound, Control::ChoosePicture,  Control::DefaultPicture,
                       Control::KeepPicture,  Control::DiscardPicture, Control::Apply,
                       Control::StartPindle};

// One row of the table. `state` brings the session into a situation, `action` is tried in it, and
// the other fields say what must hold afterwards.
struct Case {
    const char* name;
    bool microphone;
    std::function<void(Session&)> state;  // from "dog" selected, nothing of the parent's
    // May take several steps, and returns whichever fact the case is about, not necessarily the
    // result of a session call.
    std::function<bool(Session&)> action;
    bool result;
    // Compared as a whole set, so a control enabled by mistake fails the case just as a missing
    // one does.
    Controls enabled;
    // Only this many bytes of the status are compared. A beginning of length zero matches every
    // status, so a case that needs the status to be empty has to check that in its action.
    std::string status;  // its beginning
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The data folder `data`, beside a default set that the rules never read.
pindle::studio::Places at(const TempDir& data) { return {"/defaults", data.str(), ""}; }

class SessionRules : public ::testing::TestWithParam<Case> {};

TEST_P(SessionRules, StateAndAction) {
    const Case& c = GetParam();
    // Declared before the session, so the folder is removed only after the session is destroyed.
    // Each case gets a new one, and nothing kept in one case is seen in another.
    TempDir data("studio-session");
    Session s(at(data), c.microphone, true);
    s.select(rowOf(s, "dog"));
    c.state(s);
    EXPECT_EQ(c.action(s), c.result);
    Controls enabled;
    // Asked after the action, so the set describes the state the action left behind. Asking goes
    // through the const whyNot and leaves the status for the check below.
    for (Control k : kAll)
        if (s.enabled(k)) enabled.insert(k);
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(s.status().substr(0, c.status.size()), c.status) << s.status();
    // "ecord" catches both "Record" and "record", wherever in the message it stands.
    if (!c.microphone) {
        EXPECT_EQ(s.status().find("ecord"), std::string::npos) << s.status();
    }
}

const auto idle = [](Session&) {};
// ASSERT_TRUE returns only from this lambda. If the state cannot be reached the case is marked as
// failed, but its action still runs.
const auto recording = [](Session& s) { ASSERT_TRUE(s.record(kRate)); };
const auto applying = [](Session& s) { ASSERT_TRUE(s.startApply()); };
const auto offered = [](Session& s) { ASSERT_TRUE(s.offerPicture(rowOf(s, "dog"), "jpeg")); };
const auto record = [](Session& s) { return s.record(kRate); };
const auto apply = [](Session& s) { return s.startApply(); };
const auto toElephant = [](Session& s) {
    s.select(rowOf(s, "elephant"));
    return s.offeredRow().has_value();
};
// DefaultSound and DefaultPicture are missing because the parent has no files of their own yet,
// KeepPicture and DiscardPicture because no picture is on offer.
const Controls kIdle = {Control::Play,          Control::Record, Control::Next,
                        Control::ChoosePicture, Control::Apply,  Control::StartPindle};
const Controls kApplying = {Control::Play, Control::Next};
// Record stays enabled because it is also the Stop button.
const Controls kRecording = {Control::Record};
// Apply stays enabled although startApply refuses in this state: pressing it puts the question
// about the picture in the status. ChoosePicture is out until the offer is settled.
const Controls kOffered = {Control::Play,        Control::Record,         Control::Next,
                           Control::KeepPicture, Control::DiscardPicture, Control::Apply,
                           Control::StartPindle};

INSTANTIATE_TEST_SUITE_P(
    Table, SessionRules,
    ::testing::Values(
        Case{"SelectingClearsTheMessage", true, idle,
             [](Session& s) {
                 s.say("Kept the picture for frog.");
                 s.select(rowOf(s, "frog"));
                 return s.status().empty();
             },
             true, kIdle, ""},
        Case{"RecordStartsATake", true, idle, record, true, kRecording, "Listening… say \"dog\""},
        Case{"RecordDuringApplyIsRefused", true, applying, record, false, kApplying,
             "Not recording: Pindle's data files are being made"},
        Case{"TheReasonOutlastsTheProgress", true, applying,
             [](Session& s) {
                 s.record(kRate);
                 s.applyProgress("sounds");
                 return s.recording();
             },
             false, kApplying, "Not recording: "},
        Case{"SelectingDuringApplyKeepsItsProgress", true, applying,
             [](Session& s) {
                 s.select(rowOf(s, "elephant"));
                 s.applyProgress("pictures");
                 return s.applying();
             },
             true, kApplying, "Making Pindle's data files: pictures…"},
        Case{"ApplyDuringATakeIsRefused", true, recording, apply, false, kRecording,
             "Not applied: a take is being recorded"},
        Case{"ApplyTwiceIsRefused", true, applying, apply, false, kApplying,
             "Pindle's data files are being made"},
        Case{"ApplyWithAPictureOnOfferAsks", true, offered, apply, false, kOffered,
             "Keep the picture for dog?"},
        Case{"APictureOnOfferSurvivesARowChange", true, offered, toElephant, true, kOffered,
             "Keep the picture for dog?"},
        // A picture dropped on a row passes the gate that disables "Choose a picture…", and is
        // refused with what it says.
        Case{"APictureDroppedDuringATakeIsRefusedAsTheButtonIs", true, recording,
             [](Session& s) {
                 const std::string why = s.whyNot(Control::ChoosePicture, rowOf(s, "cow"));
                 EXPECT_EQ(why, s.whyNot(Control::ChoosePicture));
                 return !s.offerPicture(rowOf(s, "cow"), "jpeg") && s.status() == why &&
                        !s.offeredRow();
             },
             true, kRecording, "Not taken: a take is being recorded."},
        Case{"NoPictureIsOfferedDuringApply", true, applying,
             [](Session& s) { return s.offerPicture(rowOf(s, "dog"), "jpeg"); }, false, kApplying,
             "Not taken: Pindle's data files are being made"},
        Case{"DigitsHaveNoPicture", true, idle,
             [](Session& s) {
                 s.select(rowOf(s, "7"));
                 return s.offerPicture(rowOf(s, "7"), "jpeg");
             },
             false,
             Controls{Control::Play, Control::Record, Control::Next, Control::Apply,
                      Control::StartPindle},
             "Only letters and their words have pictures."},
        Case{"KeepingAPictureFromAnotherRow", true, offered,
             [](Session& s) {
                 s.select(rowOf(s, "elephant"));
                 s.keepPicture();
                 return s.yourPicture(rowOf(s, "d")) && s.closeQuestion().has_value();
             },
             true, kIdle, "Kept the picture for dog."},
        Case{"DiscardingAPicture", true, offered,
             [](Session& s) {
                 s.discardPicture();
                 return s.changed();
             },
             false, kIdle, "The picture for dog was not kept."},
        Case{"WithoutAMicrophoneRecordIsNeverOffered", false, idle, record, false,
             Controls{Control::Play, Control::Next, Control::ChoosePicture, Control::Apply,
                      Control::StartPindle},
             ""},
        Case{"PindleStartsOnceAtATime", true, [](Session& s) { s.pindleStarted(); },
             [](Session& s) {
                 EXPECT_EQ(s.whyNot(Control::StartPindle),
                           "Pindle is running already. Press Escape in it to end it.");
                 s.pindleEnded(0);
                 return s.enabled(Control::StartPindle);
             },
             true, kIdle, "Pindle has ended."},
        Case{"TheLastRowHasNoNext", true, [](Session& s) { s.select(long(s.rows().size()) - 1); },
             apply, true, Controls{Control::Play}, "Making Pindle's data files…"}),
    [](const auto& info) { return std::string(info.param.name); });

// A take heard to its end is kept for the row it was recorded for, and counts as a change until
// Apply has made the data files.
TEST(Session, ATakeIsKeptAndClosingAsksUntilApplied) {
    TempDir data("studio-session");
    Session s(at(data), true, true);
    EXPECT_EQ(s.standing(), "0 of 103 in your voice, 0 of 26 pictures yours");
    s.select(rowOf(s, "b"));
    ASSERT_TRUE(s.record(kRate));
    s.select(rowOf(s, "c"));  // moving on while it listens does not move the take
    // rfind with position 0 can match only at the start, so this tests how the status begins.
    // Selecting a row normally clears the message, but not while a take is listening.
    EXPECT_EQ(s.status().rfind("Listening…", 0), 0u) << s.status();
    ASSERT_TRUE(hearUntilEnd(s, word(0.3)));
    s.stop(-20);
    EXPECT_FALSE(s.recording());
    EXPECT_EQ(s.status().substr(0, 14), "Kept your \"B\" ") << s.status();
    EXPECT_TRUE(fs::exists(data / "own" / "sounds" / "b.ogg"));
    EXPECT_TRUE(s.yourSound(rowOf(s, "b")));
    EXPECT_FALSE(s.clipped());
    EXPECT_EQ(s.standing(), "1 of 103 in your voice, 0 of 26 pictures yours");
    EXPECT_EQ(s.closeQuestion(), "Apply your changes before closing?");

    ASSERT_TRUE(s.startApply());
    // A non-empty error means that no data files were made, so the change stays pending and the
    // session can apply again.
    s.applyDone("cannot write sounds.dat");
    EXPECT_EQ(s.status(), "cannot write sounds.dat");
    EXPECT_TRUE(s.closeQuestion().has_value()) << "a failed Apply applied nothing";
    ASSERT_TRUE(s.startApply());
    s.applyDone("");
    EXPECT_FALSE(s.closeQuestion().has_value());
    EXPECT_TRUE(s.enabled(Control::Record));
}

TEST(Session, TakesThatAreNotKept) {
    TempDir data("studio-session");
    Session s(at(data), true, true);
    s.select(rowOf(s, "b"));
    ASSERT_TRUE(s.record(kRate));
    // Despite the test's name this take is kept, with a warning that it was too loud. It is the 1
    // in the count at the end, to which the two later takes add nothing.
    std::vector<float> loud = word(1.0);
    ASSERT_TRUE(hearUntilEnd(s, loud));
    EXPECT_TRUE(s.clipped());
    s.stop(-20);
    EXPECT_NE(s.status().find("too loud"), std::string::npos) << s.status();

    ASSERT_TRUE(s.record(kRate));
    // Half a second of silence is too short for the take to end by itself, so stop() has to find
    // that no voice was heard.
    s.hear(std::vector<float>(kRate / 2, 0.0f));
    s.stop(-20);  // stopped by hand before a word
    EXPECT_EQ(s.status(), "Nothing heard. Is the microphone on? Press Record to try again.");

    ASSERT_TRUE(s.record(kRate));
    s.stopFailed("cannot open the microphone");
    EXPECT_FALSE(s.recording());
    EXPECT_EQ(s.status(), "cannot open the microphone");
    EXPECT_EQ(s.standing(), "1 of 103 in your voice, 0 of 26 pictures yours");
}

// The counts, the marks and what each row plays and shows come from the own folder as it is when
// Studio starts: a letter's row and its word's row share the word's picture, which counts once.
TEST(Session, TheOwnFolderGivesTheCountsAndWhatEachRowPlaysAndShows) {
    TempDir data("studio-session");
    {
        // The files are put in place before the session is constructed, since it takes its counts
        // from the folder at that time.
        pindle::studio::OwnFolder own(data.str());
        own.keepSound("b", "ogg");
        own.keepSound("pageup", "ogg");
        own.keepPicture("dog", "jpeg");
    }
    writeText(data / "own" / "sounds" / "C.wav", "");  // left out: names are lower case
    Session s(at(data), false, true);
    EXPECT_EQ(s.standing(), "2 of 103 in your voice, 1 of 26 pictures yours");
    EXPECT_TRUE(s.yourSound(rowOf(s, "pageup")));
    EXPECT_FALSE(s.yourSound(rowOf(s, "butterfly")));
    EXPECT_TRUE(s.yourPicture(rowOf(s, "d")));
    EXPECT_TRUE(s.yourPicture(rowOf(s, "dog")));
    EXPECT_FALSE(s.hasPicture(rowOf(s, "pageup")));

    const std::string own = (data / "own").string();
    EXPECT_EQ(s.soundFile(rowOf(s, "b")), own + "/sounds/b.ogg");
    // The default set's folder is only joined to the name here; the session gives the path without
    // the file having to exist.
    EXPECT_EQ(s.soundFile(rowOf(s, "c")), "/defaults/sounds/c.ogg");
    EXPECT_EQ(s.pictureFile(rowOf(s, "d")), own + "/pictures/dog.jpg");
    EXPECT_EQ(s.pictureFile(rowOf(s, "cow")), "/defaults/pictures/cow.jpg");
    EXPECT_EQ(s.pictureFile(rowOf(s, "pageup")), std::nullopt);
    EXPECT_EQ(s.about(rowOf(s, "b")), "the letter b, in your voice");
    EXPECT_EQ(s.about(rowOf(s, "c")).rfind("the letter c, the default voice\nLeft out: C.wav", 0),
              0u)
        << s.about(rowOf(s, "c"));

    EXPECT_FALSE(s.closeQuestion().has_value()) << "nothing changed in this session";
    s.select(rowOf(s, "dog"));
    // Acts on the selected row, dog, yet the row of the letter d goes back to the default picture
    // too, because both look up the same word.
    s.defaultPicture();
    EXPECT_EQ(s.standing(), "2 of 103 in your voice, 0 of 26 pictures yours");
    EXPECT_EQ(s.pictureFile(rowOf(s, "d")), "/defaults/pictures/dog.jpg");
    EXPECT_TRUE(s.closeQuestion().has_value());
    EXPECT_EQ(s.status().find("ecord"), std::string::npos) << s.status();
}

// Files dropped into own/ while Studio is open are seen when its window comes to the front; one
// the last build refused (a silent recording) is left out: Pindle plays the default voice for it,
// and it is not counted as the parent's.
TEST(Session, SeesTheOwnFolderChangeAndCountsARefusedFileAsLeftOut) {
    TempDir data("studio-session");
    {
        pindle::studio::OwnFolder own(data.str());
        own.keepSound("b", "ogg");
        own.keepSound("c", "ogg");
    }
    fs::create_directories(data / "cache");
    writeText(data / "cache/report",
              "own/sounds:\n  b.ogg: ignored, it is silent; record it again, closer to the "
              "microphone\n  c.ogg: the letter c\n");
    Session s(at(data), false, true, std::nullopt);
    const long b = rowOf(s, "b");
    EXPECT_FALSE(s.yourSound(b));
    EXPECT_EQ(s.soundFile(b), "/defaults/sounds/b.ogg");
    EXPECT_EQ(s.about(b),
              "the letter b, the default voice\nLeft out: b.ogg: ignored, it is silent; record "
              "it again, closer to the microphone");
    EXPECT_EQ(s.standing(), "1 of 103 in your voice, 0 of 26 pictures yours");

    for (const char* name : {"appel.wav", "memo.m4a"}) writeText(data / "own/sounds" / name, "");
    fs::create_directories(data / "own/pictures/holiday");
    writeText(data / "own/pictures/IMG_1234.jpg", "");
    EXPECT_EQ(s.findings().size(), 1u) << "not read again yet";
    s.reread();
    std::vector<std::string> said;
    for (const Session::Finding& f : s.findings()) said.push_back(f.line);
    EXPECT_EQ(said, (std::vector<std::string>{
                        "appel.wav: Pindle never asks for a sound named appel; Pindle Studio and "
                        "the parents' guide list the names",
                        "b.ogg: ignored, it is silent; record it again, closer to the microphone",
                        "memo.m4a: Pindle does not read .m4a files; save it as WAV, FLAC, Ogg, "
                        "Opus or MP3",
                        "IMG_1234.jpg: Pindle shows pictures only for its 26 words (apple, "
                        "butterfly, … zebra); IMG_1234 is not one of them",
                        "holiday: a folder; Pindle reads only the files right in own/pictures",
                    }));
    // A new take for b replaces the refused one: it is the parent's again.
    pindle::studio::OwnFolder(data.str()).keepSound("b", "ogg2");
    s.reread();
    EXPECT_TRUE(s.yourSound(b));
}

}  // namespace

// A file that cannot be converted leaves its name to the next file, in the build and in Studio
// alike: with a.flac that is no FLAC and a good a.ogg, Pindle plays a.ogg, and Studio plays it too
// and says why a.flac is left out in the words of the build's report, whatever they are.
TEST(Session, PlaysWhatTheBuildPlaysWhenAFileCannotBeConverted) {
    TempDir dir("studio-session");
    for (const char* folder :
         {"defaults/sounds", "defaults/pictures", "data/own/sounds", "data/own/pictures"})
        fs::create_directories(dir / folder);
    const std::string tone = pindle_test::toneBytes(440, 0.8, 0.5);
    for (const char* name : {"a", "b", "c"})
        writeText(dir / "defaults/sounds" / (name + std::string(".ogg")), tone);
    writeText(dir / "defaults/pictures/cow.jpg", "packed, never decoded");
    const struct {
        const char* file;
        bool decodes;
    } own[] = {{"a.flac", false}, {"a.ogg", true},  {"a.wav", true},
               {"b.wav", false},  {"c.mp3", false}, {"c.ogg", false}};
    for (const auto& o : own)
        writeText(dir / "data/own/sounds" / o.file, o.decodes ? tone : "not a sound at all");
    writeText(dir / "data/own/pictures/dog.jpg", "not a picture at all");
    const std::string report =
        pindle::pack::buildDataFolder((dir / "defaults").string(), (dir / "data").string(), {});

    Session fromTheFolder({(dir / "defaults").string(), (dir / "data").string(), ""}, false, true,
                          std::nullopt);
    Session afterApply({(dir / "defaults").string(), (dir / "data").string(), ""}, false, true,
                       std::nullopt);
    ASSERT_TRUE(afterApply.startApply());
    afterApply.applyDone("", report);
    for (const Session* s : {&fromTheFolder, &afterApply}) {
        SCOPED_TRACE(s == &afterApply ? "after Apply" : "from the folder");
        EXPECT_EQ(s->soundFile(rowOf(*s, "a")), (dir / "data/own/sounds/a.ogg").string());
        EXPECT_TRUE(s->yourSound(rowOf(*s, "a")));
        for (const char* name : {"b", "c"}) {
            EXPECT_EQ(s->soundFile(rowOf(*s, name)),
                      (dir / "defaults/sounds" / (name + std::string(".ogg"))).string());
            EXPECT_FALSE(s->yourSound(rowOf(*s, name)));
        }
        // Every file but a.ogg is left out, each with the line the build wrote for it.
        std::vector<std::string> leftOut;
        for (const Session::Finding& f : s->findings()) {
            leftOut.push_back(f.line.substr(0, f.line.find(':')));
            EXPECT_NE(report.find("  " + f.line + "\n"), std::string::npos) << f.line << "\n"
                                                                            << report;
            EXPECT_EQ(f.refused, leftOut.back() != "a.wav") << f.line;
        }
        EXPECT_EQ(leftOut, (std::vector<std::string>{"a.flac", "a.wav", "b.wav", "c.mp3", "c.ogg",
                                                     "dog.jpg"}));
    }

    // A picture kept in place of the refused one is the parent's at once: the report was about
    // the file it replaced, though the new one has its name.
    const long dog = rowOf(afterApply, "dog");
    ASSERT_TRUE(afterApply.offerPicture(dog, "the new dog")) << afterApply.status();
    afterApply.keepPicture();
    EXPECT_TRUE(afterApply.yourPicture(dog)) << afterApply.status();
    EXPECT_EQ(afterApply.pictureFile(dog), (dir / "data/own/pictures/dog.jpg").string());
}
