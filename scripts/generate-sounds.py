#!/usr/bin/env python3
"""Synthesizes the application's feedback sounds and writes them as WAV files (22050 Hz, mono,
16-bit) to Resources/sounds/. Only Python's standard library is used, and the noise comes from a
seeded generator, so running the script again writes the same files.

Document sounds: save, delete, lock, unlock, duplicate, addpart, details-open, details-close,
Sheet; one per kind of element the user adds (named after its class): Image, Balloon, Caption,
Panel, Lettering, GroupElement; the reshape tool bar: bilb_open, bilb_close, bilb_toolselect;
the style browser card under the pointer and the image-editing window's buttons under the
pointer: hover; the carrousels' ring: stylechooser_open, stylechooser_close, stylechooser_flip
(a page of eight) and stylechooser_next (a turn by one); the image-editing window's layer tab
and tool chosen and its tool buttons flying in: nixel_tab, nixel_tool, nixel_toolsappear;
the drag loops move, resize and rotate, and the spray can's hiss spray, which repeat seamlessly
while the mouse is held.

Run from anywhere: python3 scripts/generate-sounds.py
"""
import math
import os
import random
import struct
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "Resources", "sounds")
RATE = 22050
PEAK = 0.5  # feedback sounds stay well below full scale


def samples(seconds):
    return int(round(seconds * RATE))


def silence(seconds):
    return [0.0] * samples(seconds)


def tone(seconds, freq, end_freq=None, shape="sine", phase=0.0):
    """A tone whose frequency glides from freq to end_freq (exponentially)."""
    n = samples(seconds)
    end_freq = end_freq or freq
    out = []
    for i in range(n):
        t = i / max(1, n - 1)
        f = freq * (end_freq / freq) ** t
        phase += 2 * math.pi * f / RATE
        if shape == "sine":
            out.append(math.sin(phase))
        elif shape == "triangle":
            x = (phase / (2 * math.pi)) % 1.0
            out.append(4 * abs(x - 0.5) - 1)
        elif shape == "square":
            out.append(1.0 if math.sin(phase) >= 0 else -1.0)
    return out


def noise(seconds, seed):
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) for _ in range(samples(seconds))]


def lowpass(signal, cutoff, end_cutoff=None):
    """One-pole low-pass whose cutoff may glide."""
    end_cutoff = end_cutoff or cutoff
    out, y = [], 0.0
    n = len(signal)
    for i, x in enumerate(signal):
        c = cutoff * (end_cutoff / cutoff) ** (i / max(1, n - 1))
        a = 1 - math.exp(-2 * math.pi * c / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def highpass(signal, cutoff):
    low = lowpass(signal, cutoff)
    return [x - l for x, l in zip(signal, low)]


def envelope(signal, attack, decay, curve=4.0):
    """Linear attack, then exponential decay over the rest."""
    n = len(signal)
    a = max(1, samples(attack))
    out = []
    for i, x in enumerate(signal):
        if i < a:
            g = i / a
        else:
            t = (i - a) / max(1, n - a)
            g = math.exp(-curve * t * (decay if decay else 1.0))
        out.append(x * g)
    return out


def fade(signal, seconds=0.004):
    """Short fades at both ends so nothing clicks."""
    n = len(signal)
    k = min(samples(seconds), n // 2)
    out = list(signal)
    for i in range(k):
        g = i / k
        out[i] *= g
        out[n - 1 - i] *= g
    return out


def gain(signal, g):
    return [x * g for x in signal]


def mix(*signals):
    n = max(len(s) for s in signals)
    return [sum(s[i] for s in signals if i < len(s)) for i in range(n)]


def concat(*signals):
    out = []
    for s in signals:
        out += s
    return out


def place(base, signal, at):
    """Adds signal into base starting at time at (seconds), extending base when needed."""
    start = samples(at)
    out = list(base) + [0.0] * max(0, start + len(signal) - len(base))
    for i, x in enumerate(signal):
        out[start + i] += x
    return out


def click(seed, length=0.02, cutoff=3500):
    return envelope(lowpass(noise(length, seed), cutoff), 0.0005, 1.0, curve=7.0)


def blip(freq, length, end_freq=None, shape="sine"):
    return envelope(tone(length, freq, end_freq, shape), 0.003, 1.0, curve=5.0)


def normalize(signal, peak=PEAK):
    m = max(abs(x) for x in signal) or 1.0
    return [x / m * peak for x in signal]


def write(name, signal, loop=False):
    signal = normalize(signal if loop else fade(signal))
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, x)) * 32767)))
                               for x in signal))


def periodic_noise(seconds, seed, cutoff):
    """Filtered noise that wraps around: the filter runs over two periods and the second is
    kept, so the end leads into the start without a jump."""
    base = noise(seconds, seed)
    filtered = lowpass(base + base, cutoff)
    return filtered[len(base):]


def loop_tone(seconds, freq):
    """A sine with a whole number of cycles in the loop."""
    cycles = max(1, round(freq * seconds))
    n = samples(seconds)
    return [math.sin(2 * math.pi * cycles * i / n) for i in range(n)]


def sounds():
    s = {}
    # Document actions.
    s["save"] = concat(blip(660, 0.09), blip(990, 0.16))
    s["delete"] = envelope(lowpass(noise(0.28, 1), 4000, 300), 0.01, 1.0, curve=3.0)
    s["lock"] = place(click(2, 0.015, 5000), gain(click(3, 0.03, 2500), 0.8), 0.05)
    s["unlock"] = place(gain(click(4, 0.03, 2500), 0.8), click(5, 0.015, 6000), 0.05)
    s["duplicate"] = place(blip(880, 0.07), blip(880, 0.07), 0.09)
    s["addpart"] = blip(520, 0.1, 780)
    s["details-open"] = envelope(tone(0.18, 300, 900, "triangle"), 0.01, 1.0, curve=2.5)
    s["details-close"] = envelope(tone(0.18, 900, 300, "triangle"), 0.01, 1.0, curve=2.5)
    s["Sheet"] = envelope(highpass(lowpass(noise(0.26, 6), 6000, 1500), 400), 0.03, 1.0, curve=3.5)
    # Elements added, by class.
    shutter = place(click(7, 0.03, 5000), gain(click(8, 0.05, 3000), 0.9), 0.08)
    s["Image"] = shutter
    s["Balloon"] = envelope(tone(0.22, 220, 660), 0.005, 1.0, curve=3.0)
    s["Caption"] = place(click(9, 0.02, 4500), blip(1320, 0.12), 0.03)
    s["Panel"] = envelope(mix(tone(0.14, 180), gain(tone(0.14, 410), 0.5), gain(click(10, 0.02), 0.6)),
                          0.001, 1.0, curve=8.0)
    s["Lettering"] = envelope(mix(tone(0.3, 1200, 1800), gain(tone(0.3, 1805, 2700), 0.4)),
                              0.002, 1.0, curve=4.0)
    s["GroupElement"] = mix(blip(523, 0.18), gain(blip(659, 0.18), 0.8), gain(blip(784, 0.18), 0.6))
    # The reshape tool bar.
    s["bilb_open"] = envelope(tone(0.2, 260, 620, "triangle"), 0.004, 1.0, curve=3.0)
    s["bilb_close"] = envelope(tone(0.2, 620, 260, "triangle"), 0.004, 1.0, curve=3.0)
    s["bilb_toolselect"] = click(11, 0.025, 6000)
    # A pop-up palette opening: a short soft rise.
    s["chooser_open"] = envelope(tone(0.12, 520, 840, "triangle"), 0.004, 1.0, curve=3.5)
    # The pointer over a style browser card: a faint, very short tick.
    s["hover"] = gain(envelope(tone(0.04, 1900, 2300), 0.001, 1.0, curve=6.0), 0.35)
    # The carrousel's ring: a whoosh growing in and shrinking out, a card flip for a page of
    # eight, a small detent for a turn by one.
    s["stylechooser_open"] = envelope(mix(highpass(lowpass(noise(0.3, 12), 800, 5000), 300),
                                          gain(tone(0.3, 330, 880, "triangle"), 0.5)), 0.06, 1.0, curve=3.0)
    s["stylechooser_close"] = envelope(mix(highpass(lowpass(noise(0.3, 13), 5000, 800), 300),
                                           gain(tone(0.3, 880, 330, "triangle"), 0.5)), 0.01, 1.0, curve=3.0)
    s["stylechooser_flip"] = place(click(14, 0.03, 4000), gain(click(15, 0.04, 2500), 0.7), 0.06)
    s["stylechooser_next"] = mix(click(16, 0.015, 6000), gain(blip(1480, 0.05), 0.4))
    # The image-editing window: a layer tab chosen (a soft wooden knock), a tool chosen (a
    # bright tick), and the tool buttons flying onto their arc (an airy rising sweep).
    s["nixel_tab"] = mix(envelope(tone(0.12, 330, 300), 0.002, 1.0, curve=6.0), gain(click(30, 0.03, 2000), 0.7))
    s["nixel_tool"] = mix(blip(1480, 0.06, 1320), gain(click(31, 0.015, 6000), 0.6))
    s["nixel_toolsappear"] = envelope(highpass(lowpass(noise(0.55, 32), 900, 5000), 300), 0.25, 1.0, curve=4.0)
    # Leaving the image-editing window: Done, a bright rising two-note chime over a shimmer;
    # Cancel, a short soft falling note.
    s["nixel_Done"] = mix(place(blip(880, 0.12), blip(1320, 0.22), 0.09),
                          gain(envelope(highpass(noise(0.35, 33), 4000), 0.02, 1.0, curve=4.0), 0.25))
    s["nixel_Cancel"] = envelope(tone(0.16, 520, 330, "triangle"), 0.004, 1.0, curve=3.5)
    return s


def loops():
    # Drag loops: exactly periodic, so QSoundEffect and the restart on finish join cleanly.
    length = 0.4
    move = periodic_noise(length, 12, 700)
    wobble = [0.75 + 0.25 * math.sin(2 * math.pi * 2 * i / len(move)) for i in range(len(move))]
    move = [x * w for x, w in zip(move, wobble)]

    stretch = mix(loop_tone(length, 150), gain(loop_tone(length, 225), 0.4))
    swell = [0.6 + 0.4 * math.sin(2 * math.pi * 1 * i / len(stretch)) for i in range(len(stretch))]
    resize = [x * w for x, w in zip(stretch, swell)]

    rotate = silence(length)
    for k in range(8):  # a ratchet: eight ticks per loop
        rotate = place(rotate, gain(click(20 + k, 0.012, 4000), 0.7 if k % 2 else 1.0), k * length / 8)
    rotate = rotate[:samples(length)]
    # The spray can's hiss: bright noise, gently pulsing, as long as the pointer moves.
    hiss = periodic_noise(length, 30, 9000)
    hiss = [x - y for x, y in zip(hiss, periodic_noise(length, 30, 1800))]
    pulse = [0.8 + 0.2 * math.sin(2 * math.pi * 4 * i / len(hiss)) for i in range(len(hiss))]
    spray = [x * w * 0.7 for x, w in zip(hiss, pulse)]
    return {"move": move, "resize": resize, "rotate": rotate, "spray": spray}


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, signal in sounds().items():
        write(name, signal)
    for name, signal in loops().items():
        write(name, signal, loop=True)
