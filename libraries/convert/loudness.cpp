#include "convert/loudness.h"

#include <ebur128.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace pindle::convert {

namespace {

struct EburFree {
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};

}  // namespace

double integratedLoudness(const std::vector<float>& samples, int rate) {
    if (samples.empty()) return -HUGE_VAL;
    std::unique_ptr<ebur128_state, EburFree> st(
        ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_I));
    if (!st) throw std::runtime_error("cannot start a loudness measurement");
    size_t fed = 0;
    const size_t enough = static_cast<size_t>(rate);  // one second
    do {
        if (ebur128_add_frames_float(st.get(), samples.data(), samples.size()) != EBUR128_SUCCESS)
            throw std::runtime_error("cannot measure the loudness");
        fed += samples.size();
    } while (fed < enough);
    double lufs = -HUGE_VAL;
    if (ebur128_loudness_global(st.get(), &lufs) != EBUR128_SUCCESS) return -HUGE_VAL;
    return lufs;
}

}  // namespace pindle::convert
