"""The Windows launcher's computer: a Wine prefix, its registry in both views and its WMI.
Every Wine process runs in the namespace of the current session, since the Wine server owns
the sockets: moving to another namespace ends the session first."""

import os
import shutil
import subprocess

import outcome
from network_lab import inside

PRODUCT_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Morvelia\OLMA\System"
UNINSTALL_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
# Wine's WMI answers with the Windows version Wine plays for a program; a version it rejects
# is set for the launcher alone.
PLAYED_VERSION_KEY = r"HKEY_CURRENT_USER\Software\Wine\AppDefaults\olma-setup.exe"
PLAYED_VERSIONS = {"accepted": None, "rejected": "winxp"}
# The shipped launcher is 32-bit: its own view is the 32-bit one, the other the 64-bit one.
VIEW_SWITCHES = {"own": "/reg:32", "other": "/reg:64"}
FULL_DRIVE = "n:"


class WineMachine:
    name = "windows"
    sep = "\\"
    opener = "opener.exe"
    views = ("own", "other")

    def __init__(self, build, prefix, work):
        self.launcher = os.path.join(build, "olma-setup.exe")
        self.recorder = os.path.join(build, "record-call.exe")
        self.prefix = prefix
        self.work = work
        self.namespace = None
        self.session_namespace = None
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.env.update({
            "WINEPREFIX": prefix,
            "WINEDEBUG": "-all",
            # Names beyond ASCII reach Wine's command lines by the locale.
            "LC_ALL": "C.UTF-8",
            "WINEDLLOVERRIDES": "winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d",
        })
        self.uninstall_names = set()
        self.temp = None

    # The session.
    def use_namespace(self, namespace):
        """Later Wine processes run in this namespace; a session elsewhere ends first."""
        if self.session_namespace is not None and self.session_namespace != namespace:
            self.end_session()
        self.namespace = namespace

    def end_session(self):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True)
        self.session_namespace = None

    def wine(self, *args, cwd=None, check=False):
        self.session_namespace = self.namespace
        done = subprocess.run(inside(self.namespace, ["wine", *args]), env=self.env, cwd=cwd,
                              capture_output=True, timeout=300)
        if check and done.returncode != 0:
            raise RuntimeError(f"wine {' '.join(args)}: {outcome.decoded(done.stderr)}")
        return done

    def set_up(self):
        if not os.path.exists(os.path.join(self.prefix, "system.reg")):
            self.wine("wineboot", "--init")
        temp = outcome.decoded(self.wine("cmd", "/c", "echo %TEMP%", check=True).stdout).strip()
        self.temp = outcome.decoded(self.wine("winepath", "-u", temp, check=True).stdout).strip()
        # Documents open with the recording program, never with a viewer of this machine.
        shutil.copy(self.recorder, os.path.join(self.work, self.opener))
        opener = self.native(os.path.join(self.work, self.opener))
        self.import_reg(self.work, "own", [
            (r"HKEY_CLASSES_ROOT\.pdf", {"": "olmascenario.pdf"}),
            (r"HKEY_CLASSES_ROOT\olmascenario.pdf\shell\open\command",
             {"": f'"{opener}" "%1"'}),
        ])
        os.symlink("/proc", os.path.join(self.prefix, "dosdevices", FULL_DRIVE))

    def finish(self):
        self.run_batch(self.work, self.forget_lines())
        self.end_session()
        drive = os.path.join(self.prefix, "dosdevices", FULL_DRIVE)
        if os.path.islink(drive):
            os.remove(drive)

    # Paths and the computer.
    def native(self, path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def full_disk_folder(self):
        # A drive on /proc, which has no free space at all.
        return FULL_DRIVE.upper() + "\\OLMA\\"

    def write_reg(self, folder, view, sections):
        path = os.path.join(folder, f"import-{view}.reg")
        with open(path, "wb") as file:
            file.write(outcome.UTF16_BOM + outcome.reg_text(sections).encode("utf-16-le"))
        return path

    def import_reg(self, folder, view, sections):
        path = self.write_reg(folder, view, sections)
        self.wine("reg", "import", self.native(path), VIEW_SWITCHES[view], check=True)

    def run_batch(self, folder, lines):
        """Registry work as one batch: one Wine process where each line would be one."""
        path = os.path.join(folder, "registry.bat")
        with open(path, "w", newline="\r\n") as batch:
            batch.write("@echo off\n" + "\n".join(lines) + "\nexit /b 0\n")
        self.wine("cmd", "/c", self.native(path), check=True)

    def forget_lines(self):
        """Deletions of what earlier scenarios may have written, in each view by its own
        switch: Wine's reg import deletes in the 32-bit view whatever view it is given."""
        keys = [r"HKLM\SOFTWARE\Morvelia"]
        keys += [f"{UNINSTALL_KEY}\\{name}" for name in sorted(self.uninstall_names)]
        lines = [f'reg delete "{key}" /f {VIEW_SWITCHES[view]} >nul 2>&1'
                 for key in keys for view in self.views]
        lines.append(f'reg delete "{PLAYED_VERSION_KEY}" /f >nul 2>&1')
        return lines

    def prepare(self, place, values, uninstall, system, raw_lines=()):
        if raw_lines:
            raise ValueError("a Wine registry takes no lines that its editor would not write")
        lines = self.forget_lines()
        for view in self.views:
            sections = []
            if view == "own":
                sections.append((PRODUCT_KEY, values))
                if PLAYED_VERSIONS[system]:
                    sections.append((PLAYED_VERSION_KEY, {"Version": PLAYED_VERSIONS[system]}))
            for entry in uninstall:
                if entry["view"] == view:
                    sections.append((f"{UNINSTALL_KEY}\\{entry['name']}",
                                     {"UninstallString": entry["uninstaller"]}))
            if sections:
                path = self.write_reg(place.root, view, sections)
                # Wine's cmd takes "||" after a program as a failure whatever it ended with.
                lines += [f'reg import "{self.native(path)}" {VIEW_SWITCHES[view]} >nul 2>&1',
                          "if errorlevel 1 exit /b 1"]
        self.run_batch(place.root, lines)
        self.uninstall_names |= {entry["name"] for entry in uninstall}
        for name in self.work_folders(place):
            shutil.rmtree(os.path.join(self.temp, name), ignore_errors=True)

    def start(self, place, args, env, namespace, out, err):
        self.session_namespace = namespace
        environment = dict(self.env)
        environment.update(env)
        return subprocess.Popen(inside(namespace, ["wine", place.launcher, *args]),
                                cwd=place.medium, env=environment, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err)

    def stopped_by_timeout(self):
        self.end_session()

    def read_keys(self, place, keys):
        """The values of each key below HKEY_LOCAL_MACHINE: {(view, key): values or None}."""
        found = {}
        for number, (view, key) in enumerate(keys):
            path = os.path.join(place.root, f"export-{number}.reg")
            done = self.wine("reg", "export", f"HKEY_LOCAL_MACHINE\\{key}", self.native(path),
                             VIEW_SWITCHES[view], "/y")
            found[(view, key)] = None
            if done.returncode == 0 and os.path.exists(path):
                with open(path, "rb") as export:
                    stored = outcome.parse_reg_text(outcome.decoded(export.read()))
                found[(view, key)] = stored.get(f"HKEY_LOCAL_MACHINE\\{key}", {})
        return found

    def work_folders(self, place):
        return [name for name in os.listdir(self.temp) if name.startswith("olma-setup.")]
