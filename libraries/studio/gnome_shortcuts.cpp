#include "studio/gnome_shortcuts.h"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace pindle::studio {

namespace {

constexpr const char* store = "org.freedesktop.impl.portal.PermissionStore";
constexpr const char* storePath = "/org/freedesktop/impl/portal/PermissionStore";
constexpr const char* table = "gnome";
constexpr const char* entry = "shortcuts-inhibitor";
// The store answers at once, or is not there: Studio's window must not wait for it.
constexpr int timeoutMs = 1000;

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Error = std::unique_ptr<GError, ErrorFree>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Pindle's app id: PINDLE_APP_ID's (start-pindle's), else the installed one.
std::string pindleDesktopId() {
    const char* given = std::getenv("PINDLE_APP_ID");
    return std::string(given && *given ? given : "com.quorvane.pindle") + ".desktop";
}

}  // namespace

void GnomeShortcuts::Unref::operator()(GDBusConnection* c) const { g_object_unref(c); }

GnomeShortcuts::GnomeShortcuts(const std::string& busAddress, std::string desktopId)
    : desktopId_(std::move(desktopId)) {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    Error owned(error);
    if (!bus)
        throw std::runtime_error("cannot reach the session bus: " +
                                 std::string(error ? error->message : "no reason given"));
    bus_.reset(bus);
}

GnomeShortcuts::~GnomeShortcuts() = default;
GnomeShortcuts::GnomeShortcuts(GnomeShortcuts&&) noexcept = default;
GnomeShortcuts& GnomeShortcuts::operator=(GnomeShortcuts&&) noexcept = default;

std::optional<GnomeShortcuts> GnomeShortcuts::forThisDesktop() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!desktop || !wayland || !*wayland) return std::nullopt;
    bool gnome = false;
    std::istringstream names(desktop);
    for (std::string name; std::getline(names, name, ':');) gnome = gnome || name == "GNOME";
    if (!gnome) return std::nullopt;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return std::nullopt;
    const std::string bus = address;
    g_free(address);
    try {
        return GnomeShortcuts(bus, pindleDesktopId());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

GnomeShortcuts::Answer GnomeShortcuts::answer() const {
    GError* error = nullptr;
    Variant reply(g_dbus_connection_call_sync(
        bus_.get(), store, storePath, store, "Lookup", g_variant_new("(ss)", table, entry),
        G_VARIANT_TYPE("(a{sas}v)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error));
    Error owned(error);
    if (!reply) {
        // The store's word for a table or id it has never kept: nobody has answered yet.
        if (error && g_dbus_error_is_remote_error(error)) {
            gchar* name = g_dbus_error_get_remote_error(error);
            const bool notFound =
                name && std::strcmp(name, "org.freedesktop.portal.Error.NotFound") == 0;
            g_free(name);
            if (notFound) return Answer::NotAsked;
        }
        return Answer::Unknown;
    }
    Variant apps(g_variant_get_child_value(reply.get(), 0));
    const gchar** permissions = nullptr;
    if (!g_variant_lookup(apps.get(), desktopId_.c_str(), "^a&s", &permissions))
        return Answer::NotAsked;
    Answer answer = Answer::NotAsked;
    if (permissions && permissions[0]) {
        if (std::strcmp(permissions[0], "GRANTED") == 0) answer = Answer::Allowed;
        if (std::strcmp(permissions[0], "DENIED") == 0) answer = Answer::Denied;
    }
    g_free(permissions);
    return answer;
}

void GnomeShortcuts::askAgain() {
    GError* error = nullptr;
    Variant reply(
        g_dbus_connection_call_sync(bus_.get(), store, storePath, store, "DeletePermission",
                                    g_variant_new("(sss)", table, entry, desktopId_.c_str()),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error));
    Error owned(error);
    if (!reply)
        throw std::runtime_error("GNOME's permission store did not forget the answer: " +
                                 std::string(error ? error->message : "no reason given"));
}

}  // namespace pindle::studio
