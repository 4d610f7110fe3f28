"""Writes Touchstone sweeps of synthetic crystals (a series R-L-C branch shunted by C0) into a
folder, for running quarvo-batch built for two machines on the same files."""
import cmath
import math
import sys

# name, Rm (ohm), Lm (H), Cm (F), C0 (F), fixture, format
CRYSTALS = [
    ("hc49_13mhz", 31.16, 29.9075e-3, 5.0142e-15, 2.2654e-12, "s1p", "RI"),
    ("fundamental_10mhz", 12.0, 15.0e-3, 16.9e-15, 4.1e-12, "s1p", "MA"),
    ("overtone_60mhz", 55.0, 8.0e-3, 0.88e-15, 3.2e-12, "s2p", "DB"),
    # Rm above 70.7 ohm: no +-45 deg points, but a fit.
    ("high_rm_8mhz", 120.0, 60.0e-3, 6.6e-15, 3.5e-12, "s2p", "RI"),
]


def impedance(f, rm, lm, cm, c0):
    w = 2 * math.pi * f
    branch = complex(rm, w * lm - 1 / (w * cm))
    return 1 / (1 / branch + 1j * w * c0)


def number_pair(s, fmt):
    if fmt == "RI":
        return s.real, s.imag
    magnitude, angle = abs(s), math.degrees(cmath.phase(s))
    return (20 * math.log10(magnitude) if fmt == "DB" else magnitude), angle


def write(folder, name, rm, lm, cm, c0, kind, fmt):
    fs = 1 / (2 * math.pi * math.sqrt(lm * cm))
    fa = fs * math.sqrt(1 + cm / c0)
    start, stop = fs - 3 * (fa - fs), fa + 2 * (fa - fs)
    count = 4001
    lines = [f"! synthetic crystal {name}", f"# Hz S {fmt} R 50"]
    for i in range(count):
        f = start + (stop - start) * i / (count - 1)
        z = impedance(f, rm, lm, cm, c0)
        if kind == "s1p":
            values = [number_pair((z - 50) / (z + 50), fmt)]
        else:
            s21 = 2 * 50 / (2 * 50 + z)
            s11 = z / (z + 2 * 50)
            values = [number_pair(s, fmt) for s in (s11, s21, s21, s11)]
        lines.append(" ".join([repr(f)] + [repr(x) for pair in values for x in pair]))
    with open(f"{folder}/{name}.{kind}", "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


for crystal in CRYSTALS:
    write(sys.argv[1], *crystal)
