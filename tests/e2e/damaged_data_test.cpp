// Damaged data files, one row per kind of damage: each ends the way our rules say (a start-up
// failure in one line, or one line naming the key and the next key served, or no error at all),
// and nothing is written outside the resource folder nor lost from the working folder.
//
// What each row was seen to do (the error lines come after "Pindle: "):
// - SoundsTruncated: libzip looks for the central directory at the end, so start-up fails:
//   "cannot open sounds.dat: Not a zip archive".
// - SoundsNotZip: start-up fails: "cannot open sounds.dat: Not a zip archive".
// - SoundsEntryWrongPassword (a.dat added with zip -P wrong): "key a: cannot read a.dat from
//   sounds.dat: Wrong password provided".
// - SoundsEntryNotZip: "key a: cannot extract a.dat: cannot open <res>/zz10.ogg: Not a zip
//   archive".
// - InnerWrongPassword: "key a: cannot extract a.dat: cannot read a.ogg from <res>/zz10.ogg:
//   Wrong password provided".
// - InnerWithoutOgg: readme.txt lands in the resource folder, then "key a: cannot play
//   <res>/a.ogg: ...", as there is no a.ogg.
// - OggHeaderDamaged: SDL2_mixer refuses it: "key a: cannot play <res>/a.ogg: Not an Ogg Vorbis
//   audio stream".
// - OggFirstAudioPageDamaged (a 3 s tone with two audio pages, the first one's checksum broken):
//   opened, but it cannot start: "key a: cannot play <res>/a.ogg: ov_time_seek: OV_EINVAL".
//   A tone whose only audio page is damaged does the same.
// - OggLastPageDamaged: opened and started; whatever the decoder makes of the damage happens in
//   the mixer's thread, which reports nothing: no error, the next key served.
// - InnerNameUp ("../../x"), InnerNameAbsolute ("/etc/x"): extracted by their last part, as
//   <res>/x, then "key a: cannot play <res>/a.ogg: ..."; nothing outside.
// - InnerNameDotDot (".."): skipped, nothing extracted, then "key a: cannot play ...".
// - Inner100MB (a.ogg and 100 MB of zeros, deflated to 100 kB): a.ogg extracted, then "key a:
//   cannot extract a.dat: cannot read zeros from <res>/zz10.ogg: larger than 64 MiB".
// - PicturesTruncated: start-up fails: "cannot open imgs.dat: Not a zip archive".
// - PictureNotAPicture: "key a: cannot decode the picture <res>/apple.jpg", and a's sound is not
//   played; the next key served.
// - PictureSliver (1x20000): shown at 1x960, no error.
// - PictureStore5000 (26 pictures and 4,974 other entries): starts and works.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "fixtures.h"
#include "keys.h"
#include "pindle_app.h"
#include "pindle_settings.h"
#include "screen.h"

namespace pindle_test {
namespace {

enum class Outcome {
    StartFails,  // one line, status 1, no window
    KeyReports,  // "a" reports one line naming it, "b" is served
    Served,      // "a" and "b" served, no error
};

struct Damage {
    std::string name;
    std::function<void(const fs::path& work)> make;  // writes sounds.dat and imgs.dat
    Outcome outcome;
    std::string mentions = {};  // the error line holds this
    // Looks at what "a" did, before "b" is pressed.
    std::function<void(PindleApp&, Window)> afterA = {};
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const std::string kSoundPassword = pindle_settings::soundArchivePassword;
const std::string kInnerPassword = pindle_settings::innerArchivePassword;

std::string firstHalf(const fs::path& p) {
    std::string bytes = readText(p);
    return bytes.substr(0, bytes.size() / 2);
}

void sharedSounds(const fs::path& work) { fs::copy_file(sharedData().sounds, work / "sounds.dat"); }
void sharedPictures(const fs::path& work) {
    fs::copy_file(sharedData().pictures, work / "imgs.dat");
}

// sounds.dat holding a.dat, made by `inner` and added under `outerPassword`, and a sound b.dat.
std::function<void(const fs::path&)> soundsWithA(std::function<void(const fs::path& aDat)> inner,
                                                 std::string outerPassword = kSoundPassword) {
    return [inner, outerPassword](const fs::path& work) {
        TempDir t;
        inner(t / "a.dat");
        zipFiles(t / "b.dat", {sharedData().soundFolder / "b.ogg"}, kInnerPassword);
        zipFiles(work / "sounds.dat", {t / "a.dat"}, outerPassword);
        zipFiles(work / "sounds.dat", {t / "b.dat"}, kSoundPassword);  // added to the archive
        sharedPictures(work);
    };
}

// The inner archive of a: a.ogg holding a tone of `seconds` changed by `damage`.
std::function<void(const fs::path&)> innerWithOgg(double seconds,
                                                  std::function<void(std::string&)> damage) {
    return [seconds, damage](const fs::path& aDat) {
        TempDir t;
        makeTone(t / "a.ogg", kLetterHz, seconds);
        std::string ogg = readText(t / "a.ogg");
        damage(ogg);
        writeText(t / "a.ogg", ogg);
        zipFiles(aDat, {t / "a.ogg"}, kInnerPassword);
    };
}

// The start of every Ogg page of a file.
std::vector<size_t> oggPages(const std::string& ogg) {
    std::vector<size_t> pages;
    for (size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 1))
        pages.push_back(at);
    return pages;
}

// Inverts the bytes of page `n` after its header (the 27 fixed bytes and some of its segment
// table), so its checksum fails.
void damagePage(std::string& ogg, size_t n) {
    std::vector<size_t> pages = oggPages(ogg);
    pages.push_back(ogg.size());
    ASSERT_LT(n + 1, pages.size()) << "the tone has only " << pages.size() - 1 << " pages";
    for (size_t i = pages[n] + 40; i < pages[n + 1]; ++i) ogg[i] = static_cast<char>(~ogg[i]);
}

// An inner archive holding one entry of that exact name, which Info-ZIP would have normalised.
std::function<void(const fs::path&)> innerNamed(std::string name) {
    return [name](const fs::path& aDat) {
        zipEntries(aDat, {{name, readText(sharedData().letterTone)}}, kInnerPassword);
        ASSERT_EQ(zipEntryNames(aDat), std::vector<std::string>{name});
    };
}

// "a" extracted the entry under `name`, in the resource folder.
std::function<void(PindleApp&, Window)> extractedAs(std::string name) {
    return [name](PindleApp& app, Window) {
        EXPECT_TRUE(app.waitForFile(name)) << "nothing extracted as " << name;
    };
}

// imgs.dat made from the shared pictures after `change`.
std::function<void(const fs::path&)> picturesChanged(std::function<void(const fs::path&)> change) {
    return [change](const fs::path& work) {
        TempDir t;
        fs::copy(sharedData().pictureFolder, t.path());
        change(t.path());
        makePictureStore(t.path(), work / "imgs.dat");
        sharedSounds(work);
    };
}

void appleIs(const fs::path& pictures, const std::function<void(const fs::path&)> make) {
    fs::remove(pictures / "apple.png");
    make(pictures / "apple.png");
}

std::vector<Damage> damages() {
    return {
        {"SoundsTruncated",
         [](const fs::path& work) {
             writeText(work / "sounds.dat", firstHalf(sharedData().sounds));
             sharedPictures(work);
         },
         Outcome::StartFails, "cannot open sounds.dat: "},
        {"SoundsNotZip",
         [](const fs::path& work) {
             fs::copy_file(sharedData().letterTone, work / "sounds.dat");
             sharedPictures(work);
         },
         Outcome::StartFails, "cannot open sounds.dat: "},
        {"SoundsEntryWrongPassword",
         soundsWithA(
             [](const fs::path& aDat) {
                 zipFiles(aDat, {sharedData().soundFolder / "a.ogg"}, kInnerPassword);
             },
             "wrong"),
         Outcome::KeyReports, "a.dat from sounds.dat: Wrong password provided"},
        {"SoundsEntryNotZip",
         soundsWithA([](const fs::path& aDat) { writeText(aDat, std::string(3000, 'a')); }),
         Outcome::KeyReports, "cannot extract a.dat: "},
        {"InnerWrongPassword", soundsWithA([](const fs::path& aDat) {
             zipFiles(aDat, {sharedData().soundFolder / "a.ogg"}, "wrong");
         }),
         Outcome::KeyReports, "Wrong password provided"},
        {"InnerWithoutOgg", soundsWithA([](const fs::path& aDat) {
             TempDir t;
             writeText(t / "readme.txt", "no sound here\n");
             zipFiles(aDat, {t / "readme.txt"}, kInnerPassword);
         }),
         Outcome::KeyReports, "a.ogg"},
        // Page 0 is the identification header, 1 the comment and setup headers, then audio.
        {"OggHeaderDamaged",
         soundsWithA(innerWithOgg(0.5, [](std::string& ogg) { damagePage(ogg, 0); })),
         Outcome::KeyReports, "a.ogg"},
        {"OggFirstAudioPageDamaged",
         soundsWithA(innerWithOgg(3, [](std::string& ogg) { damagePage(ogg, 2); })),
         Outcome::KeyReports, "a.ogg"},
        {"OggLastPageDamaged",
         soundsWithA(
             innerWithOgg(3, [](std::string& ogg) { damagePage(ogg, oggPages(ogg).size() - 1); })),
         Outcome::Served},
        {"InnerNameUp", soundsWithA(innerNamed("../../x")), Outcome::KeyReports, "a.ogg",
         extractedAs("x")},
        {"InnerNameAbsolute", soundsWithA(innerNamed("/etc/x")), Outcome::KeyReports, "a.ogg",
         extractedAs("x")},
        {"InnerNameDotDot", soundsWithA(innerNamed("..")), Outcome::KeyReports, "a.ogg"},
        // Past the limit: refused as declared, before a byte is inflated.
        {"Inner100MB", soundsWithA([](const fs::path& aDat) {
             zipEntries(aDat,
                        {{"a.ogg", readText(sharedData().letterTone)},
                         {"zeros", std::string(100 << 20, '\0')}},
                        kInnerPassword);
         }),
         Outcome::KeyReports, "cannot read zeros from ",
         [](PindleApp& app, Window) { EXPECT_FALSE(fs::exists(app.resourceFile("zeros"))); }},
        {"PicturesTruncated",
         [](const fs::path& work) {
             sharedSounds(work);
             writeText(work / "imgs.dat", firstHalf(sharedData().pictures));
         },
         Outcome::StartFails, "cannot open imgs.dat: "},
        {"PictureNotAPicture", picturesChanged([](const fs::path& pictures) {
             appleIs(pictures, [](const fs::path& p) { writeText(p, "not a picture\n"); });
         }),
         Outcome::KeyReports, "cannot decode the picture"},
        {"PictureSliver", picturesChanged([](const fs::path& pictures) {
             appleIs(pictures, [](const fs::path& p) { makePicture(p, 1, 20000, kRed); });
         }),
         Outcome::Served, "",
         [](PindleApp&, Window w) {
             XConnection x;
             Image shot = grabWhen(x, w, [](const Image& i) { return !i.bounds(kRed).empty(); });
             KeepOnFailure keep{shot, "sliver"};
             Box red = shot.bounds(kRed);
             EXPECT_EQ(red.width(), 1) << toString(red);
             EXPECT_EQ(red.height(), 960) << toString(red);
         }},
        {"PictureStore5000", picturesChanged([](const fs::path& pictures) {
             makePicture(pictures / "extra.png", 4, 4, kBlue);
             for (int i = 1; i < 5000 - 26; ++i)
                 fs::copy_file(pictures / "extra.png",
                               pictures / ("extra" + std::to_string(i) + ".png"));
         }),
         Outcome::Served},
    };
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Everything under `root` but the resource folder's content, and the working folder's bytes.
std::string snapshot(const fs::path& root, const fs::path& work) {
    std::string s;
    for (const auto& line : splitLines(listing(root)))
        if (line.rfind("home/cache/pindle/", 0) != 0) s += line + "\n";
    for (const auto& f : fs::directory_iterator(work))
        if (f.is_regular_file())
            s += f.path().filename().string() + ": " +
                 std::to_string(std::hash<std::string>{}(readText(f.path()))) + "\n";
    return s;
}

class DamagedDataTest : public E2eTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedDataTest, EndsAsOurRulesSayAndWritesOnlyTheResourceFolder) {
    const Damage& d = GetParam();
    const auto slack = kSanitized ? 4 : 1;
    // The working folder and the cache folder side by side, so that a name climbing out of either
    // by two levels still lands in `root`, where the snapshot sees it.
    TempDir root("pindle-damage");
    const fs::path work = root / "home/work", cache = root / "home/cache";
    fs::create_directories(work);
    fs::create_directories(cache);
    ASSERT_FALSE(fs::exists("/etc/x")) << "/etc/x is there before the test";
    ASSERT_NO_FATAL_FAILURE(d.make(work));
    const std::string before = snapshot(root.path(), work);

    MapWatcher watcher;
    PindleApp app(work, {{"XDG_CACHE_HOME", cache.string()}});
    const auto errLines = [&] { return splitLines(app.process().err()); };

    if (d.outcome == Outcome::StartFails) {
        waitUntil(
            [&] {
                watcher.sawMap();
                return !app.process().running();
            },
            10s * slack, 5ms);
        std::optional<int> status = app.process().status();
        ASSERT_TRUE(status) << "still running; stderr: " << app.process().err();
        watcher.sawMap();
        std::cout << "[ observed ] " << app.process().err();
        EXPECT_EQ(*status, 1) << describeStatus(*status);
        EXPECT_EQ(errLines().size(), 1u) << app.process().err();
        EXPECT_EQ(app.process().err().rfind("Pindle: " + d.mentions, 0), 0u) << app.process().err();
        EXPECT_TRUE(watcher.seen().empty()) << watcher.seen().front();
    } else {
        const Window w = app.waitForWindow(kSanitized ? 60s : 15s);
        ASSERT_NE(w, 0u);
        pressKey("a");
        if (d.outcome == Outcome::KeyReports) {
            EXPECT_TRUE(waitUntil([&] { return !errLines().empty(); }, 10s * slack))
                << "nothing reported for key a";
        } else {
            EXPECT_TRUE(app.waitForFile("a.ogg", fs::file_time_type::min(), 10s * slack))
                << "key a was not served; stderr: " << app.process().err();
        }
        if (d.afterA) d.afterA(app, w);

        pressKey("b");
        ASSERT_TRUE(app.waitForFile("b.ogg", fs::file_time_type::min(), 10s * slack))
            << "the next key was not served; stderr: " << app.process().err();
        EXPECT_EQ(readText(app.resourceFile("b.ogg")), readText(sharedData().letterTone));
        std::vector<std::string> err = errLines();
        if (d.outcome == Outcome::KeyReports) {
            ASSERT_EQ(err.size(), 1u) << app.process().err();
            EXPECT_EQ(err[0].rfind("Pindle: key a: ", 0), 0u) << err[0];
            EXPECT_NE(err[0].find(d.mentions), std::string::npos) << err[0];
            std::cout << "[ observed ] " << err[0] << "\n";
        } else {
            EXPECT_EQ(app.process().err(), "");
        }
        EXPECT_TRUE(app.process().running());

        pressKey("Escape");
        std::optional<int> status = app.waitForExit(kSanitized ? 15s : 2s);
        ASSERT_TRUE(status) << "Escape did not end it";
        EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app.process().err();
    }
    std::cout << "[ observed ] resource folder: "
              << (fs::exists(app.resourceFolder()) ? listing(app.resourceFolder()) : "(none)\n");
    EXPECT_EQ(app.process().out(), "");
    EXPECT_EQ(snapshot(root.path(), work), before) << "written or lost outside the resource folder";
    if (fs::exists("/etc/x")) {
        ADD_FAILURE() << "/etc/x was written";
        fs::remove("/etc/x");
    }
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedDataTest, ::testing::ValuesIn(damages()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pindle_test
