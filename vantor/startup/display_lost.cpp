#include "startup/display_lost.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace vantor {

namespace {

// Xlib ends the process if this returns, so it does not: the display is gone with the window,
// the hold and every event, and there is nothing left to close. Nothing audio is closed either:
// that could wait for the sound server.
int displayLost(Display*) {
    std::cout.flush();
    std::fflush(stdout);
    std::cerr << "Pindle: the display is gone; start Pindle again from the desktop" << std::endl;
    ::_exit(1);
}

}  // namespace

void endWhenTheDisplayIsLost() { XSetIOErrorHandler(displayLost); }

}  // namespace vantor
