#pragma once

#include <exception>

namespace vantor {

// Opens the audio output and sets up the library-wide state. Call once, before main().
void init();

// Opens sounds.dat and imgs.dat in the current folder, shows the window and runs the event loop
// until the window is destroyed. A start-up failure leaves as a std::exception.
void main();

// Prints what ended the start-up in one line on the error output, escaped: it names files, and
// what libraries say about them.
void reportFailure(const std::exception& e);

}  // namespace vantor
