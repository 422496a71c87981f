#!/usr/bin/python3
"""A desktop portal with one setting, org.freedesktop.appearance `contrast`, on the session bus
that DBUS_SESSION_BUS_ADDRESS names, for the tests of the program's high-contrast scheme.

    fake_portal.py CONTRAST

It answers org.freedesktop.portal.Settings' Read and ReadAll as Debian 12's portal does (Read's
value wrapped in one variant more), and a test changes the setting through
org.example.lumengames.FakePortal.Set(namespace, key, value), which sends SettingChanged as the
portal does when the desktop's setting changes. It prints "ready" once it owns its name."""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACES = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadAll"><arg type="as" direction="in"/>
      <arg type="a{sa{sv}}" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.example.lumengames.FakePortal">
    <method name="Set"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="in"/></method>
  </interface>
</node>
"""


def main():
    settings = {("org.freedesktop.appearance", "contrast"): int(sys.argv[1])}
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)

    def call(connection, sender, path, interface, method, parameters, invocation):
        if method == "Read":
            group, key = parameters.unpack()
            if (group, key) not in settings:
                invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound",
                                             "Requested setting not found")
                return
            value = GLib.Variant("v", GLib.Variant("u", settings[(group, key)]))
            invocation.return_value(GLib.Variant("(v)", (value,)))
        elif method == "ReadAll":
            groups = {}
            for (group, key), value in settings.items():
                groups.setdefault(group, {})[key] = GLib.Variant("u", value)
            invocation.return_value(GLib.Variant("(a{sa{sv}})", (groups,)))
        elif method == "Set":
            group, key, value = parameters.unpack()
            settings[(group, key)] = value
            invocation.return_value(None)
            connection.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                                   GLib.Variant("(ssv)", (group, key, GLib.Variant("u", value))))

    def get_property(connection, sender, path, interface, name):
        return GLib.Variant("u", 1)

    def acquired(connection, name):
        for interface in node.interfaces:
            connection.register_object(PATH, interface, call, get_property, None)

    def owned(connection, name):
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, acquired, owned,
                     lambda connection, name: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
