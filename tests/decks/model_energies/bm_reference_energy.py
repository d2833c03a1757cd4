#!/usr/bin/env python3
# deck test: deck.bm_reference_energy timeout=120 -- --binary {binary} --decks {decks}
"""The BM energy of bm_reference.in (an ethanol with the parameters of bm_reference.lib) and of
bm_reference_cation.in (the same as a cation) against the values formed here from the model's
definition, term by term, with the standard library only:
the six per-atom sums and E0, Eb (with Ebs), Ep, Es, Ec, Ecs (two sums), Ey, Ez (two sums) and Eq.

- Bond orders o_ij = sum_m exp(-ob[3+m] (r/R_m)^ob[6+m]) (three components when both elements take
  them, R_m = ob[m] or the mean of the oa[m]); s_i = sum_j o_ij.
- Weights w_ij = o P, P = w_i w_j (W with the pair's coordination correction), w_i = 1/(1 +
  exp(alpha (s_i - oa[3] - gamma o^2) + beta)); three-component pairs split into w^0 = oP - (o1 +
  o2) Q, w^1 = o1 Q, w^2 = o2 Q (Q = w_i w_j W^2); so, sa (the pi part), sb (eb[5] eb[0] w), sc (pi
  part times the neighbour's excess), s8 (w^8).
- E0 = sum ea[0] + sum_pairs S(r/rc) D (X^2 - 2X), X = exp(h/2 (1 - Rs/(2 rho))), Rs the soft
  distance; Eb = sum sigma(w^0) - eb[1] w^1 - eb[2] w^2, sigma(x) = -b x exp(c (x^p - 1)), plus the
  Gaussian Ebs; Ep = sum P(sn); Es = sum sb E1(o) + B1(sc) E2(o), o = so - k3 - sn B0(sc);
- Ec = sum over centres and unordered end pairs of B_j B_k F_k F_a (bond factors, coordination factor,
  angular factor of the smoothed angle against the reference angle of z = sa + (1 - exp(-s8)) X);
  Ecs1 = sum Cu U_j U_k, Ecs2 = sum Cv V_j V_k; Ey = sum over ordered (i, j) per centre of
  B(w_ic) (c - 1)^2/4 Y(r_jc); Ez1 = sum over chains j-b-a-i of F_ab F_ia F_jb Tz (Fourier torsion of
  x = sin sin cos phi, y = sin^2 sin^2, the two-fold term scaled by the coupling Kz), Ez2 = sum G G G Pz;
- Eq = (chi.q + Q lambda)/2, q the charges of the constrained minimum of q^T J q/2 + chi.q, J_ij =
  S(r/rc)/(r^3 + a^3)^(1/3).

Each term prints 8 decimals and the total 14 digits: each printed term must agree to 1e-8, the sums
and the printed triangles of bond orders and bond weights (6 decimals) to 1e-6, "s,d:" (5 decimals) to
1e-5, the total to 1e-10 relative. The nearest wrong answers (printed with the run:
each term's sign flipped, Ez's two-fold term without its coupling, Ec without its coordination
factor, Ey's triples taken unordered) move the total by 8.8e-6 or more; it agrees to 3e-13.

Usage: bm_reference_energy.py --binary PATH --decks DIR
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

TOL_TERM = 1e-8
TOL_SUM = 1e-6
TOL_E = 1e-10


def parse_bm(path):
    text = open(path).read()
    words = []
    for line in text[text.lower().index("$bmdata") + 7:].splitlines():
        for w in line.split():
            if w.startswith("#"):
                break
            words.append(w)
    p = {"n": [], "ea": {}, "ac": {}, "az": {}, "ua": {}, "oa": {}, "ob": {}, "eb": {}, "ub": {}, "ec": {},
         "ey": {}, "ez": {}, "c0": 0.0}
    i = 0
    nums = lambda k: [float(v) for v in words[i:i + k]]  # noqa: E731
    idx = lambda z: [e[0] for e in p["n"]].index(z)  # noqa: E731
    k1 = lambda e: p["n"][e][1] != 0  # noqa: E731
    while words[i].lower() != "$end":
        key = words[i]
        i += 1
        if key == "m":
            i += 2
        elif key == "n":
            p["n"].append([int(v) for v in words[i:i + 4]])
            i += 4
        elif key == "c0":
            p["c0"] = float.fromhex(words[i]) if "x" in words[i] else float(words[i])
            i += 1
        elif key in ("ea", "ac", "az", "ua", "oa"):
            e = idx(int(words[i]))
            i += 1
            if key == "ea":
                v = nums(11)
                p["ea"][e] = v[:7] + [0.0] + v[7:]
                i += 11
            elif key == "oa":
                v = nums(7)
                i += 7
                m = 3 if k1(e) else 1
                p["oa"][e] = (nums(m) + [0.0] * (3 - m)) + v
                i += m
            else:
                k = {"ac": 14, "az": 5, "ua": 9}[key]
                p[key][e] = nums(k)
                i += k
        elif key in ("ob", "eb", "ub"):
            a, b = idx(int(words[i])), idx(int(words[i + 1]))
            i += 2
            pair = (max(a, b), min(a, b))
            both = k1(a) and k1(b)
            if key == "ob":
                kk = int(words[i])
                i += 1
                m = 3 if both else 1
                row = [0.0] * 9
                for c in range(m):
                    row[c], row[3 + c], row[6 + c] = nums(3)
                    i += 3
                p["ob"][pair] = (row, kk)
            elif key == "ub":
                p["ub"][pair] = nums(3)
                i += 3
            else:
                row = [0.0] * 12
                row[3:6] = nums(3)
                i += 3
                if both:
                    row[0:3] = nums(3)
                    i += 3
                    if i < len(words) and re.fullmatch(r"[-+]?[0-9.]+(e[-+]?\d+)?", words[i]):
                        row[6] = float(words[i])
                        i += 1
                        if row[6] != 0:
                            row[7:12] = nums(5)
                            i += 5
                else:
                    row[0] = float(words[i])
                    i += 1
                p["eb"][pair] = row
        elif key == "ec":
            a, b, c = (idx(int(v)) for v in words[i:i + 3])
            i += 3
            p["ec"][(b, frozenset((a, c)))] = nums(7)
            i += 7
        elif key == "ey":
            t = tuple(idx(int(v)) for v in words[i:i + 3])
            i += 3
            p["ey"][t] = nums(4)
            i += 4
        elif key == "ez":
            t = tuple(idx(int(v)) for v in words[i:i + 4])
            i += 4
            p["ez"][t] = nums(5)
            i += 5
        else:
            sys.exit(f"unexpected {key!r} in the BM set")
    return p


def staircase(x, a, k2):
    d = x - k2
    if d > 0:
        return 0.0
    f = d / 2
    m = math.trunc(f)
    g = 1 + f - m
    return m - math.exp(-a * g * g)


def switch(r, rc):
    if r >= rc:
        return 0.0
    t = r / rc
    return 1 + t ** 4 * (((20 * t - 70) * t + 84) * t - 35)


class Model:
    def __init__(self, p, z, x, charge):
        self.p, self.x, self.Q = p, x, charge
        self.n = len(z)
        zs = [e[0] for e in p["n"]]
        self.el = [zs.index(v) for v in z]
        self.r = [[math.dist(a, b) for b in x] for a in x]

    def nrow(self, i):
        return self.p["n"][self.el[i]]

    def three(self, i, j):
        return self.nrow(i)[1] != 0 and self.nrow(j)[1] != 0

    def pair(self, sec, i, j):
        a, b = self.el[i], self.el[j]
        return self.p[sec].get((max(a, b), min(a, b)))

    def components(self, i, j):
        row, _ = self.pair("ob", i, j) or ([0.0] * 9, 0)
        oi, oj = self.p["oa"][self.el[i]], self.p["oa"][self.el[j]]
        out = []
        for m in range(3 if self.three(i, j) else 1):
            R = row[m] if row[m] != 0 else (oi[m] + oj[m]) / 2
            out.append(math.exp(-row[3 + m] * (self.r[i][j] / R) ** row[6 + m]))
        return out

    def weight(self, i, j, s):
        """(w, w^0, w^1, w^2) of a pair; w^1 = w^2 = 0 for a one-component pair."""
        comps = self.components(i, j)
        o = sum(comps)
        oi, oj = self.p["oa"][self.el[i]], self.p["oa"][self.el[j]]
        al = math.sqrt(oi[6] * oj[6])
        be = math.sqrt(oi[5] * oj[5])
        ga = math.sqrt(oi[7] * oj[7])
        sw = lambda y: 1 / (1 + math.exp(al * (y - ga * o * o) + be))  # noqa: E731
        wi, wj = sw(s[i] - oi[3]), sw(s[j] - oj[3])
        _, kk = self.pair("ob", i, j) or (None, 0)
        mu = (oi[8] + oj[8]) / 2 if kk != 0 else 0.0
        P = Q = wi * wj
        if mu != 0:
            nu = (oi[9] + oj[9]) / 2
            k3i, k3j = self.nrow(i)[3], self.nrow(j)[3]
            di, dj = s[i] - k3i, s[j] - k3j
            rho = -math.log((math.exp(-nu * di) + math.exp(-nu * dj)) / 2) / nu
            t, u = math.exp(-mu * di), math.exp(-mu * dj)
            W = (1 / (1 + rho / (k3i + t + u)) + 1 / (1 + rho / (k3j + t + u))) / 2
            P, Q = wi * wj * W, wi * wj * W * W
        if len(comps) == 1:
            return o * P, o * P, 0.0, 0.0
        return o * P, o * P - (comps[1] + comps[2]) * Q, comps[1] * Q, comps[2] * Q

    def sums(self):
        n, p = self.n, self.p
        s = [0.0] * n
        for i in range(n):
            for j in range(i):
                o = sum(self.components(i, j))
                s[i] += o
                s[j] += o
        so, sa, sb, s8 = ([0.0] * n for _ in range(4))
        W = {}
        for i in range(n):
            for j in range(i):
                w = self.weight(i, j, s)
                W[(i, j)] = W[(j, i)] = w
                eb = self.pair("eb", i, j) or [0.0] * 12
                for k in (i, j):
                    so[k] += w[0]
                    sb[k] += eb[5] * eb[0] * w[0]
                    s8[k] += w[0] ** 8
                    if self.three(i, j):
                        sa[k] += w[2] + w[3]
        sn = [self.staircase_count(i, so[i]) for i in range(n)]
        u = [so[i] - self.nrow(i)[3] - sn[i] for i in range(n)]
        sc = [0.0] * n
        for i in range(n):
            for j in range(i):
                if self.three(i, j):
                    wpi = W[(i, j)][2] + W[(i, j)][3]
                    sc[i] += wpi * u[j]
                    sc[j] += wpi * u[i]
        self.s, self.so, self.sa, self.sb, self.sc, self.s8, self.W = s, so, sa, sb, sc, s8, W
        return s, so, sa, sn, sb, sc, s8

    def staircase_count(self, i, x):
        k2, k3 = self.nrow(i)[2], self.nrow(i)[3]
        return (k2 - k3) / 2 + staircase(x, 4 * self.p["ea"][self.el[i]][2], k2)

    def cosine(self, a, b, o):
        u = [p - q for p, q in zip(self.x[a], self.x[o])]
        v = [p - q for p, q in zip(self.x[b], self.x[o])]
        return sum(p * q for p, q in zip(u, v)) / math.sqrt(sum(p * p for p in u) * sum(q * q for q in v))

    def terms(self, wrong=None):
        p, n = self.p, self.n
        gm = lambda a, b: math.sqrt(a * b)  # noqa: E731
        T = {}
        # E0.
        E0 = sum(p["ea"][e][0] for e in self.el)
        for i in range(n):
            for j in range(i):
                A, B = p["ua"][self.el[i]], p["ua"][self.el[j]]
                ub = self.pair("ub", i, j) or [0.0, 0.0, 0.0]
                D = ub[0] if ub[0] != 0 else gm(A[3], B[3])
                rho = ub[1] if ub[1] != 0 else gm(A[4], B[4])
                h = ub[2] if ub[2] != 0 else gm(A[5], B[5])
                r0, pp, rc = gm(A[6], B[6]), (A[7] + B[7]) / 2, (A[8] + B[8]) / 2
                r = self.r[i][j]
                Rs = (r ** pp + r0 ** pp) ** (1 / pp)
                X = math.exp(h / 2 * (1 - Rs / (2 * rho)))
                E0 += switch(r, rc) * D * (X * X - 2 * X)
        T["E0"] = E0
        # Eb and Ebs.
        Eb = 0.0
        for i in range(n):
            for j in range(i):
                eb = self.pair("eb", i, j) or [0.0] * 12
                w, w0, w1, w2 = self.W[(i, j)]
                sig = 0.0 if w0 <= 2.0 ** -64 else -eb[0] * w0 * math.exp(eb[3] * (w0 ** eb[4] - 1))
                Eb += sig - eb[1] * w1 - eb[2] * w2
                if eb[6] != 0:
                    K = self.nrow(j)[3] + self.nrow(i)[3]
                    G = -eb[6] * math.exp(-eb[8] * (w - eb[7]) ** 2)
                    U = math.exp(eb[9] * (w - self.so[j])) + math.exp(eb[9] * (w - self.so[i]))
                    L = eb[10] * math.exp(eb[11] * (self.so[j] + self.so[i] - K))
                    Eb += G * U / (1 + L)
        T["Eb"] = Eb
        # Ep and Es.
        Ep = Es = 0.0
        for i in range(n):
            ea, k3 = p["ea"][self.el[i]], self.nrow(i)[3]
            sn = self.staircase_count(i, self.so[i])
            Ep += ea[1] * sn / (1 + math.exp(-ea[3] * sn))
            b0 = 1 / (1 + ea[8] * math.exp(ea[9] * self.sc[i]))
            b1 = 1 / (1 + ea[10] * math.exp(ea[11] * self.sc[i]))
            o = self.so[i] - k3 - sn * b0
            E1 = o / (k3 + o) / (1 + math.exp(-ea[5] * o))
            E2 = ea[4] * math.expm1(ea[6] * o) / (1 + math.exp(ea[5] * o))
            Es += self.sb[i] * E1 + b1 * E2
        T["Ep"], T["Es"] = Ep, Es
        # Ec and Ecs.
        Ec = Ecs1 = Ecs2 = 0.0
        c0 = p["c0"]
        for i in range(n):
            ac, oa, ea = p["ac"][self.el[i]], p["oa"][self.el[i]], p["ea"][self.el[i]]
            k2, k3 = self.nrow(i)[2], self.nrow(i)[3]
            for j in range(1, n):
                if j == i:
                    continue
                for k in range(j):
                    if k == i:
                        continue
                    ec = p["ec"].get((self.el[i], frozenset((self.el[j], self.el[k]))))
                    if ec is None:
                        continue
                    wj, wk = self.W[(j, i)][0], self.W[(k, i)][0]
                    if ec[0] != 0:
                        B = lambda w: 1 - math.exp(-ac[0] * w ** ec[6]) if w > 0 else 0.0  # noqa: E731
                        t = self.so[i] - oa[4]
                        g, rr = math.exp(ac[2] * t), math.exp(-ec[5] * t)
                        Fk = ac[1] + (1 - ac[1]) * (2 + g) / (1 + g + rr)
                        if wrong == "Ec without its coordination factor":
                            Fk = 1.0
                        X = ac[3] * staircase(self.so[i], 4 * ea[2], k2) - self.so[i] + oa[4]
                        zz = self.sa[i] + (1 - math.exp(-self.s8[i])) * X
                        c = self.cosine(k, j, i)
                        sg = c if c0 == 0 else (math.sqrt((1 + c) ** 2 + c0 ** 2) - math.sqrt((1 - c) ** 2 + c0 ** 2)) / 2
                        theta = math.acos(sg)
                        if zz <= 0:
                            G = 2.0
                        elif zz < 1:
                            G = 2 - zz ** ac[4]
                        elif zz < 2:
                            G = (2 - zz) ** ac[4]
                        else:
                            G = 0.0
                        theta0 = math.pi + ec[3] * (math.exp(-ac[5] * G) - 1)
                        Fa = ec[0] * (1 - math.exp(-ec[4] * (theta - theta0) ** 2))
                        Ec += B(wj) * B(wk) * Fk * Fa
                    if ec[1] != 0 or ec[2] != 0:
                        t = self.so[i] - k3
                        g, h = math.exp(-ac[7] * t), math.exp(ac[8] * t)
                        Cu = ec[1] * (2 + g) / (1 + g + h)
                        Cv = ec[2] / (1 + math.exp(ac[11] * t))
                        U = lambda w: math.exp(-ac[9] * (w - ac[6]) ** 2)  # noqa: E731
                        V = lambda w, y: math.exp(-ac[12] * (w - y) ** 2 - ac[13] * (w - ac[10]) ** 2)  # noqa: E731
                        Ecs1 += Cu * U(wj) * U(wk)
                        Ecs2 += Cv * V(wj, self.so[j]) * V(wk, self.so[k])
        T["Ec"], T["Ecs1"], T["Ecs2"] = Ec, Ecs1, Ecs2
        # Ey.
        Ey = 0.0
        for c in range(n):
            for i in range(n):
                if i == c:
                    continue
                w = self.W[(i, c)][0]
                for j in range(n):
                    if j in (i, c):
                        continue
                    ey = p["ey"].get((self.el[j], self.el[c], self.el[i]))
                    if wrong == "Ey's triples taken unordered" and j < i:
                        ey = p["ey"].get((self.el[i], self.el[c], self.el[j]))
                    if ey is None or ey[0] == 0:
                        continue
                    r = self.r[j][c]
                    Y = ey[0] * math.exp(ey[2] * (2 - r / ey[1] - ey[1] / r))
                    cc = self.cosine(j, i, c)
                    Ey += (1 - math.exp(-ey[3] * w)) * (cc - 1) ** 2 / 4 * Y
        T["Ey"] = Ey
        # Ez.
        Ez1 = Ez2 = 0.0
        K = len(p["n"])
        for a in range(1, n):
            for b in range(a):
                wab = self.W[(b, a)]
                omega = wab[2] if self.three(a, b) else 0.0
                azb, aza = p["az"][self.el[b]], p["az"][self.el[a]]

                def factors(u, v):
                    w = self.W[(u, v)][0]
                    A, B = p["az"][self.el[u]], p["az"][self.el[v]]
                    F = 1 - math.exp(-w * (A[2] + B[2]) / 2)
                    G = math.exp(-(A[4] + B[4]) / 2 * (w - (A[3] + B[3]) / 2) ** 2)
                    return F, G
                Fab, Gab = factors(b, a)
                for i in range(n):
                    if i in (a, b):
                        continue
                    Fia, Gia = factors(i, a)
                    for j in range(n):
                        if j in (i, a, b):
                            continue
                        ez = self.ez_entry(j, b, a, i, K)
                        if ez is None or (ez[0] == 0 and ez[1] == 0 and ez[2] == 0 and ez[4] == 0):
                            continue
                        Fjb, Gjb = factors(j, b)
                        xx, yy = self.torsion(j, i, b, a)
                        that = self.so[b] + self.so[a]
                        t = that - p["oa"][self.el[b]][4] - p["oa"][self.el[a]][4]
                        al, be = -(azb[0] + aza[0]) / 2, (azb[1] + aza[1]) / 2
                        C = (2 + math.exp(al * t)) / (1 + math.exp(al * t) + math.exp(be * t))
                        Kz = math.exp(-ez[3] * (2 - omega - C) ** 2)
                        if wrong == "Ez's two-fold term without its coupling":
                            Kz = 1.0
                        sg = math.sqrt(yy + 2.0 ** -48)
                        c = xx / sg
                        Tz = sg * (ez[0] / 2 * (1 + c) + Kz * ez[1] / 2 * 2 * (1 - c * c) + ez[2] / 2 * (1 - 3 * c + 4 * c ** 3))
                        Pz = ez[4] * (1 + xx * xx / sg - sg)
                        Ez1 += Fab * Fia * Fjb * Tz
                        Ez2 += Gab * Gia * Gjb * Pz
        T["Ez1"], T["Ez2"] = Ez1, Ez2
        # Eq.
        ua = [p["ua"][e] for e in self.el]
        J = [[ua[i][1] if i == j else
              switch(self.r[i][j], (ua[i][8] + ua[j][8]) / 2) /
              (self.r[i][j] ** 3 + math.sqrt(ua[i][2] * ua[j][2]) ** 3) ** (1 / 3)
              for j in range(n)] for i in range(n)]
        lam, vec = jacobi(J)
        Jinv = [[sum(vec[i][k] * vec[j][k] / abs(lam[k]) for k in range(n)) for j in range(n)] for i in range(n)]
        chi = [u[0] for u in ua]
        uu = [sum(row) for row in Jinv]
        cq = [-sum(Jinv[i][k] * chi[k] for k in range(n)) for i in range(n)]
        lm = (self.Q - sum(cq)) / sum(uu)
        q = [a + lm * b for a, b in zip(cq, uu)]
        self.lam = lm
        T["Eq"] = (sum(a * b for a, b in zip(chi, q)) + self.Q * lm) / 2
        return T

    def ez_entry(self, j, b, a, i, K):
        """The ez line of the chain j-b-a-i: its central pair in either order; with equal central
        elements its ends in either order, else the end on b (the lower atom) first."""
        ez = self.p["ez"]
        ej, eb, ea, ei = self.el[j], self.el[b], self.el[a], self.el[i]
        keys = ((ej, eb, ea, ei), (ei, eb, ea, ej)) if eb == ea else ((ej, eb, ea, ei), (ej, ea, eb, ei))
        for key in keys:
            if key in ez:
                return ez[key]
        return None

    def torsion(self, j, i, b, a):
        P1, P2, P3, P4 = self.x[j], self.x[i], self.x[b], self.x[a]
        A = [p - q for p, q in zip(P1, P3)]
        B = [p - q for p, q in zip(P2, P4)]
        C = [p - q for p, q in zip(P3, P4)]
        cross = lambda u, v: [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]  # noqa: E731
        dot = lambda u, v: sum(p * q for p, q in zip(u, v))  # noqa: E731
        ac, bc = cross(A, C), cross(B, C)
        a2, b2, c2 = dot(A, A), dot(B, B), dot(C, C)
        x = dot(bc, ac) / (math.sqrt(a2 * b2) * c2)
        y = dot(ac, ac) * dot(bc, bc) / (a2 * b2 * c2 * c2)
        return x, y


LABELS = (("E0", "E0"), ("Eb", "Eb"), ("Ep", "Ep"), ("Es", "Es"), ("Ec", "Ec"), ("Ecs1", None), ("Ecs2", None),
          ("Ey", "Ey"), ("Ez1", "Ez"), ("Ez2", None), ("Eq", "Eq"))


def check_deck(binary, here, name):
    """The sums, terms and energy of one deck against the reference; the failures."""
    deck = open(os.path.join(here, name)).read()
    body = deck[deck.index("units="):].splitlines()[1:]
    body = body[:next(k for k, l in enumerate(body) if l.startswith("$end"))]
    z = [int(l.split()[0]) for l in body]
    x = [[float(v) for v in l.split()[1:4]] for l in body]
    m = re.search(r"charge=(-?\d+)", deck)
    model = Model(parse_bm(os.path.join(here, "bm_reference.lib")), z, x, int(m.group(1)) if m else 0)
    sums = model.sums()
    terms = model.terms()
    reference = sum(terms.values())
    print(f"BM ({name}): " + ", ".join(f"{k} {v:.10f}" for k, v in terms.items()))
    with deck_script.scratch(here, "qvbmref.") as (work, env):
        report = deck_script.run_in([os.path.abspath(binary)], work, env, deck, timeout=60, required="eng> E=")
    failures = 0
    # The term lines: labelled, or the unlabelled lines after Ec and Ez.
    lines = report.splitlines()
    start = next(k for k, l in enumerate(lines) if l.startswith(" E  ="))
    printed = [float(re.search(r"=?\s*(-?\d+\.\d+) \(", l).group(1)) for l in lines[start + 1:start + 12]]
    for (key, label), got in zip(LABELS, printed):
        ok = abs(got - terms[key]) <= TOL_TERM
        failures += 0 if ok else 1
        print(f"  {key:5s} {got: .8f} reference {terms[key]: .10f} difference {got - terms[key]: .1e} {'ok' if ok else 'FAIL'}")
    table = lines.index("     s        so       sa        sn        sb        sc          s8")
    worst = 0.0
    for k in range(model.n):
        got = [float(v) for v in lines[table + 1 + k].split()[1:]]
        worst = max(worst, max(abs(a - b[k]) for a, b in zip(got, sums)))
    ok = worst <= TOL_SUM
    failures += 0 if ok else 1
    print(f"  sums s, so, sa, sn, sb, sc, s8: largest difference {worst:.1e} {'ok' if ok else 'FAIL'}")
    # The two triangles "b:" (bond orders, then the full bond weights) and the line "s,d:".
    heads = [k for k, l in enumerate(lines) if l == "b:"]
    n = model.n
    tri = lambda k: [float(v) for l in lines[k + 1:k + n] for v in l.split()]  # noqa: E731
    want = ([sum(model.components(i, j)) for i in range(1, n) for j in range(i)],
            [model.W[(i, j)][0] for i in range(1, n) for j in range(i)])
    sd = [float(v) for v in lines[lines.index("s,d:") + 1].split()]
    want_sd = [v for i in range(n) for v in (model.s[i], model.s[i] - model.nrow(i)[3])]
    for label, got, ref, tol in (("bond orders b:", tri(heads[0]), want[0], 1e-6),
                                 ("bond weights b:", tri(heads[1]), want[1], 1e-6),
                                 ("s,d:", sd, want_sd, 1e-5)):
        worst = max(abs(a - b) for a, b in zip(got, ref)) if len(got) == len(ref) else float("inf")
        ok = worst <= tol
        failures += 0 if ok else 1
        print(f"  {label} largest difference {worst:.1e} {'ok' if ok else 'FAIL'}")
    e = deck_script.energy(report)
    ok = abs(e - reference) <= TOL_E * abs(reference)
    failures += 0 if ok else 1
    print(f"  energy {e:.12f}, reference {reference:.12f}, difference {e - reference:.2e} {'ok' if ok else 'FAIL'}")
    wrong = {f"{k}'s sign flipped": -2 * v for k, v in terms.items() if k != "E0"}
    if model.Q != 0:
        wrong["Eq without the charge's multiplier term"] = -model.Q * model.lam / 2
    for what in ("Ez's two-fold term without its coupling", "Ec without its coordination factor",
                 "Ey's triples taken unordered"):
        wrong[what] = sum(model.terms(what).values()) - reference
    for k, v in sorted(wrong.items(), key=lambda kv: abs(kv[1])):
        print(f"  nearest wrong answer, {k}: moves the energy by {v:.3e}")
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    here = os.path.abspath(os.path.join(args.decks, "model_energies"))
    failures = 0
    for name in ("bm_reference.in", "bm_reference_cation.in"):
        failures += check_deck(args.binary, here, name)
    print("BM reference: " + ("all hold" if not failures else f"{failures} FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
