// Which sounds Pindle's audio roads play, by their shape: the one rule the roads and the checker
// of a data set both follow.
#pragma once

#include <string>

namespace pindle::data {

// Empty when a sound of `channels` channels at `rate` frames a second plays on every road, else
// the reason it does not.
std::string soundShapeProblem(long channels, long rate);

}  // namespace pindle::data
