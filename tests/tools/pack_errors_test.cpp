// pindle-pack's failures: one line on stderr naming the file and the reason, a non-zero status, and
// the data file that was there before left exactly as it was.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "data/files.h"
#include "data/picture_store.h"
#include "tools/tool_fixture.h"

namespace pack_test {
namespace {

// The parent of `folder` has to exist already, since mkdir makes one level only. The function
// returns void because ASSERT_EQ needs that, and a failed assertion leaves just this helper: the
// calling test carries on with the failure recorded.
void makeFolder(const std::string& folder, const std::map<std::string, std::string>& files) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder;
    for (const auto& [name, bytes] : files) pindle::data::replaceFile(folder + "/" + name, bytes);
}

// A command line for pindle-pack and the fragments its error must hold. Both contain paths in the
// temporary folder, so they can only be built while the test runs.
struct Expected {
    std::vector<std::string> args;
    std::vector<std::string> mentions;  // each must be in the error line
};

// One way to fail. `setUp` puts the bad input into the temporary folder and returns the command
// that runs into it.
struct ErrorCase {
    const char* label;
    // 1 when the work itself fails, 2 when the command line is wrong and the usage line is
    // printed.
    int status;
    std::function<Expected(const TempDir&)> setUp;
};

// Not a zip archive, so even a successful packing over it would change the bytes and show.
const std::string oldBytes = "the data file from before";

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

class PackErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PackErrors, OneLineOnStderrAndTheOldFileUntouched) {
    TempDir dir;
    makeFolder(dir / "out", {{"sounds.dat", oldBytes}, {"imgs.dat", oldBytes}});
    const Expected expected = GetParam().setUp(dir);
    // Listed after setUp, so that the folders, files and links a case makes count as there before,
    // and only what pindle-pack adds or removes makes a difference.
    const std::vector<std::string> before = listFolder(dir.path());

    const RunResult r = pindlePack(expected.args);

    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> errLines = lines(r.err);
    // An ASSERT, because errLines[0] below does not exist when stderr is empty.
    ASSERT_EQ(errLines.size(), 1u) << r.err;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(errLines[0].rfind("pindle-pack: ", 0), 0u) << r.err;
    for (const std::string& m : expected.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << m;

    // No half-written or temporary file anywhere the tool could write.
    EXPECT_EQ(listFolder(dir.path()), before);
    // The listing above names just what lies directly in the folder, so a temporary file left
    // beside the data files would show only here.
    EXPECT_EQ(listFolder(dir / "out"), (std::vector<std::string>{"imgs.dat", "sounds.dat"}));
    EXPECT_EQ(pindle_test::readText(dir / "out/sounds.dat"), oldBytes);
    EXPECT_EQ(pindle_test::readText(dir / "out/imgs.dat"), oldBytes);
}

// Makes the folder `s` from `files` and returns the command that packs it over the old sounds.dat.
// A case that needs more than plain files in `s` adds it after this call, once the folder exists.
Expected sounds(const TempDir& d, const std::map<std::string, std::string>& files,
                std::vector<std::string> mentions) {
    makeFolder(d / "s", files);
    return {{"sounds", d / "s", d / "out/sounds.dat"}, std::move(mentions)};
}

// The same for pictures, with the folder `p` and the old imgs.dat. The contents can be any bytes,
// since these cases fail over names and file types, not over what a picture holds.
Expected pictures(const TempDir& d, const std::map<std::string, std::string>& files,
                  std::vector<std::string> mentions) {
    makeFolder(d / "p", files);
    return {{"pictures", d / "p", d / "out/imgs.dat"}, std::move(mentions)};
}

Expected usage(std::vector<std::string> args) { return {std::move(args), {"usage: pindle-pack"}}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, PackErrors,
    ::testing::Values(
        ErrorCase{"SoundFolderMissing", 1,
                  [](const TempDir& d) {
                      // The reason is written into the last piece of the path, so joining it to
                      // the folder gives the whole expected text in one go: the full path of none,
                      // then ": No such file or directory".
                      return Expected{
                          {"sounds", d / "none", d / "out/sounds.dat"},
                          {"cannot open " + (d / "none: No such file or directory").string()}};
                  }},
        ErrorCase{"PictureFolderMissing", 1,
                  [](const TempDir& d) {
                      return Expected{
                          {"pictures", d / "none", d / "out/imgs.dat"},
                          {"cannot open " + (d / "none: No such file or directory").string()}};
                  }},
        ErrorCase{"FolderIsAFile", 1,
                  [](const TempDir& d) {
                      pindle::data::replaceFile(d / "file", "");
                      return Expected{{"sounds", d / "file", d / "out/sounds.dat"},
                                      {"cannot open " + (d / "file: Not a directory").string()}};
                  }},
        ErrorCase{"NoOggInFolder", 1,
                  [](const TempDir& d) {
                      // Three near misses: a foreign extension, a picture, and a file called just
                      // ogg, which has no dot and therefore no extension.
                      return sounds(d, {{"notes.txt", "x"}, {"apple.png", "x"}, {"ogg", "x"}},
                                    {"cannot pack " + (d / "s: no .ogg files in it").string()});
                  }},
        ErrorCase{"EmptyPictureFolder", 1,
                  [](const TempDir& d) {
                      return pictures(
                          d, {},
                          {"cannot pack " + (d / "p: no .jpg .jpeg .png .gif .bmp").string()});
                  }},
        ErrorCase{"TwoPicturesForOneWord", 1,
                  [](const TempDir& d) {
                      return pictures(d, {{"apple.png", "x"}, {"apple.jpg", "y"}, {"cow.gif", "z"}},
                                      {d / "p: apple.jpg and apple.png both give the name apple"});
                  }},
        ErrorCase{"TwoSoundsForOneNameByExtensionCase", 1,
                  [](const TempDir& d) {
                      // Needs a file system that tells upper from lower case; elsewhere the second
                      // write would replace the first file and there would be no clash.
                      return sounds(d, {{"a.ogg", "x"}, {"a.OGG", "y"}},
                                    {d / "s: a.OGG and a.ogg both give the name a"});
                  }},
        ErrorCase{"DanglingLink", 1,
                  [](const TempDir& d) {
                      Expected e = sounds(
                          d, {{"a.ogg", "x"}},
                          {"cannot open " + (d / "s/b.ogg: No such file or directory").string()});
                      // Made after sounds(), which creates the folder `s`. EXPECT_EQ and not
                      // ASSERT_EQ, because a lambda that returns a value cannot use the latter.
                      EXPECT_EQ(::symlink((d / "nowhere").c_str(), (d / "s/b.ogg").c_str()), 0);
                      return e;
                  }},
        ErrorCase{"FolderNamedLikeAPicture", 1,
                  [](const TempDir& d) {
                      Expected e =
                          pictures(d, {{"apple.png", "x"}},
                                   {"cannot open " + (d / "p/cow.png: Is a directory").string()});
                      // A folder with a picture's extension is an error, whereas one without an
                      // extension is passed over when pictures are packed.
                      EXPECT_EQ(::mkdir((d / "p/cow.png").c_str(), 0755), 0);
                      return e;
                  }},
        ErrorCase{"NothingBeforeTheExtension", 1,
                  [](const TempDir& d) {
                      // a.ogg is a good name, so the failure can only come from the file called
                      // .ogg.
                      return sounds(d, {{"a.ogg", "x"}, {".ogg", "y"}},
                                    {d / "s/.ogg: nothing before the extension"});
                  }},
        // Pindle extracts the inner entry under what follows its last backslash.
        ErrorCase{"BackslashInASoundName", 1,
                  [](const TempDir& d) {
                      // The doubled backslash is C++ escaping: the file on disk is x\y.ogg, with
                      // one, which is an ordinary character in a Linux file name.
                      return sounds(d, {{"a.ogg", "x"}, {"x\\y.ogg", "y"}},
                                    {d / "s/x\\y.ogg: Pindle would extract it under another name"});
                  }},
        ErrorCase{"OutputFolderMissing", 1,
                  [](const TempDir& d) {
                      // The input is fine here, so the failure has to come from writing the
                      // output. The path and the reason are looked for separately, which leaves
                      // the words between them open.
                      makeFolder(d / "s", {{"a.ogg", "x"}});
                      return Expected{{"sounds", d / "s", d / "none/sounds.dat"},
                                      {d / "none/sounds.dat", "No such file or directory"}};
                  }},
        ErrorCase{"OutputIsAFolder", 1,
                  [](const TempDir& d) {
                      makeFolder(d / "p", {{"apple.png", "x"}});
                      // This output lies directly in the temporary folder, so a temporary file
                      // left next to it shows in the comparison with the listing taken before the
                      // run.
                      makeFolder(d / "imgs.dat", {});
                      return Expected{
                          {"pictures", d / "p", d / "imgs.dat"},
                          {"cannot replace " + (d / "imgs.dat: Is a directory").string()}};
                  }},
        ErrorCase{"NoCommand", 2, [](const TempDir&) { return usage({}); }},
        ErrorCase{"UnknownCommand", 2,
                  [](const TempDir& d) {
                      return usage({"pack", d / "out", d / "out/sounds.dat"});
                  }},
        ErrorCase{"SoundsWithoutOutput", 2,
                  [](const TempDir& d) {
                      return usage({"sounds", d / "out"});
                  }},
        ErrorCase{"PicturesWithTooMuch", 2,
                  [](const TempDir& d) {
                      // All but the last argument would make a valid command, so packing first and
                      // complaining afterwards would be caught by the changed out/imgs.dat.
                      makeFolder(d / "p", {{"apple.png", "x"}});
                      return usage({"pictures", d / "p", d / "out/imgs.dat", "extra"});
                  }},
        ErrorCase{"CheckWithoutFolder", 2, [](const TempDir&) { return usage({"check"}); }},
        ErrorCase{"CheckWithTwoFolders", 2,
                  [](const TempDir& d) {
                      return usage({"check", d / "out", d / "out"});
                  }}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

// The data file is for every user to read (Pindle may run under another account than the one that
// packed it), within what the umask allows; an old file's mode does not carry over.
struct ModeCase {
    mode_t umask;
    std::optional<mode_t> oldMode;  // a file already at the output path, with this mode
    mode_t expected;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "umask " << std::oct << c.umask << (c.oldMode ? " over an old file" : "");
}

class PackMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PackMode, FollowsTheUmask) {
    TempDir dir;
    makeFolder(dir / "p", {{"apple.png", "picture bytes"}});
    const std::string out = dir / "imgs.dat";
    if (GetParam().oldMode) {
        pindle::data::replaceFile(out, oldBytes);
        // Set with chmod because it applies the mode exactly, whatever umask the test itself runs
        // under.
        ASSERT_EQ(::chmod(out.c_str(), *GetParam().oldMode), 0);
    }
    ProcessOptions options;
    options.umask = GetParam().umask;
    const RunResult r = pindlePack({"pictures", dir / "p", out}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    // The mode is added in octal because GoogleTest prints the compared numbers in decimal, where
    // 0644 reads 420.
    EXPECT_EQ(modeOf(out), GetParam().expected) << std::oct << modeOf(out);
    // The bytes are no real picture and still come back unchanged: packing stores a file as it is,
    // without needing to decode it.
    EXPECT_EQ(pindle::data::decodePictureStore(pindle_test::readText(out), out),
              (std::map<std::string, std::string>{{"apple", "picture bytes"}}));
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"imgs.dat", "p"}));
}

// Test names may hold only letters, digits and underscores, so the PrintTo text with its spaces
// cannot serve. Umask 022 over an old file of mode 0600 gives Umask022Over0600, which fits the
// buffer easily.
std::string modeCaseName(const ::testing::TestParamInfo<ModeCase>& info) {
    char name[32];
    if (info.param.oldMode)
        std::snprintf(name, sizeof name, "Umask%03oOver%04o", info.param.umask,
                      *info.param.oldMode);
    else
        std::snprintf(name, sizeof name, "Umask%03oNewFile", info.param.umask);
    return name;
}

// Each expected mode is 0644 less the umask's bits: 027 leaves 0640 and 077 leaves 0600. Umask 002
// would allow the group to write, but the result is still 0644. The old modes 0600 and 0755 both
// end as 0644.
INSTANTIATE_TEST_SUITE_P(Cases, PackMode,
                         ::testing::Values(ModeCase{022, std::nullopt, 0644},
                                           ModeCase{077, std::nullopt, 0600},
                                           ModeCase{027, std::nullopt, 0640},
                                           ModeCase{002, std::nullopt, 0644},
                                           ModeCase{022, 0600, 0644}, ModeCase{022, 0755, 0644}),
                         modeCaseName);

// The data folder the launchers and Studio use: one rule, asked of pindle-pack. A relative XDG
// folder or HOME would follow the current folder around, so it counts as unset, as for the cache
// folder; a relative PINDLE_DATA_DIR is taken from the current folder. The answer is always a full
// path, which the launcher's mkdir and cd cannot take for an option.
TEST(Where, TheDataFolderByTheEnvironment) {
    const std::optional<std::string> unset;
    // The result points to storage that a later lookup may overwrite, hence the copy of the home
    // folder into a string below. It is null when the user id has no account entry.
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_TRUE(user && user->pw_dir);
    const std::string userHome = user->pw_dir;
    const TempDir cwd;
    // The order the cases pin down: PINDLE_DATA_DIR as given, then XDG_DATA_HOME with /pindle,
    // then HOME with /.local/share/pindle, and last the home folder from the account entry. An
    // empty value is passed over like an unset one, so HOME="" ends at userHome.
    const struct {
        const char* label;
        pindle_test::Env env;
        std::string expected;
    } cases[] = {
        {"chosen relative, like an option",
         {{"PINDLE_DATA_DIR", "-n"}, {"HOME", "/home/kid"}},
         std::filesystem::canonical(cwd.path()) / "-n"},
        {"home like an option",
         {{"PINDLE_DATA_DIR", unset}, {"XDG_DATA_HOME", unset}, {"HOME", "-dash"}},
         userHome + "/.local/share/pindle"},
        {"home relative",
         {{"PINDLE_DATA_DIR", unset}, {"XDG_DATA_HOME", unset}, {"HOME", "relhome"}},
         userHome + "/.local/share/pindle"},
        {"home empty",
         {{"PINDLE_DATA_DIR", unset}, {"XDG_DATA_HOME", unset}, {"HOME", ""}},
         userHome + "/.local/share/pindle"},
        {"chosen", {{"PINDLE_DATA_DIR", "/srv/kid"}, {"XDG_DATA_HOME", "/x"}}, "/srv/kid"},
        {"xdg", {{"PINDLE_DATA_DIR", unset}, {"XDG_DATA_HOME", "/x"}}, "/x/pindle"},
        {"xdg relative",
         {{"PINDLE_DATA_DIR", unset}, {"XDG_DATA_HOME", "rel"}},
         "/home/kid/.local/share/pindle"},
        {"xdg empty",
         {{"PINDLE_DATA_DIR", ""}, {"XDG_DATA_HOME", ""}},
         "/home/kid/.local/share/pindle"},
    };
    for (const auto& c : cases) {
        pindle_test::Env env = c.env;
        // Adds HOME only where the case does not name it; an empty or relative HOME counts as
        // named and stays. That is why "xdg relative" expects a path under /home/kid.
        env.try_emplace("HOME", "/home/kid");
        const RunResult r = pindlePack({"where"}, ProcessOptions({}, cwd.path(), env));
        EXPECT_EQ(r.status, 0) << c.label << ": " << r.err;
        EXPECT_EQ(r.out, c.expected + "\n") << c.label;
    }
}

}  // namespace
}  // namespace pack_test
