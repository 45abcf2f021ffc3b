// The pointer kept inside the window on Wayland, where GDK's grab holds it only within the
// program: a toddler's mouse could otherwise reach another monitor and the desktop behind it.
#pragma once

#include <wx/toplevel.h>

#include <memory>

namespace vantor {

class PointerConfinement {
  public:
    // On Wayland, where the compositor offers pointer constraints: asks, each time the window is
    // shown, that the pointer stay inside it for as long as the window has the focus (the
    // compositor lifts it while another window has it, and puts it back when the window is in
    // front again). Elsewhere does nothing: X11's pointer grab already keeps it.
    explicit PointerConfinement(wxTopLevelWindow& window);
    ~PointerConfinement();
    PointerConfinement(const PointerConfinement&) = delete;
    PointerConfinement& operator=(const PointerConfinement&) = delete;

  private:
    struct Wayland;
    std::unique_ptr<Wayland> wayland_;
};

}  // namespace vantor
