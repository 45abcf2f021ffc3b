#!/usr/bin/python3
# notifications.py: watches the session bus for what programs ask of the desktop's notification
# service and what it answers, one line each, flushed at once (tab separated; a text's newlines and
# tabs written as \n and \t):
#   sent  ID  APP  URGENCY  SUMMARY  BODY      a notification the service took, with its id
#   closed  ID  REASON                          the service's word that it is gone (1 expired,
#                                               2 dismissed, 3 withdrawn by the program)
#   withdraw  ID                                a program asked it to go (CloseNotification)
# Runs until killed; "ready" once it watches.
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"


def text(s):
    return str(s).replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def say(*fields):
    print("\t".join(str(f) for f in fields), flush=True)


told = set()  # the ids said
calls = {}  # (sender, serial) of a Notify call -> (app, urgency, summary, body)


def watch(bus, message):
    kind = message.get_type()
    if kind == 1 and message.get_member() == "Notify":  # a method call
        a = message.get_args_list()
        urgency = int(a[6].get("urgency", 1)) if len(a) > 6 else 1
        calls[(message.get_sender(), message.get_serial())] = (text(a[0]), urgency, text(a[3]), text(a[4]))
    elif kind == 1 and message.get_member() == "CloseNotification":
        say("withdraw", int(message.get_args_list()[0]))  # the shell's too
    elif kind == 2 and (message.get_destination(), message.get_reply_serial()) in calls:
        # its return
        app, urgency, summary, body = calls.pop((message.get_destination(), message.get_reply_serial()))
        # GNOME's service (a gjs program) passes each call on to the shell under the same
        # interface, and the shell's answer back: one notification, told once.
        id = int(message.get_args_list()[0])
        if id not in told:
            told.add(id)
            say("sent", id, app, urgency, summary, body)
    elif kind == 4 and message.get_member() == "NotificationClosed":
        a = message.get_args_list()
        say("closed", int(a[0]), int(a[1]))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    bus.add_message_filter(watch)
    bus.call_blocking(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
        "BecomeMonitor", "asu",
        (["interface='%s'" % IFACE, "type='method_return'"], 0))
    say("ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
