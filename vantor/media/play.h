#pragma once

#include <string>

#include "media/audio.h"

namespace vantor {

// The archive entry a sound path names: "sounds/apple.ogg" -> "apple.dat".
std::string entryName(const std::string& x);
// The sound file an entry extracts to: "apple.dat" -> "apple.ogg".
std::string soundFileName(const std::string& entry);

// Fetches sound path `x` ("sounds/apple.ogg") through both layers of sounds.dat into the resource
// folder, stops the sound that is playing and starts the new one at volume `v` (1.0 full).
// Returns the new stream, which handle2 owns.
Stream& play(const std::string& x, double v = 1.0);

}  // namespace vantor
