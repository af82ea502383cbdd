#!/usr/bin/env python3
"""Makes every sound of the game into assets/Sounds/: the effects, the pencil scratch loop and the
background music loop. Everything is synthesised here from sine waves and seeded noise (no
samples, nobody else's recordings), written as WAV with the standard library and encoded to
Ogg Vorbis with sox.

    python3 tools/make_sounds.py              # writes assets/Sounds/*.ogg
    python3 tools/make_sounds.py --wav DIR    # also keeps the WAV files in DIR

Rerunning gives the same sounds (fixed seeds).
"""
import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
TAU = 2 * math.pi


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12)


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix(dst, src, at=0.0, gain=1.0):
    """Adds src into dst starting at `at` seconds, growing dst when needed."""
    start = int(at * RATE)
    end = start + len(src)
    if end > len(dst):
        dst.extend([0.0] * (end - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += v * gain
    return dst


def tone(freq, seconds, partials=((1, 1.0, 6.0),), attack=0.004, vibrato=0.0, glide_to=None):
    """Additive tone: partials are (ratio, amplitude, decay per second). A short attack ramp
    avoids clicks; glide_to slides the pitch exponentially over the note."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phases = [0.0] * len(partials)
    for i in range(n):
        t = i / RATE
        f = freq
        if glide_to:
            f = freq * (glide_to / freq) ** (t / seconds)
        if vibrato:
            f *= 1 + vibrato * math.sin(TAU * 5.5 * t)
        env = min(1.0, t / attack) if attack > 0 else 1.0
        # Fade the last 5 ms so a note never ends on a step.
        tail = min(1.0, (n - i) / (0.005 * RATE))
        v = 0.0
        for k, (ratio, amp, decay) in enumerate(partials):
            phases[k] += TAU * f * ratio / RATE
            v += amp * math.exp(-decay * t) * math.sin(phases[k])
        out[i] = v * env * tail
    return out


def noise(seconds, rng):
    return [rng.uniform(-1, 1) for _ in range(int(seconds * RATE))]


def lowpass(x, cutoff):
    a = 1 - math.exp(-TAU * cutoff / RATE)
    y, out = 0.0, []
    for v in x:
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, low)]


def envelope(x, fn):
    return [v * fn(i / RATE) for i, v in enumerate(x)]


def normalise(x, peak_db):
    peak = max(abs(v) for v in x) or 1.0
    g = 10 ** (peak_db / 20) / peak
    return [v * g for v in x]


def fade_edges(x, fade_in=0.002, fade_out=0.01):
    n = len(x)
    fi, fo = int(fade_in * RATE), int(fade_out * RATE)
    for i in range(min(fi, n)):
        x[i] *= i / fi
    for i in range(min(fo, n)):
        x[n - 1 - i] *= i / fo
    return x


# Timbres ----------------------------------------------------------------------------------------

def bell(freq, seconds, decay=3.0):
    """Glassy bell: an inharmonic upper partial fading fast over a warm fundamental."""
    return tone(freq, seconds, ((1, 1.0, decay), (2, 0.35, decay * 1.8), (3.01, 0.12, decay * 3), (5.4, 0.05, decay * 6)))


def marimba(freq, seconds):
    return tone(freq, seconds, ((1, 1.0, 5.0), (3.98, 0.25, 22.0), (9.9, 0.06, 45.0)), attack=0.002)


def pluck(freq, seconds):
    return tone(freq, seconds, ((1, 1.0, 5.0), (2, 0.45, 8.0), (3, 0.2, 12.0), (4, 0.08, 18.0)), attack=0.003)


def bass(freq, seconds):
    return tone(freq, seconds, ((1, 1.0, 2.5), (2, 0.3, 5.0), (3, 0.08, 8.0)), attack=0.006)


def kick(rng):
    return tone(110, 0.28, ((1, 1.0, 14.0),), attack=0.001, glide_to=45)


def shaker(rng, seconds=0.06):
    x = lowpass(lowpass(highpass(noise(seconds, rng), 6000), 11000), 11000)
    return envelope(x, lambda t: math.exp(-t * 70) * min(1, t / 0.002))


def snap(rng):
    x = lowpass(highpass(noise(0.18, rng), 1200), 5000)
    return envelope(x, lambda t: math.exp(-t * 22) * min(1, t / 0.001))


# Effects ----------------------------------------------------------------------------------------

def tap(pitch):
    """A soft wooden pop: a falling sine blip with a breath of noise at the start."""
    rng = random.Random(11 + int(pitch))
    body = tone(pitch, 0.09, ((1, 1.0, 38.0), (2.0, 0.25, 60.0)), attack=0.001, glide_to=pitch * 0.55)
    click = envelope(highpass(noise(0.012, rng), 3000), lambda t: math.exp(-t * 400))
    out = mix(body, click, 0, 0.25)
    return normalise(fade_edges(out, 0.0005, 0.01), -4)


def error():
    """Two low, round 'uh-oh' notes, falling, with a soft buzz."""
    out = silence(0.05)
    for i, n in enumerate((58, 54)):
        note = tone(midi(n), 0.2, ((1, 1.0, 7.0), (2, 0.4, 9.0), (3, 0.35, 11.0), (5, 0.12, 16.0)), attack=0.008,
                    vibrato=0.012)
        mix(out, note, 0.02 + i * 0.16)
    return normalise(fade_edges(lowpass(out, 2500), 0.001, 0.03), -4)


def victory():
    """A bright rising arpeggio into a held major chord with sparkles on top."""
    rng = random.Random(6)
    out = silence(1.9)
    for i, n in enumerate((72, 76, 79, 84)):
        mix(out, bell(midi(n), 0.9, 4.0), i * 0.09, 0.55)
        mix(out, marimba(midi(n - 12), 0.4), i * 0.09, 0.3)
    for n in (72, 76, 79, 84, 88):
        mix(out, bell(midi(n), 1.5, 2.2), 0.38, 0.28)
    mix(out, bass(midi(48), 1.2), 0.38, 0.5)
    for _ in range(14):
        at = 0.4 + rng.random() * 1.0
        mix(out, tone(midi(rng.choice((96, 100, 103, 108))), 0.25, ((1, 1.0, 18.0),), attack=0.002), at, 0.08)
    return normalise(fade_edges(out, 0.001, 0.2), -3)


def pre_complete():
    """A quick two-note chime that pops the panel in."""
    out = silence(0.75)
    mix(out, marimba(midi(79), 0.5), 0.0, 0.7)
    mix(out, bell(midi(86), 0.7, 4.5), 0.085, 0.6)
    mix(out, bell(midi(91), 0.6, 6.0), 0.085, 0.15)
    return normalise(fade_edges(out, 0.001, 0.1), -4)


def swipe():
    """A soft whoosh: noise through three low-pass poles whose cutoff sweeps up and back, minus
    the rumble, swelling and fading with the sweep."""
    rng = random.Random(8)
    dur = 0.34
    x = noise(dur, rng)
    out, p1, p2, p3, rumble = [], 0.0, 0.0, 0.0, 0.0
    for i, v in enumerate(x):
        t = i / RATE
        shape = math.sin(math.pi * t / dur)
        cutoff = 250 + 2600 * shape ** 2
        a = 1 - math.exp(-TAU * cutoff / RATE)
        p1 += a * (v - p1)
        p2 += a * (p1 - p2)
        p3 += a * (p2 - p3)
        rumble += 0.01 * (p3 - rumble)
        out.append((p3 - rumble) * shape ** 1.5)
    return normalise(fade_edges(out), -6)


def pencil_scratch():
    """Graphite on paper, seamless: grainy band-limited noise in hand-stroke swells. The swells
    repeat exactly in the loop's length and the ends are cross-faded."""
    rng = random.Random(3)
    loop, xfade = 1.6, 0.15
    total = loop + xfade
    # Four low-pass poles and two high-pass ones: a dry paper band around 1.5-4 kHz, not hiss.
    x = noise(total, rng)
    for _ in range(4):
        x = lowpass(x, 4200)
    for _ in range(2):
        x = highpass(x, 1300)
    grains = lowpass([abs(v) ** 3 for v in noise(total, rng)], 80)
    gmax = max(grains)
    out = []
    for i, v in enumerate(x):
        t = i / RATE
        stroke = 0.55 + 0.45 * abs(math.sin(math.pi * t / (loop / 4)))  # four strokes per loop
        out.append(v * stroke * (0.7 + 0.6 * grains[i] / gmax))
    n, f = int(loop * RATE), int(xfade * RATE)
    for i in range(f):
        w = i / f
        out[i] = out[i] * w + out[n + i] * (1 - w)
    return normalise(out[:n], -8)


# Music ------------------------------------------------------------------------------------------

BPM = 100
BEAT = 60 / BPM
CHORDS = {  # bass note, chord tones
    'C': (48, (60, 64, 67)), 'Am': (45, (57, 60, 64)), 'F': (41, (57, 60, 65)),
    'G': (43, (55, 59, 62)), 'Em': (40, (55, 59, 64)),
}
PROGRESSION = ['C', 'Am', 'F', 'G', 'C', 'Am', 'F', 'G', 'F', 'G', 'Em', 'Am', 'F', 'G', 'C', 'G']
# (beat in bar, beats, midi note) per bar.
MELODY = [
    [(0, 1, 76), (1, .5, 79), (1.5, .5, 76), (2, 1, 72), (3, 1, 74)],
    [(0, 1.5, 76), (1.5, .5, 74), (2, 1, 72), (3, 1, 69)],
    [(0, 1, 69), (1, .5, 72), (1.5, .5, 77), (2, 1.5, 76), (3.5, .5, 74)],
    [(0, 2, 74), (2, 1, 71), (3, 1, 67)],
    [(0, 1, 76), (1, .5, 79), (1.5, .5, 81), (2, 1, 79), (3, 1, 76)],
    [(0, 1, 72), (1, 1, 76), (2, 2, 74)],
    [(0, 1, 72), (1, .5, 74), (1.5, .5, 72), (2, 1, 69), (3, 1, 72)],
    [(0, 3, 74), (3, 1, 71)],
    [(0, 1, 81), (1, 1, 79), (2, 1, 77), (3, 1, 76)],
    [(0, 1.5, 74), (1.5, .5, 76), (2, 2, 79)],
    [(0, 1, 79), (1, .5, 76), (1.5, .5, 79), (2, 1, 83), (3, 1, 79)],
    [(0, 2, 76), (2, 1, 72), (3, 1, 76)],
    [(0, 1, 77), (1, 1, 76), (2, 1, 74), (3, 1, 72)],
    [(0, 1, 74), (1, 1, 76), (2, 2, 79)],
    [(0, 1.5, 84), (1.5, .5, 79), (2, 1, 76), (3, 1, 79)],
    [(0, 2, 74), (2, 1, 71), (3, 1, 74)],
]


def music():
    """A cheerful 16-bar loop: marimba melody, plucked off-beat chords, round bass and light
    percussion. Notes that ring past the end are folded into the start, so it loops seamlessly."""
    rng = random.Random(100)
    bars = len(PROGRESSION)
    length = bars * 4 * BEAT
    out = silence(length)
    cache = {}

    def note(kind, n, beats):
        key = (kind, n, beats)
        if key not in cache:
            seconds = beats * BEAT
            cache[key] = {'mel': lambda: marimba(midi(n), seconds + 0.5),
                          'bell': lambda: bell(midi(n), seconds + 0.6, 3.5),
                          'pluck': lambda: pluck(midi(n), seconds),
                          'bass': lambda: bass(midi(n), seconds)}[kind]()
        return cache[key]

    kick_s, snap_s = kick(rng), snap(rng)
    shakers = [shaker(rng) for _ in range(4)]
    for b, name in enumerate(PROGRESSION):
        bar = b * 4 * BEAT
        root, chord = CHORDS[name]
        mix(out, note('bass', root, 1.8), bar, 0.42)
        mix(out, note('bass', root + 7 if name != 'F' else root + 12, 1.8), bar + 2 * BEAT, 0.32)
        for beat in range(4):
            for tone_n in chord:
                mix(out, note('pluck', tone_n, 0.45), bar + (beat + 0.5) * BEAT, 0.085)
        for beat in (0, 2):
            mix(out, kick_s, bar + beat * BEAT, 0.5)
        for beat in (1, 3):
            mix(out, snap_s, bar + beat * BEAT, 0.12)
        for eighth in range(8):
            mix(out, shakers[eighth % 4], bar + eighth * BEAT / 2, 0.05 if eighth % 2 else 0.08)
        for start, beats, n in MELODY[b]:
            mix(out, note('mel', n, beats), bar + start * BEAT, 0.33)
            # A soft bell an octave up doubles the second half's tune.
            if b >= 8:
                mix(out, note('bell', n + 12, beats), bar + start * BEAT, 0.07)
    n = int(length * RATE)
    for i in range(n, len(out)):
        out[i - n] += out[i]
    return normalise(out[:n], -3)


SOUNDS = {
    'Tap': lambda: tap(900),
    'Tap2': lambda: tap(1020),
    'Error': error,
    'Victory': victory,
    'PreComplete': pre_complete,
    'Swipe': swipe,
    'PencilScratch': pencil_scratch,
    'Music': music,
}


def write_wav(path, samples):
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b''.join(struct.pack('<h', max(-32767, min(32767, int(v * 32767)))) for v in samples))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--out', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'Sounds'))
    ap.add_argument('--wav', help='also keep the WAV files in this folder')
    ap.add_argument('names', nargs='*', help='only these sounds (default: all)')
    args = ap.parse_args()
    if not shutil.which('sox'):
        sys.exit('make_sounds: sox is needed to encode Ogg Vorbis (apt-get install sox libsox-fmt-base)')
    os.makedirs(args.out, exist_ok=True)
    names = args.names or list(SOUNDS)
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            samples = SOUNDS[name]()
            wav = os.path.join(args.wav or tmp, name + '.wav')
            if args.wav:
                os.makedirs(args.wav, exist_ok=True)
            write_wav(wav, samples)
            ogg = os.path.join(args.out, name + '.ogg')
            quality = '4' if name == 'Music' else '5'
            subprocess.run(['sox', wav, '-C', quality, ogg], check=True)
            print(f'{name}: {len(samples) / RATE:.2f} s -> {os.path.normpath(ogg)}')


if __name__ == '__main__':
    main()
