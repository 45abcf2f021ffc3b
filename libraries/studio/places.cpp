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
    else
        places.defaults = studioBuildDefaults;

    // Pindle is started, so it is found only relative to this program: a path of the build tree
    // compiled in could be anybody's program on another machine.
    places.pindle = data::ourProgram(studioPindleFromBindir, studioPindleInBuild);
    return places;
}

}  // namespace pindle::studio
