#!/usr/bin/python3
# Tavrinel as a screen reader's client library sees it: pyatspi (at-spi2-core's own
# client) reading and driving the real program on Xvfb, in a D-Bus session of the test's
# own with at-spi2-core's bus launcher and registry.
#
#   atspi_test.py PROGRAM CASE      runs one case (the names are in CASES below)
#   atspi_test.py PROGRAM --session CASE   (inside dbus-run-session; the test's own call)
#
# The cases named wayland_* show the program on a weston of their own instead (its X11
# backend on the Xvfb, so that xdotool drives the compositor's pointer and keys).
#
# Exit status 0 when the case holds, 1 with a line on standard error when it does not,
# 77 when something the case needs is missing (ctest counts that as skipped).
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

DEADLINE = 20.0  # seconds any one awaited change may take before the case fails
DEBUG = []  # a call that says more when a wait fails


# No panel, no animations: our windows the moment they are there.
WESTON_INI = """[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff808080
animation=none
close-animation=none
startup-animation=none
focus-animation=none
[input-method]
path=/bin/true
"""


def fail(why):
    sys.stderr.write("FAIL: %s\n" % why)
    sys.exit(1)


def skip(why):
    sys.stderr.write("SKIP: %s\n" % why)
    sys.exit(77)


# ---- the session ---------------------------------------------------------------------

class Session:
    """Xvfb, the accessibility bus launcher and, once asked, the program."""

    def __init__(self, program):
        self.program = program
        self.children = []
        self.runtime = tempfile.mkdtemp(prefix="tavrinel-atspi-")
        os.environ["XDG_RUNTIME_DIR"] = self.runtime
        # -noreset: otherwise the server wipes the root's AT_SPI_BUS when its last client
        # leaves. The pipe stays open while the server runs: it may write its number
        # again, and a write that fails ends it.
        read, write = os.pipe()
        self.xvfb = self.spawn(["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp",
                                "-screen", "0", "1024x768x24"], pass_fds=(write,))
        os.close(write)
        self.displayfd = read
        number = os.read(read, 16).decode().strip()
        if not number:
            fail("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        os.environ.pop("WAYLAND_DISPLAY", None)
        os.environ["TAVRINEL_BACKEND"] = "x11"
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        self.wayland = False
        self.launcher = self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        from gi.repository import Gio
        self.Gio = Gio
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        wait_for(lambda: self.name_has_owner("org.a11y.Bus"), "the bus launcher on the session bus")
        self.app = None

    def spawn(self, argv, **kw):
        kw.setdefault("stderr", subprocess.DEVNULL)
        kw.setdefault("stdout", subprocess.DEVNULL)
        p = subprocess.Popen(argv, **kw)
        self.children.append(p)
        return p

    def name_has_owner(self, name):
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", self.variant("(s)", (name,)), None, 0, -1, None)
        return reply.unpack()[0]

    def variant(self, sig, value):
        from gi.repository import GLib
        return GLib.Variant(sig, value)

    def set_enabled(self, on):
        self.bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                           self.variant("(ssv)", ("org.a11y.Status", "IsEnabled", self.variant("b", on))),
                           None, 0, -1, None)

    def on_weston(self):
        """Starts a weston of the session's own, for the program to show its windows on."""
        if not shutil.which("weston"):
            skip("weston is not installed")
        ini = os.path.join(self.runtime, "weston.ini")
        with open(ini, "w") as f:
            f.write(WESTON_INI)
        subprocess.run(["xdotool", "mousemove", "1000", "700"])
        self.weston = self.spawn(["weston", "--config=" + ini, "--socket=tavrinel-atspi", "--width=640",
                                  "--height=480", "--use-pixman", "--backend=x11-backend.so"])
        wait_for(lambda: os.path.exists(os.path.join(self.runtime, "tavrinel-atspi")), "weston's socket")
        self.wayland = True

    def start(self):
        env = dict(os.environ)
        if self.wayland:
            env["WAYLAND_DISPLAY"] = "tavrinel-atspi"
            env["TAVRINEL_BACKEND"] = "wayland"
            env.pop("DISPLAY", None)
        self.proc = subprocess.Popen([self.program], env=env, stderr=subprocess.PIPE)
        self.children.append(self.proc)
        proc = self.proc
        DEBUG.append(lambda: proc.poll() is not None and ("ended", proc.returncode, proc.stderr.read()))
        if not self.wayland:
            self.window = wait_for(lambda: self.x_window(), "the program's window on the X display")
        return self.proc

    def x_window(self):
        out = subprocess.run(["xdotool", "search", "--pid", str(self.proc.pid)], capture_output=True, text=True)
        ids = out.stdout.split()
        return ids[0] if ids else None

    def close(self):
        for p in reversed(self.children):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.runtime, ignore_errors=True)


def pump():
    from gi.repository import GLib
    ctx = GLib.MainContext.default()
    while ctx.iteration(False):
        pass


def wait_for(check, what):
    end = time.monotonic() + DEADLINE
    while True:
        pump()
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            fail("no %s within %d s%s" % (what, DEADLINE, DEBUG and " (%r)" % ([d() for d in DEBUG],) or ""))
        time.sleep(0.02)


# ---- reading the tree ------------------------------------------------------------------

def our_app():
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Tavrinel":
            return app
    return None


def find(node, role, name=None):
    """The first object below `node` (depth first) of this role name and name."""
    for child in node:
        if child is None:
            continue
        if child.getRoleName() == role and (name is None or child.name == name):
            return child
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def states(node):
    import pyatspi
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def expect(what, got, wanted):
    if got != wanted:
        fail("%s: %r, not %r" % (what, got, wanted))


def expect_states(node, having=(), lacking=()):
    s = states(node)
    for st in having:
        if st not in s:
            fail("%s %r lacks %s (has %s)" % (node.getRoleName(), node.name, st, sorted(s)))
    for st in lacking:
        if st in s:
            fail("%s %r has %s" % (node.getRoleName(), node.name, st))


def extents(node):
    e = node.queryComponent().getExtents(0)
    return (e.x, e.y, e.width, e.height)


def frame_of(app):
    return wait_for(lambda: find(app, "frame"), "frame")


def line_of(frame):
    return frame.childCount and find(frame, "text")


def text_of(node):
    t = node.queryText()
    return t.getText(0, -1)


class Events:
    """What the program sent of the events listened for, in order."""

    def __init__(self, *kinds):
        import pyatspi
        self.seen = []
        self.kinds = kinds
        for k in kinds:
            pyatspi.Registry.registerEventListener(self.note, k)

    def note(self, event):
        try:
            name = event.source.name
        except Exception:
            name = None
        self.seen.append((event.type, name, event.detail1, event.detail2, event.any_data))

    def wait(self, kind, test=lambda e: True, what=None):
        return wait_for(lambda: next((e for e in self.seen if e[0] == kind and test(e)), None), what or kind)


def wait_idle(pid, ms=200):
    """Until the process has been asleep (in its wait for input) for three looks in a
    row, as the X11 and Wayland tests wait (tests/x11/x11_support.h), at most `ms`."""
    end = time.monotonic() + ms / 1000.0
    last, quiet = None, 0
    while time.monotonic() < end and quiet < 3:
        time.sleep(0.015)
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        now = (fields[0], int(fields[11]) + int(fields[12]))
        quiet = quiet + 1 if now == last and now[0] == "S" else 0
        last = now


def click_at(node):
    x, y, w, h = extents(node)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)


# ---- the cases ---------------------------------------------------------------------------

def case_tree(s):
    s.set_enabled(True)
    s.start()
    app = wait_for(our_app, "Tavrinel on the accessibility desktop")
    expect("toolkit", app.get_toolkit_name(), "Tavrinel")
    frame = frame_of(app)
    title = subprocess.run(["xdotool", "getwindowname", s.window], capture_output=True, text=True).stdout.strip()
    expect("the frame's name", frame.name, title)
    expect_states(frame, having=("active", "showing", "visible", "resizable"))
    geometry = subprocess.run(["xdotool", "getwindowgeometry", s.window], capture_output=True, text=True).stdout
    x, y, w, h = extents(frame)
    if "%d,%d" % (x, y) not in geometry or "%dx%d" % (w, h) not in geometry:
        fail("the frame's extents %r are not the window's on the screen:\n%s" % ((x, y, w, h), geometry))
    bar = find(frame, "menu bar")
    colors = find(bar, "menu", "Colors")
    items = [(c.getRoleName(), c.name) for c in colors]
    expect("Colors' items", items, [("check menu item", "Black on White"), ("check menu item", "White on Black")])
    expect_states(colors[0], having=("checked",))
    expect_states(colors[1], lacking=("checked",))
    expect("Units", find(bar, "menu item", "Units") is not None, True)
    system = find(frame, "menu", "System")
    if find(system, "menu item", "About...") is None:
        fail("no About... in the system menu")
    line = find(frame, "text")
    expect_states(line, having=("focused", "read only", "showing"))
    expect("the line", text_of(line), "%d pixels by %d pixels" % (line.queryComponent().getExtents(0).width,
                                                                    line.queryComponent().getExtents(0).height))


def case_resize(s):
    import pyatspi
    s.set_enabled(True)
    s.start()
    app = wait_for(our_app, "Tavrinel on the desktop")
    line = find(frame_of(app), "text")
    # The registry tells the program of the listener before it answers pyatspi, so the
    # program's bus holds that before the resize is even asked for; and each wait of the
    # program reads its buses before its display.
    events = Events("object:text-changed")
    subprocess.run(["xdotool", "windowsize", s.window, "500", "400"], check=True)
    insert = events.wait("object:text-changed:insert", lambda e: "pixels" in e[4])
    x, y, w, h = extents(line)
    now = "%d pixels by %d pixels" % (w, h)
    expect("inserted", insert[4], now)
    expect("inserted length", insert[3], len(now))
    deletes = [e for e in events.seen if e[0] == "object:text-changed:delete"]
    if not deletes or events.seen.index(deletes[-1]) > events.seen.index(insert):
        fail("no deletion of the old line before the insertion: %r" % events.seen)
    t = line.queryText()
    expect("CharacterCount", t.characterCount, len(now))
    expect("GetText(0, 3)", t.getText(0, 3), now[:3])
    cases = [  # (offset, boundary, piece)
        (0, pyatspi.TEXT_BOUNDARY_CHAR, now[0]),
        (1, pyatspi.TEXT_BOUNDARY_WORD_START, now.split(" ")[0] + " "),
        (5, pyatspi.TEXT_BOUNDARY_WORD_START, "pixels "),
        (5, pyatspi.TEXT_BOUNDARY_WORD_END, " pixels"),
        (7, pyatspi.TEXT_BOUNDARY_LINE_START, now),
    ]
    for offset, boundary, piece in cases:
        got = t.getTextAtOffset(offset, boundary)
        expect("text at %d by %s" % (offset, boundary), got[0], piece)
    before = t.getTextBeforeOffset(5, pyatspi.TEXT_BOUNDARY_WORD_START)
    expect("the word before", before[0], now.split(" ")[0] + " ")


def open_units(s, frame, by_click):
    bar = find(frame, "menu bar")
    units = find(bar, "menu item", "Units")
    if by_click:
        click_at(units)
    else:
        if not units.queryAction().doAction(0):
            fail("the Units item's click was refused")
    app = our_app()
    return wait_for(lambda: find(app, "dialog"), "the Units dialog")


def case_units(s, by_click):
    s.set_enabled(True)
    s.start()
    app = wait_for(our_app, "Tavrinel on the desktop")
    frame = frame_of(app)
    dialog = open_units(s, frame, by_click)
    expect_states(dialog, having=("modal", "active"))
    radios = [(c.name, "checked" in states(c)) for c in dialog if c.getRoleName() == "radio button"]
    if len(radios) < 2 or sum(1 for r in radios if r[1]) != 1:
        fail("the dialog's radio buttons: %r" % radios)
    expect("the push buttons", [c.name for c in dialog if c.getRoleName() == "push button"], ["Cancel"])
    inches = next(c for c in dialog if c.getRoleName() == "radio button" and "Inch" in c.name)
    ok = next(c for c in dialog if c.name == "Ok")
    if by_click:
        click_at(inches)
    else:
        inches.queryAction().doAction(0)
    wait_for(lambda: "checked" in states(inches), "Inches checked")
    if by_click:
        click_at(ok)
    else:
        ok.queryAction().doAction(0)
    wait_for(lambda: find(our_app(), "dialog") is None, "the dialog gone")
    line = find(frame_of(our_app()), "text")
    wait_for(lambda: "inches" in text_of(line), "the line in inches")


def case_about(s):
    s.set_enabled(True)
    s.start()
    app = wait_for(our_app, "Tavrinel on the desktop")
    about = find(find(frame_of(app), "menu", "System"), "menu item", "About...")
    about.queryAction().doAction(0)
    dialog = wait_for(lambda: find(our_app(), "dialog"), "the About box")
    expect_states(dialog, having=("modal",))
    kinds = sorted((c.getRoleName(), c.name) for c in dialog)
    expect("the About box's controls", kinds,
           sorted([("label", "Tavrinel?"), ("icon", "Tavrinel"), ("label", "A Windows Application"),
                   ("label", "Version 1.00"), ("push button", "Ok")]))
    ok = find(dialog, "push button", "Ok")
    expect_states(ok, having=("is default",))
    click_at(ok)
    wait_for(lambda: find(our_app(), "dialog") is None, "the About box gone")


def case_check_mark(s):
    s.set_enabled(True)
    s.start()
    app = wait_for(our_app, "Tavrinel on the desktop")
    colors = find(find(frame_of(app), "menu bar"), "menu", "Colors")
    events = Events("object:state-changed:checked")
    white = colors[1]
    white.queryAction().doAction(0)
    wait_for(lambda: "checked" in states(white), "White on Black checked")
    expect_states(colors[0], lacking=("checked",))
    events.wait("object:state-changed:checked", lambda e: e[1] == "White on Black" and e[2] == 1)


def a11y_bus(s):
    """A connection of the test's own to the accessibility bus."""
    from gi.repository import Gio
    address = s.bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None, 0, -1,
                              None).unpack()[0]
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


def name_of_pid(s, a11y, pid):
    """The unique name on the accessibility bus of the process `pid`, or None."""
    names = a11y.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                           None, None, 0, -1, None).unpack()[0]
    for n in names:
        if not n.startswith(":"):
            continue
        try:
            owner = a11y.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "GetConnectionUnixProcessID", s.variant("(s)", (n,)), None, 0, -1,
                                   None).unpack()[0]
        except Exception:
            continue
        if owner == pid:
            return n
    return None


def pid_of_name(s, a11y, name):
    return a11y.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "GetConnectionUnixProcessID", s.variant("(s)", (name,)), None, 0, -1, None).unpack()[0]


def on_a11y_bus(s):
    """Whether the program has a connection of its own on the accessibility bus."""
    a11y = a11y_bus(s)
    try:
        return name_of_pid(s, a11y, s.proc.pid) is not None
    finally:
        a11y.close_sync(None)


def ask(a11y, name, path, iface, member, args=None, timeout_ms=5000):
    return a11y.call_sync(name, path, "org.a11y.atspi." + iface, member, args, None, 0, timeout_ms, None).unpack()


def cache_items(a11y, name):
    """The application's Cache as GetItems answers it now: path -> (parent, role, name)."""
    items = ask(a11y, name, "/org/a11y/atspi/cache", "Cache", "GetItems")[0]
    return {i[0][1]: (i[2][1], i[7], i[6]) for i in items}


def live_items(node, parent="", into=None):
    """The same read object by object through pyatspi's calls."""
    into = {} if into is None else into
    path = node.path
    into[path] = (parent, int(node.getRole()), node.name)
    for child in node:
        if child is not None:
            live_items(child, path, into)
    return into


def case_cache(s):
    """A client that keeps a copy of the tree from the Cache: GetItems answers what the
    objects answer, and AddAccessible and RemoveAccessible keep the copy the same as a
    fresh answer while a dialog opens and closes."""
    s.set_enabled(True)
    s.start()
    app = wait_for(our_app, "Tavrinel on the desktop")
    frame_of(app)
    a11y = a11y_bus(s)
    name = name_of_pid(s, a11y, s.proc.pid)
    copy = cache_items(a11y, name)
    live = live_items(app)
    live[app.path] = (copy[app.path][0], live[app.path][1], live[app.path][2])  # the desktop's own path
    expect("the cache against the objects", copy, live)
    # The signals go to a client listening for the tree's changes.
    Events("object:children-changed")

    def changed(conn, sender, path, iface, signal, params):
        if signal == "AddAccessible":
            i = params.unpack()[0]
            copy[i[0][1]] = (i[2][1], i[7], i[6])
        elif signal == "RemoveAccessible":
            gone = {params.unpack()[0][1]}
            while True:
                more = {p for p, v in copy.items() if v[0] in gone and p not in gone}
                if not more:
                    break
                gone |= more
            for p in gone:
                copy.pop(p, None)

    a11y.signal_subscribe(name, "org.a11y.atspi.Cache", None, "/org/a11y/atspi/cache", None, 0, changed)
    dialog = open_units(s, frame_of(app), by_click=False)
    wait_for(lambda: any(v[1] == 16 for v in copy.values()) and copy == cache_items(a11y, name),
             "the dialog in the copy, as a fresh answer has it")
    if not any(v[0] == dialog.path and v[1] == 44 for v in copy.values()):
        fail("the dialog's radio buttons are not in the copy: %r" % copy)
    find(dialog, "push button", "Cancel").queryAction().doAction(0)
    wait_for(lambda: not any(v[1] == 16 for v in copy.values()) and copy == cache_items(a11y, name),
             "the dialog gone from the copy, as from a fresh answer")
    a11y.close_sync(None)


def maps(pid):
    with open("/proc/%d/maps" % pid) as f:
        return f.read()


def case_joining(s):
    s.set_enabled(False)
    s.start()
    # Nobody listens: the watch is set up (the module loaded after the first frame), and
    # the program has nothing on the accessibility bus, though the launcher's AT_SPI_BUS
    # names it on the X root: where the session bus can say, IsEnabled decides.
    if shutil.which("xprop") and not root_bus().startswith("unix:"):
        fail("no AT_SPI_BUS on the X root: %r" % root_bus())
    wait_for(lambda: "tavrinel-access.so" in maps(s.proc.pid), "the watch loaded")
    expect("on the accessibility bus while nobody listens", on_a11y_bus(s), False)
    expect("the bridge loaded while nobody listens", "tavrinel-access-bridge.so" in maps(s.proc.pid), False)
    expect("on the desktop while nobody listens", our_app() is None, True)
    s.set_enabled(True)
    wait_for(our_app, "Tavrinel joining the desktop")
    s.set_enabled(False)
    wait_for(lambda: not on_a11y_bus(s), "Tavrinel leaving the accessibility bus")
    s.set_enabled(True)
    wait_for(our_app, "Tavrinel joining again")


def root_bus(value=None):
    """The X root's AT_SPI_BUS, which the bus launcher set; with `value`, set to it
    ("": removed)."""
    if value is None:
        out = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], capture_output=True, text=True).stdout
        return out.split("=", 1)[1].strip().strip('"') if "=" in out else ""
    if value:
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", value], check=True)
    else:
        subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], check=True)
    return value


def case_no_session_bus(s):
    """Where no session bus can say whether anyone listens (none at all, or one without
    the bus launcher), the X root's AT_SPI_BUS is the way in: the program joins the bus it
    names, a unix: one only; with none named, nothing of the bridge is loaded."""
    if not shutil.which("xprop"):
        skip("xprop is not installed")
    launchers = wait_for(root_bus, "the launcher's AT_SPI_BUS on the X root")
    s.set_enabled(False)
    ran = os.path.join(s.runtime, "ran")
    # A session bus of its own, without the launcher on it.
    other = s.spawn(["dbus-daemon", "--session", "--nofork", "--print-address"], stdout=subprocess.PIPE)
    other_bus = other.stdout.readline().decode().strip()
    no_bus = dict(os.environ)
    no_bus.pop("DBUS_SESSION_BUS_ADDRESS", None)
    cases = (
        ("no session bus, no bus named", no_bus, "", False),
        ("no session bus, a bus named that would run a program", no_bus,
         "unixexec:path=/usr/bin/touch,argv1=touch,argv2=" + ran, False),
        ("no session bus, the launcher's bus named", no_bus, launchers, True),
        ("a session bus without the launcher, the launcher's bus named",
         dict(os.environ, DBUS_SESSION_BUS_ADDRESS=other_bus), launchers, True),
    )
    for what, env, named, joins in cases:
        root_bus(named)
        s.proc = subprocess.Popen([s.program], env=env, stderr=subprocess.PIPE)
        s.children.append(s.proc)
        wait_for(lambda: s.x_window(), "the program's window (%s)" % what)
        if joins:
            wait_for(our_app, "Tavrinel on the desktop (%s)" % what)
        else:
            # Once it has drawn its first frame and waits, the module would have been loaded.
            subprocess.run(["xdotool", "windowsize", s.x_window(), "300", "200"], check=True)
            wait_for(lambda: "libX11" in maps(s.proc.pid), "the program running")
            wait_idle(s.proc.pid, 500)
            m = maps(s.proc.pid)
            for lib in ("tavrinel-access", "libsystemd"):
                if lib in m:
                    fail("%s is loaded (%s)" % (lib, what))
            if os.path.exists(ran):
                fail("the named bus ran a program (%s)" % what)
        s.proc.terminate()
        s.proc.wait()
        wait_for(lambda: our_app() is None, "Tavrinel gone from the desktop (%s)" % what)


def case_wayland_tree(s):
    s.on_weston()
    s.set_enabled(True)
    s.start()
    app = wait_for(our_app, "Tavrinel on the desktop")
    frame = frame_of(app)
    expect_states(frame, having=("showing", "visible", "resizable"))
    wait_for(lambda: "active" in states(frame), "the frame active")
    # Nothing is global on Wayland: the frame lies at its own window's origin, its
    # parts inside it.
    x, y, w, h = extents(frame)
    expect("the frame's place", (x, y), (0, 0))
    line = find(frame, "text")
    lx, ly, lw, lh = extents(line)
    if not (0 < lx and 0 < ly and lx + lw <= w and ly + lh <= h):
        fail("the line's extents %r are not inside the frame's %r" % ((lx, ly, lw, lh), (x, y, w, h)))
    expect("the line", text_of(line), "%d pixels by %d pixels" % (lw, lh))
    colors = find(find(frame, "menu bar"), "menu", "Colors")
    expect("Colors' items", [c.getRoleName() for c in colors], ["check menu item", "check menu item"])


def case_wayland_resize(s):
    s.on_weston()
    s.set_enabled(True)
    s.start()
    app = wait_for(our_app, "Tavrinel on the desktop")
    frame = frame_of(app)
    wait_for(lambda: "active" in states(frame), "the frame active")
    line = find(frame, "text")
    before = text_of(line)
    events = Events("object:text-changed")
    # A drag of the frame's corner is the compositor's resize: 60 by 40 pixels smaller.
    w, h = extents(frame)[2:]
    left, top, right, bottom = wait_for(
        lambda: (lambda r: r if (r[2] - r[0], r[3] - r[1]) == (w, h) else None)(shown_on_weston()),
        "the window shown on weston")
    DEBUG.append(lambda: ((left, top, right, bottom), shown_on_weston(), text_of(line), events.seen))
    x, y = right - 2, bottom - 2
    # The compositor takes the drag over once our answer to the press has reached it.
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"], check=True)
    wait_idle(s.proc.pid)
    subprocess.run(["xdotool", "mousemove", str(x - 30), str(y - 20), "mousemove", str(x - 60), str(y - 40)],
                   check=True)
    wait_idle(s.proc.pid)
    subprocess.run(["xdotool", "mouseup", "1", "mousemove", "639", "479"], check=True)
    # The drag may pass through sizes on its way: the last line is the one for the size
    # the window has now.
    after = (right - left - 60, bottom - top - 40)
    wait_for(lambda: extents(frame)[2:] == after, "the frame at %r" % (after,))
    lx, ly, lw, lh = extents(line)
    now = "%d pixels by %d pixels" % (lw, lh)
    events.wait("object:text-changed:insert", lambda e: e[4] == now, "the insertion of %r" % now)


def shown_on_weston():
    """Where weston shows anything but its background (the pointer parked in the
    output's last pixel left out): left, top, right, bottom of the Xvfb root."""
    subprocess.run(["xdotool", "mousemove", "639", "479"], check=True)
    raw = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    h = struct.unpack(">25I", raw[:100])
    header, width, height, order, bpp, stride, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
    if bpp != 32:
        skip("the root's pixels are not 32 bits")
    data = raw[header + 12 * ncolors:]
    fmt = "<" if order == 0 else ">"
    left, top, right, bottom = width, height, 0, 0
    for y in range(min(height, 480)):
        row = struct.unpack_from(fmt + "%dI" % min(width, 640), data, y * stride)
        for x, p in enumerate(row):
            if (p & 0xFFFFFF) != 0x808080 and not (x >= 620 and y >= 460):
                left, top, right, bottom = min(left, x), min(top, y), max(right, x + 1), max(bottom, y + 1)
    return left, top, right, bottom


def case_wayland_units(s):
    s.on_weston()
    case_units(s, by_click=False)


def peer_refused(name, uid):
    """Whether the program closes a connection to its abstract socket `name` made by a
    process of `uid` before answering the authentication it begins with."""
    import socket
    read, write = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(read)
        verdict = b"?"
        try:
            if uid != os.geteuid():
                os.setgid(uid)
                os.setuid(uid)
            c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            c.settimeout(DEADLINE)
            c.connect("\0" + name)
            c.sendall(b"\0AUTH EXTERNAL %s\r\n" % str(uid).encode().hex().encode())
            verdict = b"r" if c.recv(64) == b"" else b"a"
        except (ConnectionResetError, BrokenPipeError):
            verdict = b"r"
        except Exception:
            pass
        os.write(write, verdict)
        os._exit(0)
    os.close(write)
    deadline = time.monotonic() + DEADLINE
    while True:
        # The program must run to accept: wait without blocking its loop's partner (us).
        pump()
        pid, _ = os.waitpid(child, os.WNOHANG)
        if pid or time.monotonic() > deadline:
            break
        time.sleep(0.01)
    verdict = os.read(read, 1)
    os.close(read)
    if verdict not in (b"r", b"a"):
        fail("the peer of uid %d could not ask (%r)" % (uid, verdict))
    return verdict == b"r"


def case_hostile_bus(s):
    import signal
    s.set_enabled(True)
    a11y = a11y_bus(s)
    # The registry stopped: the program starts, joins as far as it can, and answers.
    ask(a11y, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "Registry", "GetRegisteredEvents")
    registry = pid_of_name(s, a11y, "org.a11y.atspi.Registry")
    os.kill(registry, signal.SIGSTOP)
    try:
        s.start()
        ours = wait_for(lambda: name_of_pid(s, a11y, s.proc.pid), "the program on the accessibility bus")
        root = "/org/a11y/atspi/accessible/root"
        kids = wait_for(lambda: ask(a11y, ours, root, "Accessible", "GetChildren")[0], "the frame, asked directly")
        frame = kids[0][1]
    finally:
        os.kill(registry, signal.SIGCONT)
    # A flood of calls, sent without waiting: every one answered, in order, and the
    # program still itself.
    from gi.repository import Gio
    answered = []
    for i in range(3000):
        a11y.call(ours, frame, "org.a11y.atspi.Accessible", "GetChildren", None, None, 0, 20000, None,
                  lambda c, r, _: answered.append(c.call_finish(r)), None)
    wait_for(lambda: len(answered) == 3000, "3000 answers")
    # Calls for an object that has just gone: answered as unknown.
    about = find(find(frame_of(wait_for(our_app, "Tavrinel on the desktop")), "menu", "System"), "menu item",
                 "About...")
    about.queryAction().doAction(0)
    dialog = wait_for(lambda: find(our_app(), "dialog"), "the About box")
    ok = find(dialog, "push button", "Ok")
    ok_path = ok.path
    ok.queryAction().doAction(0)
    wait_for(lambda: find(our_app(), "dialog") is None, "the About box gone")
    for iface, member, args in [("Accessible", "GetRole", None), ("Action", "DoAction", s.variant("(i)", (0,))),
                                ("Component", "GetExtents", s.variant("(u)", (0,)))]:
        try:
            ask(a11y, ours, ok_path, iface, member, args)
            fail("%s.%s answered for an object that is gone" % (iface, member))
        except Exception as e:
            if "UnknownObject" not in str(e) and "UnknownMethod" not in str(e):
                fail("%s.%s for a gone object: %s" % (iface, member, e))
    # The direct connection the clients are told of: a peer of another user is refused
    # before it can say a word, one of ours is answered.
    address = ask(a11y, ours, root, "Application", "GetApplicationBusAddress")[0]
    expect("the direct address's kind", address.startswith("unix:abstract="), True)
    for uid, refused in ((65534, True), (os.geteuid(), False)):
        expect("a peer of uid %d refused" % uid, peer_refused(address[len("unix:abstract="):], uid), refused)
    # The accessibility bus goes away: the program goes on without it.
    bus_pid = pid_of_name(s, a11y, "org.freedesktop.DBus")
    os.kill(bus_pid, signal.SIGKILL)
    subprocess.run(["xdotool", "windowsize", s.window, "400", "300"], check=True)
    wait_idle(s.proc.pid)
    if s.proc.poll() is not None:
        fail("the program ended with the accessibility bus: %r" % s.proc.stderr.read())


def orca_apps():
    """Whether Orca is on the accessibility desktop yet."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    return any(desktop.getChildAtIndex(i) is not None and desktop.getChildAtIndex(i).name == "orca"
               for i in range(desktop.childCount))


def case_orca(s):
    import signal
    if not shutil.which("orca"):
        skip("orca is not installed")
    s.set_enabled(True)
    log = os.path.join(s.runtime, "orca-debug.out")
    prefs = os.path.join(s.runtime, "orca-prefs")
    os.makedirs(prefs)
    env = dict(os.environ, HOME=s.runtime, XDG_CONFIG_HOME=os.path.join(s.runtime, "config"),
               XDG_DATA_HOME=os.path.join(s.runtime, "data"), GSETTINGS_BACKEND="memory")
    orca = subprocess.Popen(["orca", "--user-prefs", prefs, "--debug-file", log], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def settle():
        # Orca speaks only the newest of the focus changes it has not yet taken up: before
        # the next key, until the program and Orca have both gone quiet.
        wait_idle(s.proc.pid, 500)
        wait_idle(orca.pid, 2000)

    try:
        wait_for(orca_apps, "Orca on the desktop")
        s.start()
        app = wait_for(our_app, "Tavrinel on the desktop")
        frame = frame_of(app)
        line = find(frame, "text")
        settle()
        # The line after a resize.
        subprocess.run(["xdotool", "windowsize", s.window, "520", "410"], check=True)
        wait_for(lambda: "520" not in text_of(line) and text_of(line) != "" and
                 extents(line)[2] < 520, "the new line")
        resized = text_of(line)
        settle()
        # The menus with their check state: F10 selects Colors, Down opens it.
        subprocess.run(["xdotool", "key", "F10"], check=True)
        settle()
        subprocess.run(["xdotool", "key", "Down"], check=True)
        colors = find(find(frame, "menu bar"), "menu", "Colors")
        wait_for(lambda: "selected" in states(colors[0]), "Black on White selected")
        settle()
        subprocess.run(["xdotool", "key", "Escape", "Escape"], check=True)
        settle()
        # The dialog's controls.
        find(find(frame, "menu bar"), "menu item", "Units").queryAction().doAction(0)
        dialog = wait_for(lambda: find(our_app(), "dialog"), "the Units dialog")
        wait_for(lambda: any("focused" in states(c) for c in dialog), "a control of the dialog focused")
        settle()
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        settle()
        find(dialog, "push button", "Cancel").queryAction().doAction(0)
        wait_for(lambda: find(our_app(), "dialog") is None, "the dialog gone")
        settle()
    finally:
        # Orca writes its log in full only as it ends, which takes it some seconds.
        orca.send_signal(signal.SIGTERM)
        try:
            orca.wait(timeout=30)
        except subprocess.TimeoutExpired:
            orca.kill()
        pidfile = os.path.join(s.runtime, "speech-dispatcher", "pid", "speech-dispatcher.pid")
        if os.path.exists(pidfile):
            with open(pidfile) as f:
                try:
                    os.kill(int(f.read().strip()), signal.SIGTERM)
                except (ValueError, ProcessLookupError):
                    pass
    with open(log, errors="replace") as f:
        said = [l for l in f.read().splitlines() if "SPEECH OUTPUT" in l]
    spoken = "\n".join(said)
    if os.environ.get("TAVRINEL_SHOW_SPEECH"):
        print(spoken)
    # In the order things happened: the line after the resize, the menu item with its
    # check state, the dialog and its controls.
    at = 0
    for words in (resized, "Colors menu", "Black on White check menu item checked", "Tavrinel Units dialog",
                  "Pixels", "radio button", "Cancel push button"):
        found = spoken.find(words, at)
        if found < 0:
            fail("Orca did not say %r (after what it said before); it said:\n%s" % (words, spoken[-3000:]))
        at = found + len(words)


CASES = {
    "tree": case_tree,
    "resize": case_resize,
    "units_by_action": lambda s: case_units(s, by_click=False),
    "units_by_click": lambda s: case_units(s, by_click=True),
    "about": case_about,
    "check_mark": case_check_mark,
    "cache": case_cache,
    "joining": case_joining,
    "no_session_bus": case_no_session_bus,
    "hostile_bus": case_hostile_bus,
    "orca": case_orca,
    "wayland_tree": case_wayland_tree,
    "wayland_resize": case_wayland_resize,
    "wayland_units": case_wayland_units,
}


def main():
    program = sys.argv[1]
    if len(sys.argv) == 3:
        for tool in ("Xvfb", "xdotool", "dbus-run-session"):
            if not shutil.which(tool):
                skip("%s is not installed" % tool)
        if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
            skip("at-spi2-core is not installed")
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, sys.argv[0], program,
                                       "--session", sys.argv[2]])
    import importlib.util
    if importlib.util.find_spec("pyatspi") is None:
        skip("python3-pyatspi is not installed")
    s = Session(program)
    try:
        CASES[sys.argv[3]](s)
    finally:
        s.close()


if __name__ == "__main__":
    main()
