#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""zorvi as a screen reader meets it: the real executable on a private Xvfb,
its accessible tree read over AT-SPI with pyatspi, keys sent with xdotool.

    /usr/bin/python3 tst_a11y.py ZORVI_EXECUTABLE [unittest arguments]

It runs itself again inside a private D-Bus session, which starts the
accessibility bus on demand, with a private runtime folder for the bus's
socket, so that runs side by side never share a bus.
"""

import ctypes
import os
import subprocess
import sys
import tempfile
import time
import unittest

IN_SESSION = "--in-private-session"
pyatspi = None  # imported once inside the private session

TIMEOUT = 20.0  # seconds for anything the program should do at once


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls probe until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = probe()
        except Exception:  # an object that went away while being read
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def start_xvfb():
    """Starts Xvfb on a display it picks itself, so parallel tests never clash."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
         "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb gave no display number")
    return server, ":" + number


class X11:
    """Sends the message with which a window manager asks a window to close."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 19)]  # as large as an XEvent

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open " + display)

    def close_window(self, window):
        event = self.ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = self.lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = self.lib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.lib.XFlush(self.display)

    def disconnect(self):
        # Before the server ends: Xlib ends a process that loses its server.
        if self.display:
            self.lib.XCloseDisplay(self.display)
            self.display = None


class ScreenReaderTest(unittest.TestCase):
    executable = None

    @classmethod
    def setUpClass(cls):
        cls.program = cls.x11 = cls.workdir = None
        cls.xvfb, display = start_xvfb()
        try:
            # The display is only for the programs this test starts: the
            # test's own AT-SPI library finds its bus through D-Bus, and holds
            # no connection to the X server that could break when it ends.
            cls.environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            cls.x11 = X11(display)
            cls.workdir = tempfile.TemporaryDirectory()  # holds no zorvi.txt
            cls.program = subprocess.Popen([cls.executable], cwd=cls.workdir.name,
                                           env=cls.environment)
            cls.app = wait_for("zorvi on the accessibility bus", cls.find_application)
            cls.frame = wait_for("the main window in the tree", lambda: cls.main_window(cls.app))
            cls.window = int(cls.xdotool("search", "--sync", "--onlyvisible", "--name",
                                         "^Form1$").split()[0])
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.program and cls.program.poll() is None:
            cls.program.kill()
            cls.program.wait()
        if cls.x11:
            cls.x11.disconnect()
        cls.xvfb.terminate()
        cls.xvfb.wait()
        if cls.workdir:
            cls.workdir.cleanup()

    @classmethod
    def xdotool(cls, *args):
        return subprocess.run(["xdotool", *args], env=cls.environment, check=True,
                              capture_output=True, text=True).stdout.strip()

    @classmethod
    def find_application(cls):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == cls.program.pid:
                return app
        return None

    @staticmethod
    def main_window(app):
        for child in app:
            if child.name == "Form1" and child.getState().contains(pyatspi.STATE_SHOWING):
                return child
        return None

    @staticmethod
    def descendants(node):
        for child in node:
            yield child
            yield from ScreenReaderTest.descendants(child)

    def controls(self):
        """What a reader meets below the main window, in reading order: every
        object but the fillers that only lay the window out."""
        return [node for node in self.descendants(self.frame)
                if node.getRole() != pyatspi.ROLE_FILLER]

    def control(self, role, name):
        for node in self.controls():
            if node.getRole() == role and node.name == name:
                return node
        self.fail(f"no {role} named {name!r}")

    def focused(self, node):
        return node.getState().contains(pyatspi.STATE_FOCUSED)

    def test_1_window_and_controls(self):
        # Roles, not their names: libatspi renames some (2.56 calls a push
        # button "button").
        self.assertEqual(self.frame.getRole(), pyatspi.ROLE_FRAME)
        self.assertEqual([child.getRole() for child in self.app], [pyatspi.ROLE_FRAME],
                         "the main window and no other")

        # The buttons and the view, in the order Tab visits them, and nothing
        # else: the view's hidden scroll bars are not there.
        kinds = [(node.getRole(), node.name) for node in self.controls()]
        self.assertEqual(kinds, [(pyatspi.ROLE_PUSH_BUTTON, "Read"), (pyatspi.ROLE_TEXT, "Lines"),
                                 (pyatspi.ROLE_PUSH_BUTTON, "Display")])
        for node in self.controls():
            with self.subTest(control=node.name):
                self.assertTrue(node.description, "a reader can say what it does")
                self.assertTrue(node.getState().contains(pyatspi.STATE_FOCUSABLE))
                self.assertTrue(node.getState().contains(pyatspi.STATE_SHOWING))
        descriptions = {node.description for node in self.controls()}
        self.assertEqual(len(descriptions), 3, "each control says something of its own")

        # The layers between the window and its controls are nameless and take
        # no focus, so a reader passes them by as layout only.
        for node in self.descendants(self.frame):
            if node.getRole() == pyatspi.ROLE_FILLER:
                self.assertEqual(node.name, "")
                self.assertFalse(node.getState().contains(pyatspi.STATE_FOCUSABLE))

        view = self.control(pyatspi.ROLE_TEXT, "Lines")
        self.assertTrue(view.getState().contains(pyatspi.STATE_EDITABLE))
        self.assertTrue(view.getState().contains(pyatspi.STATE_MULTI_LINE))
        self.assertEqual(view.queryText().characterCount, 0, "the view starts empty")

    def test_2_tab_moves_the_reported_focus(self):
        read = self.control(pyatspi.ROLE_PUSH_BUTTON, "Read")
        view = self.control(pyatspi.ROLE_TEXT, "Lines")
        display = self.control(pyatspi.ROLE_PUSH_BUTTON, "Display")
        self.xdotool("windowfocus", "--sync", str(self.window))
        wait_for("Read focused at start", lambda: self.focused(read))

        for key, expected in [("Tab", view), ("Tab", display), ("Tab", read),
                              ("shift+Tab", display), ("shift+Tab", view),
                              ("shift+Tab", read)]:
            with self.subTest(key=key, to=expected.name):
                self.xdotool("key", key)
                wait_for(f"{expected.name} focused", lambda: self.focused(expected))
                others = [node.name for node in self.controls()
                          if node != expected and self.focused(node)]
                self.assertEqual(others, [], "one control has the focus")

    def test_3_error_box_is_an_alert_with_its_message(self):
        read = self.control(pyatspi.ROLE_PUSH_BUTTON, "Read")
        self.xdotool("windowfocus", "--sync", str(self.window))
        wait_for("Read focused", lambda: self.focused(read))
        self.xdotool("key", "Return")  # reads zorvi.txt, which is missing

        def alert():
            for child in self.app:
                if child.getRole() == pyatspi.ROLE_ALERT and child.getState().contains(
                        pyatspi.STATE_SHOWING):
                    return child
            return None

        box = wait_for("the error box", alert)
        texts = [node.name for node in self.descendants(box)
                 if node.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_IMAGE) and node.name]
        # The stop icon is named, so the alert reads "zorvi. Error. File not found."
        self.assertEqual(texts, ["Error", "File not found."])
        ok = wait_for("a focused button in the box", lambda: next(
            (node for node in self.descendants(box)
             if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and self.focused(node)), None))
        self.assertEqual(ok.name, "OK")

        box_window = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^zorvi$")
        self.xdotool("windowfocus", "--sync", box_window.split()[0])
        self.xdotool("key", "Return")
        wait_for("the box gone", lambda: alert() is None)
        wait_for("Read focused again", lambda: self.focused(read))

    def test_4_closes_cleanly(self):
        self.x11.close_window(self.window)
        try:
            code = self.program.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.fail("zorvi did not end when its window was closed")
        self.assertEqual(code, 0)


def run_in_private_session(arguments):
    with tempfile.TemporaryDirectory() as runtime:
        environment = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        return subprocess.run(["dbus-run-session", "--", sys.executable, __file__, IN_SESSION,
                               *arguments], env=environment).returncode


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: tst_a11y.py ZORVI_EXECUTABLE [unittest arguments]")
    if sys.argv[1] != IN_SESSION:
        sys.exit(run_in_private_session(sys.argv[1:]))
    del sys.argv[1]
    os.environ.pop("DISPLAY", None)  # before the AT-SPI library looks for one
    import pyatspi  # noqa: E402,F811
    ScreenReaderTest.executable = sys.argv.pop(1)
    unittest.main(verbosity=2, warnings="ignore")
