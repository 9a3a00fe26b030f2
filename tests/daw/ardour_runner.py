"""Runs Ardour 7's headless Lua session tool in a private home, one step per process.

Ardour 7.3 crashes now and then in its own code around a headless export, in the
export itself or when the session is torn down after it, also with no plug-in of ours
loaded. Each step therefore runs in a process of its own under gdb: a step that dies of a signal with
none of our plug-in's code on the crashing thread's stack is run again from the
session as it was before the step, and every such retry is recorded. Any other
failure, a crash with our code on the stack included, ends the test at once, and so
does a step that does not finish in time (a frozen Ardour).
"""

import os
import re
import shutil
import signal
import subprocess
import time
from pathlib import Path

ARDOUR_LUA = "ardour7-lua"
VST3_SCANNER = Path("/usr/lib/ardour7/ardour-vst3-scanner")
OUR_CODE = "Tavelin-Hollowtap"  # part of the name of every code file the plug-in ships
ATTEMPTS = 10  # per step; Ardour's own crashes hit up to half the exports on a loaded machine
STEP_TIMEOUT = 90  # s; a step takes a few seconds, so a step still running is frozen

GDB_COMMANDS = [
    "set pagination off",
    "set confirm off",
    "set print thread-events off",
    "set print inferior-events off",
    "set disable-randomization off",
    # Signals Ardour and its libraries use in normal operation.
    "handle SIGPIPE SIGUSR1 SIGUSR2 SIG32 SIG33 SIG34 SIG35 nostop noprint pass",
    "run",
    "bt 40",
]


class StepFailed(Exception):
    def __init__(self, message, log):
        super().__init__(f"{message} (log: {log})")


class Ardour:
    def __init__(self, work, export_formats):
        self.home = work / "home"
        self.logs = work / "logs"
        self.retries = []  # one line per step run again after a crash inside Ardour
        self._count = 0
        self.lua = shutil.which(ARDOUR_LUA)
        if not self.lua or not shutil.which("gdb"):
            raise RuntimeError(f"the Ardour test needs {ARDOUR_LUA} (Debian's ardour) and gdb: run scripts/setup.sh")
        self.logs.mkdir(parents=True)
        # Ardour's configuration, caches and plug-in folders all live in the private
        # home; the user's are never read or written.
        self.env = dict(
            os.environ,
            HOME=str(self.home),
            XDG_CONFIG_HOME=str(self.home / ".config"),
            XDG_CACHE_HOME=str(self.home / ".cache"),
            XDG_DATA_HOME=str(self.home / ".local/share"),
            LV2_PATH=str(self.home / ".lv2"),
            ARDOUR_EXPORT_FORMATS_PATH=str(export_formats),
        )
        for folder in (".config", ".cache", ".local/share", ".lv2", ".vst3"):
            (self.home / folder).mkdir(parents=True)

    def install(self, bundle):
        """Copies a built LV2 or VST3 bundle into the private home, as a user installs it."""
        folder = self.home / (".vst3" if bundle.suffix == ".vst3" else ".lv2")
        copy = folder / bundle.name
        shutil.copytree(bundle, copy)
        if bundle.suffix == ".vst3":
            # Ardour trusts its scan of a VST3 only while the code file is strictly
            # older than the scan, counted in whole seconds.
            past = time.time() - 60
            for path in [copy, *copy.rglob("*")]:
                os.utime(path, (past, past))
            self._scan_vst3(copy)
        return copy

    def _scan_vst3(self, bundle):
        env = dict(self.env, LD_LIBRARY_PATH="/usr/lib/ardour7")
        scan = subprocess.run([VST3_SCANNER, "-f", bundle], env=env, capture_output=True, text=True)
        if scan.returncode != 0 or not list((self.home / ".cache/ardour7/vst").glob("*.v3i")):
            raise RuntimeError(f"Ardour's VST3 scanner did not accept {bundle}:\n{scan.stdout}{scan.stderr}")

    def run(self, label, script, arguments, session_dir=None, outputs=()):
        """Runs one Lua step; returns the lines its results file holds, split at tabs.

        arguments may name "{results}", replaced by the results file. outputs are files
        the step writes, removed before each attempt; the session folder is put back as
        it was before the step when an attempt is retried.
        """
        backup = None
        if session_dir is not None and session_dir.exists():
            backup = session_dir.with_name(session_dir.name + ".before-step")
            shutil.rmtree(backup, ignore_errors=True)
            shutil.copytree(session_dir, backup, symlinks=True)
        try:
            for attempt in range(1, ATTEMPTS + 1):
                if attempt > 1 and backup is not None:
                    shutil.rmtree(session_dir)
                    shutil.copytree(backup, session_dir, symlinks=True)
                for output in outputs:
                    Path(output).unlink(missing_ok=True)
                crash, results, log = self._attempt(label, attempt, script, arguments)
                if crash is None:
                    return results
                self.retries.append(f"{label}: attempt {attempt} died of {crash}")
            raise StepFailed(f"{label}: Ardour crashed in all {ATTEMPTS} attempts", log)
        finally:
            if backup is not None:
                shutil.rmtree(backup, ignore_errors=True)

    def _attempt(self, label, attempt, script, arguments):
        """Returns Ardour's own crash (None when the step finished), the results and the log."""
        self._count += 1
        stem = f"{self._count:02d}-{re.sub(r'[^A-Za-z0-9]+', '-', label)}-{attempt}"
        results_file = self.logs / f"{stem}.results"
        log = self.logs / f"{stem}.log"
        command = ["gdb", "-q", "-batch", "-nx"]
        for line in GDB_COMMANDS:
            command += ["-ex", line]
        # gdb follows the wrapper's exec into Ardour's session tool.
        command += ["--args", "/bin/sh", self.lua, script]
        command += [str(a).replace("{results}", str(results_file)) for a in arguments]
        with open(log, "w") as out:
            process = subprocess.Popen(command, env=self.env, stdout=out, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, start_new_session=True)
            try:
                process.wait(timeout=STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                _kill_session(process.pid)
                process.wait()
                raise StepFailed(f"{label}: Ardour did not finish within {STEP_TIMEOUT} s (frozen); "
                                 f"last steps reported: {_read_results(results_file)[-2:]}", log)
        results = _read_results(results_file)
        text = log.read_text(errors="replace")
        crash = re.search(r"received signal (SIG\w+)", text)
        if crash:
            stack = [line for line in text[crash.end():].splitlines() if line.startswith("#")]
            if any(OUR_CODE in line for line in stack):
                raise StepFailed(f"{label}: {crash.group(1)} with the plug-in's code on the stack", log)
            return f"{crash.group(1)} in {_first_ardour_frame(stack)}", results, log
        if ["done"] not in results:
            raise StepFailed(f"{label}: the Lua step stopped early: {_lua_error(text)}", log)
        return None, results, log


def _read_results(path):
    if not path.exists():
        return []
    return [line.split("\t") for line in path.read_text().splitlines()]


def _first_ardour_frame(stack):
    for line in stack:
        match = re.search(r" in ((?:ARDOUR|PBD|ArdourZita|Temporal|AudioGrapher)::[^(]*)", line)
        if match:
            return match.group(1)
    return "Ardour (no symbol)"


def _lua_error(text):
    """Lua's error message, else the log's last line (gdb's own, when it could not start Ardour)."""
    lines = [line for line in text.splitlines() if line.strip()]
    errors = [line for line in lines if line.startswith("Error:")]
    return errors[-1] if errors else (lines[-1] if lines else "the log is empty")


def _kill_session(session_id):
    """Kills gdb and Ardour: gdb puts its inferior in a process group of its own."""
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session_id:  # session ID, the sixth field of the stat line
            try:
                os.kill(int(stat.parent.name), signal.SIGKILL)
            except ProcessLookupError:
                pass
