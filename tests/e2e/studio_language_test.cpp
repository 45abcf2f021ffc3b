// Pindle Studio in the desktop's language: with only LANG set (German, French), its --help, the
// real window's labels and messages, the title of its file chooser and the toolkit's own buttons
// in it are in that language, read back from the screen with tesseract and from the window list.
#include <gtest/gtest.h>

#include "e2e/screen.h"
#include "e2e/studio_app.h"
#include "support/fixtures.h"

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

    // Waits until tesseract finds every one of `words` in what `grab` shows; the last text read.
    std::string readUntil(const std::function<Image()>& grab, const char* language,
                          const std::vector<const char*>& words, const char* keepAs) {
        Image shot;
        std::string text;
        const bool found = waitUntil(
            [&] {
                shot = grab();
                text = read(shot, language);
                for (const char* w : words)
                    if (text.find(w) == std::string::npos) return false;
                return true;
            },
            30s, 300ms);
        if (!found) KeepOnFailure keep{shot, keepAs};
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

    const std::string text = readUntil([&] { return x.grab(window); }, d.ocr, d.window, "studio");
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
    const std::string inChooser =
        readUntil([&] { return x.grab(chooser); }, d.ocr, d.chooser, "chooser");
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
    testing::Values(Desktop{"German",
                            "de_DE.UTF-8",
                            "deu",
                            "alt+b",
                            "Wähle ein Bild für cow",
                            {"Übernehmen", "pindle starten", "von 103 mit deiner stimme",
                             "dateien, die pindle weglässt", "sprache"},
                            {"abbrechen", "Öffnen"},
                            "Aufruf: pindle-studio [--defaults ORDNER]\nNimm deine eigene Stimme"},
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

}  // namespace
}  // namespace pindle_test
