#include "startup/display_lost.h"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <poll.h>
#include <unistd.h>

#include "data/text.h"
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#include <wayland-client.h>
#endif

#include <cstdio>
#include <iostream>

namespace vantor {

namespace {

// The display is gone with the window, the hold and every event, and there is nothing left to
// close. Nothing audio is closed either: that could wait for the sound server.
[[noreturn]] void endForTheLostDisplay() {
    std::cout.flush();
    std::fflush(stdout);
    std::cerr << "Pindle: "
              << pindle::data::tr("the display is gone; start Pindle again from the desktop")
              << std::endl;
    ::_exit(1);
}

// Xlib ends the process if this returns, so it does not.
int xDisplayLost(Display*) { endForTheLostDisplay(); }

#ifdef GDK_WINDOWING_WAYLAND
// GDK ends the process itself, with a line of its own, the moment it finds the compositor's
// connection closed: as it flushes its requests before a wait, or reads after one. A watch on the
// same connection at a higher priority than GDK's events is asked first at both points, and ends
// the process with Pindle's line instead.
struct CompositorWatch {
    GSource source;
    int fd;
    gpointer tag;
};

bool hungUp(short revents) { return (revents & (POLLHUP | POLLERR)) != 0; }

gboolean watchPrepare(GSource* source, gint* timeout) {
    *timeout = -1;
    pollfd p{reinterpret_cast<CompositorWatch*>(source)->fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && hungUp(p.revents);
}

gboolean watchCheck(GSource* source) {
    auto* watch = reinterpret_cast<CompositorWatch*>(source);
    return hungUp(static_cast<short>(g_source_query_unix_fd(source, watch->tag)));
}

gboolean watchDispatch(GSource*, GSourceFunc, gpointer) { endForTheLostDisplay(); }

GSourceFuncs watchFuncs{watchPrepare, watchCheck, watchDispatch, nullptr, nullptr, nullptr};

void watchTheCompositor(GdkDisplay* display) {
    GSource* source = g_source_new(&watchFuncs, sizeof(CompositorWatch));
    auto* watch = reinterpret_cast<CompositorWatch*>(source);
    watch->fd = wl_display_get_fd(gdk_wayland_display_get_wl_display(display));
    // Poll reports a hang-up whatever it is asked for; the reading stays GDK's.
    watch->tag = g_source_add_unix_fd(source, watch->fd, GIOCondition(G_IO_HUP | G_IO_ERR));
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_name(source, "Pindle's watch on the compositor");
    // The main context keeps it for as long as the process runs.
    g_source_attach(source, nullptr);
    g_source_unref(source);
}
#endif

}  // namespace

void endWhenTheDisplayIsLost() {
    XSetIOErrorHandler(xDisplayLost);
#ifdef GDK_WINDOWING_WAYLAND
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_WAYLAND_DISPLAY(display)) watchTheCompositor(display);
#endif
}

}  // namespace vantor
