#include "startup/hold_rule.h"

#include "data/text.h"

namespace vantor {

HoldStep HoldRule::next(bool silentRelease, bool inFront) const {
    if (!held_) return HoldStep::take;
    return silentRelease && inFront ? HoldStep::renew : HoldStep::wait;
}

void HoldRule::tried(const std::optional<std::string>& failure) {
    held_ = !failure;
    if (held_) {
        told_ = false;
        return;
    }
    if (told_) return;
    told_ = true;
    err_ << "Pindle: "
         << pindle::data::fill(
                pindle::data::tr("cannot hold the keyboard: {0}; a key may reach the desktop"),
                {*failure})
         << std::endl;
}

}  // namespace vantor
