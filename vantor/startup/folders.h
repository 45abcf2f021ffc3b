// The resource folder: where every scratch file of the program goes.
#pragma once

#include <string>

namespace vantor {

// $XDG_CACHE_HOME/pindle, or $HOME/.cache/pindle when XDG_CACHE_HOME is unset, empty or
// relative.
std::string resourceFolder();

// Creates the resource folder (and missing parents) with mode 0700; throws naming the folder.
void makeResourceFolder();

}  // namespace vantor
