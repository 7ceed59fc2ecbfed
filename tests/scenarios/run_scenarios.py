#!/usr/bin/env python3
"""Runs the scenarios of scenarios.toml against one platform's built launcher:
  run_scenarios.py linux --build build
  run_scenarios.py windows --build build-win --tools build --prefix build-win/wine-prefix
Each scenario gets a medium, a computer (registry, system answers, uninstall entries), an
IPC host or none, runs the launcher once and checks what came of it. Prints one line per
scenario and a summary line; exits 1 when a scenario failed."""

import argparse
import concurrent.futures
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import tomllib

import network_lab
import outcome
import scenario_table
from linux_machine import LinuxMachine
from wine_machine import WineMachine

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_TIMEOUT_S = 240
LAB_HOST_PORT = "2345"
# The log of {log}: a blank, "&", an umlaut and a letter outside every ANSI code page.
LOG_NAME = "Protokoll ä & Ω.log"


class Place:
    """The folders of one scenario's run."""

    def __init__(self, root):
        self.root = root
        self.medium = None
        self.launcher = None
        self.machine = None
        self.temp = None


def closed_port():
    """A loopback port where nothing listens."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def read(path):
    try:
        with open(path, "rb") as file:
            return outcome.decoded(file.read())
    except FileNotFoundError:
        return ""


class Runner:
    def __init__(self, platform, tools, work, base_namespace, lab_reason):
        self.platform = platform
        self.tools = tools
        self.work = work
        self.base_namespace = base_namespace
        self.lab_reason = lab_reason
        self.serial = 0
        self.lock = threading.Lock()

    def skip_reason(self, scenario):
        if "skip" in scenario:
            return scenario["skip"]
        if "search" in scenario and self.lab_reason:
            return self.lab_reason
        return ""

    def place_for(self):
        with self.lock:
            self.serial += 1
            root = os.path.join(self.work, f"{self.serial:03d}")
        os.makedirs(root)
        return Place(root)

    def pack(self, medium, kind):
        if kind == "none":
            return
        data = os.path.join(medium, "Data.dat")
        subprocess.run([os.path.join(self.tools, "olma-pack"), "create", "--product", "OLMA 5",
                        "--version", "5.3 Rev 4435", self.platform.recorder, data],
                       check=True, capture_output=True)
        if kind == "damaged":
            # A bit of the last chunk: the length checked at every pass still fits, the
            # hand-off finds the damage while it unpacks.
            with open(data, "r+b") as file:
                file.seek(-20, os.SEEK_END)
                byte = file.read(1)
                file.seek(-20, os.SEEK_END)
                file.write(bytes([byte[0] ^ 1]))

    def make_medium(self, place, scenario):
        """The start folder with the launcher, Data.dat, files and programs; the words that
        name its places in texts."""
        platform = self.platform
        medium = scenario.get("medium", {})
        place.medium = os.path.join(place.root, medium.get("folder", "medium"))
        os.makedirs(place.medium)
        # The launcher runs from its medium: the package list lies beside it.
        place.launcher = os.path.join(place.medium, os.path.basename(platform.launcher))
        try:
            os.link(platform.launcher, place.launcher)
        except OSError:
            shutil.copy(platform.launcher, place.launcher)
        self.pack(place.medium, medium.get("package", "record"))
        for name in medium.get("programs", []):
            shutil.copy(platform.recorder, os.path.join(place.medium, name))
        return {
            "{medium}": platform.native(place.medium),
            "{sep}": platform.sep,
            "{log}": platform.native(os.path.join(place.root, LOG_NAME)),
        }

    def make_network(self, place, scenario, hosts):
        """The namespace the launcher runs in, a lab of its own for a search, and the hosts;
        returns the namespace, the lab (or None) and the values naming the host."""
        namespace = self.base_namespace
        values = {"IP": "127.0.0.1", "Port": str(closed_port())}
        lab = None
        if "search" in scenario:
            search = scenario["search"]
            lab = network_lab.Lab("l")
            namespace = lab.launcher
            values = {"IP": search.get("name", "IPC1")}
            if "port" in search:
                values["Port"] = search["port"]
            for role in search.get("networks", ["host"]):
                far, address = lab.reach(role)
                if role == "host":
                    hosts.append(network_lab.HostSim(
                        os.path.join(self.tools, "ipc-host-sim"), far,
                        ["--udp", "--address", address, "--port", LAB_HOST_PORT,
                         "--exit-after", "300", *search.get("host_options", [])],
                        os.path.join(place.root, f"host{len(hosts)}.log")))
        if "host" in scenario:
            host = scenario["host"]
            options = ["--port", "0", "--status", host.get("status", "0x400")]
            if "fault" in host:
                options += ["--fault", host["fault"]]
            hosts.append(network_lab.HostSim(os.path.join(self.tools, "ipc-host-sim"),
                                             namespace, options + host.get("options", []),
                                             os.path.join(place.root, "host.log")))
            values["Port"] = str(hosts[-1].port)
        return namespace, lab, values

    def make_computer(self, place, scenario, values, filled):
        """The registry, the system answers and the installed older revisions; returns the
        uninstall entries made."""
        platform = self.platform
        machine = scenario.get("machine", {})
        if machine.get("full_disk"):
            values["Prog_Path"] = platform.full_disk_folder()
        values.update({k: filled(v) if isinstance(v, str) else v
                       for k, v in machine.get("values", {}).items()})
        uninstall = []
        for entry in machine.get("uninstall", []):
            folder = os.path.join(place.root, "installed", entry["name"])
            os.makedirs(folder)
            for file in ("unins000.exe", "unins000.ini"):
                open(os.path.join(folder, file), "w").close()
            uninstall.append({**entry, "view": entry.get("view", "own"), "folder": folder,
                              "uninstaller": platform.native(folder) + platform.sep +
                              "unins000.exe"})
        platform.prepare(place, values, uninstall, machine.get("system", "accepted"),
                         machine.get("raw_lines", []))
        return uninstall

    def run(self, scenario):
        platform = self.platform
        place = self.place_for()
        hosts = []
        lab = None
        failures = []
        try:
            words = self.make_medium(place, scenario)
            namespace, lab, values = self.make_network(place, scenario, hosts)
            if lab is not None and lab.problems:
                return "failed", lab.problems
            platform.use_namespace(namespace)
            words["{host_port}"] = values.get("Port", "")

            def filled(text):
                for word, meaning in words.items():
                    text = text.replace(word, meaning)
                return text

            for name, text in scenario.get("medium", {}).get("files", {}).items():
                with open(os.path.join(place.medium, name), "w", encoding="utf-8") as file:
                    file.write(filled(text))
            uninstall = self.make_computer(place, scenario, values, filled)

            record = os.path.join(place.root, "calls.txt")
            env = {"OLMA_CALL_RECORD": platform.native(record)}
            env.update({k: filled(v) for k, v in scenario.get("env", {}).items()})
            args = [filled(option) for option in scenario.get("options", [])]
            for answer in scenario.get("answers", []):
                args += ["--answer", answer]

            if scenario.get("first_copy"):
                status, out, err = self.run_beside_first_copy(place, args, env, namespace,
                                                              record, scenario, failures)
            else:
                status, out, err = self.launch(place, args, env, namespace)
            failures += self.check(scenario, place, status, out, err, read(record), hosts,
                                   uninstall, filled)
            if failures:
                failures.append("standard error, its last lines:\n" +
                                "\n".join(err.rstrip("\n").split("\n")[-25:]))
            return ("failed" if failures else "passed"), failures
        finally:
            for host in hosts:
                host.stop()
            if lab is not None:
                # The Wine server leaves the lab's namespace before the namespace goes.
                platform.use_namespace(self.base_namespace)
                lab.remove()

    def run_beside_first_copy(self, place, args, env, namespace, record, scenario, failures):
        """A first launcher held in its setup program while this run's launcher starts."""
        hold = os.path.join(place.root, "release")
        with open(os.path.join(place.root, "first.out"), "wb") as first_out:
            first = self.platform.start(place, ["--ui", "none", "--unattended"],
                                        {**env, "OLMA_CALL_HOLD": self.platform.native(hold)},
                                        namespace, first_out, first_out)
            if not wait_for(lambda: read(record) != "", RUN_TIMEOUT_S):
                failures.append("the first copy never started its setup program")
            result = self.launch(place, args, env, namespace)
            open(hold, "w").close()
            try:
                first_status = first.wait(timeout=RUN_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                first.kill()
                first.wait()
                first_status = "no end"
        if first_status != scenario["expect"].get("first_status", 0):
            failures.append(f"the first copy ended with {first_status}")
        return result

    def launch(self, place, args, env, namespace):
        out_path = os.path.join(place.root, "out")
        err_path = os.path.join(place.root, "err")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            process = self.platform.start(place, args, env, namespace, out, err)
            try:
                status = process.wait(timeout=RUN_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                self.platform.stopped_by_timeout()
                status = f"no end within {RUN_TIMEOUT_S} s"
        return status, read(out_path), read(err_path)

    def check(self, scenario, place, status, out, err, record, hosts, uninstall, filled):
        platform = self.platform
        expect = scenario["expect"]
        failures = []

        def differs(what, wanted, got):
            if wanted != got:
                failures.append(f"{what}: expected {wanted!r}, got {got!r}")

        differs("exit status", expect["status"], status)
        for fragment in map(filled, expect.get("out", [])):
            if fragment not in out:
                failures.append(f"standard output lacks {fragment!r}:\n{out[-2000:]}")
        # In the order given: each after the one before.
        at = 0
        for fragment in map(filled, expect.get("err", [])):
            found = err.find(fragment, at)
            if found < 0:
                where = "" if fragment not in err else " after the fragment before it"
                failures.append(f"standard error lacks {fragment!r}{where}")
            else:
                at = found + len(fragment)
        for fragment in map(filled, expect.get("no_err", [])):
            if fragment in err:
                failures.append(f"standard error has {fragment!r}")
        if "err_lines" in expect:
            differs("lines of standard error", expect["err_lines"], err.count("\n"))
        for fragment, count in expect.get("counts", {}).items():
            differs(f"times standard error has {fragment!r}", count, err.count(filled(fragment)))
        if "boxes" in expect:
            differs("boxes", expect["boxes"], outcome.boxes_shown(err))
        if "log" in expect:
            log = read(os.path.join(place.root, LOG_NAME))
            for fragment in map(filled, expect["log"]):
                if fragment not in log:
                    failures.append(f"the log lacks {fragment!r}:\n{log[-1500:]}")

        calls, opened = [], []
        for line in filter(None, record.split("\n")):
            args = (line.split("\x1f") if platform.name == "linux"
                    else outcome.split_windows_command_line(line))
            if outcome.program_name(args[0]) == platform.opener:
                opened.append(" ".join(args[1:]))
            else:
                calls.append(outcome.call_text(args))
        if scenario.get("first_copy"):
            calls = calls[1:]
        differs("calls of the setup programs", expect.get("calls", []), calls)
        differs("documents opened", [filled(d) for d in expect.get("opened", [])], opened)

        for fragment in map(filled, expect.get("host_log", [])):
            if not any(fragment in host.text() for host in hosts):
                failures.append(f"no host's log has {fragment!r}")
        if "host_requests" in expect:
            differs("status requests the host received", expect["host_requests"],
                    sum(host.count("status request") for host in hosts))
        if "search" not in scenario and "trace: find:" in err:
            failures.append("the launcher searched by broadcast without a network of its own")
        left = platform.work_folders(place)
        if left:
            failures.append(f"work folders left in the temporary folder: {left}")

        keys = []
        if "values" in expect or "absent_values" in expect:
            keys.append(("own", r"SOFTWARE\Morvelia\OLMA\System"))
        uninstall_key = r"SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
        keys += [(entry["view"], f"{uninstall_key}\\{entry['name']}") for entry in uninstall]
        stored = platform.read_keys(place, keys) if keys else {}
        product = stored.get(("own", r"SOFTWARE\Morvelia\OLMA\System")) or {}
        for name, value in expect.get("values", {}).items():
            differs(f"registry value {name}", value, product.get(name))
        for name in expect.get("absent_values", []):
            if name in product:
                failures.append(f"registry value {name} is there: {product[name]!r}")
        for entry in uninstall:
            gone = entry.get("removed", False)
            key = stored[(entry["view"], f"{uninstall_key}\\{entry['name']}")]
            files = os.listdir(entry["folder"])
            if gone and (key is not None or files):
                failures.append(f"{entry['name']} ({entry['view']} view) stays: {files}")
            if not gone and (key is None or len(files) != 2):
                failures.append(f"{entry['name']} ({entry['view']} view) went: {files}")
        return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("platform", choices=scenario_table.PLATFORMS)
    parser.add_argument("--build", required=True, help="the folder of the launcher to run")
    parser.add_argument("--tools", help="the Linux build with olma-pack and ipc-host-sim "
                        "(default: --build)")
    parser.add_argument("--prefix", help="the Wine prefix (windows)")
    parser.add_argument("--only", default="", help="run the scenarios whose name has this")
    parser.add_argument("--jobs", type=int, default=1, help="scenarios at once (linux)")
    parser.add_argument("--keep", action="store_true", help="keep every scenario's folders")
    parser.add_argument("--table", default=os.path.join(HERE, "scenarios.toml"))
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    tools = os.path.abspath(options.tools or options.build)

    try:
        scenarios = scenario_table.load(options.table)
    except (ValueError, tomllib.TOMLDecodeError) as problem:
        print(f"{options.table}: {problem}")
        return 2
    required = os.environ.get("OLMA_REQUIRE_NETNS") == "1"
    lab_reason = network_lab.unavailable()
    base_namespace = None
    if not lab_reason:
        network_lab.remove_leftovers()
        base = network_lab.Lab("base")
        base_namespace = base.launcher

    work = tempfile.mkdtemp(prefix=f"olma-scenarios-{options.platform}.")
    if options.platform == "linux":
        platform = LinuxMachine(build, work)
        jobs = max(1, options.jobs)
    else:
        prefix = os.path.abspath(options.prefix or os.path.join(build, "wine-prefix"))
        platform = WineMachine(build, prefix, work)
        platform.use_namespace(base_namespace)
        jobs = 1
    runner = Runner(platform, tools, work, base_namespace, lab_reason)

    counts = {"passed": 0, "failed": 0, "skipped": 0}
    print_lock = threading.Lock()

    def one(scenario):
        scenario = scenario_table.for_platform(scenario, options.platform)
        reason = runner.skip_reason(scenario)
        started = time.monotonic()
        if reason and required and reason == lab_reason:
            verdict, notes = "failed", [f"{reason} (OLMA_REQUIRE_NETNS=1)"]
        elif reason:
            verdict, notes = "skipped", [reason]
        else:
            try:
                verdict, notes = runner.run(scenario)
            except Exception as problem:  # a scenario that cannot be set up fails alone
                verdict, notes = "failed", [f"{type(problem).__name__}: {problem}"]
        with print_lock:
            counts[verdict] += 1
            seconds = time.monotonic() - started
            if verdict == "passed":
                print(f"ok: {scenario['name']} ({seconds:.1f} s)", flush=True)
            elif verdict == "skipped":
                print(f"skipped on {options.platform}: {scenario['name']}: {notes[0]}",
                      flush=True)
            else:
                print(f"FAILED: {scenario['name']} ({seconds:.1f} s)")
                for note in notes:
                    print("  " + note.replace("\n", "\n    "))
                sys.stdout.flush()

    chosen = [s for s in scenarios if options.only in s["name"]]
    try:
        platform.set_up()
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            list(pool.map(one, chosen))
    finally:
        platform.use_namespace(base_namespace)
        platform.finish()
        if base_namespace:
            base.remove()
        if counts["failed"] == 0 and not options.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"the scenarios' folders stay in {work}")
    print(f"{options.platform}: {counts['passed']} passed, {counts['failed']} failed, "
          f"{counts['skipped']} skipped")
    return 1 if counts["failed"] or not chosen else 0


if __name__ == "__main__":
    sys.exit(main())
