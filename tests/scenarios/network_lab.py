"""Network namespaces of the runner's own, joined by veth pairs, so that no launcher's
broadcast ever reaches the machine's own interfaces; and ipc-host-sim started in one."""

import os
import subprocess
import time

PREFIX = "olmas-"


def unavailable():
    """Why namespaces cannot be made here; empty when they can."""
    probe = f"{PREFIX}{os.getpid()}-check"
    try:
        made = subprocess.run(["ip", "netns", "add", probe], capture_output=True, text=True)
    except FileNotFoundError:
        return "network namespaces cannot be made here: ip (iproute2) is not installed"
    if made.returncode != 0:
        return "network namespaces cannot be made here (needs root): " + made.stderr.strip()
    subprocess.run(["ip", "netns", "delete", probe], capture_output=True)
    return ""


def remove_leftovers():
    """Namespaces of runners that died before they could remove them."""
    try:
        names = os.listdir("/run/netns")
    except OSError:
        return
    for name in names:
        if not name.startswith(PREFIX):
            continue
        owner = name[len(PREFIX):].split("-")[0]
        if owner.isdigit() and not os.path.exists(f"/proc/{owner}"):
            subprocess.run(["ip", "netns", "delete", name], capture_output=True)


class Lab:
    """A launcher's namespace with its loopback, and further namespaces each reached through
    one more interface of it: the launcher's end is 10.203.<n>.1, the far end 10.203.<n>.2."""

    serial = 0

    def __init__(self, role):
        Lab.serial += 1
        self.prefix = f"{PREFIX}{os.getpid()}-{Lab.serial}-"
        self.namespaces = []
        self.problems = []
        self.launcher = self.add(role)

    def ip(self, *args):
        done = subprocess.run(["ip", *args], capture_output=True, text=True)
        if done.returncode != 0:
            self.problems.append(f"ip {' '.join(args)}: {done.stderr.strip()}")

    def add(self, role):
        name = self.prefix + role
        self.ip("netns", "add", name)
        self.namespaces.append(name)
        self.ip("-n", name, "link", "set", "lo", "up")
        return name

    def reach(self, role):
        """A namespace behind the launcher's next interface; returns it and its address."""
        number = len(self.namespaces)
        far = self.add(role)
        near_end, far_end = f"va{number}", f"vb{number}"
        self.ip("-n", self.launcher, "link", "add", near_end, "type", "veth", "peer", "name",
                far_end, "netns", far)
        self.ip("-n", self.launcher, "addr", "add", f"10.203.{number}.1/24", "dev", near_end)
        self.ip("-n", far, "addr", "add", f"10.203.{number}.2/24", "dev", far_end)
        self.ip("-n", self.launcher, "link", "set", near_end, "up")
        self.ip("-n", far, "link", "set", far_end, "up")
        # The kernel reports a link as running a little after it is set up, later on a busy
        # machine; a search lists only running interfaces.
        for namespace, end in ((self.launcher, near_end), (far, far_end)):
            if not self.await_running(namespace, end):
                self.problems.append(f"{end} in {namespace} is not running")
        return far, f"10.203.{number}.2"

    @staticmethod
    def await_running(namespace, end):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            shown = subprocess.run(["ip", "-n", namespace, "-o", "link", "show", "dev", end],
                                   capture_output=True, text=True)
            if "state UP" in shown.stdout:
                return True
            time.sleep(0.02)
        return False

    def remove(self):
        for name in self.namespaces:
            subprocess.run(["ip", "netns", "delete", name], capture_output=True)


def inside(namespace, argv):
    return ["ip", "netns", "exec", namespace, *argv] if namespace else list(argv)


class HostSim:
    """ipc-host-sim running until stopped; its log is read for what it received."""

    def __init__(self, program, namespace, options, log_path):
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(inside(namespace, [program, *options]),
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        self.port = None
        ready = "udp: listening" if "--udp" in options else "listening on"
        for _ in range(600):
            text = self.text()
            if ready in text:
                for line in text.split("\n"):
                    if "] listening on " in line:
                        self.port = int(line.rsplit(":", 1)[1])
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError(f"ipc-host-sim did not start: {self.text()}")

    def text(self):
        with open(self.log_path, "rb") as log:
            return log.read().decode("utf-8", errors="replace")

    def count(self, fragment):
        return self.text().count(fragment)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
