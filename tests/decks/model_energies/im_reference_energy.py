#!/usr/bin/env python3
# deck test: deck.im_reference_energy timeout=120 -- --binary {binary} --decks {decks}
"""The IM energy of im_reference.in (two waters and a sodium ion of im_reference.lib) against the value
formed here from the model's definition, term by term, with the standard library only.

The set is normalised first: each fragment's template atoms centred (the sites moved with them) and
the charge of its last coefficient row raised by (q - sum of the site charges)/(its sites). Each
instance k of fragment f (its atoms named "f:type#k") takes the pose that fits the template best: the
translation c, the mean of its atoms, and the unit quaternion of the largest eigenvalue of the 4 x 4
matrix K4 of M = sum_j d_j t_j^T (d_j = x_j - c), whose quadratic form is sum_j d_j . R(q) t_j. Then

  E = sum_instances e_f + sum_instances h_f sum_j |x_j - (R t_j + c)|^2
      + sum_{instance pairs} sum_{sites s, p} [c_s c_p (1 - exp(-a r))/r - d_s d_p f6(a r)/r^6
                                               + (G_sp + b_s b_p) exp(-a r)],

a = 2 a_s a_p/(a_s + a_p), f6(x) = 1 - exp(-x) sum_{k<=6} x^k/k!, G the correction block of the two
fragments' coefficient rows (rows of the second-named fragment in the text). The fit prints the
energy residual (the reference energy of the molecule file is 0) with 8 decimals, so the tolerance is
1e-8; the dipole residual's length r (6 decimals, reference dipole 0) must be |sum c s| to 2e-6 and
the C6 sum the sum of the sites' d. Flipping the sign of the smallest term or leaving out the
correction block moves the energy by far more (printed with the run).

Usage: im_reference_energy.py --binary PATH --decks DIR
"""
import argparse
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deck_script  # noqa: E402
from mm0_reference_energy import jacobi  # noqa: E402

TOL_E = 1e-8
TOL_R = 2e-6


def parse_im(path):
    """Fragments (name, atoms [(Z, xyz, type)], sites [(row, xyz)], e, h, q, rows [(c, d, a, b)]) and
    the correction elements {((fragment, row), (fragment, row)): value}, rows from 0."""
    text = open(path).read()
    w = text[text.lower().index("$imdata") + 7:].split()
    frags, G, i = [], {}, 0
    while w[i].lower() != "$end":
        if w[i] == "@":
            name, i = w[i + 1], i + 2
            atoms, sites = [], []
            while w[i] != "x":
                atoms.append((int(w[i]), [float(v) for v in w[i + 1:i + 4]], w[i + 4]))
                i += 5
            i += 1
            while w[i] != "e":
                sites.append((int(w[i]) - 1, [float(v) for v in w[i + 1:i + 4]]))
                i += 4
            e, h, q = float(w[i + 1]), float(w[i + 3]), int(w[i + 5])
            assert w[i + 2] == "h" and w[i + 4] == "q" and w[i + 6] == "c"
            i += 7
            R = max(r for r, _ in sites) + 1
            rows = [[float(v) for v in w[i + 4 * k:i + 4 * k + 4]] for k in range(R)]
            i += 4 * R
            frags.append({"name": name, "atoms": atoms, "sites": sites, "e": e, "h": h, "q": q, "rows": rows})
        elif w[i] == "&":
            names = [f["name"] for f in frags]
            A, B, i = names.index(w[i + 1]), names.index(w[i + 2]), i + 3
            RA, RB = len(frags[A]["rows"]), len(frags[B]["rows"])
            for r in range(RB):
                for k in range(r + 1 if A == B else RA):
                    G[((B, r), (A, k))] = G[((A, k), (B, r))] = float(w[i])
                    i += 1
        else:
            sys.exit(f"unexpected {w[i]!r} in the IM set")
    return frags, G


def normalise(frags):
    for f in frags:
        n = len(f["atoms"])
        centre = [sum(a[1][k] for a in f["atoms"]) / n for k in range(3)]
        f["atoms"] = [(z, [a - b for a, b in zip(x, centre)], t) for z, x, t in f["atoms"]]
        f["sites"] = [(r, [a - b for a, b in zip(x, centre)]) for r, x in f["sites"]]
        last = len(f["rows"]) - 1
        delta = f["q"] - sum(f["rows"][r][0] for r, _ in f["sites"])
        f["rows"][last][0] += delta / sum(1 for r, _ in f["sites"] if r == last)


def rotation(q):
    x, y, z, w = q
    return [[x * x - y * y - z * z + w * w, 2 * (x * y + z * w), 2 * (x * z - y * w)],
            [2 * (x * y - z * w), -x * x + y * y - z * z + w * w, 2 * (y * z + x * w)],
            [2 * (x * z + y * w), 2 * (y * z - x * w), -x * x - y * y + z * z + w * w]]


def k4(M):
    """The 4 x 4 matrix (order x, y, z, w) of the packed lower triangle of the definition."""
    p = [M[0][0] - M[1][1] - M[2][2], M[0][1] + M[1][0], M[1][1] - M[2][2] - M[0][0], M[0][2] + M[2][0],
         M[1][2] + M[2][1], M[2][2] - M[0][0] - M[1][1], M[1][2] - M[2][1], M[2][0] - M[0][2], M[0][1] - M[1][0],
         M[0][0] + M[1][1] + M[2][2]]
    K, k = [[0.0] * 4 for _ in range(4)], 0
    for r in range(4):
        for c in range(r + 1):
            K[r][c] = K[c][r] = p[k]
            k += 1
    return K


def apply(R, v):
    return [sum(R[r][s] * v[s] for s in range(3)) for r in range(3)]


def instances(frags, names, x):
    """[(fragment, [atom positions in template order])] by instance number."""
    found = {}
    fnames = [f["name"] for f in frags]
    for name, xi in zip(names, x):
        frag, rest = name.split(":", 1)
        kind, k = rest.split("#", 1)
        f = fnames.index(frag)
        j = [a[2] for a in frags[f]["atoms"]].index(kind)
        found.setdefault(int(k), (f, {}))[1][j] = xi
    return [(f, [atoms[j] for j in range(len(frags[f]["atoms"]))]) for f, atoms in
            (found[k] for k in sorted(found))]


def pose(f, xs):
    t = [a[1] for a in f["atoms"]]
    n = len(xs)
    c = [sum(v[k] for v in xs) / n for k in range(3)]
    d = [[a - b for a, b in zip(v, c)] for v in xs]
    M = [[sum(d[j][r] * t[j][s] for j in range(n)) for s in range(3)] for r in range(3)]
    K = k4(M)
    # The definition's two forms of the fit must agree: q^T K4 q = sum_j d_j . R(q) t_j for unit q.
    probe = [0.3, -0.5, 0.6, 0.2]
    norm = math.sqrt(sum(v * v for v in probe))
    probe = [v / norm for v in probe]
    lhs = sum(probe[a] * K[a][b] * probe[b] for a in range(4) for b in range(4))
    rhs = sum(sum(p * q for p, q in zip(d[j], apply(rotation(probe), t[j]))) for j in range(n))
    assert abs(lhs - rhs) < 1e-12 * (1 + abs(rhs)), (lhs, rhs)
    lam, vec = jacobi(K)
    top = max(range(4), key=lambda k: lam[k])
    return c, rotation([vec[r][top] for r in range(4)])


def f6(x):
    term, total = 1.0, 1.0
    for k in range(1, 7):
        term *= x / k
        total += term
    return 1 - math.exp(-x) * total


def energy(frags, G, names, x, transposed=False):
    """Terms, dipole and C6 sum; transposed turns each pose's rotation the other way (a wrong answer
    to tell apart)."""
    inst = instances(frags, names, x)
    terms = {"fragment constants": sum(frags[f]["e"] for f, _ in inst), "template ties": 0.0,
             "damped Coulomb": 0.0, "damped dispersion": 0.0, "repulsion b b": 0.0, "repulsion correction": 0.0}
    placed = []
    for f, xs in inst:
        c, R = pose(frags[f], xs)
        if transposed:
            R = [list(col) for col in zip(*R)]
        for xj, a in zip(xs, frags[f]["atoms"]):
            fit = [p + q for p, q in zip(apply(R, a[1]), c)]
            terms["template ties"] += frags[f]["h"] * sum((p - q) ** 2 for p, q in zip(xj, fit))
        placed.append([(f, r, [p + q for p, q in zip(apply(R, s), c)]) for r, s in frags[f]["sites"]])
    for i in range(len(placed)):
        for j in range(i):
            for fp, rp, sp in placed[i]:
                for fs, rs, ss in placed[j]:
                    cp, dp, ap, bp = frags[fp]["rows"][rp]
                    cs, ds, as_, bs = frags[fs]["rows"][rs]
                    r = math.dist(sp, ss)
                    a = 2 * as_ * ap / (as_ + ap)
                    terms["damped Coulomb"] += cs * cp * (1 - math.exp(-a * r)) / r
                    terms["damped dispersion"] -= ds * dp * f6(a * r) / r ** 6
                    terms["repulsion b b"] += bs * bp * math.exp(-a * r)
                    terms["repulsion correction"] += G.get(((fs, rs), (fp, rp)), 0.0) * math.exp(-a * r)
    dipole = [sum(frags[f]["rows"][r][0] * s[k] for site in placed for f, r, s in site) for k in range(3)]
    c6 = sum(frags[f]["rows"][r][1] for site in placed for f, r, _ in site)
    return terms, dipole, c6


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    here = os.path.abspath(os.path.join(args.decks, "model_energies"))
    frags, G = parse_im(os.path.join(here, "im_reference.lib"))
    normalise(frags)
    text = open(os.path.join(here, "im_reference", "m1")).read()
    body = text[text.index("units="):].splitlines()[1:]
    body = body[:next(k for k, l in enumerate(body) if l.startswith("$end"))]
    x = [[float(v) for v in l.split()[1:4]] for l in body]
    names = [re.search(r"type=(\S+)", l).group(1) for l in body]
    terms, dipole, c6 = energy(frags, G, names, x)
    reference = sum(terms.values())
    print("IM: " + ", ".join(f"{k} {v:.10f}" for k, v in terms.items()))
    print(f"  reference energy {reference:.10f}")
    failures = 0
    with deck_script.scratch(here, "qvimref.") as (work, env):
        env["HOME"] = here
        report = deck_script.run_in([os.path.abspath(args.binary)], work, env,
                                    open(os.path.join(here, "im_reference.in")).read(), timeout=60,
                                    required=" m1 ")
    m = re.search(r"^ m1 +\S E= *(\S+) g=\S+ r=(\S+) a= *\S+ c6= *(\S+)", report, re.M)
    if not m:
        sys.exit("no residual line of m1 in:\n" + report[-3000:])
    e, r, c6_got = (float(v) for v in m.groups())
    for label, got, want, tol in (("energy", e, reference, TOL_E),
                                  ("dipole length", r, math.hypot(*dipole), TOL_R), ("C6 sum", c6_got, c6, 1e-6)):
        ok = abs(got - want) <= tol
        failures += 0 if ok else 1
        print(f"  {label} {got:.10f}, reference {want:.10f}, difference {got - want:.2e} (tolerance {tol:.0e})"
              f" {'ok' if ok else 'FAIL'}")
    wrong = {f"{k}'s sign flipped": -2 * v for k, v in terms.items() if k != "fragment constants"}
    wrong["the template tie without its factor h (h = 1)"] = terms["template ties"] * (1 / 0.35 - 1)
    wrong["the poses' rotations transposed"] = sum(energy(frags, G, names, x, True)[0].values()) - reference
    for k, v in sorted(wrong.items(), key=lambda kv: abs(kv[1])):
        print(f"  nearest wrong answer, {k}: moves the energy by {v:.3e}")
    print("IM reference: " + ("all hold" if not failures else f"{failures} FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
