"""The audio the Ardour test imports: a kick that drives the sidechain and a bass that gives way."""

import numpy as np
import soundfile

SAMPLE_RATE = 48000  # Hz
LENGTH = 3 * SAMPLE_RATE  # frames
KICK_TIMES = (0.25, 0.85, 1.45, 2.05)  # s; gaps long enough for the cut to release fully
# Both tracks are silent for longer than Ardour's 64-sample region fades at each end,
# so the fades an import gives every region leave the audio untouched.
BASS_START, BASS_END = 0.02, 2.9  # s


def _kick():
    hit_time = np.arange(int(0.3 * SAMPLE_RATE)) / SAMPLE_RATE
    # A sine sweeping from 120 Hz down to 50 Hz, the pitch settling within 30 ms.
    phase = 2 * np.pi * (50 * hit_time + 70 * 0.03 * (1 - np.exp(-hit_time / 0.03)))
    hit = 0.7 * np.sin(phase) * np.exp(-hit_time / 0.08)
    kick = np.zeros(LENGTH)
    for start in KICK_TIMES:
        first = int(start * SAMPLE_RATE)
        kick[first : first + len(hit)] += hit
    return np.stack([kick, 0.9 * kick], axis=1)


def _bass():
    t = np.arange(LENGTH) / SAMPLE_RATE
    ramp = 0.005  # s
    envelope = np.clip((t - BASS_START) / ramp, 0, 1) * np.clip((BASS_END - t) / ramp, 0, 1)
    noise = np.random.default_rng(13).standard_normal((LENGTH, 2)) * 0.003
    # Left and right differ, so a swapped or merged channel shows.
    left = np.sin(2 * np.pi * 55 * t) + 0.3 * np.sin(2 * np.pi * 110 * t) + 0.1 * np.sin(2 * np.pi * 800 * t)
    right = np.sin(2 * np.pi * 55.5 * t + 0.5) + 0.3 * np.sin(2 * np.pi * 165 * t)
    return envelope[:, None] * (0.3 * np.stack([left, right], axis=1) + noise)


def write_scene(folder):
    """Writes kick.wav and bass.wav (stereo, 32-bit float) into folder; returns their paths."""
    paths = {"kick": folder / "kick.wav", "bass": folder / "bass.wav"}
    for name, audio in (("kick", _kick()), ("bass", _bass())):
        soundfile.write(paths[name], audio.astype(np.float32), SAMPLE_RATE, subtype="FLOAT")
    return paths
