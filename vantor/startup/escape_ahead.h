// Escape ahead of the keys still queued: a child mashing faster than the keys are answered leaves
// a row of them waiting, and the Escape a parent presses behind them would wait for all of them.
#pragma once

namespace vantor {

// Whether an Escape key press waits in the display's event queue. The events are looked at and
// put back in their order; none is taken away or answered.
bool escapeWaiting();

}  // namespace vantor
