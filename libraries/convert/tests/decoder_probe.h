// A test's build of pindle-decode (pindle-decode-probe): the helper as it is, with code that acts
// as a decoder taken over by a hostile file would, once the sandbox is in place. PINDLE_PROBE
// says what it does:
//   attack  "probe PID LENGTH" and a path: tries each way out against that process and that
//           file, and answers one line "WHAT RESULT" for each (RESULT: 0 when it worked, else
//           -errno)
//   stall   answers its first file as the helper does, then never reads again
//   noise   answers every sound with the Ogg Vorbis in the file PINDLE_PROBE_NOISE, read before
//           the sandbox
#pragma once

#include <optional>
#include <string>

namespace pindle::convert::probe {

void beforeSandbox();
std::optional<std::string> answer(const std::string& mode, const std::string& arg,
                                  const std::string& bytes);
void answered();

}  // namespace pindle::convert::probe
