#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A GTK 3 program that the Wayland tests end: one window, a line on standard
# output for each thing that happens to it, and a SIGTERM that it notes and
# ignores. Lines: "ready" once its window is shown, "term" on SIGTERM,
# "close" on a close request, after which it exits with 40.
import os
import signal

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

CLOSED_ON_REQUEST = 40


def say(line):
    print(line, flush=True)


def on_term():
    say("term")
    return GLib.SOURCE_CONTINUE


def on_delete(*_):
    say("close")
    os._exit(CLOSED_ON_REQUEST)


GLib.set_prgname("vellmark-test-gtk-client")
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, on_term)
window = Gtk.Window(title="GTK client")
window.set_default_size(320, 120)
window.add(Gtk.Label(label="Unsaved work"))
window.connect("delete-event", on_delete)
window.show_all()
GLib.idle_add(lambda: say("ready") and False)
Gtk.main()
