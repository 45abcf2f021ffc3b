// The name the desktop knows Pindle's window by (the Wayland app id, the X11 class's instance): it
// must match the installed desktop file's, so that GNOME finds the app and keeps the parent's
// answer to "Allow inhibiting shortcuts" instead of asking at every start.
#pragma once

#include <ostream>
#include <string>

namespace vantor {

inline constexpr const char* installedAppId = "com.quorvane.pindle";

// `fromEnvironment` (PINDLE_APP_ID, which start-pindle sets for a build-tree Pindle and its own
// desktop file) when it is a desktop-file id; otherwise the installed one, with one line on `err`
// when a value was given.
std::string appIdFrom(const char* fromEnvironment, std::ostream& err);

}  // namespace vantor
