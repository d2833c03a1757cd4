#!/usr/bin/env python3
# deck test: deck.mm0_reference_energy timeout=120 -- --binary {binary} --decks {decks}
"""The MM0 sub-models 1, 2 and 3 against values formed here from the model's definition and the rows
of the decks' own parameter groups, with the standard library only.

Sub-model 1 (mm0_model1_reference: a water and a hydroxide ion in a field, induced multipoles;
mm0_model1_charges_reference: the same without multipoles), per atom i of type t with charge q:
  E = sum_i c_i + q.u + 1/2 q^T V q + sum_i F_t(q_i) + E_pol,   c_i = e - uq q0 - vq q0^2/2 - F_t(q0),
- F: (v3q q^3 + v4q q^4) exp(-avq q^2) when v4q != 0, else (vq/k^2)(exp(k q) - 1 - k q - k^2 q^2/2),
  k = 6 v3q/vq (0 when v3q = 0);
- u_i = uq + r_i.F + sum_j ur f(aru), h_i = vq + sum_j vr f(arv), the "pair" row of (affected type t_i,
  partner type t_j), f(a) = (r/c)^(a c) Z(a (r - c); a (rc - c)), c = "rq0" of the bond row,
  rc = (r0_i + r0_j)/2, Z the smoothly cut exponential; f = 1 for a <= 0;
- V_ij = z P + (1 - z)/r, the potential of Slater clouds of order nv, exponent
  b = 2 a0_i a0_j/(a0_i + a0_j), z = Z(b r; b rc), P the order's polynomial; V_ii = h_i;
- q = -B u + s (Q - sum(-B u))/S1, B = sum_k v_k v_k^T/|l_k| over the eigenpairs of V, s = B 1,
  S1 = sum s (the constrained minimum of the quadratic part, total charge Q);
- E_pol = -1/2 b.a b + 1/2 b.a Vmm a b over the solid-harmonic multipole components of orders 1 .. 3
  (the dipole sqrt(3) times the order-1 ones): a_i the charge steps of h_ll k_l on the diagonal,
  k_l = 1/(2l+1)!!, plus the neighbours' bh_l f(r; aoo, roo, rc) and their anisotropic coupling
  sum_M G(l l 2) V_M of the order-2 block V of the neighbour (peaked or exponential radial shape,
  charge step of ch_l, cvh_l); b = sqrt(3) F + the Tang-Toennies-damped fields T(l, 0) of the charges
  + c_l times the peaked (d_l > 0) or exponential (d_l <= 0) neighbour fields; Vmm the damped
  couplings T(l, l') up to the total order vmm, T(la, lb) = (-1)^lb S_lb(d) S_la(d) 1/r formed here
  by differentiating 1/r, G the sphere means of three harmonics;
- the reported charges q' = q - (B - s s^T/S1)(V q + u + F'(q) + Vm0 d + tr(a' W)), d = p - a Vmm p,
  p = -a b, W = -b b^T/2 - (b c^T + c b^T)/2, c = Vmm p; the dipole R q' + sqrt(3) d (order 1).
Sub-model 2 (mm0_model2_reference: a water and an OH group in a field, induced multipoles as in
sub-model 1; mm0_model2_bonded_reference: the same with its O-H bonds listed, whose variant rows
replace the pair terms by the bond potential, drop the pair's Coulomb term ("kvb" < 0), add bond
charges "qb", limit the transfers by the bond totals of "bn" and bring their own directed and
many-body rows):
  E = sum_i c_i + pair terms + bend terms + q0.u + 1/2 q0^T V q0 + 1/2 dq.(u + V q0) + sum_i F(q_i)
      + E_pol,
- pair terms over every pair, by the bond row of the two types: "keb" 1: b0 + b1 (r - ro)^2/r alone;
  else -cq_i cq_j (V_ij - 1/r) + (b0 + b1 y + b2 y^2)/(2 cosh y) (y = ar (r - ro), cut at the mean
  r0) - c6_i c6_j f9(a r)/r^6 (f9 the cut Tang-Toennies damping of order 9);
- bend terms at every vertex I over the pairs of partners within the mean r0 whose arms the three-body
  rows declare: f_J f_K sum_n (h_n + aoo_J aoo_K h_(n+4) (R_J - roo_J)(R_K - roo_K)) P_n(cos JIK);
- four-body stars f_L f_J f_K (h0t + h2t T^2/(2 R_L^2 R_J^2 R_K^2)) (T the triple product of the arms)
  and chains f f f sum_n (h_nz + aoo R h_nrz)(sin th1 sin th2)^n cos(n phi); the "ut" stars and "uz"
  chains add to u with the weights of their angles (cut; buz, cuz, duz, turned with the chain);
- q0 = "q0" + the pair transfers t (oriented "q0r" and the softness "hq0r" through the Slater
  potential J_ij) + the "qc" bends shared by cos d, sin d - cos d/2, -sin d - cos d/2; u and h as in
  sub-model 1 plus the "uc" bends (weights cos c, sin c sin(pi/4 + d), sin c cos(pi/4 + d), the first
  end the partner of lower type) and the "vc" bends on the vertex;
- dq = -A M+ A (u + V q0), A = sum s_ij (e_i - e_j)(e_i - e_j)^T the transfer matrix of the pair
  softnesses s = Z/(1 + Z (2 J_ij - vq_i - vq_j)), M+ the pseudo-inverse of A + A V A over the
  eigenvalues above 1e-8; q = q0 + dq; the reported charges q + A z, z = -M+ A (F'(q) + Vm0 d +
  tr(a' W)).
Sub-model 3 (mm0_model3_reference: a bent ethylene): energy 0; coordination numbers c_i = sum over the
atoms j within the mean r0 of o(rbo0, abo0) + 2 o(rbo1, abo1), o = 1 - exp(-A), A = (F - G)^4,
F = exp(-(b/4)(r - c)), G = exp(-(b/4)(rc - c)) (with rc > 0; 1 - exp(-exp(-b (r - c))) without),
a shape whose centre is not positive giving 0.

The energy prints 14 digits and the terms are closed forms: it must agree to 1e-10 relative; the
printed charges and matrices (8 decimals) and the dipole (9 digits) to 2e-8, the charges of sub-model
2 (5 decimals, and its printed dipole components) to 6e-6. The nearest wrong answers (printed with
the run: one term's sign flipped, a missing half, the directed rows read the other way, the weights
of a bend given to the other end, a part of the multipoles' fields or responses left out) move the
energy by 9e-5 or more (6e-7 relative; the agreement is 3e-14 relative).

Usage: mm0_reference_energy.py --binary PATH --decks DIR
"""
import argparse
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# the small symmetric eigenproblems of the reference scripts
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "reference"))
from jacobi import jacobi  # noqa: E402
import deck_script  # noqa: E402

TOL_E = 1e-10
TOL_PRINTED = 2e-8
TOL_D = 2e-8
C_SW, P_SW, Q_SW = 3.158310080245582, 3.443525747889548, 2.6261617624290743
SECTIONS = ("atom", "bond", "pair", "bo", "ec", "uc", "vc", "qc", "et", "ut", "ez", "uz")


def words(text):
    for line in text.splitlines():
        for w in line.split():
            if w.startswith("#"):
                break
            yield w


def parse_mm0(path):
    """(model, type names, {section: {key: {column: value}}}) of the "$mm0data" group; keys are
    (type,) for atom rows and (type a, variant, type b) for the plain pair-like rows."""
    text = open(path).read()
    w = list(words(text[text.lower().index("$mm0data"):]))[1:]
    model, types, rows = {}, [], {s: {} for s in SECTIONS}
    i, section, cols = 0, None, []
    while w[i].lower() != "$end":
        tok = w[i]
        if tok == "model":
            model = {w[i + 1]: int(w[i + 2]), w[i + 3]: int(w[i + 4]), w[i + 5]: int(w[i + 6])}
            i += 7
        elif tok == "type":
            section, i = "type", i + 1
        elif tok in SECTIONS:
            section, cols, i = tok, [], i + 1
            while w[i] != "}":
                if w[i] != "{":
                    cols.append(w[i])
                i += 1
            i += 1
        elif section == "type":
            types.append(tok)
            i += 1
            while w[i] == "=":
                i += 2
        else:
            t = types.index(tok)
            if section == "atom":
                key, i = (t,), i + 1
            elif section in ("bond", "pair", "bo"):
                key, i = (t, int(w[i + 1]), types.index(w[i + 2])), i + 3
            elif section in ("ec", "uc", "vc", "qc"):
                key, i = (t, int(w[i + 1]), types.index(w[i + 2]), int(w[i + 3]), types.index(w[i + 4])), i + 5
            else:
                key = (t, int(w[i + 1]), types.index(w[i + 2]), int(w[i + 3]), types.index(w[i + 4]),
                       int(w[i + 5]), types.index(w[i + 6]))
                i += 7
            row = {c: float(w[i + k]) for k, c in enumerate(cols)}
            i += len(cols)
            if section == "bond" and key[0] > key[2] and "q0r" in row:
                row["q0r"] = -row["q0r"]
            if section in ("ec", "uc", "vc", "qc"):
                # Stored with the lower (type, variant) end first; the angle of the ends turns sign.
                if (key[0], key[1]) > (key[4], key[3]):
                    key = (key[4], key[3], key[2], key[1], key[0])
                    for c in ("dus", "dqs"):
                        if c in row:
                            row[c] = -row[c]
                rows.setdefault("slots", set()).update({(key[2], key[0], key[1]), (key[0], key[2], key[1]),
                                                        (key[2], key[4], key[3]), (key[4], key[2], key[3])})
            slots = rows.setdefault("slots", set())
            if section in ("bond", "pair") and key[1] != 0:
                slots.update({(key[0], key[2], key[1]), (key[2], key[0], key[1])})
            if section in ("et", "ut"):
                # A star: partners a, b, c of the centre w, in any order.
                a, k1, b, k2, c, k3, centre = key
                for x_, k in ((a, k1), (b, k2), (c, k3)):
                    slots.update({(centre, x_, k), (x_, centre, k)})
                key = (centre, tuple(sorted(((a, k1), (b, k2), (c, k3)))))
            if section in ("ez", "uz"):
                # A chain a-b-c-d, kept with b's type at most c's (then a's at most d's, then k1 at
                # most k3); the angles of the ends turn sign with it.
                a, k1, b, k2, c, k3, d = key
                for x_, y_, k in ((b, a, k1), (c, d, k3), (c, b, k2), (b, c, k2)):
                    slots.update({(x_, y_, k), (y_, x_, k)})
                if b > c or (b == c and (a > d or (a == d and k1 > k3))):
                    key = (d, k3, c, k2, b, k1, a)
                    for col in ("cuz", "duz"):
                        if col in row:
                            row[col] = -row[col]
            rows[section][key] = row
    return model, types, rows


def molecule(path):
    """Atomic numbers, coordinates (bohr), total charge and field of a deck."""
    text = open(path).read()
    lines = text[text.index("$molecule"):].splitlines()
    head = next(l for l in lines if "units=" in l)
    charge = int(re.search(r"charge=(-?\d+)", head).group(1)) if "charge=" in head else 0
    body = lines[lines.index(head) + 1:]
    body = body[:next(k for k, l in enumerate(body) if l.startswith("$end"))]
    field = re.search(r"field=(\S+)", text)
    field = [float(v) for v in field.group(1).split(",")] if field else [0.0, 0.0, 0.0]
    return [int(l.split()[0]) for l in body], [[float(v) for v in l.split()[1:4]] for l in body], charge, field


def bond_lists(path):
    """{(i, j): bond order} of the bond lists ("k=" options) of a deck's atoms, both ways."""
    text = open(path).read()
    lines = text[text.index("$molecule"):].splitlines()
    head = next(l for l in lines if "units=" in l)
    body = lines[lines.index(head) + 1:]
    body = body[:next(k for k, l in enumerate(body) if l.startswith("$end"))]
    bonds = {}
    for i, l in enumerate(body):
        m = re.search(r"k=(\S+)", l)
        for item in (m.group(1).split(",") if m else []):
            j, _, k = item.partition("(")
            bonds[(i, int(j) - 1)] = bonds[(int(j) - 1, i)] = int(k.rstrip(")")) if k else 1
    return bonds


def expz(x, xm):
    if x >= xm:
        return 0.0
    if x <= xm - C_SW:
        return math.exp(-x)
    t = x - xm + C_SW
    return math.exp(-t * (1 + Q_SW * math.exp(-P_SW / t) / (C_SW - t))) * math.exp(C_SW - xm)


def fpe0(r, b, c, e):
    if b <= 0:
        return 1.0
    if e > 0 and r > e:
        return 0.0
    p = (r / c) ** (b * c)
    return p * (math.exp(-b * (r - c)) if e <= 0 else expz(b * (r - c), b * (e - c)))


def slater_coulomb(r, n, b, rc):
    n = min(max(n, 1), 3)
    P = (-b / 2, -(2 / 3) * b - b * b * r / 6, -0.75 * b - b * b * r / 4 - b ** 3 * r * r / 24)[n - 1]
    z = math.exp(-b * r) if rc <= 0 else (0.0 if r > rc else expz(b * r, b * rc))
    return z * P + (1 - z) / r


def higher(row, q):
    """F(q) and F'(q) of an atom row."""
    v3, v4, vq = row.get("v3q", 0.0), row.get("v4q", 0.0), row.get("vq", 0.0)
    if v4 != 0:
        a = row.get("avq", 0.0)
        g = math.exp(-a * q * q)
        return (v3 * q ** 3 + v4 * q ** 4) * g, g * ((3 * v3 + 4 * v4 * q) * q * q - 2 * a * q * (v3 + v4 * q) * q ** 3)
    if v3 == 0:
        return 0.0, 0.0
    k = 6 * v3 / vq
    return (vq / k ** 2) * (math.exp(k * q) - 1 - k * q - k * k * q * q / 2), (vq / k) * (math.exp(k * q) - 1 - k * q)


def element_types(types, z):
    return [types.index("@%d" % k) for k in z]


def model1(lib, deck, directed_swapped=False, drop=None):
    """Terms, u, V, eigenvalues of V, q, q' and dipole of sub-model 1 (no multipoles)."""
    model, types, rows = parse_mm0(lib)
    z, x, Q, F = molecule(deck)
    n = len(z)
    t = element_types(types, z)
    at = [rows["atom"][(k,)] for k in t]
    g = lambda row, c: row.get(c, 0.0) if row else 0.0  # noqa: E731
    u = [g(at[i], "uq") + sum(a * b for a, b in zip(x[i], F)) for i in range(n)]
    h = [g(at[i], "vq") for i in range(n)]
    V = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(n):
            if i == j:
                continue
            r = math.dist(x[i], x[j])
            rc = (g(at[i], "r0") + g(at[j], "r0")) / 2
            bond = rows["bond"].get((min(t[i], t[j]), 0, max(t[i], t[j]))) or \
                rows["bond"].get((max(t[i], t[j]), 0, min(t[i], t[j])))
            c = g(bond, "rq0")
            # The shift of i by its partner j: the row that names i's type first.
            d = rows["pair"].get((t[j], 0, t[i]) if directed_swapped else (t[i], 0, t[j]))
            if d:
                u[i] += g(d, "ur") * fpe0(r, g(d, "aru"), c, rc)
                h[i] += g(d, "vr") * fpe0(r, g(d, "arv"), c, rc)
            a0i, a0j = g(at[i], "a0"), g(at[j], "a0")
            V[i][j] = slater_coulomb(r, model.get("nv", 1), 2 * a0i * a0j / (a0i + a0j), rc)
    for i in range(n):
        V[i][i] = h[i]
    lam, vec = jacobi(V)
    B = [[sum(vec[i][k] * vec[j][k] / abs(lam[k]) for k in range(n)) for j in range(n)] for i in range(n)]
    s = [sum(row) for row in B]
    S1 = sum(s)
    q = [-sum(B[i][j] * u[j] for j in range(n)) for i in range(n)]
    shift = (Q - sum(q)) / S1
    q = [qi + shift * si for qi, si in zip(q, s)]
    Vq = [sum(V[i][j] * q[j] for j in range(n)) for i in range(n)]
    F0 = [higher(at[i], g(at[i], "q0")) for i in range(n)]
    Fq = [higher(at[i], q[i]) for i in range(n)]
    terms = {
        "one-atom constants": sum(g(a, "e") - g(a, "uq") * g(a, "q0") - g(a, "vq") * g(a, "q0") ** 2 / 2 - f[0]
                                  for a, f in zip(at, F0)),
        "linear q.u": sum(a * b for a, b in zip(q, u)),
        "quadratic q.Vq/2": sum(a * b for a, b in zip(q, Vq)) / 2,
        "higher-order F(q)": sum(f[0] for f in Fq),
    }
    rc = [[(g(at[i], "r0") + g(at[j], "r0")) / 2 for j in range(n)] for i in range(n)]
    terms["polarisation"], d, phi = dipoles(x, t, at, rows, q, F, model.get("vmm", 0), rc, drop)
    w = [Vq[i] + u[i] + Fq[i][1] + phi[i] for i in range(n)]
    Bc = [[B[i][j] - s[i] * s[j] / S1 for j in range(n)] for i in range(n)]
    qp = [q[i] - sum(Bc[i][j] * w[j] for j in range(n)) for i in range(n)]
    dipole = [sum(qp[i] * x[i][c] + R3 * d[i][c] for i in range(n)) for c in range(3)]
    return terms, {"y": u, "V": V, "a": sorted(lam), "A": Bc, "q": q, "o": qp}, dipole


def screened(r, n, b, rc):
    """The short-range part -z (1/r - P) of the Slater-cloud potential (no bare 1/r)."""
    return slater_coulomb(r, n, b, rc) - 1 / r


def damping(n, x, xm):
    """1 - Z(x; xm) sum_{k<=n} x^k/k! (xm <= 0: no cut), by its tail series where Z is the plain
    exponential."""
    if xm > 0 and x >= xm:
        return 1.0
    if xm > 0 and x > xm - C_SW:
        assert x > (n + 1) / 2, "the damping is not defined in the switching zone below (n + 1)/2"
        term, total = 1.0, 1.0
        for k in range(1, n + 1):
            term *= x / k
            total += term
        return 1 - expz(x, xm) * total
    term = math.exp(-x)
    for k in range(1, n + 1):
        term *= x / k
    total, k = 0.0, n
    while True:
        k += 1
        term *= x / k
        if total + term == total:
            return total
        total += term


def damping9(x, xm):
    return damping(9, x, xm)


def step_shape(l, x, row, c, e):
    """S(x) and S'(x) of the charge-dependent response shape of order l (c, e its strength and
    switch), on the charge scale "cq", step "avh" and centre "ovh" of the atom row."""
    k = (1 / 3, 1 / 15, 1 / 105)[l - 1]
    f, gg, h = row.get("cq", 0.0), row.get("avh", 0.0), row.get("ovh", 0.0)
    cp = k * c
    if gg <= 0:
        return (cp * (1 - x / f), -cp / f) if e != 0 else (cp, 0.0)
    E = k * e
    m = -E / (1 + math.exp(-gg * h))
    o = (-cp - E / (1 + math.exp(gg * (f - h))) - m) / f
    C = math.exp(gg * (x - h))
    t = 1 + C
    return cp + m + o * x + E / t, o - E * gg * C / t ** 2


# Real solid harmonics S_lm (mean square 1 on the sphere) as {(a, b, c): coefficient of x^a y^b z^c},
# components m = 0, +1, -1, +2, -2, +3, -3.
R3, R5, R15, R7, R42, R105, R70 = (math.sqrt(v) for v in (3, 5, 15, 7, 42, 105, 70))
HARMONICS = [
    [{(0, 0, 0): 1.0}],
    [{(0, 0, 1): R3}, {(1, 0, 0): R3}, {(0, 1, 0): R3}],
    [{(2, 0, 0): -R5 / 2, (0, 2, 0): -R5 / 2, (0, 0, 2): R5}, {(1, 0, 1): R15}, {(0, 1, 1): R15},
     {(2, 0, 0): R15 / 2, (0, 2, 0): -R15 / 2}, {(1, 1, 0): R15}],
    [{(0, 0, 3): R7, (2, 0, 1): -1.5 * R7, (0, 2, 1): -1.5 * R7},
     {(3, 0, 0): -R42 / 4, (1, 2, 0): -R42 / 4, (1, 0, 2): R42},
     {(0, 3, 0): -R42 / 4, (2, 1, 0): -R42 / 4, (0, 1, 2): R42},
     {(2, 0, 1): R105 / 2, (0, 2, 1): -R105 / 2}, {(1, 1, 1): R105},
     {(3, 0, 0): R70 / 4, (1, 2, 0): -3 * R70 / 4}, {(0, 3, 0): -R70 / 4, (2, 1, 0): 3 * R70 / 4}],
]


def sphere_mean(a, b, c):
    """The mean of x^a y^b z^c over the unit sphere."""
    if a % 2 or b % 2 or c % 2:
        return 0.0
    dfact = lambda k: math.prod(range(k, 0, -2)) if k > 0 else 1  # noqa: E731
    return dfact(a - 1) * dfact(b - 1) * dfact(c - 1) / dfact(a + b + c + 1)


def gaunt(l1, m1, l2, m2, l3, m3):
    """The sphere mean of S_l1m1 S_l2m2 S_l3m3."""
    total = 0.0
    for e1, c1 in HARMONICS[l1][m1].items():
        for e2, c2 in HARMONICS[l2][m2].items():
            for e3, c3 in HARMONICS[l3][m3].items():
                total += c1 * c2 * c3 * sphere_mean(*(a + b + c for a, b, c in zip(e1, e2, e3)))
    return total


_DERIVATIVES = {(0, 0, 0): {(0, 0, 0, 0): 1.0}}


def inverse_r_derivative(n):
    """d^(nx+ny+nz)/dx^nx dy^ny dz^nz of 1/r as {(a, b, c, k): coefficient of x^a y^b z^c r^-(2k+1)}."""
    if n in _DERIVATIVES:
        return _DERIVATIVES[n]
    axis = next(k for k in range(3) if n[k] > 0)
    lower = list(n)
    lower[axis] -= 1
    out = {}
    for (a, b, c, k), coef in inverse_r_derivative(tuple(lower)).items():
        e = [a, b, c]
        if e[axis] > 0:
            e1 = list(e)
            e1[axis] -= 1
            key = (*e1, k)
            out[key] = out.get(key, 0.0) + coef * e[axis]
        e2 = list(e)
        e2[axis] += 1
        key = (*e2, k + 1)
        out[key] = out.get(key, 0.0) - coef * (2 * k + 1)
    _DERIVATIVES[n] = out
    return out


def interaction(la, lb, R):
    """The bare block T[ma][mb] = (-1)^lb S_lb,mb(d/dR) S_la,ma(d/dR) 1/|R|."""
    r = math.hypot(*R)
    T = [[0.0] * (2 * lb + 1) for _ in range(2 * la + 1)]
    for ma in range(2 * la + 1):
        for mb in range(2 * lb + 1):
            v = 0.0
            for ea, ca in HARMONICS[la][ma].items():
                for eb, cb in HARMONICS[lb][mb].items():
                    for (a, b, c, k), coef in inverse_r_derivative(tuple(p + q for p, q in zip(ea, eb))).items():
                        v += ca * cb * coef * R[0] ** a * R[1] ** b * R[2] ** c / r ** (2 * k + 1)
            T[ma][mb] = (-1) ** lb * v
    return T


def multipoles(x, t, at, rows, q, F, vmm, rc, drop=None, directed=None):
    """The polarisation of the multipoles of orders 1 .. l_i (l_i the highest order whose h_ll is
    positive): the energy -1/2 b.a b + 1/2 b.a Vmm a b, the reported multipoles d = p - a Vmm p per
    atom (solid-harmonic components, orders 1, 2, 3 in turn) and the charge potential Vm0 d + tr(a' W)
    of every atom; drop names a part to leave out (a wrong answer to tell apart)."""
    n = len(x)
    g = lambda row, c: row.get(c, 0.0) if row else 0.0  # noqa: E731
    hm = lambda a, b: 2 * a * b / (a + b)  # noqa: E731
    bond = lambda a, b: rows["bond"].get((min(a, b), 0, max(a, b)), {})  # noqa: E731
    sep = lambda i, j: [a - b for a, b in zip(x[i], x[j])]  # noqa: E731
    order = [3 if g(a, "h33") > 0 else 2 if g(a, "h22") > 0 else 1 if g(a, "h11") > 0 else 0 for a in at]
    if drop == "orders above 1":
        order = [min(o, 1) for o in order]
    comps = [[(l, m) for l in range(1, order[i] + 1) for m in range(2 * l + 1)] for i in range(n)]
    pos = [{c: k for k, c in enumerate(comps[i])} for i in range(n)]
    ex = lambda i, l: g(at[i], "a0" if l == 0 else f"a{l}")  # noqa: E731
    # Response blocks and their charge derivatives.
    alpha, alpha1 = [], []
    for i in range(n):
        m = len(comps[i])
        A = [[0.0] * m for _ in range(m)]
        A1 = [[0.0] * m for _ in range(m)]
        for l in range(1, order[i] + 1):
            S, S1 = step_shape(l, q[i], at[i], g(at[i], f"h{l}{l}"), g(at[i], f"vh{l}{l}"))
            for mm in range(2 * l + 1):
                A[pos[i][(l, mm)]][pos[i][(l, mm)]] += S
                A1[pos[i][(l, mm)]][pos[i][(l, mm)]] += S1
        for j in range(n):
            if j == i or not comps[i]:
                continue
            d = rows["pair"].get((t[i], 0, t[j]))
            r = math.dist(x[i], x[j])
            for l in range(1, order[i] + 1):
                if g(d, f"bh{l}") != 0 and drop != "neighbour responses":
                    b = bond(t[i], t[j])
                    v = g(d, f"bh{l}") * fpe0(r, g(b, "aoo"), g(b, "roo"), rc[i][j])
                    for mm in range(2 * l + 1):
                        A[pos[i][(l, mm)]][pos[i][(l, mm)]] += v
                if (g(d, f"ch{l}") != 0 or g(d, f"cvh{l}") != 0) and drop != "anisotropic responses":
                    e, beta = hm(ex(i, l), ex(j, 0)), g(d, f"dh{l}")
                    if beta > 0:
                        rad = 0.0 if r >= rc[i][j] else \
                            r ** 3 * (r / beta) ** (e * beta) * expz(e * (r - beta), e * (rc[i][j] - beta))
                    else:
                        rad = (e * r / 5) ** 5 * math.exp(5 - e * r)
                    V2 = [rad * v[0] for v in interaction(2, 0, sep(i, j))]
                    S, S1 = step_shape(l, q[i], at[i], g(d, f"ch{l}"), g(d, f"cvh{l}"))
                    for p1 in range(2 * l + 1):
                        for p2 in range(2 * l + 1):
                            Q = sum(gaunt(l, p1, l, p2, 2, M) * V2[M] for M in range(5))
                            A[pos[i][(l, p1)]][pos[i][(l, p2)]] += S * Q
                            A1[pos[i][(l, p1)]][pos[i][(l, p2)]] += S1 * Q
        alpha.append(A)
        alpha1.append(A1)
    # The field at the multipoles: the uniform field, the charges and the environment term.
    field = [[0.0] * len(comps[a]) for a in range(n)]
    vm0 = {}
    for a in range(n):
        if not comps[a]:
            continue
        for k, f in zip(range(3), (F[2], F[0], F[1])):
            field[a][k] += R3 * f
        for j in range(n):
            if j == a:
                continue
            R = sep(a, j)
            r = math.hypot(*R)
            d = directed(a, j) if directed else rows["pair"].get((t[a], 0, t[j]))
            block = [0.0] * len(comps[a])
            for l in range(1, order[a] + 1):
                e = hm(ex(a, l), ex(j, 0))
                T = interaction(l, 0, R)
                for mm in range(2 * l + 1):
                    block[pos[a][(l, mm)]] = damping(2 * l, e * r, e * rc[a][j]) * T[mm][0]
                C, D = g(d, f"c{l}"), g(d, f"d{l}")
                if (C != 0 or D != 0) and drop != "environment field":
                    if D > 0:
                        rad = 0.0 if r >= rc[a][j] else \
                            r ** (l + 1) * (r / D) ** (e * D) * expz(e * (r - D), e * (rc[a][j] - D))
                    else:
                        k_ = 2 * l + 1
                        rad = (e * r / k_) ** k_ * math.exp(k_ - e * r)
                    for mm in range(2 * l + 1):
                        field[a][pos[a][(l, mm)]] += C * rad * T[mm][0]
            vm0[(a, j)] = block
            field[a] = [f + q[j] * v for f, v in zip(field[a], block)]
    mul = lambda A, v: [sum(A[r][c] * v[c] for c in range(len(v))) for r in range(len(A))]  # noqa: E731
    dot = lambda u, v: sum(p * q for p, q in zip(u, v))  # noqa: E731
    p = [[-v for v in mul(alpha[a], field[a])] for a in range(n)]
    c = [[0.0] * len(comps[a]) for a in range(n)]
    if drop != "multipole-multipole coupling":
        for i in range(n):
            for k in range(i):
                R = sep(k, i)
                r = math.hypot(*R)
                for la in range(1, order[k] + 1):
                    for lb in range(1, order[i] + 1):
                        if la + lb > vmm:
                            continue
                        e = hm(ex(k, la), ex(i, lb))
                        Fd = damping(2 * (la + lb), e * r, e * rc[k][i])
                        T = interaction(la, lb, R)
                        for ma in range(2 * la + 1):
                            for mb in range(2 * lb + 1):
                                v = Fd * T[ma][mb]
                                c[k][pos[k][(la, ma)]] += v * p[i][pos[i][(lb, mb)]]
                                c[i][pos[i][(lb, mb)]] += v * p[k][pos[k][(la, ma)]]
    energy = sum(dot(p[a], field[a]) / 2 + dot(p[a], c[a]) / 2 for a in range(n))
    d = [[p[a][k] - v for k, v in enumerate(mul(alpha[a], c[a]))] for a in range(n)]
    phi = [0.0] * n
    for (a, j), v in vm0.items():
        phi[j] += dot(v, d[a])
    for a in range(n):
        m = len(comps[a])
        W = [[-field[a][r] * field[a][s] / 2 - (field[a][r] * c[a][s] + c[a][r] * field[a][s]) / 2
              for s in range(m)] for r in range(m)]
        phi[a] += sum(alpha1[a][r][s] * W[r][s] for r in range(m) for s in range(m))
    return energy, d, phi


def dipoles(x, t, at, rows, q, F, vmm, rc, drop=None, directed=None):
    """multipoles() with the order-1 part of the reported multipoles as a Cartesian vector (x, y, z),
    the higher orders after it."""
    energy, d, phi = multipoles(x, t, at, rows, q, F, vmm, rc, drop, directed)
    return energy, [[v[1], v[2], v[0]] + v[3:] if v else [0.0, 0.0, 0.0] for v in d], phi


def sech_pair(r, p, a, r0, rc):
    y = a * (r - r0)
    z = math.exp(-y) if rc <= 0 else (0.0 if r >= rc else expz(y, a * (rc - r0)))
    return (p[0] + p[1] * y + p[2] * y * y) * z / (1 + z * z)


def legendre(n, c):
    return (1.0, c, 1.5 * c * c - 0.5, 2.5 * c ** 3 - 1.5 * c)[n]


def three_centre(xJ, xK, xI, armJ, armK, t):
    """The bend-like factor f_J f_K sum_n (t_n + aJ aK t_(n+4) (RJ - rhoJ)(RK - rhoK)) P_n(cos);
    arm = (alpha, rho, cut)."""
    rJ = [a - b for a, b in zip(xJ, xI)]
    rK = [a - b for a, b in zip(xK, xI)]
    RJ, RK = math.hypot(*rJ), math.hypot(*rK)
    c = sum(a * b for a, b in zip(rJ, rK)) / (RJ * RK)
    fJ, fK = fpe0(RJ, armJ[0], armJ[1], armJ[2]), fpe0(RK, armK[0], armK[1], armK[2])
    series = sum((t[n] + armJ[0] * armK[0] * t[n + 4] * (RJ - armJ[1]) * (RK - armK[1])) * legendre(n, c)
                 for n in range(4))
    return fJ * fK * series


def pinv(M, floor=1e-8):
    lam, vec = jacobi(M)
    n = len(M)
    keep = [k for k in range(n) if lam[k] > floor]
    return [[sum(vec[i][k] * vec[j][k] / lam[k] for k in keep) for j in range(n)] for i in range(n)]


def model2(lib, deck, flip=None):
    """Terms, reported charges, dipole and dipole components of sub-model 2 (order-1 multipoles);
    flip names a term or part to turn or leave out (a wrong answer to tell apart)."""
    model, types, rows = parse_mm0(lib)
    z, x, _, F = molecule(deck)
    n = len(z)
    t = element_types(types, z)
    at = [rows["atom"][(k,)] for k in t]
    g = lambda row, c: row.get(c, 0.0) if row else 0.0  # noqa: E731
    nv = model.get("nv", 1)
    sign = lambda name: -1.0 if flip == name else 1.0  # noqa: E731
    dist = [[math.dist(x[i], x[j]) for j in range(n)] for i in range(n)]
    rc = [[(g(at[i], "r0") + g(at[j], "r0")) / 2 for j in range(n)] for i in range(n)]
    bond = lambda a, b: rows["bond"].get((min(a, b), 0, max(a, b)), {})  # noqa: E731
    hm = lambda a, b: 2 * a * b / (a + b)  # noqa: E731
    bonds = bond_lists(deck)
    slots = rows.get("slots", set())

    def kind_row(i, j, k):
        """The bond row of atoms i, j joined with bond code k: the plain row for k = 0, the variant
        row of the slot otherwise (None when there is none)."""
        if k == 0:
            return bond(t[i], t[j])
        if (t[i], t[j], k) not in slots:
            return None
        return rows["bond"].get((t[i], k, t[j])) or rows["bond"].get((t[j], k, t[i]))

    def bonded(i, j):
        """The bond code of a listed bond whose variant row exists, else 0."""
        k = bonds.get((i, j), 0)
        return k if k != 0 and kind_row(i, j, k) is not None else 0

    def directed(a, j):
        """The directed row of atom a affected by partner j: the bond's own row for a bonded pair."""
        k = bonded(a, j)
        if k and (t[a], k, t[j]) in rows["pair"]:
            return rows["pair"][(t[a], k, t[j])]
        return rows["pair"].get((t[a], 0, t[j]))
    terms = {}
    F0 = [higher(at[i], g(at[i], "q0")) for i in range(n)]
    terms["one-atom constants"] = sum(g(a, "e") - g(a, "uq") * g(a, "q0") - g(a, "vq") * g(a, "q0") ** 2 / 2 - f[0]
                                      for a, f in zip(at, F0))
    # Pair terms over every pair.
    pair = {"bond potential": 0.0, "screened charges": 0.0, "pair function": 0.0, "dispersion": 0.0}
    for i in range(n):
        for j in range(i):
            row, r, R = kind_row(i, j, bonded(i, j)), dist[i][j], rc[i][j]
            if int(g(row, "keb")) == 1:
                pair["bond potential"] += g(row, "b0") + g(row, "b1") * (r - g(row, "ro")) ** 2 / r
                continue
            a = hm(g(at[i], "a0"), g(at[j], "a0"))
            pair["screened charges"] -= g(at[i], "cq") * g(at[j], "cq") * screened(r, nv, a, R)
            pair["pair function"] += sech_pair(r, [g(row, "b0"), g(row, "b1"), g(row, "b2")], g(row, "ar"),
                                               g(row, "ro"), R)
            c6 = g(at[i], "c6") * g(at[j], "c6")
            if c6 != 0:
                pair["dispersion"] -= c6 * damping9(a * r, a * R) / r ** 6
    terms.update(pair)
    # Neighbour rows: the bonded partners whose bond has a slot (with the bond order as code), then
    # every other atom within the mean r0 (code 0); the usable arms.
    code = [[0] * n for _ in range(n)]
    near = []
    for i in range(n):
        row_ = [j for (a, j), k in sorted(bonds.items()) if a == i and (t[i], t[j], k) in slots]
        for j in row_:
            code[i][j] = bonds[(i, j)]
        near.append(row_ + [j for j in range(n) if j != i and j not in row_ and
                            (rc[i][j] <= 0 or dist[i][j] <= rc[i][j])])

    def arm(i, j):
        row = kind_row(i, j, code[i][j])
        return g(row, "aoo"), g(row, "roo"), rc[i][j]

    def usable(i, j):
        return (t[i], t[j], code[i][j]) in slots and kind_row(i, j, code[i][j]) is not None

    def tuples(block):
        """(I, J, K, row, first end, second end) of every usable tuple with a row of the block."""
        for I in range(n):
            nb = [j for j in near[I] if usable(I, j)]
            for pk, K in enumerate(nb):
                for J in nb[:pk]:
                    eJ, eK = (t[J], code[I][J]), (t[K], code[I][K])
                    key = (eJ[0], eJ[1], t[I], eK[1], eK[0]) if eJ <= eK else (eK[0], eK[1], t[I], eJ[1], eJ[0])
                    row = rows[block].get(key)
                    if row is None:
                        continue
                    first, second = (J, K) if eJ < eK else (K, J)
                    if flip == "ends":
                        first, second = second, first
                    yield I, J, K, row, first, second

    def factor(I, J, K, row, letter):
        tt = [g(row, f"{letter}{k}s") for k in range(4)] + [g(row, f"{letter}{k}rrs") for k in range(4)]
        return three_centre(x[J], x[K], x[I], arm(I, J), arm(I, K), tt)

    terms["three-body energy"] = sum(factor(I, J, K, row, "h") for I, J, K, row, _, _ in tuples("ec"))

    def stars(block):
        """(I, (L, J, K), row) of every star of usable arms with a row of the block."""
        for I in range(n):
            nb = [j for j in near[I] if usable(I, j)]
            for pk in range(len(nb)):
                for pj in range(pk):
                    for pl in range(pj):
                        L, J, K = nb[pl], nb[pj], nb[pk]
                        row = rows[block].get((t[I], tuple(sorted((t[X], code[I][X]) for X in (L, J, K)))))
                        if row is not None:
                            yield I, (L, J, K), row

    def star_factor(I, arms, p0, p1):
        vec = [[a - b for a, b in zip(x[X], x[I])] for X in arms]
        f = 1.0
        for X, v in zip(arms, vec):
            a, rho, cut = arm(I, X)
            f *= fpe0(math.hypot(*v), a, rho, cut)
        a_, b_, c_ = vec
        T = sum(p * q for p, q in zip(a_, [b_[1] * c_[2] - b_[2] * c_[1], b_[2] * c_[0] - b_[0] * c_[2],
                                           b_[0] * c_[1] - b_[1] * c_[0]]))
        return f * (p0 + p1 * 0.5 * T * T / (sum(v * v for v in a_) * sum(v * v for v in b_) * sum(v * v for v in c_)))

    def chain_factor(A, B, C, D, armA, armB, armC, coef):
        """f_A f_B f_C sum_n (t_n + aC' R_CD t_(n+4)) (sin th1 sin th2)^n cos(n phi) of the chain
        A-C-D-B (arms: A on C, B on D, and C-D)."""
        sub = lambda u, v: [p - q for p, q in zip(x[u], x[v])]  # noqa: E731
        cross = lambda u, v: [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]  # noqa: E731
        dot = lambda u, v: sum(p * q for p, q in zip(u, v))  # noqa: E731
        b1, b2, b3 = sub(C, A), sub(D, C), sub(B, D)
        n1, n2 = cross(b1, b2), cross(b2, b3)
        cphi = dot(n1, n2) / math.sqrt(dot(n1, n1) * dot(n2, n2))
        phi = math.acos(max(-1.0, min(1.0, cphi)))
        s1 = math.sqrt(dot(n1, n1) / (dot(b1, b1) * dot(b2, b2)))
        s2 = math.sqrt(dot(n2, n2) / (dot(b2, b2) * dot(b3, b3)))
        RCD = math.sqrt(dot(b2, b2))
        f = fpe0(math.sqrt(dot(b1, b1)), *armA) * fpe0(math.sqrt(dot(b3, b3)), *armB) * fpe0(RCD, *armC)
        aC = armC[0] if armC[0] > 0 else 1.0
        return f * sum((coef[k] + aC * RCD * coef[k + 4]) * (s1 * s2) ** k * math.cos(k * phi) for k in range(4))

    def chains(block):
        """(D, B, A, C, row) of every chain D-B-A-C (B < A partners, C a partner of A, D of B) of
        usable arms with a row of the block."""
        for A in range(n):
            for B in near[A]:
                if B >= A or not usable(A, B):
                    continue
                for C in near[A]:
                    if C == B or not usable(A, C):
                        continue
                    for D in near[B]:
                        if D in (A, C) or not usable(B, D):
                            continue
                        key = (t[D], code[B][D], t[B], code[A][B], t[A], code[A][C], t[C])
                        if key not in rows[block]:
                            key = key[::-1]
                        if key in rows[block]:
                            yield D, B, A, C, rows[block][key]

    def torsion(D, B, A, C, row, letter):
        coef = [g(row, f"{letter}{k}z") for k in range(4)] + [g(row, f"{letter}{k}rz") for k in range(4)]
        return chain_factor(D, C, B, A, arm(B, D), arm(A, C), arm(A, B), coef)

    terms["four-body stars"] = sum(star_factor(I, arms, g(row, "h0t"), g(row, "h2t"))
                                   for I, arms, row in stars("et"))
    terms["four-body chains"] = sum(torsion(D, B, A, C, row, "h") for D, B, A, C, row in chains("ez"))
    # Charge model: reference charges, electronegativities, hardnesses.
    q0 = [g(a, "q0") for a in at]
    u = [g(a, "uq") for a in at]
    h = [g(a, "vq") for a in at]
    A = [[0.0] * n for _ in range(n)]
    # Bond totals: the "bn" of every listed bond's row, on both atoms.
    bk = [0.0] * n
    for (i, j), k in bonds.items():
        if j < i:
            bn = g(kind_row(i, j, k), "bn")
            bk[i] += bn
            bk[j] += bn
    for i in range(n):
        for j in range(i):
            kb = bonded(i, j)
            row, r, R = kind_row(i, j, kb), dist[i][j], rc[i][j]
            f = lambda alpha: fpe0(r, alpha, g(row, "rq0"), R)  # noqa: E731
            if t[i] < t[j]:
                V = g(row, "q0r") if bk[i] <= g(row, "biqr") and bk[j] <= g(row, "bjqr") else 0.0
            elif t[j] < t[i]:
                V = -g(row, "q0r") if bk[j] <= g(row, "biqr") and bk[i] <= g(row, "bjqr") else 0.0
            else:
                V = 0.0
            if flip == "bond totals ignored":
                V = g(row, "q0r") if t[i] < t[j] else (-g(row, "q0r") if t[j] < t[i] else 0.0)
            T0, Z = V * f(g(row, "aq0")), g(row, "hq0r") * f(g(row, "aq0"))
            if kb:
                dj, di = rows["pair"].get((t[j], kb, t[i])), rows["pair"].get((t[i], kb, t[j]))
                q0[i] += g(row, "qb")
                q0[j] += g(row, "qb")
            else:
                dj, di = rows["pair"].get((t[j], 0, t[i])), rows["pair"].get((t[i], 0, t[j]))
            du_j, dh_j = (g(dj, "ur") * f(g(dj, "aru")), g(dj, "vr") * f(g(dj, "arv"))) if dj else (0.0, 0.0)
            du_i, dh_i = (g(di, "ur") * f(g(di, "aru")), g(di, "vr") * f(g(di, "arv"))) if di else (0.0, 0.0)
            Jc = slater_coulomb(r, nv, hm(g(at[i], "a0"), g(at[j], "a0")), R)
            vi, vj = g(at[i], "vq"), g(at[j], "vq")
            D = 1 + Z * (2 * Jc - vi - vj)
            sij = Z / D
            tij = (Z * ((g(at[j], "uq") + du_j) - (g(at[i], "uq") + du_i) + (vj - Jc) * g(at[j], "q0")
                        - (vi - Jc) * g(at[i], "q0")) + T0) / D
            A[i][i] += sij
            A[j][j] += sij
            A[i][j] -= sij
            A[j][i] -= sij
            q0[j] += tij
            q0[i] -= tij
            u[j] += du_j
            u[i] += du_i
            h[j] += dh_j
            h[i] += dh_i
    for I, J, K, row, first, second in tuples("uc"):
        U = sign("electronegativity") * factor(I, J, K, row, "u")
        c, d = 2 * math.pi * g(row, "cus"), 2 * math.pi * g(row, "dus")
        u[I] += math.cos(c) * U
        u[first] += math.sin(c) * math.sin(math.pi / 4 + d) * U
        u[second] += math.sin(c) * math.cos(math.pi / 4 + d) * U
    for I, J, K, row, first, second in tuples("qc"):
        Q = sign("charge") * factor(I, J, K, row, "q")
        d = 2 * math.pi * g(row, "dqs")
        q0[I] += math.cos(d) * Q
        q0[first] += (math.sin(d) - 0.5 * math.cos(d)) * Q
        q0[second] += (-math.sin(d) - 0.5 * math.cos(d)) * Q
    for I, arms, row in stars("ut"):
        U = sign("four-body electronegativity") * star_factor(I, arms, g(row, "u0t"), g(row, "u2t"))
        tau = 2 * math.pi * g(row, "cut")
        u[I] += math.cos(tau) * U
        for X in arms:
            u[X] += math.sin(tau) * U
    for Dd, Bb, Aa, Cc, row in chains("uz"):
        U = sign("four-body electronegativity") * torsion(Dd, Bb, Aa, Cc, row, "u")
        rev = -1.0 if (t[Aa], t[Cc]) < (t[Bb], t[Dd]) else 1.0
        be = 2 * math.pi * g(row, "buz")
        ga, de = rev * 2 * math.pi * g(row, "cuz"), rev * 2 * math.pi * g(row, "duz")
        if flip == "chain weights turned":
            ga, de = -ga, -de
        u[Bb] += math.cos(be) * (math.cos(ga) + math.sin(ga)) / 2 * U
        u[Aa] += math.cos(be) * (math.cos(ga) - math.sin(ga)) / 2 * U
        u[Dd] += math.sin(be) * (math.cos(de) + math.sin(de)) / 2 * U
        u[Cc] += math.sin(be) * (math.cos(de) - math.sin(de)) / 2 * U
    for I, J, K, row, _, _ in tuples("vc"):
        h[I] += sign("hardness") * factor(I, J, K, row, "v")
    excluded = lambda i, j: bonded(i, j) != 0 and g(kind_row(i, j, bonded(i, j)), "kvb") < 0  # noqa: E731
    if flip == "bonded Coulomb kept":
        excluded = lambda i, j: False  # noqa: E731
    V = [[h[i] if i == j else 0.0 if excluded(i, j) else
          slater_coulomb(dist[i][j], nv, hm(g(at[i], "a0"), g(at[j], "a0")), rc[i][j])
          for j in range(n)] for i in range(n)]
    for i in range(n):
        u[i] += sum(a * b for a, b in zip(x[i], F))
    mul = lambda P, v: [sum(P[i][j] * v[j] for j in range(len(v))) for i in range(len(P))]  # noqa: E731
    dot = lambda a, b: sum(p * q for p, q in zip(a, b))  # noqa: E731
    Vq0 = mul(V, q0)
    terms["reference charges q0.u"] = sign("reference") * dot(q0, u)
    terms["reference charges q0.Vq0/2"] = dot(q0, Vq0) / 2
    u1 = [a + b for a, b in zip(u, Vq0)]
    AV = [[sum(A[i][k] * V[k][j] for k in range(n)) for j in range(n)] for i in range(n)]
    M = [[A[i][j] + sum(AV[i][k] * A[k][j] for k in range(n)) for j in range(n)] for i in range(n)]
    Mp = pinv(M)
    xt = [-v for v in mul(Mp, mul(A, u1))]
    dq = mul(A, xt)
    terms["charge transfer dq.u/2"] = sign("transfer") * dot(dq, u1) / 2
    q = [a + b for a, b in zip(q0, dq)]
    Fq = [higher(at[i], q[i]) for i in range(n)]
    terms["higher-order F(q)"] = sum(f[0] for f in Fq)
    vmm = model.get("vmm", 0) if model.get("vmm", 0) >= 1 else 0
    terms["polarisation"], d, phi = dipoles(x, t, at, rows, q, F, vmm, rc, flip, directed)
    zt = [-v for v in mul(Mp, mul(A, [f[1] + ph for f, ph in zip(Fq, phi)]))]
    qp = [a + b for a, b in zip(q, mul(A, zt))]
    dipole = [sum(qp[i] * x[i][c] + math.sqrt(3) * d[i][c] for i in range(n)) for c in range(3)]
    return terms, qp, dipole, d


def model3(lib, deck, second=2.0, cut=True):
    """Coordination numbers of sub-model 3 (second: the weight of the second shape; cut: the shapes
    cut at the mean r0, else the plain shape within it)."""
    _, types, rows = parse_mm0(lib)
    z, x, _, _ = molecule(deck)
    n = len(z)
    t = element_types(types, z)
    r0 = [rows["atom"][(k,)].get("r0", 0.0) for k in t]

    def o(r, c, b, e):
        if c <= 0:
            return 0.0
        if e <= 0:
            return -math.expm1(-math.exp(-b * (r - c)))
        if r > e:
            return 0.0
        A = (math.exp(-(b / 4) * (r - c)) - math.exp(-(b / 4) * (e - c))) ** 4
        return -math.expm1(-A)

    cn = [0.0] * n
    for i in range(n):
        for j in range(i):
            r, rc = math.dist(x[i], x[j]), (r0[i] + r0[j]) / 2
            if rc > 0 and r > rc:
                continue
            row = rows["bo"].get((min(t[i], t[j]), 0, max(t[i], t[j]))) or \
                rows["bo"].get((max(t[i], t[j]), 0, min(t[i], t[j]))) or {}
            e = rc if cut else 0.0
            v = o(r, row.get("rbo0", 0.0), row.get("abo0", 0.0), e) + \
                second * o(r, row.get("rbo1", 0.0), row.get("abo1", 0.0), e)
            cn[i] += v
            cn[j] += v
    return cn


def printed(report, key, count):
    """The count numbers printed after the line "key:" (a matrix printed by rows)."""
    lines = report.splitlines()
    k = next(i for i, l in enumerate(lines) if l.strip() == key + ":")
    values = []
    for l in lines[k + 1:]:
        found = re.findall(r"[-+]?\d+\.\d+(?:[eE][-+]?\d+)?", l)
        if not found or len(values) >= count:
            break
        values += [float(v) for v in found]
    if len(values) < count:
        sys.exit(f"fewer than {count} numbers after {key}:")
    return values[:count]


def check(label, got, want, tol):
    worst = max(abs(a - b) for a, b in zip(got, want))
    ok = len(got) == len(want) and worst <= tol
    print(f"  {label}: largest difference {worst:.2e} (tolerance {tol:.0e}) {'ok' if ok else 'FAIL'}")
    return 0 if ok else 1


def model1_check(argv, work, env, lib, deck, name):
    """Sub-model 1's energy, printed matrices, charges and dipole against the reference; the
    failures."""
    failures = 0
    terms, shown, dipole = model1(lib, deck)
    reference = sum(terms.values())
    print(f"sub-model 1 ({name}): " + ", ".join(f"{k} {v:.10f}" for k, v in terms.items()))
    report = deck_script.run_in(argv, work, env, open(deck).read(), timeout=60, required="eng> E=")
    e = deck_script.energy(report)
    diff = e - reference
    ok = abs(diff) <= TOL_E * abs(reference)
    failures += 0 if ok else 1
    print(f"  energy {e:.12f}, reference {reference:.12f}, difference {diff:.2e} {'ok' if ok else 'FAIL'}")
    wrong = {
        "linear term's sign flipped": -2 * terms["linear q.u"],
        "quadratic term without its half": terms["quadratic q.Vq/2"],
        "higher-order term's sign flipped": -2 * terms["higher-order F(q)"],
        "polarisation's sign flipped": -2 * terms["polarisation"],
        "directed pair rows read the other way": sum(model1(lib, deck, True)[0].values()) - reference,
    }
    for part in ("neighbour responses", "anisotropic responses", "environment field",
                 "multipole-multipole coupling", "orders above 1"):
        wrong[f"the multipoles' {part} left out"] = sum(model1(lib, deck, drop=part)[0].values()) - reference
    for k, v in wrong.items():
        print(f"  nearest wrong answer, {k}: moves the energy by {v:.3e}")
    n = len(shown["q"])
    full = lambda m: [m[i][j] for i in range(n) for j in range(i + 1)]  # noqa: E731
    failures += check("electronegativities y:", printed(report, "y", n), shown["y"], TOL_PRINTED)
    failures += check("interaction matrix V:", printed(report, "V", n * (n + 1) // 2), full(shown["V"]), TOL_PRINTED)
    failures += check("eigenvalues a:", printed(report, "a", n), shown["a"], TOL_PRINTED)
    failures += check("constrained kernel A:", printed(report, "A", n * (n + 1) // 2), full(shown["A"]), TOL_PRINTED)
    failures += check("charges q:", printed(report, "q", n), shown["q"], TOL_PRINTED)
    failures += check("reported charges o:", printed(report, "o", n), shown["o"], TOL_PRINTED)
    mu = [float(v) for v in re.search(r"eng> D=(.*)", report).group(1).split()]
    failures += check("dipole", mu, dipole, TOL_D)
    return failures


def model2_check(argv, work, env, lib, deck, name):
    """Sub-model 2's energy, printed energy, charges, dipole components and dipole against the
    reference; the failures."""
    failures = 0
    terms, qp, dipole, dm = model2(lib, deck)
    reference = sum(terms.values())
    print(f"sub-model 2 ({name}): " + ", ".join(f"{k} {v:.10f}" for k, v in terms.items()))
    report = deck_script.run_in(argv, work, env, open(deck).read(), timeout=60, required="eng> E=")
    e = deck_script.energy(report)
    diff = e - reference
    ok = abs(diff) <= TOL_E * abs(reference)
    failures += 0 if ok else 1
    print(f"  energy {e:.12f}, reference {reference:.12f}, difference {diff:.2e} {'ok' if ok else 'FAIL'}")
    shown = float(re.search(r"^ E=(\S+)", report, re.M).group(1))
    failures += check("printed E=", [shown], [reference], 1e-10)
    wrong = {f"{k}'s sign flipped": -2 * v for k, v in terms.items() if k != "one-atom constants"}
    for what in ("electronegativity", "hardness", "charge"):
        wrong[f"three-body {what} term's sign flipped"] = sum(model2(lib, deck, what)[0].values()) - reference
    wrong["four-body electronegativity term's sign flipped"] = \
        sum(model2(lib, deck, "four-body electronegativity")[0].values()) - reference
    wrong["the chain weights' angles turned"] = sum(model2(lib, deck, "chain weights turned")[0].values()) - reference
    for what in ("bond totals ignored", "bonded Coulomb kept"):
        wrong[f"the {what}"] = sum(model2(lib, deck, what)[0].values()) - reference
    wrong["three-body weights given to the other end"] = sum(model2(lib, deck, "ends")[0].values()) - reference
    for part in ("neighbour responses", "anisotropic responses", "environment field", "multipole-multipole coupling",
                 "orders above 1"):
        wrong[f"the multipoles' {part} left out"] = sum(model2(lib, deck, part)[0].values()) - reference
    # (A part this molecule has not, such as the bonded rows without listed bonds, moves nothing.)
    for k, v in sorted(((k, v) for k, v in wrong.items() if v != 0), key=lambda kv: abs(kv[1])):
        print(f"  nearest wrong answer, {k}: moves the energy by {v:.3e}")
    rows_ = [l.split()[1:] for l in report.splitlines() if re.match(r"^ @\d+ +-?\d+\.\d{5}", l)]
    failures += check("reported charges (5 decimals)", [float(r[0]) for r in rows_], qp, 6e-6)
    got = [float(v) for r in rows_ for v in r[1:]]
    want = [v for c in dm if len(c) > 3 or any(c) for v in [c[2], c[0], c[1]] + c[3:]]
    failures += check("reported dipole components z, x, y (5 decimals)", got, want, 6e-6)
    mu = [float(v) for v in re.search(r"eng> D=(.*)", report).group(1).split()]
    failures += check("dipole", mu, dipole, TOL_D)
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    here = os.path.join(args.decks, "model_energies")
    failures = 0
    with deck_script.scratch(here, "qvmm0ref.") as (work, env):
        argv = [os.path.abspath(args.binary)]
        # Sub-model 1, with multipoles and without.
        for name in ("mm0_model1_reference", "mm0_model1_charges_reference"):
            failures += model1_check(argv, work, env, os.path.join(here, name + ".lib"),
                                     os.path.join(here, name + ".in"), name)
        # Sub-model 2, without and with listed bonds.
        lib = os.path.join(here, "mm0_model2_reference.lib")
        for name in ("mm0_model2_reference.in", "mm0_model2_bonded_reference.in"):
            deck = os.path.join(here, name)
            failures += model2_check(argv, work, env, lib, deck, name)
        # Sub-model 3.
        deck = os.path.join(here, "mm0_model3_reference.in")
        cn = model3(os.path.join(here, "mm0_model3_reference.lib"), deck)
        print("sub-model 3: coordination " + " ".join(f"{v:.8f}" for v in cn))
        report = deck_script.run_in(argv, work, env, open(deck).read(), timeout=60, required="eng> E=")
        e = deck_script.energy(report)
        ok = e == 0.0
        failures += 0 if ok else 1
        print(f"  energy {e} (exactly 0) {'ok' if ok else 'FAIL'}")
        failures += check("coordination numbers c:", printed(report, "c", len(cn)), cn, TOL_PRINTED)
        once = model3(os.path.join(here, "mm0_model3_reference.lib"), deck, 1.0)
        print(f"  nearest wrong answer, second shape without its factor 2: moves the coordination numbers by up to "
              f"{max(abs(a - b) for a, b in zip(once, cn)):.3e}")
        plain = model3(os.path.join(here, "mm0_model3_reference.lib"), deck, cut=False)
        print(f"  nearest wrong answer, the uncut shape inside the cut radius: moves them by up to "
              f"{max(abs(a - b) for a, b in zip(plain, cn)):.3e}")
    print("mm0 reference: " + ("all hold" if not failures else f"{failures} FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
