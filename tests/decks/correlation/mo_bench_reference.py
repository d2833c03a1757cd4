#!/usr/bin/env python3
# deck test: deck.mo_bench_reference timeout=120 site -- --binary {binary} --data {source}/data
"""The MO-bench roots that no peer prints, against values formed here from the methods'
definitions in the space of all determinants of the same Sz (water A in STO-3G: 441, its
doublet cation 735; LiH in STO-3G: 225; HeH+ in 6-31G, one occupied orbital, so no triples
or quadruples: 16), with the Slater-Condon rules over the SCF orbitals' integrals of
mo_bench_reference_integrals.txt (the peer's SCF, equal to this program's to 1e-11 Eh).
Nothing here contracts amplitude arrays as the bench's kernels do: every term is a projection
of H on determinants, so a wrong factor or sign in a kernel that all spin forms share shows
here, and in HeH+ the products of the singles with the ground state's doubles must cancel
against their exclusion-principle terms exactly. E0 is the SCF determinant's energy, Delta_q
a determinant's sum of orbital-energy differences, psi1 = sum_D |D> <D|H|0> / (-Delta_D).

- CIS2 (R_CIS2, and the E2: pass of R_CIS3, R_CIS3_N8 and S_CIS3): the two terms of
  Head-Gordon et al.'s CIS(D) (Chem. Phys. Lett. 219, 21 (1994)), the doubles reached from the
  singles and the triples of the singles on the MP1 wave function ("V T2 c"), made a symmetric
  second-order matrix over P = {reference, singles} with the doubles' Moller-Plesset
  denominators free of the state energy; no publication fixes that matrix (its reference row
  and its symmetrisation), so this is the form the method's description gives:
      Heff = P(H - E0)P + P H D (-Delta_D)^-1 D H P + 1/2 (M + M^T) on the singles,
  M(S', S) = <S'| H a+_a a_i |psi1>; the singlet roots (restricted), all roots (spin orbitals).
- CIS2DT (R_CIS2DT): second order on the lowest singlet CIS state c with its excitation
  energy w in every denominator, E2 = sum_q <q|H|c>^2 / (w - Delta_q) over the doubles and
  the triples q (printed apart: doubles + triples).
- CIDD (S_CIDD): the minimum of <Psi|H|Psi>/<Psi|Psi> over the doubles amplitudes t of
  Psi = (1 + T + T^2/2)|0>, T = sum t_k C_k, C_k|0> the double determinant k; and its CID
  stage, the lowest root of H over {0, D}.
- PT4SDQ_V (R_PT4SDQ_V): Rayleigh-Schrodinger perturbation theory to fourth order on
  H0 = the occupied Fock energies and the eigenvalues ev of h + 2J (the printed "ev:") in the
  virtual space, V = H - H0: E(2) = <0|V|psi1>, E(3) = <psi1|V - E1|psi1>, E(4) =
  sum_q |<q|(V - E1)|psi1>|^2 / (E0 - E0_q) over the singles (E(4)1), doubles (E(4)2) and
  quadruples (E(4)4), the triples left out, and E(4)r = -E(2) <psi1|psi1>.
- U_CISM (and U_CIS before it): the lowest roots of H - E(UHF) over the single determinants
  of the cation's UHF, spin-conserving and alpha-to-beta spin-flip.
- CIS3 (R_CIS3, R_CIS3_N8, S_CIS3): no published CIS(3) fixes the program's third order, so
  its roots are checked against the form its description gives, evaluated on determinants:
  CIS2's matrix plus <u1(P')| V - E1 |u1(P)>, V - E1 = H - E0 - Delta_q, where u1 of a P-space
  vector is its first-order doubles (-Delta_D)^-1 D H P together with, for a single, the
  triples a+_a a_i |psi1> (no renormalisation terms); the second-order pass (E2:) is CIS2.

For each comparison the script prints the largest difference seen and the smallest change
that the nearest wrong form (one term's sign flipped, a factor changed or a term dropped)
would make; each tolerance is at the printing's last digits, far below the latter.

Usage: mo_bench_reference.py --binary PATH --data DIR
"""
import argparse
import itertools
import os
import re
import sys

import numpy as np

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

INTEGRALS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mo_bench_reference_integrals.txt")
TOL = 2e-8   # the roots print 8 decimals
TOL_CORE = 2e-7   # roots above 10 Eh print one decimal fewer


def read_integrals(path):
    """{name: (n, nocc, enuc, escf, h, g)} for a closed shell, (n, na, nb, enuc, escf, ha, hb, gaa, gab,
    gbb) for an unrestricted one; g[p,q,r,s] = (pq|rs)."""
    systems, order, arrays = {}, {"rhf": ("h", "g"), "uhf": ("ha", "hb", "gaa", "gab", "gbb")}, None
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("#"):
                continue
            if w[0] == "system":
                n = int(w[3])
                arrays = {}
                systems[w[1]] = (w[2], [n] + [int(x) for x in w[4:-2]] + [float(w[-2]), float(w[-1])], arrays)
                continue
            if len(w) == 1:
                kind = w[0]
                arr = arrays[kind] = np.zeros((n, n) if kind.startswith("h") else (n, n, n, n))
                continue
            v = float(w[-1])
            idx = [int(x) for x in w[:-1]]
            if len(idx) == 2:
                arr[idx[0], idx[1]] = arr[idx[1], idx[0]] = v
                continue
            p, q, r, s = idx
            for i, j in ((p, q), (q, p)):
                for k, l in ((r, s), (s, r)):
                    arr[i, j, k, l] = v
                    if kind != "gab":
                        arr[k, l, i, j] = v
    return {name: tuple(head) + tuple(arrays[k] for k in order[kind]) for name, (kind, head, arrays) in systems.items()}


class Spin:
    """Spin orbitals 0..n-1 alpha, n..2n-1 beta: core integrals h1 and <PQ||RS> from spatial (pq|rs) blocks."""

    def __init__(self, ha, hb, gaa, gab, gbb):
        n = ha.shape[0]
        m = 2 * n
        self.n = n
        self.h1 = np.zeros((m, m))
        self.h1[:n, :n] = ha
        self.h1[n:, n:] = hb
        # <PQ|RS> = (PR|QS)
        chem = np.zeros((m, m, m, m))
        a, b = slice(0, n), slice(n, m)
        chem[a, a, a, a] = gaa
        chem[b, b, b, b] = gbb
        chem[a, a, b, b] = gab
        chem[b, b, a, a] = gab.transpose(2, 3, 0, 1)
        phys = chem.transpose(0, 2, 1, 3)
        self.v = phys - phys.transpose(0, 1, 3, 2)


def occ(det):
    """The spin orbitals a determinant (bit string) holds, ascending."""
    return [p for p in range(det.bit_length()) if det >> p & 1]


def apply(det, ann, cre):
    """a+_cre[-1] ... a+_cre[0] a_ann[-1] ... a_ann[0] |det> as (det', sign), or None."""
    s = 1
    for p in ann:
        if not det >> p & 1:
            return None
        if bin(det & ((1 << p) - 1)).count("1") & 1:
            s = -s
        det ^= 1 << p
    for p in cre:
        if det >> p & 1:
            return None
        if bin(det & ((1 << p) - 1)).count("1") & 1:
            s = -s
        det |= 1 << p
    return det, s


def element(sp, a, b):
    """<a|H|b> (electronic) by the Slater-Condon rules."""
    d = a ^ b
    nd = bin(d).count("1")
    if nd == 0:
        o = occ(b)
        return sum(sp.h1[p, p] for p in o) + 0.5 * sum(sp.v[p, q, p, q] for p in o for q in o)
    if nd == 2:
        m = (b & d).bit_length() - 1
        p = (a & d).bit_length() - 1
        s = apply(b, [m], [p])[1]
        o = occ(b)
        return s * (sp.h1[p, m] + sum(sp.v[p, q, m, q] for q in o if q != m))
    if nd == 4:
        m, n = occ(b & d)
        p, q = occ(a & d)
        s = apply(b, [m, n], [q, p])[1]
        return s * sp.v[p, q, m, n]
    return 0.0


def matrix(sp, rows, cols=None):
    """H between two lists of determinants (rows with themselves when cols is None)."""
    sym = cols is None
    cols = rows if sym else cols
    H = np.zeros((len(rows), len(cols)))
    for i, a in enumerate(rows):
        for j, b in enumerate(cols):
            if sym and j > i:
                break
            if bin(a ^ b).count("1") <= 4:
                H[i, j] = element(sp, a, b)
                if sym:
                    H[j, i] = H[i, j]
    return H


def determinants(n, na, nb):
    """Every determinant of na alpha and nb beta electrons as a bit string, the lowest first."""
    return [sum(1 << p for p in al + be) for al in itertools.combinations(range(n), na)
            for be in itertools.combinations(range(n, 2 * n), nb)]


class Determinants:
    """The determinants of the reference's Sz, H over them, and each one's excitation level and
    orbital-energy difference from the reference (the lowest determinant)."""

    def __init__(self, sp, na, nb, ref=None):
        self.sp = sp
        n = sp.n
        self.dets = determinants(n, na, nb)
        self.index = {d: k for k, d in enumerate(self.dets)}
        self.ref = self.dets[0] if ref is None else ref
        self.H = matrix(sp, self.dets)
        self.e0 = self.H[self.index[self.ref], self.index[self.ref]]
        o = occ(self.ref)
        self.F = sp.h1 + sum(sp.v[:, i, :, i] for i in o)
        self.eps = np.diag(self.F).copy()
        self.level = np.array([bin(d & ~self.ref).count("1") for d in self.dets])
        self.delta = np.array([sum(self.eps[p] for p in occ(d)) - sum(self.eps[p] for p in o) for d in self.dets])

    def where(self, level):
        return np.nonzero(self.level == level)[0]

    def excitation(self, ann, cre):
        """Rows, columns and signs of the operator a+ (cre) a (ann), normalised so that it takes
        the reference to its determinant with sign +1."""
        t = apply(self.ref, ann, cre)
        phase = t[1]
        src, dst, sgn = [], [], []
        for k, d in enumerate(self.dets):
            r = apply(d, ann, cre)
            if r is not None and r[0] in self.index:
                src.append(k)
                dst.append(self.index[r[0]])
                sgn.append(r[1] * phase)
        return np.array(src, dtype=int), np.array(dst, dtype=int), np.array(sgn, dtype=float), self.index[t[0]]


def roots_of(report, label, which=-1):
    """The numbers of the line after the line "label" (the last such line, or which)."""
    blocks = re.findall(r"^%s\n(.*)$" % re.escape(label), report, re.M)
    return [float(v) for v in blocks[which].split()]


def compare(name, molecule, got, ref, wrong, failures, table, tol=TOL):
    """got and ref (equal lists); wrong: {form: values} of the nearest wrong forms."""
    got, ref = np.asarray(got, float), np.asarray(ref, float)
    if got.shape != ref.shape:
        got = np.full(ref.shape, np.inf)
    tol = np.where(np.abs(ref) > 10, TOL_CORE, tol)
    diff = np.abs(got - ref)
    near = min((np.max(np.abs(np.asarray(v, float) - ref)), k) for k, v in wrong.items())
    ok = got.shape == ref.shape and bool(np.all(diff <= tol))
    print(f"{name}: {molecule}: largest difference {np.max(diff):.1e}; nearest wrong ({near[1]}) {near[0]:.1e}"
          + ("" if ok else f"  FAILED: program {got.tolist()} reference {ref.tolist()}"))
    failures.append(0 if ok else 1)
    table.append((name, molecule, np.max(diff), near))


def singlet_singles(W, n, no):
    """Columns (over W's determinants) of the singlet singles (a+_ia a_ia + a+_ib a_ib)|0>/sqrt 2, i -> a
    at column a + Nv i."""
    nv = n - no
    X = np.zeros((len(W.dets), no * nv))
    for i, a in itertools.product(range(no), range(nv)):
        for shift in (0, n):
            det, sign = apply(W.ref, [i + shift], [no + a + shift])
            X[W.index[det], a + nv * i] += sign / np.sqrt(2)
    return X


def cis2_matrix(W, product=0.5, fold=1.0, coupling=1.0, unlinked=False):
    """Heff over [reference] + singles (W's order); product and fold scale the two second-order
    terms (1/2 and 1 in the definition)."""
    S, D = W.where(1), W.where(2)
    Hc = W.H - W.e0 * np.eye(len(W.dets))
    P = np.concatenate([[0], S])
    HDP = Hc[np.ix_(D, P)]
    Heff = Hc[np.ix_(P, P)] + fold * HDP.T @ (HDP / (-W.delta[D])[:, None])
    psi1 = np.zeros(len(W.dets))
    psi1[D] = Hc[D, 0] / (-W.delta[D])
    M = np.zeros((len(S), len(S)))
    for c, s in enumerate(S):
        a = (W.dets[s] & ~W.ref).bit_length() - 1
        i = (W.ref & ~W.dets[s]).bit_length() - 1
        src, dst, sign, _ = W.excitation([i], [a])
        chi = np.zeros(len(W.dets))
        np.add.at(chi, dst, sign * psi1[src])
        M[:, c] = Hc[S, :] @ chi
    if unlinked:   # the product term's disconnected part alone, E(MP2) on the singles
        M = (Hc[0, D] @ psi1[D]) * np.eye(len(S))
    Heff[1:, 1:] += product * (M + M.T)
    Heff[0, 1:] *= coupling
    Heff[1:, 0] *= coupling
    return Heff


def cis3_matrix(W, third=1.0, dt=1.0, tt=1.0):
    """CIS2's matrix plus <u1(P')| V - E1 |u1(P)>, V - E1 = H - E0 - Delta_q (Moller-Plesset) on
    the determinants q: u1, the first-order part of each P-space vector, is the doubles
    (-Delta_D)^-1 D H P and, for a single S = a+_a a_i |0>, the triples a+_a a_i |psi1>; dt and tt
    scale the doubles-triples and the triples-triples parts, third the whole term."""
    S, D = W.where(1), W.where(2)
    N = len(W.dets)
    Hc = W.H - W.e0 * np.eye(N)
    V = Hc - np.diag(W.delta)
    psi1 = np.zeros(N)
    psi1[D] = Hc[D, 0] / (-W.delta[D])
    Ud, Ut = np.zeros((N, 1 + len(S))), np.zeros((N, 1 + len(S)))
    Ud[:, 0] = psi1
    for c, s in enumerate(S):
        a = (W.dets[s] & ~W.ref).bit_length() - 1
        i = (W.ref & ~W.dets[s]).bit_length() - 1
        src, dst, sign, _ = W.excitation([i], [a])
        np.add.at(Ut[:, c + 1], dst, sign * psi1[src])
        Ud[D, c + 1] = Hc[D, s] / (-W.delta[D])
    dt_part = Ud.T @ V @ Ut
    return cis2_matrix(W) + third * (Ud.T @ V @ Ud + dt * (dt_part + dt_part.T) + tt * Ut.T @ V @ Ut)


def singlets(W, n, no, H):
    """The roots of the matrix H over [reference] + singles in the singlet space."""
    X = np.zeros((1 + len(W.where(1)), 1 + no * (n - no)))
    X[0, 0] = 1
    X[1:, 1:] = singlet_singles(W, n, no)[W.where(1)]
    H = X.T @ H @ X
    return np.linalg.eigvalsh((H + H.T) / 2)


def cis2_singlets(W, n, no, **form):
    return singlets(W, n, no, cis2_matrix(W, **form))


def cis2dt(W, n, no, triples=1.0, doubles=1.0, shift=True, exclusion=False):
    """w, E2 over the doubles, E2 over the triples of the lowest singlet CIS state; exclusion adds
    the products of c with the ground state's doubles that share an orbital with the single
    (the terms the exclusion principle removes)."""
    S, D, T = W.where(1), W.where(2), W.where(3)
    Hc = W.H - W.e0 * np.eye(len(W.dets))
    X = singlet_singles(W, n, no)[S]
    w, u = np.linalg.eigh(X.T @ Hc[np.ix_(S, S)] @ X)
    c = np.zeros(len(W.dets))
    c[S] = X @ u[:, 0]
    sigma = Hc @ c
    e = w[0] if shift else 0.0
    e2t = np.sum(sigma[T] ** 2 / (e - W.delta[T]))
    if exclusion:
        for s in S:
            e2t += sum(c[s] ** 2 * Hc[d, 0] ** 2 / (e - W.delta[s] - W.delta[d])
                       for d in D if W.dets[d] & ~W.ref & W.dets[s] or ~W.dets[d] & W.ref & ~W.dets[s] & W.ref)
    return w[0], doubles * np.sum(sigma[D] ** 2 / (e - W.delta[D])), triples * e2t


def cidd(W, quadruples=0.5, steps=400):
    """The minimum of the Rayleigh quotient of (1 + T + quadruples T^2)|0> over T (0: CID)."""
    D = W.where(2)
    N = len(W.dets)
    Hc = W.H - W.e0 * np.eye(N)
    ops = []
    for d in D:
        a, b = occ(W.dets[d] & ~W.ref)
        i, j = occ(W.ref & ~W.dets[d])
        ops.append(W.excitation([i, j], [a, b]))

    def act(t, v):
        out = np.zeros(N)
        for tk, (src, dst, sign, _) in zip(t, ops):
            np.add.at(out, dst, tk * sign * v[src])
        return out

    ref = np.zeros(N)
    ref[0] = 1
    t = np.zeros(len(D))
    for _ in range(steps):
        Tr = act(t, ref)
        psi = ref + Tr + quadruples * act(t, Tr)
        E = psi @ Hc @ psi / (psi @ psi)
        r = Hc @ psi - E * psi
        base = ref + 2 * quadruples * Tr   # d psi / d t_k = C_k base
        grad = np.array([np.dot(sign * base[src], r[dst]) for src, dst, sign, _ in ops])
        if np.max(np.abs(grad)) < 1e-11:
            return E
        t -= grad / (W.delta[D] - E)
    sys.exit("the CIDD reference did not converge")


def pt4sdq_v(n, no, h, g, include_triples=False, fock_h0=False):
    """E(2), E(3), E(4)1, E(4)2, E(4)4, E(4)r, E(c) and ev."""
    J = 2 * np.einsum("pqii->pq", g[:, :, :no, :no])
    ev, U = np.linalg.eigh((h + J)[no:, no:])
    C = np.eye(n)
    C[no:, no:] = U
    h2 = C.T @ h @ C
    g2 = np.einsum("pqrs,pa,qb,rc,sd->abcd", g, C, C, C, C)
    W = Determinants(Spin(h2, h2, g2, g2, g2), no, no)
    virt = np.diag(W.F)[no:n] if fock_h0 else ev
    e = np.concatenate([W.eps[:no], virt, W.eps[n:n + no], virt])
    E0 = np.array([sum(e[p] for p in occ(d)) for d in W.dets])
    V = W.H - np.diag(E0)
    den = E0[0] - E0
    den[0] = np.inf
    psi1 = V[:, 0] / den
    E1 = V[0, 0]
    E2 = V[0] @ psi1
    E3 = psi1 @ V @ psi1 - E1 * (psi1 @ psi1)
    w = V @ psi1 - E1 * psi1
    by_level = {L: np.sum(w[W.where(L)] ** 2 / den[W.where(L)]) for L in (1, 2, 3, 4)}
    E4r = -E2 * (psi1 @ psi1)
    E4 = by_level[1] + by_level[2] + by_level[4] + E4r + (by_level[3] if include_triples else 0.0)
    return [E2, E3, by_level[1], by_level[2], by_level[4], E4r, E2 + E3 + E4], ev


def unrestricted_cis(n, na, nb, ha, hb, gaa, gab, gbb, count, flip, exchange=1.0):
    """The lowest count roots of H - E(UHF) over the spin-conserving singles, or the alpha-to-beta
    spin flips; exchange scales the two-electron term of the matrix."""
    sp = Spin(ha, hb, gaa, gab, gbb)
    ref = sum(1 << p for p in list(range(na)) + list(range(n, n + nb)))
    e0 = element(sp, ref, ref)
    if flip:
        pairs = [(i, a) for i in range(na) for a in range(n + nb, 2 * n)]
    else:
        pairs = [(i, a) for i in occ(ref) for a in range(2 * n) if not ref >> a & 1 and (i < n) == (a < n)]
    dets, phase = zip(*[apply(ref, [i], [a]) for i, a in pairs])
    H = np.outer(phase, phase) * (matrix(sp, list(dets)) - e0 * np.eye(len(dets)))
    F = sp.h1 + sum(sp.v[:, k, :, k] for k in occ(ref))
    one = np.array([[(F[a, b] if i == j else 0.0) - (F[j, i] if a == b else 0.0)
                     for j, b in pairs] for i, a in pairs])
    # the diagonal of `one` is the orbital energy difference; the rest of H is two-electron
    H = one + exchange * (H - one)
    return np.linalg.eigvalsh(H)[:count]




# name: (basis set, charge, atoms (Z, x, y, z in bohr)); the integrals' file holds the same cases.
MOLECULES = {
    "water": ("STO-3G", 0, ((8, 0.0, -0.143225816552, 0.0), (1, 1.638036840407, 1.136548822547, 0.0),
                            (1, -1.638036840407, 1.136548822547, 0.0))),
    "lih": ("STO-3G", 0, ((3, 0.0, 0.0, 0.0), (1, 0.0, 0.0, 3.015))),
    "heh": ("6-31G", 1, ((2, 0.0, 0.0, 0.0), (1, 0.0, 0.0, 1.4632))),
}
LABEL = {"water": "water STO-3G", "lih": "LiH STO-3G", "heh": "HeH+ 6-31G (one occupied orbital)"}


def deck(name, theory, state="", scf="", multiplicity=1):
    basis, charge, atoms = MOLECULES[name]
    lines = [f"{name}: {theory}", f"$control task=energy theory={theory} {state} basis=basis.lib $end", "$molecule",
             f" units=b cartesian charge={charge + (1 if multiplicity == 2 else 0)} multiplicity={multiplicity}",
             f" set = {basis}"]
    lines += [" %d %.12f %.12f %.12f" % a for a in atoms]
    return "\n".join(lines + ["$end", f"$scf convergence=1e-10 core=0 {scf} $end", ""])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    args = ap.parse_args()
    binary = [os.path.abspath(args.binary)]
    systems = read_integrals(INTEGRALS)
    failures, table = [], []
    with deck_script.scratch(args.data, "qvmoref.") as (work, env):
        def report(text):
            return deck_script.run_in(binary, work, env, text, timeout=120, required="eng> E=")

        for name in MOLECULES:
            n, no, _, escf, h, g = systems[name]
            W = Determinants(Spin(h, h, g, g, g), no, no)
            label = LABEL[name]
            one = no == 1   # no triples nor quadruples: the exclusion principle's limit

            # CIS2: the restricted roots and the second-order pass of the three CIS3 drivers.
            cis2 = cis2_singlets(W, n, no)
            wrong = {"product term's disconnected part alone": cis2_singlets(W, n, no, unlinked=True),
                     "reference-singles coupling left out": cis2_singlets(W, n, no, coupling=0.0)}
            if not one:
                wrong.update({"product term's sign": cis2_singlets(W, n, no, product=-0.5),
                              "folded doubles' sign": cis2_singlets(W, n, no, fold=-1.0)})
            compare("R_CIS2 roots", label, roots_of(report(deck(name, "R_CIS2", "state=1")), "E:"), cis2, wrong,
                    failures, table)
            cis3 = singlets(W, n, no, cis3_matrix(W))
            wrong3 = {"third-order term's sign": singlets(W, n, no, cis3_matrix(W, third=-1.0))}
            if not one:
                wrong3["doubles-triples terms' sign"] = singlets(W, n, no, cis3_matrix(W, dt=-1.0))
                wrong3["triples-triples term left out"] = singlets(W, n, no, cis3_matrix(W, tt=0.0))
            for word in ("R_CIS3", "R_CIS3_N8"):
                text = report(deck(name, word, "state=1"))
                compare(word + " E2: pass", label, roots_of(text, "E2:"), cis2, wrong, failures, table)
                compare(word + " roots", label, roots_of(text, "E:"), cis3, wrong3, failures, table)
            # Spin orbitals: every root of the Sz = 0 matrix; each triplet's two other
            # components are the same numbers, so the printed list is matched value by value.
            text = report(deck(name, "S_CIS3", "state=1"))
            for key, full in (("E2:", {"": cis2_matrix(W), "product term's disconnected part alone":
                                       cis2_matrix(W, unlinked=True),
                                       "reference-singles coupling left out": cis2_matrix(W, coupling=0.0)}),
                              ("E:", {"": cis3_matrix(W), "third-order term's sign": cis3_matrix(W, third=-1.0),
                                      "doubles-triples terms' sign": None if one else cis3_matrix(W, dt=-1.0)})):
                full = {k: np.linalg.eigvalsh(v) for k, v in full.items() if v is not None}
                got = roots_of(text, key)
                pick = {k: [v[np.argmin(np.abs(full[""] - x))] for x in got] for k, v in full.items()}
                covered = all(np.min(np.abs(np.asarray(got) - y)) < 1e-6 for y in full[""])
                compare("S_CIS3 " + ("E2: pass" if key == "E2:" else "roots"), label, got,
                        pick.pop("") if covered else [np.inf] * len(got), pick, failures, table)

            # CIS2DT: the lowest singlet.
            w, e2d, e2t = cis2dt(W, n, no)
            text = report(deck(name, "R_CIS2DT", "state=1"))
            m = re.search(r"E1= *(\S+), E2= *(\S+)\+ *(\S+)= *(\S+)", text)
            got = [float(x) for x in m.groups()] + [deck_script.energy(text)]
            ref = [w, e2d, e2t, e2d + e2t, escf + w + e2d + e2t]
            alt = {"exclusion-violating triples kept": cis2dt(W, n, no, exclusion=True),
                   "doubles' sign": cis2dt(W, n, no, doubles=-1.0),
                   "no w in the denominators": cis2dt(W, n, no, shift=False)}
            if not one:
                alt["triples' sign"] = cis2dt(W, n, no, triples=-1.0)
            wrong = {k: [a, b, c, b + c, escf + a + b + c] for k, (a, b, c) in alt.items()}
            compare("R_CIS2DT w, E2d, E2t, E2, E", label, got, ref, wrong, failures, table)

            # CIDD and its CID stage, which the program stops at a residual of 1e-6 (so 1e-9 there).
            if not one:
                text = report(deck(name, "S_CIDD"))
                loop = [float(x) for x in re.findall(r"^ E= *(\S+), T=", text, re.M)]
                stage = re.search(r" E= *(\S+), T= *\S+, G= *0\.000000\d+\n E= ", text)
                cid, e = cidd(W, 0.0), cidd(W)
                compare("S_CIDD CID stage", label, [float(stage.group(1))], [cid], {"CIDD": [e]}, failures, table,
                        tol=1e-9)
                compare("S_CIDD", label, [loop[-1]], [e],
                        {"quadruples T^2": [cidd(W, 1.0)], "quadruples -T^2/2": [cidd(W, -0.5)],
                         "no quadruples (CID)": [cid]}, failures, table)

            # PT4SDQ_V: the main run's terms (the bench's difference checks print more blocks after it).
            text = report(deck(name, "R_PT4SDQ_V"))
            keys = ["E(2) ", "E(3) ", "E(4)1", "E(4)2", "E(4)4", "E(4)r", "E(c) "]
            got = [float(re.search(r" %s= *(\S+)" % re.escape(k), text).group(1)) for k in keys]
            ref, ev = pt4sdq_v(n, no, h, g)
            compare("R_PT4SDQ_V ev", label, roots_of(text, "ev:", 0), ev, {"ev of the Fock matrix": np.diag(W.F)[no:n]},
                    failures, table)
            flip = list(ref)
            flip[6] = ref[6] - 2 * ref[5]
            wrong = {"E(4)r's sign": flip, "Fock H0 (MP4(SDQ))": pt4sdq_v(n, no, h, g, fock_h0=True)[0]}
            if not one:
                wrong["triples taken in"] = pt4sdq_v(n, no, h, g, include_triples=True)[0]
            compare("R_PT4SDQ_V E(2) ... E(c)", label, got, ref, wrong, failures, table)

        # U_CIS and U_CISM of the water cation, and of water itself, whose spin flips are the
        # triplets' third components: the spin-conserving list holds each triplet root once more.
        n, no, _, _, h, g = systems["water"]
        for label, multiplicity, un in (("water cation STO-3G, UHF", 2, systems["water_cation"]),
                                        ("water STO-3G, closed shell", 1, (n, no, no, 0, 0, h, h, g, g, g))):
            text = report(deck("water", "U_CISM", "state=1 3", "restrict=0", multiplicity=multiplicity))
            blocks = re.findall(r" E\(CIS\):\n((?: +[-0-9.]+\n)+)", text)
            for word, got, flip in zip(("U_CIS roots", "U_CISM roots"),
                                       ([float(x) for x in b.split()] for b in blocks), (False, True)):
                ref = unrestricted_cis(*un[:3], *un[5:], len(got), flip)
                wrong = {"two-electron term's sign": unrestricted_cis(*un[:3], *un[5:], len(got), flip, exchange=-1.0),
                         "two-electron term halved": unrestricted_cis(*un[:3], *un[5:], len(got), flip, exchange=0.5)}
                if multiplicity == 1 and flip:
                    W = Determinants(Spin(h, h, g, g, g), no, no)
                    X = singlet_singles(W, n, no)[W.where(1)]
                    A = X.T @ (W.H - W.e0 * np.eye(len(W.dets)))[np.ix_(W.where(1), W.where(1))] @ X
                    wrong["the singlet roots"] = np.linalg.eigvalsh(A)[:len(got)]
                compare(word, label, got, ref, wrong, failures, table)

    print("\nroot | molecule | largest difference | nearest wrong answer")
    for word, molecule, diff, (near, form) in table:
        print(f"{word} | {molecule} | {diff:.1e} | {near:.1e} ({form})")
    sys.exit(1 if any(failures) else 0)


if __name__ == "__main__":
    main()
