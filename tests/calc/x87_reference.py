#!/usr/bin/env python3
"""Independent model of the crystal arithmetic in exact rationals, rounded to the 64-bit
significand after every operation and to double where a value is stored. It prints the stored
fields as hex floats; the expectations of motional_test.cpp that the published digits do not pin
down came from here."""
from fractions import Fraction as F
import math
import sys


def round_bits(x, bits, min_exp=None):
    """Nearest value with `bits` significant bits (ties to even); min_exp bounds the unit."""
    if x == 0:
        return F(0)
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = math.floor(math.log2(x.numerator) - math.log2(x.denominator))
    while F(2) ** e > x:
        e -= 1
    while F(2) ** (e + 1) <= x:
        e += 1
    unit_exp = e - bits + 1
    if min_exp is not None:
        unit_exp = max(unit_exp, min_exp)
    scaled = x / F(2) ** unit_exp
    q, r = divmod(scaled.numerator, scaled.denominator)
    twice = 2 * r
    if twice > scaled.denominator or (twice == scaled.denominator and q % 2 == 1):
        q += 1
    return sign * F(q) * F(2) ** unit_exp


def ext(x):
    return round_bits(x, 64)


def dbl(x):
    v = round_bits(x, 53, -1074)
    if abs(v) > F(2) ** 1024 - F(2) ** 971:
        raise OverflowError
    return v


def ext_sqrt(x):
    # floor(sqrt) of a scaled integer with guard bits, then the usual rounding on the remainder.
    shift = 200
    scaled = x.numerator * 2 ** (2 * shift) // x.denominator
    n = math.isqrt(scaled)
    exact = n * n == scaled and x.numerator * 2 ** (2 * shift) % x.denominator == 0
    sticky = 0 if exact else F(1, 2 ** (shift + 1))  # far below the guard bits, breaks ties only
    return ext(F(n, 2 ** shift) + sticky)


TWO_PI = ext(F(0xC90FDAA22168C235) / 2 ** 61)
FOUR_PI2 = ext(TWO_PI * TWO_PI)
E_M3 = ext(F(1, 1000))
E_M15 = ext(F(1, 10 ** 15))
THRESHOLD = ext(F(1, 10))


def calculate(f_low, f_hi, rs0, fa):
    f_low, f_hi, rs0, fa = (F(v) for v in (f_low, f_hi, rs0, fa))
    d = dbl(f_hi - f_low)
    k_hz = d < THRESHOLD
    diff = dbl(ext(d * 1000)) if k_hz else d
    diff = abs(diff)
    rm = rs0
    R = ext(rm + 100)
    f0 = ext(ext(ext(f_low + f_hi) * 10 ** 6) / 2)
    W = ext(TWO_PI * f0)
    Dk = diff if k_hz else dbl(ext(diff * 1000))
    cm_x = ext(10 ** 15 * ext(ext(1000 * Dk) / ext(ext(W * f0) * R)))
    lm_x = ext(ext(R / ext(ext(TWO_PI * Dk) * 1000)) * 1000)
    cm, lm = dbl(cm_x), dbl(lm_x)
    q = dbl(ext(ext(W * ext(lm_x / 1000)) / rm))
    fs = dbl(ext(1 / ext(ext(ext_sqrt(ext(lm_x * cm_x)) * TWO_PI) / 10 ** 9)))
    fa_hz = dbl(ext(fa * 10 ** 6))
    a = ext(E_M15 * cm)
    k = ext(E_M3 * ext(ext(E_M15 * ext(ext(ext(fa_hz * fa_hz) * FOUR_PI2) * cm)) * lm))
    c0 = dbl(ext(10 ** 12 * ext(a / ext(k - 1))))
    return dict(Difference=diff, Rm=rm, Cm=cm, Lm=lm, fs=fs, Q=q, fa=fa_hz, C0=c0)


def hexf(v):
    return float(v).hex()


if __name__ == "__main__":
    cases = {
        "default": (12.99625, 12.996948, 31.16422, 13.010974),
        "wide": (99.9, 100.1, 20, 100.3),
        "fa zero": (12.99625, 12.996948, 31.16422, 0),
    }
    for name, args in cases.items():
        out = calculate(*args)
        print(name, " ".join(f"{k}={hexf(v)}" for k, v in out.items()))
    sys.exit(0)
