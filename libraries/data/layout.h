// Where Pindle's files are, once for the program, pindle-pack, Studio and the launchers (which ask
// `pindle-pack where`). The data folder holds the two data files Pindle reads from its current
// folder, the parent's own files and what the build keeps between runs; the default set holds
// sounds/NAME.ogg and pictures/WORD.jpg.
#pragma once

#include <string>

namespace pindle::data::layout {

inline constexpr const char* soundsFile = "sounds.dat";
inline constexpr const char* picturesFile = "imgs.dat";
inline constexpr const char* ownFolder = "own";  // the parent's, never written but by Studio
inline constexpr const char* cacheFolder = "cache";
inline constexpr const char* soundsFolder = "sounds";      // in own/ and in the default set
inline constexpr const char* picturesFolder = "pictures";  // likewise
inline constexpr const char* removedFolder = ".removed";   // in own/: what Studio replaced
inline constexpr const char* settingsFile = "settings";    // the parent's choices (data/settings.h)

// The build's own files in cache/, none a parent's: what the last build was made from (its inputs
// and the data files it left), what it said, the content of the data files it made (the one
// record that lets it replace them), the default voices' level, measured once per default set,
// the report's lines of the own files it left out, one a line, for the launcher's notification,
// what it says of the language it speaks (one it was asked for that Pindle does not have), for
// the same notification, and the empty file a running build holds locked. The converted own files
// and their refusals are in cache/own/.
inline constexpr const char* buildStateFile = "state";
inline constexpr const char* buildReportFile = "report";
inline constexpr const char* leftOutFile = "left-out";
inline constexpr const char* buildNotesFile = "notes";
inline constexpr const char* madeRecordFile = "made";
inline constexpr const char* defaultLevelFile = "default-level";
inline constexpr const char* buildLockFile = "lock";
inline constexpr const char* convertedFolder = ownFolder;

// $PINDLE_DATA_DIR (a relative one taken from the current folder), else $XDG_DATA_HOME/pindle,
// else ~/.local/share/pindle; always a full path.
std::string dataFolder();

// The resource folder, where the program's scratch files go: $XDG_CACHE_HOME/pindle, else
// ~/.cache/pindle.
std::string resourceFolder();

// An XDG base folder: the variable's value, or `fallback` under the home folder when it is unset,
// empty or relative (a relative one would follow the current folder around). The home folder is
// $HOME, or the user database's when HOME is unset, empty or relative; throws when neither gives a
// full path.
std::string xdgFolder(const char* variable, const char* fallback);

}  // namespace pindle::data::layout
