#pragma once

#include <sys/types.h>

#include <string>

namespace pindle::pack {

// Replaces `path` with `bytes` whole (never a half-written file, even on a full disk) and gives it
// mode 0644 less the umask: a data file is for everyone to read, unlike the private scratch files
// data::replaceFile is made for.
void writeDataFile(const std::string& path, const std::string& bytes);

}  // namespace pindle::pack

namespace pindle::pack {

// 0644 less the process's umask: the mode of a data file.
mode_t dataFileMode();

}  // namespace pindle::pack
