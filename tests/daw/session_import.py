"""Brings audio files into an Ardour 7 session the way Ardour's import does.

Ardour's Lua has no import call, so the test writes what an import would leave behind:
one mono file per channel in the session's native format (32-bit float WAV) under
interchange/<session>/audiofiles, named "<track>%L.wav" and "<track>%R.wav"; a Source
for each; a whole-file Region over both; a copy of that region at the start of the
track's playlist; and a session range that spans it.
"""

import xml.etree.ElementTree as ElementTree

import numpy as np
import soundfile


def _audio_folder(session_dir):
    folders = list(session_dir.glob("interchange/*/audiofiles"))
    assert len(folders) == 1, f"expected one interchange folder in {session_dir}, found {folders}"
    return folders[0]


class _Ids:
    """Hands out session object IDs above the session's own counter."""

    def __init__(self, root):
        self._root = root
        self._next = int(root.get("id-counter"))

    def take(self):
        self._next += 1
        return str(self._next)

    def commit(self):
        self._root.set("id-counter", str(self._next + 1))


def _region(name, sources, length, ids, whole_file):
    attributes = {
        "name": name,
        "id": ids.take(),
        "type": "audio",
        "start": "a0",
        "length": f"{length}@a0",
        "layer": "0",
        "whole-file": "1" if whole_file else "0",
        "external": "1",
        "opaque": "1",
        "channels": str(len(sources)),
    }
    for n, source in enumerate(sources):
        attributes[f"source-{n}"] = source
        attributes[f"master-source-{n}"] = source
    return ElementTree.Element("Region", attributes)


def _source(name, source_id):
    # As an import leaves it: a copy that Ardour may neither write nor remove.
    return ElementTree.Element("Source", {"name": name, "take-id": "", "type": "audio", "flags": "",
                                          "id": source_id, "natural-position": "a0", "channel": "0", "gain": "1"})


def import_tracks(session_dir, snapshot, files_by_track):
    """Places each stereo file at the start of the track of the same name."""
    session_file = session_dir / f"{snapshot}.ardour"
    tree = ElementTree.parse(session_file)
    root = tree.getroot()
    ids = _Ids(root)
    sample_rate = int(root.get("sample-rate"))
    # Ardour 7 stores times in superclock ticks.
    ticks_per_sample = int(root.find("TempoMap").get("superclocks-per-second")) // sample_rate
    audio_folder = _audio_folder(session_dir)
    longest = 0

    for track, path in files_by_track.items():
        audio, rate = soundfile.read(path, dtype="float32", always_2d=True)
        assert rate == sample_rate and audio.shape[1] == 2, f"{path} is not stereo at the session rate"
        sources = []
        for channel, suffix in enumerate(("%L", "%R")):
            name = f"{track}{suffix}.wav"
            soundfile.write(audio_folder / name, np.ascontiguousarray(audio[:, channel]), rate, subtype="FLOAT")
            sources.append(ids.take())
            root.find("Sources").append(_source(name, sources[-1]))
        length = f"a{len(audio) * ticks_per_sample}"
        root.find("Regions").append(_region(track, sources, length, ids, whole_file=True))
        route = next(r for r in root.find("Routes") if r.get("name") == track)
        playlist = next(p for p in root.find("Playlists") if p.get("id") == route.get("audio-playlist"))
        playlist.append(_region(f"{track}.1", sources, length, ids, whole_file=False))
        longest = max(longest, len(audio))

    session_range = {"id": ids.take(), "name": "session", "start": "a0", "end": f"a{longest * ticks_per_sample}",
                     "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"}
    root.find("Locations").append(ElementTree.Element("Location", session_range))
    ids.commit()
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)
