// tools/make-default-data on a recipe of its own (a second or two), and
// tools/refresh-default-pictures on an icon set packed from a local folder: what each leaves in
// the folders, with the network shut off where this runs as root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using namespace pindle_test;

// The command in a network namespace of its own where we may make one, so that a tool that
// reached for the network would fail here.
std::vector<std::string> offline(std::vector<std::string> argv) {
    if (::geteuid() == 0) argv.insert(argv.begin(), {"unshare", "-n"});
    return argv;
}

RunResult makeFolders(const fs::path& inputs, const fs::path& set, const fs::path& scratch) {
    // Its work must not pass through $TMPDIR: a file made there reaches the set by a copy across
    // file systems, where a reader can see half of it, instead of a rename. Estonian writes a
    // decimal comma, which sox does not read.
    return run({offline({PINDLE_SOURCE_DIR "/tools/make-default-data", "--folders-only", "--inputs",
                         inputs.string(), set.string()}),
                {},
                {{"TMPDIR", (scratch / "no-such-folder").string()}, {"LC_ALL", "et_EE.UTF-8"}}},
               std::chrono::seconds(120));
}

// An English language file of a few words and sounds: a recipe of the tree's form, cheap to make.
void writeEnglish(const fs::path& inputs, const std::string& words, const std::string& says) {
    fs::create_directories(inputs / "languages");
    writeText(inputs / "languages/en.txt", "language en English\nvoice flite:rms\n" + words + says);
}

TEST(MakeDefaultData, WorksInsideTheSetsFolderAndLeavesNothingBehind) {
    TempDir scratch;
    const fs::path inputs = scratch / "inputs";
    fs::create_directory(inputs);
    writeEnglish(inputs,
                 "word a apple apple " PINDLE_SOURCE_DIR "/tools/default-data/xylophone.svg\n",
                 "say a ay\n");
    const fs::path set = scratch / "set";
    const RunResult r = makeFolders(inputs, set, scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(set),
              "pictures/\npictures/apple.jpg\nrecipes/\nrecipes/done\nrecipes/pictures/\n"
              "recipes/pictures/apple\nrecipes/sounds/\nrecipes/sounds/a\nrecipes/sounds/apple\n"
              "sounds/\nsounds/a.ogg\nsounds/apple.ogg\nwords.txt\n");

    // The same recipe makes the same bytes in another folder: the package builds the same twice.
    const fs::path again = scratch / "again";
    ASSERT_EQ(makeFolders(inputs, again, scratch.path()).status, 0);
    EXPECT_EQ(readText(again / "sounds/a.ogg"), readText(set / "sounds/a.ogg"));
    EXPECT_EQ(readText(again / "pictures/apple.jpg"), readText(set / "pictures/apple.jpg"));
}

// A copy of the recipe (a parent's, another language's) with no icons of its own takes the tree's.
TEST(MakeDefaultData, TakesTheTreesIconsAndNamesTheToolForOneNotThere) {
    TempDir scratch;
    const fs::path inputs = scratch / "inputs";
    fs::create_directory(inputs);
    writeEnglish(inputs, "word a apple apple noto:red-apple\n", "");
    RunResult r = makeFolders(inputs, scratch / "set", scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(scratch / "set/pictures/apple.jpg"));

    writeEnglish(inputs, "word a apple apple noto:no-such-icon\n", "");
    r = makeFolders(inputs, scratch / "set", scratch.path());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("no " + (inputs / "icons/noto/no-such-icon.svg").string() +
                         " (picture apple of " + (inputs / "languages/en.txt").string() +
                         ", noto:no-such-icon): run tools/refresh-default-pictures"),
              std::string::npos)
        << r.err;
}

// The small English and a Dutch beside it, in a scratch copy the test may edit.
fs::path copyLanguages(const fs::path& scratch) {
    const fs::path inputs = scratch / "inputs";
    fs::create_directories(inputs);
    fs::copy(PINDLE_SOURCE_DIR "/tests/package/inputs/languages", inputs / "languages");
    return inputs;
}

TEST(MakeDefaultData, MakesALanguageFromItsFileAloneAndAgainOnlyWhatChanged) {
    TempDir scratch;
    const fs::path inputs = copyLanguages(scratch.path());
    const fs::path set = scratch / "set";
    RunResult r = makeFolders(inputs, set, scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path dutch = set / "languages/nl";
    EXPECT_EQ(listing(dutch),
              "pictures/\npictures/apple.jpg\npictures/butterfly.jpg\nrecipes/\nrecipes/done\n"
              "recipes/pictures/\nrecipes/pictures/apple\nrecipes/pictures/butterfly\n"
              "recipes/sounds/\nrecipes/sounds/1\nrecipes/sounds/a\nrecipes/sounds/apple\n"
              "recipes/sounds/b\nrecipes/sounds/butterfly\nsounds/\nsounds/1.ogg\nsounds/a.ogg\n"
              "sounds/apple.ogg\nsounds/b.ogg\nsounds/butterfly.ogg\nwords.txt\n");
    const std::string words = readText(dutch / "words.txt");
    EXPECT_EQ(words.substr(words.find("\nlanguage") + 1),
              "language nl Nederlands\na appel\nb banaan\n");
    EXPECT_NE(readText(set / "words.txt").find("\nlanguage en English\na apple\nb butterfly\n"),
              std::string::npos);
    // The Dutch word for the key apple, in the Dutch voice; the picture the file names.
    EXPECT_NE(readText(dutch / "sounds/apple.ogg"), readText(set / "sounds/apple.ogg"));
    EXPECT_EQ(readText(dutch / "pictures/apple.jpg"), readText(set / "pictures/apple.jpg"));
    EXPECT_NE(readText(dutch / "pictures/butterfly.jpg"), readText(set / "pictures/butterfly.jpg"));

    // One word changed: that word's sound and picture are made again, and nothing else.
    std::string file = readText(inputs / "languages/nl.txt");
    file.replace(file.find("banaan     noto:banana"), 22, "beer noto:bear");
    writeText(inputs / "languages/nl.txt", file);
    r = makeFolders(inputs, set, scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("made 1 voices in " + (dutch / "sounds").string()), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("made 1 pictures in " + (dutch / "pictures").string()), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("made", r.err.find("made 1 pictures") + 4), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find((set / "sounds").string()), std::string::npos)
        << "English made again: " << r.err;
    EXPECT_NE(readText(dutch / "words.txt").find("\nb beer\n"), std::string::npos);

    // A language whose file is gone leaves the sets.
    fs::remove(inputs / "languages/nl.txt");
    r = makeFolders(inputs, set, scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dutch));
    EXPECT_TRUE(fs::is_regular_file(set / "sounds/apple.ogg"));
}

// What a translator gets wrong, each told with the line that has it, before any voice is made.
TEST(MakeDefaultData, NamesTheLineOfALanguageFilesFault) {
    TempDir scratch;
    const fs::path inputs = copyLanguages(scratch.path());
    const std::string dutch = readText(inputs / "languages/nl.txt");
    const std::string file = (inputs / "languages/nl.txt").string();
    struct Case {
        std::string from, to, said;
    };
    for (const Case& c : std::vector<Case>{
             {"word a apple ", "word a apfel ", file + ":4: the key of a is apple, not apfel"},
             {"say 1 een\n", "", file + ": nothing said for 1"},
             {"word b butterfly  banaan", "#", file + ": no word for b"},
             {"banaan", "appel", file + ":5: appel is already the word for a"},
             {"banaan", "Banaan", file + ":5: word \"Banaan\": lowercase"},
             {"banaan", "ba/naan", file + ":5: word \"ba/naan\": lowercase"},
             {"banaan", "ba.naan", file + ":5: word \"ba.naan\": lowercase"},
             {"say 1 een", "say 1 een\nsay 2 twee", file + ":9: sound 2 is not one of en.txt's"},
             {"say b b", "say b b\nsay b bee", file + ":8: sound b is said twice"},
             {"language nl", "language de", file + ":2: language de in a file named nl.txt"},
             {"voice espeak-ng:nl rate=140", "voice festival:nl",
              file + ":3: voice festival:nl: the engine is flite or espeak-ng"},
             {"rate=140", "speed=140", file + ":3: espeak-ng takes pitch= rate=, not speed=140"},
             {"language nl Nederlands\n", "",
              file + ":2: the first line is language CODE NATIVE-NAME"},
             {"say a a", "sing a a",
              file + ":6: a line starts with language, voice, word or say, not \"sing\""},
         }) {
        std::string broken = dutch;
        ASSERT_NE(broken.find(c.from), std::string::npos) << c.from;
        broken.replace(broken.find(c.from), c.from.size(), c.to);
        writeText(inputs / "languages/nl.txt", broken);
        const RunResult r = makeFolders(inputs, scratch / "set", scratch.path());
        EXPECT_NE(r.status, 0) << c.said;
        EXPECT_NE(r.err.find("make-default-data: " + c.said), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(scratch / "set/languages/nl/sounds/a.ogg")) << c.said;
    }
}

// An Iconify set as npm packs it, from a folder: npm needs no registry for that.
void writeIconSet(const fs::path& folder) {
    fs::create_directories(folder);
    writeText(folder / "package.json", R"({"name": "test-icons", "version": "1.0.0"})");
    writeText(
        folder / "icons.json",
        R"({"prefix": "t", "width": 16, "height": 16, "icons": {)"
        R"("square": {"body": "<path d=\"M0 0h16v16H0z\" fill=\"#d00\"/>"},)"
        R"("wide": {"body": "<circle cx=\"16\" cy=\"8\" r=\"8\" fill=\"#0a0\"/>", "width": 32}},)"
        R"("aliases": {"box": {"parent": "square"}, "flipped": {"parent": "wide", "hFlip": true}}})");
    writeText(
        folder / "info.json",
        R"({"name": "Test Icons", "author": {"name": "Someone -- else", "url": "https://a.invalid/"},)"
        R"("license": {"spdx": "MIT", "url": "https://b.invalid/"}})");
}

TEST(RefreshDefaultPictures, KeepsEachNamedIconAsAnSvgThatNamesItsOriginAndLicence) {
    TempDir scratch;
    const fs::path inputs = scratch / "inputs";
    writeIconSet(scratch / "package");
    fs::create_directories(inputs);
    writeText(inputs / "icon-sets.txt", "t " + (scratch / "package").string() + "\n");
    writeEnglish(inputs, "# a comment\nword a apple apple t:square\nword b box box t:box\n", "");
    // Another language's words share the icons.
    writeText(inputs / "languages/de.txt",
              "language de Deutsch\nvoice espeak-ng:de\nword a apple apfel t:square\n"
              "word b box breit t:wide\n");
    fs::create_directories(inputs / "icons/t");
    writeText(inputs / "icons/t/gone.svg", "<svg/>");
    const auto refresh = [&](std::vector<std::string> more = {}) {
        std::vector<std::string> argv{PINDLE_SOURCE_DIR "/tools/refresh-default-pictures",
                                      "--inputs", inputs.string()};
        argv.insert(argv.end(), more.begin(), more.end());
        // npm keeps its cache in HOME: not the user's.
        return run({offline(argv), {}, {{"HOME", scratch.str()}}}, std::chrono::seconds(120));
    };

    RunResult r = refresh();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("no language file names " + (inputs / "icons/t/gone.svg").string()),
              std::string::npos)
        << r.err;
    EXPECT_EQ(listing(inputs / "icons"), "t/\nt/box.svg\nt/gone.svg\nt/square.svg\nt/wide.svg\n");
    EXPECT_EQ(
        readText(inputs / "icons/t/square.svg"),
        "<!-- square: Test Icons by Someone - - else (https://a.invalid/), from the npm "
        "package " +
            (scratch / "package").string() +
            "; licence MIT (https://b.invalid/). Written by "
            "tools/refresh-default-pictures. -->\n"
            R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
            R"( viewBox="0 0 16 16" width="16" height="16">)"
            R"(<path d="M0 0h16v16H0z" fill="#d00"/></svg>)"
            "\n");
    EXPECT_NE(readText(inputs / "icons/t/wide.svg").find(R"(viewBox="0 0 32 16" width="32")"),
              std::string::npos);
    EXPECT_EQ(readText(inputs / "icons/t/box.svg")
                  .substr(readText(inputs / "icons/t/box.svg").find('\n')),
              readText(inputs / "icons/t/square.svg")
                  .substr(readText(inputs / "icons/t/square.svg").find('\n')));

    // What it wrote is what make-default-data renders, with no network.
    const RunResult made = makeFolders(inputs, scratch / "set", scratch.path());
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::is_regular_file(scratch / "set/pictures/box.jpg"));

    // A second run writes nothing; --prune takes away what no language file names.
    r = refresh({"--prune"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("3 icons in " + (inputs / "icons").string() + ", 0 written"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(listing(inputs / "icons"), "t/\nt/box.svg\nt/square.svg\nt/wide.svg\n");

    // An alias that changes the icon is not the icon: the set has no such picture to take.
    writeEnglish(inputs, "word a apple apple t:flipped\n", "");
    r = refresh();
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot take the icon flipped out of " + (scratch / "package").string()),
              std::string::npos)
        << r.err;
    writeEnglish(inputs, "word a apple apple other:square\n", "");
    r = refresh();
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("no icon set other in " + (inputs / "icon-sets.txt").string()),
              std::string::npos)
        << r.err;
}

}  // namespace
