#!/usr/bin/env python3
"""Analytic model potentials for theory SCRIPT, with exact first and second derivatives.

Usage as the outside energy command:   potential.py MODEL < input > output

Input (the program's "z<pid>.in"): level (0 energy, 1 gradient, 2 Hessian),
charge and multiplicity, the atom count N, then per atom its atomic number and
x, y, z in bohr. Output: the energy (hartree), the 3N gradient components
(hartree/bohr) and, at level 2, the packed lower triangle of the Cartesian
Hessian, element (i, j <= i) at i(i+1)/2 + j.

Derivatives are exact: every model is written once over second-order jets
(value, gradient and Hessian carried through each operation), so the
gradient and Hessian are those of the energy expression itself. The tests in
test_potential.py compare them with central differences.

Models (atom 0 is the centre of the triatomics; bohr, radians, hartree):
  morse3     sum_i 0.2 (1 - exp(-1.2 (r_i - 1.8)))^2 + 0.08 (theta - 1.82)^2,
             r_1, r_2 the bonds 0-1 and 0-2, theta the angle 1-0-2.
  mb3        the Mueller-Brown surface (K. Mueller, L. D. Brown, Theor. Chim.
             Acta 53 (1979) 75), scaled by 0.001 hartree, in x = r_1 - 2.5,
             y = r_2 - 1.5, plus the bend term of morse3.
  morse2     diatomic 0.15 (1 - exp(-1.1 (r - 2.0)))^2.
  well2      diatomic double well 0.05 ((r - 2.5)^2 - 0.5^2)^2: minima at 2.0
             and 3.0 bohr, barrier 0.003125 hartree at 2.5 bohr.
  springs    harmonic springs 0.5 k (r_ab - L_ab)^2 between every pair of the
             first N points of a fixed, asymmetric reference structure
             (NETWORK, at most 6 atoms), k = 0.3 / (1 + |a - b|): the reference
             distances are the minimum, E = 0.
  tetra      the springs between every pair of a regular tetrahedron with a
             centre atom (atom 0; C-H 2.05, H-H 2.05 sqrt(8/3) bohr), k = 0.3.
  pairs      Morse pairs 0.01 (1 - exp(-(r - 3.5)))^2 between every two atoms
             (a cluster of periodic copies, for instance).
"""
import math
import sys


class Jet:
    """A value with its gradient and (full, symmetric) Hessian over n variables.

    h is None when only first derivatives are carried (energy and gradient runs).
    """

    __slots__ = ("v", "g", "h")

    def __init__(self, v, g, h):
        self.v, self.g, self.h = v, g, h

    @staticmethod
    def const(v, n, second=True):
        return Jet(v, [0.0] * n, [[0.0] * n for _ in range(n)] if second else None)

    @staticmethod
    def var(v, i, n, second=True):
        g = [0.0] * n
        g[i] = 1.0
        return Jet(v, g, [[0.0] * n for _ in range(n)] if second else None)

    def _lift(self, o):
        return o if isinstance(o, Jet) else Jet.const(float(o), len(self.g), self.h is not None)

    def __add__(self, o):
        o = self._lift(o)
        n = len(self.g)
        h = None
        if self.h is not None:
            h = [[self.h[i][j] + o.h[i][j] for j in range(n)] for i in range(n)]
        return Jet(self.v + o.v, [self.g[i] + o.g[i] for i in range(n)], h)

    __radd__ = __add__

    def __neg__(self):
        n = len(self.g)
        h = None if self.h is None else [[-self.h[i][j] for j in range(n)] for i in range(n)]
        return Jet(-self.v, [-x for x in self.g], h)

    def __sub__(self, o):
        return self + (-self._lift(o))

    def __rsub__(self, o):
        return self._lift(o) - self

    def __mul__(self, o):
        o = self._lift(o)
        n = len(self.g)
        a, b = self, o
        h = None
        if a.h is not None:
            h = [[a.h[i][j] * b.v + a.v * b.h[i][j] + (a.g[i] * b.g[j] + a.g[j] * b.g[i]) for j in range(n)]
                 for i in range(n)]
        return Jet(a.v * b.v, [a.g[i] * b.v + a.v * b.g[i] for i in range(n)], h)

    __rmul__ = __mul__

    def chain(self, f0, f1, f2):
        """f(self) from f, f' and f'' at self.v."""
        n = len(self.g)
        g = self.g
        h = None
        if self.h is not None:
            h = [[f1 * self.h[i][j] + f2 * (g[i] * g[j]) for j in range(n)] for i in range(n)]
        return Jet(f0, [f1 * g[i] for i in range(n)], h)

    def __truediv__(self, o):
        o = self._lift(o)
        return self * o.chain(1.0 / o.v, -1.0 / o.v ** 2, 2.0 / o.v ** 3)

    def __rtruediv__(self, o):
        return self._lift(o) / self


def exp(a):
    e = math.exp(a.v)
    return a.chain(e, e, e)


def sqrt(a):
    s = math.sqrt(a.v)
    return a.chain(s, 0.5 / s, -0.25 / (s * a.v))


def acos(a):
    c = a.v
    s2 = 1.0 - c * c
    return a.chain(math.acos(c), -1.0 / math.sqrt(s2), -c / s2 ** 1.5)


def distance(x, a, b):
    d = [x[3 * a + k] - x[3 * b + k] for k in range(3)]
    return sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])


def angle(x, a, c, b):
    """The angle a-c-b at c."""
    u = [x[3 * a + k] - x[3 * c + k] for k in range(3)]
    v = [x[3 * b + k] - x[3 * c + k] for k in range(3)]
    uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2]
    uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2]
    vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2]
    return acos(uv / sqrt(uu * vv))


def morse(r, d, a, re):
    t = 1.0 - exp(-a * (r - re))
    return d * t * t


def bend(x):
    t = angle(x, 1, 0, 2) - 1.82
    return 0.08 * t * t


def model_morse3(x, z):
    return morse(distance(x, 0, 1), 0.2, 1.2, 1.8) + morse(distance(x, 0, 2), 0.2, 1.2, 1.8) + bend(x)


MB_A = (-200.0, -100.0, -170.0, 15.0)
MB_a = (-1.0, -1.0, -6.5, 0.7)
MB_b = (0.0, 0.0, 11.0, 0.6)
MB_c = (-10.0, -10.0, -6.5, 0.7)
MB_x0 = (1.0, 0.0, -0.5, -1.0)
MB_y0 = (0.0, 0.5, 1.5, 1.0)
MB_SCALE = 0.001
MB_SHIFT = (2.5, 1.5)


def mueller_brown(X, Y):
    e = 0.0
    for k in range(4):
        dx = X - MB_x0[k]
        dy = Y - MB_y0[k]
        e = e + MB_A[k] * exp(MB_a[k] * dx * dx + MB_b[k] * dx * dy + MB_c[k] * dy * dy)
    return e


def model_mb3(x, z):
    X = distance(x, 0, 1) - MB_SHIFT[0]
    Y = distance(x, 0, 2) - MB_SHIFT[1]
    return MB_SCALE * mueller_brown(X, Y) + bend(x)


def model_morse2(x, z):
    return morse(distance(x, 0, 1), 0.15, 1.1, 2.0)


def model_well2(x, z):
    t = distance(x, 0, 1) - 2.5
    u = t * t - 0.25
    return 0.05 * u * u


NETWORK = ((0.0, 0.0, 0.0), (2.6, 0.1, -0.2), (-0.4, 2.3, 0.3), (0.5, -0.6, 2.4), (2.9, 2.7, 1.1),
           (-2.2, -0.9, -1.3))


def springs(x, ref, k):
    n = len(x) // 3
    e = 0.0
    for a in range(n):
        for b in range(a):
            length = math.dist(ref[a], ref[b])
            t = distance(x, a, b) - length
            e = e + 0.5 * k(a, b) * t * t
    return e


def model_springs(x, z):
    if len(x) // 3 > len(NETWORK):
        raise SystemExit(f"springs: at most {len(NETWORK)} atoms")
    return springs(x, NETWORK, lambda a, b: 0.3 / (1 + abs(a - b)))


TETRA_CH = 2.05


def model_tetra(x, z):
    s = TETRA_CH / math.sqrt(3.0)
    ref = ((0.0, 0.0, 0.0), (s, s, s), (s, -s, -s), (-s, s, -s), (-s, -s, s))
    if len(x) // 3 != 5:
        raise SystemExit("tetra: 5 atoms")
    return springs(x, ref, lambda a, b: 0.3)


def model_pairs(x, z):
    n = len(x) // 3
    e = 0.0
    for a in range(n):
        for b in range(a):
            e = e + morse(distance(x, a, b), 0.01, 1.0, 3.5)
    return e


MODELS = {"morse3": model_morse3, "mb3": model_mb3, "morse2": model_morse2, "well2": model_well2,
          "springs": model_springs, "tetra": model_tetra,
          "pairs": model_pairs}


def evaluate(model, coords, z, second=True):
    """Energy, gradient and (second=True) full Hessian of the model at coords (3N bohr)."""
    n = len(coords)
    x = [Jet.var(coords[i], i, n, second) for i in range(n)]
    e = MODELS[model](x, z)
    if not isinstance(e, Jet):
        e = Jet.const(e, n, second)
    return e.v, e.g, e.h


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in MODELS:
        raise SystemExit("usage: potential.py " + "|".join(MODELS))
    words = sys.stdin.read().split()
    level, natom = int(words[0]), int(words[3])
    z, coords = [], []
    for a in range(natom):
        z.append(int(words[4 + 4 * a]))
        coords.extend(float(w) for w in words[5 + 4 * a:8 + 4 * a])
    e, g, h = evaluate(sys.argv[1], coords, z, level >= 2)
    out = ["%.17e" % e, " ".join("%.17e" % v for v in g)]
    if level >= 2:
        out.append(" ".join("%.17e" % h[i][j] for i in range(len(g)) for j in range(i + 1)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
