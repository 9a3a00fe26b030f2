"""Reference renders by the project's command-line tool, through the built VST3 bundle."""

import json
import subprocess


class Hollowtap:
    def __init__(self, executable, vst3_bundle, folder):
        self.executable = executable
        self.vst3_bundle = vst3_bundle
        self.folder = folder
        folder.mkdir(parents=True)
        self.symbols = self._control_symbols()

    def _tool(self, *arguments):
        done = subprocess.run([self.executable, *map(str, arguments)], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"hollowtap {' '.join(map(str, arguments))} failed:\n{done.stderr}")
        return done.stdout

    def _control_symbols(self):
        """The symbols of the controls in the plug-in's order, from `hollowtap params`."""
        symbols = []
        for line in self._tool("params").splitlines()[1:]:
            if not line.strip():
                break  # the meters follow; hosts cannot set them
            symbols.append(line.split()[0])
        return symbols

    def render(self, name, track, sidechain, program, values=()):
        """Renders track ducked under sidechain with a program (1 to 6) and SYMBOL=VALUE changes.

        Returns the output path and the tool's JSON summary.
        """
        output = self.folder / f"{name}.wav"
        arguments = ["render", track, "-o", output, "--program", program, "--json", "--force",
                     "--plugin", self.vst3_bundle]
        if sidechain is not None:
            arguments += ["--sidechain", sidechain]
        for symbol, value in values:
            arguments += ["--set", f"{symbol}={value}"]
        return output, json.loads(self._tool(*arguments))
