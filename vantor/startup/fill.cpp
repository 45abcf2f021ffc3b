#include "startup/fill.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace vantor {

bool fillScreenOnWayland([[maybe_unused]] wxTopLevelWindow& window) {
#ifdef GDK_WINDOWING_WAYLAND
    GtkWidget* widget = window.GetHandle();
    if (!GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(widget))) return false;
    // Before the first map the state goes with the window's first frame, so the desktop never
    // places a window of the construction size.
    gtk_window_fullscreen(GTK_WINDOW(widget));
    auto onMap = +[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
        GdkWindow* gw = gtk_widget_get_window(w);
        if (gw != nullptr && !(gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN))
            gtk_window_fullscreen(GTK_WINDOW(w));
        return FALSE;
    };
    auto onState = +[](GtkWidget* w, GdkEventWindowState* e, gpointer) -> gboolean {
        // Only a change away from fullscreen is answered, so a desktop that refuses it is asked
        // once, not in a loop.
        if ((e->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) &&
            !(e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) && gtk_widget_get_mapped(w))
            gtk_window_fullscreen(GTK_WINDOW(w));
        return FALSE;
    };
    g_signal_connect(widget, "map-event", G_CALLBACK(onMap), nullptr);
    g_signal_connect(widget, "window-state-event", G_CALLBACK(onState), nullptr);
    return true;
#else
    return false;
#endif
}

}  // namespace vantor
