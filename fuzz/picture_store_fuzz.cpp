// Any bytes as imgs.dat: the decoder either gives a mapping or throws, and never crashes; and any
// bytes as one picture, whose declared size is read from its header before it is decoded.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "data/picture_size.h"
#include "data/picture_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        pindle::data::decodePictureStore(std::string(reinterpret_cast<const char*>(data), size),
                                         "imgs.dat");
    } catch (const std::exception&) {
    }
    try {
        pindle::data::checkDeclaredSize(std::string(reinterpret_cast<const char*>(data), size),
                                        "apple.jpg");
    } catch (const std::exception&) {
    }
    return 0;
}
