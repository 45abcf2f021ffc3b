// pindle-decode: decodes sounds and pictures for the programs that start it (decoder_process.cpp),
// under their limits. On its standard input, one file after another: "MODE ARG LENGTH\n" and the
// file's LENGTH bytes; on its standard output, for each, "STATUS LENGTH\n" and the answer:
//   picture SIDE  ->  "WIDTH HEIGHT\n" JPEG
//   pixels SIDE   ->  "WIDTH HEIGHT\n" RGB
//   sound LUFS    ->  "SECONDS LOUDNESS LEADCUT\n" Ogg Vorbis
//   loudness -    ->  "LUFS\n"
// A file it refuses: the status Refused and "KIND\nREASON". It ends at the end of its input.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "convert/decoder_process.h"
#include "convert/decoders.h"
#include "convert/reasons.h"
#include "convert/sandbox.h"
#ifdef PINDLE_DECODER_PROBE
#include "convert/tests/decoder_probe.h"
#endif

namespace {

using namespace pindle::convert;

void writeAll(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::_Exit(Failed);
        done += size_t(n);
    }
}

void answer(int status, const std::string& body) {
    writeAll(std::to_string(status) + " " + std::to_string(body.size()) + "\n" + body);
}

// Up to `length` bytes; fewer only at the end of the input.
std::string readBytes(size_t length) {
    std::string bytes;
    char block[65536];
    while (bytes.size() < length) {
        const ssize_t n = ::read(0, block, std::min(sizeof block, length - bytes.size()));
        if (n <= 0) break;
        bytes.append(block, size_t(n));
    }
    return bytes;
}

bool readFrame(std::string& mode, std::string& arg, size_t& length) {
    std::string line;
    for (char c; line.size() < 128;) {
        if (::read(0, &c, 1) != 1) return false;
        if (c == '\n') break;
        line += c;
    }
    char m[32], a[64];
    if (std::sscanf(line.c_str(), "%31s %63s %zu", m, a, &length) != 3) return false;
    mode = m;
    arg = a;
    return true;
}

// Each file gets decodeCpuSeconds of its own.
void allowCpuFromNow() {
    struct rusage used {};
    ::getrusage(RUSAGE_SELF, &used);
    struct rlimit cpu {};
    ::getrlimit(RLIMIT_CPU, &cpu);
    const rlim_t now = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1);
    cpu.rlim_cur = std::min(cpu.rlim_max, now + rlim_t(decodeCpuSeconds));
    ::setrlimit(RLIMIT_CPU, &cpu);
}

std::string decode(const std::string& mode, const std::string& arg, const std::string& bytes) {
#ifdef PINDLE_DECODER_PROBE
    if (std::optional<std::string> probed = probe::answer(mode, arg, bytes)) return *probed;
#endif
    char header[128];
    if (mode == "picture") {
        const Picture p = here::convertPicture(bytes, std::atoi(arg.c_str()));
        std::snprintf(header, sizeof header, "%d %d %d %d\n", p.width, p.height, p.sourceWidth,
                      p.sourceHeight);
        return header + p.jpeg;
    }
    if (mode == "pixels") {
        const Pixels p = here::picturePixels(bytes, std::atoi(arg.c_str()));
        std::snprintf(header, sizeof header, "%d %d\n", p.width, p.height);
        return header + p.rgb;
    }
    if (mode == "sound") {
        const Sound s = here::convertSound(bytes, std::strtod(arg.c_str(), nullptr));
        std::snprintf(header, sizeof header, "%.9g %.9g %.9g\n", s.seconds, s.loudness, s.leadCut);
        return header + s.ogg;
    }
    if (mode == "loudness") {
        std::snprintf(header, sizeof header, "%.17g\n", here::soundLoudness(bytes));
        return header;
    }
    throw std::runtime_error("no such mode: " + mode);
}

void onCpuLimit(int) { ::_exit(OutOfTime); }

}  // namespace

#ifdef PINDLE_SANITIZED
// LeakSanitizer's check at exit stops the threads with ptrace from a new process, which the
// sandbox refuses; and what it would say goes to /dev/null here anyway.
extern "C" int __lsan_is_turned_off() { return 1; }
#endif

int main() {
#ifdef PINDLE_DECODER_PROBE
    probe::beforeSandbox();
#endif
    // Before the first byte of a parent's file is read.
    try {
        enterDecoderSandbox();
    } catch (const std::exception&) {
        return Unsandboxed;
    }
    ::signal(SIGXCPU, onCpuLimit);
    // One arena: each further one reserves 64 MiB of the address space the limit allows.
    ::mallopt(M_ARENA_MAX, 1);
    std::string mode, arg;
    size_t length = 0;
    while (readFrame(mode, arg, length)) {
        try {
            if (length > maxPictureBytes) {
                readBytes(length);
                throw Rejected(
                    Rejected::TooLarge,
                    pindle::data::fill(pindle::convert::reasons::largerThan.one,
                                       {pindle::data::limits::describeBytes(maxPictureBytes)}));
            }
            const std::string bytes = readBytes(length);
            if (bytes.size() < length) return Failed;
            allowCpuFromNow();
            answer(Decoded, decode(mode, arg, bytes));
#ifdef PINDLE_DECODER_PROBE
            probe::answered();
#endif
        } catch (const Rejected& r) {
            answer(Refused, std::to_string(int(r.kind)) + "\n" + r.what());
        } catch (const std::bad_alloc&) {
            return OutOfMemory;
        } catch (const std::exception& e) {
            answer(Failed, e.what());
        }
    }
    return Decoded;
}
