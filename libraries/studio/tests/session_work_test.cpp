// What the session does for the window with real files: a picture file offered for a row (refused
// by its name, refused by its decoder, converted and shown), Apply's build on a thread of its own,
// the parent's choices kept in the settings file, and the language Pindle speaks: the rows' words,
// the default set's files, and own/ untouched by any number of changes of it.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <sstream>

#include "studio/session.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using pindle::studio::Built;
using pindle::studio::Control;
using pindle::studio::Session;
using pindle_test::contents;
using pindle_test::readText;
using pindle_test::runChecked;
using pindle_test::TempDir;
using pindle_test::writeText;
namespace fs = std::filesystem;

long rowOf(const Session& s, const std::string& name) {
    for (long i = 0; i < long(s.rows().size()); ++i)
        if (s.rows()[size_t(i)].name == name) return i;
    ADD_FAILURE() << "no row " << name;
    return 0;
}

// A default set with nothing in it: the rules here never play or show it.
std::string emptySetIn(const TempDir& work) {
    fs::create_directories(work / "defaults" / "sounds");
    return (work / "defaults").string();
}

size_t linesOf(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// ---- a picture file offered ----

struct Offered {
    const char* name;
    const char* file;
    // Made with ImageMagick: "" writes `text` instead.
    const char* picture;
    bool offered;
    const char* status;  // its beginning
    int width, height;   // of the preview, fitting 120
};

void PrintTo(const Offered& c, std::ostream* os) { *os << c.name; }

class OfferedFiles : public ::testing::TestWithParam<Offered> {};

TEST_P(OfferedFiles, AreRefusedOrConvertedAsTheBuildWould) {
    const Offered& c = GetParam();
    TempDir work("studio-offer");
    const fs::path file = work / c.file;
    if (*c.picture)
        runChecked({"convert", "-size", c.picture, "xc:red", file.string()});
    else
        writeText(file, "not a picture\n");
    std::ostringstream errors;
    Session s({emptySetIn(work), (work / "data").string(), ""}, true, true, std::nullopt, &errors);
    const long dog = rowOf(s, "dog");
    EXPECT_EQ(s.offerPictureFile(dog, file.string(), 120), c.offered);
    EXPECT_EQ(s.status().substr(0, std::string(c.status).size()), c.status) << s.status();
    EXPECT_EQ(s.offeredRow().has_value(), c.offered);
    EXPECT_EQ(s.offeredPixels().width, c.width);
    EXPECT_EQ(s.offeredPixels().height, c.height);
    EXPECT_EQ(s.offeredPixels().rgb.size(), size_t(3 * c.width * c.height));
    // A refusal is printed too, once; an offer is not.
    EXPECT_EQ(linesOf(errors.str()), c.offered ? 0u : 1u) << errors.str();
    EXPECT_FALSE(fs::exists(work / "data" / "own")) << "an offer is not kept yet";
}

INSTANTIATE_TEST_SUITE_P(
    Table, OfferedFiles,
    ::testing::Values(
        // libvips would read it through ImageMagick; the build does not take it.
        Offered{"AFormatTheBuildRefuses", "egg.xpm", "4x4", false,
                "egg.xpm: Pindle does not read .xpm files; save it as JPEG or PNG", 0, 0},
        Offered{"AFileThatIsNoPicture", "dog.png", "", false, "dog.png: ", 0, 0},
        Offered{"APhoto", "dog.png", "1200x800", true, "This is how Pindle will show dog. Keep it?",
                120, 80},
        // Kept all the same, with the warning first.
        Offered{"ASmallPicture", "tiny.png", "32x32", true, "tiny.png: it is only 32", 120, 120}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Apply ----

bool haveDefaultSet() { return fs::is_directory(PINDLE_DEFAULT_SET_DIR); }

// Apply's build, started and finished as the window does it, on the session's own thread.
Built applied(Session& s) {
    EXPECT_TRUE(s.startApply()) << s.status();
    std::promise<Built> done;
    std::atomic<int> steps = 0;
    s.build([&](double, const std::string&) { ++steps; },
            [&](const Built& built) { done.set_value(built); });
    std::future<Built> result = done.get_future();
    EXPECT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const Built built = result.get();
    s.waitForBuild();
    EXPECT_GT(steps, 0) << "no progress was said";
    s.applyDone(built);
    return built;
}

TEST(SessionApply, MakesTheDataFilesOrSaysWhyNot) {
    if (!haveDefaultSet()) GTEST_SKIP() << "no default set was made";
    TempDir data("studio-apply");
    std::ostringstream errors;
    Session s({PINDLE_DEFAULT_SET_DIR, data.str(), ""}, true, true, std::nullopt, &errors);
    const Built built = applied(s);
    EXPECT_EQ(built.error, "");
    EXPECT_FALSE(built.report.empty());
    EXPECT_EQ(s.status().rfind("Ready: ", 0), 0u) << s.status();
    EXPECT_TRUE(fs::exists(data / "sounds.dat"));
    EXPECT_TRUE(fs::exists(data / "imgs.dat"));
    EXPECT_FALSE(s.applying());
    EXPECT_EQ(errors.str(), "");

    // No default set to build from: the status says the build's reason, printed once.
    TempDir other("studio-apply");
    Session lost({(other / "gone").string(), other.str(), ""}, true, true, std::nullopt, &errors);
    errors.str("");
    ASSERT_TRUE(lost.startApply());
    std::promise<Built> done;
    lost.build([](double, const std::string&) {}, [&](const Built& b) { done.set_value(b); });
    const Built failed = done.get_future().get();
    lost.applyDone(failed);
    EXPECT_NE(failed.error, "");
    EXPECT_TRUE(lost.failed());
    EXPECT_EQ(lost.status(), failed.error);
    EXPECT_EQ(linesOf(errors.str()), 1u) << errors.str();
    EXPECT_FALSE(fs::exists(other / "sounds.dat"));
}

// ---- the parent's choices ----

TEST(SessionSettings, AreKeptTogetherAndTroubleIsSaidInStudiosWords) {
    TempDir data("studio-settings");
    const fs::path settings = data / "settings";
    {
        Session s({emptySetIn(data), data.str(), ""}, true, true, std::nullopt);
        s.chooseEscapeHeld(true);
        EXPECT_TRUE(s.escapeHeld());
        EXPECT_TRUE(s.chooseLanguage("en"));
        EXPECT_NE(readText(settings).find("escape-ends-only-when-held = yes\n"), std::string::npos);
        EXPECT_NE(readText(settings).find("language = en\n"), std::string::npos);
        s.chooseEscapeHeld(false);
        EXPECT_NE(readText(settings).find("language = en\n"), std::string::npos)
            << "the language went with Escape's choice";
    }
    struct Trouble {
        const char* name;
        std::function<void()> make;
        const char* says;
    };
    const Trouble troubles[] = {
        {"a link",
         [&] {
             fs::remove(settings);
             writeText(data / "elsewhere", "escape-ends-only-when-held = yes\n");
             fs::create_symlink(data / "elsewhere", settings);
         },
         "is a symbolic link, which Pindle does not follow; Pindle uses its usual settings until "
         "you choose them again here"},
        {"a line not understood",
         [&] {
             fs::remove(settings);
             writeText(settings, "colour = blue\n");
         },
         "line 1: not understood (colour = blue); it is left out until you choose it again here"},
        {"a language Pindle does not have",
         [&] {
             fs::remove(settings);
             writeText(settings, "language = tlh\n");
         },
         ": Pindle has no language \"tlh\" (it has en), so it speaks English; choose one under "
         "Language"},
    };
    for (const Trouble& t : troubles) {
        SCOPED_TRACE(t.name);
        t.make();
        std::ostringstream errors;
        Session s({emptySetIn(data), data.str(), ""}, true, true, std::nullopt, &errors);
        EXPECT_TRUE(s.failed());
        EXPECT_NE(s.status().find(t.says), std::string::npos) << s.status();
        EXPECT_EQ(s.status().find("Pindle Studio"), std::string::npos) << s.status();
        EXPECT_NE(errors.str().find(t.says), std::string::npos) << errors.str();
    }
    // Choosing again replaces the link, never what it points to.
    fs::remove(settings);
    fs::create_symlink(data / "elsewhere", settings);
    Session s({emptySetIn(data), data.str(), ""}, true, true, std::nullopt);
    s.chooseEscapeHeld(false);
    EXPECT_FALSE(fs::is_symlink(settings));
    EXPECT_EQ(readText(data / "elsewhere"), "escape-ends-only-when-held = yes\n");
}

// ---- the language ----

constexpr const char* germanWords =
    "language de Deutsch\n"
    "a apfel\nb ball\nc clown\nd delfin\ne elefant\nf fisch\ng giraffe\nh hund\ni igel\n"
    "j jacke\nk katze\nl lampe\nm maus\nn nase\no ohr\np pinguin\nq qualle\nr rakete\n"
    "s sonne\nt tiger\nu uhr\nv vogel\nw wal\nx xylofon\ny yak\nz zebra\n";

TEST(SessionLanguage, ShowsTheChosenLanguagesWordsAndFilesAndNeverTouchesOwn) {
    if (!haveDefaultSet()) GTEST_SKIP() << "no default set was made";
    TempDir work("studio-language");
    // The default set with a second language beside English (its files the same bytes).
    const fs::path defaults = work / "defaults";
    const fs::path german = defaults / "languages" / "de";
    for (const fs::path& set : {defaults, german}) {
        fs::create_directories(set);
        fs::copy(fs::path(PINDLE_DEFAULT_SET_DIR) / "sounds", set / "sounds");
        fs::copy(fs::path(PINDLE_DEFAULT_SET_DIR) / "pictures", set / "pictures");
    }
    writeText(german / "words.txt", germanWords);
    // A parent's own files, one named in German.
    const fs::path data = work / "data";
    fs::create_directories(data / "own" / "sounds");
    fs::create_directories(data / "own" / "pictures");
    fs::copy_file(defaults / "sounds" / "b.ogg", data / "own" / "sounds" / "b.ogg");
    fs::copy_file(defaults / "pictures" / "dog.jpg", data / "own" / "pictures" / "dog.jpg");
    fs::copy_file(defaults / "pictures" / "cow.jpg", data / "own" / "pictures" / "apfel.jpg");
    const auto own = contents(data / "own");

    Session s({defaults.string(), data.string(), ""}, true, true, std::nullopt);
    std::vector<std::string> shown;
    for (const auto& [code, name] : s.languageChoices()) shown.push_back(code + " " + name);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].rfind(" The desktop's language (", 0), 0u) << shown[0];
    EXPECT_EQ(shown[1], "en English");
    EXPECT_EQ(shown[2], "de Deutsch");

    const long apple = rowOf(s, "apple"), c = rowOf(s, "c");
    for (const std::string code : {"de", "", "en", "de", "en"}) {
        SCOPED_TRACE("language " + (code.empty() ? "of the desktop" : code));
        ASSERT_TRUE(s.chooseLanguage(code)) << s.status();
        EXPECT_EQ(s.languageChoice(), code);
        EXPECT_TRUE(s.changed()) << "a new language is not applied yet";
        const bool inGerman = s.language().code == "de";
        EXPECT_EQ(s.rowLabel(apple), inGerman ? "    apfel" : "    apple");
        EXPECT_EQ(s.reading(apple), inGerman ? "say: apfel" : "say: apple");
        EXPECT_EQ(s.soundFile(c), ((inGerman ? german : defaults) / "sounds" / "c.ogg").string());
        // A picture named by the German word is the parent's in German only, as the build reads
        // it.
        EXPECT_EQ(s.pictureFile(apple), (inGerman ? data / "own" / "pictures" / "apfel.jpg"
                                                  : defaults / "pictures" / "apple.jpg")
                                            .string());
        EXPECT_EQ(s.yourPicture(apple), inGerman);
        // The parent's own stay theirs in any language.
        EXPECT_EQ(s.soundFile(rowOf(s, "b")), (data / "own" / "sounds" / "b.ogg").string());
        EXPECT_TRUE(s.yourPicture(rowOf(s, "dog")));
        const Built built = applied(s);
        EXPECT_EQ(built.error, "") << built.error;
        EXPECT_FALSE(s.changed());
        EXPECT_EQ(contents(data / "own"), own) << "own/ changed";
    }
    EXPECT_NE(readText(data / "settings").find("language = en\n"), std::string::npos);
    // While Apply runs the language waits, as Apply itself does.
    ASSERT_TRUE(s.startApply());
    EXPECT_FALSE(s.enabled(Control::Language));
    EXPECT_FALSE(s.chooseLanguage("de"));
    EXPECT_EQ(s.status(), s.whyNot(Control::Apply));
    EXPECT_EQ(s.languageChoice(), "en");
    s.applyDone("");
}

// Labels that follow the state, and a control that waits for a folder to exist.
TEST(SessionControls, SayWhatTheyDoNow) {
    TempDir data("studio-controls");
    Session s({"/defaults", data.str(), ""}, true, true, std::nullopt);
    s.select(rowOf(s, "b"));
    EXPECT_EQ(s.label(Control::Record), "&Record (space)");
    ASSERT_TRUE(s.record(44100));
    EXPECT_EQ(s.label(Control::Record), "Stop (space)");
    s.stop(-20);
    EXPECT_FALSE(s.enabled(Control::OpenRemoved)) << "nothing was replaced yet";
    pindle::studio::OwnFolder(data.str()).keepSound("b", "ogg");
    s.reread();
    s.defaultSound();
    EXPECT_TRUE(s.enabled(Control::OpenRemoved)) << s.status();
    EXPECT_EQ(s.soundMark(rowOf(s, "b")), "default");
}

}  // namespace
