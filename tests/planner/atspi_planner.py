"""Reads the planner's window over AT-SPI, as a screen reader does, while the
keyboard alone (xdotool) drives it, in four steps:

1. At start, with a fresh per-user folder: the window is a frame named by its
   title; the parent entry is described by the line beside it, the list box by
   its hint; the status bar is named "Ready"; the groups "Tools" and "Results"
   are panels; no unnamed frame lies below the window.
2. A list with a duplicate and an entry inside another, typed into the list
   box and summarised with space on "Summarise": the status tells of both
   findings, which lie in the group "Findings", each one element named by its
   whole text, with its line of links as its only child and each link a
   link of that line ("Line 3"); Tab from "Export…" takes the first finding,
   each of its links, the second finding, its link, then the result list.
3. A list of 2,500 lines, pasted and summarised from the button, which works
   it on a worker thread: the status bar tells of "Working…" once, then of the
   job's status, and the focus lands on the finding of the duplicate.
4. A parent typed with a prefix length too long: the entry's description
   and the status bar both give the refusal; the corrected parent is
   described by its line again, and the status bar says "Ready" again.

Run with the system python3 (pyatspi), on the display and the session bus of
the running program (DISPLAY, DBUS_SESSION_BUS_ADDRESS), with xdotool and
xclip. Prints what it found; exits 1 on the first difference, 2 when the
window never appears.
"""

import dataclasses
import pathlib
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

# The runs' shared module, beside the folders; no bytecode is left in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
from atspi_window import WAIT_SECONDS, check_no_unnamed_frames, children, wait_for_window, walk  # noqa: E402

TITLE = "Tarnwick Address Planner"
PARENT = "Parent network"
PARENT_LINE = "10.0.0.0/16  \u00b7  65,536 addresses  \u00b7  private (RFC 1918)"
LIST = "Requests or entries"
# The list box's hint for the job last used: Plan at start.
COMMENTS = " # starts a comment; blank lines are skipped."
PLAN_HINT = (
    "Requests to plan, one a line: a name and a host count (Servers 60), a host count alone "
    "(60), a name and a prefix length (Uplink /30), or a name and a network "
    "(DMZ 10.0.5.0/24)." + COMMENTS)
SUMMARISE_HINT = (
    "To summarise, one entry a line: a network (10.0.0.0/24), an address (10.0.0.5) or a "
    "range (10.0.0.1-10.0.0.9)." + COMMENTS)
READY = "Ready"
GROUPS = ("Tools", "Results")
# What Qt 6.4's AT-SPI bridge shows a QAccessible::Grouping as.
GROUP_ROLE = pyatspi.ROLE_PANEL
SUMMARISE = "Summarise"
EXPORT = "Export\u2026"
WORKING = "Working\u2026"
ROWS = "Blocks"

# Step 2: a duplicate (lines 1 and 3) and an entry inside another (line 4).
OVERLAPS = ("10.0.0.0/25", "10.0.1.0/24", "10.0.0.0/25", "10.0.0.64/26")
OVERLAPS_SAID = "Summarised into 2 blocks; 2 findings."
# Each finding's name (severity, title, detail, lines, fix), the name of its
# line of links, and the names of the links that line holds.
FINDINGS = (
    ("Notice: Duplicate entries. Listed more than once: 10.0.0.0/25 on lines 1 and 3. "
     "Lines 1 and 3. Fix: Remove the duplicate lines.", "Lines 1 and 3", ("Line 1", "Line 3")),
    ("Notice: Inside another entry. Already held by a larger entry: 10.0.0.64/26 on line 4, "
     "inside 10.0.0.0/25 on line 1. Line 4. Fix: Remove the lines that a larger entry "
     "already holds.", "Line 4", ("Line 4",)),
)

# Step 3: 2,500 ranges, the last a copy of the first. Each splits into 158
# blocks, which keep the worker busy for some milliseconds more than a list
# of networks would: "Working…" is shown only while it works.
LONG_LINES = 2500
LONG_SAID = "Summarised into 394,842 blocks; 1 finding."
LONG_DUPLICATE = (
    "Notice: Duplicate entries. Listed more than once: "
    "2001:db8::1-2001:db8:0:ffff:ffff:ffff:ffff:fffe on lines 1 and 2500. "
    "Lines 1 and 2500. Fix: Remove the duplicate lines.")

# Step 4: a prefix length one past IPv4's, then one digit less.
TOO_LONG = "10.20.0.0/33"
REFUSAL = "An IPv4 prefix length is 0 to 32, not 33."
CORRECTED = "10.20.0.0/3"
CORRECTED_LINE = "0.0.0.0/3  \u00b7  536,870,912 addresses  \u00b7  public"

STEP_SECONDS = 10  # for the window to answer a key or to end a job
SETTLE_SECONDS = 0.6  # for a key that moves nothing to show that it did not
MAX_TABS = 40  # round the whole window

FOCUSED = "object:state-changed:focused"
NAME_CHANGED = "object:property-change:accessible-name"
ENTRY_ROLES = (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT)


@dataclasses.dataclass
class Parts:
    """The objects of the window that the steps read again."""
    window: object
    parent: object
    parent_line: object
    list_box: object
    status: object
    summarise: object


def stop_of(node):
    """An object that has the focus as (role, name); a row of a list as its
    list, which Qt tells of first."""
    role = node.getRole()
    if role == pyatspi.ROLE_LIST_ITEM:
        return pyatspi.ROLE_LIST, node.parent.name
    return role, node.name


def described(stop):
    """A stop of the focus as a message says it."""
    role, name = stop
    return f'a {Atspi.role_get_name(role)} "{name[:90]}"'


class Ear:
    """What the window tells a screen reader: the objects that gain the focus,
    in order (one entry while the same object keeps it), and the changes of
    name of the status bar and of the button "Summarise", in order: the
    status bar's as its name read at once (a change comes without the name),
    the button's as None."""

    def __init__(self, parts):
        self.focus = []
        self.renamed = []
        self._status = parts.status
        self._button = parts.summarise
        pyatspi.Registry.registerEventListener(self._heard, FOCUSED, NAME_CHANGED)

    def _heard(self, event):
        try:
            if event.type.startswith(FOCUSED):
                stop = stop_of(event.source) if event.detail1 else None
                if stop is not None and stop != self.last():
                    self.focus.append(stop)
            elif event.source == self._status:
                self.renamed.append(("status", event.source.name))
            elif event.source == self._button:
                self.renamed.append(("button", None))
        except GLib.Error as error:  # gone by the time it is read
            print(f"atspi: an event of an object gone: {error.message}")

    def last(self):
        return self.focus[-1] if self.focus else None


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait(condition, failure, now=None, seconds=STEP_SECONDS):
    """Hears events until condition() holds; after SECONDS, fails with
    FAILURE and what now() tells of the state reached."""
    deadline = time.monotonic() + seconds
    while True:
        pump()
        if condition():
            return
        if time.monotonic() > deadline:
            reached = f" ({now()})" if now else ""
            raise AssertionError(f"{failure} within {seconds} s{reached}")
        time.sleep(0.02)


def settle(seconds=SETTLE_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        time.sleep(0.02)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=STEP_SECONDS)


def press(*keys):
    xdotool("key", "--delay", "60", *keys)


def text_of(node):
    return node.queryText().getText(0, -1)


def only(tree, what, name=None, roles=None):
    nodes = [node for _, node in tree
             if (name is None or node.name == name) and (roles is None or node.getRole() in roles)]
    if len(nodes) != 1:
        raise AssertionError(f"{len(nodes)} objects are {what}, not one")
    return nodes[0]


def tab_to(ear, stop, most=MAX_TABS, key="Tab"):
    """Presses KEY (Tab), one press at a time, until the focus is on STOP."""
    for _ in range(most):
        seen, before = len(ear.focus), ear.last()
        press(key)
        where = described(before) if before else "where it was"
        wait(lambda: len(ear.focus) > seen, f"{key} did not move the focus on from {where}")
        if ear.last() == stop:
            return
    raise AssertionError(f"{most} presses of {key} did not reach {described(stop)}")


def check_start(window):
    if window.getRole() != pyatspi.ROLE_FRAME:
        raise AssertionError(f"the window is a {window.getRoleName()}, not a frame")
    if window.name != TITLE:
        raise AssertionError(f'the window is named "{window.name}", not "{TITLE}"')
    tree = walk(window)
    print(f"atspi: the window holds {len(tree)} objects")

    parent = only(tree, f'an entry "{PARENT}"', PARENT, ENTRY_ROLES)
    if parent.description != PARENT_LINE:
        raise AssertionError(
            f'the entry "{PARENT}" is described as "{parent.description}", not "{PARENT_LINE}"')
    beside = [c for c in children(parent.parent)
              if c.getRole() == pyatspi.ROLE_LABEL and c.name == parent.description]
    if not beside:
        raise AssertionError(f'no label beside the entry "{PARENT}" shows its description')

    list_box = only(tree, f'an entry "{LIST}"', LIST, ENTRY_ROLES)
    if not list_box.description:
        raise AssertionError(f'the list box "{LIST}" has no description')
    if list_box.description != PLAN_HINT:
        raise AssertionError(
            f'the list box is described as "{list_box.description}", not by its hint "{PLAN_HINT}"')

    status = only(tree, "a status bar", roles=(pyatspi.ROLE_STATUS_BAR,))
    if status.name != READY:
        raise AssertionError(f'the status bar is named "{status.name}", not "{READY}"')

    for name in GROUPS:
        group = only(tree, f'named "{name}"', name)
        if group.getRole() != GROUP_ROLE:
            raise AssertionError(f'"{name}" is a {group.getRoleName()}, not a group '
                                 f"({Atspi.role_get_name(GROUP_ROLE)}, as Qt 6.4 shows one)")
    summarise = only(tree, f'a button "{SUMMARISE}"', SUMMARISE, (pyatspi.ROLE_PUSH_BUTTON,))

    check_no_unnamed_frames(tree)
    return Parts(window, parent, beside[0], list_box, status, summarise)


def check_findings(parts, ear):
    """Step 2: the findings of a short list, in the tree and in the Tab order."""
    tab_to(ear, (pyatspi.ROLE_TEXT, LIST))
    press("ctrl+a")
    for line in OVERLAPS:
        xdotool("type", "--delay", "30", line)
        press("Return")  # typed "\n" is Linefeed, which the box takes for no new line
    typed = "\n".join(OVERLAPS) + "\n"
    wait(lambda: text_of(parts.list_box) == typed, "the list box did not hold the typed list")
    tab_to(ear, (pyatspi.ROLE_PUSH_BUTTON, SUMMARISE), most=6)
    press("space")
    wait(lambda: parts.status.name == OVERLAPS_SAID,
         f'the status bar was not named "{OVERLAPS_SAID}"', lambda: f'it is "{parts.status.name}"')
    if parts.list_box.description != SUMMARISE_HINT:
        raise AssertionError(f'after Summarise the list box is described as '
                             f'"{parts.list_box.description}", not by its hint "{SUMMARISE_HINT}"')

    tree = walk(parts.window)
    bullets = [path for path, node in tree if node.name == "\u25cf"]
    if bullets:
        raise AssertionError(f'a separate "\u25cf" is in the tree at {list(bullets[0])}')
    group = only(tree, 'a group "Findings"', "Findings", (GROUP_ROLE,))
    rows = children(group)
    names = [row.name for row in rows]
    if names != [name for name, _, _ in FINDINGS]:
        raise AssertionError(f'the group "Findings" holds {names}, not the two findings')
    for row, (name, links, each) in zip(rows, FINDINGS):
        inside = [(c.getRoleName(), c.name) for c in children(row)]
        if row.getRole() != pyatspi.ROLE_LABEL or inside != [("label", links)]:
            raise AssertionError(f'the finding "{name[:40]}…" is a {row.getRoleName()} holding '
                                 f'{inside}, not a label holding its links "{links}"')
        held = [(c.getRole(), c.name) for c in children(children(row)[0])]
        if held != [(pyatspi.ROLE_LINK, link) for link in each]:
            raise AssertionError(f'the links "{links}" hold {held}, not the links {list(each)}')

    # From "Export…": each finding, each of its links, then the rows.
    stops = []
    for name, _, each in FINDINGS:
        stops += [(pyatspi.ROLE_LABEL, name)] + [(pyatspi.ROLE_LINK, link) for link in each]
    stops.append((pyatspi.ROLE_LIST, ROWS))
    nodes = {node.name: node for _, node in tree}
    tab_to(ear, (pyatspi.ROLE_PUSH_BUTTON, EXPORT), most=3)
    start = len(ear.focus)
    for i, want in enumerate(stops, 1):
        before = ear.last()
        press("Tab")
        # Into a line of links, the line has the focus first, then its link.
        wait(lambda: ear.last() == want,
             f'Tab {i} from "{EXPORT}" did not move the focus on from {described(before)} to '
             f"{described(want)}", lambda: f"it reached {described(ear.last())}")
        node = nodes.get(want[1])
        if node is not None and not node.getState().contains(pyatspi.STATE_FOCUSED):
            raise AssertionError(f"{described(want)} told of the focus but is not focused")
    settle()
    lines = {(pyatspi.ROLE_LABEL, links) for _, links, _ in FINDINGS}
    went = [stop for stop in ear.focus[start:] if stop not in lines]
    if went != stops:
        raise AssertionError(f'from "{EXPORT}" the focus went to '
                             f'{", ".join(described(s) for s in ear.focus[start:])}, not to '
                             f'{", ".join(described(s) for s in stops)}')
    print(f'atspi: Tab from "{EXPORT}" reached {", ".join(described(s) for s in stops)}')


def long_list():
    """The lines of step 3."""
    lines = [f"2001:db8:{i:x}::1-2001:db8:{i:x}:ffff:ffff:ffff:ffff:fffe"
             for i in range(LONG_LINES - 1)]
    return "\n".join(lines + lines[:1]) + "\n"


def check_long_job(parts, ear):
    """Step 3: a job on the worker thread, started from the button."""
    text = long_list()
    tab_to(ear, (pyatspi.ROLE_TEXT, LIST))
    # xclip stays on to serve the clipboard: not on this script's output.
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text.encode(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=STEP_SECONDS)
    press("ctrl+a", "ctrl+v")
    wait(lambda: parts.list_box.queryText().characterCount == len(text),
         f"the list box did not take the {LONG_LINES} lines pasted")
    tab_to(ear, (pyatspi.ROLE_PUSH_BUTTON, SUMMARISE), most=6)
    settle()
    del ear.renamed[:]
    shown_names = watch_job(parts)
    landing = (pyatspi.ROLE_LABEL, LONG_DUPLICATE)
    wait(lambda: ear.last() == landing,
         f"the focus did not land on {described(landing)} when the job ended",
         lambda: f"it is on {described(ear.last())}")
    settle()
    if shown_names[1:] != [WORKING, LONG_SAID]:
        raise AssertionError(f"from the press to the job's end the status bar showed "
                             f'{shown_names}, not "{WORKING}", then "{LONG_SAID}"')
    # Told: the button's new name "Working…", the status bar's, the button's
    # old name back, then the status bar's result. A name is read as its
    # change is heard, which may be after the job has ended.
    order = [who for who, _ in ear.renamed]
    said = [name for who, name in ear.renamed if who == "status"]
    if (order != ["button", "status", "button", "status"] or said[1] != LONG_SAID or
            said[0] not in (WORKING, LONG_SAID)):
        raise AssertionError(f"from the press to the job's end the button and the status bar "
                             f"told of new names {ear.renamed}, not the button, \"{WORKING}\", "
                             f'the button, "{LONG_SAID}"')
    if ear.last() != landing:
        raise AssertionError(f"the focus went on to {described(ear.last())} after the job")
    print(f"atspi: the status bar showed {shown_names[1:]} and told of {said} as it was heard; "
          f"the focus landed on {described(landing)}")


def watch_job(parts):
    """Presses space and reads the status bar's name again and again, with
    the events heard between, until the job has ended: the names it showed,
    in order. Each read waits its turn in the window's queue, so a read
    asked for as the key is handled is answered before the job's end."""
    key = subprocess.Popen(["xdotool", "key", "space"])
    names = [parts.status.name]
    deadline = time.monotonic() + STEP_SECONDS
    try:
        while not (names[-1] == LONG_SAID and parts.summarise.name == SUMMARISE):
            if time.monotonic() > deadline:
                raise AssertionError(f'the job did not end with the status "{LONG_SAID}" within '
                                     f"{STEP_SECONDS} s (the status bar showed {names})")
            pump()
            name = parts.status.name
            if name != names[-1]:
                names.append(name)
    finally:
        key.wait(STEP_SECONDS)
    return names


def check_refusal(parts, ear):
    """Step 4: a refused parent, typed, and then corrected. Qt 6.4's AT-SPI
    bridge maps no "invalid entry" state (its QAccessible::State::invalid
    means defunct): the refusal is read in the entry's description and in
    the status bar."""
    # Back from the finding, past the tools and the list box.
    tab_to(ear, (pyatspi.ROLE_TEXT, PARENT), key="shift+Tab")
    press("ctrl+a")
    xdotool("type", "--delay", "40", TOO_LONG)
    wait(lambda: text_of(parts.parent) == TOO_LONG, f'the parent entry did not hold "{TOO_LONG}"')
    wait(lambda: parts.parent.description == REFUSAL,
         f'the parent entry was not described as "{REFUSAL}"',
         lambda: f'it is described as "{parts.parent.description}"')
    wait(lambda: parts.status.name == REFUSAL, f'the status bar was not named "{REFUSAL}"',
         lambda: f'it is "{parts.status.name}"')
    press("BackSpace")
    wait(lambda: text_of(parts.parent) == CORRECTED, f'the parent entry did not hold "{CORRECTED}"')
    wait(lambda: parts.parent.description == CORRECTED_LINE == parts.parent_line.name,
         f'the corrected parent was not described by its line "{CORRECTED_LINE}"',
         lambda: f'it is described as "{parts.parent.description}", its line is '
                 f'"{parts.parent_line.name}"')
    wait(lambda: parts.status.name == READY,
         f'the status bar was not named "{READY}" again once the parent read',
         lambda: f'it is "{parts.status.name}"')
    print(f'atspi: "{TOO_LONG}" is refused in the description and the status: "{REFUSAL}"')


def main():
    window = wait_for_window(lambda name: name.endswith(TITLE))
    if window is None:
        print(f'atspi: no window "{TITLE}" on the accessibility bus within {WAIT_SECONDS} s')
        return 2
    step = "at start"
    try:
        parts = check_start(window)
        ear = Ear(parts)
        for step, check in (("summarised with a duplicate and an overlap", check_findings),
                            (f"a job of {LONG_LINES:,} lines from the button", check_long_job),
                            ("a refused parent while typing", check_refusal)):
            check(parts, ear)
    except (AssertionError, GLib.Error, subprocess.SubprocessError) as error:
        print(f"atspi: {step}: {getattr(error, 'message', error)}")
        return 1
    print("atspi: the window reads as shown, driven from the keyboard alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
