#!/usr/bin/python3
# The reference for bench/access/run: a GTK 3 window doing what tavrinel does, a menu
# bar (a menu "Colors" of two check items, an item "Units") above a label that writes
# the window's size, written anew at each change of size.
#
#   gtk_label.py            that alone
#   gtk_label.py system     with a menu "System" first in the bar, of the items of
#                           tavrinel's system menu (separators included), so that its
#                           tree holds the objects tavrinel's does (and its layout box)
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window(title="Reference")
window.set_default_size(600, 450)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
bar = Gtk.MenuBar()
if sys.argv[1:] == ["system"]:
    system = Gtk.MenuItem(label="System")
    items = Gtk.Menu()
    for name in ("Restore", "Move", "Size", "Minimize", "Maximize", None, "Close", None, "About..."):
        items.append(Gtk.MenuItem(label=name) if name else Gtk.SeparatorMenuItem())
    system.set_submenu(items)
    bar.append(system)
colors = Gtk.MenuItem(label="Colors")
menu = Gtk.Menu()
for name in ("Black on White", "White on Black"):
    menu.append(Gtk.CheckMenuItem(label=name))
colors.set_submenu(menu)
bar.append(colors)
bar.append(Gtk.MenuItem(label="Units"))
label = Gtk.Label(label="")
box.pack_start(bar, False, False, 0)
box.pack_start(label, True, True, 0)
window.add(box)


def sized(widget, allocation):
    text = "%d pixels by %d pixels" % (allocation.width, allocation.height)
    if label.get_text() != text:
        label.set_text(text)


label.connect("size-allocate", sized)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
