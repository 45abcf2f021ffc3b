#include "startup/hold.h"

#include <gtk/gtk.h>

#include "data/text.h"
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <memory>
#include <optional>
#include <string>

namespace vantor {

namespace {

std::optional<std::string> reasonOf(GdkGrabStatus status) {
    switch (status) {
        case GDK_GRAB_SUCCESS:
            return std::nullopt;
        case GDK_GRAB_ALREADY_GRABBED:
            return pindle::data::tr("another program holds it");
        case GDK_GRAB_FROZEN:
            return pindle::data::tr("another program has frozen it");
        case GDK_GRAB_INVALID_TIME:
            return pindle::data::tr("the display refused the time of the request");
        case GDK_GRAB_NOT_VIEWABLE:
            return pindle::data::tr("the window is not shown");
        default:
            return pindle::data::tr("the display refused it");
    }
}

bool isWayland([[maybe_unused]] GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
    return GDK_IS_WAYLAND_DISPLAY(display);
#else
    return false;
#endif
}

GtkWidget* widgetOf(wxTopLevelWindow& window) { return window.GetHandle(); }

}  // namespace

InputHold::InputHold(wxTopLevelWindow& window, std::ostream& err) : window_(window), rule_(err) {
    window_.SetCursor(wxCursor(wxCURSOR_BLANK));
    GtkWidget* widget = widgetOf(window_);
    // Shown, back in front, or a grab lost (the window was hidden, or the desktop broke it): try
    // at once rather than at the next tick. The handlers answer FALSE so GTK and wx still see the
    // events.
    auto onMapOrFocus = +[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
        static_cast<InputHold*>(self)->take();
        return FALSE;
    };
    auto onBroken = +[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
        auto* hold = static_cast<InputHold*>(self);
        hold->rule_.lost();
        hold->take();
        return FALSE;
    };
    g_signal_connect(widget, "map-event", G_CALLBACK(onMapOrFocus), this);
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(onMapOrFocus), this);
    // GNOME gives its shortcuts back on Super+Escape and tells GTK nothing: as the Super key comes
    // up, ask again at once rather than at the next tick.
    auto onRelease = +[](GtkWidget*, GdkEventKey* key, gpointer self) -> gboolean {
        if (key->keyval == GDK_KEY_Super_L || key->keyval == GDK_KEY_Super_R)
            static_cast<InputHold*>(self)->take(true);
        return FALSE;
    };
    g_signal_connect(widget, "grab-broken-event", G_CALLBACK(onBroken), this);
    g_signal_connect(widget, "key-release-event", G_CALLBACK(onRelease), this);
    retry_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { take(); });
    retry_.Start(int(HoldRule::interval(isWayland(gdk_display_get_default())).count()));
}

InputHold::~InputHold() {
    release();
    g_signal_handlers_disconnect_by_data(widgetOf(window_), this);
}

void InputHold::take(bool now) {
    if (released_) return;
    GtkWidget* widget = widgetOf(window_);
    GdkWindow* gw = gtk_widget_get_window(widget);
    // Not shown yet (or hidden): nothing to hold; the map event brings the next try.
    if (gw == nullptr || !gdk_window_is_viewable(gw)) return;
    GdkDisplay* display = gdk_window_get_display(gw);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (seat == nullptr) return;
    const bool wayland = isWayland(display);
    GdkDevice* keyboard = gdk_seat_get_keyboard(seat);
    // A grab that went without an event (the window hidden, the server's own reasons).
    if (!rule_.wanted() && keyboard != nullptr && !gdk_display_device_is_grabbed(display, keyboard))
        rule_.lost();
    const bool inFront = gtk_window_has_toplevel_focus(GTK_WINDOW(widget));
    switch (rule_.next(wayland, inFront || now)) {
        case HoldStep::wait:
            return;
        case HoldStep::renew:
            // GTK keeps the compositor's shortcut inhibitor until the grab ends, and asks for a
            // new one at the next grab; GNOME grants it again without a question.
            gdk_seat_ungrab(seat);
            break;
        case HoldStep::take:
            break;
    }
    // On Wayland, GTK asks the compositor to pass its shortcuts on only for a grab of the
    // keyboard alone; a pointer grab there reaches no further than this program anyway.
    const auto what =
        wayland
            ? GDK_SEAT_CAPABILITY_KEYBOARD
            : GdkSeatCapabilities(GDK_SEAT_CAPABILITY_ALL_POINTING | GDK_SEAT_CAPABILITY_KEYBOARD);
    std::unique_ptr<GdkCursor, decltype(&g_object_unref)> blank(
        gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR), &g_object_unref);
    // owner_events: the window's own parts still get their clicks; everything else comes to it.
    const GdkGrabStatus status =
        gdk_seat_grab(seat, gw, what, TRUE, blank.get(), nullptr, nullptr, nullptr);
    if (status == GDK_GRAB_NOT_VIEWABLE) {
        rule_.lost();
        return;
    }
    rule_.tried(reasonOf(status));
}

void InputHold::release() {
    if (released_) return;
    released_ = true;
    retry_.Stop();
    GdkWindow* gw = gtk_widget_get_window(widgetOf(window_));
    if (gw == nullptr) return;
    GdkDisplay* display = gdk_window_get_display(gw);
    if (GdkSeat* seat = gdk_display_get_default_seat(display)) gdk_seat_ungrab(seat);
    // Now, not at the next round of the event loop: the window may be gone by then.
    gdk_display_flush(display);
    rule_.lost();
}

}  // namespace vantor
