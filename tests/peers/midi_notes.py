#!/usr/bin/env python3
"""The note-ons of a Standard MIDI File as (key, time in quarter notes), sorted.

Used by the peer checks to compare the MIDI that another program writes from an exported score
with the MIDI that nv writes from the score itself. Channel 10 keys count like any other key.
"""

import struct
import sys
from fractions import Fraction


def read_variable(data, at):
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, at


def note_ons(path):
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        raise ValueError(f"{path}: not a MIDI file")
    header_length = struct.unpack(">I", data[4:8])[0]
    _, track_count, division = struct.unpack(">HHH", data[8:14])
    if division & 0x8000:
        raise ValueError(f"{path}: SMPTE time is not supported")
    at = 8 + header_length
    notes = []
    for _ in range(track_count):
        if data[at:at + 4] != b"MTrk":
            raise ValueError(f"{path}: broken track")
        length = struct.unpack(">I", data[at + 4:at + 8])[0]
        at += 8
        end = at + length
        ticks = 0
        status = 0
        while at < end:
            delta, at = read_variable(data, at)
            ticks += delta
            byte = data[at]
            if byte == 0xFF:
                length, at = read_variable(data, at + 2)
                at += length
                continue
            if byte in (0xF0, 0xF7):
                length, at = read_variable(data, at + 1)
                at += length
                continue
            if byte & 0x80:
                status = byte
                at += 1
            kind = status & 0xF0
            size = 1 if kind in (0xC0, 0xD0) else 2
            values = data[at:at + size]
            at += size
            if kind == 0x90 and values[1] > 0:
                notes.append((values[0], Fraction(ticks, division)))
        at = end
    return sorted(notes, key=lambda note: (note[1], note[0]))


def main():
    for key, time in note_ons(sys.argv[1]):
        print(key, float(time))


if __name__ == "__main__":
    main()
