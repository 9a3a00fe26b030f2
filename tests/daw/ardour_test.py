"""End-to-end test of the plug-in in a real DAW: Debian's Ardour 7, headless.

A 48 kHz session holds a bass track with the plug-in (LV2 or VST3) and a kick track
whose pre-fader send feeds the insert's sidechain. Ardour exports the bass, and the
export must equal `hollowtap render` of the same files and settings within one 24-bit
step, sample for sample. Each Ardour step runs in a process of its own (see
ardour_runner.py for how Ardour's own crashes are told apart and retried).

Usage: ardour_test.py --format lv2|vst3 --checks audio|programs|program-sound --bundle BUNDLE
                      --vst3-bundle VST3_BUNDLE --hollowtap HOLLOWTAP --work DIR
"""

import argparse
import math
import shutil
import sys
import time
from pathlib import Path

from ardour_runner import Ardour, StepFailed
from audio_compare import Outcome, compare, difference_in_steps, read
from hollowtap_reference import Hollowtap
from scene import write_scene
from session_import import import_tracks

HERE = Path(__file__).resolve().parent
SNAPSHOT = "hollowtap"
PROGRAMS = 6
# Values a producer might dial in, set from Lua and given to hollowtap with --set.
LUA_VALUES = (("threshold", -40), ("depth", 12), ("mode", 1))
# The program furthest from the defaults: full band, unfiltered detector, a deeper cut,
# longer hold and release.
PROGRAM_TO_EXPORT = 4
# DPF's LV2 wrapper shows the bypass as LV2's "Enabled" port, the other way round.
LV2_INVERTED = ("bypass",)


class TestSession:
    def __init__(self, args):
        self.format = args.format
        self.work = args.work
        self.exports = self.work / "exports"
        self.exports.mkdir(parents=True)
        self.ardour = Ardour(self.work, HERE / "export")
        self.ardour.install(args.bundle)
        (self.work / "audio").mkdir()
        self.scene = write_scene(self.work / "audio")
        self.hollowtap = Hollowtap(args.hollowtap, args.vst3_bundle, self.work / "reference")
        self.session = self.work / SNAPSHOT
        self._create_session()

    def _create_session(self):
        results = self.ardour.run(
            "create the session", HERE / "lua/create_session.lua",
            [self.session, SNAPSHOT, self.format.upper(), "{results}"])
        streams = dict(line for line in results if len(line) == 2)
        if streams != {"inputs": "4", "outputs": "2"}:
            raise RuntimeError(f"Ardour's insert has {streams}, not 4 inputs (main and sidechain) and 2 outputs")
        import_tracks(self.session, SNAPSHOT, self.scene)

    def steps(self, label, *steps, outputs=()):
        return self.ardour.run(label, HERE / "lua/session_steps.lua",
                               [self.session, SNAPSHOT, "{results}", *steps],
                               session_dir=self.session, outputs=outputs)

    def export(self, label, name, *steps):
        path = self.exports / f"{name}.wav"
        self.steps(label, *steps, f"export={self.exports / name}", outputs=[path])
        return path

    def reference(self, name, program=1, values=()):
        return self.hollowtap.render(name, self.scene["bass"], self.scene["kick"], program, values)

    def position(self, symbol):
        """Where Ardour lists the parameter among the plug-in's inputs."""
        return self.hollowtap.symbols.index(symbol)

    def host_value(self, symbol, value):
        return 1 - value if self.format == "lv2" and symbol in LV2_INVERTED else value

    def set_steps(self, values):
        return [f"set={self.position(symbol)}={self.host_value(symbol, value)}" for symbol, value in values]


def _values(results):
    """position -> (name Ardour shows, value)"""
    return {int(line[1]): (line[2], float(line[3])) for line in results if line[0] == "value"}


def _mismatched_values(test, reported, expected):
    """expected: symbol -> value. Returns the parameters whose reported value differs."""
    wrong = []
    for symbol, value in expected.items():
        name, got = reported.get(test.position(symbol), (symbol, None))
        want = test.host_value(symbol, float(value))
        if got is None or not math.isclose(got, want, rel_tol=1e-5, abs_tol=1e-4):
            wrong.append(f"{name} is {got}, not {want}")
    return wrong


def check_export_matches_render(test):
    reference, summary = test.reference("program-1")
    if summary["largest_reduction_db"] < 3:
        return Outcome(False, f"the scene hardly ducks ({summary['largest_reduction_db']} dB): nothing to prove")
    return compare(test.export("export the session", "program-1"), reference)


def check_unconnected_sidechain_ducks_nothing(test):
    exported = test.export("export with the sidechain unplugged", "unplugged", "unplug-sidechain")
    return compare(exported, test.scene["bass"])


def check_values_from_lua(test):
    reference, _ = test.reference("lua-values", values=LUA_VALUES)
    default_reference, _ = test.reference("program-1")
    if difference_in_steps(read(reference)[0], read(default_reference)[0]) < 1000:
        return Outcome(False, "the values chosen hardly change the sound: nothing to prove")
    return compare(test.export("export with values set from Lua", "lua-values", *test.set_steps(LUA_VALUES)),
                   reference)


def check_save_and_reload(test):
    before = test.exports / "lua-values.wav"
    if not before.exists():
        return Outcome(False, "needs the export of the values set from Lua, which did not happen")
    # A process cycle before saving: Ardour's VST3 host saves the processor's state,
    # which takes a new value only when it next processes audio.
    test.steps("set values and save", *test.set_steps(LUA_VALUES), "cycle", "save")
    path = test.exports / "reloaded.wav"
    results = test.steps("reload and export", "values", f"export={test.exports / 'reloaded'}", outputs=[path])
    wrong = _mismatched_values(test, _values(results), dict(LUA_VALUES))
    if wrong:
        return Outcome(False, "after the reload " + "; ".join(wrong))
    return compare(path, before, tolerance_steps=0)


def _values_after_each_program(results):
    """[(program name, loaded, the values reported after it)] in the order chosen."""
    programs = []
    for index, line in enumerate(results):
        if line[0] == "chosen":
            programs.append((line[1], line[2] == "true", index))
    ends = [start for _, _, start in programs[1:]] + [len(results)]
    return [(name, loaded, _values(results[start:end])) for (name, loaded, start), end in zip(programs, ends)]


def check_each_program_applies(test):
    summaries = [test.reference(f"program-{p}", p)[1] for p in range(1, PROGRAMS + 1)]
    steps = []
    for summary in summaries:
        steps += [f"program={summary['program']}", "values"]
    results = test.steps("choose each program", *steps)
    programs = _values_after_each_program(results)
    if len(programs) != PROGRAMS:
        return Outcome(False, f"Ardour reported {len(programs)} programs chosen, not {PROGRAMS}")
    problems = []
    for summary, (name, loaded, values) in zip(summaries, programs):
        wrong = _mismatched_values(test, values, summary["settings"]) if loaded else ["Ardour could not load it"]
        if wrong:
            problems.append(f"{name}: " + "; ".join(wrong))
    if problems:
        return Outcome(False, "; ".join(problems))
    return Outcome(True, f"each returned with its {len(summaries[0]['settings'])} values")


def check_chosen_program_sounds_as_hollowtap(test):
    reference, summary = test.reference(f"program-{PROGRAM_TO_EXPORT}", PROGRAM_TO_EXPORT)
    exported = test.export("export after choosing a program", f"program-{PROGRAM_TO_EXPORT}",
                           f"program={summary['program']}")
    return compare(exported, reference)


def check_chosen_program_survives_save_and_reload(test):
    reference, summary = test.reference(f"program-{PROGRAM_TO_EXPORT}", PROGRAM_TO_EXPORT)
    # A process cycle before saving, as for values set from Lua: the program reaches
    # the processor, whose state Ardour saves, with the next cycle.
    test.steps("choose a program and save", f"program={summary['program']}", "cycle", "save")
    path = test.exports / "program-reloaded.wav"
    test.steps("reload and export", f"export={test.exports / 'program-reloaded'}", outputs=[path])
    return compare(path, reference)


CHECKS = {
    "audio": [
        ("the export equals hollowtap render", check_export_matches_render),
        ("with the sidechain unconnected nothing is ducked", check_unconnected_sidechain_ducks_nothing),
        ("values set from Lua change the export as in hollowtap --set", check_values_from_lua),
        ("save, reload, export again: identical", check_save_and_reload),
    ],
    "programs": [
        ("choosing each of the six programs returns and applies its values", check_each_program_applies),
    ],
    "program-sound": [
        ("a chosen program sounds as hollowtap --program", check_chosen_program_sounds_as_hollowtap),
        ("a chosen program survives save and reload", check_chosen_program_survives_save_and_reload),
    ],
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--format", choices=("lv2", "vst3"), required=True)
    parser.add_argument("--checks", choices=CHECKS, required=True)
    parser.add_argument("--bundle", type=Path, required=True, help="the built bundle of that format")
    parser.add_argument("--vst3-bundle", type=Path, required=True, help="the bundle hollowtap renders with")
    parser.add_argument("--hollowtap", type=Path, required=True)
    parser.add_argument("--work", type=Path, required=True, help="emptied first; keeps every file and log")
    args = parser.parse_args()
    # Ardour takes its home and the session by absolute path only.
    for option in ("bundle", "vst3_bundle", "hollowtap", "work"):
        setattr(args, option, getattr(args, option).resolve())

    started = time.monotonic()
    shutil.rmtree(args.work, ignore_errors=True)
    args.work.mkdir(parents=True)
    test = TestSession(args)
    failed = 0
    for title, check in CHECKS[args.checks]:
        try:
            outcome = check(test)
        except StepFailed as failure:
            outcome = Outcome(False, str(failure))
        failed += not outcome.passed
        print(f"{'PASS' if outcome.passed else 'FAIL'} {args.format}: {title}: {outcome.detail}", flush=True)
    if test.ardour.retries:
        print(f"Ardour crashed in its own code {len(test.ardour.retries)} time(s); those steps ran again:")
        for retry in test.ardour.retries:
            print(f"  {retry}")
    else:
        print("Ardour did not crash: no step ran again")
    print(f"{time.monotonic() - started:.0f} s; files and logs in {args.work}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
