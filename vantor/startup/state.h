// The library-wide state: seven variables, set up by init(), used only on the GUI thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "audio/audio.h"
#include "data/zip.h"

namespace vantor {

// The repeat memory: (key name, 1) after a letter or digit was spoken by its own name, (letter, 0)
// after its word. An empty key name stands for "no key" and never equals a real one.
using Last = std::pair<std::string, int>;

extern std::unique_ptr<pindle::audio::AudioOutput> o;
extern Last last;
extern std::map<std::string, std::string> imgs;         // picture word -> image file bytes
extern std::unique_ptr<pindle::audio::Stream> handle2;  // the stream playing or played last
extern std::map<std::string, std::string> words;        // letter -> picture word
extern std::map<int, std::string> other;                // key code -> key name
extern std::unique_ptr<pindle::data::ZipArchive> zf;    // sounds.dat

}  // namespace vantor
