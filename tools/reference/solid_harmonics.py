"""Interaction blocks of real solid-harmonic multipoles for the reference scripts.

S_lm = sqrt(4 pi) r^l Y_lm (components m = 0, +1, -1, +2, -2; z, x, y for l = 1), written as
Cartesian polynomials; the block of degrees la (first centre) and lb (second centre) at R (first
minus second) is T[mb][ma] = (-1)^lb S_(lb,mb)(d/dR) S_(la,ma)(d/dR) 1/|R|, formed by exact
differentiation of x^i y^j z^k |R|^-s terms. Standard library only.
"""

import functools
import math

S_HARMONICS = {
    0: [{(0, 0, 0): 1.0}],
    1: [{(0, 0, 1): math.sqrt(3)}, {(1, 0, 0): math.sqrt(3)}, {(0, 1, 0): math.sqrt(3)}],
    2: [{(2, 0, 0): -math.sqrt(5) / 2, (0, 2, 0): -math.sqrt(5) / 2, (0, 0, 2): math.sqrt(5)},
        {(1, 0, 1): math.sqrt(15)}, {(0, 1, 1): math.sqrt(15)},
        {(2, 0, 0): math.sqrt(15) / 2, (0, 2, 0): -math.sqrt(15) / 2}, {(1, 1, 0): math.sqrt(15)}],
}


def derivative(f, axis):
    """d/d(axis) of f = {(i, j, k, s): c}, the sum of c x^i y^j z^k R^-s."""
    out = {}
    for (i, j, k, s), c in f.items():
        e = [i, j, k]
        if e[axis]:
            g = e[:]
            g[axis] -= 1
            key = (*g, s)
            out[key] = out.get(key, 0.0) + c * e[axis]
        g = e[:]
        g[axis] += 1
        key = (*g, s + 2)
        out[key] = out.get(key, 0.0) - c * s
    return out


def harmonic_of_derivatives(poly, f):
    """S(d/dx, d/dy, d/dz) f."""
    out = {}
    for (i, j, k), c in poly.items():
        g = f
        for axis, n in ((0, i), (1, j), (2, k)):
            for _ in range(n):
                g = derivative(g, axis)
        for key, v in g.items():
            out[key] = out.get(key, 0.0) + c * v
    return out


def multipole_block(d, la, lb):
    """T[mb][ma] at R = d (first centre minus second), degrees up to 2."""
    return _multipole_block(tuple(d), la, lb)


@functools.lru_cache(maxsize=None)
def _multipole_block(d, la, lb):
    r = math.sqrt(sum(v * v for v in d))
    out = []
    for pb in S_HARMONICS[lb]:
        row = []
        for pa in S_HARMONICS[la]:
            f = harmonic_of_derivatives(pb, harmonic_of_derivatives(pa, {(0, 0, 0, 1): 1.0}))
            row.append((-1) ** lb * math.fsum(c * d[0] ** i * d[1] ** j * d[2] ** k / r ** s
                                               for (i, j, k, s), c in f.items()))
        out.append(row)
    return out
