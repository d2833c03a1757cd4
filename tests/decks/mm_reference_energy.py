#!/usr/bin/env python3
"""The MM energy and dipole of the two ethanes of model_energies/mm_distributed_serial against a
value formed here from the model's terms, with the parameters of mm_reference.lib: every pair
cut-off radius is 1 bohr, below every distance of the molecules, so no pair is near and every cut
radial function is exactly 0; what remains is written out below term by term. Both paths are run,
theory MM_1 on one process and theory MM on two.

Terms of the reference (bonds: the C-C and C-H pairs of each ethane, 14 in all):
- atomic: sum of "ea" e - (u1 q0 + u2 q0^2 / 2) with the "qa" reference charge q0;
- charges: q0, plus per bond the increment qb on both atoms and the constant transfer q to the
  atom of the key's first type (the lower-numbered one of a C-C bond);
- linear in the charges: u1 q, and per ordered bonded pair (W, Z) with a "ub" row (a = 0, so its
  radial factor is 1) (q_W - cq_W) c;
- hardness: 1/2 (u2 + sum of the "ub" c2 of the atom's bonds) q^2;
- Coulomb q_i q_j / r and dispersion -w_i w_j / r^6, w = c6 (q - cq), over all pairs but the
  C-C bonds ("eb" mv = 0);
- C-C stretch ("eb" m = -1): b0 + b1 (r - o)^2 / r;
- induced dipoles in one step: -1/2 sum alpha_i |F_i|^2, F_i the field of the charges at atom i
  (C-C bond partner left out), alpha = h x^b ("pa" nh = 2, carbon) or h x (nh = 1, hydrogen),
  x = 1 - q/cq (the slot polarisability h/3 on slots that are 1/sqrt(3) of the Cartesian dipole);
- dipole: sum q_i r_i + alpha_i F_i.

The energy is -4.4254 Eh; its smallest term, the dispersion, is -1.65e-2 Eh and the induced-dipole
energy -5.2e-2 Eh, so leaving out any term or doubling it moves the energy by more than 3e-3
relative. The printed energy has 11 decimals and the terms are evaluated in closed form: the
tolerance is 1e-9 relative. The dipole (9 printed digits) must agree to 1e-8 per component.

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
    6: dict(e=-0.5, cq=0.6, q0=-0.1, c6=1.3, u1=0.2, u2=0.5, h=3.0, b=2.5, nh=2),
    1: dict(e=-0.2, cq=0.3, q0=0.05, c6=0.7, u1=-0.1, u2=0.4, h=1.5, b=0.0, nh=1),
}
QB = {(6, 1): (0.01, 0.12), (6, 6): (0.0, 0.05)}     # (qb, q): key's first type gains q
UB = {(6, 1): (0.05, 0.1), (1, 6): (-0.04, -0.05)}  # ordered (atom, partner): (c, c2)
STRETCH = (-0.2, 0.4, 2.8)                          # C-C: b0, b1, o
BOND = 3.2                                          # bohr: every bond of the ethanes is shorter


def reference(z, x):
    n = len(z)
    dist = [[math.dist(x[i], x[j]) for j in range(n)] for i in range(n)]
    bonds = [(i, j) for i in range(n) for j in range(i) if dist[i][j] < BOND]
    assert len(bonds) == 14, bonds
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
    pairs = [(i, j) for i in range(n) for j in range(i) if (i, j) not in excluded]
    terms["coulomb"] = sum(q[i] * q[j] / dist[i][j] for i, j in pairs)
    w = [a["c6"] * (qi - a["cq"]) for a, qi in zip(p, q)]
    terms["dispersion"] = -sum(w[i] * w[j] / dist[i][j] ** 6 for i, j in pairs)
    b0, b1, o = STRETCH
    terms["stretch"] = sum(b0 + b1 * (dist[i][j] - o) ** 2 / dist[i][j] for i, j in bonds if (i, j) in excluded)
    dipole = [sum(qi * xi[c] for qi, xi in zip(q, x)) for c in range(3)]
    pol = 0.0
    for i in range(n):
        f = [sum(q[j] * (x[i][c] - x[j][c]) / dist[i][j] ** 3 for j in range(n) if j != i and (i, j) not in excluded)
             for c in range(3)]
        s = 1 - q[i] / p[i]["cq"]
        alpha = p[i]["h"] * (s if p[i]["nh"] == 1 else s ** p[i]["b"])
        pol -= alpha * sum(v * v for v in f) / 2
        dipole = [d + alpha * v for d, v in zip(dipole, f)]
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
