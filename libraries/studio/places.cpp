#include "studio/places.h"

#include <stdexcept>

#include "data/files.h"
#include "data/layout.h"
#include "studio_build_paths.h"

namespace studio {

Places findPlaces(const std::string& defaults) {
    Places places;
    places.data = vantor::layout::dataFolder();

    const std::string here = vantor::runningProgramFolder();
    const std::string installed = vantor::inFolder(here, studioDefaultsFromBindir);
    if (!defaults.empty())
        places.defaults = defaults;
    else if (vantor::exists(vantor::inFolder(installed, vantor::layout::soundsFolder)))
        places.defaults = installed;
    else
        places.defaults = studioBuildDefaults;

    // Pindle is started, so it is found only relative to this program: a path of the build tree
    // compiled in could be anybody's program on another machine.
    places.pindle = vantor::ourProgram(studioPindleFromBindir, studioPindleInBuild);
    return places;
}

}  // namespace studio
