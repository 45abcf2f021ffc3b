// Keeps the keyboard and the pointer in one window while it is shown, so that the desktop's own
// shortcuts (Alt+F4, Alt+Tab, Super, ...) and the title bar's buttons reach the window instead of
// the desktop. wxWidgets has no grabs; this goes to GDK.
#pragma once

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <ostream>

#include "startup/hold_rule.h"

namespace vantor {

class InputHold {
  public:
    // Hides the pointer over `window` and takes the keyboard and the pointer as soon as the window
    // is shown; takes them again whenever they are lost, and tries every second while another
    // program holds them; on Wayland asks again twice a second while in front, as the desktop can
    // let go unheard. Failures go to `err`, once (HoldRule).
    InputHold(wxTopLevelWindow& window, std::ostream& err);
    // Gives them back.
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // Gives them back at once and for good: the window is about to go, and the desktop must have
    // its keys the moment it has.
    void release();

  private:
    // One try, as the rule says; `now`: asked for by a key just released, in front or not yet.
    void take(bool now = false);

    wxTopLevelWindow& window_;
    HoldRule rule_;
    wxTimer retry_;
    bool released_ = false;
};

}  // namespace vantor
