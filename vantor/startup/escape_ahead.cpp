#include "startup/escape_ahead.h"

#include <gdk/gdk.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace vantor {

namespace {

struct EventFree {
    void operator()(GdkEvent* e) const { gdk_event_free(e); }
};

}  // namespace

bool escapeWaiting() {
    // wx has no look at its queue; GDK's own queue is one event deep until asked for the next,
    // which it then reads from the display connection (X11) or has already read (Wayland).
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    // Far more than a child can queue; the bound keeps a flood from holding the key up.
    constexpr std::size_t most = 4096;
    std::vector<std::unique_ptr<GdkEvent, EventFree>> taken;
    bool escape = false;
    while (taken.size() < most) {
        GdkEvent* e = gdk_display_get_event(display);
        if (!e) break;
        if (e->type == GDK_KEY_PRESS && e->key.keyval == GDK_KEY_Escape) escape = true;
        taken.emplace_back(e);
    }
    // Back in the order they came, behind nothing: the queue was emptied above.
    for (const auto& e : taken) gdk_display_put_event(display, e.get());
    return escape;
}

}  // namespace vantor
