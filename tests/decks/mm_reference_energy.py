#!/usr/bin/env python3
"""The MM energy and dipole of the two ethanes of model_energies/mm_distributed_serial against a
value formed here from the model's terms, with the parameters of mm_reference.lib: every pair
cut-off radius is 1 bohr, below every distance of the molecules, so no pair is near and every cut
radial function is exactly 0, and the rows that stay use functions without a cut-off; what remains
is written out below term by term. Both paths are run, theory MM_1 on one process and theory MM
on two.

Terms of the reference (bonds: the C-C and C-H pairs of each ethane, 14 in all):
- atomic: sum of "ea" e - (u1 q0 + u2 q0^2 / 2) with the "qa" reference charge q0;
- charges: q0, plus per bond the increment qb on both atoms and the constant transfer q to the
  atom of the key's first type (the lower-numbered one of a C-C bond);
- linear in the charges: u1 q, and per ordered bonded pair (W, Z) with a "ub" row (a = 0, so its
  radial factor is 1) (q_W - cq_W) c;
- hardness: 1/2 (u2 + sum of the "ub" c2 of the atom's bonds) q^2;
- overlap sums n: bond count minus "fa" s; permanent multipoles of degrees 1..L (C 2, H 1): per
  bonded partner (c_l + ci_l n) times the pure direction function r^(l+1) S_lm(d/dR) 1/R of the
  real solid harmonics S_lm (mean square 1 on the sphere), R = atom - partner;
- "vb" field: per bonded partner c_l times the same direction functions against the moments;
  self term 1/2 v_l |M_l|^2;
- Coulomb, charge-multipole and multipole-multipole energies in Taylor form,
  q_a q_b S_a(d/dA) S_b(d/dB) 1/|A - B|, and dispersion -w_i w_j / r^6, w = c6 (q - cq), over all
  pairs but the C-C bonds ("eb" mv = 0);
- angles X-C-Y at each carbon (undamped Legendre series in cos XCY): "ec" as energy, "usc" times
  the overlap sums and "uc" times the charges of the three atoms, weighted 1 - da^2 on the
  centre and (1 - db^2 +- s(db)) s(da), s(x) = x (3 - x^2)/2, on the outer atoms (+ on the
  one that plays the key's first outer atom);
- C-C stretch ("eb" m = -1): b0 + b1 (r - o)^2 / r;
- induced dipoles in one step from the field of the charges and permanent moments (C-C bond
  partner left out), no mutual field: -1/2 sum a_i |f_i|^2, f_i the derivative of the energy by
  the dipole slots of atom i, a = h/3 x^b ("pa" nh = 2, carbon) or h/3 x (nh = 1, hydrogen),
  x = 1 - q/cq;
- dipole: sum q_i r_i + sqrt(3) times the degree-1 slots (z, x, y) of the permanent and induced
  moments.

The energy is -2.5347 Eh; its smallest term, the dispersion, is 6.5e-3 of it, and db of the angle
weights taken with the other sign moves it by 1.4e-2: leaving out any term, doubling it or
turning an orientation moves the energy by more than 6e-3 relative. The printed energy has 11
decimals and the terms are evaluated in closed form: the tolerance is 1e-9 relative. The dipole
(9 printed digits) must agree to 1e-8 per component.

Usage: mm_reference_energy.py --binary PATH --decks DIR [--mpiexec PATH]
"""
import argparse
import math
import os
import re
import sys

sys.dont_write_bytecode = True
import deck_script  # noqa: E402

DECK = os.path.join("model_energies", "mm_distributed_serial.in")
LIBRARY = "mm_reference.lib"
TOL_E = 1e-9
TOL_D = 1e-8

# The rows of mm_reference.lib by element (C, H) and by bond.
ATOM = {
    6: dict(e=-0.5, s=3.5, cq=0.6, q0=-0.1, c6=1.3, u1=0.2, u2=0.5, h=3.0, b=2.5, nh=2, L=2, v=(0.7, 0.9)),
    1: dict(e=-0.2, s=0.8, cq=0.3, q0=0.05, c6=0.7, u1=-0.1, u2=0.4, h=1.5, b=0.0, nh=1, L=1, v=(0.5,)),
}
QB = {(6, 1): (0.01, 0.12), (6, 6): (0.0, 0.05)}     # (qb, q): key's first type gains q
UB = {(6, 1): (0.05, 0.1), (1, 6): (-0.04, -0.05)}  # ordered (atom, partner): (c, c2)
PB = {(6, 1): ((0.2, -0.1), (0.03, 0.02)),          # ordered (centre, partner): c1 c2, c1i c2i
      (1, 6): ((0.3,), (0.05,)),
      (6, 6): ((0.1, 0.05), (0.02, 0.01))}
VB = {(6, 1): (0.03, -0.02), (1, 6): (0.04,)}       # ordered (centre, partner): c1 c2
# Angle rows by (outer type matching the key's first outer atom, other outer type): Legendre
# coefficients c0..c3 and, for "uc" and "usc", the weights' da and db.
EC = {(1, 1): (0.02, 0.01, -0.03, 0.01), (1, 6): (0.04, -0.02, 0.01, 0.02)}
UC = {(1, 6): ((0.03, 0.01, 0.02, -0.01), 0.7, 0.4), (1, 1): ((0.01, 0.01, 0.02, 0.0), 1.0, 0.0)}
USC = {(1, 1): ((0.02, -0.01, 0.01, 0.01), 0.5, 0.0), (1, 6): ((0.01, 0.02, -0.01, 0.01), 0.8, -0.3)}
STRETCH = (-0.2, 0.4, 2.8)                          # C-C: b0, b1, o
BOND = 3.2                                          # bohr: every bond of the ethanes is shorter

# Real solid harmonics S_lm as operators on Cartesian derivatives, components m = 0, +1, -1, +2, -2.
R3, R5, R15 = math.sqrt(3), math.sqrt(5), math.sqrt(15)
HARMONIC = {
    0: [[(1.0, (0, 0, 0))]],
    1: [[(R3, (0, 0, 1))], [(R3, (1, 0, 0))], [(R3, (0, 1, 0))]],
    2: [[(-R5 / 2, (2, 0, 0)), (-R5 / 2, (0, 2, 0)), (R5, (0, 0, 2))], [(R15, (1, 0, 1))], [(R15, (0, 1, 1))],
        [(R15 / 2, (2, 0, 0)), (-R15 / 2, (0, 2, 0))], [(R15, (1, 1, 0))]],
}
_DERIVATIVES = {(0, 0, 0): {(0, 0, 0, 0): 1.0}}


def derivative(n):
    """The Cartesian derivative of 1/R of multi-index n: terms {(a, b, c, k): coefficient} of
    coefficient x^a y^b z^c / R^(2k+1)."""
    if n not in _DERIVATIVES:
        axis = next(c for c in range(3) if n[c] > 0)
        lower = tuple(v - (c == axis) for c, v in enumerate(n))
        out = {}
        for (a, b, c, k), v in derivative(lower).items():
            e = [a, b, c]
            if e[axis]:
                t = list(e)
                t[axis] -= 1
                out[(*t, k)] = out.get((*t, k), 0.0) + v * e[axis]
            e[axis] += 1
            out[(*e, k + 1)] = out.get((*e, k + 1), 0.0) - v * (2 * k + 1)
        _DERIVATIVES[n] = out
    return _DERIVATIVES[n]


def d_inverse(n, R):
    r = math.sqrt(sum(v * v for v in R))
    return sum(v * R[0] ** a * R[1] ** b * R[2] ** c / r ** (2 * k + 1) for (a, b, c, k), v in derivative(n).items())


def interaction(A, B, R):
    """The energy of two Taylor multipole sets, lists of (value, operator), at A - B = R:
    sum of value_a value_b S_a(d/dA) S_b(d/dB) 1/|A - B|."""
    total = 0.0
    for va, oa in A:
        for vb, ob in B:
            for ca, na in oa:
                for cb, nb in ob:
                    total += va * vb * ca * cb * (-1) ** sum(nb) * d_inverse(tuple(x + y for x, y in zip(na, nb)), R)
    return total


def direction(l, R):
    """The pure direction functions of degree l: r^(l+1) S_lm(d/dR) 1/R, one per component."""
    r = math.sqrt(sum(v * v for v in R))
    return [r ** (l + 1) * sum(c * d_inverse(n, R) for c, n in op) for op in HARMONIC[l]]


def reference(z, x):
    n = len(z)
    dist = [[math.dist(x[i], x[j]) for j in range(n)] for i in range(n)]
    sep = [[[a - b for a, b in zip(x[i], x[j])] for j in range(n)] for i in range(n)]
    bonds = [(i, j) for i in range(n) for j in range(i) if dist[i][j] < BOND]
    assert len(bonds) == 14, bonds
    partners = [[j for j in range(n) if j != i and dist[i][j] < BOND] for i in range(n)]
    excluded = {(i, j) for i, j in bonds if z[i] == z[j] == 6} | {(j, i) for i, j in bonds if z[i] == z[j] == 6}
    p = [ATOM[k] for k in z]
    q = [a["q0"] for a in p]
    for i, j in bonds:                       # j < i
        qb, t = QB[(max(z[i], z[j]), min(z[i], z[j]))]
        q[i] += qb
        q[j] += qb
        first = j if z[i] == z[j] else (i if z[i] == 6 else j)
        q[first] += t
        q[i + j - first] -= t
    terms = {}
    terms["atomic"] = sum(a["e"] - a["u1"] * a["q0"] - a["u2"] * a["q0"] ** 2 / 2 for a in p)
    lin = sum(a["u1"] * qi for a, qi in zip(p, q))
    hard = [a["u2"] for a in p]
    for i, j in bonds:
        for w, v in ((i, j), (j, i)):
            if (z[w], z[v]) not in UB:
                continue
            c, c2 = UB[(z[w], z[v])]
            lin += (q[w] - p[w]["cq"]) * c
            hard[w] += c2
    terms["linear"] = lin
    terms["hardness"] = sum(h * qi * qi / 2 for h, qi in zip(hard, q))
    # Overlap sums (unit weights, constant bond counts) and the permanent multipoles they scale.
    overlap = [len(partners[i]) - p[i]["s"] for i in range(n)]
    moments = []                             # per atom: per degree l = 1..L the 2l+1 components
    for i in range(n):
        m = [[0.0] * (2 * l + 1) for l in range(1, p[i]["L"] + 1)]
        for j in partners[i]:
            c, ci = PB[(z[i], z[j])]
            for l in range(1, p[i]["L"] + 1):
                t = (c[l - 1] if l <= len(c) else 0.0) + (ci[l - 1] if l <= len(ci) else 0.0) * overlap[i]
                m[l - 1] = [a + t * b for a, b in zip(m[l - 1], direction(l, sep[i][j]))]
        moments.append(m)
    field = 0.0
    for i in range(n):
        for j in partners[i]:
            c = VB.get((z[i], z[j]), ())
            for l in range(1, min(len(c), p[i]["L"]) + 1):
                field += c[l - 1] * sum(a * b for a, b in zip(moments[i][l - 1], direction(l, sep[i][j])))
    terms["multipole field"] = field
    terms["multipole self"] = sum(p[i]["v"][l] * sum(v * v for v in moments[i][l]) / 2
                                  for i in range(n) for l in range(p[i]["L"]))
    charge = [[(q[i], HARMONIC[0][0])] for i in range(n)]
    permanent = [[(v, HARMONIC[l + 1][k]) for l, m in enumerate(moments[i]) for k, v in enumerate(m)] for i in range(n)]
    pairs = [(i, j) for i in range(n) for j in range(i) if (i, j) not in excluded]
    terms["coulomb"] = sum(q[i] * q[j] / dist[i][j] for i, j in pairs)
    terms["multipole"] = sum(interaction(charge[i], permanent[j], sep[i][j])
                             + interaction(permanent[i], charge[j], sep[i][j])
                             + interaction(permanent[i], permanent[j], sep[i][j]) for i, j in pairs)
    w = [a["c6"] * (qi - a["cq"]) for a, qi in zip(p, q)]
    terms["dispersion"] = -sum(w[i] * w[j] / dist[i][j] ** 6 for i, j in pairs)
    # Angles X-C-Y at every carbon, both arms bonded (each carbon's row has a "cb" row for both).
    def legendre(c, t):
        return c[0] + c[1] * t + c[2] * (3 * t * t - 1) / 2 + c[3] * (5 * t ** 3 - 3 * t) / 2

    def weights(da, db):
        s = lambda v: v * (3 - v * v) / 2   # noqa: E731
        return 1 - da * da, (1 - db * db + s(db)) * s(da), (1 - db * db - s(db)) * s(da)

    angle = {"ec": 0.0, "usc": 0.0, "uc": 0.0}
    for c in range(n):
        if z[c] != 6:
            continue
        for k, xa in enumerate(partners[c]):
            for xb in partners[c][:k]:
                if z[xa] != 1:
                    xa, xb = xb, xa          # xa: the arm of the key's first outer atom (hydrogen)
                t = sum(u * v for u, v in zip(sep[xa][c], sep[xb][c])) / (dist[xa][c] * dist[xb][c])
                key = (z[xa], z[xb])
                angle["ec"] += legendre(EC[key], t)
                for name, rows, u in (("usc", USC, overlap), ("uc", UC, q)):
                    coefficients, da, db = rows[key]
                    wc, wa, wb = weights(da, db)
                    angle[name] += legendre(coefficients, t) * (wc * u[c] + wa * u[xa] + wb * u[xb])
    terms.update(angle)
    b0, b1, o = STRETCH
    terms["stretch"] = sum(b0 + b1 * (dist[i][j] - o) ** 2 / dist[i][j] for i, j in bonds if (i, j) in excluded)
    dipole = [sum(qi * xi[c] for qi, xi in zip(q, x)) for c in range(3)]
    for m in moments:                         # degree-1 slots z, x, y are 1/sqrt(3) of the dipole
        dipole = [d + R3 * m[0][k] for d, k in zip(dipole, (1, 2, 0))]
    pol = 0.0
    for i in range(n):
        # Derivative of the energy by the induced-dipole slots of atom i (minus sqrt(3) times the field).
        f = [sum(interaction([(1.0, op)], charge[j] + permanent[j], sep[i][j])
                 for j in range(n) if j != i and (i, j) not in excluded) for op in HARMONIC[1]]
        s = 1 - q[i] / p[i]["cq"]
        a = p[i]["h"] / 3 * (s if p[i]["nh"] == 1 else s ** p[i]["b"])
        pol -= a * sum(v * v for v in f) / 2
        dipole = [d - R3 * a * f[k] for d, k in zip(dipole, (1, 2, 0))]
    terms["induced"] = pol
    return terms, dipole


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    ap.add_argument("--mpiexec", default="mpiexec.mpich")
    args = ap.parse_args()
    with open(os.path.join(args.decks, DECK)) as f:
        text = f.read().splitlines()
    first = next(i for i, l in enumerate(text) if l.strip().startswith("units=")) + 1
    last = next(i for i in range(first, len(text)) if text[i].startswith("$end"))
    z = [int(l.split()[0]) for l in text[first:last]]
    x = [[float(v) for v in l.split()[1:4]] for l in text[first:last]]
    terms, dipole = reference(z, x)
    energy = sum(terms.values())
    print("reference terms: " + " ".join(f"{k} {v:.12f}" for k, v in terms.items()))
    print(f"reference energy {energy:.12f} dipole {' '.join(f'{d:.10f}' for d in dipole)}")
    deck = [l.replace("basis=mm_distributed.lib", "basis=" + LIBRARY) for l in text]
    binary = os.path.abspath(args.binary)
    failures = 0
    with deck_script.scratch(args.decks, "qvmmref.") as (work, env):
        for theory, processes in (("mm_1", 1), ("mm", 2)):
            lines = [l.replace("theory=mm_1", "theory=" + theory) for l in deck]
            argv = [binary] if processes == 1 else [args.mpiexec, "-n", str(processes), binary]
            report = deck_script.run_in(argv, work, env, lines, timeout=120, required="eng> E=")
            e = deck_script.energy(report)
            mu = [float(v) for v in re.search(r"eng> D=(.*)", report).group(1).split()]
            ok = abs(e - energy) <= TOL_E * abs(energy)
            failures += 0 if ok else 1
            print(f"{theory} on {processes}: energy {e:.12f} reference {energy:.12f} ({e - energy: .2e}) "
                  f"{'ok' if ok else 'FAIL'}")
            ok = all(abs(a - b) <= TOL_D for a, b in zip(mu, dipole))
            failures += 0 if ok else 1
            print(f"{theory} on {processes}: dipole {' '.join(f'{d:.10f}' for d in mu)} {'ok' if ok else 'FAIL'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
