/*
 * Words a byte limit for error messages, in MiB when it divides evenly: 67108864 gives "64 MiB",
 * 1000 gives "1000 bytes".
 */
#include "data/limits.h"

namespace pindle::data::limits {

std::string describeBytes(std::size_t bytes) {
    if (bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace pindle::data::limits
