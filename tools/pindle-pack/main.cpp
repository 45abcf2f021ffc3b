// pindle-pack: builds Pindle's sounds.dat and imgs.dat from folders of files, and checks them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "pack.h"

namespace {

constexpr const char* shortUsage =
    "usage: pindle-pack sounds FOLDER OUT | pictures FOLDER OUT | check DIR";

constexpr const char* help =
    "usage: pindle-pack sounds FOLDER OUT     pack every NAME.ogg of FOLDER into OUT (sounds.dat)\n"
    "       pindle-pack pictures FOLDER OUT   pack every .jpg .jpeg .png .gif .bmp of FOLDER into\n"
    "                                         OUT (imgs.dat), named without the extension\n"
    "       pindle-pack check DIR             list what Pindle asks for and cannot play or show\n"
    "                                         from DIR's sounds.dat and imgs.dat\n"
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
    if (command == "check") {
        if (args.size() != 2) return usageError("check takes one folder");
        const pindle_pack::Report report = pindle_pack::check(args[1]);
        std::fputs(pindle_pack::formatReport(report).c_str(), stdout);
        return report.ok() ? 0 : 1;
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
