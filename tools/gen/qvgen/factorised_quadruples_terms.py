"""Factorised quadruples terms of the CIDD and CISDSD drivers: the doubles
projection by a left doubles vector L2 of quadruples built from doubles
or triples vectors, through intermediates of at most four indices.
  sci_S22T22: with WX(k,l,i,j) = sum_cd L2(c,d,k,l) X2(c,d,i,j), PX(a,b,i,j) =
    sum_me L2(a,e,i,m) X2(b,e,j,m) and the traces GX(m,i) = sum_e PX(e,e,m,i),
    KX(e,a) = sum_m PX(e,a,m,m):
    R2 += x/2 [sum_kl Y2(a,b,k,l) WX(k,l,i,j) + Y2(a,b,i,j) tr WX]
        + x [sum_m (Y2(a,b,j,m) GX(m,i) - Y2(a,b,i,m) GX(m,j))
             + sum_e (Y2(b,e,i,j) KX(e,a) - Y2(a,e,i,j) KX(e,b))]
        + x [the four rings Y2 PX of P(ij) P(ab)]
    which is twice sci_H2T22 with L2 in the place of the integrals.
  sci_H22T3: (x/4) sum_cdkl L2(c,d,k,l) Q3(a,b,c,d,i,j,k,l), Q3 the
    quadruples that Fvo, Rvooo and Rvvvo make from X3, as ten terms over
    MF(a,k,i,j) = sum_e L2(a,e,i,j) Fvo(e,k), MV(a,b,c,i) = sum_me L2(b,e,i,m)
    Rvvvo(a,e,c,m), MO(a,k,i,j) = sum_me L2(a,e,i,m) Rvooo(e,k,m,j),
    ZV(a,b,c,i) = sum_mne L2(c,e,m,n) X3(a,b,e,i,m,n), ZO(a,k,i,j) = sum_mef
    L2(e,f,j,m) X3(a,e,f,k,i,m), MW(a,k,i,j) = sum_ef L2(e,f,i,j) Rvvvo(e,f,a,k),
    MN(a,b,c,i) = sum_mn L2(a,b,m,n) Rvooo(c,i,m,n).
from the term tables below (see term_table for the notation). Only
canonical elements a < b, i < j are formed, each written with its three
signed copies; elements with a = b or i = j are not touched.
Scratch: No^4 + No^2 Nv^2 (sci_S22T22), 4 No^3 Nv + 3 No Nv^3 (sci_H22T3).

Tests: tests/correlation/amplitude_terms/factorised_quadruples_terms_test.cpp
(the explicit routes through sci_T22, sci_H4T3 and sci_S22T4; sci_H2T22).
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "factorised_quadruples_terms"
CPP = "src/correlation/amplitude_terms/gen/factorised_quadruples_terms.cpp"

SPACES = dict({l: "nv" for l in "abcdef"}, **{l: "no" for l in "ijklmn"})
D2 = "nv nv no no"
VOOO, VVVO = "nv no no no", "nv nv nv no"
SIZES = {"no": "No", "nv": "Nv"}

# sci_S22T22: the ladder and ring intermediates, then each element from the
# traces (summed where they are read), the ladder and the four rings.
S22T22 = [
    NestBlock("k l i j", ["s = + L2[c d k l] X2[c d i j] | d c", "WX[k l i j] = s[]"]),
    NestBlock("a b i j", ["s = + L2[a e i m] X2[b e j m] | m e", "PX[a b i j] = s[]"]),
    NestBlock("a b i j", [
        "z1 tr z2 z3 = 0",
        ("l k", ["z1: + Y2[a b k l] WX[k l i j]", "tr: + WX[k l k l]"]),
        "z1: + Y2[a b i j] tr[]",
        ("m", ["gi = + PX[e e m i] | e", "gj = + PX[e e m j] | e", "z2: + Y2[a b j m] gi[] - Y2[a b i m] gj[]"]),
        ("e", ["ka = + PX[e a m m] | m", "kb = + PX[e b m m] | m", "z2: + Y2[b e i j] ka[] - Y2[a e i j] kb[]"]),
        ("m e", ["z3: + Y2[a e i m] PX[e b m j] + Y2[b e j m] PX[e a m i] - Y2[b e i m] PX[e a m j]"
                 " - Y2[a e j m] PX[e b m i]"]),
        "t = + 1/2 x[] z1[] + x[] z2[] + x[] z3[]",
        "R2[a b i j] += t[]",
    ], scatter="strict"),
]

# sci_H22T3: the occupied and virtual intermediates four at a time and three
# at a time, then the ten terms of each element summed into one accumulator.
H22T3 = [
    NestBlock("a k i j", [
        "mf mo zo mw = 0",
        ("e", ["mf: + L2[a e i j] Fvo[e k]",
               ("m", ["mo: + L2[a e i m] Rvooo[e k m j]", ("f", ["zo: + L2[e f j m] X3[a e f k i m]"])]),
               ("f", ["mw: + L2[e f i j] Rvvvo[e f a k]"])]),
        "MF[a k i j] = mf[]", "MO[a k i j] = mo[]", "ZO[a k i j] = zo[]", "MW[a k i j] = mw[]",
    ], order="j i k a"),
    NestBlock("a b c i", [
        "mv zv mn = 0",
        ("m", [("e", ["mv: + L2[b e i m] Rvvvo[a e c m]", ("n", ["zv: + L2[c e m n] X3[a b e i m n]"])]),
               ("n", ["mn: + L2[a b m n] Rvooo[c i m n]"])]),
        "MV[a b c i] = mv[]", "ZV[a b c i] = zv[]", "MN[a b c i] = mn[]",
    ]),
    NestBlock("a b i j", [
        "s = 0",
        ("m", ["s: + ZO[a j i m] Fvo[b m] + ZO[b i j m] Fvo[a m] - ZO[a i j m] Fvo[b m] - ZO[b j i m] Fvo[a m]"
               " + ZO[a i m m] Fvo[b j] + ZO[b j m m] Fvo[a i] - ZO[a j m m] Fvo[b i] - ZO[b i m m] Fvo[a j]"]),
        ("m n e", ["s: + Xba[a b e j i n] MF[e m n m] + Xba[a b e i m n] MF[e j n m] + Xba[a b e j n m] MF[e i n m]"
                   " + Xba[a b e i j m] MF[e n n m]"]),
        ("m e f", ["s: + MV[e e f m] Xij[f a b i j m] + 2 MV[a e f m] Xij[f b e i j m] + MV[b e f m] Xq[f a e i j m]"]),
        ("c e", ["s: + 2 ZV[e a c i] Rvvvo[b c e j] - 2 ZV[e a c j] Rvvvo[b c e i] + ZV[e b c i] Vs[a c e j]"
                 " + ZV[e b c j] Vt[a c e i] + ZV[e c c i] Rvvvo[a b e j] - ZV[e c c j] Rvvvo[a b e i]"]),
        ("m e", ["s: + Rvvvo[a b e m] Zs[e i j m]"]),
        ("m n e", ["s: + X3[e a b i n m] MW[e j n m] - X3[e a b j n m] MW[e i n m]"]),
        ("m n e", ["s: + MO[e n m m] Xba[a b e n i j] + 2 MO[e n m i] Xba[a b e n j m] + MO[e n m j] Xr[a b e n m i]"]),
        ("m n", ["s: + 2 ZO[a n i m] Rvooo[b n j m] + 2 ZO[b n j m] Rvooo[a n i m] - 2 ZO[a n j m] Rvooo[b n i m]"
                 " - 2 ZO[b n i m] Rvooo[a n j m] + ZO[a n m m] Rvooo[b n i j] - ZO[b n m m] Rvooo[a n i j]"]),
        ("e m", ["s: - 2 Rvooo[e m i j] ZV[a b e m]"]),
        ("m e f", ["s: - MN[e f a m] X3[b e f m i j] - MN[e f b m] X3[a f e m i j]"]),
        "R2[a b i j] += 1/4 x[] s[]",
    ], scatter="strict"),
]

T3 = "nv nv nv no no no"
# Differences of the placements of X3, Rvvvo and ZO that the terms read as one factor.
H22T3_COMBOS = {
    "Xba": ("a b c i j k", "+ X3[b a c i j k] - X3[a b c i j k]"),
    "Xij": ("a b c i j k", "+ X3[a b c i j k] - X3[a b c j i k]"),
    "Xq": ("a b c i j k", "+ X3[a b c j i k] - X3[a b c i j k] + X3[a c b i j k] - X3[a c b j i k]"),
    "Xr": ("a b c i j k", "+ X3[b a c i j k] + X3[a b c i k j] - X3[b a c i k j] - X3[a b c i j k]"),
    "Vs": ("a b c i", "+ Rvvvo[b a c i] - Rvvvo[a b c i]"),
    "Vt": ("a b c i", "+ Rvvvo[a b c i] - Rvvvo[b a c i]"),
    "Zs": ("a k i j", "+ ZO[a i k j] - ZO[a k i j]"),
}

ROUTINES = [
    Routine("sci_S22T22", "the L2 projection of X2 ^ Y2 (one order)", None, SPACES,
            {"R2": D2, "L2": D2, "X2": D2, "Y2": D2, "x": "", "WX": "no no no no", "PX": D2}, SIZES,
            ["double* R2", "const double* L2", "const double* X2", "const double* Y2", "double x", "int No",
             "int Nv"], None, scratch=["WX", "PX"], blocks=S22T22),
    Routine("sci_H22T3", "x/4 sum L2(c,d,k,l) Q3(a,b,c,d,i,j,k,l), Q3 the quadruples Fvo, Rvooo, Rvvvo make "
            "from X3", None, SPACES,
            dict({"R2": D2, "L2": D2, "X3": T3, "Fvo": "nv no", "Rvooo": VOOO, "Rvvvo": VVVO, "x": ""},
                 **{a: VOOO for a in ("MO", "ZO", "MW", "MF", "Zs")},
                 **{a: VVVO for a in ("MV", "ZV", "MN", "Vs", "Vt")},
                 **{a: T3 for a in ("Xba", "Xij", "Xq", "Xr")}), SIZES,
            ["double* R2", "const double* L2", "const double* X3", "const double* Fvo", "const double* Rvooo",
             "const double* Rvvvo", "double x", "int No", "int Nv"], None, combos=H22T3_COMBOS,
            scratch=["MO", "ZO", "MW", "MF", "MV", "ZV", "MN"], blocks=H22T3),
]


def files():
    cpp = banner(FAMILY, "The factorised quadruples terms from doubles and triples; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/factorised_quadruples_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::at6;\n" \
           "using amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
