// pindle-pack: builds Pindle's sounds.dat and imgs.dat from folders of files, and checks them.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/escape.h"
#include "data/files.h"
#include "data/layout.h"
#include "data/settings.h"
#include "data/text.h"
#include "pack/build.h"
#include "pack/pack.h"
#include "pack/report_text.h"
#include "pack_check/check.h"

namespace {

using pindle::data::fill;
using pindle::data::tr;
using pindle::data::trn;

const char* shortUsage() {
    return tr(
        "usage: pindle-pack build DEFAULTS DATA | check DIR | left-out DATA | where | settings "
        "DATA | "
        "sounds FOLDER OUT | pictures FOLDER OUT");
}

const char* help() {
    return tr(
        "usage: pindle-pack build DEFAULTS DATA   make DATA's sounds.dat and imgs.dat from the "
        "default\n"
        "                                         set DEFAULTS (sounds/*.ogg, pictures/*.jpg) "
        "with\n"
        "                                         DATA/own/sounds and DATA/own/pictures laid over "
        "it\n"
        "       pindle-pack check DIR             a data folder: what Pindle cannot play or show "
        "from\n"
        "                                         its sounds.dat and imgs.dat, and what its own/ "
        "gives;\n"
        "                                         an own folder (sounds/, pictures/) or a folder "
        "of\n"
        "                                         recordings and pictures: what each file would "
        "give\n"
        "       pindle-pack left-out DATA         the own files DATA's last build left out, and "
        "why,\n"
        "                                         one a line\n"
        "       pindle-pack where                 the data folder Pindle's menu entry uses:\n"
        "                                         $PINDLE_DATA_DIR, else $XDG_DATA_HOME/pindle, "
        "else\n"
        "                                         ~/.local/share/pindle\n"
        "       pindle-pack settings DATA         the parent's choices in DATA's settings file, "
        "as\n"
        "                                         Pindle reads them: \"escape: held\" (Escape "
        "ends\n"
        "                                         Pindle only when held two seconds) or \"escape: "
        "pressed\"\n"
        "       pindle-pack sounds FOLDER OUT     pack every NAME.ogg of FOLDER into OUT "
        "(sounds.dat)\n"
        "       pindle-pack pictures FOLDER OUT   pack every .jpg .jpeg .png .gif .bmp of FOLDER "
        "into\n"
        "                                         OUT (imgs.dat), named without the extension\n"
        "       pindle-pack --version             the version\n"
        "\n"
        "Extensions match in any case. Two files giving the same name (apple.png and apple.jpg,\n"
        "a.ogg and a.OGG) are an error; a.ogg and A.ogg are two names. OUT is replaced whole or\n"
        "not at all. Exit status: 0 done or all fine, 1 failed or problems found, 2 bad usage.\n");
}

// Everything printed names files a parent or a download named, so it is printed escaped.
void print(const std::string& text) {
    // Newlines are kept because reports run over several lines and the callers' texts bring their
    // own line ends.
    std::fputs(pindle::data::escaped(text, pindle::data::Newlines::Keep).c_str(), stdout);
}

// The line end is added after the escaping, so it is this function's own and not part of the
// message.
void printError(const std::string& line) {
    std::fprintf(stderr, "pindle-pack: %s\n", pindle::data::escaped(line).c_str());
}

int usageError(const std::string& reason) {
    printError(reason + " (" + shortUsage() + ")");
    return 2;
}

int packed(std::string (*said)(size_t, const std::string&), const std::vector<std::string>& names,
           const std::string& out) {
    print(said(names.size(), out) + "\n");
    return 0;
}

std::string packedSounds(size_t n, const std::string& out) {
    return fill(trn("packed {0} sound into {1}", "packed {0} sounds into {1}", n),
                {std::to_string(n), out});
}

std::string packedPictures(size_t n, const std::string& out) {
    return fill(trn("packed {0} picture into {1}", "packed {0} pictures into {1}", n),
                {std::to_string(n), out});
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) return usageError(tr("no command"));
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        std::fputs(help(), stdout);
        return 0;
    }
    if (command == "--version") {
        std::fputs("pindle-pack " PINDLE_VERSION "\n", stdout);
        return 0;
    }
    if (command == "sounds" || command == "pictures") {
        if (args.size() != 3)
            return usageError(fill(tr("{0} takes a folder and an output file"), {command}));
        if (command == "sounds")
            return packed(packedSounds, pindle::pack::packSounds(args[1], args[2]), args[2]);
        std::vector<std::string> warnings;
        const std::vector<std::string> words =
            pindle::pack::packPictures(args[1], args[2], &warnings);
        for (const std::string& line : warnings) print(fill(tr("warning: {0}"), {line}) + "\n");
        return packed(packedPictures, words, args[2]);
    }
    if (command == "build") {
        if (args.size() != 3)
            return usageError(tr("build takes the default set and a data folder"));
        const std::string report =
            pindle::pack::buildDataFolder(args[1], args[2], [&](double, const std::string& step) {
                if (step == pindle::pack::waitingStep)
                    printError(fill(tr("another build of {0} runs (Pindle Studio's Apply, or "
                                       "Pindle starting); waiting for it to end"),
                                    {args[2]}));
            });
        print(pindle::pack::shownReport(report));
        return 0;
    }
    if (command == "check") {
        if (args.size() != 2) return usageError(tr("check takes one folder"));
        const pindle::pack_check::FolderCheck checked = pindle::pack_check::checkFolder(args[1]);
        print(pindle::pack::shownReport(checked.text));
        return checked.ok ? 0 : 1;
    }
    if (command == "where") {
        if (args.size() != 1) return usageError(tr("where takes nothing"));
        // As it is: the launchers use the path itself.
        std::printf("%s\n", pindle::data::layout::dataFolder().c_str());
        return 0;
    }
    if (command == "settings") {
        if (args.size() != 2) return usageError(tr("settings takes a data folder"));
        const pindle::data::Settings settings = pindle::data::readSettings(
            pindle::data::inFolder(args[1], pindle::data::layout::settingsFile), std::cerr);
        std::fputs(settings.escapeHeld ? "escape: held\n" : "escape: pressed\n", stdout);
        return 0;
    }
    if (command == "left-out") {
        if (args.size() != 2) return usageError(tr("left-out takes a data folder"));
        print(pindle::pack::shownReport(pindle::pack::leftOutLines(args[1])));
        return 0;
    }
    return usageError(fill(tr("unknown command {0}"), {command}));
}

}  // namespace

int main(int argc, char** argv) {
    pindle::data::startTranslations(pindle::data::localeFromBindir);
    int status;
    try {
        status = run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        printError(e.what());
        return 1;
    }
    // A report that never reached its reader (a full disk, a closed pipe) is not "all fine".
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        printError(fill(tr("cannot write to the standard output: {0}"), {std::strerror(errno)}));
        return 1;
    }
    return status;
}
