#!/usr/bin/env python3
"""A Secret Service that owns its name on the session bus it is given and
never answers OpenSession. Prints "ready" once it listens."""
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


class StalledService(dbus.service.Object):
    @dbus.service.method("org.freedesktop.Secret.Service", in_signature="sv", out_signature="vo",
                         async_callbacks=("reply", "fail"))
    def OpenSession(self, algorithm, value, reply, fail):
        pass  # neither called: the caller waits


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.secrets", bus)
service = StalledService(bus, "/org/freedesktop/secrets")
print("ready", flush=True)
GLib.MainLoop().run()
