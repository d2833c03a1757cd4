#!/usr/bin/env python3
# deck test: deck.dm_reference_energy timeout=120 -- --binary {binary} --decks {decks}
"""The DM charge-model terms, the atomic multipoles, the bond energy, the Eha, Eda and Evm terms, the
dipole and the field term of the dd1 (model code 1, dm_dd1_test.lib) and DDb1 (model code -8,
dm_ddb1_test.lib) variants, the dd1 state as the fixed point of its map and the DDb1 state as
stationary along its pi vectors, against the values formed here from the model's definition, term
by term, with the standard library only: methanol (also in a field), water, the methanol cation
(one electron fewer in the occupation guess) and ethane, each under both variants (the charge
model is the same in both), two distorted ethanes and a compressed methanol under DDb1 and a
hydrogen chain under dd1.

- Atom types: the bond graph (two atoms bonded below the pair limit rb, the mean of the two radii
  ra), the environment codes of each atom up to the depth of the set, sorted, looked up among the
  k patterns in order.
- Occupation guess qn: slot k of atom a (k < 2 norb) has energy (k - zcore) h - l, (l, h) the un
  pair of its type; the Z - charge lowest slots (in the order of the block-of-8 selection and
  stable merge sort that fixes equal keys) are filled; qn = filled - zcore.
- Charges: u_i = u + (vn2 qn + vn1) qn + sum_{j != i} ub.u0(e_i, e_j) s_ij, s the logistic switch
  of ua (b, o); V = wv[0] v(r; c_ij) off the diagonal, v(r; c) = (1 - e^-cr)/r - c/2 e^-cr, c_ij
  the harmonic mean of ua.a, diag(ua.v); u <- u + V qn; A the switch Laplacian of sa (a_ij off
  the diagonal, rows summing to 0); y minimises u.(qn + Ay) + 1/2 (qn + Ay)^T V (qn + Ay)
  + 1/2 ws[0] y^T A y + 1/2 ws[1] y^T y; q = qn + Ay (printed as q and q + zcore).
- E0a = sum (ea.e + ua.u n_e - 1/2 ua.v n_e^2), n_e the integer code of ea;
  E0v = sum_{i>j} Z_i Z_j e^-cr (1/r + c/2), Z the core charges;
  Ev0 = u'.q + 1/2 q^T V' q, u'_i = ea.eu + sum_{j != i} ub.u(e_i, e_j) s_ij,
  V' = v(r; c_ij) off the diagonal, diag(ea.ev).
- Eb at the program's converged pair state, read from its pair listing (8 decimals; pairs below
  2^-24 are not listed): pair coefficients e_t = c_t / (1 + exp(a_t (R - o_t))) of the eb record;
  dd1: sum e1 f(d0) + e2 (f(l+) + f(l-)), f(x) = x sqrt((1 + p) / (1 + p x^2)) (p = ab[0], ab[1]),
  l+- the eigenvalues of the pair's perpendicular block; DDb1: sum e1 h^2 + e2 S (the listed
  h^2), S = |w|^2 + (w.e)^2 formed here from the listed pi vector w (e the unit vector of the pair;
  the listed S, |w| and |w.e| must agree to 2e-8); the second coefficient set (a pair of two
  four-orbital atoms whose eb line has one) is exercised by ethane's C-C pair under dd1 and, under
  DDb1, where ethane's pi vector is zero, by a compressed ethane (w along the bond) and a distorted
  one (w across it); leaving out the (w.e)^2 part moves Eb by 2.3e-3 in the first.

- Eha at the program's final state: sum over four-orbital atoms of ea.h (tr B / 4 - B_ss), B the
  printed one-centre block (dd1: the density block; DDb1: the projected block; 8 decimals, so to
  6e-9). Under dd1 in ethane, where it is -6.4e-3, flipping its sign moves it by 1.3e-2; under
  DDb1 it is some -4.5e-5 (sign flip 9e-5); under dd1 in water it vanishes to 1e-9 and the check is
  empty.

- The atomic multipoles (orders 1 and 2) formed from the listed final state, not read: per atom
  the one-centre part va.c_l times the dipole 2 (B_sz, B_sx, B_sy) and the quadrupole of the p-p
  part of its block B (dd1: the density blocks, the second listing; DDb1: the projected blocks),
  and per pair (j < i), on both atoms a with partner b, the pair's first value t (dd1; h^2 under
  DDb1) times qb.c0_l of the record (e_a, e_b) times the bare column of order l of R_a - R_b, and
  for two four-orbital atoms the trace of the pair tensor times qb.c1_l times that column plus
  qb.c2_2 times its quadrupole. The pair tensor: dd1 s0 a a^T + s1 (a b^T + b a^T) + s2 b b^T from
  the listed perpendicular block, a the axis vector made from the Cartesian axis on which the
  separation is shortest, b = a x u, u the unit vector from i to j; DDb1 w_p w_p^T + (w.u)^2
  (I - u u^T) from the listed pi vector w, w_p its part across the pair. The listed multipoles (5
  decimals) must agree to 5e-6 plus the formed ones' bound: the sum over the listed numbers of
  |dm/dx| times their last decimal (5e-9; 2^-24 for the pairs not listed).
- The dipole -sum q_i R_i - sqrt(3) sum m_i, q the charges and m the order-1 multipoles formed
  here (the printed 9 digits, the bound of the formed multipoles), and in a field F the term Er =
  F . dipole (methanol in a field; the field does not move the state).
- Evm = m.Vm0 q + 1/2 m^T (Vmm + D) m at the multipoles and charges formed here (the tolerance the
  sum over components of |dEvm/dm| times the multipoles' bound, 3e-10 to 2e-9): Vm0 couples the
  multipole of order l at atom i to the charge at j through the real solid-harmonic interaction
  (-1)^lb S_lb(d) S_la(d) 1/|R| (S = sqrt(4 pi) r^l Y, R = R_i - R_j) damped by the Tang-Toennies
  function of order 2l at the exponent 2 a b / (a + b) (va a of the order, ua a of j), and to
  i's own charge through kappa e^(-beta (h - rho)) (h/rho)^(beta rho) h^(l+1) times the same
  interaction (vb v, a, o of the line "vb Z_i Z_j l"); Vmm joins the multipoles of two atoms in
  the same way at order 2(l + k); D holds va v on the diagonal. The ordered pair (e_i, e_j) is
  the vb line's (Z1, Z2), the multipole's element first.
- The dd1 state a fixed point of the map: every pair value formed by the map's pair update at the
  listed state must be the listed value (0 for a pair not listed) to the bound of the listing's
  last decimals (pair values and atomic blocks 5e-9, the angles 1e-8, the pairs not listed 2^-24;
  5e-9 to 1.2e-8; the run converges to 2^-36). The update: the pair sums (a one-orbital atom: the
  sum s of its pair values; a four-orbital atom: A0 the sum of its 11 pairs' perpendicular blocks,
  A1 the sum over all its pairs of h (1, e)(1, e)^T, e towards the partner), the derived block C =
  A0 + A1 weighted by (1 + c)/2 (s-s), s/2 (s-p), (1 - c)/2 (p-p) at the listed mixing angle phi =
  2 a (c, s its cosine and sine), the diagonal quantity F = C + (I - P)^2 with P the listed atomic
  block (the first block listing; a one-orbital atom: s + (1 - zcore)^2); with the pair's own part
  taken out (y = F - h; Y = F less the weighted h (1, e)(1, e)^T and, for two four-orbital atoms,
  the perpendicular block), x = beta w - lambda_j y_j - lambda_i y_i (00), beta w - lambda_1 y -
  lambda_4 q (01) or beta_s w_s - lambda_j q_j - lambda_i q_i (11), q = (1 + c)/2 Y_ss + s Y_sp.e +
  (1 - c)/2 e^T Y_pp e the block on the atom's hybrid towards its partner, beta = 1/(1 + exp(a0 (r -
  o0))) and w = w0^2 of the pair's ob line, lambda the oa weights; the new value w g(k0 x / w) /
  ((w + lambda_1 + lambda_2) k0), g(y) = y exp(-e^-y / y) (0 for y <= 0), k0 = aw[0]. The
  perpendicular block of two four-orbital atoms: M = (a.S a, a.S b, b.S b), S = lambda_j Yj_pp +
  lambda_i Yi_pp, through the two-eigenvalue function: h the half-gap of M's eigenvalues, s = a(kx
  h)/kx (a(y) = ln(e^y + e^-y - 1), kx = aw[2]/(lambda_j + lambda_i)), u = beta_p w_p - (M00 +
  M11)/2 (beta_p twice the second switch of the ob line, w_p = w1^2), P = g(k (u + s)), Q = g(k (u -
  m s)) (k = aw[1]/w_p, m = 1 + 2 w_p/(lambda_j + lambda_i)), the new block F I - G (M - mean I)/h
  with F = t P + q Q, G = t (P - Q), t = 1/(2 (w_p + lambda_j + lambda_i) k), q = 1/((2 w_p +
  lambda_j + lambda_i) k) - t.
- The atomic stage of the map at the listed state: per four-orbital atom the listed atomic block P
  (D = P - I) and angle phi make Tr((D^2 + W(phi))^2) + (b/2)(1 - cos(phi - phi0)) stationary at
  Tr D = zcore - 4, W(phi) the derived block, b = oa.wc / oa.wa, phi0 = 2 pi/3: the trace, {R, D} -
  (tr {R, D}/4) I (R = D^2 + W) and 2 Tr(R W') + (b/2) sin(phi - phi0) (W' the axial sum weighted by
  (-s/2, c/2, s/2)) must vanish to the same bound (1e-11 to 8e-8). In methanol and ethane the
  carbon's block is I (its part of the check is then the angle's alone).
- Eda under dd1 = sum over atoms ea.w4 tr((W + ea.d2 I)^2), W = C + D D - 2 D, C the derived
  blocks formed here at the listed pair values and angles (as above), D the listed density blocks
  (a one-orbital atom: w4 (s + D^2 - 2 D + d2)^2); the tolerance the same bound of the listing's
  last decimals (1e-8 to 1.8e-7); leaving out C moves it 120 times that or more.

Faults planted in a scratch copy of the program, each failing lines of this check: the one-centre
dipoles and their adjoint with the sign flipped (energy and gradient consistent) fail, in every
molecule but the hydrogen chain, "multipoles formed from the listed state" (by 3.5e-3 in methanol,
700 times its tolerance; not in dd1 water, where they are 2e-6), "dipole x/y/z" and "Evm from the
multipoles and the charges formed here" (methanol dd1 -3.0e-5 against 2.0e-4), 61 lines, and the
Evm numbers of the dd1 and DDb1 energy decks. The pair's own value left in the second atom's
reduced quantity of a 00 pair fails "value 0 of the pair 1-2 (of 6 values) of the map at the
listed state" in the hydrogen chain (2.4e-7, 42 times its tolerance); the two atoms' weights
swapped in the 01 pair update fail that line in the other five dd1 molecules ("value 0 of the pair
2-6 (of 18 values)" in methanol, by 7e-5) and the Evm and Eb numbers of the dd1 energy deck.

- The DDb1 state stationary along its pi vectors: the functional the DDb1 state minimises, formed
  here as a function of the listed angles theta, h^2 and pi vectors w: sum over pairs wb0 (h^2 -
  b0)^2, over pairs of two four-orbital atoms wb1 (S - b1)^2 + 2^-8 (2 |w|^2 - S) (b0 the bond
  switch and b1 twice the second one of the ob line, wb0, wb1 their weights squared), plus sum over
  atoms wa tr(D^2) (wa of the oa line), D = the pair sums + (Y - I)^2: per pair h^2 u u^T on each
  four-orbital atom (u = (cos theta, sin theta m), m towards the partner), h^2 on a one-orbital
  atom, and t^2 (I - e e^T) + w_p w_p^T on both atoms of a pair of two four-orbital atoms (t = w.e,
  w_p = w - t e). The block variables Y, which no listing prints, are formed from the definition at
  the listed state: the minimum over Y of tr((P + (Y - I)^2)^2) at Tr Y = zcore (P the atom's pair
  sum; Y - I shares P's eigenvectors, its eigenvalues z solve 4 z (p + z^2) = mu with sum z =
  zcore - 4); a one-orbital atom adds (zcore - 1)^2. The terms of the angles alone and of the block
  variables alone do not enter. Its derivative along each component (w_z, w_x, w_y) of every
  listed non-zero pi vector (central differences at Y held fixed, exact for a function of degree 4
  in w) must vanish to the bound of the listing's last decimals (the sum over the angles, h^2 and
  pi vectors of the pairs on the pair's two atoms of |dg/dv| times 5e-9; 6e-11 to 6e-8; the run
  converges to 2^-36): in the compressed ethane (w along the bond), the distorted one (across it)
  and the compressed methanol, where leaving out the oxygen's block variables moves it by 0.11.
  The nearest wrong answer, the listed pi vector scaled by 1.01 (or 0.99), moves it by 1.2e-4 to
  3.5e-3, 1.1e4 times its tolerance or more. Methanol's, water's and ethane's pi vectors are 0,
  where the derivative vanishes whatever the state.

Two faults planted in a scratch copy, each leaving every other line of this check and the DM energy
decks holding, fail "derivative of the functional along w_z/w_x/w_y of the pair 1-2 at the listed
state": the pi-vector fit of the DDb1 pair map given the first atom's weight alone in place of the
two atoms' sum, 7 lines (the compressed ethane by 6.7e-2 against 3e-8, the distorted ethane by up
to 7.6e-3, the compressed methanol by up to 2.5e-2); the pair term's weight 2^-8 with the other
sign in that fit's in-plane gap, all 9 lines (by 9.5e-5 to 9.1e-4, 2.8e3 times the tolerance or
more).

Eda under DDb1 is not formed here: it acts on blocks of the functional that no listing prints. The
printed total must be the sum of the printed terms. Eb must agree to 2e-8 (the nearest wrong answer,
the bond function taken as the identity, moves it by 2.8e-7 in the hydrogen chain, 5e-7 in water
under dd1 and 1.4e-4 in methanol). Each term prints 10 decimals: E0a, E0v and Ev0 must agree to
2e-10, q + zcore (6 decimals) to 1e-6, the sum to 1e-9, the energy of "eng> E=" (14 digits) the
printed total to 6e-11.
The nearest wrong answers are printed with the run, and at the end, per term, the smallest
separation over the molecules (move over tolerance) of its wrong answers and in how many molecules
the weakest sits inside its tolerance; a wrong answer inside its tolerance in every molecule it
moves fails. Those that sit inside in some molecule do so in dd1 water, where the multipoles (1e-6),
Eha (1e-9) and the O-H pair values (1e-6) nearly vanish (Eha's sign, the self term of Evm, the
hybrid's direction and the pair's own part in the pair update, the angle's pull and the sign of the
s-p weight's derivative in the atomic stage, and the one-centre dipole's sign, the one-centre part
from the atomic blocks, the pair part and the qb record's order in the listed multipoles), and, for
the second bond switch not doubled, in the methanols, whose C-O perpendicular block is 0 (ethane's
moves by 1.9e-2); in every other molecule each is outside, the nearest 4.6 times (the pair part of
the listed multipoles). The tolerance of the listed multipoles is the print's, 5e-6; the dipole and
Evm, formed from the same multipoles to 1e-8 and 1e-9, tell them further.

Usage: dm_reference_energy.py --binary PATH --decks DIR
"""
import argparse
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "reference"))
import deck_script  # noqa: E402
from solid_harmonics import multipole_block  # noqa: E402

TOL_TERM = 2e-10
TOL_Q = 1.01e-6
TOL_SUM = 1e-9
TOL_ENG = 6e-11
TOL_EB = 2e-8
TOL_EHA = 6e-9
TOL_PI = 2e-8

METHANOL = [(6, 0.01, -0.02, 0.03), (8, 2.69, 0.05, -0.04), (1, -0.68, 1.95, 0.02), (1, -0.71, -0.98, 1.69),
            (1, -0.66, -0.99, -1.67), (1, 3.25, -1.68, 0.06)]
WATER = [(8, 0.0, 0.0, 0.12), (1, 1.43, 0.0, -0.95), (1, -1.48, 0.05, -0.91)]
ETHANE = [(6, 0.0, 0.0, -1.45), (6, 0.02, -0.01, 1.46), (1, 1.94, 0.0, -2.13), (1, -0.97, 1.68, -2.13),
          (1, -0.97, -1.68, -2.12), (1, -1.94, 0.05, 2.14), (1, 0.97, -1.68, 2.13), (1, 0.98, 1.68, 2.13)]
# under DDb1 only, two ethanes whose C-C pi vector is not zero: the C-C pair at 2.4 bohr (its pi
# vector along the bond; the dd1 atomic block function has a singular second-derivative matrix at
# this geometry and that run stops) and a distorted one (its pi vector across the bond)
ETHANE_PRESSED = [(6, 0.0, 0.0, -1.2), (6, 0.0, 0.0, 1.2), (1, 1.94, 0.0, -2.13), (1, -0.97, 1.68, -2.13),
                  (1, -0.97, -1.68, -2.12), (1, -1.94, 0.05, 2.14), (1, 0.97, -1.68, 2.13), (1, 0.98, 1.68, 2.13)]
ETHANE_BENT = [(6, 0.0, 0.0, -1.45), (6, 0.6, 0.3, 1.36), (1, 1.94, 0.0, -2.13), (1, -0.97, 1.68, -2.13),
               (1, -0.97, -1.68, -2.12), (1, -1.54, 0.05, 2.54), (1, 0.97, -1.68, 2.63), (1, 0.98, 1.68, 2.13)]
# and a methanol whose C-O pair at 2.24 bohr has a pi vector (across the bond), where the oxygen's
# block variables (their trace zcore - 4 = 2) enter the functional
METHANOL_PRESSED = [(6, 0.01, -0.02, 0.03), (8, 2.25, 0.05, -0.04), (1, -0.68, 1.95, 0.02), (1, -0.71, -0.98, 1.69),
                    (1, -0.66, -0.99, -1.67), (1, 2.85, -1.68, 0.06)]
DDB1_CASES = [("compressed ethane", ETHANE_PRESSED, 0), ("distorted ethane", ETHANE_BENT, 0),
              ("compressed methanol", METHANOL_PRESSED, 0)]
# under dd1 only, a chain of unbonded hydrogen atoms (one orbital each: every pair a 00 pair)
H4 = [(1, 0.0, 0.0, 0.0), (1, 0.1, 0.0, 1.6), (1, 0.0, 0.3, 3.3), (1, 0.2, 0.1, 4.9)]
DD1_CASES = [("hydrogen chain", H4, 0)]
CASES = [("methanol", METHANOL, 0), ("water", WATER, 0), ("methanol cation", METHANOL, 1), ("ethane", ETHANE, 0),
         ("methanol in a field", METHANOL, 0, (0.004, -0.01, 0.007))]
SETS = [("dd1", "dm_dd1_test.lib"), ("DDb1", "dm_ddb1_test.lib")]


def parse_dm(path):
    text = open(path).read()
    start = text.lower().index("$dmdata")
    p = {"n": [], "t": [], "un": {}, "sa": {}, "ea": {}, "ua": {}, "ub": {}, "ra": {}, "rb": {}, "k": [], "eb": {}}
    for line in text[start:].splitlines()[1:]:
        w = line.split("#", 1)[0].split()
        if not w:
            continue
        key, v = w[0], w[1:]
        if key.lower() == "$end":
            break
        if key == "m":
            p["me"], p["depth"] = int(v[0]), int(v[3])
        elif key == "n":
            p["n"].append([int(x) for x in v[:6]])
        elif key == "t":
            p["t"].append((int(v[0]), v[1]))
        elif key == "eb":
            sets = [float(x) for x in v[3:9]]
            sets += [0.0] * (6 - len(sets))
            p["eb"][frozenset((int(v[0]), int(v[1])))] = [sets[0], sets[3], sets[1], sets[4], sets[2], sets[5]]
        elif key in ("ws", "wv", "ab"):
            p[key] = [float(x) for x in v[:2]]
        elif key == "aw":
            p["aw"] = [float(x) for x in v[:3]]
        elif key == "oa":
            # the atom weight wa of the pair map (then wc, b, a)
            p.setdefault("oa", {})[int(v[0])] = [float(x) for x in v[1:5]]
        elif key == "ob":
            # per set s the steepness a, centre o and weight w of the pair's bond switch
            p.setdefault("ob", {})[frozenset((int(v[0]), int(v[1])))] = [float(x) for x in v[2:8]]
        elif key == "un":
            p["un"].setdefault(v[0], [float(x) for x in v[1:3]])
        elif key == "sa":
            p["sa"][int(v[0])] = [float(x) for x in v[1:3]]
        elif key == "ea":
            p["ea"][int(v[0])] = (int(v[1]), [float(x) for x in v[2:5]])
            # the Eda shift d2 and weight w4 follow e, eu, ev
            p.setdefault("eda", {})[int(v[0])] = (float(v[5]), float(v[6]))
            p.setdefault("h", {})[int(v[0])] = float(v[7]) if element(p, int(v[0]))[2] else 0.0
        elif key == "ua":
            p["ua"][int(v[0])] = [float(x) for x in v[1:8]]
        elif key == "va":
            # v (self coefficient), vs, a (damping exponent), c of the order k
            p.setdefault("va", {})[(int(v[0]), int(v[1]))] = [float(x) for x in v[2:6]]
        elif key == "vb":
            # u, ui, uj, v (strength), a, o of the order k of the ordered element pair
            p.setdefault("vb", {})[(int(v[0]), int(v[1]), int(v[2]))] = [float(x) for x in v[3:9]]
        elif key == "ub":
            p["ub"][(int(v[0]), int(v[1]))] = [float(x) for x in v[2:7]]
        elif key == "qb":
            # weights of the pair's first value (c0), of its trace (c1) and of its own quadrupole
            # (c2) for the multipoles of order k on an atom of element Z1 bonded to one of Z2
            w = p.setdefault("qb", {}).setdefault((int(v[0]), int(v[1])), [0.0] * 8)
            k, vals = int(v[2]), [float(x) for x in v[3:6]]
            both = element(p, int(v[0]))[2] and element(p, int(v[1]))[2]
            w[k - 1] = vals[0]
            if both:
                w[2 + k] = vals[1]
            if both and k > 1:
                w[4 + k] = vals[2]
        elif key == "ra":
            p["ra"][int(v[0])] = float(v[1])
        elif key == "rb":
            p["rb"][frozenset((int(v[0]), int(v[1])))] = float(v[2])
        elif key == "k":
            z, name, c = int(v[0]), v[1], int(v[2])
            codes = [(0, z, 0, 0, c)]
            rest = [int(x) for x in v[3:]]
            for g in range(0, len(rest), 5):
                a, shell, prev, same, nxt = rest[g:g + 5]
                codes.append((shell, a, prev, same, nxt))
            p["k"].append((z, name, codes))
    return p


def element(p, z):
    return next(e for e in p["n"] if e[0] == z)


def bonded(p, Z, R):
    n = len(Z)
    B = [[0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i):
            limit = p["rb"].get(frozenset((Z[i], Z[j])))
            if limit is None:
                ri, rj = p["ra"].get(Z[i], 0.0), p["ra"].get(Z[j], 0.0)
                limit = (ri + rj) / 2 if ri > 0 and rj > 0 else 0.0
            B[i][j] = B[j][i] = 1 if math.dist(R[i], R[j]) < limit else 0
    return B


def environment(Z, B, c, depth):
    """Sorted codes (shell, Z, bonds to the previous, same and next shell) of atom c."""
    n = len(Z)
    shell = [63] * n
    cnt = [[0, 0, 0] for _ in range(n)]
    shell[c] = 0
    for i in range(depth + 1):
        for r in range(n):
            if shell[r] != i:
                continue
            for s in range(n):
                if not B[r][s]:
                    continue
                sh = shell[s] if shell[s] < 32 else -1
                if i < depth and shell[s] == 63:
                    shell[s] = i + 1
                elif sh == i - 1:
                    cnt[r][0] += 1
                    cnt[s][2] += 1
                elif sh == i:
                    cnt[r][1] += 1
    return sorted((shell[a], Z[a], *cnt[a]) for a in range(n) if shell[a] < 32)


def types(p, Z, R):
    B = bonded(p, Z, R)
    out = []
    for a in range(len(Z)):
        env = environment(Z, B, a, p["depth"])
        name = next((nm for z, nm, codes in p["k"] if codes == env), None)
        if name is None:
            sys.exit(f"atom {a + 1} has no type in the set")
        out.append(name)
    return out


def index_sort(keys):
    """Indices by ascending key: selection within blocks of 8, then stable bottom-up merges."""
    n = len(keys)
    idx = list(range(n))
    for b in range(0, n, 8):
        e = min(b + 8, n)
        for pos in range(b, e - 1):
            m = pos
            for k in range(pos + 1, e):
                if keys[idx[k]] < keys[idx[m]]:
                    m = k
            idx[pos], idx[m] = idx[m], idx[pos]
    w = 8
    while w < n:
        tmp = []
        for s in range(0, n, 2 * w):
            left, right = idx[s:s + w], idx[s + w:s + 2 * w]
            i = j = 0
            while i < len(left) and j < len(right):
                if keys[right[j]] < keys[left[i]]:
                    tmp.append(right[j])
                    j += 1
                else:
                    tmp.append(left[i])
                    i += 1
            tmp += left[i:] + right[j:]
        idx = tmp
        w *= 2
    return idx


def occupation(p, Z, names, charge):
    slots, owner = [], []
    for a, z in enumerate(Z):
        el = element(p, z)
        l, h = p["un"][names[a]]
        for k in range(2 * el[3]):
            slots.append((k - el[1]) * h - l)
            owner.append(a)
    electrons = sum(element(p, z)[1] for z in Z) - charge
    order = index_sort(slots)
    filled = [0] * len(Z)
    for k in order[:max(0, min(electrons, len(slots)))]:
        filled[owner[k]] += 1
    return [float(filled[a] - element(p, z)[1]) for a, z in enumerate(Z)]


def logistic(r, s1, s2, t1, t2):
    return 1 / (1 + math.exp(2 * s1 * s2 / (s1 + s2) * (r - (t1 + t2) / 2)))


def screened(r, c):
    e = math.exp(-c * r)
    return (1 - e) / r - c / 2 * e


def solve(M, b):
    """Gaussian elimination with partial pivoting."""
    n = len(b)
    a = [row[:] + [b[i]] for i, row in enumerate(M)]
    for c in range(n):
        piv = max(range(c, n), key=lambda r: abs(a[r][c]))
        a[c], a[piv] = a[piv], a[c]
        for r in range(c + 1, n):
            f = a[r][c] / a[c][c]
            for k in range(c, n + 1):
                a[r][k] -= f * a[c][k]
    x = [0.0] * n
    for r in reversed(range(n)):
        x[r] = (a[r][n] - sum(a[r][k] * x[k] for k in range(r + 1, n))) / a[r][r]
    return x


def mat_vec(M, v):
    return [sum(m * x for m, x in zip(row, v)) for row in M]


def charge_model(p, Z, R, charge, wrong=""):
    """Terms E0a, E0v, Ev0 and the charges q."""
    n = len(Z)
    names = types(p, Z, R)
    qn = occupation(p, Z, names, charge)
    ua = [p["ua"][z] for z in Z]
    r = [[math.dist(R[i], R[j]) for j in range(n)] for i in range(n)]
    sw = [[logistic(r[i][j], ua[i][5], ua[j][5], ua[i][6], ua[j][6]) if i != j else 0.0 for j in range(n)]
          for i in range(n)]
    cc = [[2 * ua[i][4] * ua[j][4] / (ua[i][4] + ua[j][4]) for j in range(n)] for i in range(n)]

    def ub(i, j, slot):
        key = (Z[j], Z[i]) if wrong == "ub of the pair (e_j, e_i)" else (Z[i], Z[j])
        return p["ub"].get(key, [0.0] * 5)[slot]

    scale = 1.0 if wrong == "the first stage without wv[0]" else p["wv"][0]
    u = [ua[i][0] + (ua[i][3] * qn[i] + ua[i][2]) * qn[i] + sum(ub(i, j, 0) * sw[i][j] for j in range(n) if j != i)
         for i in range(n)]
    V = [[ua[i][1] if i == j else scale * screened(r[i][j], cc[i][j]) for j in range(n)] for i in range(n)]
    Vq = mat_vec(V, qn)
    u = [a + b for a, b in zip(u, Vq)]
    sa = [p["sa"][z] for z in Z]
    A = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(n):
            if i != j:
                a = logistic(r[i][j], sa[i][0], sa[j][0], sa[i][1], sa[j][1])
                A[i][j] = a
                A[i][i] -= a
    ws0, ws1 = p["ws"]
    AV = [[sum(A[i][k] * V[k][j] for k in range(n)) for j in range(n)] for i in range(n)]
    Bm = [[sum(AV[i][k] * A[k][j] for k in range(n)) + ws0 * A[i][j] + (ws1 if i == j else 0.0) for j in range(n)]
          for i in range(n)]
    y = solve(Bm, [-v for v in mat_vec(A, u)])
    q = [a + b for a, b in zip(qn, mat_vec(A, y))]
    T = {}
    E0a = 0.0
    for z in Z:
        code, (e, _, _) = p["ea"][z]
        E0a += e + p["ua"][z][0] * code + (1 if wrong == "E0a with +1/2 v" else -1) * 0.5 * p["ua"][z][1] * code ** 2
    T["E0a"] = E0a
    zc = [element(p, z)[1] for z in Z]
    E0v = 0.0
    for i in range(n):
        for j in range(i):
            c = cc[i][j]
            E0v += zc[i] * zc[j] * math.exp(-c * r[i][j]) * (1 / r[i][j] + c / 2)
    T["E0v"] = -E0v if wrong == "E0v's sign flipped" else E0v
    u2 = [p["ea"][Z[i]][1][1] + sum(ub(i, j, 1) * sw[i][j] for j in range(n) if j != i) for i in range(n)]
    V2 = [[p["ea"][Z[i]][1][2] if i == j else screened(r[i][j], cc[i][j]) for j in range(n)] for i in range(n)]
    half = 1.0 if wrong == "Ev0 without its half" else 0.5
    T["Ev0"] = sum(a * b for a, b in zip(u2, q)) + half * sum(a * b for a, b in zip(q, mat_vec(V2, q)))
    return T, [qi + z for qi, z in zip(q, zc)]


def coefficient(p, za, zb, r, t):
    """Term t of the pair coefficient c_t / (1 + exp(a_t (r - o_t))), c_t when a_t <= 0."""
    c, a, o = p["eb"].get(frozenset((za, zb)), [0.0] * 6)[t::2]
    return c if a <= 0 else c / (1 + math.exp(a * (r - o)))


def bond_function(x, q):
    return x if q <= 0 else x * math.sqrt((1 + q) / (1 + q * x * x))


def bond_energy(p, Z, R, report, variant, wrong=""):
    """Eb from the pair listing of the report: dd1 sum e1 f(d0) + e2 (f(l+) + f(l-)) over the
    eigenvalues of the perpendicular block; DDb1 sum e1 h^2 + e2 S."""
    four = [element(p, z)[2] != 0 for z in Z]
    ab0, ab1 = p["ab"]
    if wrong == "the bond function the identity":
        ab0 = ab1 = 0.0
    E = 0.0
    for line in report.splitlines():
        m = re.fullmatch(r" +(\d+) +(\d+) +(-?\d+\.\d{8})(?: +(-?\d+\.\d{8}) +\|(.*))?", line)
        if not m:
            continue
        j, i = int(m.group(1)) - 1, int(m.group(2)) - 1
        r = math.dist(R[i], R[j])
        e1, e2 = coefficient(p, Z[i], Z[j], r, 0), coefficient(p, Z[i], Z[j], r, 1)
        if wrong == "the pair coefficient's sign flipped":
            e1, e2 = -e1, -e2
        if wrong == "the second coefficient set left out":
            e2 = 0.0
        x = float(m.group(3))
        if variant == "DDb1":
            E += e1 * x + (e2 * pi_norm(R, i, j, m.group(5), wrong)[0] if four[i] and four[j] else 0.0)
            continue
        E += e1 * bond_function(x, ab0)
        if four[i] and four[j]:
            m00, m10, m11 = (float(v) for v in m.group(5).split())
            h = math.sqrt((m11 - m00) ** 2 + 4 * m10 ** 2) / 2
            E += e2 * sum(bond_function((m00 + m11) / 2 + sg * h, ab1) for sg in (1, -1))
    return E


def pi_norm(R, i, j, listed, wrong=""):
    """S = |w|^2 + (w.e)^2 of the pi vector w listed (|w|, |w.e|, then w_z, w_x, w_y) for the pair
    (i, j), e the unit vector between them; with |w| and |w.e| as formed here."""
    wz, wx, wy = (float(v) for v in listed.split()[2:5])
    d = [a - b for a, b in zip(R[i], R[j])]
    r = math.sqrt(sum(v * v for v in d))
    we = (wx * d[0] + wy * d[1] + wz * d[2]) / r
    ww = wx * wx + wy * wy + wz * wz
    if wrong == "S without its (w.e)^2 part":
        we = 0.0
    return ww + we * we, math.sqrt(ww), abs(we)


def pi_vectors(Z, R, report, p):
    """(listed S, |w|, |w.e|) and the same formed here, for every listed pair of two four-orbital atoms."""
    out = []
    for line in report.splitlines():
        m = re.fullmatch(r" +(\d+) +(\d+) +(-?\d+\.\d{8}) +(-?\d+\.\d{8}) +\|(.*)", line)
        if m:
            j, i = int(m.group(1)) - 1, int(m.group(2)) - 1
            listed = [float(m.group(4))] + [float(v) for v in m.group(5).split()[:2]]
            out.append((f"{j + 1}-{i + 1}", listed, pi_norm(R, i, j, m.group(5))))
    return out


def one_centre_energy(p, Z, report, variant, wrong=""):
    """Eha = sum over four-orbital atoms h (tr B / 4 - B_ss) of the one-centre blocks B of the final
    state (8 decimals): under dd1 the second block listing (the density blocks), under DDb1 the only
    one (the projected blocks)."""
    lines = report.splitlines()
    starts = [k for k, line in enumerate(lines) if re.fullmatch(r" +\d+ d = +\S+", line)]
    listings = 2 if variant == "dd1" else 1
    if len(starts) != listings * len(Z):
        sys.exit(f"{len(starts)} block rows, not {listings * len(Z)}")
    E = 0.0
    for a, k in enumerate(starts[(listings - 1) * len(Z):]):
        if not element(p, Z[a])[2]:
            continue
        diag = [float(lines[k + 1 + r].split()[r]) for r in range(4)]
        h = -p["h"][Z[a]] if wrong == "Eha's sign flipped" else p["h"][Z[a]]
        E += h * (sum(diag) / 4 - diag[0])
    return E


def damping(m, x):
    return 1 - math.exp(-x) * math.fsum(x ** k / math.factorial(k) for k in range(m + 1))


def multipole_energy(p, Z, R, q, mult, wrong=""):
    """Evm = m.Vm0 q + 1/2 m^T (Vmm + D) m from the charges q and the listed multipoles mult (per
    atom a list of orders, each its 2l + 1 components)."""
    n = len(Z)
    E = 0.0
    for i in range(n):
        for l, mi in enumerate(mult[i], start=1):
            a_il = p["va"][(Z[i], l)][2]
            for j in range(n):
                if j == i:
                    continue
                d = [x - y for x, y in zip(R[i], R[j])]
                h = math.sqrt(sum(v * v for v in d))
                T = multipole_block(d, l, 0)[0]
                # the damped potential of i's multipole at the charge of j
                b_j = p["ua"][Z[j]][4]
                g = damping(2 * l, 2 * a_il * b_j / (a_il + b_j) * h)
                if wrong == "the charge-multipole term undamped":
                    g = 1.0
                E += q[j] * g * sum(t * x for t, x in zip(T, mi)) * (-1 if wrong == "Vm0's sign flipped" else 1)
                # the bond-direction coupling of i's charge to its own multipole
                vb = p["vb"].get((Z[j], Z[i], l) if wrong == "vb of the pair (e_j, e_i)" else (Z[i], Z[j], l))
                if vb and wrong != "the bond-direction coupling left out":
                    kappa, beta, rho = vb[3], vb[4], vb[5]
                    g3 = math.exp(-beta * (h - rho)) * (h / rho) ** (beta * rho) * h ** (l + 1)
                    E += q[i] * kappa * g3 * sum(t * x for t, x in zip(T, mi))
            # the self term
            c = p["va"][(Z[i], l)][0]
            E += 0.5 * c * sum(x * x for x in mi) * (2 if wrong == "the self term without its half" else 1)
    for i in range(n):
        for j in range(i):
            for l, mi in enumerate(mult[i], start=1):
                for k, mj in enumerate(mult[j], start=1):
                    d = [x - y for x, y in zip(R[j], R[i])]
                    h = math.sqrt(sum(v * v for v in d))
                    a_il, a_jk = p["va"][(Z[i], l)][2], p["va"][(Z[j], k)][2]
                    g = damping(2 * (l + k), 2 * a_jk * a_il / (a_jk + a_il) * h)
                    B = multipole_block(d, k, l)
                    E += g * sum(mi[r_] * B[r_][c_] * mj[c_] for r_ in range(2 * l + 1) for c_ in range(2 * k + 1))
    return E


def quadrupole(T):
    """The five real solid-harmonic components (m = 0, 1c, 1s, 2c, 2s) of a symmetric Cartesian
    tensor T (indices x, y, z = 0, 1, 2)."""
    return [(2 * T[2][2] - T[0][0] - T[1][1]) / math.sqrt(5), math.sqrt(12 / 5) * T[0][2],
            math.sqrt(12 / 5) * T[1][2], math.sqrt(3 / 5) * (T[0][0] - T[1][1]), math.sqrt(12 / 5) * T[0][1]]


def axis_vector(ra, rb):
    """The unit vector across the pair made from the Cartesian axis on which the pair's separation
    is shortest (the first of equal ones)."""
    r = [a - b for a, b in zip(ra, rb)]
    k = min(range(3), key=lambda c: (abs(r[c]), c))
    rr = sum(x * x for x in r)
    v = [(1.0 if c == k else 0.0) - r[k] / rr * r[c] for c in range(3)]
    s = math.sqrt(sum(x * x for x in v))
    return [x / s for x in v]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def listed_state(Z, report, variant, p, listing=-1):
    """The one-centre blocks (4 x 4 lower triangles, orbitals s, z, x, y; None for a one-orbital
    atom) and the pairs (j, i, first value, the rest) of the final state as listed: under dd1 the
    second block listing (the density blocks), the pair value and the perpendicular block (s0, s1,
    s2); under DDb1 the projected blocks, h^2 and the pi vector (w_z, w_x, w_y). listing 0 takes
    the first block listing (under dd1 the atomic blocks of the map)."""
    lines = report.splitlines()
    starts = [k for k, line in enumerate(lines) if re.fullmatch(r" +\d+ d = +\S+", line)]
    listings = 2 if variant == "dd1" else 1
    first = (listings - 1 if listing < 0 else listing) * len(Z)
    blocks = []
    for a, k in enumerate(starts[first:first + len(Z)]):
        blocks.append([[float(x) for x in lines[k + 1 + r].split()[:r + 1]] for r in range(4)]
                      if element(p, Z[a])[2] else None)
    pairs = []
    for line in lines:
        m = re.fullmatch(r" +(\d+) +(\d+) +(-?\d+\.\d{8})(?: +(-?\d+\.\d{8}) +\|(.*))?", line)
        if m:
            rest = [float(v) for v in m.group(5).split()] if m.group(5) else []
            pairs.append([int(m.group(1)) - 1, int(m.group(2)) - 1, float(m.group(3)),
                          rest[:3] if variant == "dd1" else rest[2:5]])
    return blocks, pairs


def orbital_vector(e):
    """(1, e) in the orbital order s, z, x, y of a Cartesian unit vector e."""
    return [1.0, e[2], e[0], e[1]]


def listed_angles(report):
    """The mixing angle phi of each four-orbital atom, twice the listed half-angle "a =" (8 decimals)."""
    return [2 * float(v) for v in re.findall(r"^ +\d+ a = +(\S+)$", report, re.M)]


def hinge(y):
    """The smooth positive part y exp(-e^-y / y) of y (0 for y <= 0)."""
    return y * math.exp(-math.exp(-y) / y) if y > 0 else 0.0


def derived_blocks(p, Z, R, d, phi):
    """The derived blocks of the dd1 state at the pair values d ({(j, i): the pair's values}, every
    pair) and the mixing angles phi: a one-orbital atom the sum s of its pair values; a four-orbital
    atom C = A0 + A1 weighted by (1 + c)/2 (s-s), s/2 (s-p), (1 - c)/2 (p-p), (c, s) = (cos phi, sin
    phi), A0 the sum of its 11 pairs' perpendicular blocks and A1 the sum over all its pairs of h
    (1, e)(1, e)^T, h the pair's first value, e towards the partner (4 x 4, orbitals s, z, x, y).
    Also the angle pairs (c, s) by atom."""
    n = len(Z)
    four = [element(p, z)[2] != 0 for z in Z]
    order4 = [a for a in range(n) if four[a]]
    cs = {a: (math.cos(phi[m]), math.sin(phi[m])) for m, a in enumerate(order4)}
    s1 = [0.0] * n
    A0 = {a: [[0.0] * 4 for _ in range(4)] for a in order4}
    A1 = {a: [[0.0] * 4 for _ in range(4)] for a in order4}
    for (j, i), vals in d.items():
        h = vals[0]
        for a, b in ((j, i), (i, j)):
            if not four[a]:
                s1[a] += h
                continue
            o = orbital_vector(unit_vector(R[a], R[b]))
            for r_ in range(4):
                for c_ in range(4):
                    A1[a][r_][c_] += h * o[r_] * o[c_]
        if four[i] and four[j]:
            u = unit_vector(R[i], R[j])
            ax = axis_vector(R[j], R[i])
            bx = cross(ax, u)
            q1, q2, q3 = vals[1:4]
            for a in (i, j):
                for r_ in range(3):
                    for c_ in range(3):
                        t = q1 * ax[r_] * ax[c_] + q2 * (ax[r_] * bx[c_] + bx[r_] * ax[c_]) + q3 * bx[r_] * bx[c_]
                        A0[a][(r_ + 1) % 3 + 1][(c_ + 1) % 3 + 1] += t
    C = {}
    for a in range(n):
        if not four[a]:
            C[a] = s1[a]
            continue
        W = angle_weights(cs[a])
        C[a] = [[A0[a][r_][c_] + W[r_][c_] * A1[a][r_][c_] for c_ in range(4)] for r_ in range(4)]
    return C, cs, A1


def unit_vector(ra, rb):
    """The unit vector from ra towards rb."""
    v = [x - y for x, y in zip(rb, ra)]
    r = math.sqrt(sum(x * x for x in v))
    return [x / r for x in v]


def angle_weights(cs):
    """The weights (1 + c)/2 (s-s), s/2 (s-p), (1 - c)/2 (p-p) of an angle pair, as a 4 x 4 array."""
    c, s = cs
    return [[(1 + c) / 2 if r_ == c_ == 0 else s / 2 if (r_ == 0) != (c_ == 0) else (1 - c) / 2
             for c_ in range(4)] for r_ in range(4)]


def block_function(M, c, w, wa, az, ax):
    """The perpendicular values of a pair from its packed 2 x 2 block M = (M00, M10, M11): with the
    half-gap h of M's eigenvalues, the smooth absolute value s = a(kx h)/kx (a(y) = ln(e^y + e^-y -
    1), kx = ax/wa), u = c w - (M00 + M11)/2, P = g(k (u + s)), Q = g(k (u - m s)) (k = az/w, m = 1 +
    2 w/wa), F = t P + q Q and G = t (P - Q) (t = 1/(2 (w + wa) k), q = 1/((2 w + wa) k) - t): F I -
    G (M - mean I)/h, the upper eigenvalue's value F - G and the lower one's F + G."""
    d, e = M[2] - M[0], -2 * M[1]
    D = d * d + e * e
    h, cs, sn = (math.sqrt(D) / 2, d / math.sqrt(D), e / math.sqrt(D)) if D > 0 else (0.0, 1.0, 0.0)
    u = c * w - (M[0] + M[2]) / 2
    kx, k = ax / wa, az / w
    m = 1 + 2 * w / wa
    t = 1 / (2 * (w + wa) * k)
    q = 1 / ((2 * w + wa) * k) - t
    y = kx * h
    sm = math.log(math.exp(y) + math.exp(-y) - 1) / kx
    P, Q = hinge(k * (u + sm)), hinge(k * (u - m * sm))
    F, G = t * P + q * Q, t * (P - Q)
    return [F + G * cs, G * sn, F - G * cs]


def dd1_pair_update(p, Z, R, d, P, phi, wrong=""):
    """The new value of every pair of a one-orbital atom (00 and 01 pairs) under the dd1 map at the
    pair state d ({(j, i): the pair's values}, every pair), the atomic blocks P (4 x 4 lower triangles
    of the four-orbital atoms) and the mixing angles phi: the derived blocks C, the diagonal
    quantity F = C + (I - P)^2 (a one-orbital atom: s + (1 - zcore)^2), and, with the pair's own part
    taken out (y = F - h, Y = F - the weighted h (1, e)(1, e)^T), x = beta w - lambda_1 y - lambda_4 q,
    q = (1 + c)/2 Y_ss + s Y_sp.e + (1 - c)/2 e^T Y_pp e the block's value on the atom's hybrid
    towards its one-orbital partner (00: lambda_i y_i in its place), beta the bond switch
    1/(1 + exp(a0 (r - o0))) and w = w0^2 of the pair's ob line, lambda the atoms' oa weights; the new
    value is w g(k0 x / w) / ((w + lambda_1 + lambda_4) k0), g the smooth positive part, k0 = aw[0]."""
    n = len(Z)
    four = [element(p, z)[2] != 0 for z in Z]
    C, cs, _ = derived_blocks(p, Z, R, d, phi)
    F = {}
    for a in range(n):
        if not four[a]:
            F[a] = C[a] + (1 - element(p, Z[a])[1]) ** 2
            continue
        B = [[P[a][max(r_, c_)][min(r_, c_)] for c_ in range(4)] for r_ in range(4)]
        M = [[B[r_][c_] - (1.0 if r_ == c_ else 0.0) for c_ in range(4)] for r_ in range(4)]
        F[a] = [[C[a][r_][c_] + sum(M[r_][k] * M[k][c_] for k in range(4)) for c_ in range(4)] for r_ in range(4)]
    k0, k1, k2 = p["aw"]
    out = {}
    for (j, i), vals in d.items():
        h = 0.0 if wrong == "the pair's own part kept" else vals[0]
        if four[i] and four[j]:
            out[(j, i)] = pair_update_11(p, Z, R, i, j, vals, F, cs, (k0, k1, k2), wrong)
            continue
        a_, o_, w_ = p["ob"][frozenset((Z[i], Z[j]))][0:3]
        beta = 1 / (1 + math.exp(a_ * (math.dist(R[i], R[j]) - o_)))
        omega = w_ * w_
        lam = [p["oa"][Z[j]][0], p["oa"][Z[i]][0]]
        if not four[i] and not four[j]:
            x = beta * omega - lam[0] * (F[j] - h) - lam[1] * (F[i] - h)
        else:
            one, at4 = (i, j) if four[j] else (j, i)
            c, s = cs[at4]
            o = orbital_vector(unit_vector(R[at4], R[one]))
            W = angle_weights(cs[at4])
            Y = [[F[at4][r_][c_] - W[r_][c_] * h * o[r_] * o[c_] for c_ in range(4)] for r_ in range(4)]
            e = o[1:]
            sp = sum(Y[0][k + 1] * e[k] for k in range(3))
            pp = sum(Y[r_ + 1][c_ + 1] * e[r_] * e[c_] for r_ in range(3) for c_ in range(3))
            if wrong == "the hybrid pointing away from the partner":
                sp = -sp
            q = (1 + c) / 2 * Y[0][0] + s * sp + (1 - c) / 2 * pp
            l1, l4 = (lam[1], lam[0]) if four[j] else (lam[0], lam[1])
            x = beta * omega - l1 * (F[one] - h) - l4 * q
        wa = lam[0] + lam[1]
        omega_d = 0.0 if wrong == "the pair's weight left out of the denominator" else omega
        out[(j, i)] = [omega * hinge(k0 * x / omega) / ((omega_d + wa) * k0)]
    return out


def pair_update_11(p, Z, R, i, j, vals, F, cs, kappa, wrong):
    """The four new values of a pair of two four-orbital atoms: with the pair's own part taken out of
    both atoms' F (Y = F - the weighted h (1, e)(1, e)^T - the perpendicular block), the axial value
    from x = beta_s w_s - lambda_j q_j - lambda_i q_i (q on each atom's hybrid towards the other) as
    for a 01 pair, and the perpendicular block from M = (a.S a, a.S b, b.S b), S = lambda_j Yj_pp +
    lambda_i Yi_pp, through the block function at c = beta_p, w = w_p, wa = lambda_j + lambda_i, az =
    k1, ax = k2; beta_s, beta_p = the two bond switches of the ob line (the second doubled), w_s, w_p
    their weights squared."""
    k0, k1, k2 = kappa
    u = unit_vector(R[i], R[j])
    ax = axis_vector(R[j], R[i])
    bx = cross(ax, u)
    h = 0.0 if wrong == "the pair's own part kept" else vals[0]
    perp = [[0.0] * 4 for _ in range(4)]
    for r_ in range(3):
        for c_ in range(3):
            perp[(r_ + 1) % 3 + 1][(c_ + 1) % 3 + 1] = (vals[1] * ax[r_] * ax[c_] + vals[2] * (ax[r_] * bx[c_]
                                                        + bx[r_] * ax[c_]) + vals[3] * bx[r_] * bx[c_])
    if wrong == "the pair's own part kept":
        perp = [[0.0] * 4 for _ in range(4)]
    r = math.dist(R[i], R[j])
    a0, o0, w0, a1, o1, w1 = p["ob"][frozenset((Z[i], Z[j]))][0:6]
    beta_s = 1 / (1 + math.exp(a0 * (r - o0)))
    beta_p = (1 if wrong == "the perpendicular bond switch not doubled" else 2) / (1 + math.exp(a1 * (r - o1)))
    ws, wp = w0 * w0, w1 * w1
    lam = {j: p["oa"][Z[j]][0], i: p["oa"][Z[i]][0]}
    x = beta_s * ws
    S = [[0.0] * 3 for _ in range(3)]
    for a, b in ((j, i), (i, j)):
        o = orbital_vector(unit_vector(R[a], R[b]))
        W = angle_weights(cs[a])
        Y = [[F[a][r_][c_] - W[r_][c_] * h * o[r_] * o[c_] - perp[r_][c_] for c_ in range(4)] for r_ in range(4)]
        e = o[1:]
        sp = sum(Y[0][k + 1] * e[k] for k in range(3))
        pp = sum(Y[r_ + 1][c_ + 1] * e[r_] * e[c_] for r_ in range(3) for c_ in range(3))
        if wrong == "the hybrid pointing away from the partner":
            sp = -sp
        c, s = cs[a]
        x -= lam[a] * ((1 + c) / 2 * Y[0][0] + s * sp + (1 - c) / 2 * pp)
        # the p-p part in Cartesian order x, y, z (orbitals 2, 3, 1)
        for r_ in range(3):
            for c_ in range(3):
                S[r_][c_] += lam[a] * Y[(r_ + 1) % 3 + 1][(c_ + 1) % 3 + 1]
    wa = lam[i] + lam[j]
    d0 = ws * hinge(k0 * x / ws) / ((ws + wa) * k0)
    M = [sum(v1[r_] * S[r_][c_] * v2[c_] for r_ in range(3) for c_ in range(3)) for v1, v2 in ((ax, ax), (ax, bx), (bx, bx))]
    return [d0] + block_function(M, beta_p, wp, wa, k1, k2)


def eda_dd1(p, Z, R, d, D, phi, wrong=""):
    """Eda of the dd1 state = sum over atoms w4 tr((W + d2 I)^2), W = C + D D - 2 D, C the derived
    blocks at the pair values d and angles phi, D the density blocks (4 x 4 lower triangles; a
    one-orbital atom: w4 (s + D^2 - 2 D + d2)^2, s the sum of its pair values)."""
    C, _, _ = derived_blocks(p, Z, R, d, phi)
    E = 0.0
    for a, z in enumerate(Z):
        d2, w4 = p["eda"][z]
        if wrong == "Eda's shift with the other sign":
            d2 = -d2
        if not element(p, z)[2]:
            c = 0.0 if wrong == "Eda without the pair sums" else C[a]
            E += w4 * (c + D[a] * D[a] - 2 * D[a] + d2) ** 2
            continue
        B = [[D[a][max(r_, c_)][min(r_, c_)] for c_ in range(4)] for r_ in range(4)]
        E += w4 * sum(((0.0 if wrong == "Eda without the pair sums" else C[a][r_][c_])
                       + sum(B[r_][k] * B[k][c_] for k in range(4)) - 2 * B[r_][c_] + (d2 if r_ == c_ else 0.0)) ** 2
                      for r_ in range(4) for c_ in range(4))
    return E


def dd1_listed(p, Z, report, pairs):
    """The listed dd1 state: every pair's values (0 for a pair not listed) and the set of those not
    listed, the density blocks (a one-orbital atom its value) and the mixing angles."""
    n = len(Z)
    four = [element(p, z)[2] != 0 for z in Z]
    d = {(j, i): [0.0] * (4 if four[i] and four[j] else 1) for i in range(n) for j in range(i)}
    hidden = set(d)
    for j, i, t, rest in pairs:
        d[(j, i)] = [t] + rest
        hidden.discard((j, i))
    D = [float(v) for v in re.findall(r"^ +\d+ d = +(\S+)$", report, re.M)[n:]]
    blocks = listed_state(Z, report, "dd1", p)[0]
    D = [blocks[a] if four[a] else D[a] for a in range(n)]
    return d, hidden, D, listed_angles(report)


def eda_bound(p, Z, R, d, hidden, D, phi):
    """A bound on what the listing's last decimals move the formed Eda by (pair values and blocks
    5e-9, the angles 1e-8, the pairs not listed 2^-24; central differences)."""
    slots = [(d[k], v, 2.0 ** -24 if k in hidden else 5e-9) for k in d for v in range(len(d[k]))]
    slots += [(B[r], c, 5e-9) for B in D if isinstance(B, list) for r in range(4) for c in range(r + 1)]
    slots += [(D, a, 5e-9) for a in range(len(D)) if not isinstance(D[a], list)]
    slots += [(phi, m, 1e-8) for m in range(len(phi))]
    bound, h = 0.0, 1e-6
    for box, k, scale in slots:
        x = box[k]
        box[k] = x + h
        up = eda_dd1(p, Z, R, d, D, phi)
        box[k] = x - h
        down = eda_dd1(p, Z, R, d, D, phi)
        box[k] = x
        bound += abs(up - down) / (2 * h) * scale
    return bound


def atomic_residuals(p, Z, R, d, P, phi, wrong=""):
    """The atomic stage of the map at the listed state: per four-orbital atom the block D = P - I and
    the angle phi minimise Tr((D^2 + W(phi))^2) + (b/2)(1 - cos(phi - phi0)) at Tr D = zcore - 4,
    W(phi) the derived block at phi, b = oa.wc / oa.wa, phi0 = 2 pi/3. Its residuals, which vanish
    there: the trace, the packed {R, D} - (tr {R, D} / 4) I (R = D^2 + W, the gradient at fixed
    trace) and 2 Tr(R W') + (b/2) sin(phi - phi0), W' the axial sum weighted by (-s/2, c/2, s/2)."""
    C, cs, A1 = derived_blocks(p, Z, R, d, phi)
    out = []
    order4 = [a for a, z in enumerate(Z) if element(p, z)[2]]
    for m, a in enumerate(order4):
        c, s = cs[a]
        wa, wc = p["oa"][Z[a]][0:2]
        b = 0.0 if wrong == "the angle's pull left out" else wc / wa
        Dm = [[P[a][max(r_, c_)][min(r_, c_)] - (1.0 if r_ == c_ else 0.0) for c_ in range(4)] for r_ in range(4)]
        W = C[a]
        Rm = [[sum(Dm[r_][k] * Dm[k][c_] for k in range(4)) + W[r_][c_] for c_ in range(4)] for r_ in range(4)]
        K = [[sum(Rm[r_][k] * Dm[k][c_] + Dm[r_][k] * Rm[k][c_] for k in range(4)) for c_ in range(4)]
             for r_ in range(4)]
        lam = sum(K[k][k] for k in range(4)) / 4
        res = [sum(P[a][k][k] for k in range(4)) - element(p, Z[a])[1]]
        res += [K[r_][c_] - (lam if r_ == c_ else 0.0) for r_ in range(4) for c_ in range(r_ + 1)]
        sp = -1.0 if wrong == "the angle derivative of the s-p weight with the other sign" else 1.0
        Wd = [[(-s / 2 if r_ == c_ == 0 else sp * c / 2 if (r_ == 0) != (c_ == 0) else s / 2) * A1[a][r_][c_]
               for c_ in range(4)] for r_ in range(4)]
        res.append(2 * sum(Rm[r_][c_] * Wd[r_][c_] for r_ in range(4) for c_ in range(4))
                   + b / 2 * math.sin(phi[m] - 2 * math.pi / 3))
        out += res
    return out


def atomic_check(p, Z, R, report, pairs):
    """The residuals of the atomic stage at the listed state, a bound on what the listing's last
    decimals move each by (as for the pair update), and those of the wrong forms."""
    d, hidden, _, phi = dd1_listed(p, Z, report, pairs)
    P = listed_state(Z, report, "dd1", p, 0)[0]
    res = atomic_residuals(p, Z, R, d, P, phi)
    slots = [(d[k], v, 2.0 ** -24 if k in hidden else 5e-9) for k in d for v in range(len(d[k]))]
    slots += [(B[r], c, 5e-9) for B in P if B is not None for r in range(4) for c in range(r + 1)]
    slots += [(phi, m, 1e-8) for m in range(len(phi))]
    bound, h = [0.0] * len(res), 1e-6
    for box, k, scale in slots:
        x = box[k]
        box[k] = x + h
        up = atomic_residuals(p, Z, R, d, P, phi)
        box[k] = x - h
        down = atomic_residuals(p, Z, R, d, P, phi)
        box[k] = x
        bound = [b + abs(u - v) / (2 * h) * scale for b, u, v in zip(bound, up, down)]
    wrongs = {w: atomic_residuals(p, Z, R, d, P, phi, w) for w in WRONG_A}
    return res, bound, wrongs


WRONG_A = ("the angle's pull left out", "the angle derivative of the s-p weight with the other sign")


WRONG_T = ("the hybrid pointing away from the partner", "the pair's weight left out of the denominator",
           "the pair's own part kept", "the perpendicular bond switch not doubled")


def dd1_fixed_point(p, Z, R, report, pairs):
    """The listed state's 00 and 01 pair values, the same formed by the pair update of the map at
    the listed state (pairs not listed taken as 0), and per pair a bound on what the listing's last
    decimal moves the formed value by (pair values and atomic blocks 5e-9, the angles 1e-8, pairs
    not listed 2^-24; central differences)."""
    d, hidden, _, phi = dd1_listed(p, Z, report, pairs)
    P = listed_state(Z, report, "dd1", p, 0)[0]
    formed = dd1_pair_update(p, Z, R, d, P, phi)
    slots = [(d[k], v, 2.0 ** -24 if k in hidden else 5e-9) for k in d for v in range(len(d[k]))]
    slots += [(B[r], c, 5e-9) for B in P if B is not None for r in range(4) for c in range(r + 1)]
    slots += [(phi, m, 1e-8) for m in range(len(phi))]
    bound = {k: [2.0 ** -24 if k in hidden else 5e-9] * len(v) for k, v in formed.items()}
    h = 1e-6
    for box, k, scale in slots:
        x = box[k]
        box[k] = x + h
        up = dd1_pair_update(p, Z, R, d, P, phi)
        box[k] = x - h
        down = dd1_pair_update(p, Z, R, d, P, phi)
        box[k] = x
        for key in formed:
            for v in range(len(formed[key])):
                bound[key][v] += abs(up[key][v] - down[key][v]) / (2 * h) * scale
    wrongs = {w: dd1_pair_update(p, Z, R, d, P, phi, w) for w in WRONG_T}
    return d, formed, bound, wrongs


WRONG_M = ("the one-centre dipole's sign flipped", "the pair part left out", "the qb record of the other order",
           "the pair's frame b = u x a", "the pair trace terms left out", "the DDb1 tensor without its (w.e)^2 part",
           "the one-centre part from the atomic blocks")


def form_multipoles(p, Z, R, blocks, pairs, variant, wrong=""):
    """Per atom, per order l = 1 .. lmul, the 2l + 1 multipole components of the listed state: the
    one-centre part va.c_l times the dipole 2 (B_sz, B_sx, B_sy) and the quadrupole of the p-p block
    of the atom's block B; the pair part of every pair (j < i) on both atoms a (partner b): the
    pair's first value t (dd1; h^2 under DDb1) times qb.c0_l (record (e_a, e_b)) times the bare
    column of order l of R_a - R_b, and for two four-orbital atoms its trace times qb.c1_l times
    the same column and qb.c2_2 times its quadrupole. The pair tensor: dd1 s0 a a^T + s1 (a b^T +
    b a^T) + s2 b b^T, a the pair's axis vector, b = a x u, u the unit vector from i to j; DDb1
    w_p w_p^T + (w.u)^2 (I - u u^T), w_p the part of the pi vector w across the pair."""
    L = [element(p, z)[4] for z in Z]
    mult = [[[0.0] * (2 * l + 1) for l in range(1, L[a] + 1)] for a in range(len(Z))]
    for a, B in enumerate(blocks):
        if B is None:
            continue
        dip = [2 * B[1][0], 2 * B[2][0], 2 * B[3][0]]
        if wrong == "the one-centre dipole's sign flipped":
            dip = [-x for x in dip]
        T = [[B[max(r, c) + 1][min(r, c) + 1] for c in (1, 2, 0)] for r in (1, 2, 0)]
        for l, part in ((1, dip), (2, quadrupole(T))):
            if L[a] >= l:
                mult[a][l - 1] = [x + p["va"][(Z[a], l)][3] * y for x, y in zip(mult[a][l - 1], part)]
    if wrong == "the pair part left out":
        return mult
    four = [element(p, z)[2] != 0 for z in Z]
    for j, i, t, rest in pairs:
        tensor = None
        if four[i] and four[j]:
            d = [x - y for x, y in zip(R[j], R[i])]
            rho = math.sqrt(sum(x * x for x in d))
            u = [x / rho for x in d]
            if variant == "dd1":
                ax = axis_vector(R[j], R[i])
                bx = cross(u, ax) if wrong == "the pair's frame b = u x a" else cross(ax, u)
                s0, s1, s2 = rest
                tensor = [[s0 * ax[r] * ax[c] + s1 * (ax[r] * bx[c] + bx[r] * ax[c]) + s2 * bx[r] * bx[c]
                           for c in range(3)] for r in range(3)]
            else:
                w = [rest[1], rest[2], rest[0]]
                al = sum(x * y for x, y in zip(w, u))
                wp = [x - al * y for x, y in zip(w, u)]
                if wrong == "the DDb1 tensor without its (w.e)^2 part":
                    al = 0.0
                tensor = [[wp[r] * wp[c] + al * al * ((1.0 if r == c else 0.0) - u[r] * u[c]) for c in range(3)]
                          for r in range(3)]
        for a, b in ((j, i), (i, j)):
            key = (Z[b], Z[a]) if wrong == "the qb record of the other order" else (Z[a], Z[b])
            w = p.get("qb", {}).get(key, [0.0] * 8)
            d = [x - y for x, y in zip(R[a], R[b])]
            for l in range(1, L[a] + 1):
                col = multipole_block(d, l, 0)[0]
                f = t * w[l - 1]
                if tensor is not None and wrong != "the pair trace terms left out":
                    f += sum(tensor[c][c] for c in range(3)) * w[l + 2]
                mult[a][l - 1] = [x + f * y for x, y in zip(mult[a][l - 1], col)]
            if tensor is not None and L[a] >= 2:
                mult[a][1] = [x + w[6] * y for x, y in zip(mult[a][1], quadrupole(tensor))]
    return mult


def multipole_rounding(p, Z, R, blocks, pairs, variant, mult):
    """Per component, a bound on what the listing's last decimal moves the formed multipoles by:
    the sum over the listed numbers of |dm/dx| 5e-9, and over the pairs not listed (below 2^-24)
    of the same with 2^-24 (central differences; the multipoles are at most quadratic in the
    listed values)."""
    err = [[[0.0] * len(c) for c in m] for m in mult]
    h = 1e-5

    def add(up, down, scale):
        for a in range(len(Z)):
            for l in range(len(mult[a])):
                for c in range(len(mult[a][l])):
                    err[a][l][c] += abs(up[a][l][c] - down[a][l][c]) / (2 * h) * scale

    four = [element(p, z)[2] != 0 for z in Z]
    listed = {(j, i) for j, i, _, _ in pairs}
    hidden = [[j, i, 0.0, [0.0] * 3 if four[i] and four[j] else []]
              for i in range(len(Z)) for j in range(i) if (j, i) not in listed]
    everything = pairs + hidden
    slots = [(B[r], c, 5e-9) for B in blocks if B is not None for r in range(4) for c in range(r + 1)]
    for k, pair in enumerate(everything):
        scale = 5e-9 if k < len(pairs) else 2.0 ** -24
        slots += [(pair, 2, scale)] + [(pair[3], k, scale) for k in range(len(pair[3]))]
    for box, k, scale in slots:
        x = box[k]
        box[k] = x + h
        up = form_multipoles(p, Z, R, blocks, everything, variant)
        box[k] = x - h
        down = form_multipoles(p, Z, R, blocks, everything, variant)
        box[k] = x
        add(up, down, scale)
    return err


WRONG_EVM = ("the bond-direction coupling left out", "the self term without its half", "vb of the pair (e_j, e_i)",
             "the charge-multipole term undamped", "Vm0's sign flipped")
WRONG = ("E0v's sign flipped", "Ev0 without its half", "the first stage without wv[0]", "ub of the pair (e_j, e_i)",
         "E0a with +1/2 v")


def evm_bound(p, Z, R, q, mult, err):
    """The sum over the multipole components of |dEvm/dm| times the component's bound err (Evm is
    quadratic in m; central differences)."""
    bound, h = 0.0, 1e-3
    for a in range(len(Z)):
        for l, comps in enumerate(mult[a]):
            for c in range(len(comps)):
                x = comps[c]
                comps[c] = x + h
                up = multipole_energy(p, Z, R, q, mult)
                comps[c] = x - h
                down = multipole_energy(p, Z, R, q, mult)
                comps[c] = x
                bound += abs(up - down) / (2 * h) * err[a][l][c]
    return bound


def jacobi(A):
    """Eigenvalues and eigenvectors (columns of V) of a small symmetric matrix, cyclic Jacobi."""
    n = len(A)
    A = [row[:] for row in A]
    V = [[1.0 if r == c else 0.0 for c in range(n)] for r in range(n)]
    for _ in range(60):
        off = sum(A[r][c] ** 2 for r in range(n) for c in range(n) if r != c)
        if off < 1e-30:
            break
        for r in range(n):
            for c in range(r + 1, n):
                if abs(A[r][c]) < 1e-300:
                    continue
                th = (A[c][c] - A[r][r]) / (2 * A[r][c])
                t = (1 if th >= 0 else -1) / (abs(th) + math.sqrt(th * th + 1))
                cs = 1 / math.sqrt(t * t + 1)
                sn = t * cs
                for k in range(n):
                    a, b = A[k][r], A[k][c]
                    A[k][r], A[k][c] = cs * a - sn * b, sn * a + cs * b
                for k in range(n):
                    a, b = A[r][k], A[c][k]
                    A[r][k], A[c][k] = cs * a - sn * b, sn * a + cs * b
                for k in range(n):
                    a, b = V[k][r], V[k][c]
                    V[k][r], V[k][c] = cs * a - sn * b, sn * a + cs * b
    return [A[k][k] for k in range(n)], V


def block_square(Q, c):
    """Z^2 of the block Z minimising Tr((Q + Z^2)^2) at Tr Z = c, Q's negative eigenvalues taken
    as 0: Z shares Q's eigenvectors, its eigenvalues z_k solve 4 z_k (q_k + z_k^2) = mu (each
    increasing in mu) with sum z_k = c; Newton on mu kept inside a bracket."""
    q, V = jacobi(Q)
    q = [max(x, 0.0) for x in q]

    def roots(mu):
        z = []
        for qk in q:
            # the root of the larger of the two terms as the start
            x = math.copysign(abs(mu / 4) ** (1 / 3), mu)
            if x * x < qk:
                x = mu / (4 * qk)
            for _ in range(100):
                f, d = x * x * x + qk * x - mu / 4, 3 * x * x + qk
                if d == 0:
                    break
                step = f / d
                x -= step
                if abs(step) <= 1e-17 * (1 + abs(x)):
                    break
            z.append(x)
        return z

    m = abs(c) + 1
    lo, hi = -4 * m * (max(q) + m * m) - 1, 4 * m * (max(q) + m * m) + 1
    mu = 0.0
    for _ in range(200):
        z = roots(mu)
        s = sum(z) - c
        if abs(s) <= 1e-16 * (1 + abs(c)):
            break
        lo, hi = (mu, hi) if s < 0 else (lo, mu)
        d = sum(1 / (4 * (qk + 3 * x * x)) for qk, x in zip(q, z) if qk + 3 * x * x > 0)
        new = mu - s / d if d > 0 else (lo + hi) / 2
        mu = new if lo < new < hi else (lo + hi) / 2
        if hi - lo <= 1e-17 * (1 + abs(mu)):
            break
    z = roots(mu)
    return [[sum(V[r][k] * z[k] * z[k] * V[c][k] for k in range(4)) for c in range(4)] for r in range(4)]


def ddb1_listing(p, Z, report):
    """The listed DDb1 state: the angle theta of each four-orbital atom ("a =", 8 decimals) and per
    pair (j, i) h^2 and the pi vector (w_z, w_x, w_y); a pair not listed (h^2 and S below 2^-24)
    is None."""
    four = [element(p, z)[2] != 0 for z in Z]
    angles = [float(v) for v in re.findall(r"^ +\d+ a = +(\S+)$", report, re.M)]
    theta = dict(zip([a for a in range(len(Z)) if four[a]], angles))
    pairs = {(j, i): None for i in range(len(Z)) for j in range(i)}
    for line in report.splitlines():
        m = re.fullmatch(r" +(\d+) +(\d+) +(-?\d+\.\d{8})(?: +(-?\d+\.\d{8}) +\|(.*))?", line)
        if m:
            w = [float(v) for v in m.group(5).split()[2:5]] if m.group(5) else None
            pairs[(int(m.group(1)) - 1, int(m.group(2)) - 1)] = [float(m.group(3)), w]
    return theta, pairs


def ddb1_pair_blocks(p, Z, R, theta, pairs):
    """The pair sums of the one-centre blocks (4 x 4, orbitals s, z, x, y; a number for a
    one-orbital atom): per pair h^2 u u^T on each four-orbital atom, u = (cos theta, sin theta m)
    its hybrid towards the partner (m the unit vector), h^2 on a one-orbital atom, and for two
    four-orbital atoms the pi block t^2 (I - e e^T) + w_p w_p^T on both (t = w.e, w_p = w - t e)."""
    four = [element(p, z)[2] != 0 for z in Z]
    D = [[[0.0] * 4 for _ in range(4)] if four[a] else 0.0 for a in range(len(Z))]
    for (j, i), val in pairs.items():
        if val is None:
            continue
        s, w = val
        for a, b in ((j, i), (i, j)):
            if not four[a]:
                D[a] += s
                continue
            u = [math.cos(theta[a])] + [math.sin(theta[a]) * x for x in orbital_vector(unit_vector(R[a], R[b]))[1:]]
            for r_ in range(4):
                for c_ in range(4):
                    D[a][r_][c_] += s * u[r_] * u[c_]
        if four[i] and four[j] and w:
            e = orbital_vector(unit_vector(R[i], R[j]))[1:]
            t = sum(x * y for x, y in zip(w, e))
            wp = [x - t * y for x, y in zip(w, e)]
            for a in (i, j):
                for r_ in range(3):
                    for c_ in range(3):
                        D[a][r_ + 1][c_ + 1] += t * t * ((r_ == c_) - e[r_] * e[c_]) + wp[r_] * wp[c_]
    return D


def ddb1_block_squares(p, Z, D):
    """The block variables' part of the one-centre blocks at their minimum for the pair sums D:
    (Y - I)^2 with Tr Y = zcore (a four-orbital atom, the block function), (zcore - 1)^2 on a
    one-orbital atom."""
    out = []
    for a, z in enumerate(Z):
        zc = element(p, z)[1]
        out.append(block_square(D[a], zc - 4) if element(p, z)[2] else (zc - 1) ** 2)
    return out


def ddb1_functional(p, Z, R, theta, pairs, Y2, wrong=""):
    """The DDb1 functional of the pair and pi variables at the block variables' part Y2 held fixed
    (less its angle and block-variable terms, which no pair value enters): sum over pairs wb0 (h^2 -
    b0)^2, over pairs of two four-orbital atoms wb1 (S - b1)^2 + wb2 (2 |w|^2 - S), S = |w|^2 +
    (w.e)^2, wb2 = 2^-8, b0 and b1 the bond switch and twice the second one of the ob line, wb0 and
    wb1 their weights squared; plus sum over atoms wa tr(D^2), D the pair sums plus Y2, wa of the
    oa line."""
    four = [element(p, z)[2] != 0 for z in Z]
    F = 0.0
    for (j, i), val in pairs.items():
        if val is None:
            continue
        s, w = val
        a0, o0, w0 = p["ob"][frozenset((Z[i], Z[j]))][0:3]
        r = math.dist(R[i], R[j])
        F += w0 * w0 * (s - 1 / (1 + math.exp(a0 * (r - o0)))) ** 2
        if four[i] and four[j]:
            w = w or [0.0] * 3
            e = orbital_vector(unit_vector(R[i], R[j]))[1:]
            ww = sum(x * x for x in w)
            S = ww + (0.0 if wrong == "S without its (w.e)^2 part in the pair term" else
                      sum(x * y for x, y in zip(w, e)) ** 2)
            a1, o1, w1 = p["ob"][frozenset((Z[i], Z[j]))][3:6]
            b1 = 2 / (1 + math.exp(a1 * (r - o1)))
            F += w1 * w1 * (S - b1) ** 2 + 2.0 ** -8 * (2 * ww - S)
    D = ddb1_pair_blocks(p, Z, R, theta, pairs)
    for a in range(len(Z)):
        wa = p["oa"][Z[a]][0]
        y2 = Y2[a]
        if wrong == "the block variables left out":
            y2 = [[0.0] * 4 for _ in range(4)] if four[a] else 0.0
        if not four[a]:
            F += wa * (D[a] + y2) ** 2
            continue
        M = [[D[a][r_][c_] + y2[r_][c_] for c_ in range(4)] for r_ in range(4)]
        F += wa * sum(M[r_][c_] * M[c_][r_] for r_ in range(4) for c_ in range(4))
    return F


def ddb1_pi_gradient(p, Z, R, theta, pairs, pair, wrong=""):
    """The derivative of the functional along each component (w_z, w_x, w_y) of the pi vector of
    the pair, the block variables formed at the state and held fixed: central differences of
    step 1e-3 and 5e-4 joined by Richardson's rule (exact for the functional, of degree 4 in w,
    to its rounding, some 1e-13)."""
    Y2 = ddb1_block_squares(p, Z, ddb1_pair_blocks(p, Z, R, theta, pairs))
    s, w = pairs[pair]
    out = []
    for c in range(3):
        def diff(h):
            vals = []
            for sg in (1, -1):
                moved = dict(pairs)
                moved[pair] = [s, [x + (sg * h if k == c else 0.0) for k, x in enumerate(w)]]
                vals.append(ddb1_functional(p, Z, R, theta, moved, Y2, wrong))
            return (vals[0] - vals[1]) / (2 * h)
        out.append((4 * diff(5e-4) - diff(1e-3)) / 3)
    return out


def ddb1_stationarity(p, Z, R, report):
    """Per listed pair of two four-orbital atoms with a pi vector: the derivatives of the functional
    along its components at the listed state, their bounds (the sum over the listed values that
    enter them, the angles, h^2 and pi vectors of the pairs on the two atoms, of |dg/dv| times half
    the last decimal, 5e-9; a pair not listed as 0 within 2^-24 in h^2 and 2^-12 in each pi
    component), and the derivatives of the wrong answers."""
    four = [element(p, z)[2] != 0 for z in Z]
    theta, pairs = ddb1_listing(p, Z, report)
    out = []
    for (j, i), val in pairs.items():
        if not (four[i] and four[j]) or val is None or not any(val[1]):
            continue
        g = ddb1_pi_gradient(p, Z, R, theta, pairs, (j, i))
        bound = [0.0] * 3

        def add(th, pr, scale, h):
            up = ddb1_pi_gradient(p, Z, R, th, pr, (j, i))
            for c in range(3):
                bound[c] += abs(up[c] - g[c]) / h * scale

        for a in (i, j):
            th = dict(theta)
            th[a] += 1e-6
            add(th, pairs, 5e-9, 1e-6)
        for key, v in pairs.items():
            if j not in key and i not in key:
                continue
            if v is None:
                pr = dict(pairs)
                pr[key] = [1e-6, None]
                add(theta, pr, 2.0 ** -24, 1e-6)
                if four[key[0]] and four[key[1]]:
                    for c in range(3):
                        pr[key] = [0.0, [2.0 ** -12 if k == c else 0.0 for k in range(3)]]
                        add(theta, pr, 1.0, 1.0)
                continue
            for k in range(1 + (3 if v[1] else 0)):
                pr = dict(pairs)
                pr[key] = [v[0] + 1e-6, v[1]] if k == 0 else [v[0], [x + (1e-6 if m == k - 1 else 0.0)
                                                                     for m, x in enumerate(v[1])]]
                add(theta, pr, 5e-9, 1e-6)
        wrongs = {}
        for scale in (1.01, 0.99):
            pr = dict(pairs)
            pr[(j, i)] = [val[0], [scale * x for x in val[1]]]
            wrongs[f"the pi vector scaled by {scale}"] = ddb1_pi_gradient(p, Z, R, theta, pr, (j, i))
        for wrong in ("the block variables left out", "S without its (w.e)^2 part in the pair term"):
            wrongs[wrong] = ddb1_pi_gradient(p, Z, R, theta, pairs, (j, i), wrong)
        out.append(((j, i), g, [1.01 * b + 1e-12 for b in bound], wrongs))
    return out


class Margins:
    """The wrong answers of every term over the molecules: each prints its move with the run and
    its smallest separation over the molecules (move over tolerance) at the end."""

    def __init__(self):
        self.moves = {}

    def add(self, term, wrong, move, tol, case, ratio=None):
        """move: the wrong answer's largest move; ratio, where the term has several values of
        their own tolerances: the largest move over tolerance among them."""
        if move <= 1e-12:
            return
        ratio = move / tol if ratio is None else ratio
        print(f"  nearest wrong answer for {term}, {wrong}: moves it by {move:.3e}, {ratio:.3g} times its"
              f" tolerance" + (f" {tol:.1e}" if tol else ""))
        self.moves.setdefault(term, {}).setdefault(wrong, []).append((ratio, case))

    def report(self):
        """Per term the wrong answer of the smallest separation over the molecules; 1 where a wrong
        answer is inside its tolerance in every molecule it moves (told from the right one nowhere)."""
        failures = 0
        for term, wrongs in self.moves.items():
            for wrong, cases in wrongs.items():
                inside = [c for r, c in cases if r <= 1]
                if len(inside) == len(cases):
                    print(f"{term}: the wrong answer {wrong} is not told from the right one")
                    failures += 1
            weakest = min((min(cases), wrong, sum(1 for r, _ in cases if r <= 1), len(cases))
                          for wrong, cases in wrongs.items())
            (ratio, case), wrong, inside, count = weakest
            print(f"{term}: smallest separation {ratio:.3g} times its tolerance, {wrong} ({case});"
                  f" inside the tolerance in {inside} of {count} molecules")
        return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    here = os.path.abspath(os.path.join(args.decks, "model_energies"))
    failures, largest = 0, {}
    margins = Margins()
    with deck_script.scratch(here, "qvdmref.") as (work, env):
        for label, lib in SETS:
            p = parse_dm(os.path.join(here, lib))
            for name, mol, charge, *field in CASES + (DDB1_CASES if label == "DDb1" else DD1_CASES):
                case = f"{label} {name}"
                Z = [a[0] for a in mol]
                R = [list(a[1:]) for a in mol]
                T, q2 = charge_model(p, Z, R, charge)
                extra = " field=" + " ".join(str(v) for v in field[0]) if field else ""
                deck = [f"$control task=energy theory=dm_1 basis={lib} print=energy{extra} $end", "$molecule",
                        f" units=b cartesian charge={charge}" + (" multiplicity=2" if charge % 2 else "")]
                deck += [" %d %s" % (a[0], " ".join(f"{v:.2f}" for v in a[1:])) for a in mol] + ["$end"]
                report = deck_script.run_in([os.path.abspath(args.binary)], work, env, deck, timeout=60,
                                            required=" E   =")
                got = {k: float(v) for k, v in re.findall(r"^ (E0a|E0v|Ev0|Evm|Eb|Eoa|Eha|Eda|Er) += *(\S+)", report,
                                                          re.M)}
                got.update({"Eoa+": sum(float(v) for v in re.findall(r"^     \+ *(\S+)", report, re.M))})
                total = float(re.search(r"^ E   = *(\S+)", report, re.M).group(1))
                eng = deck_script.energy(report)
                rows = re.findall(r"^ +\d+ +[A-Za-z]+ +(-?\d+\.\d{4}) +(-?\d+\.\d{6}) (.*)$", report, re.M)
                if len(rows) != len(Z):
                    sys.exit(f"{len(rows)} charge rows, not {len(Z)}, in:\n{report[-3000:]}")
                print(f"{case}: " + ", ".join(f"{k} {v:.10f}" for k, v in T.items()))
                checks = [(k, k, got.get(k, math.nan), T[k], TOL_TERM) for k in T]
                checks += [("q", f"q + zcore of atom {a + 1}", float(rows[a][1]), q2[a], TOL_Q) for a in range(len(Z))]
                for wrong in WRONG:
                    Tw, _ = charge_model(p, Z, R, charge, wrong)
                    for k in T:
                        margins.add(k, wrong, abs(Tw[k] - T[k]), TOL_TERM, case)

                # the multipoles formed from the listed state against the listed ones (5 decimals)
                blocks, pairs = listed_state(Z, report, label, p)
                mult = form_multipoles(p, Z, R, blocks, pairs, label)
                err = multipole_rounding(p, Z, R, blocks, pairs, label, mult)
                listed = [[[float(v) for v in part.split()] for part in rows[a][2].split("|")[2::2]]
                          for a in range(len(Z))]
                tol_m = [[[5e-6 + 1.01 * e + 1e-12 for e in el] for el in ea] for ea in err]
                worst = max(((abs(x - y) - t, f"atom {a + 1} order {l + 1} component {c}", x, y, t)
                             for a in range(len(Z)) for l in range(len(mult[a]))
                             for c, (x, y, t) in enumerate(zip(listed[a][l], mult[a][l], tol_m[a][l]))),
                            default=None)
                if worst:
                    checks += [("multipoles", f"multipoles formed from the listed state, the farthest {worst[1]}",
                                worst[2], worst[3], worst[4])]
                wrong_mult = {}
                for wrong in WRONG_M:
                    if wrong == "the one-centre part from the atomic blocks":
                        if label != "dd1":
                            continue
                        mw = form_multipoles(p, Z, R, listed_state(Z, report, label, p, 0)[0], pairs, label)
                    else:
                        mw = form_multipoles(p, Z, R, blocks, pairs, label, wrong)
                    wrong_mult[wrong] = mw
                    # the separation of the wrong multipoles from the right ones: the component
                    # farthest out of its tolerance
                    moved = [(abs(x - y), abs(x - y) / t) for a in range(len(Z)) for l in range(len(mult[a]))
                             for x, y, t in zip(mw[a][l], mult[a][l], tol_m[a][l])]
                    margins.add("multipoles", wrong, max(moved)[0] if moved else 0.0, 0.0, case,
                                max(r for _, r in moved) if moved else 0.0)

                # the dipole -sum q R - sqrt(3) sum m (q and the order-1 multipoles formed here)
                q = [q2[a] - element(p, Z[a])[1] for a in range(len(Z))]

                def dipole(m):
                    return [-sum(q[a] * R[a][c] for a in range(len(Z)))
                            - math.sqrt(3) * sum(m[a][0][(c + 1) % 3] for a in range(len(Z)) if m[a])
                            for c in range(3)]

                mu = dipole(mult)
                got_mu = [float(v) for v in re.search(r"eng> D=(.*)", report).group(1).split()]
                # the dipole prints 9 digits
                tol_d = [math.sqrt(3) * 1.01 * sum(err[a][0][(c + 1) % 3] for a in range(len(Z)) if err[a])
                         + 5e-9 * abs(got_mu[c]) + 1e-12 for c in range(3)]
                checks += [("dipole", f"dipole {'xyz'[c]}", got_mu[c], mu[c], tol_d[c]) for c in range(3)]
                zero = [[[0.0] * len(c) for c in m] for m in mult]
                for wrong, mw in list(wrong_mult.items()) + [("the multipoles left out", zero)]:
                    moved = [abs(x - y) for x, y in zip(dipole(mw), mu)]
                    margins.add("dipole", wrong, max(moved), 0.0, case, max(m / t for m, t in zip(moved, tol_d)))
                if field:
                    F = field[0]
                    Er = sum(a * b for a, b in zip(F, mu))
                    tol_r = sum(abs(a) * t for a, t in zip(F, tol_d)) + 1e-10
                    checks += [("Er", "Er = F . dipole", got.get("Er", math.nan), Er, tol_r)]
                    margins.add("Er", "Er without its multipole part",
                                abs(sum(a * b for a, b in zip(F, dipole(zero))) - Er), tol_r, case)

                # Evm at the multipoles and the charges formed here
                Evm = multipole_energy(p, Z, R, q, mult)
                tol_evm = 1.01 * evm_bound(p, Z, R, q, mult, err) + 1e-10
                checks += [("Evm", "Evm from the multipoles and the charges formed here", got["Evm"], Evm, tol_evm)]
                for wrong in WRONG_EVM:
                    margins.add("Evm", wrong, abs(multipole_energy(p, Z, R, q, mult, wrong) - Evm), tol_evm, case)
                for wrong, mw in wrong_mult.items():
                    margins.add("Evm", wrong, abs(multipole_energy(p, Z, R, q, mw) - Evm), tol_evm, case)

                if label == "dd1":
                    # the listed pair values against the map's pair update at the listed state
                    listed_d, formed_d, bound_d, wrong_d = dd1_fixed_point(p, Z, R, report, pairs)
                    values = [(k, v) for k in formed_d for v in range(len(formed_d[k]))]
                    far = max(values, key=lambda kv: abs(formed_d[kv[0]][kv[1]] - listed_d[kv[0]][kv[1]])
                              - 1.01 * bound_d[kv[0]][kv[1]])
                    (fj, fi), fv = far
                    checks += [("fixed point", f"value {fv} of the pair {fj + 1}-{fi + 1} (of {len(values)} values) of"
                                f" the map at the listed state", listed_d[far[0]][fv], formed_d[far[0]][fv],
                                1.01 * bound_d[far[0]][fv])]
                    for wrong, Tw in wrong_d.items():
                        moved = [(abs(Tw[k][v] - formed_d[k][v]), abs(Tw[k][v] - formed_d[k][v]) / (1.01 * bound_d[k][v]))
                                 for k, v in values]
                        margins.add("fixed point", wrong, max(moved)[0], 0.0, case, max(r for _, r in moved))
                    res, bound_a, wrong_a = atomic_check(p, Z, R, report, pairs)
                    if res:
                        k = max(range(len(res)), key=lambda k: abs(res[k]) - 1.01 * bound_a[k] - 1e-12)
                        checks += [("atomic stage", f"residual {k} (of {len(res)}) of the atomic blocks and angles at"
                                    f" the listed state", res[k], 0.0, 1.01 * bound_a[k] + 1e-12)]
                        for wrong, rw in wrong_a.items():
                            moved = [(abs(x - y), abs(x - y) / (1.01 * t + 1e-12)) for x, y, t in zip(rw, res, bound_a)]
                            margins.add("atomic stage", wrong, max(moved)[0], 0.0, case, max(r for _, r in moved))

                Eb = bond_energy(p, Z, R, report, label)
                checks += [("Eb", "Eb from the printed pair state", got["Eb"], Eb, TOL_EB)]
                for wrong in ("the pair coefficient's sign flipped", "the bond function the identity",
                              "the second coefficient set left out", "S without its (w.e)^2 part"):
                    margins.add("Eb", wrong, abs(bond_energy(p, Z, R, report, label, wrong) - Eb), TOL_EB, case)
                if label == "DDb1":
                    for pair, listed_pi, formed in pi_vectors(Z, R, report, p):
                        checks += [("pi vector", f"pi vector of the pair {pair}: {what}", a, b, TOL_PI)
                                   for what, a, b in zip(("S", "|w|", "|w.e|"), listed_pi, formed)]
                    # the functional stationary along the listed pi vectors
                    for (pj, pi_), g, tol_g, wrongs in ddb1_stationarity(p, Z, R, report):
                        checks += [("stationarity", f"derivative of the functional along w_{'zxy'[c]} of the pair"
                                    f" {pj + 1}-{pi_ + 1} at the listed state", g[c], 0.0, tol_g[c]) for c in range(3)]
                        for wrong, gw in wrongs.items():
                            moved = [abs(x - y) for x, y in zip(gw, g)]
                            margins.add("stationarity", wrong, max(moved), 0.0, case,
                                        max(m / t for m, t in zip(moved, tol_g)))
                if label == "dd1":
                    d_all, hidden, D_all, phi_all = dd1_listed(p, Z, report, pairs)
                    Eda = eda_dd1(p, Z, R, d_all, D_all, phi_all)
                    tol_eda = 1.01 * eda_bound(p, Z, R, d_all, hidden, D_all, phi_all) + 1e-10
                    checks += [("Eda", "Eda from the listed pair values, angles and density blocks", got["Eda"], Eda,
                                tol_eda)]
                    for wrong in ("Eda without the pair sums", "Eda's shift with the other sign"):
                        margins.add("Eda", wrong, abs(eda_dd1(p, Z, R, d_all, D_all, phi_all, wrong) - Eda), tol_eda,
                                    case)
                Eha = one_centre_energy(p, Z, report, label)
                checks += [("Eha", "Eha from the printed one-centre blocks", got["Eha"], Eha, TOL_EHA)]
                margins.add("Eha", "Eha's sign flipped", 2 * abs(Eha), TOL_EHA, case)
                checks += [("sum", "sum of the printed terms", total, sum(got.values()), TOL_SUM),
                           ("energy", "energy", eng, total, TOL_ENG)]
                for term, what, a, b, tol in checks:
                    ok = abs(a - b) <= tol
                    failures += 0 if ok else 1
                    largest[term] = max(largest.get(term, 0.0), abs(a - b))
                    print(f"  {what} {a:.10f}, reference {b:.10f}, difference {a - b:.2e} (tolerance {tol:.1e})"
                          f" {'ok' if ok else 'FAIL'}")
    print("largest differences: " + ", ".join(f"{k} {v:.2e}" for k, v in largest.items()))
    failures += margins.report()
    print("DM reference: " + ("all hold" if not failures else f"{failures} FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
