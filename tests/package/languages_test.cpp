// The family's language, end to end: the installed launcher, started with nothing but the
// desktop's language (or the parent's choice in the settings), makes the data folder from that
// language's set, and the real Pindle speaks and shows it; English stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/key_tables.h"
#include "data/zip.h"
#include "e2e/pindle_app.h"
#include "e2e/screen.h"
#include "pindle_settings.h"
#include "support/keys.h"
#include "support/process.h"
#include "support/raw_audio.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x11.h"

namespace pindle_test {
namespace {

using namespace std::chrono_literals;

// No locale variable of the test's own reaches the launcher: each case sets its own.
Env withLocale(const std::map<std::string, std::string>& set) {
    Env env{{"LANG", std::nullopt},
            {"LANGUAGE", std::nullopt},
            {"LC_ALL", std::nullopt},
            {"LC_MESSAGES", std::nullopt}};
    for (const auto& [name, value] : set) env[name] = value;
    return env;
}

std::string sha(const fs::path& file) {
    const RunResult r = run({{"sha256sum", file.string()}});
    return r.out.substr(0, 64);
}

// Every file of a folder with its bytes' hash: what "byte-identical" is held to.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) all[fs::relative(e.path(), folder).string()] = sha(e.path());
    return all;
}

// Every sound of a sounds.dat, out of both layers: its bytes say nothing (the encryption's
// header is random each time), what it gives Pindle does.
std::map<std::string, std::string> soundsIn(const fs::path& soundsDat) {
    std::map<std::string, std::string> sounds;
    const auto outer = pindle::data::ZipArchive::openFile(soundsDat.string());
    for (const std::string& entry : outer.entryNames()) {
        const std::string name = entry.substr(0, entry.rfind('.'));
        sounds[name] = pindle::data::ZipArchive::openBuffer(
                           outer.read(entry, pindle_settings::soundArchivePassword), name)
                           .read(name + ".ogg", pindle_settings::innerArchivePassword);
    }
    return sounds;
}

class Languages : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir("pindle-languages");
        const RunResult installed = run(
            {{CMAKE_COMMAND, "--install", PINDLE_BUILD_DIR, "--prefix", (dir_->path()).string()}},
            120s);
        ASSERT_EQ(installed.status, 0) << installed.err;
    }
    static void TearDownTestSuite() { delete dir_; }

    void SetUp() override {
        ASSERT_TRUE(x.hasWindowManager()) << "run under tests/support/with-display";
        // The desktop's languages must be real locales here, as on a family's machine.
        const std::string locales = run({{"locale", "-a"}}).out;
        for (const char* locale :
             {"de_DE.utf8", "fr_FR.utf8", "es_ES.utf8", "it_IT.utf8", "pt_BR.utf8", "en_US.utf8"})
            ASSERT_NE(locales.find(locale), std::string::npos)
                << locale << " is not generated: scripts/install-deps test";
    }

    static fs::path installed(const std::string& path) { return dir_->path() / path; }
    static fs::path set(const std::string& code) {
        const fs::path defaults = installed(PINDLE_INSTALL_DEFAULTDIR);
        return code == "en" ? defaults : defaults / "languages" / code;
    }

    // pindle-pack build of the installed Pindle, as the launcher runs it.
    RunResult build(const Env& env) {
        ProcessOptions options({installed(BINDIR "/pindle-pack").string(), "build",
                                installed(PINDLE_INSTALL_DEFAULTDIR).string(), data.string()},
                               scratch.str(), env);
        return run(options, 120s);
    }

    static TempDir* dir_;
    XConnection x;
    KeyboardReset keyboard;
    TempDir scratch{"pindle-languages-run"};
    fs::path data = scratch / "data";
};
TempDir* Languages::dir_ = nullptr;

// One start of the launcher per case: the letter is one whose picture the language's set has
// its own of; its sound and its picture are the language's, the second press its word, a digit
// its name. A value Pindle does not know is said once, after Pindle ends too, and the desktop's
// language is used.
TEST_F(Languages, TheLauncherSpeaksAndShowsTheDesktopsLanguageOrTheParentsChoice) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* settings;  // nullptr: none
        const char* code;      // the set Pindle must speak
    };
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, nullptr, "de"},
        {{{"LANG", "fr_FR.UTF-8"}}, nullptr, "fr"},
        {{{"LANG", "es_ES.UTF-8"}}, nullptr, "es"},
        {{{"LANG", "it_IT.UTF-8"}}, nullptr, "it"},
        {{{"LANG", "pt_BR.UTF-8"}}, nullptr, "pt_BR"},
        {{{"LANG", "C"}}, nullptr, "en"},
        {{{"LANG", "en_US.UTF-8"}}, nullptr, "en"},
        {{{"LANG", "de_DE.UTF-8"}}, "language = fr\n", "fr"},
        {{{"LANG", "de_DE.UTF-8"}}, "language = klingon\n", "de"},
    };
    const std::map<std::string, std::string> words = pindle::data::makeWords();
    // English as it always was: the data files of a build that no language variable reached.
    TempDir plain("pindle-english");
    {
        ProcessOptions options({installed(BINDIR "/pindle-pack").string(), "build",
                                set("en").string(), (plain / "data").string()},
                               scratch.str(), withLocale({}));
        const RunResult r = run(options, 120s);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    for (const Case& c : cases) {
        const std::string label =
            c.env.begin()->second + (c.settings ? " " : "") + (c.settings ? c.settings : "");
        SCOPED_TRACE(label);
        TempDir run("pindle-language");
        const fs::path runData = run / "data", cache = run / "cache", raw = run / "out.raw";
        fs::create_directories(runData);
        if (c.settings) writeText(runData / "settings", c.settings);
        // notify-send as the desktop has it: each call's arguments kept, one a line.
        fs::create_directories(run / "bin");
        const fs::path notified = run / "notified";
        writeText(run / "bin/notify-send",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" '<end>' >>'" + notified.string() + "'\n");
        fs::permissions(run / "bin/notify-send", fs::perms::owner_all);
        Env env = withLocale(c.env);
        env["PINDLE_DATA_DIR"] = runData.string();
        env["XDG_CACHE_HOME"] = cache.string();
        env["SDL_AUDIODRIVER"] = "disk";
        env["SDL_DISKAUDIOFILE"] = raw.string();
        env["PATH"] = (run / "bin").string() + ":/usr/bin:/bin";

        // The letter whose picture is the language's own (English: b, its butterfly).
        const fs::path chosen = set(c.code);
        std::string letter = "b";
        if (std::string(c.code) != "en")
            for (const auto& [l, word] : words)
                if (sha(chosen / "pictures" / (word + ".jpg")) !=
                    sha(set("en") / "pictures" / (word + ".jpg"))) {
                    letter = l;
                    break;
                }
        const std::string word = words.at(letter);

        Process p(ProcessOptions({installed(BINDIR "/pindle").string()}, run.str(), env));
        Window w = 0;
        ASSERT_TRUE(waitUntil(
            [&] { return (w = x.findWindow("Pindle. By Quorvane.")) != 0 || !p.running(); }, 60s,
            50ms));
        ASSERT_NE(w, 0u) << p.err();
        ASSERT_TRUE(waitUntil([&] { return x.activeWindow() == w; }, 10s, 20ms));
        const Box square = startPicture(x, w);
        ASSERT_EQ(square.width(), 960) << toString(square);
        const fs::path resources = cache / pindle_settings::resourceFolderName;

        // Each sound heard to its end before the next key: the audio output holds all three.
        const auto heard = [&](size_t count) {
            return waitUntil([&] { return endedSounds(raw).size() >= count; }, 10s, 50ms);
        };
        pressKey(letter);
        ASSERT_TRUE(waitUntil([&] { return fs::exists(resources / (word + ".jpg")); }, 10s, 20ms))
            << p.err();
        const Image picture = decodePicture(chosen / "pictures" / (word + ".jpg"), run.path());
        ASSERT_FALSE(picture.pixels.empty());
        const Image shot = grabWhen(
            x, w, [&](const Image& img) { return shownShare(img, square, picture) > 0.99; });
        KeepOnFailure keep{shot, std::string("language-") + c.code};
        EXPECT_GT(shownShare(shot, square, picture), 0.99)
            << "not " << word << ".jpg of " << c.code;
        EXPECT_TRUE(heard(1)) << "the letter was not heard";
        pressKey(letter);
        ASSERT_TRUE(waitUntil([&] { return fs::exists(resources / (word + ".ogg")); }, 10s, 20ms));
        EXPECT_TRUE(heard(2)) << "the word was not heard";
        pressKey("7");
        ASSERT_TRUE(waitUntil([&] { return fs::exists(resources / "7.ogg"); }, 10s, 20ms));
        EXPECT_TRUE(heard(3)) << "the digit was not heard";
        pressKey("Escape");
        const std::optional<int> status = p.wait(30s);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0) << p.err();

        for (const std::string& name : {letter + ".ogg", word + ".ogg", std::string("7.ogg")})
            EXPECT_EQ(sha(resources / name), sha(chosen / "sounds" / name)) << name;
        EXPECT_EQ(sha(resources / (word + ".jpg")), sha(chosen / "pictures" / (word + ".jpg")));
        if (std::string(c.code) == "en") {
            EXPECT_EQ(sha(runData / "imgs.dat"), sha(plain / "data/imgs.dat"));
            EXPECT_TRUE(soundsIn(runData / "sounds.dat") == soundsIn(plain / "data/sounds.dat"));
        } else {
            EXPECT_NE(sha(resources / (letter + ".ogg")),
                      sha(set("en") / "sounds" / (letter + ".ogg")));
            EXPECT_NE(sha(resources / (word + ".jpg")),
                      sha(set("en") / "pictures" / (word + ".jpg")));
        }

        // A language Pindle does not have: one line, on the terminal and after Pindle ends, in the
        // desktop's language (German in the one case that asks for it).
        const std::string unknown = "Pindle hat keine Sprache „klingon“";
        const bool asked =
            c.settings && std::string(c.settings).find("klingon") != std::string::npos;
        const std::string out = p.out(), said = fs::exists(notified) ? readText(notified) : "";
        size_t lines = 0;
        for (size_t at = out.find(unknown); at != std::string::npos; at = out.find(unknown, at + 1))
            ++lines;
        EXPECT_EQ(lines, asked ? 1u : 0u) << out;
        EXPECT_EQ(said.find(unknown) != std::string::npos, asked) << said;
        if (asked) {
            EXPECT_NE(said.find((runData / "settings").string() + ": " + unknown +
                                " (es hat en, de, es, fr, it, pt_BR) und spricht darum die Sprache "
                                "des Desktops, Deutsch; wählen Sie eine in Pindle Studio"),
                      std::string::npos)
                << said;
        }
    }
}

// Changing the language remakes the data files on the next build and leaves every own file as it
// was; the language's words name own files only while it is the chosen one.
TEST_F(Languages, ChangingTheLanguageRemakesTheDataFilesAndKeepsEveryOwnFile) {
    fs::create_directories(data / "own/sounds");
    fs::create_directories(data / "own/pictures");
    runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                (data / "own/sounds/apfel.wav").string(), "synth", "0.6", "sine", "500"});
    runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                (data / "own/sounds/b.wav").string(), "synth", "0.4", "sine", "700"});
    runChecked(
        {"convert", "-size", "300x200", "xc:orange", (data / "own/pictures/dog.jpg").string()});
    const std::map<std::string, std::string> own = contents(data / "own");
    const Env german = withLocale({{"LANG", "de_DE.UTF-8"}});

    // The report keeps its lines in English; the build and check say them in the desktop's.
    struct Step {
        const char* settings;
        const char* apfel;       // what the report keeps of apfel.wav
        const char* apfelShown;  // and what a German desktop reads of it
    };
    const Step steps[] = {
        {nullptr, "apfel.wav: the word apple, for a", "apfel.wav: das Wort apple, für a"},
        {"language = fr\n", "apfel.wav: Pindle never asks for a sound named apfel",
         "apfel.wav: Pindle fragt nie nach einem Ton namens apfel"},
        {"language = de\n", "apfel.wav: the word apple, for a", "apfel.wav: das Wort apple, für a"},
        {"language = en\n", "apfel.wav: Pindle never asks for a sound named apfel",
         "apfel.wav: Pindle fragt nie nach einem Ton namens apfel"},
    };
    std::vector<std::string> sounds, pictures;  // the data files' hashes after each step
    for (const Step& step : steps) {
        SCOPED_TRACE(step.settings ? step.settings : "the desktop's");
        if (step.settings) writeText(data / "settings", step.settings);
        const RunResult r = build(german);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string kept = readText(data / "cache/report");
        EXPECT_NE(kept.find(step.apfel), std::string::npos) << kept;
        EXPECT_NE(kept.find("b.wav: the letter b"), std::string::npos) << kept;
        EXPECT_NE(kept.find("dog.jpg: the picture for d (dog)"), std::string::npos) << kept;
        EXPECT_NE(r.out.find(step.apfelShown), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("b.wav: der Buchstabe b"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("dog.jpg: das Bild für d (dog)"), std::string::npos) << r.out;
        EXPECT_EQ(contents(data / "own"), own);
        // check names them as the build does.
        const RunResult checked =
            run(ProcessOptions({installed(BINDIR "/pindle-pack").string(), "check", data.string()},
                               scratch.str(), german));
        EXPECT_NE(checked.out.find(step.apfelShown), std::string::npos) << checked.out;
        sounds.push_back(sha(data / "sounds.dat"));
        pictures.push_back(sha(data / "imgs.dat"));
        // Nothing changed: nothing made again.
        const RunResult again = build(german);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(sha(data / "sounds.dat"), sounds.back());
    }
    for (size_t i = 1; i < sounds.size(); ++i) {
        EXPECT_NE(sounds[i], sounds[i - 1]) << i;
        EXPECT_NE(pictures[i], pictures[i - 1]) << i;
    }
    // The same choice gives the same pictures (a sound converted again is another Ogg stream).
    EXPECT_EQ(pictures[0], pictures[2]);
    // Each set's voices are measured once and kept apart.
    EXPECT_EQ(lines(readText(data / "cache/default-level")).size(), 3u);
}

}  // namespace
}  // namespace pindle_test
