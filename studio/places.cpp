/*
 * Works out the data folder from the environment, and the default set and the Pindle program from
 * where the running executable lies, with paths fixed at build time as the fallback.
 */
#include "places.h"

#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "media/files.h"
#include "studio_build_paths.h"

namespace studio {

namespace {

std::string programFolder() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating zero, so the length it returned bounds the string.
    std::string path(buf.data(), size_t(n));
    return path.substr(0, path.rfind('/'));
}

}  // namespace

Places findPlaces(const std::string& defaults) {
    Places places;
    // An empty value falls through to the next choice.
    if (const std::string data = vantor::environment("PINDLE_DATA_DIR"); !data.empty())
        places.data = data;
    else if (const std::string xdg = vantor::environment("XDG_DATA_HOME"); !xdg.empty())
        places.data = vantor::inFolder(xdg, "pindle");
    else
        places.data = vantor::inFolder(vantor::homeFolder(), ".local/share/pindle");

    const std::string here = programFolder();
    const std::string installed = vantor::inFolder(here, studioDefaultsFromBindir);
    // A folder the caller names wins unchecked; the installed one counts only if it holds sounds/.
    if (!defaults.empty())
        places.defaults = defaults;
    else if (vantor::exists(vantor::inFolder(installed, "sounds")))
        places.defaults = installed;
    else
        places.defaults = studioBuildDefaults;

    const std::string pindle = vantor::inFolder(here, studioPindleFromBindir);
    places.pindle = vantor::exists(pindle) ? pindle : studioBuildPindle;
    return places;
}

}  // namespace studio
