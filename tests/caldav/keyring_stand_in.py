#!/usr/bin/python3
"""A keyring for the tests: the part of KWallet's D-Bus interface that QtKeychain uses, on
the session bus that DBUS_SESSION_BUS_ADDRESS names, its entries in memory only.

Prints "ready" once it owns its name, then "stored KEY", "read KEY" and "removed KEY" as
QtKeychain asks, a line each.
"""
import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.kde.kwalletd5"
PATH = "/modules/kwalletd5"
INTERFACE = "org.kde.KWallet"
ENTRY_UNKNOWN, ENTRY_PASSWORD = 0, 1


def say(*words):
    print(*words, flush=True)


class Wallet(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.entries = {}  # (folder, key) -> password

    @dbus.service.method(INTERFACE, in_signature="", out_signature="s")
    def networkWallet(self):
        return "kdewallet"

    @dbus.service.method(INTERFACE, in_signature="sxs", out_signature="i")
    def open(self, wallet, window, app):
        return 1

    @dbus.service.method(INTERFACE, in_signature="isss", out_signature="i")
    def entryType(self, handle, folder, key, app):
        say("read", key)
        return ENTRY_PASSWORD if (folder, key) in self.entries else ENTRY_UNKNOWN

    @dbus.service.method(INTERFACE, in_signature="isss", out_signature="s")
    def readPassword(self, handle, folder, key, app):
        return self.entries.get((folder, key), "")

    @dbus.service.method(INTERFACE, in_signature="issss", out_signature="i")
    def writePassword(self, handle, folder, key, value, app):
        self.entries[(folder, key)] = value
        say("stored", key)
        return 0

    @dbus.service.method(INTERFACE, in_signature="isss", out_signature="i")
    def removeEntry(self, handle, folder, key, app):
        self.entries.pop((folder, key), None)
        say("removed", key)
        return 0


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    wallet = Wallet(bus)
    name = dbus.service.BusName(NAME, bus)
    say("ready")
    GLib.MainLoop().run()
    del wallet, name


if __name__ == "__main__":
    main()
