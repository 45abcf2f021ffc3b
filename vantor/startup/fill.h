// The window over the whole screen where the desktop would otherwise draw its own parts on it.
#pragma once

#include <wx/toplevel.h>

namespace vantor {

// On Wayland: asks for `window` fullscreen before it is first shown, and again whenever it is
// shown or the desktop takes it out of fullscreen, and answers true. GNOME there draws the title
// bar inside the window and keeps its top bar and its hot corner over a maximised one, and it left
// a window maximised after showing at its first size, in the corner; a fullscreen window has none
// of these. Elsewhere (X11, where the window manager's frame stays outside the window
// and the keyboard and pointer grabs reach it) answers false and does nothing.
bool fillScreenOnWayland(wxTopLevelWindow& window);

}  // namespace vantor
