#!/usr/bin/env python3
"""The open-shell singlet Kohn-Sham energy 2 E[M] - E[T] of the fitted-density model, from psi4's parts.

psi4 (the Debian package, 1.3.2) gives the integrals, the grid, the fit-basis values on it and the
PBE forms (libxc); the model and its orbital optimisation are written here: each spin density is
fitted in cc-pVDZ-JKFIT with the Coulomb metric (exact inverse), the Coulomb energy is
1/2 b . A^-1 b, exchange-correlation is integrated from the fitted spin densities without any
small-density damping, M has alpha core + a and beta core + b, T alpha core + a + b and beta core.
The orbitals start from psi4's DF-RKS PBE orbitals (a the HOMO, b the LUMO) and are optimised by a
preconditioned BFGS in the non-redundant rotations until the largest gradient is below 1e-5
(the lowest curvature there is 0.14, so the energy is then within 1e-9 of that minimum, a local
one: from these starts it stops about 1e-4 above the program's solution, which is lower in this
evaluation too).
"--orbitals REPORT" evaluates instead E, E[M] and E[T] at the orbitals a run of this program printed
("$control save=." of the deck: the "ce>$ca" group; its functions are in psi4's order, which the
overlap they imply confirms); "--damping" then applies the program's small-density damping with
its default thresholds (below), a part of the model's definition.
"--triplet" gives instead the UKS triplet of the same model (separate alpha and beta orbitals,
diagonalisation with DIIS), a check of the spin-polarised fitted functional alone.

The molecule is that of the deck dft/osdft_water (bohr).

Usage: python3 tools/reference/psi4_osdft.py [--radial 150] [--spherical 590] [--triplet]
       [--orbitals REPORT [--damping]]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

try:
    import psi4
except ImportError:
    # the Debian psi4 keeps its module off the interpreter's path; psi4 itself says where
    text = subprocess.run(["psi4", "--psiapi-path"], capture_output=True, text=True, check=True).stdout
    for line in text.splitlines():
        if line.startswith("export PYTHONPATH="):
            sys.path[1:1] = [p for p in line.split("=", 1)[1].split(":") if p and "$" not in p]
    import psi4
import numpy as np

GEOMETRY = """
0 1
O  0.0 -0.143225816552 0.05
H  1.638036840407 1.136548822547 0.0
H -1.638036840407 1.236548822547 -0.1
units bohr
symmetry c1
no_com
no_reorient
"""
DIRS = ("PHI_X", "PHI_Y", "PHI_Z")
CHUNK = 20000
# Default damping of the program for a GGA: threshold T0 at an unpolarised point, T0 + T1 where
# one spin density vanishes, density floor EPS.
T0, T1, EPS = 2.0 ** -17, 2.0 ** -14, 2.0 ** -50


def damped(ra, rb, ga, gb):
    """The damped spin densities D and the gradients times their weights G, both spins: T = T0 +
    T1 z^4 with z = (ra - rb)^2 / (ra^2 + rb^2 + EPS^2); x = rho / T; D = rho (1 - e^-x) + EPS (1 + x)
    e^-x, G = 1 - (1 + x) e^-x; a negative density gives D = EPS and G = 0."""
    z = (ra - rb) ** 2 / (ra ** 2 + rb ** 2 + EPS ** 2)
    T = T0 + T1 * z ** 4
    out = []
    for r, g in ((ra, ga), (rb, gb)):
        x = np.maximum(r, 0.0) / T
        e = np.exp(-x)
        D = np.where(r < 0, EPS, r * (1 - e) + EPS * (1 + x) * e)
        G = np.where(r < 0, 0.0, 1 - (1 + x) * e)
        out.append((D, G[None, :] * g))
    return out


class Model:
    """The fitted-density Kohn-Sham energy of one determinant and its Kohn-Sham matrices."""

    damping = False

    def __init__(self, radial, spherical):
        mol = psi4.geometry(GEOMETRY)
        psi4.set_options({"basis": "cc-pvdz", "df_basis_scf": "cc-pvdz-jkfit", "puream": True,
                          "scf_type": "df", "dft_radial_points": radial, "dft_spherical_points": spherical,
                          "e_convergence": 1e-10, "d_convergence": 1e-8})
        _, self.wfn = psi4.energy("pbe", return_wfn=True)
        basis = self.wfn.basisset()
        aux = psi4.core.BasisSet.build(mol, "DF_BASIS_SCF", "", "JKFIT", "cc-pvdz", puream=True)
        mints = psi4.core.MintsHelper(basis)
        zero = psi4.core.BasisSet.zero_ao_basis_set()
        self.H = np.asarray(mints.ao_kinetic()) + np.asarray(mints.ao_potential())
        self.S = np.asarray(mints.ao_overlap())
        self.B3 = np.asarray(mints.ao_eri(aux, zero, basis, basis))[:, 0, :, :]
        self.Ainv = np.linalg.inv(np.asarray(mints.ao_eri(aux, zero, aux, zero))[:, 0, :, 0])
        self.enuc = mol.nuclear_repulsion_energy()
        self.nbf, naux = basis.nbf(), aux.nbf()
        grid = psi4.core.DFTGrid.build(mol, aux, {"DFT_RADIAL_POINTS": radial, "DFT_SPHERICAL_POINTS": spherical},
                                       {})
        weights, cols = [], {k: [] for k in ("PHI",) + DIRS}
        for blk in grid.blocks():
            bf = psi4.core.BasisFunctions(aux, blk.npoints(), naux)
            bf.set_deriv(1)
            bf.compute_functions(blk)
            idx = np.array(blk.functions_local_to_global())
            n = blk.npoints()
            weights.append(np.array(blk.w())[:n])
            for k in cols:
                full = np.zeros((n, naux))
                full[:, idx] = np.array(bf.basis_values()[k])[:n, :len(idx)]
                cols[k].append(full)
        self.W = np.concatenate(weights)
        self.PHI = {k: np.concatenate(v) for k, v in cols.items()}
        self.sup = psi4.driver.dft.build_superfunctional("PBE", False)[0]
        self.sup.set_max_points(CHUNK)
        self.sup.set_deriv(1)
        self.sup.allocate()

    def xc(self, xa, xb):
        """Exchange-correlation energy of the fitted spin densities and its derivative by the fit vectors."""
        P = self.PHI
        r = [P["PHI"] @ x for x in (xa, xb)]
        g = [np.stack([P[k] @ x for k in DIRS]) for x in (xa, xb)]
        if self.damping:
            # energies only: the derivatives below then are those of the undamped forms
            (r[0], g[0]), (r[1], g[1]) = damped(r[0], r[1], g[0], g[1])
        inputs = {"RHO_A": r[0], "RHO_B": r[1], "GAMMA_AA": (g[0] * g[0]).sum(0),
                  "GAMMA_AB": (g[0] * g[1]).sum(0), "GAMMA_BB": (g[1] * g[1]).sum(0)}
        keys = ("V", "V_RHO_A", "V_RHO_B", "V_GAMMA_AA", "V_GAMMA_AB", "V_GAMMA_BB")
        npt = len(self.W)
        res = {k: np.zeros(npt) for k in keys}
        for s0 in range(0, npt, CHUNK):
            n = min(CHUNK, npt - s0)
            vectors = {}
            for key, val in inputs.items():
                vectors[key] = psi4.core.Vector(CHUNK)
                np.asarray(vectors[key])[:n] = val[s0:s0 + n]
            out = self.sup.compute_functional(vectors, n)
            for k in keys:
                res[k][s0:s0 + n] = np.asarray(out[k])[:n]
        w = []
        for vr, vg in ((res["V_RHO_A"], 2 * res["V_GAMMA_AA"] * g[0] + res["V_GAMMA_AB"] * g[1]),
                       (res["V_RHO_B"], 2 * res["V_GAMMA_BB"] * g[1] + res["V_GAMMA_AB"] * g[0])):
            w.append(P["PHI"].T @ (self.W * vr) + sum(P[k].T @ (self.W * vg[i]) for i, k in enumerate(DIRS)))
        return self.W @ res["V"], w[0], w[1]

    def determinant(self, Da, Db):
        fit = lambda D: self.Ainv @ np.einsum("Pmn,mn->P", self.B3, D)
        b = np.einsum("Pmn,mn->P", self.B3, Da + Db)
        x = self.Ainv @ b
        exc, wa, wb = self.xc(fit(Da), fit(Db))
        e = self.enuc + np.sum(self.H * (Da + Db)) + 0.5 * b @ x + exc
        F = [self.H + np.einsum("Pmn,P->mn", self.B3, x + self.Ainv @ w) for w in (wa, wb)]
        return e, F[0], F[1]


def expm_antisym(K):
    """exp(K) by its series; the steps are small."""
    E, term = np.eye(len(K)), np.eye(len(K))
    for k in range(1, 30):
        term = term @ K / k
        E = E + term
    return E


def osdft(model):
    C = np.array(model.wfn.Ca())
    nbf, na = model.nbf, model.wfn.nalpha()
    core = list(range(na - 1))
    a, b = na - 1, na
    dets = [(2.0, core + [a], core + [b]), (-1.0, core + [a, b], core)]

    def evaluate(C):
        g, Fbar, es = np.zeros((nbf, nbf)), np.zeros((nbf, nbf)), []
        for wgt, oa, ob in dets:
            Ns = [np.isin(np.arange(nbf), o).astype(float) for o in (oa, ob)]
            e, Fa, Fb = model.determinant(*[C[:, o] @ C[:, o].T for o in (oa, ob)])
            es.append(e)
            for F, N in ((Fa, Ns[0]), (Fb, Ns[1])):
                Ft = C.T @ F @ C
                g += wgt * 2 * Ft * (N[None, :] - N[:, None])
                Fbar += 0.25 * abs(wgt) * Ft
        return 2 * es[0] - es[1], es, g, np.diag(Fbar)

    pattern = [tuple((p in oa, p in ob) for _, oa, ob in dets) for p in range(nbf)]
    mask = np.triu(np.ones((nbf, nbf)), 1).astype(bool)
    mask &= np.array([[pattern[p] != pattern[q] for q in range(nbf)] for p in range(nbf)])
    E, es, g, eps = evaluate(C)
    prev, pairs = None, []
    for it in range(300):
        gv = g[mask]
        print("%3d %.10f %.2e" % (it, E, np.abs(gv).max()), file=sys.stderr)
        if np.abs(gv).max() < 1e-5:
            return E, es
        if prev is not None and prev[0] @ (gv - prev[1]) > 0:
            pairs.append((prev[0], gv - prev[1]))
        q, alphas = gv.copy(), []
        for s, y in reversed(pairs[-20:]):
            alphas.append((s @ q) / (y @ s))
            q -= alphas[-1] * y
        r = q / np.maximum(np.abs(4 * (eps[None, :] - eps[:, None]))[mask], 0.2)
        for (s, y), al in zip(pairs[-20:], reversed(alphas)):
            r += s * (al - (y @ r) / (y @ s))
        step = -r * min(1.0, 0.2 / np.abs(r).max())
        K = np.zeros((nbf, nbf))
        K[mask] = step
        C = C @ expm_antisym(K - K.T)
        prev = (step, gv)
        E, es, g, eps = evaluate(C)
    sys.exit("no convergence")


def at_orbitals(model, report):
    """E, E[M] and E[T] at the orbitals of the "ce>$ca" group of a report."""
    with open(report) as f:
        text = f.read()
    group = text[text.index("ce>$ca"):text.index("ce>$end")]
    C = np.array([[float(v) for v in re.findall(r"[-+]\d\.\d+e[-+]\d+", o)[1:]]
                  for o in re.split(r"e\(\d+\)=", group)[1:]]).T
    S = model.S
    if np.abs(C.T @ S @ C - np.eye(len(S))).max() > 1e-8:
        sys.exit("the orbitals are not orthonormal in psi4's overlap: another function order")
    na = model.wfn.nalpha()
    core = list(range(na - 1))
    dens = lambda o: C[:, o] @ C[:, o].T
    eM = model.determinant(dens(core + [na - 1]), dens(core + [na]))[0]
    eT = model.determinant(dens(core + [na - 1, na]), dens(core))[0]
    return 2 * eM - eT, [eM, eT]


def triplet(model):
    C = np.array(model.wfn.Ca())
    na, S = model.wfn.nalpha(), model.S
    w, U = np.linalg.eigh(S)
    X = U @ np.diag(w ** -0.5) @ U.T
    occ = [na + 1, na - 1]
    Ds = [C[:, :n] @ C[:, :n].T for n in occ]
    hist = []
    for it in range(200):
        e, Fa, Fb = model.determinant(*Ds)
        errs = [F @ D @ S - S @ D @ F for F, D in zip((Fa, Fb), Ds)]
        print("%3d %.10f %.2e" % (it, e, max(np.abs(x).max() for x in errs)), file=sys.stderr)
        if max(np.abs(x).max() for x in errs) < 1e-7:
            return e
        hist = (hist + [(np.concatenate([x.ravel() for x in errs]), Fa, Fb)])[-8:]
        m = len(hist)
        B = -np.ones((m + 1, m + 1))
        B[m, m] = 0
        B[:m, :m] = [[p[0] @ q[0] for q in hist] for p in hist]
        c = np.linalg.solve(B, np.r_[np.zeros(m), -1])[:m]
        Ds = []
        for s, n in enumerate(occ):
            _, V = np.linalg.eigh(X @ sum(ci * h[1 + s] for ci, h in zip(c, hist)) @ X)
            Cs = X @ V
            Ds.append(Cs[:, :n] @ Cs[:, :n].T)
    sys.exit("no convergence")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--radial", type=int, default=150)
    ap.add_argument("--spherical", type=int, default=590)
    ap.add_argument("--triplet", action="store_true")
    ap.add_argument("--orbitals", default="")
    ap.add_argument("--damping", action="store_true")
    args = ap.parse_args()
    args.orbitals = os.path.abspath(args.orbitals) if args.orbitals else ""
    work = tempfile.mkdtemp(prefix="psi4_osdft_")
    os.chdir(work)
    psi4.set_memory("2 GB")
    psi4.core.set_output_file(os.path.join(work, "psi4.out"), False)
    model = Model(args.radial, args.spherical)
    model.damping = args.damping
    if args.orbitals:
        E, es = at_orbitals(model, args.orbitals)
        print("E %.10f  E[M] %.10f  E[T] %.10f" % (E, es[0], es[1]))
    elif args.triplet:
        print("UKS triplet %.10f" % triplet(model))
    else:
        E, es = osdft(model)
        print("E %.10f  E[M] %.10f  E[T] %.10f" % (E, es[0], es[1]))


if __name__ == "__main__":
    main()
