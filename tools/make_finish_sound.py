#!/usr/bin/env python3
"""Writes resources/sounds/FINISH.wav, the chime played when a search completes.

A soft two-note "ding-dong" (E5 then C5), each note a few bell-like partials with a
quick attack and an exponential decay. The format is fixed by the program: PCM, 2
channels, 11,025 samples per second, 8-bit unsigned, 8,490 frames (about 0.77 s).
The output is the same on every run: no randomness, no dependence on the clock.

Usage: make_finish_sound.py [output.wav]   (default: the file inside the tree)
"""

import math
import pathlib
import struct
import sys
import wave

RATE = 11025
FRAMES = 8490
CHANNELS = 2

# (start in seconds, fundamental in Hz, decay time constant in seconds, left gain, right gain)
# The second note sits a little to the right, the first a little to the left.
NOTES = (
    (0.000, 659.26, 0.16, 1.00, 0.80),
    (0.200, 523.25, 0.24, 0.80, 1.00),
)

# (frequency ratio, relative amplitude, extra decay factor): a rounded fundamental with a
# faint octave and twelfth, which read as a soft bell rather than a beep. All partials stay
# well below the Nyquist frequency (5,512 Hz), so nothing folds back.
PARTIALS = (
    (1.0, 1.00, 1.0),
    (2.0, 0.28, 1.8),
    (3.0, 0.10, 2.6),
)

ATTACK = 0.006  # seconds; avoids a click at each note's onset
FADE_OUT = 0.080  # seconds; brings the tail to exact silence before the last frame
PEAK = 0.62  # share of the full 8-bit swing at the loudest point: soft, yet above the noise


def note_value(t, frequency, decay):
    if t < 0.0:
        return 0.0
    envelope = math.exp(-t / decay)
    if t < ATTACK:
        envelope *= math.sin(0.5 * math.pi * t / ATTACK)
    value = 0.0
    for ratio, amplitude, faster in PARTIALS:
        value += amplitude * math.exp(-t * (faster - 1.0) / decay) * math.sin(
            2.0 * math.pi * frequency * ratio * t)
    return envelope * value


def render():
    """Returns the two channels as lists of floats in [-1, 1]."""
    left = [0.0] * FRAMES
    right = [0.0] * FRAMES
    for n in range(FRAMES):
        t = n / RATE
        for start, frequency, decay, gain_l, gain_r in NOTES:
            v = note_value(t - start, frequency, decay)
            left[n] += gain_l * v
            right[n] += gain_r * v
        remaining = (FRAMES - 1 - n) / RATE
        if remaining < FADE_OUT:
            fade = 0.5 - 0.5 * math.cos(math.pi * remaining / FADE_OUT)
            left[n] *= fade
            right[n] *= fade
    loudest = max(max(abs(x) for x in left), max(abs(x) for x in right))
    scale = PEAK / loudest
    return [x * scale for x in left], [x * scale for x in right]


def to_unsigned_8bit(x):
    # 8-bit WAV samples are unsigned with silence at 128.
    return max(0, min(255, 128 + int(round(x * 127.0))))


def main(argv):
    default = pathlib.Path(__file__).resolve().parent.parent / "resources" / "sounds" / "FINISH.wav"
    target = pathlib.Path(argv[1]) if len(argv) > 1 else default
    left, right = render()
    frames = bytearray()
    for l, r in zip(left, right):
        frames += struct.pack("<BB", to_unsigned_8bit(l), to_unsigned_8bit(r))
    target.parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(target), "wb") as out:
        out.setnchannels(CHANNELS)
        out.setsampwidth(1)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))
    print(f"{target}: {FRAMES} frames, {FRAMES / RATE:.3f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
