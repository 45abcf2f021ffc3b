// Keeps what a sound library prints by itself off the error output while it probes for devices.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace pindle::audio {

// ALSA prints its own complaints on stderr while SDL probes for a device; we report the reason
// SDL gives in one line of our own, so they are kept off the error output meanwhile.
class QuietStderr {
  public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && devnull >= 0) ::dup2(devnull, STDERR_FILENO);
        if (devnull >= 0) ::close(devnull);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_;
};

}  // namespace pindle::audio
