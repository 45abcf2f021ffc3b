// Any bytes as the decoding helper's answer for a sound, a loudness, a picture or pixels (the
// first byte picks which): each is read back or refused as the file's refusal, never a crash, a
// hang or a sound longer than a key's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "convert/answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);
    namespace a = pindle::convert::answer;
    try {
        switch (data[0] % 4) {
            case 0: {
                const pindle::convert::Sound s = a::sound(answer, -23);
                if (s.seconds > pindle::convert::maxSoundSeconds + 0.1) std::abort();
                break;
            }
            case 1:
                a::loudness(answer);
                break;
            case 2:
                a::picture(answer, 960);
                break;
            default:
                a::pixels(answer, 128);
        }
    } catch (const pindle::convert::Rejected&) {
    }
    return 0;
}
