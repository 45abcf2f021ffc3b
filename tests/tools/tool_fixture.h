// What the pindle-pack tests add to the test-support library: running the real tool, and looking
// at the files it leaves.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace pack_test {

using pindle_test::lines;
using pindle_test::pictureBytes;
using pindle_test::ProcessOptions;
using pindle_test::run;
using pindle_test::runChecked;
using pindle_test::RunResult;
using pindle_test::TempDir;
using pindle_test::toneBytes;

// The tones of these tests: full scale, 22050 Hz mono.
inline std::string makeOgg(double hertz, double seconds = 0.3) {
    return toneBytes(hertz, seconds, 1.0, {22050, 1});
}

// Runs the pindle-pack binary with `args`.
RunResult pindlePack(const std::vector<std::string>& args, ProcessOptions options = {});

std::vector<std::string> listFolder(const std::string& folder);  // sorted file names
bool exists(const std::string& path);
// Sets the modification (and access) time of every file in `folder`.
void setTimes(const std::string& folder, std::time_t when);
// 2001-01-01 12:00 UTC: a time no file of a test run has by chance.
inline constexpr std::time_t longAgo = 978'350'400;
mode_t modeOf(const std::string& path);  // permission bits

}  // namespace pack_test
