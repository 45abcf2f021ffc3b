// What GNOME remembers of its question "Allow inhibiting shortcuts" for Pindle: on GNOME on
// Wayland, Pindle holds the keyboard only where the parent answered Allow, and the answer is kept
// in the desktop's permission store (table "gnome", id "shortcuts-inhibitor") under the desktop
// file's id. Deleting Pindle's entry, and only it, makes GNOME ask again at the next start.
#pragma once

#include <memory>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace pindle::studio {

class GnomeShortcuts {
  public:
    enum class Answer {
        NotAsked,  // GNOME asks when Pindle next starts
        Allowed,
        Denied,
        Unknown,  // the permission store did not answer
    };

    // On the session bus at `busAddress`, for the desktop file `desktopId`
    // ("com.quorvane.pindle.desktop"). Throws when the bus cannot be reached.
    GnomeShortcuts(const std::string& busAddress, std::string desktopId);
    ~GnomeShortcuts();
    GnomeShortcuts(GnomeShortcuts&&) noexcept;
    GnomeShortcuts& operator=(GnomeShortcuts&&) noexcept;

    // Where GNOME on Wayland asks (XDG_CURRENT_DESKTOP names GNOME, WAYLAND_DISPLAY is set), the
    // session bus with Pindle's desktop id (PINDLE_APP_ID's, else the installed one); none
    // elsewhere, or when the bus cannot be reached.
    static std::optional<GnomeShortcuts> forThisDesktop();

    const std::string& desktopId() const { return desktopId_; }
    Answer answer() const;
    // Forgets Pindle's answer; throws, with the store's reason, when it cannot.
    void askAgain();

  private:
    struct Unref {
        void operator()(GDBusConnection* c) const;
    };
    std::unique_ptr<GDBusConnection, Unref> bus_;
    std::string desktopId_;
};

}  // namespace pindle::studio
