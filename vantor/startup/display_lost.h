// What Pindle does when its display goes away under it: the X server, or on Wayland the
// compositor, ended or crashed.
#pragma once

namespace vantor {

// From here on, a lost connection to the display ends the process with one line on the error
// output and status 1, in place of the toolkit's own ending. Call once the toolkit is connected.
void endWhenTheDisplayIsLost();

}  // namespace vantor
