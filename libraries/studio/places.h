// Where Studio finds things: the default set, the data folder it builds and Pindle itself.
#pragma once

#include <string>

namespace pindle::studio {

struct Places {
    std::string defaults;  // sounds/NAME.ogg and pictures/WORD.jpg
    std::string data;      // sounds.dat, imgs.dat, own/, cache/
    std::string pindle;    // the program
};

// The data folder is the launcher's (data::layout::dataFolder). The default set and Pindle are
// found only relative to this program (data::ourFolder, data::ourProgram): beside it when it is
// installed, otherwise in the build tree it runs from; a default set found in neither is given as
// the installed place, for Studio to say so. `defaults`, when not empty, overrides.
Places findPlaces(const std::string& defaults);

}  // namespace pindle::studio
