#!/usr/bin/env python3
"""Fits the coefficients of the batched sine's series (math/batch_trig.cpp).

sin(x) = x + x^3 * P(x^2) on [0, 1.6] (the slerp angles lie in [0, pi/2]): P of degree 7 in
z = x^2 by Chebyshev interpolation of (sin x - x) / x^3 on [0, 1.6^2], in 50-digit arithmetic
(mpmath, python3-mpmath on Debian). Prints the coefficients (lowest degree first, each rounded to
the nearest double) and the worst relative error of the series as the code evaluates it (Estrin's
scheme in doubles) over 200,000 points of the range.
"""
import mpmath as mp

mp.mp.dps = 50
TOP = mp.mpf("1.6")
TERMS = 8


def g(z):
    if z == 0:
        return mp.mpf(-1) / 6
    x = mp.sqrt(z)
    return (mp.sin(x) - x) / x**3


poly = mp.chebyfit(g, [0, TOP**2], TERMS)
c = [float(p) for p in reversed(poly)]  # c[k] multiplies z^k


def series(x):  # the code's order of operations, in doubles
    z = x * x
    z2 = z * z
    z4 = z2 * z2
    pair = [c[k] + c[k + 1] * z for k in range(0, TERMS, 2)]
    p03 = pair[0] + pair[1] * z2
    p47 = pair[2] + pair[3] * z2
    p = p03 + p47 * z4
    return x + (x * z) * p


worst = 0
for i in range(1, 200001):
    x = float(TOP * i / 200000)
    exact = mp.sin(mp.mpf(x))
    worst = max(worst, abs((mp.mpf(series(x)) - exact) / exact))
for k, v in enumerate(c):
    print(f"c[{k}] = {v!r}")
print(f"worst relative error on [0, {TOP}]: {float(worst):.3g}")
