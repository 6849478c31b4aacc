#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Saves a picture of KWin's whole workspace as a PNG: KWin writes the
# pixels into a pipe that it is handed (org.kde.KWin.ScreenShot2) and says
# their size and layout in its reply. Usage: kwin-screenshot.py PATH
import os
import sys
import threading

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gio, GLib, GdkPixbuf  # noqa: E402


def main(path):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    readable, writable = os.pipe()
    chunks = []

    def drain():
        with os.fdopen(readable, "rb") as pipe:
            while True:
                chunk = pipe.read(1 << 16)
                if not chunk:
                    return
                chunks.append(chunk)

    reader = threading.Thread(target=drain)
    reader.start()
    fds = Gio.UnixFDList.new()
    fds.append(writable)
    os.close(writable)
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({}, 0)), GLib.VariantType("(a{sv})"),
        Gio.DBusCallFlags.NONE, 10000, fds, None)
    # KWin closes its end once it has written the picture.
    del fds
    reader.join()
    results = reply.unpack()[0]
    width, height, stride = results["width"], results["height"], results["stride"]
    data = b"".join(chunks)
    # QImage::Format_ARGB32_Premultiplied or _RGB32: little-endian BGRA.
    rgba = bytearray(width * height * 4)
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        out = rgba[y * width * 4:(y + 1) * width * 4]
        out[0::4], out[1::4], out[2::4], out[3::4] = row[2::4], row[1::4], row[0::4], row[3::4]
        rgba[y * width * 4:(y + 1) * width * 4] = out
    picture = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(bytes(rgba)),
                                               GdkPixbuf.Colorspace.RGB, True, 8,
                                               width, height, width * 4)
    picture.savev(path, "png", [], [])


if __name__ == "__main__":
    main(sys.argv[1])
