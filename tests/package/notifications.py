#!/usr/bin/python3
"""A desktop's notification service on the session bus, for tests: it owns
org.freedesktop.Notifications and answers as a server that reads body markup does. Each
notification it is given becomes a file N in FOLDER (1, 2, ...): its app name, icon, summary,
expiry and hints, a line each, then its body as it came. "ready" goes to the standard output
once the name is owned.
Usage: notifications.py FOLDER"""
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, folder):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.folder = folder
        self.count = 0

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, expire):
        self.count += 1
        said = " ".join("%s=%s" % (k, int(v) if isinstance(v, (dbus.Boolean, dbus.Byte)) else v)
                        for k, v in sorted(hints.items()))
        text = "%s\n%s\n%s\n%d\n%s\n%s" % (app, icon, summary, expire, said, body)
        # Whole or not there: the test reads the folder while notifications come.
        temporary = os.path.join(self.folder, ".%d" % self.count)
        with open(temporary, "w", encoding="utf-8") as out:
            out.write(text)
        os.rename(temporary, os.path.join(self.folder, str(self.count)))
        return self.count

    @dbus.service.method(INTERFACE, out_signature="as")
    def GetCapabilities(self):
        return ["body", "body-markup"]

    @dbus.service.method(INTERFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ["pindle-test", "pindle", "1", "1.2"]

    @dbus.service.method(INTERFACE, in_signature="u")
    def CloseNotification(self, number):
        pass


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
service = Notifications(bus, sys.argv[1])
name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
print("ready", flush=True)
GLib.MainLoop().run()
