"""Reads the calculator's accessible tree over AT-SPI, as a screen reader
would, once e2e.sh has split 10.0.0.0/22 into /26s: the window, its three
entries by name, the list of the 16 subnets with its first and last rows, the
status bar, that they come in the order the window shows them, and that no
unnamed frame lies below the window (what only lays out is a filler).

Run with the system python3 (pyatspi), with the session bus of the running
program in DBUS_SESSION_BUS_ADDRESS. Prints what it found; exits 1 on the
first difference, 2 when the window never appears.
"""

import pathlib
import sys

import pyatspi
from gi.repository import GLib

# The runs' shared module, beside the folders; no bytecode is left in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
from atspi_window import WAIT_SECONDS, check_no_unnamed_frames, wait_for_window, walk  # noqa: E402

WINDOW = "Tarnwick Subnet Calculator"
ENTRIES = ("Network", "New prefix length", "Number of hosts")
LIST = "Subnets"
ROWS = 16
FIRST_ROW = "10.0.0.0/26, 10.0.0.1 to 10.0.0.62, 62 usable"
LAST_ROW = "10.0.3.192/26, 10.0.3.193 to 10.0.3.254, 62 usable"
# The CIDR of the description above the tools.
DESCRIPTION = "10.0.0.0/22"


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

    check_no_unnamed_frames(tree)

    for (before, first), (after, second) in zip(order, order[1:]):
        if not first < second:
            raise AssertionError(
                f"{before} at {list(first)} does not come before {after} at {list(second)}")
    for name, path in order:
        print(f"atspi: {list(path)} {name}")


def main():
    window = wait_for_window(lambda name: name == WINDOW)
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
