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
// - SoundsEntryNotZip: "key a: cannot open a.dat in sounds.dat: Not a zip archive".
// - InnerWrongPassword: "key a: cannot read a.ogg from a.dat in sounds.dat: Wrong password
//   provided".
// - InnerWithoutOgg: readme.txt lands in the resource folder, then "key a: cannot play
//   <res>/a.ogg: ...", as there is no a.ogg.
// - OggHeaderDamaged: SDL2_mixer refuses it: "key a: cannot play <res>/a.ogg: Not an Ogg Vorbis
//   audio stream".
// - OggFirstAudioPageDamaged (a 3 s tone with two audio pages, the first one's checksum broken):
//   opened, but it cannot start: "key a: cannot play <res>/a.ogg: damaged Ogg Vorbis data".
//   A tone whose only audio page is damaged does the same.
// - OggLastPageDamaged: opened and started; whatever the decoder makes of the damage happens in
//   the mixer's thread, which reports nothing: no error, the next key served.
// - InnerNameUp ("../../x"), InnerNameAbsolute ("/etc/x"): extracted by their last part, as
//   <res>/x, then "key a: cannot play <res>/a.ogg: ..."; nothing outside.
// - InnerNameDotDot (".."): skipped, nothing extracted, then "key a: cannot play ...".
// - Inner100MB (a.ogg and 100 MB of zeros, deflated to 100 kB): a.ogg extracted, then "key a:
//   cannot read zeros from a.dat in sounds.dat: larger than 64 MiB".
// - PicturesTruncated: start-up fails: "cannot open imgs.dat: Not a zip archive".
// - PictureNotAPicture: "key a: cannot decode the picture <res>/apple.jpg"; a's sound still plays
//   (it starts before the picture is shown); the next key served.
// - PictureSliver (1x20000): shown at 1x960, no error.
// - PictureStore5000 (26 pictures and 4,974 other entries): starts and works.
// - A FIFO or /dev/zero as a data file: "cannot open imgs.dat: not a regular file" at once.
// - imgs.dat over 256 MiB, or one picture over 64 MiB: start-up fails, "cannot read imgs.dat:
//   larger than 256 MiB", "cannot read apple from imgs.dat: larger than 64 MiB".
// - Two entries of one name: "cannot open sounds.dat: duplicate entry a.dat".
// - An AES entry: "key a: cannot read a.dat from sounds.dat: encrypted with AES; ...".
// - An 80 MB outer entry: "key a: cannot read a.dat from sounds.dat: larger than 64 MiB"; 200
//   files in an inner archive: "... a.dat in sounds.dat holds more than 64 files".
// - Pictures declaring 65535x65535 (GIF), 30000x30000 (BMP RLE8), 20000x20000 (PNG, JPEG) or
//   nothing (BMP 0x0): "key a: <res>/apple.jpg declares 20000x20000 pixels; Pindle shows at most
//   40 megapixels", in milliseconds; no dialog of the toolkit's.
// - A JPEG cut short: libjpeg shows what it has; nothing on the error output.
// - A link (to a file outside, or dangling) or a FIFO at zz10.ogg, apple.jpg or a.ogg in the
//   resource folder: replaced; the link's target is unchanged, nothing is made through it.
// - A resource folder that is a link, or writable by all: start-up fails, "cannot use <res>: it
//   is a symbolic link; remove the link (rm <res>) ...", "... others may write to it; make it
//   private (chmod 700 <res>)".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <sstream>

#include "e2e/pindle_app.h"
#include "e2e/screen.h"
#include "pindle_settings.h"
#include "support/fixtures.h"
#include "support/keys.h"
#include "support/picture_headers.h"
#include "support/pictures.h"

namespace pindle_test {
namespace {

enum class Outcome {
    StartFails,      // one line, status 1, no window
    KeyReports,      // "a" reports one line naming it, "b" is served
    PictureReports,  // as KeyReports, and a's sound is still served: it starts before the picture
    Served,          // "a" and "b" served, no error
};

struct Damage {
    std::string name;
    std::function<void(const fs::path& work)> make;  // writes sounds.dat and imgs.dat
    Outcome outcome;
    std::string mentions = {};  // the error line holds this
    // Looks at what "a" did, before "b" is pressed.
    std::function<void(PindleApp&, Window)> afterA = {};
    // Puts things into the resource folder before the start; `outside` is a folder beside it
    // whose files must come out unchanged.
    std::function<void(const fs::path& resourceFolder, const fs::path& outside)> plant = {};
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
void sharedBoth(const fs::path& work) {
    sharedSounds(work);
    sharedPictures(work);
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

// imgs.dat holding the shared pictures, with apple's entry replaced by `bytes`.
std::function<void(const fs::path&)> appleBytes(std::string bytes) {
    return [bytes](const fs::path& work) {
        TempDir t;
        fs::copy(sharedData().pictureFolder, t.path());
        fs::remove(t / "apple.png");
        writeText(t / "apple.png", bytes);
        makePictureStore(t.path(), work / "imgs.dat");
        sharedSounds(work);
    };
}

// `name` in the working folder is a FIFO, or a link to `target`; the other data file is shared.
std::function<void(const fs::path&)> dataFileIs(std::string name, std::string target) {
    return [name, target](const fs::path& work) {
        if (name == "sounds.dat")
            sharedPictures(work);
        else
            sharedSounds(work);
        if (target.empty()) {
            ASSERT_EQ(::mkfifo((work / name).c_str(), 0600), 0);
        } else {
            fs::create_symlink(target, work / name);
        }
    };
}

// Two entries, the second renamed in place to the first's name: an archive no writer makes.
void duplicateEntry(const fs::path& archive, const std::string& name, const std::string& other) {
    std::string bytes = readText(archive);
    for (size_t at = bytes.find(other); at != std::string::npos; at = bytes.find(other, at + 1))
        bytes.replace(at, other.size(), name);
    writeText(archive, bytes);
}

const std::string kPrecious = "a parent's file\n";

// The resource folder as it is made, with `name` in it made by `make`.
std::function<void(const fs::path&, const fs::path&)> planted(
    std::string name, std::function<void(const fs::path& at, const fs::path& outside)> make) {
    return [name, make](const fs::path& folder, const fs::path& outside) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms(0700));
        writeText(outside / "precious", kPrecious);
        make(folder / name, outside);
    };
}

void linkToPrecious(const fs::path& at, const fs::path& outside) {
    fs::create_symlink(outside / "precious", at);
}
void danglingLink(const fs::path& at, const fs::path& outside) {
    fs::create_symlink(outside / "made-through-a-link", at);
}
void fifo(const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }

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
         Outcome::KeyReports, "cannot open a.dat in sounds.dat: "},
        {"InnerWrongPassword", soundsWithA([](const fs::path& aDat) {
             zipFiles(aDat, {sharedData().soundFolder / "a.ogg"}, "wrong");
         }),
         Outcome::KeyReports,
         "cannot read a.ogg from a.dat in sounds.dat: Wrong password provided"},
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
         Outcome::KeyReports, "cannot read zeros from a.dat in sounds.dat: larger than 64 MiB",
         [](PindleApp& app, Window) { EXPECT_FALSE(fs::exists(app.resourceFile("zeros"))); }},
        // A name with a line break and a terminal's control sequence in it: the key's one line
        // shows them escaped.
        {"InnerNameWithControls", soundsWithA([](const fs::path& aDat) {
             zipEntries(aDat,
                        {{"a.ogg", readText(sharedData().letterTone)},
                         {"ze\nros\x1b[7m", std::string(100 << 20, '\0')}},
                        kInnerPassword);
         }),
         Outcome::KeyReports, "cannot read ze\\nros\\e[7m from a.dat in sounds.dat"},
        {"PicturesTruncated",
         [](const fs::path& work) {
             sharedSounds(work);
             writeText(work / "imgs.dat", firstHalf(sharedData().pictures));
         },
         Outcome::StartFails, "cannot open imgs.dat: "},
        {"PictureNotAPicture", picturesChanged([](const fs::path& pictures) {
             appleIs(pictures, [](const fs::path& p) { writeText(p, "not a picture\n"); });
         }),
         Outcome::PictureReports, "cannot decode the picture"},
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
        // Files that are not files: each would block or never end.
        {"PicturesFifo", dataFileIs("imgs.dat", ""), Outcome::StartFails,
         "cannot open imgs.dat: not a regular file"},
        {"SoundsFifo", dataFileIs("sounds.dat", ""), Outcome::StartFails,
         "cannot open sounds.dat: not a regular file"},
        {"PicturesDevZero", dataFileIs("imgs.dat", "/dev/zero"), Outcome::StartFails,
         "cannot open imgs.dat: not a regular file"},
        {"PicturesOver256MiB",
         [](const fs::path& work) {
             sharedSounds(work);
             writeText(work / "imgs.dat", "");
             fs::resize_file(work / "imgs.dat", (256u << 20) + 1);
         },
         Outcome::StartFails, "cannot read imgs.dat: larger than 256 MiB"},
        {"PictureEntryOver64MiB",
         [](const fs::path& work) {
             sharedSounds(work);
             zipEntries(work / "imgs.dat", {{"apple", std::string(65u << 20, '\0')}});
         },
         Outcome::StartFails, "cannot read apple from imgs.dat: larger than 64 MiB"},
        {"SoundsDuplicateEntry",
         [](const fs::path& work) {
             TempDir t;
             zipFiles(t / "a.dat", {sharedData().soundFolder / "a.ogg"}, kInnerPassword);
             zipFiles(t / "b.dat", {sharedData().soundFolder / "b.ogg"}, kInnerPassword);
             zipFiles(work / "sounds.dat", {t / "a.dat", t / "b.dat"}, kSoundPassword);
             duplicateEntry(work / "sounds.dat", "a.dat", "b.dat");
             sharedPictures(work);
         },
         Outcome::StartFails, "cannot open sounds.dat: duplicate entry a.dat"},
        // The same with a line break and a terminal's control sequence in the name: the start-up
        // failure's one line shows them escaped.
        {"SoundsDuplicateEntryWithControls",
         [](const fs::path& work) {
             zipEntries(work / "sounds.dat", {{"a\n\x1b[7m.dat", "x"}, {"b\n\x1b[7m.dat", "y"}},
                        kSoundPassword);
             duplicateEntry(work / "sounds.dat", "a\n\x1b[7m.dat", "b\n\x1b[7m.dat");
             sharedPictures(work);
         },
         Outcome::StartFails, "cannot open sounds.dat: duplicate entry a\\n\\e[7m.dat"},
        {"PicturesDuplicateEntry",
         [](const fs::path& work) {
             zipEntries(work / "imgs.dat", {{"apple", "x"}, {"apply", "y"}});
             duplicateEntry(work / "imgs.dat", "apple", "apply");
             sharedSounds(work);
         },
         Outcome::StartFails, "cannot open imgs.dat: duplicate entry apple"},
        {"SoundsEntryAes",
         [](const fs::path& work) {
             TempDir t;
             zipFiles(t / "b.dat", {sharedData().soundFolder / "b.ogg"}, kInnerPassword);
             zipEntries(work / "sounds.dat",
                        {{"a.dat", readText(sharedData().soundFolder / "a.ogg")}}, kSoundPassword,
                        true);
             zipFiles(work / "sounds.dat", {t / "b.dat"}, kSoundPassword);
             sharedPictures(work);
         },
         Outcome::KeyReports, "a.dat from sounds.dat: encrypted with AES"},
        // Sound bombs: refused as declared, before a byte is inflated.
        {"OuterEntry80MB",
         soundsWithA([](const fs::path& aDat) { writeText(aDat, std::string(80u << 20, '\0')); }),
         Outcome::KeyReports, "cannot read a.dat from sounds.dat: larger than 64 MiB"},
        {"InnerManyFiles", soundsWithA([](const fs::path& aDat) {
             std::vector<ZipEntry> entries{{"a.ogg", readText(sharedData().letterTone)}};
             for (int i = 0; i < 200; ++i)
                 entries.push_back({std::string("f").append(std::to_string(i)), "x"});
             zipEntries(aDat, entries, kInnerPassword);
         }),
         Outcome::KeyReports, "holds more than 64 files"},
        // Picture bombs: a few bytes declaring more than the toolkit can decode in good time,
        // or anything at all; some of them trip the toolkit's own checks.
        {"PictureGif65535", appleBytes(pindle_test::gifWithFrame(65535, 65535, 65535, 65535)),
         Outcome::PictureReports, "declares 65535x65535 pixels"},
        {"PictureBmpRle30000", appleBytes(pindle_test::bmpHeader(30000, 30000, true)),
         Outcome::PictureReports, "declares 30000x30000 pixels"},
        {"PictureBmpEmpty", appleBytes(pindle_test::bmpHeader(0, 0)), Outcome::PictureReports,
         "declares a picture without pixels"},
        {"PicturePng20000", appleBytes(pindle_test::pngHeader(20000, 20000)),
         Outcome::PictureReports, "declares 20000x20000 pixels"},
        {"PictureJpeg20000", appleBytes(pindle_test::jpegHeader(20000, 20000)),
         Outcome::PictureReports, "declares 20000x20000 pixels"},
        // libjpeg warns about the missing end, and shows what it has; its warning is not ours.
        {"PictureJpegCutShort",
         [](const fs::path& work) {
             TempDir t;
             makePicture(t / "apple.jpg", 300, 200, kRed, kBlue);
             const std::string jpeg = readText(t / "apple.jpg");
             appleBytes(jpeg.substr(0, jpeg.size() * 2 / 3))(work);
         },
         Outcome::Served},
        // Things in the resource folder: replaced, never written through nor waited on.
        {"ScratchArchiveLinksOutside",
         sharedBoth,
         Outcome::Served,
         "",
         {},
         planted("zz10.ogg", linkToPrecious)},
        {"PictureScratchLinksOutside",
         sharedBoth,
         Outcome::Served,
         "",
         {},
         planted("apple.jpg", linkToPrecious)},
        {"SoundFileLinksNowhere",
         sharedBoth,
         Outcome::Served,
         "",
         {},
         planted("a.ogg", danglingLink)},
        {"ScratchArchiveFifo", sharedBoth, Outcome::Served, "", {}, planted("zz10.ogg", fifo)},
        {"PictureScratchFifo", sharedBoth, Outcome::Served, "", {}, planted("apple.jpg", fifo)},
        {"ResourceFolderIsALink",
         sharedBoth,
         Outcome::StartFails,
         "cannot use ",
         {},
         [](const fs::path& folder, const fs::path& outside) {
             fs::create_symlink(outside, folder);
         }},
        {"ResourceFolderWritableByAll",
         sharedBoth,
         Outcome::StartFails,
         "cannot use ",
         {},
         [](const fs::path& folder, const fs::path&) {
             fs::create_directories(folder);
             fs::permissions(folder, fs::perms(0777));
         }},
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
    // The working folder and the cache folder side by side, so that a name climbing out of either
    // by two levels still lands in `root`, where the snapshot sees it.
    TempDir root("pindle-damage");
    const fs::path work = root / "home/work", cache = root / "home/cache",
                   outside = root / "home/outside";
    for (const fs::path& f : {work, cache, outside}) fs::create_directories(f);
    ASSERT_FALSE(fs::exists("/etc/x")) << "/etc/x is there before the test";
    ASSERT_NO_FATAL_FAILURE(d.make(work));
    if (d.plant) {
        ASSERT_NO_FATAL_FAILURE(d.plant(cache / pindle_settings::resourceFolderName, outside));
    }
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
            10s, 5ms);
        std::optional<int> status = app.process().status();
        ASSERT_TRUE(status) << "still running; stderr: " << app.process().err();
        watcher.sawMap();
        std::cout << "[ observed ] " << app.process().err();
        EXPECT_EQ(*status, 1) << describeStatus(*status);
        EXPECT_EQ(errLines().size(), 1u) << app.process().err();
        EXPECT_EQ(app.process().err().rfind("Pindle: " + d.mentions, 0), 0u) << app.process().err();
        EXPECT_TRUE(watcher.seen().empty()) << watcher.seen().front();
    } else {
        const Window w = app.waitForWindow();
        ASSERT_NE(w, 0u);
        pressKey("a");
        if (d.outcome == Outcome::KeyReports || d.outcome == Outcome::PictureReports) {
            EXPECT_TRUE(waitUntil([&] { return !errLines().empty(); }, 10s))
                << "nothing reported for key a";
        }
        if (d.outcome != Outcome::KeyReports) {
            EXPECT_TRUE(app.waitForFile("a.ogg", fs::file_time_type::min(), 10s))
                << "key a was not served; stderr: " << app.process().err();
        }
        if (d.afterA) d.afterA(app, w);

        pressKey("b");
        ASSERT_TRUE(app.waitForFile("b.ogg", fs::file_time_type::min(), 10s))
            << "the next key was not served; stderr: " << app.process().err();
        EXPECT_EQ(readText(app.resourceFile("b.ogg")), readText(sharedData().letterTone));
        std::vector<std::string> err = errLines();
        if (d.outcome == Outcome::KeyReports || d.outcome == Outcome::PictureReports) {
            ASSERT_EQ(err.size(), 1u) << app.process().err();
            EXPECT_EQ(err[0].rfind("Pindle: key a: ", 0), 0u) << err[0];
            EXPECT_NE(err[0].find(d.mentions), std::string::npos) << err[0];
            std::cout << "[ observed ] " << err[0] << "\n";
        } else {
            EXPECT_EQ(app.process().err(), "");
        }
        EXPECT_TRUE(app.process().running());
        // A dialog of the toolkit's would be a second window.
        watcher.sawMap();
        std::vector<std::string> managed;
        for (const std::string& seen : watcher.seen())
            if (seen.find("managed by the window manager") != std::string::npos)
                managed.push_back(seen);
        EXPECT_EQ(managed.size(), 1u) << (managed.size() > 1 ? managed[1] : "no window");

        pressKey("Escape");
        std::optional<int> status = app.waitForExit(10s);
        ASSERT_TRUE(status) << "Escape did not end it";
        EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app.process().err();
    }
    if (fs::exists(app.resourceFolder())) {
        for (const auto& f : fs::directory_iterator(app.resourceFolder()))
            EXPECT_NE(f.path().filename().string()[0], '.') << "left behind: " << f.path();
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
