#pragma once

#include <string>

#include "audio/audio.h"

namespace vantor {

// Fetches sound path `x` ("sounds/apple.ogg") through both layers of sounds.dat into the resource
// folder, stops the sound that is playing and starts the new one at volume `v` (1.0 full).
// Returns the new stream, which handle2 owns.
pindle::audio::Stream& play(const std::string& x, double v = 1.0);

}  // namespace vantor
