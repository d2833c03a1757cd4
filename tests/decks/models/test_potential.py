"""Checks of the model potentials behind the SCRIPT decks, standard library only.

- Gradients and Hessians of every model against central differences of the
  energy and of the gradient at scattered structures.
- The reference numbers the decks compare with, computed here independently
  of the program: the Mueller-Brown stationary points by Newton iterations on
  the surface (against the published points, Mueller and Brown, Theor. Chim.
  Acta 53 (1979) 75: minima (-0.558, 1.442), (0.623, 0.028), (-0.050, 0.467),
  saddles (-0.822, 0.624), (0.212, 0.293)); the harmonic frequencies of morse3
  by Jacobi diagonalisation of the mass-weighted exact Hessian; its ideal-gas,
  rigid-rotor, harmonic-oscillator thermochemistry (D. A. McQuarrie,
  Statistical Mechanics (1976), chapters 8 and 9; J. W. Ochterski,
  "Thermochemistry in Gaussian" (2000)), with 1 u = 1822.888486209 m_e
  (CODATA 2018) and 1 E_h = 219474.6 cm^-1.
"""
import math
import random
import unittest

import potential as P

AMU = 1822.888486209
CM = 219474.6


def jacobi(a):
    """Eigenvalues of the symmetric matrix a (cyclic Jacobi)."""
    n = len(a)
    a = [row[:] for row in a]
    for _ in range(100):
        off = sum(a[i][j] ** 2 for i in range(n) for j in range(n) if i != j)
        if off < 1e-30:
            break
        for p in range(n):
            for q in range(p + 1, n):
                if a[p][q] == 0.0:
                    continue
                theta = (a[q][q] - a[p][p]) / (2 * a[p][q])
                t = (1.0 if theta >= 0 else -1.0) / (abs(theta) + math.sqrt(theta * theta + 1))
                c = 1 / math.sqrt(t * t + 1)
                s = t * c
                for k in range(n):
                    akp, akq = a[k][p], a[k][q]
                    a[k][p], a[k][q] = c * akp - s * akq, s * akp + c * akq
                for k in range(n):
                    apk, aqk = a[p][k], a[q][k]
                    a[p][k], a[q][k] = c * apk - s * aqk, s * apk + c * aqk
    return sorted(a[i][i] for i in range(n))


def triatomic(r1, r2, theta):
    return [0.0, 0.0, 0.0, r1, 0.0, 0.0, r2 * math.cos(theta), r2 * math.sin(theta), 0.0]


def frequencies(model, x, masses):
    _, _, h = P.evaluate(model, x, [0] * len(masses))
    w = [1 / math.sqrt(AMU * masses[i // 3]) for i in range(len(x))]
    lam = jacobi([[h[i][j] * w[i] * w[j] for j in range(len(x))] for i in range(len(x))])
    return [math.copysign(math.sqrt(abs(v)), v) * CM for v in lam]


class Derivatives(unittest.TestCase):
    CASES = [("morse3", 3), ("mb3", 3), ("morse2", 2), ("well2", 2), ("springs", 6), ("springs", 4),
             ("tetra", 5), ("pairs", 4)]

    def test_against_central_differences(self):
        rng = random.Random(29)
        h = 1e-4
        for model, natom in self.CASES:
            for _ in range(3):
                if model in ("morse3", "mb3"):
                    x = triatomic(rng.uniform(1.6, 3.0), rng.uniform(1.4, 2.8), rng.uniform(1.4, 2.2))
                    x = [v + rng.uniform(-0.1, 0.1) for v in x]
                elif model == "pairs":
                    x = [3.6 * (k // 3) * (k % 3 == 0) + rng.uniform(-0.4, 0.4) for k in range(3 * natom)]
                elif model == "springs":
                    x = [c + rng.uniform(-0.3, 0.3) for p in P.NETWORK[:natom] for c in p]
                else:
                    x = [rng.uniform(-1.5, 1.5) for _ in range(3 * natom)]
                    if natom == 2:
                        x[3:6] = [x[0] + rng.uniform(1.8, 3.2), x[1], x[2]]
                e, g, hess = P.evaluate(model, x, [1] * natom)
                for i in range(len(x)):
                    xp, xm = x[:], x[:]
                    xp[i] += h
                    xm[i] -= h
                    ep, gp, _ = P.evaluate(model, xp, [1] * natom)
                    em, gm, _ = P.evaluate(model, xm, [1] * natom)
                    self.assertAlmostEqual(g[i], (ep - em) / (2 * h), delta=1e-7 * (1 + abs(g[i])), msg=model)
                    for j in range(len(x)):
                        fd = (gp[j] - gm[j]) / (2 * h)
                        self.assertAlmostEqual(hess[i][j], fd, delta=1e-6 * (1 + abs(fd)), msg=model)
                        self.assertEqual(hess[i][j], hess[j][i])


class References(unittest.TestCase):
    def test_mueller_brown_stationary_points(self):
        published = [((-0.558, 1.442), 2), ((0.623, 0.028), 2), ((-0.050, 0.467), 2), ((-0.822, 0.624), 1),
                     ((0.212, 0.293), 1)]
        for (x, y), positive in published:
            x0, y0 = x, y
            for _ in range(40):
                j = P.mueller_brown(P.Jet.var(x, 0, 2), P.Jet.var(y, 1, 2))
                (a, b), (_, c) = j.h
                det = a * c - b * b
                x, y = x - (c * j.g[0] - b * j.g[1]) / det, y - (a * j.g[1] - b * j.g[0]) / det
            self.assertLess(abs(x - x0), 6e-4)
            self.assertLess(abs(y - y0), 6e-4)
            j = P.mueller_brown(P.Jet.var(x, 0, 2), P.Jet.var(y, 1, 2))
            (a, b), (_, c) = j.h
            self.assertEqual(sum(v > 0 for v in jacobi(j.h)), positive)

    def test_morse3_frequencies_and_thermochemistry(self):
        x = triatomic(1.8, 1.8, 1.82)
        masses = [15.994915, 1.007825, 1.007825]
        nu = frequencies("morse3", x, masses)
        for got, want in zip(nu[-3:], (1667.87, 3978.75, 4035.92)):
            self.assertAlmostEqual(got, want, delta=0.005)
        for v in nu[:-3]:
            self.assertLess(abs(v), 1e-3)
        # Thermochemistry at 298.15 K, sigma 2, 1 atm.
        vib = [v / CM for v in nu[-3:]]
        t = 298.15
        kt = 1.380658e-23 * t
        th = kt / 4.3597482e-18
        r = 0.0019872158728366637
        mass = AMU * sum(masses)
        com = [sum(m * x[3 * a + k] for a, m in enumerate(masses)) / sum(masses) for k in range(3)]
        inertia = [[0.0] * 3 for _ in range(3)]
        for a, m in enumerate(masses):
            d = [x[3 * a + k] - com[k] for k in range(3)]
            for i in range(3):
                for j in range(3):
                    inertia[i][j] += m * ((i == j) * sum(v * v for v in d) - d[i] * d[j])
        i1, i2, i3 = (AMU * v for v in jacobi(inertia))
        qt = kt / 101325 / 1.4818474347690475e-31 * (mass * th / (2 * math.pi)) ** 1.5
        qr = math.sqrt(8 * math.pi * th ** 3 * i1 * i2 * i3) / 2
        qv = math.prod(1 / (1 - math.exp(-v / th)) for v in vib)
        ev = sum(v * math.exp(-v / th) / (1 - math.exp(-v / th)) for v in vib)
        zpve = sum(vib) / 2
        s = r * (math.log(qt) + 2.5) + r * (math.log(qr) + 1.5) + r * (ev / th + math.log(qv))
        enthalpy = (2.5 * th + 1.5 * th + ev + zpve) * 627.5095515769344
        self.assertAlmostEqual(zpve, 0.022058, delta=5e-7)
        self.assertAlmostEqual(1000 * s, 45.0328, delta=5e-5)
        self.assertAlmostEqual(enthalpy, 16.2134, delta=5e-5)
        self.assertAlmostEqual(math.log(qt * qr * qv), 18.6587, delta=5e-5)

    def test_diatomic_closed_forms(self):
        # Morse: omega = a sqrt(2 D / mu); double well: E'' = 8 c d^2 at r = 2.5 +- d.
        masses = [12.0, 15.994915]
        mu = AMU * masses[0] * masses[1] / sum(masses)
        nu = frequencies("morse2", [0, 0, 0, 2.0, 0, 0], masses)
        self.assertAlmostEqual(nu[-1], 1.1 * math.sqrt(2 * 0.15 / mu) * CM, delta=1e-6)
        nu = frequencies("well2", [0, 0, 0, 3.0, 0, 0], masses)
        self.assertAlmostEqual(nu[-1], math.sqrt(8 * 0.05 * 0.25 / mu) * CM, delta=1e-6)
        nu = frequencies("well2", [0, 0, 0, 2.5, 0, 0], masses)
        self.assertAlmostEqual(nu[0], -math.sqrt(4 * 0.05 * 0.25 / mu) * CM, delta=1e-6)


if __name__ == "__main__":
    unittest.main()
