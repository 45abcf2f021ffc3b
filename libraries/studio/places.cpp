#include "studio/places.h"

#include <stdexcept>

#include "data/files.h"
#include "data/layout.h"
#include "data/our_places.h"
#include "studio_build_paths.h"

namespace pindle::studio {

Places findPlaces(const std::string& defaults) {
    Places places;
    places.data = data::layout::dataFolder();

    // Found only relative to this program, as Pindle is: the build tree's set compiled in would
    // stand in for an installed one that is missing, and be anybody's files on another machine.
    std::string installed;
    places.defaults = !defaults.empty() ? defaults
                                        : data::ourFolder(studioDefaultsFromBindir,
                                                          studioDefaultsInBuild, &installed);
    if (places.defaults.empty()) places.defaults = installed;  // Studio says it is not there

    // Pindle is started, so it is found the same way.
    places.pindle = data::ourProgram(studioPindleFromBindir, studioPindleInBuild);
    return places;
}

}  // namespace pindle::studio
