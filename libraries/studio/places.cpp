#include "studio/places.h"

#include <stdexcept>

#include "data/files.h"
#include "data/layout.h"
#include "studio_build_paths.h"

namespace pindle::studio {

Places findPlaces(const std::string& defaults) {
    Places places;
    places.data = data::layout::dataFolder();

    const std::string here = data::runningProgramFolder();
    const std::string installed = data::inFolder(here, studioDefaultsFromBindir);
    if (!defaults.empty())
        places.defaults = defaults;
    else if (data::exists(data::inFolder(installed, data::layout::soundsFolder)))
        places.defaults = installed;
    else if (studioBuildDefaults[0] == '/')
        places.defaults = studioBuildDefaults;  // a set its builder keeps outside the build tree
    else if (const std::string top = data::buildTreeTop(); !top.empty())
        places.defaults = data::inFolder(top, studioBuildDefaults);
    else
        places.defaults = installed;  // the place a missing set is said to be missing from

    // Pindle is started, so it is found only relative to this program: a path of the build tree
    // compiled in could be anybody's program on another machine.
    places.pindle = data::ourProgram(studioPindleFromBindir, studioPindleInBuild);
    return places;
}

}  // namespace pindle::studio
