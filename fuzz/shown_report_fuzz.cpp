// Any bytes as a build's kept report (cache/report, which anyone may edit) shown in the parent's
// language: every line matched against the build's sentences, never a crash, never a long hunt.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pack/report_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pindle::pack::shownReport(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
