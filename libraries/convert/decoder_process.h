// Decoding outside data in a child process: libvips, libsndfile and the libraries behind them
// are not ours, and one file (a picture bomb inside an SVG, a damaged codec stream) can make them
// take gigabytes, minutes or the whole process. The child is the small helper program pindle-decode
// (decoder_main.cpp), held to a memory and a CPU-time limit; what a file costs ends with it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "data/files.h"
#include "data/limits.h"

namespace pindle::convert {

// Address space the helper may take, and CPU time it may use for one file.
inline constexpr std::size_t decodeMemoryBytes = 512 * data::limits::MiB;
inline constexpr int decodeCpuSeconds = 10;

// How the helper answers one file ("STATUS LENGTH\n" then LENGTH bytes), and how it ends when it
// cannot: its answer is the result, the Rejected kind and reason ("2\nit is silent"), or its own
// failure; Unsandboxed when it cannot shut itself in (sandbox.h), before it reads anything.
enum DecoderExit {
    Decoded = 0,
    Failed = 1,
    Refused = 2,
    OutOfMemory = 3,
    OutOfTime = 4,
    Unsandboxed = 5
};

// One running pindle-decode, started at the first file and kept for the next ones: starting
// libvips costs a tenth of a second, a thumbnail far less. A file that kills it costs only itself;
// the next file starts a new one. One thread at a time.
class Decoder {
  public:
    Decoder() = default;
    // The helper at `program` rather than the one beside the running program: a test's build.
    explicit Decoder(std::string program);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // What the helper answers for `input` decoded as `mode` with `arg` ("picture", "960"). Throws
    // Rejected when it refuses the input, runs out of memory or time, or dies on it;
    // std::runtime_error when it cannot be started or fails on its own.
    std::string run(const std::string& mode, const std::string& arg, std::string_view input);

  private:
    void start();
    // Ends it (or kills it) and waits: its status and peak memory in bytes.
    std::pair<int, long> end(bool kill);

    std::string program_;
    pid_t pid_ = -1;
    data::Fd toChild_;
    data::Fd fromChild_;
};

}  // namespace pindle::convert
