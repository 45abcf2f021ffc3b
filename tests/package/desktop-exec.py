#!/usr/bin/python3
"""Runs the program a desktop entry's Exec line names, read as GLib reads it: the key file's
string value, then its field codes (%% is a %; the others stand for nothing here), then its
quoting (g_shell_parse_argv).
Usage: desktop-exec.py FILE"""
import os
import sys

from gi.repository import GLib

keys = GLib.KeyFile()
keys.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
line = keys.get_string("Desktop Entry", "Exec")
expanded, at = "", 0
while at < len(line):
    if line[at] == "%":
        expanded += "%" if line[at + 1 : at + 2] == "%" else ""
        at += 2
    else:
        expanded += line[at]
        at += 1
ok, argv = GLib.shell_parse_argv(expanded)
os.execv(argv[0], argv)
