// The build command: a data folder's sounds.dat and imgs.dat made from the default set with the
// parent's own files (the data folder's own/) laid over it.
#pragma once

#include <functional>
#include <string>

namespace pindle::pack {

// `defaults` holds sounds/NAME.ogg and pictures/WORD.jpg. Writes data/sounds.dat, data/imgs.dat
// and data/cache/ (converted own files and what the last build was made from); reads data/own/
// and never writes there. Returns the report: what each own file became or why it was ignored, then
// a summary. Does nothing but report again when no input changed.
// `progress`, when given, hears how far the build is (0 to 1) and what it is doing, from the
// calling thread. Builds of one data folder run one after the other: while another one runs, the
// step is `waitingStep`, for at most a minute.
inline constexpr const char* waitingStep = "waiting for another build of the data folder to end";
using BuildProgress = std::function<void(double fraction, const std::string& step)>;
std::string buildDataFolder(const std::string& defaults, const std::string& data,
                            const BuildProgress& progress = {});

// The lines of the own files the last build of `data` left out, and why, as the build keeps them
// (in English: pack::shownReport puts them in the parent's language); empty when it kept none.
// Never through a link.
std::string leftOutLines(const std::string& data);

// The default set the last build of `data` was made from, as its state names it; empty when there
// was none (or its record is unreadable). `check` names own files by the language it chooses.
std::string lastDefaults(const std::string& data);

// The loudness (LUFS) a parent's sounds are set to: the median of the default voices, measured
// once per default set and kept in data's cache/.
double defaultSoundLevel(const std::string& defaults, const std::string& data);

}  // namespace pindle::pack
