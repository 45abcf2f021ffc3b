// pindle-pack build: a parent's own recordings and pictures, in the formats they come in, laid over
// the default set; read back the way Pindle reads its data files and measured with tools that are
// not ours (sox, ImageMagick, libebur128).
#include <ebur128.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "convert/convert.h"
#include "data/catalogue.h"
#include "data/files.h"
#include "data/zip.h"
#include "pack/pack.h"
#include "pindle_settings.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "tools/tool_fixture.h"

namespace pack_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The sound `name` as Pindle plays it: outer entry, inner archive, NAME.ogg.
std::string soundOf(const std::string& soundsDat, const std::string& name) {
    const pindle::data::ZipArchive outer = pindle::data::ZipArchive::openFile(soundsDat);
    const pindle::data::ZipArchive inner = pindle::data::ZipArchive::openBuffer(
        outer.read(name + ".dat", pindle_settings::soundArchivePassword), name + ".dat");
    return inner.read(name + ".ogg", pindle_settings::innerArchivePassword);
}

std::map<std::string, std::string> picturesOf(const std::string& imgsDat) {
    const pindle::data::ZipArchive archive = pindle::data::ZipArchive::openFile(imgsDat);
    std::map<std::string, std::string> pictures;
    for (const std::string& word : archive.entryNames())
        pictures[word] = archive.read(word, nullptr);
    return pictures;
}

// Decoded by sox to mono 32-bit float at 48 kHz.
std::vector<float> samples(const TempDir& scratch, const std::string& file) {
    const std::string raw = scratch / "decoded.f32";
    runChecked({"sox", file, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1", "-r",
                "48000", raw});
    const std::string bytes = pindle_test::readText(raw);
    std::vector<float> s(bytes.size() / sizeof(float));
    std::memcpy(s.data(), bytes.data(), s.size() * sizeof(float));
    return s;
}

// EBU R 128 integrated loudness (LUFS) of a voice of at least 0.4 s.
double loudness(const std::vector<float>& s) {
    struct Free {
        void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
    };
    std::unique_ptr<ebur128_state, Free> st(ebur128_init(1, 48000, EBUR128_MODE_I));
    ebur128_add_frames_float(st.get(), s.data(), s.size());
    double lufs = -HUGE_VAL;
    ebur128_loudness_global(st.get(), &lufs);
    return lufs;
}

struct Geometry {
    int width = 0, height = 0;
    std::string format, sampling;
};

Geometry identify(const std::string& file) {
    const std::string out =
        runChecked({"identify", "-format", "%w %h %m %[jpeg:sampling-factor]\n", file});
    Geometry g;
    char format[32] = "", sampling[32] = "";
    std::sscanf(out.c_str(), "%d %d %31s %31s", &g.width, &g.height, format, sampling);
    g.format = format;
    g.sampling = sampling;
    return g;
}

// Every file under `folder` with its bytes: "nothing changed here" is equality.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files[fs::relative(e.path(), folder).string()] =
            e.is_regular_file() ? pindle_test::readText(e.path().string()) : "(folder)";
    return files;
}

bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : lines(text))
        if (l.find(line) != std::string::npos) return true;
    return false;
}

// A default set of every name Pindle asks for (one 440 Hz tone, one grey picture) and a data
// folder whose own/ a parent has filled.
struct BuildFolders {
    void makeDefaults() {
        for (const char* folder : {"defaults", "defaults/sounds", "defaults/pictures", "data",
                                   "data/own", "data/own/sounds", "data/own/pictures", "make"})
            ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
        const std::string tone = makeOgg(440, 0.8);
        for (const std::string& name : pindle::data::soundNames())
            pindle_test::writeText(dir / ("defaults/sounds/" + name + ".ogg"), tone);
        runChecked({"convert", "-size", "960x960", "xc:grey60", "-quality", "90",
                    "-sampling-factor", "4:2:0", dir / "defaults/pictures/x.jpg"});
        const std::string grey = pindle_test::readText(dir / "defaults/pictures/x.jpg");
        ::unlink((dir / "defaults/pictures/x.jpg").c_str());
        for (const std::string& word : pindle::data::pictureWords())
            pindle_test::writeText(dir / ("defaults/pictures/" + word + ".jpg"), grey);
    }

    std::string sounds(const std::string& f) const { return dir / ("data/own/sounds/" + f); }
    std::string pictures(const std::string& f) const { return dir / ("data/own/pictures/" + f); }
    std::string data(const std::string& f) const { return dir / ("data/" + f); }

    // A parent's recording: half a second of room noise far below the voice, then a one-second
    // "voice" (a tone that swells and fades) 20 dB quieter than the defaults.
    void record(const std::string& file, int hertz) const {
        const std::string voice = dir / "make/voice.wav";
        const std::string lead = dir / "make/lead.wav";
        runChecked({"sox",
                    "-n",
                    "-r",
                    "44100",
                    "-c",
                    "1",
                    "-b",
                    "16",
                    voice,
                    "synth",
                    "1.0",
                    "sine",
                    std::to_string(hertz),
                    "fade",
                    "q",
                    "0.05",
                    "1.0",
                    "0.05",
                    "gain",
                    "-26"});
        runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", lead, "synth", "0.5",
                    "whitenoise", "gain", "-75"});
        runChecked({"sox", lead, voice, file});
    }

    RunResult build() const { return pindlePack({"build", dir / "defaults", dir / "data"}); }

    TempDir dir;
};

class Build : public ::testing::Test, protected BuildFolders {
  protected:
    void SetUp() override { makeDefaults(); }
};

// One build of a parent's own folder (recordings in four formats, a silent one, two names with
// mistakes, a transparent WebP, a camera photo), made once and looked at case by case.
class ParentsFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        f = std::make_unique<BuildFolders>();
        f->makeDefaults();
        const TempDir& dir = f->dir;
        f->record(f->sounds("a.wav"), 660);
        f->record(dir / "make/b.wav", 550);
        runChecked({"sox", dir / "make/b.wav", f->sounds("b.mp3")});
        f->record(f->sounds("A.ogg"), 770);
        f->record(f->sounds("ice cream.ogg"), 770);
        runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", f->sounds("c.wav"), "trim",
                    "0", "1"});
        runChecked({"convert", "-size", "300x200", "xc:red", "-fill", "none", "-stroke", "blue",
                    "-draw", "circle 150,100 150,10", "-alpha", "set", "-channel", "A", "-evaluate",
                    "set", "80%", f->pictures("apple.webp")});
        runChecked({"convert", "-size", "6000x4000", "gradient:green-yellow", "-quality", "95",
                    f->pictures("cow.jpg")});
        own = std::make_unique<std::map<std::string, std::string>>(snapshot(dir / "data/own"));
        built = std::make_unique<RunResult>(f->build());
    }
    static void TearDownTestSuite() {
        built.reset();
        own.reset();
        f.reset();
    }
    void SetUp() override { ASSERT_EQ(built->status, 0) << built->err; }

    static std::unique_ptr<BuildFolders> f;
    static std::unique_ptr<std::map<std::string, std::string>> own;  // own/ before the build
    static std::unique_ptr<RunResult> built;
};
std::unique_ptr<BuildFolders> ParentsFiles::f;
std::unique_ptr<std::map<std::string, std::string>> ParentsFiles::own;
std::unique_ptr<RunResult> ParentsFiles::built;

TEST_F(ParentsFiles, TheBuildSaysWhatEachBecameAndWritesNothingInOwn) {
    EXPECT_EQ(built->err, "");
    // What each file became, and every mistake with its fix.
    for (const char* line :
         {"a.wav: the letter a", "b.mp3: the letter b",
          "A.ogg: names are lower case; rename it a.ogg",
          "ice cream.ogg: did you mean ice-cream? Rename it ice-cream.ogg",
          "c.wav: ignored, it is silent; record it again", "apple.webp: the picture for a (apple)",
          "cow.jpg: the picture for c (cow)",
          "2 own sounds and 2 own pictures (3 files ignored, see above); 101 "
          "sounds and 24 pictures from the default set"})
        EXPECT_TRUE(hasLine(built->out, line)) << "no line \"" << line << "\" in\n" << built->out;
    EXPECT_EQ(snapshot(f->dir / "data/own"), *own) << "the build wrote into own/";
}

// A and B: the parent's recordings, without the silence, as loud as the defaults.
TEST_F(ParentsFiles, RecordingsLoseTheirSilenceAndAreAsLoudAsTheDefaults) {
    const TempDir& dir = f->dir;
    const std::string defaultTone = pindle_test::readText(dir / "defaults/sounds/a.ogg");
    const double defaultLevel = loudness(samples(dir, dir / "defaults/sounds/a.ogg"));
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        const std::string ogg = soundOf(f->data("sounds.dat"), name);
        EXPECT_NE(ogg, defaultTone);
        pindle_test::writeText(dir / "make/out.ogg", ogg);
        EXPECT_EQ(runChecked({"soxi", "-t", dir / "make/out.ogg"}), "vorbis\n");
        const std::vector<float> s = samples(dir, dir / "make/out.ogg");
        const double seconds = double(s.size()) / 48000;
        EXPECT_NEAR(seconds, 1.0, 0.1)
            << "the half second of silence before the voice is still there";
        EXPECT_NEAR(loudness(s), defaultLevel, 1.0);
        float peak = 0;
        for (float x : s) peak = std::max(peak, std::fabs(x));
        EXPECT_LT(peak, 1.0f);
    }
}

// C (silent) and every name no own file answers: the default, as it was.
TEST_F(ParentsFiles, WhatNoOwnFileAnswersKeepsTheDefault) {
    EXPECT_EQ(soundOf(f->data("sounds.dat"), "c"),
              pindle_test::readText(f->dir / "defaults/sounds/a.ogg"));
    EXPECT_EQ(pindle::data::ZipArchive::openFile(f->data("sounds.dat")).entryNames().size(),
              pindle::data::soundNames().size());
    const auto shown = picturesOf(f->data("imgs.dat"));
    EXPECT_EQ(shown.size(), 26u);
    EXPECT_EQ(shown.at("dog"), pindle_test::readText(f->dir / "defaults/pictures/dog.jpg"));
}

// The pictures: the parent's, at the size and in the form Pindle shows fastest, the transparent
// parts of the WebP on white.
TEST_F(ParentsFiles, PicturesComeAtTheSizePindleShowsOnWhite) {
    const TempDir& dir = f->dir;
    const auto shown = picturesOf(f->data("imgs.dat"));
    for (const auto& [word, size] :
         std::map<std::string, std::pair<int, int>>{{"apple", {960, 640}}, {"cow", {960, 640}}}) {
        SCOPED_TRACE(word);
        pindle_test::writeText(dir / "make/shown", shown.at(word));
        const Geometry g = identify(dir / "make/shown");
        EXPECT_EQ(g.format, "JPEG");
        EXPECT_EQ(std::pair(g.width, g.height), size);
        EXPECT_EQ(g.sampling, "2x2,1x1,1x1");
        // No larger than a default picture of the same size would be: the 6000x4000 photo is gone.
        EXPECT_LT(shown.at(word).size(), 300'000u);
    }
    pindle_test::writeText(dir / "make/shown.jpg", shown.at("apple"));
    const std::string corner =
        runChecked({"convert", dir / "make/shown.jpg", "-crop", "1x1+480+320", "-format",
                    "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"});
    EXPECT_EQ(corner.substr(0, 2), "25") << corner;  // red at 80 % over white: light red
}

// `check` on the own folder, before or after, says the same about each file; and on a folder of
// recordings and pictures that is not anywhere yet, it reads each by its extension.
TEST_F(ParentsFiles, CheckSaysTheSameAndReadsALooseFolderByExtension) {
    const TempDir& dir = f->dir;
    const RunResult checked = pindlePack({"check", dir / "data/own"});
    EXPECT_EQ(checked.status, 1);
    for (const char* line : {"A.ogg: names are lower case; rename it a.ogg",
                             "ice cream.ogg: did you mean ice-cream? Rename it ice-cream.ogg",
                             "a.wav: the letter a", "c.wav: ignored, it is silent"})
        EXPECT_TRUE(hasLine(checked.out, line)) << line << " in\n" << checked.out;
    EXPECT_EQ(snapshot(dir / "data/own"), *own);

    ASSERT_EQ(::mkdir((dir / "loose").c_str(), 0755), 0);
    runChecked({"cp", f->sounds("a.wav"), dir / "loose/a.wav"});
    runChecked({"cp", f->pictures("apple.webp"), dir / "loose/Apple.webp"});
    const RunResult loose = pindlePack({"check", dir / "loose"});
    EXPECT_EQ(loose.status, 1);
    EXPECT_EQ(loose.out,
              "Apple.webp: names are lower case; rename it apple.webp\n"
              "a.wav: the letter a\n"
              "1 own sound and 0 own pictures (1 file ignored, see above)\n");
}

// A recorder's rate, from a telephone's to the highest a sound card offers: every one builds, and
// is stored at 48 kHz with the voice as long as it was.
TEST_F(Build, TakesARecordingAtAnyRate) {
    const std::map<std::string, int> rates = {
        {"a", 8000}, {"b", 22050}, {"c", 250000}, {"d", 384000}};
    for (const auto& [name, rate] : rates)
        runChecked({"sox", "-n", "-r", std::to_string(rate), "-b", "16", "-c", "1",
                    sounds(name + ".wav"), "synth", "1", "sine", "440"});
    const RunResult r = build();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const auto& [name, rate] : rates) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        EXPECT_TRUE(hasLine(r.out, name + ".wav: the letter " + name)) << r.out;
        pindle_test::writeText(dir / "make/out.ogg", soundOf(data("sounds.dat"), name));
        EXPECT_EQ(runChecked({"soxi", "-r", dir / "make/out.ogg"}), "48000\n");
        EXPECT_NEAR(std::stod(runChecked({"soxi", "-D", dir / "make/out.ogg"})), 1.0, 0.05);
    }
}

TEST_F(Build, RedoesOnlyWhatChanged) {
    record(sounds("a.wav"), 660);
    ASSERT_EQ(build().status, 0);
    struct stat first;
    ASSERT_EQ(::stat(data("sounds.dat").c_str(), &first), 0);

    // Nothing changed: the same report, and the data files are not written again.
    const auto start = std::chrono::steady_clock::now();
    const RunResult again = build();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(hasLine(again.out, "a.wav: the letter a")) << again.out;
    struct stat second;
    ASSERT_EQ(::stat(data("sounds.dat").c_str(), &second), 0);
    EXPECT_EQ(second.st_ino, first.st_ino) << "sounds.dat was written again";
    EXPECT_LT(took, 20.0);

    // A new file is converted; the one already converted comes from the cache.
    const std::string a = soundOf(data("sounds.dat"), "a");
    record(sounds("b.wav"), 550);
    const RunResult third = build();
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_TRUE(hasLine(third.out, "b.wav: the letter b")) << third.out;
    EXPECT_EQ(soundOf(data("sounds.dat"), "a"), a) << "a.wav was converted again";
    EXPECT_EQ(listFolder(data("cache/own")).size(), 2u);

    // Taking a file out of own/ brings the default back, and its converted copy leaves the cache.
    ASSERT_EQ(::unlink(sounds("a.wav").c_str()), 0);
    ASSERT_EQ(build().status, 0);
    EXPECT_EQ(soundOf(data("sounds.dat"), "a"),
              pindle_test::readText(dir / "defaults/sounds/a.ogg"));
    EXPECT_EQ(listFolder(data("cache/own")).size(), 1u);
}

// A picture smaller than half of what Pindle shows is kept, and every build says it will look
// blurred, the cached one too; a drawing has no pixels to blur.
TEST_F(Build, KeepsASmallPictureAndSaysItWillLookBlurred) {
    runChecked({"convert", "-size", "32x24", "xc:red", pictures("cow.png")});
    runChecked({"convert", "-size", "479x300", "xc:blue", pictures("dog.png")});
    runChecked({"convert", "-size", "480x300", "xc:green", pictures("elephant.png")});
    pindle_test::writeText(pictures("frog.svg"),
                           "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                           "<circle cx='8' cy='8' r='6' fill='orange'/></svg>");
    // The line the report gives `file`, without its indent.
    auto lineOf = [](const std::string& out, const std::string& file) {
        for (const std::string& l : pindle_test::lines(out)) {
            const size_t at = l.find(file + ": ");
            if (at != std::string::npos) return l.substr(at);
        }
        return std::string("(none)");
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run ? "the second build" : "the first build");
        const RunResult r = build();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lineOf(r.out, "cow.png"),
                  "cow.png: the picture for c (cow); it is only 32×24 pixels, so it will look "
                  "blurred; a picture at least 480 pixels wide or high looks sharp");
        EXPECT_EQ(lineOf(r.out, "dog.png"),
                  "dog.png: the picture for d (dog); it is only 479×300 pixels, so it will look "
                  "blurred; a picture at least 480 pixels wide or high looks sharp");
        EXPECT_EQ(lineOf(r.out, "elephant.png"), "elephant.png: the picture for e (elephant)");
        EXPECT_EQ(lineOf(r.out, "frog.svg"), "frog.svg: the picture for f (frog)");
        const auto shown = picturesOf(data("imgs.dat"));
        pindle_test::writeText(dir / "make/shown", shown.at("cow"));
        const Geometry g = identify(dir / "make/shown");
        EXPECT_EQ(std::pair(g.width, g.height), std::pair(960, 720)) << "the small one is not kept";
    }
}

// Files a parent may well put there, none of which may stop the build, hang it or end up packed.
TEST_F(Build, IgnoresWhatItCannotUseAndKeepsTheDefault) {
    runChecked({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", sounds("d.wav"), "synth", "8",
                "sine", "300"});
    pindle_test::writeText(sounds("e.mp3"), "ID3 this is no mp3 at all");
    pindle_test::writeText(sounds("f.m4a"), "AAC");
    pindle_test::writeText(sounds("hello.wav"), "");
    ASSERT_EQ(::mkfifo(sounds("g.wav").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(sounds("old").c_str(), 0755), 0);
    pindle_test::writeText(pictures("h.png"), "");
    pindle_test::writeText(pictures("dog.png"), "\x89PNG\r\n\x1a\n broken");
    pindle_test::writeText(pictures("apple.wav"), "");
    // libvips would read it (through ImageMagick), but no camera or phone makes one.
    runChecked({"convert", "-size", "32x32", "xc:red", pictures("egg.xpm")});
    const auto own = snapshot(dir / "data/own");

    const RunResult r = build();
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"d.wav: ignored, it is 8.0 seconds long without its silence",
          "e.mp3: ignored, not a sound file Pindle can read",
          "f.m4a: Pindle does not read .m4a files",
          "hello.wav: Pindle never asks for a sound named hello",
          "g.wav: ignored, not a regular file", "old: a folder",
          "h.png: pictures are named after the word; rename it horse.png",
          "dog.png: ignored, not a picture Pindle can read",
          "apple.wav: a sound among the pictures; move it to "
          "own/sounds",
          "egg.xpm: Pindle does not read .xpm files; save it as JPEG or PNG",
          "0 own sounds and 0 own pictures (10 files ignored, see above); 103 sounds and 26 "
          "pictures from the default set"})
        EXPECT_TRUE(hasLine(r.out, line)) << "no line \"" << line << "\" in\n" << r.out;
    EXPECT_EQ(soundOf(data("sounds.dat"), "d"),
              pindle_test::readText(dir / "defaults/sounds/d.ogg"));
    EXPECT_EQ(snapshot(dir / "data/own"), own);
}

// Files made to exhaust a decoder, as a parent may take them from the web: each is refused or
// converted quickly, with one line, and the whole build (helpers included) stays small.
TEST_F(Build, DecoderBombsCostLittle) {
    pindle_test::makePictureBombs(dir / "data/own/pictures");
    // 119 s at 384 kHz: 183 MB of samples once decoded.
    runChecked(
        {"sox", "-n", "-r", "384000", "-c", "1", "-b", "16", sounds("a.flac"), "trim", "0", "119"});

    pindle_test::Process pack(
        ProcessOptions{{PINDLE_PACK_BIN, "build", dir / "defaults", dir / "data"}});
    pindle_test::TreePeak peak(pack.pid());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pindle_test::waitUntil(
        [&] {
            peak.sample();
            return !pack.running();
        },
        30s, 5ms))
        << pack.err();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(pack.status(), 0) << pack.err();
    const std::string out = pack.out();
    // A sanitized build runs its helper without the memory limit: the interlaced picture that
    // needs too much memory is converted there.
    const char* dog = pindle_test::kSanitized
                          ? "dog.png: "
                          : "dog.png: ignored, decoding it takes more than 512 MiB of memory; "
                            "save a smaller copy";
    for (const char* line :
         {"apple.gif: ignored, it claims 65535×65535 pixels, more than any photo",
          "butterfly.png: the picture for b (butterfly)", dog, "cow.svg: ",
          "a.flac: ignored, longer than 15 seconds, the most Pindle reads at 384000 Hz"})
        EXPECT_TRUE(hasLine(out, line)) << "no line \"" << line << "\" in\n" << out;
    for (const char* file : {"apple.gif", "butterfly.png", "dog.png", "cow.svg", "a.flac"}) {
        size_t n = 0;
        for (const std::string& l : lines(out + pack.err())) n += l.find(file) != std::string::npos;
        EXPECT_EQ(n, 1u) << file << " in\n" << out << pack.err();
    }
    // Each file takes well under a second on an idle machine (bench/RESULTS.md); this only
    // catches a decoder left to run.
    EXPECT_LT(took, pindle_test::hangBound(20s));
    if (!pindle_test::kSanitized) {
        EXPECT_LT(peak.kb(), 600 * 1024) << "kB at peak";
    }
}

// An SVG of 1.5 kB that blurs the whole picture 100,000 times: minutes of CPU time, little memory.
// The helper's CPU-time limit ends it, and the build goes on. On a machine so busy that the helper
// gets less than a quarter of a core, the wall-clock bound ends it first.
TEST_F(Build, ADecoderThatRunsOnIsStoppedByItsTimeLimit) {
    std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='960' height='960'><defs><filter id='f'><feGaussianBlur stdDeviation='30'/>"
        "</filter><rect id='l0' width='960' height='960' fill='red' filter='url(#f)'/>";
    for (int level = 1; level <= 5; ++level) {
        svg += "<g id='l" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i)
            svg += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
        svg += "</g>";
    }
    pindle_test::writeText(pictures("cow.svg"), svg + "</defs><use xlink:href='#l5'/></svg>");
    record(sounds("a.wav"), 660);  // converted after it, by a new helper

    const RunResult r =
        run(ProcessOptions{{PINDLE_PACK_BIN, "build", dir / "defaults", dir / "data"}}, 120s);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "a.wav: the letter a")) << r.out;
    // The CPU limit is the file's doing, and remembered; the wall-clock bound is not.
    const bool cpu = hasLine(r.out, "cow.svg: ignored, decoding it takes longer than 10 seconds");
    const bool wall = hasLine(r.out,
                              "cow.svg: ignored, decoding it did not end within 40 seconds; "
                              "it is tried again next time");
    EXPECT_TRUE(cpu || wall) << r.out;
    size_t records = 0;
    for (const std::string& name : listFolder(data("cache/own")))
        records += name.ends_with(".jpg.refused");
    EXPECT_EQ(records, cpu ? 1u : 0u);
}

// LeakSanitizer cannot look at a process under ptrace: a sanitized pindle-pack run under strace
// would fail at its end for that alone.
const pindle_test::Env underStrace{{"ASAN_OPTIONS", "detect_leaks=0"}};

// How many files the helpers decoded in one build: each asks for its resource use once, when the
// file's bytes are in.
struct Counted {
    RunResult result;
    size_t decodes = 0;
};
Counted countingDecodes(const std::vector<std::string>& args, const std::string& log) {
    std::vector<std::string> argv{"strace",          "-f",           "-qq", "-o", log, "-e",
                                  "trace=getrusage", PINDLE_PACK_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    Counted c{run(ProcessOptions{argv, "", underStrace}, 120s)};
    for (const std::string& line : lines(pindle_test::readText(log)))
        c.decodes += line.find("getrusage(RUSAGE_SELF") != std::string::npos;
    return c;
}

// One file under three spellings of its name, refused for what it is: decoded once, and not again
// by the next build.
TEST_F(Build, ARefusedFileIsDecodedOnceWhateverItsName) {
    const char* spellings[] = {"cow.svg", "cow.SVG", "cow.Svg"};
    for (const char* name : spellings)
        pindle_test::writeText(pictures(name), "<svg xmlns='http://www.w3.org/2000/svg'><rect");
    const std::vector<std::string> args{"build", dir / "defaults", dir / "data"};
    const Counted first = countingDecodes(args, dir / "make/first.log");
    ASSERT_EQ(first.result.status, 0) << first.result.err;
    for (const char* name : spellings)
        EXPECT_TRUE(hasLine(first.result.out, std::string(name) + ": ignored, "))
            << first.result.out;
    EXPECT_EQ(first.decodes, 1u);

    // Something else changed: the next build converts that, and knows the drawing.
    runChecked({"convert", "-size", "600x400", "xc:orange", pictures("dog.png")});
    const Counted next = countingDecodes(args, dir / "make/next.log");
    ASSERT_EQ(next.result.status, 0) << next.result.err;
    EXPECT_TRUE(hasLine(next.result.out, "cow.Svg: ignored, ")) << next.result.out;
    EXPECT_TRUE(hasLine(next.result.out, "dog.png: the picture for d (dog)")) << next.result.out;
    EXPECT_EQ(next.decodes, 1u);
}

// The helper killed from outside (as the OOM killer does) while it decodes a parent's photo, or
// while the first build measures the default voices' level for a parent's recording: this build
// goes on without the file, and the next one, with nothing changed, takes it.
TEST_F(Build, AHelperKilledFromOutsideIsNotTheFilesFault) {
    runChecked({"convert", "-size", "1200x900", "gradient:orange-purple", dir / "make/apple.jpg"});
    record(dir / "make/a.wav", 660);
    const struct {
        std::string file, own, use;
        std::function<std::string()> used;  // what the data files hold for it
        std::string byDefault;
    } cases[] = {
        {"apple.jpg", pictures("apple.jpg"), "the picture for a (apple)",
         [&] { return picturesOf(data("imgs.dat")).at("apple"); },
         pindle_test::readText(dir / "defaults/pictures/apple.jpg")},
        {"a.wav", sounds("a.wav"), "the letter a", [&] { return soundOf(data("sounds.dat"), "a"); },
         pindle_test::readText(dir / "defaults/sounds/a.ogg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A first build: nothing converted, the level not yet measured.
        for (const char* made : {"cache", "sounds.dat", "imgs.dat"}) fs::remove_all(data(made));
        for (const char* folder : {"data/own/sounds", "data/own/pictures"})
            for (const auto& e : fs::directory_iterator(dir / folder)) fs::remove(e.path());
        fs::copy_file(dir / ("make/" + c.file), c.own);
        // The helper asks for its resource use once a file's bytes are in, just before it decodes
        // them; nothing else in the build does.
        const RunResult killed =
            run({{"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=getrusage", "-e",
                  "inject=getrusage:signal=KILL:when=1", PINDLE_PACK_BIN, "build", dir / "defaults",
                  dir / "data"},
                 "",
                 underStrace},
                60s);
        ASSERT_EQ(killed.status, 0) << killed.err;
        EXPECT_TRUE(hasLine(killed.out, c.file + ": ignored, its decoder was stopped from outside "
                                                 "(signal 9); it is tried again next time"))
            << killed.out;
        EXPECT_TRUE(c.used() == c.byDefault) << "not the default";

        const RunResult next = build();
        ASSERT_EQ(next.status, 0) << next.err;
        EXPECT_TRUE(hasLine(next.out, c.file + ": " + c.use)) << next.out;
        EXPECT_TRUE(c.used() != c.byDefault) << "still the default";
        // And then it is remembered as converted: nothing to do.
        EXPECT_EQ(build().out, next.out);
    }
}

// pindle-pack with a test's build of the helper (libraries/convert/tests/decoder_probe.h) where
// the installed program finds its own: a copy of the real tool in bin/, the probe where the
// helper is installed relative to it.
std::string packWithProbe(const TempDir& dir) {
    const std::string bin = dir / "probe/bin";
    const fs::path helper = fs::path(bin) / PINDLE_DECODER_FROM_BIN;
    fs::create_directories(bin);
    fs::create_directories(helper.lexically_normal().parent_path());
    runChecked({"cp", PINDLE_PACK_BIN, bin + "/pindle-pack"});
    runChecked({"cp", PINDLE_DECODE_PROBE, helper.lexically_normal().string()});
    return bin + "/pindle-pack";
}

// A helper that answers one file and then stops reading: the next file, too large for the
// socket's buffer, is refused once its deadline passes, and the build ends with the rest.
TEST_F(Build, AHelperThatStopsReadingCostsOnlyItsFile) {
    // The default level measured by the real helper, and kept.
    record(sounds("c.wav"), 550);
    ASSERT_EQ(build().status, 0);
    record(sounds("a.wav"), 660);
    runChecked({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", sounds("b.wav"), "synth", "30",
                "sine", "440", "gain", "-20"});
    const std::string pack = packWithProbe(dir);
    const auto started = std::chrono::steady_clock::now();
    const RunResult r = run({{pack, "build", dir / "defaults", dir / "data"},
                             "",
                             {{"PINDLE_PROBE", "stall"}, {"ASAN_OPTIONS", "detect_leaks=0"}}},
                            90s);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "a.wav: the letter a")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "b.wav: ignored, its decoder stopped taking the file in")) << r.out;
    EXPECT_EQ(soundOf(data("sounds.dat"), "b"),
              pindle_test::readText(dir / "defaults/sounds/a.ogg"));
}

// A helper that answers a recording with ten minutes of full-scale noise: the build reads the
// answer again itself, and the file is refused.
TEST_F(Build, ASoundAnsweredLongerThanAKeysIsRefused) {
    record(sounds("c.wav"), 550);
    ASSERT_EQ(build().status, 0);
    record(sounds("a.wav"), 660);
    const std::string noise = dir / "make/noise.ogg";
    runChecked(
        {"sox", "-n", "-r", "48000", "-c", "1", "-C", "-1", noise, "synth", "600", "whitenoise"});
    const RunResult r = run({{packWithProbe(dir), "build", dir / "defaults", dir / "data"},
                             "",
                             {{"PINDLE_PROBE", "noise"},
                              {"PINDLE_PROBE_NOISE", noise},
                              {"ASAN_OPTIONS", "detect_leaks=0"}}},
                            60s);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(
        r.out, "a.wav: ignored, its decoder answered a sound longer than a key's sound may last"))
        << r.out;
    EXPECT_EQ(soundOf(data("sounds.dat"), "a"),
              pindle_test::readText(dir / "defaults/sounds/a.ogg"));
}

// A sounds.dat a parent put into the data folder themselves is theirs: it is not replaced.
TEST_F(Build, NeverReplacesADataFileItDidNotMake) {
    pindle_test::writeText(data("sounds.dat"), "a parent's own sounds.dat");
    // Whatever else is in the folder: only the build's own record makes a data file its own.
    ASSERT_EQ(::mkdir(data("recipes").c_str(), 0755), 0);
    const RunResult r = build();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(hasLine(r.err, data("sounds.dat") + " was not made by pindle-pack build")) << r.err;
    EXPECT_EQ(pindle_test::readText(data("sounds.dat")), "a parent's own sounds.dat");
    EXPECT_FALSE(exists(data("imgs.dat")));

    // Moved away, the next build makes both, and replaces them from then on.
    ASSERT_EQ(::rename(data("sounds.dat").c_str(), (dir / "mine.dat").c_str()), 0);
    ASSERT_EQ(build().status, 0);
    record(sounds("a.wav"), 660);
    const RunResult again = build();
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(soundOf(data("sounds.dat"), "a"),
              pindle_test::readText(dir / "defaults/sounds/a.ogg"));
}

// A file's name reaches the terminal: one that sets the title and clears the screen, one that
// forges a summary line and one that is not UTF-8 are printed escaped, in the report made and in
// the one kept and printed again, and in a report an older pindle-pack kept with the names raw.
TEST_F(Build, PrintsNamesEscapedInTheSummaryAndTheKeptReport) {
    pindle_test::writeText(sounds("\x1b]0;owned\x07\x1b[2J.wav"), "");
    pindle_test::writeText(sounds("x\n99 own sounds.wav"), "");
    pindle_test::writeText(pictures("caf\xe9.png"), "");
    const std::string escapes = "\\e]0;owned\\x07\\e[2J.wav: ";
    const std::string forged = "x\\n99 own sounds.wav: ";
    const std::string latin1 = "caf\\xe9.png: ";
    auto expectEscaped = [&](const RunResult& r, const char* which) {
        ASSERT_EQ(r.status, 0) << which << ": " << r.err;
        for (const std::string& line : {escapes, forged, latin1})
            EXPECT_TRUE(hasLine(r.out, "  " + line)) << which << ": no " << line << " in\n"
                                                     << r.out;
        for (const char raw : {'\x1b', '\x07', '\xe9'})
            EXPECT_EQ(r.out.find(raw), std::string::npos) << which << ": a raw byte " << int(raw);
        for (const std::string& line : lines(r.out))
            EXPECT_FALSE(line.starts_with("99 own sounds")) << which << ": a forged line";
        EXPECT_TRUE(hasLine(r.out, "0 own sounds and 0 own pictures (3 files ignored, see above)"))
            << which << ": " << r.out;
    };
    const RunResult made = build();
    expectEscaped(made, "made");
    const RunResult kept = build();
    expectEscaped(kept, "kept");
    EXPECT_EQ(kept.out, made.out);

    // Kept as an older pindle-pack kept it: a line from the terminal's point of view each.
    std::string old = pindle_test::readText(data("cache/report"));
    for (const auto& [safe, raw] :
         {std::pair{escapes, std::string("\x1b]0;owned\x07\x1b[2J.wav: ")},
          {latin1, std::string("caf\xe9.png: ")}})
        old.replace(old.find(safe), safe.size(), raw);
    pindle_test::writeText(data("cache/report"), old);
    expectEscaped(build(), "kept raw");
}

// A link planted where the build keeps its own folders and files stops the build with one line
// naming it; nothing it points to is written, moved or deleted.
TEST_F(Build, NeverFollowsALinkToItsOwnFolders) {
    record(sounds("a.wav"), 660);
    ASSERT_EQ(build().status, 0);
    const std::vector<std::string> converted = listFolder(data("cache/own"));
    ASSERT_EQ(converted.size(), 1u);
    record(dir / "make/b.wav", 550);
    const char* targets[] = {"cache",       "cache/own",    "sounds.dat", "imgs.dat",
                             "cache/state", "cache/report", "cache/made", "cache/default-level"};
    std::vector<std::string> cases(std::begin(targets), std::end(targets));
    cases.push_back("cache/own/" + converted[0]);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string& planted = cases[i];
        SCOPED_TRACE(planted);
        const std::string copy = dir / ("data" + std::to_string(i));
        runChecked({"cp", "-a", dir / "data", copy});
        const std::string outside = dir / ("outside" + std::to_string(i));
        ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
        pindle_test::writeText(outside + "/notes.txt", "a parent's notes");
        pindle_test::writeText(outside + "/file", "a parent's file");
        const std::string at = copy + "/" + planted;
        std::filesystem::remove_all(at);
        const bool folder = planted == "cache" || planted == "cache/own";
        ASSERT_EQ(::symlink((outside + (folder ? "" : "/file")).c_str(), at.c_str()), 0);
        const auto before = snapshot(outside);
        // A new recording, so that the build has work to do.
        ASSERT_EQ(::link((dir / "make/b.wav").c_str(), (copy + "/own/sounds/b.wav").c_str()), 0);

        const RunResult r = pindlePack({"build", dir / "defaults", copy});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(hasLine(r.err, at + ": it is a symbolic link")) << r.err;
        EXPECT_EQ(snapshot(outside), before);
        EXPECT_TRUE(std::filesystem::is_symlink(at));
    }
}

// The default voices' level kept in cache/ is the build's own, but a damaged one (a crash, a
// hand edit) is measured again: never the end of the build, never a gain set by it.
TEST_F(Build, MeasuresTheDefaultLevelAgainWhenItsRecordIsDamaged) {
    record(sounds("a.wav"), 660);
    ASSERT_EQ(build().status, 0);
    const std::string kept = pindle_test::readText(data("cache/default-level"));
    const std::string key = kept.substr(0, kept.find(' '));
    int round = 0;
    for (const char* damaged : {"", "loud", "nan", "1e999", "12", "-19.5x", "-1e308"}) {
        SCOPED_TRACE(std::string("kept level: ") + damaged);
        pindle_test::writeText(data("cache/default-level"), key + " " + damaged + "\n");
        // A recording changed each round, so that the build needs the level.
        record(sounds("a.wav"), 660 + 10 * ++round);
        const RunResult r = build();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(hasLine(r.out, "a.wav: the letter a")) << r.out;
        EXPECT_EQ(pindle_test::readText(data("cache/default-level")), kept);
    }
}

// A disk that fills up during the build: the data files stay as they were, and once there is room
// again the next build just works.
TEST_F(Build, AFullDiskLeavesTheOldFilesAndTheNextBuildCompletes) {
    const std::string small = dir / "small";
    ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
    if (run({{"mount", "-t", "tmpfs", "-o", "size=5m", "tmpfs", small}}).status != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    struct Unmount {
        std::string at;
        ~Unmount() { run({{"umount", at}}); }
    } unmount{small};
    const std::string data = small + "/data";
    runChecked({"cp", "-a", dir / "data", data});
    record(data + "/own/sounds/a.wav", 660);
    const RunResult first = pindlePack({"build", dir / "defaults", data});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string oldSounds = pindle_test::readText(data + "/sounds.dat");
    const std::string oldPictures = pindle_test::readText(data + "/imgs.dat");

    // Room for about one and a half new data files.
    record(data + "/own/sounds/b.wav", 550);
    struct statvfs fs;
    ASSERT_EQ(::statvfs(small.c_str(), &fs), 0);
    const long long room = static_cast<long long>(fs.f_bavail) * fs.f_frsize;
    const long long filler =
        room - static_cast<long long>(oldSounds.size() + oldPictures.size() / 2);
    ASSERT_GT(filler, 0);
    const std::string fillerFile = small + "/filler";
    runChecked({"fallocate", "-l", std::to_string(filler), fillerFile});

    const RunResult full = pindlePack({"build", dir / "defaults", data});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(lines(full.err).size(), 1u) << full.err;
    EXPECT_TRUE(hasLine(full.err, "no space left on the disk of " + data)) << full.err;
    EXPECT_TRUE(hasLine(full.err, "No space left on device")) << full.err;
    EXPECT_EQ(pindle_test::readText(data + "/sounds.dat"), oldSounds);
    EXPECT_EQ(pindle_test::readText(data + "/imgs.dat"), oldPictures);

    ASSERT_EQ(::unlink(fillerFile.c_str()), 0);
    const RunResult again = pindlePack({"build", dir / "defaults", data});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_NE(soundOf(data + "/sounds.dat", "b"),
              pindle_test::readText(dir / "defaults/sounds/b.ogg"));
    for (const std::string& name : listFolder(data))
        EXPECT_NE(name[0], '.') << name << " left behind";
}

// A full disk is known by the error's kind, never by its words: under a parent's folder named as
// the system names a full disk, a build works, and one that fails says its own reason.
TEST_F(Build, AFolderNamedLikeAFullDiskIsNoFullDisk) {
    const std::string named = dir / "No space left on device";
    ASSERT_EQ(::mkdir(named.c_str(), 0755), 0);
    const std::string data = named + "/data";
    runChecked({"cp", "-a", dir / "data", data});
    const RunResult built = pindlePack({"build", dir / "defaults", data});
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");

    pindle_test::writeText(data + "/sounds.dat", "the parent's own");
    const RunResult refused = pindlePack({"build", dir / "defaults", data});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(hasLine(refused.err, data + "/sounds.dat was not made by pindle-pack build"))
        << refused.err;
    EXPECT_FALSE(hasLine(refused.err, "no space left on the disk")) << refused.err;
}

// A build killed at each moment that changes the data folder (before each rename, unlink and
// flush to the disk) and at seeded moments while it writes: the data files are each whole, the old
// or the new, and the next build completes with nothing said.
// A temporary file is a build's to remove only once the process that writes it is gone: a second
// build running beside this one (Studio's Apply while pindle-pack runs) keeps its files.
TEST_F(Build, RemovesTemporaryFilesOfEndedBuildsOnlyAndNotThoseOfARunningOne) {
    ASSERT_EQ(build().status, 0);
    pindle_test::Process live(pindle_test::ProcessOptions{{"sleep", "600"}});
    pid_t ended = 0;
    {
        pindle_test::Process gone(pindle_test::ProcessOptions{{"true"}});
        ASSERT_TRUE(gone.wait(10s));
        ended = gone.pid();
    }
    const std::string ours[] = {"sounds.dat", "imgs.dat", "cache/state", "cache/report",
                                "cache/made"};
    auto temporary = [&](const std::string& file, pid_t pid) {
        const fs::path p(data(file));
        return (p.parent_path() /
                ("." + p.filename().string() + "." + std::to_string(pid) + ".Ab12Cd"))
            .string();
    };
    for (const std::string& file : ours) {
        pindle_test::writeText(temporary(file, live.pid()), "half written");
        pindle_test::writeText(temporary(file, ended), "half written");
    }
    // Not a name the build makes, whatever its process: a parent's, or another program's.
    pindle_test::writeText(data(".notes.txt." + std::to_string(ended) + ".Ab12Cd"), "mine");

    record(sounds("a.wav"), 660);  // a change, so the build runs to its end
    const RunResult r = build();
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& file : ours) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::exists(temporary(file, live.pid()))) << "a running build's file removed";
        EXPECT_FALSE(fs::exists(temporary(file, ended))) << "an ended build's file left";
    }
    EXPECT_TRUE(fs::exists(data(".notes.txt." + std::to_string(ended) + ".Ab12Cd")));
}

// Two builds of one data folder at once (Studio's Apply while a start from the menu builds), with
// the take replaced between their starts, and the first build held up where it converts or where
// it writes (a busy machine): once both have ended, Pindle plays the newer take, and the second
// build said that it waited.
TEST_F(Build, TwoBuildsAtOnceLeaveTheNewerTake) {
    ASSERT_EQ(build().status, 0);  // the default voices' level is known, as after a first start
    int hertz = 300;
    // A new take, recorded aside, then put in place at once as Studio keeps one; its bytes.
    const auto recorded = [&] {
        const fs::path file = dir / ("make/take" + std::to_string(hertz) + ".wav");
        record(file, hertz += 40);
        return file;
    };
    const auto keep = [&](const fs::path& take) {
        fs::rename(take, sounds("a.wav"));
        return pindle_test::readText(sounds("a.wav"));
    };
    const struct {
        const char* where;
        std::string calls;  // the first of these, in each process of the first build, waits
    } cases[] = {{"converting", "getrusage"}, {"writing", "rename,renameat,renameat2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        keep(recorded());
        const fs::path next = recorded();
        pindle_test::Process first(
            ProcessOptions{{"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + c.calls,
                            "-e", "inject=" + c.calls + ":delay_enter=3000000:when=1",
                            PINDLE_PACK_BIN, "build", dir / "defaults", dir / "data"},
                           "",
                           underStrace});
        // Once its helper runs, the first build has looked at own/ and converts what it found.
        ASSERT_TRUE(pindle_test::waitUntil(
            [&] {
                return pindle_test::runsBelow(first.pid(), "pindle-decode") || !first.running();
            },
            30s, 5ms));
        const std::string newer = keep(next);
        const RunResult second = build();
        const std::optional<int> firstStatus = first.wait(60s);
        ASSERT_TRUE(firstStatus);
        EXPECT_EQ(*firstStatus, 0) << first.err();
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(second.err, "pindle-pack: another build of " + (dir / "data").string() +
                                  " runs (Pindle Studio's Apply, or Pindle starting); waiting for "
                                  "it to end\n");

        std::string converted;
        for (const std::string& name : listFolder(data("cache/own")))
            if (name.starts_with(pindle::convert::contentHash(newer)))
                converted = pindle_test::readText(data("cache/own/" + name));
        ASSERT_NE(converted, "") << "the newer take is not among the converted files";
        EXPECT_TRUE(soundOf(data("sounds.dat"), "a") == converted) << "Pindle plays the older take";
    }
}

TEST_F(Build, AKilledBuildLeavesWholeFilesAndTheNextBuildCompletes) {
    record(sounds("a.wav"), 660);
    ASSERT_EQ(build().status, 0);
    record(dir / "make/b.wav", 550);
    runChecked({"convert", "-size", "400x300", "xc:orange", dir / "make/cow.png"});
    const std::string oldB = soundOf(data("sounds.dat"), "b");
    const std::string oldCow = picturesOf(data("imgs.dat")).at("cow");

    struct Moment {
        std::string calls;
        int when;
    };
    std::vector<Moment> moments;
    for (int n = 1; n <= 8; ++n) moments.push_back({"rename,renameat,renameat2", n});
    for (int n = 1; n <= 4; ++n) moments.push_back({"fsync,fdatasync", n});
    for (int n = 1; n <= 3; ++n) moments.push_back({"unlink,unlinkat", n});
    std::srand(24);
    for (int n = 0; n < 6; ++n) moments.push_back({"write", 1 + std::rand() % 400});
    size_t killed = 0;
    for (size_t i = 0; i < moments.size(); ++i) {
        const Moment& m = moments[i];
        SCOPED_TRACE(m.calls + " #" + std::to_string(m.when));
        const std::string copy = dir / ("killed" + std::to_string(i));
        runChecked({"cp", "-a", dir / "data", copy});
        ASSERT_EQ(::link((dir / "make/b.wav").c_str(), (copy + "/own/sounds/b.wav").c_str()), 0);
        ASSERT_EQ(::link((dir / "make/cow.png").c_str(), (copy + "/own/pictures/cow.png").c_str()),
                  0);

        const RunResult r =
            run({{"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + m.calls, "-e",
                  "inject=" + m.calls + ":signal=KILL:when=" + std::to_string(m.when),
                  PINDLE_PACK_BIN, "build", dir / "defaults", copy}},
                std::chrono::seconds(60));
        if (r.status != 0) ++killed;
        // Each data file is whole, and either the old one or the new one.
        const std::string b = soundOf(copy + "/sounds.dat", "b");
        const std::string cow = picturesOf(copy + "/imgs.dat").at("cow");
        if (r.status == 0) {
            EXPECT_NE(b, oldB);
            EXPECT_NE(cow, oldCow);
        }
        const RunResult checked = pindlePack({"check", copy});
        EXPECT_EQ(checked.err, "");

        const RunResult next = pindlePack({"build", dir / "defaults", copy});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(next.err, "");
        EXPECT_NE(soundOf(copy + "/sounds.dat", "b"), oldB);
        EXPECT_NE(picturesOf(copy + "/imgs.dat").at("cow"), oldCow);
        for (const std::string& name : listFolder(copy))
            EXPECT_NE(name[0], '.') << name << " left behind";
        for (const std::string& name : listFolder(copy + "/cache/own"))
            EXPECT_NE(name[0], '.') << name << " left behind";
    }
    EXPECT_GE(killed, moments.size() / 2) << "the moments missed the build";
}

}  // namespace
}  // namespace pack_test
