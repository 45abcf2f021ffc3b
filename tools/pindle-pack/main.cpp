// pindle-pack: builds Pindle's sounds.dat and imgs.dat from folders of files, and checks them.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "build.h"
#include "media/files.h"
#include "own_files.h"
#include "pack.h"

namespace {

constexpr const char* shortUsage =
    "usage: pindle-pack build DEFAULTS DATA | check DIR | sounds FOLDER OUT | pictures FOLDER OUT";

constexpr const char* help =
    "usage: pindle-pack build DEFAULTS DATA   make DATA's sounds.dat and imgs.dat from the "
    "default\n"
    "                                         set DEFAULTS (sounds/*.ogg, pictures/*.jpg) with\n"
    "                                         DATA/own/sounds and DATA/own/pictures laid over it\n"
    "       pindle-pack check DIR             a data folder: what Pindle cannot play or show from\n"
    "                                         its sounds.dat and imgs.dat, and what its own/ "
    "gives;\n"
    "                                         an own folder (sounds/, pictures/) or a folder of\n"
    "                                         recordings and pictures: what each file would give\n"
    "       pindle-pack sounds FOLDER OUT     pack every NAME.ogg of FOLDER into OUT (sounds.dat)\n"
    "       pindle-pack pictures FOLDER OUT   pack every .jpg .jpeg .png .gif .bmp of FOLDER into\n"
    "                                         OUT (imgs.dat), named without the extension\n"
    "\n"
    "Extensions match in any case. Two files giving the same name (apple.png and apple.jpg,\n"
    "a.ogg and a.OGG) are an error; a.ogg and A.ogg are two names. OUT is replaced whole or\n"
    "not at all. Exit status: 0 done or all fine, 1 failed or problems found, 2 bad usage.\n";

int usageError(const std::string& reason) {
    std::fprintf(stderr, "pindle-pack: %s (%s)\n", reason.c_str(), shortUsage);
    return 2;
}

int packed(const std::string& what, const std::vector<std::string>& names, const std::string& out) {
    std::printf("packed %zu %s into %s\n", names.size(), what.c_str(), out.c_str());
    return 0;
}

// What each of a parent's files would give, in the build command's words. Nothing is kept.
bool checkOwn(const std::string& folder, bool flat) {
    // Silence, length and damage do not depend on the level a sound is set to.
    const std::function<double()> anyLevel = [] { return -18.0; };
    const pindle_pack::OwnResult own = pindle_pack::convertOwn(folder, flat, nullptr, anyLevel);
    for (const std::string& line : own.lines) std::printf("%s\n", line.c_str());
    std::printf("%s", pindle_pack::ownSummary(own.sounds.size(), own.pictures.size()).c_str());
    if (own.ignored > 0)
        std::printf(" (%zu file%s ignored, see above)", own.ignored, own.ignored == 1 ? "" : "s");
    std::printf("\n");
    return own.ignored == 0;
}

// A data folder (sounds.dat, imgs.dat, maybe own/), an own folder (sounds/, pictures/) or a
// folder of recordings and pictures before they are put anywhere.
int check(const std::string& dir) {
    // A folder that is not there is a data folder whose two files are missing.
    if (!vantor::exists(dir) || vantor::exists(vantor::inFolder(dir, "sounds.dat")) ||
        vantor::exists(vantor::inFolder(dir, "imgs.dat"))) {
        const pindle_pack::Report report = pindle_pack::check(dir);
        std::fputs(pindle_pack::formatReport(report).c_str(), stdout);
        bool ok = report.ok();
        if (const std::string own = vantor::inFolder(dir, "own"); vantor::exists(own))
            ok = checkOwn(own, false) && ok;
        return ok ? 0 : 1;
    }
    const bool ownFolder = vantor::exists(vantor::inFolder(dir, "sounds")) ||
                           vantor::exists(vantor::inFolder(dir, "pictures"));
    return checkOwn(dir, !ownFolder) ? 0 : 1;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("no command");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        std::fputs(help, stdout);
        return 0;
    }
    if (command == "sounds" || command == "pictures") {
        if (args.size() != 3) return usageError(command + " takes a folder and an output file");
        if (command == "sounds")
            return packed("sounds", pindle_pack::packSounds(args[1], args[2]), args[2]);
        return packed("pictures", pindle_pack::packPictures(args[1], args[2]), args[2]);
    }
    if (command == "build") {
        if (args.size() != 3) return usageError("build takes the default set and a data folder");
        const pindle_pack::BuildOutcome outcome = pindle_pack::buildDataFolder(args[1], args[2]);
        std::fputs(outcome.report.c_str(), stdout);
        return 0;
    }
    if (command == "check") {
        if (args.size() != 2) return usageError("check takes one folder");
        return check(args[1]);
    }
    return usageError("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
    int status;
    try {
        status = run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pindle-pack: %s\n", e.what());
        return 1;
    }
    // A report that never reached its reader (a full disk, a closed pipe) is not "all fine".
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "pindle-pack: cannot write to the standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return status;
}
