#!/usr/bin/python3
"""Reads and drives the program's window through the accessibility tree (AT-SPI), the one a screen reader
reads: objects are found by role and name, never by position.

Usage: e2e-atspi.py PID COMMAND [ARGS...]
  wait ROLE NAME [SECONDS]   until a showing object of that role and name exists (default 10 s)
  gone ROLE NAME [SECONDS]   until none is left
  press ROLE NAME            its press (or toggle) action
  act ROLE NAME ACTION       its action of that name (a row's "close")
  focus ROLE NAME            gives it the keyboard focus
  settext ROLE NAME TEXT     puts the text into an editable field, as a screen reader's user enters it
  names ROLE                 the names of the showing objects of that role, one a line (a list's rows
                             scrolled out of view too)
  texts                      every name, description and value shown, one a line
  count                      how many showing objects the window has
  focused                    the object that has the keyboard focus: ROLE: "NAME" (nothing when none)
  unnamed                    the showing controls (buttons, boxes, fields, tabs, list rows...) that have
                             no name, one a line
  dump                       the tree: role, name, description, value and states (checked, selected,
                             focused, showing, ...), indented by depth; one object a line:
                               ROLE: "NAME" — DESCRIPTION = VALUE [STATE,STATE...]
  read SECONDS [STOP-FILE]   reads the whole tree again and again for that long (or until the file
                             exists), as a screen reader following a changing window does (each object's
                             texts, states, relations, actions, parent and place in it); prints how many
                             passes it made. Exit status 1 when the program left the tree meanwhile

ROLE is an AT-SPI role name ("push button", "check box", "text", "label", "list item", ...) or "any"; NAME
is a regular expression the whole name must match. Exit status 1 when the object is not found in time.
"""
import os
import re
import sys
import time

import pyatspi
from gi.repository import GLib

CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "page tab", "menu item", "combo box",
    "text", "password text", "entry", "link", "slider", "spin button", "list item",
}


def program(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


class Seen:
    """One object as it was when the tree was read: its role, name, description and value are taken at
    once, so that an object gone a moment later (a list refreshed, a dialog closed) cannot fail a reader
    that only wanted its texts."""

    def __init__(self, node, depth):
        self.node = node
        self.depth = depth
        self.role = node.getRoleName()
        self.name = node.name or ""
        self.description = node.description or ""
        self.value = value_of(node)
        self.states = states_of(node)

    def texts(self):
        return [text for text in (self.name, self.description, self.value) if text]


# The states a reader of the dump asks about, by the name it prints.
DUMP_STATES = (
    ("focused", pyatspi.STATE_FOCUSED), ("focusable", pyatspi.STATE_FOCUSABLE),
    ("checked", pyatspi.STATE_CHECKED), ("selected", pyatspi.STATE_SELECTED),
    ("expanded", pyatspi.STATE_EXPANDED), ("showing", pyatspi.STATE_SHOWING),
    ("disabled", None), ("busy", pyatspi.STATE_BUSY), ("modal", pyatspi.STATE_MODAL),
)


def states_of(node):
    """The states of DUMP_STATES the object has, by name; "disabled" when it is not enabled."""
    try:
        state = node.getState()
    except Exception:  # gone
        return []
    names = []
    for name, value in DUMP_STATES:
        if value is None:
            if not state.contains(pyatspi.STATE_ENABLED):
                names.append(name)
        elif state.contains(value):
            names.append(name)
    return names


def value_of(node):
    try:
        return str(node.queryValue().currentValue)
    except Exception:  # no value interface, or gone
        return ""


def children(node):
    """The children of node still there when asked for: the tree may change while it is read, and an object
    gone meanwhile is left out."""
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        if child is not None:
            yield child


def walk(node, depth=0):
    """The showing objects below node (the application's windows included), depth first, and every row of
    a shown list, scrolled into view or not."""
    for child in children(node):
        try:
            if not (showing(child) or child.getRoleName() == "list item"):
                continue
            seen = Seen(child, depth)
        except Exception:
            continue
        yield seen
        yield from walk(child, depth + 1)


def read_all(node, depth=0):
    """One pass of a screen reader over the tree below node: everything it asks of an object, the hidden
    ones included, each object's children read again from it. An object gone meanwhile is passed over."""
    for child in children(node):
        try:
            child.getRoleName()
            child.name, child.description
            child.getState()
            child.getIndexInParent()
            child.parent
            child.getRelationSet()
            value_of(child)
            try:
                action = child.queryAction()
                [action.getName(i) for i in range(action.nActions)]
            except NotImplementedError:
                pass
        except Exception:
            continue
        if depth < 40:
            read_all(child, depth + 1)


def read_for(pid, seconds, stop_file=None):
    end = time.monotonic() + seconds
    passes = 0
    while time.monotonic() < end and not (stop_file and os.path.exists(stop_file)):
        app = program(pid)
        if app is None:
            print(f"the program {pid} left the accessibility tree after {passes} passes", file=sys.stderr)
            return 1
        read_all(app)
        passes += 1
    print(passes)
    return 0


def find(pid, role, name):
    app = program(pid)
    if app is None:
        return None
    pattern = re.compile(name, re.S)
    for seen in walk(app):
        if (role == "any" or seen.role == role) and pattern.fullmatch(seen.name):
            return seen.node
    return None


def wait_for(pid, role, name, seconds):
    end = time.monotonic() + seconds
    while True:
        try:
            node = find(pid, role, name)
        except Exception:  # the tree changed under the reader: read it again
            node = None
        if node is not None or time.monotonic() > end:
            return node
        time.sleep(0.2)


def press(node):
    action = node.queryAction()
    names = [action.getName(index).lower() for index in range(action.nActions)]
    for wanted in ("press", "toggle", "click"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    raise SystemExit(f"{node.getRoleName()} \"{node.name}\" has no press action (it has {names})")


def apply(node, command, args):
    if command == "press":
        press(node)
    elif command == "act":
        action = node.queryAction()
        names = [action.getName(index) for index in range(action.nActions)]
        if args[2] not in names:
            print(f"{args[0]} \"{node.name}\" has no action {args[2]} (it has {names})", file=sys.stderr)
            return 1
        action.doAction(names.index(args[2]))
    elif command == "focus":
        node.queryComponent().grabFocus()
    elif command == "settext":
        if not node.queryEditableText().setTextContents(args[2]):
            print(f"{args[0]} \"{args[1]}\" refused the text", file=sys.stderr)
            return 1
    return 0


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    pid, command, args = int(argv[1]), argv[2], argv[3:]
    if command in ("wait", "press", "focus", "settext", "act"):
        seconds = float(args[2]) if command in ("wait", "press", "focus") and len(args) > 2 else 10
        end = time.monotonic() + seconds
        while True:
            node = wait_for(pid, args[0], args[1], max(0.0, end - time.monotonic()))
            if node is None:
                print(f"no {args[0]} named \"{args[1]}\" within {seconds:g} s", file=sys.stderr)
                return 1
            try:
                return apply(node, command, args)
            except GLib.GError:
                # Found, then replaced before it could be used (a list refreshed under the reader): the
                # object of that role and name is looked up again.
                if time.monotonic() > end:
                    raise
                time.sleep(0.2)
    if command == "read":
        return read_for(pid, float(args[0]), args[1] if len(args) > 1 else None)
    if command == "gone":
        seconds = float(args[2]) if len(args) > 2 else 10
        end = time.monotonic() + seconds
        while True:
            try:
                if find(pid, args[0], args[1]) is None:
                    return 0
            except Exception:  # the tree changed under the reader: not yet known to be gone
                pass
            if time.monotonic() > end:
                print(f"a {args[0]} named \"{args[1]}\" is still shown after {seconds:g} s", file=sys.stderr)
                return 1
            time.sleep(0.2)
    app = program(pid)
    if app is None:
        print(f"no program with process {pid} in the accessibility tree", file=sys.stderr)
        return 1
    seen = list(walk(app))
    if command == "names":
        for item in seen:
            if item.role == args[0]:
                print(item.name)
    elif command == "texts":
        for item in seen:
            for text in item.texts():
                print(text)
    elif command == "count":
        print(len(seen))
    elif command == "focused":
        for item in seen:
            if "focused" in item.states:
                print(f"{item.role}: \"{item.name}\"")
    elif command == "unnamed":
        for item in seen:
            if item.role in CONTROL_ROLES and not item.name.strip():
                print(f"{item.role} (description \"{item.description}\")")
    elif command == "dump":
        for item in seen:
            print("  " * item.depth + f"{item.role}: \"{item.name}\"" +
                  (f" — {item.description}" if item.description else "") +
                  (f" = {item.value}" if item.value else "") +
                  (f" [{','.join(item.states)}]" if item.states else ""))
    else:
        raise SystemExit(__doc__)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except BrokenPipeError:
        # A reader that wanted only the first lines (grep -m1) has gone: not a failure.
        sys.stderr.close()
        sys.exit(0)
