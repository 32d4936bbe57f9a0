#!/usr/bin/env python3
"""A Secret Service on the session bus it is given that never answers one
call: OpenSession ("open"), or an item's GetSecret ("secret", after a
session, a search that finds the item and its properties). Prints "ready"
once it listens."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.freedesktop.Secret.Service"
ITEM = "org.freedesktop.Secret.Item"
ITEM_PATH = "/org/freedesktop/secrets/collection/login/1"
STALL = sys.argv[1]


class Service(dbus.service.Object):
    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo", async_callbacks=("reply", "fail"))
    def OpenSession(self, algorithm, value, reply, fail):
        if STALL == "open":
            return  # neither called: the caller waits
        if algorithm != "plain":
            fail(dbus.exceptions.DBusException("plain only", name="org.freedesktop.DBus.Error.NotSupported"))
            return
        reply(dbus.String("", variant_level=1), dbus.ObjectPath("/org/freedesktop/secrets/session/1"))

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        found = [dbus.ObjectPath(ITEM_PATH)] if attributes.get("type") == "base64" else []
        return dbus.Array(found, signature="o"), dbus.Array([], signature="o")


class Item(dbus.service.Object):
    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Locked": False, "Label": "TovikTodo", "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0),
                "Attributes": dbus.Dictionary({"user": "accounts-key", "server": "TovikTodo", "type": "base64"},
                                              signature="ss")}

    @dbus.service.method(ITEM, in_signature="o", out_signature="(oayays)", async_callbacks=("reply", "fail"))
    def GetSecret(self, session, reply, fail):
        pass  # neither called: the caller waits


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.secrets", bus)
service = Service(bus, "/org/freedesktop/secrets")
item = Item(bus, ITEM_PATH)
print("ready", flush=True)
GLib.MainLoop().run()
