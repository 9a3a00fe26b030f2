"""Compares exported audio with reference renders, in 24-bit steps."""

from collections import namedtuple

import numpy as np
import soundfile

Outcome = namedtuple("Outcome", "passed detail")

STEP_24_BIT = 2.0**-23  # one step of a 24-bit file, full scale 1
LAG_SEARCH = 64  # frames each way searched for a better alignment when files differ


def read(path):
    audio, rate = soundfile.read(path, dtype="float64", always_2d=True)
    return audio, rate


def difference_in_steps(a, b):
    return float(np.max(np.abs(a - b))) / STEP_24_BIT


def _best_lag(exported, reference):
    """The shift of exported against reference that matches best, and the remaining difference."""
    best = (0, difference_in_steps(exported, reference))
    for lag in range(-LAG_SEARCH, LAG_SEARCH + 1):
        if lag > 0:
            shifted = difference_in_steps(exported[lag:], reference[:-lag])
        elif lag < 0:
            shifted = difference_in_steps(exported[:lag], reference[-lag:])
        else:
            continue
        if shifted < best[1]:
            best = (lag, shifted)
    return best


def compare(exported_path, reference_path, tolerance_steps=1.0):
    """Whether the files match sample for sample within the tolerance, and by how much."""
    exported, exported_rate = read(exported_path)
    reference, reference_rate = read(reference_path)
    if exported_rate != reference_rate or exported.shape != reference.shape:
        return Outcome(False, f"{exported_path.name} is {exported.shape[0]} frames x {exported.shape[1]} channels "
                              f"at {exported_rate} Hz, {reference_path.name} {reference.shape[0]} x "
                              f"{reference.shape[1]} at {reference_rate} Hz")
    steps = difference_in_steps(exported, reference)
    if steps <= tolerance_steps:
        return Outcome(True, f"{steps:g} 24-bit steps apart at most, with no lag")
    lag, at_lag = _best_lag(exported, reference)
    where = int(np.argmax(np.max(np.abs(exported - reference), axis=1)))
    return Outcome(False, f"{exported_path.name} differs from {reference_path.name} by up to {steps:.1f} 24-bit "
                          f"steps (worst at frame {where}); best alignment {lag:+d} frames, leaving {at_lag:.1f}")
