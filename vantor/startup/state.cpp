#include "startup/state.h"

namespace vantor {

// Declared in this order so that, at exit, the stream is released before the output closes.
std::unique_ptr<pindle::audio::AudioOutput> o;
Last last;
std::map<std::string, std::string> imgs;
std::unique_ptr<pindle::audio::Stream> handle2;
std::map<std::string, std::string> words;
std::map<int, std::string> other;
std::unique_ptr<pindle::data::ZipArchive> zf;

}  // namespace vantor
