#!/usr/bin/env python3
# deck test: deck.dirac_closed_form timeout=300 -- --binary {binary} --data {source}/examples --mpiexec {mpiexec}
"""Dirac-Coulomb Hartree-Fock ("four"=2) of one helium atom in s primitives against the closed form of
the model, written out here independently of the program.

With small = large coefficient (the kinetic balance of each primitive) and s functions only, the
spin-dependent terms vanish on one centre (the gradients of two s functions are parallel), and the
model reduces to real s functions g_a = exp(-a r^2) with
  metric S4 = S + T / 2c^2, one-electron matrix H = T + V + W / 4c^2 (W = <grad g_a|V|grad g_b>),
  pair density of (a, b): g_a g_b + grad g_a . grad g_b / 4c^2 = exp(-p r^2) (1 + ab r^2 / c^2),
and the Coulomb integrals of such densities follow from I(p, q) = 2 pi^(5/2) / (p q sqrt(p + q)) and
its derivatives (r^2 exp(-p r^2) = -d/dp exp(-p r^2)). The closed-shell SCF is solved here by Jacobi
rotations. Point nucleus, c = 137.0359895, He s 0.05 3^k (k = 0..9) of examples/dirac_basis.lib,
"$scf core=0": the program's energy must agree to 1e-8 (the model gives -2.861729708219), on 1 and
2 processes; the same deck with c = 1e7 must give the non-relativistic RHF energy of that basis
(-2.861596725415, a peer's RHF in the same primitives) to 1e-8. The MP2 of the model (one doubly
occupied orbital k: E2 = sum_ab (ka|kb)^2 / (2 e_k - e_a - e_b) over the model's orbitals, total
-2.87520606925 here, the Jacobi SCF's last digits) against theory MP2 on 1 and 3 processes, and at c = 1e7 the peer's all-electron MP2
(-2.875071647603) on 2 processes, each to 1e-8. The fitted model (every pair density fitted with the plain
Coulomb metric onto the helium s set of dirac-fit, "$integral invert=0") against theories RIHF (1 process)
and RIMP2 (1 and 3 processes), also to 1e-8: the fit moves the MP2 energy by 3.8e-7.

Usage: dirac_closed_form.py --binary PATH --data DIR(examples) [--mpiexec PATH]
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

C137 = 137.0359895
EXPONENTS = [0.05 * 3 ** k for k in range(10)]


def jacobi(A):
    """Eigenvalues and eigenvectors (columns) of the real symmetric A by cyclic Jacobi rotations."""
    n = len(A)
    A = [row[:] for row in A]
    V = [[float(i == j) for j in range(n)] for i in range(n)]
    for _ in range(100):
        off = sum(A[i][j] ** 2 for i in range(n) for j in range(n) if i != j)
        if off < 1e-30:
            break
        for p in range(n):
            for q in range(p + 1, n):
                if abs(A[p][q]) < 1e-300:
                    continue
                t = (A[q][q] - A[p][p]) / (2 * A[p][q])
                t = math.copysign(1.0, t) / (abs(t) + math.sqrt(t * t + 1))
                c = 1 / math.sqrt(t * t + 1)
                s = t * c
                for k in range(n):
                    akp, akq = A[k][p], A[k][q]
                    A[k][p], A[k][q] = c * akp - s * akq, s * akp + c * akq
                for k in range(n):
                    apk, aqk = A[p][k], A[q][k]
                    A[p][k], A[q][k] = c * apk - s * aqk, s * apk + c * aqk
                for k in range(n):
                    vkp, vkq = V[k][p], V[k][q]
                    V[k][p], V[k][q] = c * vkp - s * vkq, s * vkp + c * vkq
    return [A[i][i] for i in range(n)], V


def solve(A, B):
    """A^-1 B for the symmetric positive definite A (Gauss-Jordan), B a list of columns."""
    n = len(A)
    M = [A[i][:] + [b[i] for b in B] for i in range(n)]
    for k in range(n):
        piv = M[k][k]
        M[k] = [x / piv for x in M[k]]
        for i in range(n):
            if i != k and M[i][k] != 0.0:
                f = M[i][k]
                M[i] = [x - f * y for x, y in zip(M[i], M[k])]
    return [[M[i][n + j] for i in range(n)] for j in range(len(B))]


def model_energy(c, Z=2.0, fit=None):
    e = EXPONENTS
    n = len(e)
    pi = math.pi
    S = [[(pi / (a + b)) ** 1.5 for b in e] for a in e]
    T = [[3 * a * b / (a + b) * (pi / (a + b)) ** 1.5 for b in e] for a in e]
    V = [[-Z * 2 * pi / (a + b) for b in e] for a in e]
    W = [[-8 * pi * a * b * Z / (a + b) ** 2 for b in e] for a in e]
    S4 = [[S[i][j] + T[i][j] / (2 * c * c) for j in range(n)] for i in range(n)]
    H = [[T[i][j] + V[i][j] + W[i][j] / (4 * c * c) for j in range(n)] for i in range(n)]
    K = 2 * pi ** 2.5

    def eri(a, b, d, f):
        p, q, al, be = a + b, d + f, a * b / (c * c), d * f / (c * c)
        s = p + q
        i0 = K / (p * q * math.sqrt(s))
        ip = K * (1 / (p * p * q * math.sqrt(s)) + 0.5 / (p * q * s ** 1.5))
        iq = K * (1 / (p * q * q * math.sqrt(s)) + 0.5 / (p * q * s ** 1.5))
        ipq = K * (1 / (p * p * q * q * math.sqrt(s)) + 0.5 / (p * p * q * s ** 1.5) + 0.5 / (p * q * q * s ** 1.5)
                   + 0.75 / (p * q * s ** 2.5))
        return i0 + al * ip + be * iq + al * be * ipq

    if fit is None:
        G = [[[[eri(e[i], e[j], e[k], e[l]) for l in range(n)] for k in range(n)] for j in range(n)] for i in range(n)]
    else:
        # Plain fit of every pair density onto s Gaussians exp(-f r^2):
        # (ij|kl) = sum_mn (ij|m) (V^-1)_mn (n|kl), V_mn = I(f_m, f_n).
        def three(a, b, f):
            p = a + b
            s = p + f
            return K / (p * f * math.sqrt(s)) + a * b / (c * c) * K * (1 / (p * p * f * math.sqrt(s))
                                                                          + 0.5 / (p * f * s ** 1.5))

        Vf = [[K / (f * g * math.sqrt(f + g)) for g in fit] for f in fit]
        B = [[three(e[i], e[j], f) for f in fit] for i in range(n) for j in range(n)]
        X = solve(Vf, B)
        G = [[[[sum(x * y for x, y in zip(X[i * n + j], B[k * n + l])) for l in range(n)] for k in range(n)]
               for j in range(n)] for i in range(n)]
    s, U = jacobi(S4)
    X = [[U[i][k] / math.sqrt(s[k]) for k in range(n)] for i in range(n)]
    P = [[0.0] * n for _ in range(n)]
    energy = None
    for _ in range(200):
        F = [[H[i][j] + sum(P[k][l] * (G[i][j][k][l] - 0.5 * G[i][k][j][l]) for k in range(n) for l in range(n))
              for j in range(n)] for i in range(n)]
        new = 0.5 * sum(P[i][j] * (H[i][j] + F[i][j]) for i in range(n) for j in range(n))
        Fx = [[sum(X[a][i] * F[a][b] * X[b][j] for a in range(n) for b in range(n)) for j in range(n)]
              for i in range(n)]
        w, Y = jacobi(Fx)
        k = min(range(n), key=lambda x: w[x])
        v = [sum(X[i][m] * Y[m][k] for m in range(n)) for i in range(n)]
        P = [[2 * v[i] * v[j] for j in range(n)] for i in range(n)]
        if energy is not None and abs(new - energy) < 1e-13:
            break
        energy = new
    # Closed-shell MP2 of the one doubly occupied orbital k: E2 = sum_ab (ka|kb)^2 / (2 e_k - e_a - e_b).
    Cm = [[sum(X[i][m] * Y[m][o] for m in range(n)) for o in range(n)] for i in range(n)]
    virt = [o for o in range(n) if o != k]
    half = [[sum(v[p] * v[r] * G[p][q][r][t] for p in range(n) for r in range(n)) for t in range(n)]
            for q in range(n)]
    kakb = {(a, b): sum(Cm[q][a] * Cm[t][b] * half[q][t] for q in range(n) for t in range(n)) for a in virt
            for b in virt}
    e2 = sum(kakb[a, b] ** 2 / (2 * w[k] - w[a] - w[b]) for a in virt for b in virt)
    return new, e2


DECK = """Helium, Dirac-Coulomb {theory}, s primitives
$control task=energy theory={theory} basis=dirac_basis.lib four=2 nucleus=point a137={c} $end
$guess type=old $end
$molecule
 units=b cartesian
 set = dirac-even-tempered{fit}
 2 0.0 0.0 0.0
$end
$scf convergence=1e-10 core=0 $end
$integral invert=0 $end
"""
# The helium fit set of dirac-fit in examples/dirac_basis.lib.
FIT = [0.1 * 2 ** k for k in range(10)]

# Psi4 1.3.2 RHF and conventional all-electron MP2 in the same primitives.
PEER = {"hf": -2.861596725415, "mp2": -2.875071647603}


def main():
    args = ds.arguments()
    failed = []
    model = {C137: model_energy(C137), 1e7: model_energy(1e7), "fit": model_energy(C137, fit=FIT)}
    for theory, c, np in [("hf", C137, 1), ("hf", C137, 2), ("hf", 1e7, 1), ("mp2", C137, 1), ("mp2", C137, 3),
                          ("mp2", 1e7, 2), ("rihf", C137, 1), ("rimp2", C137, 1), ("rimp2", C137, 3)]:
        args.np = np
        fitted = theory.startswith("ri")
        report = ds.run(args, DECK.format(c=c, theory=theory, fit="&dirac-fit" if fitted else ""), "dirac_cf_")
        got = ds.energy(report)
        hf, e2 = model["fit" if fitted else c]
        ref = hf if theory.endswith("hf") else hf + e2
        if c == 1e7:
            ref = PEER[theory]
        line = "%-3s c=%-12g np=%d  program %.12f  reference %.12f  diff %.1e" % (theory, c, np, got, ref, got - ref)
        print(line)
        if abs(got - ref) > 1e-8:
            failed.append(line)
    for theory, value in (("hf", model[1e7][0]), ("mp2", sum(model[1e7]))):
        if abs(value - PEER[theory]) > 1e-9:
            failed.append("the closed form at c = 1e7 misses the peer's %s energy" % theory)
    if failed:
        sys.exit("failed:\n" + "\n".join(failed))


if __name__ == "__main__":
    main()
