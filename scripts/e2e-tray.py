#!/usr/bin/python3
"""The tray host of an end-to-end run, on the run's own session bus: it takes the status-notifier watcher's
name, so that the program publishes its tray icon and menu over D-Bus, and reads and drives that menu by its
entries' labels, never by position.

Usage: e2e-tray.py host STATE_FILE      serve as the watcher (and host) until ended; each item that
                                        registers is written to STATE_FILE, one "service path" a line
       e2e-tray.py STATE_FILE items     prints the registered items
       e2e-tray.py STATE_FILE labels    prints the labels of the first item's menu, one a line
       e2e-tray.py STATE_FILE click RE  clicks the menu entry whose label matches the regular expression
                                        (whole label); fails when none or more than one does
"""

import re
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def fail(message):
    print(f"e2e-tray: {message}", file=sys.stderr)
    sys.exit(1)


def host(state_file):
    items = []
    open(state_file, "w").close()

    def call(connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = parameters.unpack()
            # An item names either its bus name (its object at the usual path) or its object path.
            if service.startswith("/"):
                entry = (sender, service)
            else:
                entry = (service, "/StatusNotifierItem")
            if entry not in items:
                items.append(entry)
                with open(state_file, "a") as out:
                    out.write(f"{entry[0]} {entry[1]}\n")
                connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                                       GLib.Variant("(s)", (f"{entry[0]}{entry[1]}",)))
        invocation.return_value(None)

    def get(connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [f"{service}{object_path}" for service, object_path in items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    bus.register_object("/StatusNotifierWatcher", info, call, get, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *_: (print("e2e-tray: lost the watcher's name", file=sys.stderr),
                                               loop.quit()))
    loop.run()


def registered(state_file):
    with open(state_file) as lines:
        return [tuple(line.split()) for line in lines if line.strip()]


def menu_of(bus, state_file):
    items = registered(state_file)
    if not items:
        fail("no tray item is registered")
    service, path = items[0]
    reply = bus.call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")),
                          GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
    return service, reply.unpack()[0]


def entries(bus, service, menu):
    """Every shown entry with a label, in menu order, as (id, label)."""
    reply = bus.call_sync(service, menu, "com.canonical.dbusmenu", "GetLayout",
                          GLib.Variant("(iias)", (0, -1, ["label", "visible", "type"])),
                          GLib.VariantType("(u(ia{sv}av))"), Gio.DBusCallFlags.NONE, 5000, None)
    found = []

    def walk(node):
        node_id, properties, children = node
        label = properties.get("label")
        if label and properties.get("visible", True) and properties.get("type", "standard") != "separator":
            # Mnemonic marks are not part of what is shown.
            found.append((node_id, label.replace("_", "").replace("&", "")))
        for child in children:
            walk(child)

    walk(reply.unpack()[1])
    return found


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "host":
        host(sys.argv[2])
        return
    if len(sys.argv) < 3:
        fail(__doc__)
    state_file, command = sys.argv[1], sys.argv[2]
    if command == "items":
        for service, path in registered(state_file):
            print(service, path)
        return
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    service, menu = menu_of(bus, state_file)
    if command == "labels":
        for _, label in entries(bus, service, menu):
            print(label)
        return
    if command == "click" and len(sys.argv) == 4:
        pattern = re.compile(sys.argv[3])
        matches = [(node_id, label) for node_id, label in entries(bus, service, menu) if pattern.fullmatch(label)]
        if len(matches) != 1:
            fail(f"{len(matches)} menu entries match \"{sys.argv[3]}\": {[label for _, label in matches]}")
        bus.call_sync(service, menu, "com.canonical.dbusmenu", "Event",
                      GLib.Variant("(isvu)", (matches[0][0], "clicked", GLib.Variant("s", ""), 0)),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
        return
    fail(__doc__)


if __name__ == "__main__":
    main()
