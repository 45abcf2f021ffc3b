#include "studio/places.h"

#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "data/files.h"
#include "data/layout.h"
#include "studio_build_paths.h"

namespace studio {

namespace {

std::string programFolder() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string path(buf.data(), size_t(n));
    return path.substr(0, path.rfind('/'));
}

}  // namespace

Places findPlaces(const std::string& defaults) {
    Places places;
    places.data = vantor::layout::dataFolder();

    const std::string here = programFolder();
    const std::string installed = vantor::inFolder(here, studioDefaultsFromBindir);
    if (!defaults.empty())
        places.defaults = defaults;
    else if (vantor::exists(vantor::inFolder(installed, vantor::layout::soundsFolder)))
        places.defaults = installed;
    else
        places.defaults = studioBuildDefaults;

    const std::string pindle = vantor::inFolder(here, studioPindleFromBindir);
    places.pindle = vantor::exists(pindle) ? pindle : studioBuildPindle;
    return places;
}

}  // namespace studio
