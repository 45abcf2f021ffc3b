#include "startup/confine.h"

#include <gtk/gtk.h>

#include <cstring>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>

#include "pointer-constraints-unstable-v1-client-protocol.h"
#endif

namespace vantor {

#ifdef GDK_WINDOWING_WAYLAND

namespace {

struct ConstraintsDeleter {
    void operator()(zwp_pointer_constraints_v1* c) const { zwp_pointer_constraints_v1_destroy(c); }
};
struct ConfinedDeleter {
    void operator()(zwp_confined_pointer_v1* c) const { zwp_confined_pointer_v1_destroy(c); }
};
struct RegistryDeleter {
    void operator()(wl_registry* r) const { wl_registry_destroy(r); }
};
struct QueueDeleter {
    void operator()(wl_event_queue* q) const { wl_event_queue_destroy(q); }
};
struct WrapperDeleter {
    void operator()(void* w) const { wl_proxy_wrapper_destroy(w); }
};

using Constraints = std::unique_ptr<zwp_pointer_constraints_v1, ConstraintsDeleter>;

// The compositor's pointer constraints, or null where it has none. GTK 3 neither binds them nor
// publishes its registry, so they are looked up on a queue of our own, leaving GTK's events
// where they were; the bound object then goes back to GTK's queue, which dispatches its events.
Constraints bindConstraints(wl_display* display) {
    std::unique_ptr<wl_event_queue, QueueDeleter> queue(wl_display_create_queue(display));
    if (!queue) return nullptr;
    std::unique_ptr<void, WrapperDeleter> wrapped(wl_proxy_create_wrapper(display));
    if (!wrapped) return nullptr;
    wl_proxy_set_queue(static_cast<wl_proxy*>(wrapped.get()), queue.get());
    std::unique_ptr<wl_registry, RegistryDeleter> registry(
        wl_display_get_registry(static_cast<wl_display*>(wrapped.get())));
    if (!registry) return nullptr;
    Constraints found;
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            auto& found = *static_cast<Constraints*>(data);
            if (found || std::strcmp(interface, zwp_pointer_constraints_v1_interface.name) != 0)
                return;
            found.reset(static_cast<zwp_pointer_constraints_v1*>(
                wl_registry_bind(registry, name, &zwp_pointer_constraints_v1_interface, 1)));
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(registry.get(), &listener, &found);
    if (wl_display_roundtrip_queue(display, queue.get()) < 0) return nullptr;
    if (found) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(found.get()), nullptr);
    return found;
}

}  // namespace

struct PointerConfinement::Wayland {
    GtkWidget* widget;
    Constraints constraints;
    std::unique_ptr<zwp_confined_pointer_v1, ConfinedDeleter> confined;

    void confine() {
        // One constraint per surface and pointer: a second is a protocol error, which ends the
        // connection and with it Pindle.
        if (confined) return;
        GdkWindow* window = gtk_widget_get_window(widget);
        if (window == nullptr) return;
        wl_surface* surface = gdk_wayland_window_get_wl_surface(window);
        GdkDevice* device =
            gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
        if (surface == nullptr || device == nullptr) return;
        wl_pointer* pointer = gdk_wayland_device_get_wl_pointer(device);
        if (pointer == nullptr) return;  // a seat without a pointer: a touch screen
        // Persistent: lifted while another window has the focus, back when Pindle is in front.
        confined.reset(zwp_pointer_constraints_v1_confine_pointer(
            constraints.get(), surface, pointer, nullptr,
            ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT));
    }
};

PointerConfinement::PointerConfinement(wxTopLevelWindow& window) {
    GtkWidget* widget = window.GetHandle();
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (!GDK_IS_WAYLAND_DISPLAY(display)) return;
    Constraints constraints = bindConstraints(gdk_wayland_display_get_wl_display(display));
    if (!constraints) return;
    wayland_ = std::make_unique<Wayland>(Wayland{widget, std::move(constraints), nullptr});
    auto onMap = +[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        static_cast<Wayland*>(data)->confine();
        return FALSE;
    };
    g_signal_connect(widget, "map-event", G_CALLBACK(onMap), wayland_.get());
    // Before GTK lets go of the surface the constraint names.
    auto onUnrealize =
        +[](GtkWidget*, gpointer data) { static_cast<Wayland*>(data)->confined.reset(); };
    g_signal_connect(widget, "unrealize", G_CALLBACK(onUnrealize), wayland_.get());
}

PointerConfinement::~PointerConfinement() {
    if (wayland_) g_signal_handlers_disconnect_by_data(wayland_->widget, wayland_.get());
}

#else

struct PointerConfinement::Wayland {};
PointerConfinement::PointerConfinement(wxTopLevelWindow&) {}
PointerConfinement::~PointerConfinement() = default;

#endif

}  // namespace vantor
