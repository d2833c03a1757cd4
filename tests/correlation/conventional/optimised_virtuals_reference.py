# Dense reference of MP2 and CID over an optimised virtual space, on psi4
# 1.3.2 integrals (run: [BASIS=sto-3g] psi4 optimised_virtuals_reference.py
# out.txt; psi4 supplies numpy and scipy; the basis defaults to cc-pVDZ). Not part of the test run: it made the numbers of
# tests/decks/correlation/omp2_* and ocid_*.
#
# The space v is the span of the first nva columns of C_virt U, U = exp(A)
# with A antisymmetric, [[0, -K^T], [K, 0]] over (v, u); the energy of a
# space is that of its semicanonical orbitals: MP2 by the closed-shell pair
# formula, CID as the lowest eigenvalue of the explicit determinant
# Hamiltonian (Slater-Condon rules over spin orbitals) of the reference and
# all doubles from the correlated occupied orbitals into v, the core doubly
# occupied throughout. K is found by minimising the energy from K = 0 (the
# canonical orbitals), so the result is independent of the program's Newton
# steps, preconditioner and Lagrangian.
import itertools
import os

import numpy as np
import scipy.linalg
import scipy.optimize

psi4.set_output_file("optimised_virtuals_reference.log", False)
mol = psi4.geometry("""
units bohr
symmetry c1
no_com
no_reorient
O  0.0 -0.143225816552 0.0
H  1.638036840407 1.136548822547 0.0
H -1.638036840407 1.136548822547 0.0
""")
psi4.set_options({"basis": os.environ.get("BASIS", "cc-pvdz"), "puream": True, "scf_type": "pk", "e_convergence": 1e-12,
                  "d_convergence": 1e-10})
escf, wfn = psi4.energy("scf", return_wfn=True)
mints = psi4.core.MintsHelper(wfn.basisset())
I = np.asarray(mints.ao_eri())
H = np.asarray(mints.ao_kinetic()) + np.asarray(mints.ao_potential())
F = np.asarray(wfn.Fa())
C = np.asarray(wfn.Ca())
eps = np.asarray(wfn.epsilon_a())
enuc = mol.nuclear_repulsion_energy()
N = C.shape[0]
nc, no, nact = 1, 4, 7  # O 1s frozen; nact: the minimal-basis orbital count
nocc = nc + no
nva = nact - nocc
nvirt = N - nocc
print("SCF %.10f" % escf)


def space(K):
    A = np.zeros((nvirt, nvirt))
    A[nva:, :nva] = K.reshape(nvirt - nva, nva)
    A[:nva, nva:] = -A[nva:, :nva].T
    V = C[:, nocc:] @ scipy.linalg.expm(A)[:, :nva]
    e, U = np.linalg.eigh(V.T @ F @ V)
    return V @ U, e


def mo_eri(A, B, Cc, D):
    return np.einsum("pqrs,pi,qj,rk,sl->ijkl", I, A, B, Cc, D, optimize=True)


def mp2(K):
    V, ev = space(K)
    Co = C[:, nc:nocc]
    eo = eps[nc:nocc]
    g = mo_eri(Co, V, Co, V)  # (ia|jb)
    d = eo[:, None, None, None] - ev[None, :, None, None] + eo[None, None, :, None] - ev[None, None, None, :]
    return np.einsum("iajb,iajb->", g * (2 * g - g.transpose(0, 3, 2, 1)), 1 / d)


def cid(K):
    V, _ = space(K)
    Cm = np.hstack([C[:, :nocc], V])
    m = Cm.shape[1]
    h = Cm.T @ H @ Cm
    g = mo_eri(Cm, Cm, Cm, Cm)
    # spin orbital 2p alpha, 2p + 1 beta; <pq|rs> = (pr|qs) for equal spins
    ns = 2 * m

    def one(p, q):
        return h[p // 2, q // 2] if p % 2 == q % 2 else 0.0

    def two(p, q, r, s):  # <pq||rs>
        v = g[p // 2, r // 2, q // 2, s // 2] if (p % 2 == r % 2 and q % 2 == s % 2) else 0.0
        x = g[p // 2, s // 2, q // 2, r // 2] if (p % 2 == s % 2 and q % 2 == r % 2) else 0.0
        return v - x

    ref = list(range(2 * nocc))
    occ = list(range(2 * nc, 2 * nocc))
    vir = list(range(2 * nocc, ns))
    dets = [tuple(ref)]
    for i, j in itertools.combinations(occ, 2):
        for a, b in itertools.combinations(vir, 2):
            if (i % 2 + j % 2) != (a % 2 + b % 2):
                continue
            d = [x for x in ref if x not in (i, j)] + [a, b]
            dets.append(tuple(sorted(d)))

    def phase_and_diff(D1, D2):
        s1, s2 = set(D1), set(D2)
        out1 = sorted(s1 - s2)
        in2 = sorted(s2 - s1)
        # bring the differing orbitals of each to the end; sign of the permutations
        def perm_sign(D, moved):
            lst = list(D)
            sign = 1
            for x in moved:
                k = lst.index(x)
                sign *= (-1) ** (len(lst) - 1 - k)
                lst.pop(k)
                lst.append(x)
            return sign, lst[: len(lst) - len(moved)]
        sa, common = perm_sign(D1, out1)
        sb, _ = perm_sign(D2, in2)
        return sa * sb, out1, in2, common

    n = len(dets)
    Hm = np.zeros((n, n))
    for x in range(n):
        for y in range(x, n):
            sgn, o1, i2, common = phase_and_diff(dets[x], dets[y])
            if len(o1) == 0:
                D = dets[x]
                val = sum(one(p, p) for p in D) + 0.5 * sum(two(p, q, p, q) for p in D for q in D)
            elif len(o1) == 1:
                p, q = o1[0], i2[0]
                val = sgn * (one(p, q) + sum(two(p, k, q, k) for k in common))
            elif len(o1) == 2:
                val = sgn * two(o1[0], o1[1], i2[0], i2[1])
            else:
                val = 0.0
            Hm[x, y] = Hm[y, x] = val
    w = np.linalg.eigvalsh(Hm)
    return w[0] + enuc


for name, f in (("MP2", mp2), ("CID", cid)):
    K0 = np.zeros((nvirt - nva) * nva)
    e0 = f(K0)
    if K0.size == 0:  # v is the whole virtual space
        print("%s: %.10f" % (name, e0))
        continue
    r = scipy.optimize.minimize(f, K0, method="BFGS", options={"gtol": 1e-9, "eps": 1e-6})
    print("%s canonical v: %.10f  optimised v: %.10f  (|grad| %.1e, %d iterations)" %
          (name, e0, r.fun, np.linalg.norm(r.jac), r.nit))
    if name == "CID":
        print("CID total energies: canonical %.10f optimised %.10f" % (e0, r.fun))
Co, Cv = C[:, nc:nocc], C[:, nocc:]
g = mo_eri(Co, Cv, Co, Cv)
eo, ev = eps[nc:nocc], eps[nocc:]
d = eo[:, None, None, None] - ev[None, :, None, None] + eo[None, None, :, None] - ev[None, None, None, :]
print("MP2 over all virtual orbitals: %.10f" % np.einsum("iajb,iajb->", g * (2 * g - g.transpose(0, 3, 2, 1)), 1 / d))
