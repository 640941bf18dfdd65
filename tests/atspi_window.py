"""What the AT-SPI end-to-end runs share: finding a program's window on the
accessibility bus, as a screen reader would, and walking what it holds.

Imported by the folders' scripts, which run with the system python3
(pyatspi), on the session bus of the running program.
"""

import time

import pyatspi
from gi.repository import Atspi, GLib

WAIT_SECONDS = 20  # for the program to show its window on the bus
MAX_NODES = 5000  # a tree that never ends is an error, not a hang


def find_window(desktop, named):
    """The window whose name named(name) accepts, or None while it is not
    there yet."""
    for app in desktop:
        if app is None:
            continue
        for window in app:
            if window is not None and named(window.name):
                return window
    return None


def wait_for_window(named):
    """The program's window (see find_window), once it is on the bus; None
    after WAIT_SECONDS. Nothing is cached: every read asks the program."""
    # Method calls wait long enough for a program on a loaded machine; the
    # caller bounds the whole run.
    Atspi.set_timeout(10000, 15000)
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.set_cache_mask(Atspi.Cache.NONE)
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        try:
            window = find_window(desktop, named)
            if window is not None:
                window.get_application().set_cache_mask(Atspi.Cache.NONE)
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


def children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]


def check_no_unnamed_frames(tree):
    """Containers that only lay out are fillers, not frames as the window is."""
    frames = [(path, node) for path, node in tree
              if path and node.getRole() == pyatspi.ROLE_FRAME and not node.name]
    if frames:
        path, node = frames[0]
        inside = ", ".join(f'{c.getRoleName()} "{c.name[:30]}"' if c.name else c.getRoleName()
                           for c in children(node)[:4])
        raise AssertionError(f"{len(frames)} unnamed frames below the window, the first at "
                             f"{list(path)} holding {inside}")
