"""Reads the calculator's accessible tree over AT-SPI, as a screen reader
would, once e2e.sh has split 10.0.0.0/22 into /26s: the window, its three
entries by name, the list of the 16 subnets with its first and last rows, the
status bar, that they come in the order the window shows them, and that no
unnamed frame lies below the window (what only lays out is a filler).

Run with the system python3 (pyatspi), with the session bus of the running
program in DBUS_SESSION_BUS_ADDRESS. Prints what it found; exits 1 on the
first difference, 2 when the window never appears.
"""

import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

WINDOW = "Tarnwick Subnet Calculator"
ENTRIES = ("Network", "New prefix length", "Number of hosts")
LIST = "Subnets"
ROWS = 16
FIRST_ROW = "10.0.0.0/26, 10.0.0.1 to 10.0.0.62, 62 usable"
LAST_ROW = "10.0.3.192/26, 10.0.3.193 to 10.0.3.254, 62 usable"
# The CIDR of the description above the tools.
DESCRIPTION = "10.0.0.0/22"

WAIT_SECONDS = 20  # for the program to show its window on the bus
MAX_NODES = 5000  # a tree that never ends is an error, not a hang


def find_window(desktop):
    """The program's window on the bus, or None while it is not there yet."""
    for app in desktop:
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == WINDOW:
                return window
    return None


def wait_for_window(desktop):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        try:
            window = find_window(desktop)
            if window is not None:
                return window
        except GLib.Error as error:  # the program is still joining the bus
            print(f"atspi: not yet: {error.message}")
        if time.monotonic() > deadline:
            return None
        time.sleep(0.2)


def walk(window):
    """Every object under the window with its index path, in tree order; the
    rows of a list are not walked into."""
    found = []
    pending = [((), window)]
    while pending:
        path, node = pending.pop()
        found.append((path, node))
        if len(found) > MAX_NODES:
            raise AssertionError(f"more than {MAX_NODES} objects under the window")
        if node.getRole() == pyatspi.ROLE_LIST:
            continue
        children = [(path + (i,), node.getChildAtIndex(i)) for i in range(node.childCount)]
        pending.extend(reversed([c for c in children if c[1] is not None]))
    return found


def only(nodes, what):
    if len(nodes) != 1:
        raise AssertionError(f"{len(nodes)} objects are {what}, not one")
    return nodes[0]


def check(window):
    if window.getRole() != pyatspi.ROLE_FRAME:
        raise AssertionError(f"the window is a {window.getRoleName()}, not a frame")
    tree = walk(window)
    print(f"atspi: the window holds {len(tree)} objects")

    def named(name, roles):
        return [(path, node) for path, node in tree
                if node.name == name and node.getRole() in roles]

    order = []
    for name in ENTRIES:
        path, _ = only(named(name, (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT)), f'an entry "{name}"')
        order.append((name, path))
    description = named(DESCRIPTION, (pyatspi.ROLE_LABEL,))
    if not description:
        raise AssertionError(f'no label "{DESCRIPTION}" describes the network')
    order.insert(1, (f'the description "{DESCRIPTION}"', description[0][0]))

    path, rows = only(named(LIST, (pyatspi.ROLE_LIST,)), f'a list "{LIST}"')
    order.append((f'the list "{LIST}"', path))
    if rows.childCount != ROWS:
        raise AssertionError(f'the list "{LIST}" has {rows.childCount} items, not {ROWS}')
    for index, want in ((0, FIRST_ROW), (ROWS - 1, LAST_ROW)):
        item = rows.getChildAtIndex(index)
        if item is None or item.getRole() != pyatspi.ROLE_LIST_ITEM or item.name != want:
            got = "nothing" if item is None else f'a {item.getRoleName()} "{item.name}"'
            raise AssertionError(f'item {index} of the list is {got}, not a list item "{want}"')

    path, status = only([(p, n) for p, n in tree if n.getRole() == pyatspi.ROLE_STATUS_BAR],
                        "a status bar")
    if not status.name:
        raise AssertionError("the status bar has no name")
    order.append((f'the status bar "{status.name}"', path))

    # Containers that only lay out are fillers, not frames as the window is.
    frames = [path for path, node in tree
              if path and node.getRole() == pyatspi.ROLE_FRAME and not node.name]
    if frames:
        raise AssertionError(f"{len(frames)} unnamed frames below the window, the first at "
                             f"{list(frames[0])}")

    for (before, first), (after, second) in zip(order, order[1:]):
        if not first < second:
            raise AssertionError(
                f"{before} at {list(first)} does not come before {after} at {list(second)}")
    for name, path in order:
        print(f"atspi: {list(path)} {name}")


def main():
    # Method calls wait long enough for a program on a loaded machine; the
    # caller bounds the whole run.
    Atspi.set_timeout(10000, 15000)
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.set_cache_mask(Atspi.Cache.NONE)
    window = wait_for_window(desktop)
    if window is None:
        print(f'atspi: no window "{WINDOW}" on the accessibility bus within {WAIT_SECONDS} s')
        return 2
    try:
        check(window)
    except (AssertionError, GLib.Error) as error:
        print(f"atspi: {getattr(error, 'message', error)}")
        return 1
    print("atspi: the accessible tree is as shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
