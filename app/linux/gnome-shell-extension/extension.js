// SPDX-License-Identifier: MIT
// Offers Vellmark Process Manager what it needs of GNOME Shell to end a
// program politely: the windows of one process, and a close request for
// one of them, as its own close box would send. Nothing else.
//
// This is the form GNOME Shell 43 and 44 load. GNOME Shell 45 and later
// load extensions as ES modules: the same class as the default export of
// a subclass of Extension (resource:///org/gnome/shell/extensions/
// extension.js), Gio and Meta from 'gi://Gio' and 'gi://Meta', no init().
'use strict';

const { Gio, GLib, Meta } = imports.gi;

const BUS_NAME = 'org.vellmark.ProcMgr.Windows';
const OBJECT_PATH = '/org/vellmark/ProcMgr/Windows';
const INTERFACE_XML = `
<node>
  <interface name="org.vellmark.ProcMgr.Windows">
    <method name="WindowsOfProcess">
      <arg type="u" name="pid" direction="in"/>
      <arg type="a(ubb)" name="windows" direction="out"/>
    </method>
    <method name="CloseWindow">
      <arg type="u" name="window" direction="in"/>
      <arg type="u" name="time" direction="in"/>
    </method>
  </interface>
</node>`;
const INVALID_ARGS = 'org.freedesktop.DBus.Error.InvalidArgs';
const UNKNOWN_WINDOW = 'org.vellmark.ProcMgr.Windows.Error.UnknownWindow';
const LARGEST_PID = 0x7fffffff;

function listedWindows() {
    return global.get_window_actors()
        .map(actor => actor.get_meta_window())
        .filter(window => window !== null && !window.is_override_redirect());
}

// A dialog of another window: closing its owner is what asks the program.
function isDialogOfAnother(window) {
    return window.get_transient_for() !== null || window.is_attached_dialog() ||
        window.get_window_type() === Meta.WindowType.MODAL_DIALOG;
}

class WindowServices {
    // Each window of the process: its stable sequence, whether it is a
    // dialog of another window, whether it is a Wayland client's own.
    WindowsOfProcessAsync([pid], invocation) {
        if (pid < 1 || pid > LARGEST_PID) {
            invocation.return_dbus_error(INVALID_ARGS, `no process has the ID ${pid}`);
            return;
        }
        const windows = listedWindows()
            .filter(window => window.get_pid() === pid)
            .map(window => [
                window.get_stable_sequence(),
                isDialogOfAnother(window),
                window.get_client_type() === Meta.WindowClientType.WAYLAND,
            ]);
        invocation.return_value(new GLib.Variant('(a(ubb))', [windows]));
    }

    // Asks the window to close; time 0 stands for the shell's current time.
    CloseWindowAsync([sequence, time], invocation) {
        const window = listedWindows().find(each => each.get_stable_sequence() === sequence);
        if (sequence === 0 || window === undefined) {
            invocation.return_dbus_error(UNKNOWN_WINDOW, `no window has the number ${sequence}`);
            return;
        }
        window.delete(time !== 0 ? time : global.get_current_time());
        invocation.return_value(null);
    }
}

class Extension {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, new WindowServices());
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._nameId);
        this._exported.unexport();
        this._exported = null;
    }
}

function init() {
    return new Extension();
}
