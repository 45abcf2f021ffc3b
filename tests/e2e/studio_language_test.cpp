// Pindle Studio in the desktop's language: with only LANG set (German, French), its --help, the
// real window's labels and messages, the title of its file chooser and the toolkit's own buttons
// in it are in that language, read back from the screen with tesseract and from the window list.
// And the language Pindle speaks chosen in the window: kept, applied, own/ untouched.
#include <gtest/gtest.h>

#include <map>

#include "e2e/data.h"
#include "e2e/screen.h"
#include "e2e/studio_app.h"
#include "support/fixtures.h"
#include "support/pictures.h"

namespace pindle_test {
namespace {

struct Desktop {
    const char* name;
    const char* locale;
    const char* ocr;  // tesseract's language
    const char* chooseKey;
    const char* chooserTitle;
    // Words the window shows, as tesseract reads them, in lower case but for the letters beyond
    // ASCII ("Übernehmen").
    std::vector<const char*> window;
    // The file chooser's own buttons: the toolkit's words, not ours.
    std::vector<const char*> chooser;
    const char* help;  // the beginning of --help
};

void PrintTo(const Desktop& d, std::ostream* os) { *os << d.name; }

class StudioLanguage : public StudioTest, public testing::WithParamInterface<Desktop> {
  protected:
    // All the text tesseract reads in `shot`, on one line, its ASCII letters in lower case.
    std::string read(const Image& shot, const char* language) {
        const fs::path ppm = work / "shot.ppm", png = work / "shot.png";
        shot.savePpm(ppm.string());
        // Larger: tesseract reads a toolkit's small text better at twice its size.
        runTool({"convert", ppm.string(), "-resize", "200%", png.string()});
        std::string text =
            run(ProcessOptions{{"tesseract", png.string(), "stdout", "-l", language}}).out;
        for (char& c : text)
            c = c == '\n' ? ' ' : char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // Waits until tesseract finds every one of `words` in what `grab` shows; the last text read,
    // from `shot`.
    std::string readUntil(const std::function<Image()>& grab, const char* language,
                          const std::vector<const char*>& words, Image& shot) {
        std::string text;
        waitUntil(
            [&] {
                shot = grab();
                text = read(shot, language);
                for (const char* w : words)
                    if (text.find(w) == std::string::npos) return false;
                return true;
            },
            30s, 300ms);
        return text;
    }
};

TEST_P(StudioLanguage, WindowFileChooserAndTheToolkitsButtonsSpeakIt) {
    const Desktop& d = GetParam();
    ProcessOptions options = studioOptions(microphone);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) options.env[name] = std::nullopt;
    options.env["LANG"] = d.locale;
    ProcessOptions help = options;
    help.argv = {PINDLE_STUDIO_BINARY, "--help"};
    const RunResult helped = run(help);
    EXPECT_EQ(helped.status, 0);
    EXPECT_EQ(helped.out.rfind(d.help, 0), 0u) << helped.out;
    studio = std::make_unique<Process>(options);
    ASSERT_NO_FATAL_FAILURE(waitForStudio());

    Image shot;
    const std::string text = readUntil([&] { return x.grab(window); }, d.ocr, d.window, shot);
    KeepOnFailure keep{shot, "studio"};
    for (const char* w : d.window)
        EXPECT_NE(text.find(w), std::string::npos) << w << " in: " << text;
    EXPECT_EQ(text.find("apply"), std::string::npos) << text;

    selectRow(5);  // A, apple, B, butterfly, C, cow
    pressKey(d.chooseKey);
    Window chooser = 0;
    ASSERT_TRUE(waitUntil([&] { return (chooser = x.findWindow(d.chooserTitle)) != 0; }, 15s))
        << "no window \"" << d.chooserTitle
        << "\"; windows: " << run(ProcessOptions{{"wmctrl", "-l"}}).out
        << "; stderr: " << studio->err();
    Image chooserShot;
    const std::string inChooser =
        readUntil([&] { return x.grab(chooser); }, d.ocr, d.chooser, chooserShot);
    KeepOnFailure keepChooser{chooserShot, "chooser"};
    for (const char* w : d.chooser)
        EXPECT_NE(inChooser.find(w), std::string::npos) << w << " in: " << inChooser;
    pressKey("Escape");
    EXPECT_TRUE(waitUntil([&] { return x.findWindow(d.chooserTitle) == 0; }, 10s));
    EXPECT_EQ(studio->err(), "");
    x.requestClose(window);
    EXPECT_TRUE(studio->wait(10s)) << studio->err();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, StudioLanguage,
    testing::Values(
        Desktop{"German",
                "de_DE.UTF-8",
                "deu",
                "alt+b",
                "Wählen Sie ein Bild für cow",
                {"Übernehmen", "pindle starten", "von 103 mit ihrer stimme",
                 "dateien, die pindle weglässt", "sprache"},
                {"abbrechen", "Öffnen"},
                "Aufruf: pindle-studio [--defaults ORDNER]\nNehmen Sie Ihre eigene Stimme"},
        Desktop{"French",
                "fr_FR.UTF-8",
                "fra",
                "alt+c",
                "Choisissez une image pour cow",
                {"appliquer", "lancer pindle", "sur 103 avec votre voix",
                 "fichiers que pindle laisse de côté", "langue"},
                {"annuler", "ouvrir"},
                "usage : pindle-studio [--defaults DOSSIER]\nEnregistrez votre"}),
    [](const auto& info) { return std::string(info.param.name); });

// The language chosen in the window, back and forth with the keyboard: each choice is kept in the
// settings and applied at once, the rows follow it, and own/ keeps the same bytes throughout.
TEST_F(StudioTest, ChoosingTheLanguageAppliesItAndLeavesOwnAlone) {
    // A second language in the default set: the same tones and squares, its own words.
    const fs::path german = defaults / "languages" / "de";
    fs::create_directories(german);
    fs::copy(defaults / "sounds", german / "sounds");
    fs::copy(defaults / "pictures", german / "pictures");
    writeText(german / "words.txt",
              "language de Deutsch\n"
              "a apfel\nb ball\nc clown\nd delfin\ne elefant\nf fisch\ng giraffe\nh hund\n"
              "i igel\nj jacke\nk katze\nl lampe\nm maus\nn nase\no ohr\np pinguin\n"
              "q qualle\nr rakete\ns sonne\nt tiger\nu uhr\nv vogel\nw wal\nx xylofon\n"
              "y yak\nz zebra\n");
    fs::create_directories(data / "own" / "sounds");
    fs::create_directories(data / "own" / "pictures");
    fs::copy_file(sharedData().letterTone, data / "own" / "sounds" / "b.ogg");
    makePicture(data / "own" / "pictures" / "dog.jpg", 64, 64, kRed);
    makePicture(data / "own" / "pictures" / "hund.png", 64, 64, kBlue);
    const auto own = contents(data / "own");
    const fs::path settings = data / "settings";

    ProcessOptions options = studioOptions(microphone);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) options.env[name] = std::nullopt;
    options.env["LANG"] = "C.UTF-8";  // the desktop's language: English
    studio = std::make_unique<Process>(options);
    ASSERT_NO_FATAL_FAILURE(waitForStudio());
    // The chooser lists the desktop's language first and Deutsch last: Home and End pick them,
    // whatever was picked before, so a key the chooser missed (disabled while the last choice
    // was applied) is simply pressed again.
    const std::pair<const char*, const char*> steps[] = {
        {"End", "language = de\n"}, {"Home", ""}, {"End", "language = de\n"}, {"Home", ""}};
    for (const auto& [key, line] : steps) {
        SCOPED_TRACE(std::string(key) + " to " + (*line ? line : "the desktop's"));
        // Made again by the Apply that follows the choice, once the last Apply has recorded what
        // it made (a file gone before that is what it records).
        if (fs::exists(data / "sounds.dat")) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    std::error_code e;
                    return fs::last_write_time(data / "cache" / "state", e) >=
                           fs::last_write_time(data / "sounds.dat");
                },
                20s));
        }
        fs::remove(data / "sounds.dat");
        auto chosen = [&, line = line] {
            const std::string kept = fs::exists(settings) ? readText(settings) : "";
            return *line ? kept.find(line) != std::string::npos
                         : kept.find("language") == std::string::npos;
        };
        ASSERT_TRUE(waitUntil(
            [&, key = key] {
                if (chosen()) return true;
                pressKeys({"alt+l", key});
                return waitUntil(chosen, 2s);
            },
            30s))
            << "not kept; settings: " << (fs::exists(settings) ? readText(settings) : "none")
            << "; stderr: " << studio->err();
        if (!waitUntil([&] { return fs::exists(data / "sounds.dat"); }, 20s)) {
            const Image shot = x.grab(window);
            KeepOnFailure keep{shot, "studio"};
            ADD_FAILURE() << "not applied; stderr: " << studio->err();
        }
        EXPECT_EQ(contents(data / "own"), own) << "own/ changed";
    }
    // Back in German: the rows name the German words, and the file chooser asks for the clown's
    // picture. The chooser waits while the last step's Apply runs (longer in a sanitized build),
    // so it is pressed until it takes.
    auto backInGerman = [&] {
        return readText(settings).find("language = de") != std::string::npos;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            if (backInGerman()) return true;
            pressKeys({"alt+l", "End"});
            return waitUntil(backInGerman, 2s);
        },
        60s));
    selectRow(5);  // A, apple, B, butterfly, C, cow
    pressKey("alt+c");
    EXPECT_TRUE(waitUntil([&] { return x.findWindow("Choose a picture for clown") != 0; }, 15s))
        << "windows: " << run(ProcessOptions{{"wmctrl", "-l"}}).out;
    pressKey("Escape");
    EXPECT_TRUE(waitUntil([&] { return x.findWindow("Choose a picture for clown") == 0; }, 10s));
    EXPECT_EQ(studio->err(), "");
    EXPECT_EQ(contents(data / "own"), own) << "own/ changed";
}

}  // namespace
}  // namespace pindle_test
