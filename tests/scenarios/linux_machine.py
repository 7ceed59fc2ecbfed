"""The Linux launcher's computer: a machine folder with HKLM.reg (one registry view, as 32-bit
Windows keeps it) and system.json, a temporary folder of the scenario's own, and a document
opener on the PATH that notes what it opened."""

import os
import subprocess

import outcome
from network_lab import inside

PRODUCT_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Morvelia\OLMA\System"
UNINSTALL_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"

# The system answers a machine folder gives in place of WMI.
SYSTEMS = {
    "accepted": "Microsoft Windows 10 Pro",
    "rejected": "Microsoft Windows XP Professional",
}

RECORDER = """#!/bin/sh
# Notes how it was called, one line a call, arguments apart; waits while asked to.
{ printf '%s' "${0##*/}"; for arg in "$@"; do printf '\\037%s' "$arg"; done; echo; } \\
  >> "$OLMA_CALL_RECORD"
if [ -n "$OLMA_CALL_HOLD" ]; then
  while [ ! -e "$OLMA_CALL_HOLD" ]; do sleep 0.05; done
fi
exit "${OLMA_CALL_EXIT:-0}"
"""


class LinuxMachine:
    name = "linux"
    sep = "/"
    opener = "xdg-open"

    def __init__(self, build, work):
        self.launcher = os.path.join(build, "olma-setup")
        self.recorder = os.path.join(work, "record-call")
        with open(self.recorder, "w") as script:
            script.write(RECORDER)
        os.chmod(self.recorder, 0o755)
        self.bin = os.path.join(work, "bin")
        os.makedirs(self.bin)
        os.symlink(self.recorder, os.path.join(self.bin, self.opener))

    def set_up(self):
        pass

    def use_namespace(self, namespace):
        pass

    def native(self, path):
        return path

    def full_disk_folder(self):
        # /proc has no free space at all.
        return "/proc/olma"

    def prepare(self, place, values, uninstall, system, raw_lines=()):
        place.machine = os.path.join(place.root, "machine")
        # A blank in the temporary folder's name, as in many a user's.
        place.temp = os.path.join(place.root, "user temp")
        os.makedirs(place.machine)
        os.makedirs(place.temp)
        # Lines that no registry editor would write follow the product key's values.
        text = outcome.reg_text([(PRODUCT_KEY, values)]).rstrip("\r\n") + "\r\n"
        text += "".join(line + "\r\n" for line in raw_lines) + "\r\n"
        for entry in uninstall:
            text += outcome.reg_text([(f"{UNINSTALL_KEY}\\{entry['name']}",
                                       {"UninstallString": entry["uninstaller"]})]).split(
                                           "\r\n", 2)[2]
        with open(os.path.join(place.machine, "HKLM.reg"), "w", encoding="utf-8") as store:
            store.write(text)
        caption = SYSTEMS[system]
        with open(os.path.join(place.machine, "system.json"), "w") as answers:
            answers.write('{"Win32_OperatingSystem": [{"Caption": "%s", '
                          '"OSArchitecture": "64-Bit", "OSLanguage": 1031}]}' % caption)

    def start(self, place, args, env, namespace, out, err):
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        environment.pop("WAYLAND_DISPLAY", None)
        environment.update(env)
        environment["TMPDIR"] = place.temp
        environment["PATH"] = self.bin + os.pathsep + environment.get("PATH", "")
        argv = [place.launcher, "--machine", place.machine, *args]
        return subprocess.Popen(inside(namespace, argv), cwd=place.medium, env=environment,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=err)

    def stopped_by_timeout(self):
        pass

    def read_keys(self, place, keys):
        """The values of each key below HKEY_LOCAL_MACHINE: {(view, key): values or None}."""
        with open(os.path.join(place.machine, "HKLM.reg"), "rb") as store:
            stored = outcome.parse_reg_text(outcome.decoded(store.read()))
        return {(view, key): stored.get(f"HKEY_LOCAL_MACHINE\\{key}") for view, key in keys}

    def work_folders(self, place):
        return [name for name in os.listdir(place.temp) if name.startswith("olma-setup.")]

    def finish(self):
        pass
