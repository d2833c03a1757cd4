"""Products into triples, through intermediates of at most four indices (no
quadruples or quintuples array), from the term tables below (see
term_table for the notation). Each routine forms R3 on the strictly
canonical sets a < b < c, i < j < k and writes R3 + x f on their 36 signed
positions; the position antisymmetrisers are written out term by term:
A(a/bc) the signed choice of the distinguished index (+, -, +), A(ab/c)
that of the pair, S the signed sum over the six orderings, each term summed
apart from zero and added to the element's accumulator with its sign.

sci_H3T22: K(X2, Y2) with X2 contracted into eight intermediates with
Fvo, Rvooo, Rvvvo and Y2 open,
  WvvvoP(d,b,c,i) = sum_el X2(c,e,i,l) Rvvvo(d,e,b,l), IvoP(c,i) = sum_d WvvvoP(d,c,d,i),
  WvoooP(c,l,j,k) = sum_de X2(d,e,j,k) Rvvvo(d,e,c,l),
  WvoooH(c,j,k,l) = sum_dm X2(d,c,m,j) Rvooo(d,k,m,l),
  WvvvoH(a,b,d,i) = sum_lm X2(a,b,l,m) Rvooo(d,i,l,m), IvoH(b,i) = sum_d WvvvoH(d,b,d,i),
  IvoF(a,i) = sum_el X2(a,e,i,l) Fvo(e,l), WvoooF(c,l,j,k) = sum_e X2(c,e,j,k) Fvo(e,l),
U = 2 IvoF + IvoP - IvoH, G = 2 WvoooF + WvoooP;
  R3 += x [ A(a/bc) A(i/jk) U(a,i) Y2(b,c,j,k)
          + A(ab/c) A(i/jk) sum_l Y2(a,b,i,l) G(c,l,j,k)
          + A(ab/c) A(i/jk) sum_d WvvvoH(a,b,d,i) Y2(c,d,j,k)
          + 2 A(ab/c) S(ijk) sum_l Y2(a,b,i,l) WvoooH(c,j,k,l)
          + 2 A(i/jk) S(abc) sum_d Y2(a,d,j,k) WvvvoP(d,b,c,i) ].
For antisymmetric inputs K(X2, Y2) + K(Y2, X2) = 2 Proj3(X2 ^ Y2), so
K(T2, T2) with x = 1/2 is the triples projection of H T2^2 / 2.
sci_H3T13: x Proj3(X1 ^ X3), the Fvo, Rvooo, Rvvvo blocks on the quadruple
excitation of X1 and X3, over WvovoP(d,i,a,l) = sum_e X1(e,i) Rvvvo(d,e,a,l),
TP(a,b,i,j) = sum_del X3(b,d,e,i,j,l) Rvvvo(d,e,a,l), WvvvvP(d,e,c,b) =
sum_l X1(b,l) Rvvvo(d,e,c,l), WooooH(i,j,l,m) = sum_d X1(d,i) Rvooo(d,j,l,m),
WvovoH(d,i,a,l) = sum_m X1(a,m) Rvooo(d,i,m,l), TH(a,b,i,j) = sum_dlm
X3(a,d,b,j,l,m) Rvooo(d,i,l,m), TF(a,b,i,j) = sum_dl X3(a,b,d,i,j,l) Fvo(d,l),
the Fock dressings of X1 and their traces.
sci_H3T23: 1/4 sum_delm Rvvoo(d,e,l,m) (X2 ^ X3)(a,b,c,d,e,i,j,k,l,m) over
WvoooD(a,i,j,k) = sum_del X3(a,d,e,i,j,l) Rvvoo(d,e,k,l), WvvvoD(a,b,c,i) =
sum_dlm X3(a,b,d,i,l,m) Rvvoo(c,d,l,m), and the ladders, ring and traces of
X2 with Rvvoo.
Scratch: 3 Nv No^3 + 2 Nv^3 No + 3 Nv No (sci_H3T22); No^4 + 5 No^2 Nv^2 +
Nv^4 + 2 No^2 + 2 Nv^2 (sci_H3T13); No^4 + No^3 Nv + No Nv^3 + Nv^4 + No^2
Nv^2 + No^2 + No Nv + Nv^2 (sci_H3T23) doubles.

Tests: tests/correlation/amplitude_terms/triples_products_test.cpp
(<T| H T2^2 / 2 |0>, <T| H T2 T2' |0>, <T| H T1 T3 |0> and <T| H T2 T3 |0>
on determinants).
"""
import re

from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "triples_products"
CPP = "src/correlation/amplitude_terms/gen/triples_products.cpp"

SPACES = dict({l: "nv" for l in "abcde"}, **{l: "no" for l in "ijklm"})
SIZES = {"no": "No", "nv": "Nv"}
O3, V3, D2, VOVO, O4, V4 = "nv no no no", "nv nv nv no", "nv nv no no", "nv no nv no", "no no no no", \
    "nv nv nv nv"
BASE = {"R3": "nv nv nv no no no", "X1": "nv no", "X2": D2, "Y2": D2, "X3": "nv nv nv no no no", "Fvo": "nv no",
        "Rvooo": O3, "Rvvvo": V3, "Rvvoo": D2, "x": ""}

# The rows of A(p/qr) (the distinguished position first), A(pq/r) (the
# pair first) and S (the six orderings), with their signs.
SINGLE_OUT = [((0, 1, 2), 1), ((1, 0, 2), -1), ((2, 0, 1), 1)]
PAIR_OUT = [((0, 1, 2), 1), ((0, 2, 1), -1), ((1, 2, 0), 1)]
ORDERINGS = [((0, 1, 2), 1), ((0, 2, 1), -1), ((1, 0, 2), -1), ((1, 2, 0), 1), ((2, 0, 1), 1), ((2, 1, 0), -1)]


def permuted(vrow, orow, text):
    """text with A B C, I J K inside the brackets read as the permuted a b c,
    i j k of the two rows."""
    rename = dict(zip("ABC", ("abc"[t] for t in vrow[0])), **dict(zip("IJK", ("ijk"[t] for t in orow[0]))))
    return re.sub(r"\[([^\]]*)\]", lambda m: "[%s]" % " ".join(rename.get(w, w) for w in m.group(1).split()), text)


class Terms:
    """The lines of one element: each permuted term summed into its own
    local and added to an accumulator with its sign."""

    def __init__(self):
        self.lines, self.n = [], 0

    def term(self, acc, sign, vrow, orow, first, *more, factor=""):
        """first (and more) over the permuted indices; the first line forms
        the local, the others add to it; the local goes into acc with the
        sign of the two rows times sign (and the factor)."""
        self.n += 1
        z = "z%d" % self.n
        self.lines.append("%s = + %s" % (z, permuted(vrow, orow, first)))
        self.lines += ["%s: + %s" % (z, permuted(vrow, orow, t)) for t in more]
        self.lines.append("%s: %s %s%s[]" % (acc, "+" if vrow[1] * orow[1] * sign > 0 else "-", factor, z))

    def signed(self, acc, vrow, orow, text):
        """A product without sums added to acc with the sign of the rows."""
        self.lines.append("%s: %s %s" % (acc, "+" if vrow[1] * orow[1] > 0 else "-", permuted(vrow, orow, text)))


IDENTITY = ((0, 1, 2), 1)


def h3t22():
    e = Terms()
    e.lines.append("t = 0")
    for q in SINGLE_OUT:
        for p in SINGLE_OUT:
            e.signed("t", p, q, "U[A I] Y2[B C J K]")
        for p in PAIR_OUT:
            e.term("t", 1, p, q, "Y2[A B I l] G[C l J K] | l", "WvvvoH[A B d I] Y2[C d J K] | d")
    e.lines.append("r = 0")
    for q in ORDERINGS:
        for p in PAIR_OUT:
            e.term("r", 1, p, q, "Y2[A B I l] WvoooH[C J K l] | l")
    for q in SINGLE_OUT:
        for p in ORDERINGS:
            e.term("r", 1, p, q, "Y2[A d J K] WvvvoP[d B C I] | d")
    element = NestBlock("a b c i j k", e.lines + ["f = + t[] + 2 r[]", "R3[a b c i j k] += x[] f[]"],
                        scatter="strict")
    blocks = [
        NestBlock("d b c i", ["s = + X2[c e i l] Rvvvo[d e b l] | l e", "WvvvoP[d b c i] = + s[]"]),
        NestBlock("c i", ["s = + WvvvoP[d c d i] | d", "IvoP[c i] = + s[]"]),
        NestBlock("c l j k", ["p q = 0", ("e", ["p: + X2[d e j k] Rvvvo[d e c l] | d", "q: + X2[c e j k] Fvo[e l]"]),
                              "WvoooP[c l j k] = + p[]", "WvoooF[c l j k] = + q[]"]),
        NestBlock("c j k l", ["s = + X2[d c m j] Rvooo[d k m l] | m d", "WvoooH[c j k l] = + s[]"]),
        NestBlock("a b d i", ["s = + X2[a b l m] Rvooo[d i l m] | m l", "WvvvoH[a b d i] = + s[]"]),
        NestBlock("b i", ["s = + WvvvoH[d b d i] | d",
                          "t = + X2[b e i l] Fvo[e l] | l e", "IvoH[b i] = + s[]", "IvoF[b i] = + t[]"]),
    ]
    arrays = dict(BASE, WvoooP=O3, WvoooH=O3, WvoooF=O3, WvvvoP=V3, WvvvoH=V3, IvoP="nv no", IvoH="nv no",
                  IvoF="nv no", U="nv no", G=O3)
    return Routine("sci_H3T22", "K(X2, Y2) into triples, on strictly canonical sets", None, SPACES, arrays, SIZES,
                   ["double* R3", "const double* X2", "const double* Y2", "const double* Fvo", "const double* Rvooo",
                    "const double* Rvvvo", "double x", "int No", "int Nv"], None,
                   combos={"U": ("a i", "+ 2 IvoF[a i] + IvoP[a i] - IvoH[a i]"),
                           "G": ("c l j k", "+ 2 WvoooF[c l j k] + WvoooP[c l j k]")},
                   scratch=["WvoooP", "WvoooH", "WvoooF", "WvvvoP", "WvvvoH", "IvoP", "IvoH", "IvoF"],
                   blocks=blocks + [element])


def h3t13():
    e = Terms()
    e.lines += ["t = + EF[] X3[a b c i j k]",
                "t: - IFH[l i] X3[a b c l j k] - IFH[l j] X3[a b c i l k] - IFH[l k] X3[a b c i j l] | l",
                "t: + IPF[d a] X3[d b c i j k] + IPF[d b] X3[a d c i j k] + IPF[d c] X3[a b d i j k] | d"]
    for q in SINGLE_OUT:
        for p in SINGLE_OUT:
            e.n += 1
            n = e.n
            e.lines += [permuted(p, q, "h%d = + TP[C B J K] - TP[B C J K] + TH[B C J K] - TH[B C K J]" % n),
                        permuted(p, q, "g%d = + TF[B C J K] + 1/2 h%d[]" % (n, n)),
                        permuted(p, q, "z%d = + X1[A I] g%d[]" % (n, n)),
                        permuted(p, q, "z%d: - WPH[d I A l] X3[B C d J K l] | l d" % n),
                        "t: %s z%d[]" % ("+" if p[1] * q[1] > 0 else "-", n)]
    for p in ORDERINGS:
        e.term("t", -1, p, IDENTITY, "WvvvvP[d e A B] X3[d e C i j k] | e d", factor="1/2 ")
    for q in ORDERINGS:
        e.term("t", 1, IDENTITY, q, "WooooH[I J l m] X3[a b c l m K] | m l", factor="1/2 ")
    element = NestBlock("a b c i j k", e.lines + ["R3[a b c i j k] += x[] t[]"], scatter="strict")
    blocks = [
        NestBlock("d i a l", ["p = + X1[e i] Rvvvo[d e a l] | e", "h = + X1[a m] Rvooo[d i m l] | m",
                              "WvovoP[d i a l] = + p[]", "WvovoH[d i a l] = + h[]"]),
        NestBlock("d a", ["s t = 0", ("l", ["s: + WvovoP[d l a l]", "t: + Fvo[d l] X1[a l]"]),
                          "IvvP[d a] = + s[]", "IvvF[d a] = + t[]"]),
        NestBlock("a b i j", ["p h q = 0",
                              ("l d", ["p: + X3[b d e i j l] Rvvvo[d e a l] | e",
                                       "h: + X3[a d b j l m] Rvooo[d i l m] | m",
                                       "q: + X3[a b d i j l] Fvo[d l]"]),
                              "TP[a b i j] = + p[]", "TH[a b i j] = + h[]", "TF[a b i j] = + q[]"]),
        NestBlock("d e c b", ["s = + X1[b l] Rvvvo[d e c l] | l", "WvvvvP[d e c b] = + s[]"]),
        NestBlock("i j l m", ["s = + X1[d i] Rvooo[d j l m] | d", "WooooH[i j l m] = + s[]"]),
        NestBlock("i l", ["s = + WooooH[m i m l] | m", "t = + Fvo[d l] X1[d i] | d",
                          "IooH[i l] = + s[]", "IooF[l i] = + t[]"], order="l i"),
        "EF = 0;",
        NestBlock("i", ["EF: + IooF[i i]"], outer=["EF"]),
    ]
    arrays = dict(BASE, WooooH=O4, WvovoP=VOVO, WvovoH=VOVO, TP=D2, TH=D2, TF=D2, WvvvvP=V4, IooH="no no",
                  IooF="no no", IvvP="nv nv", IvvF="nv nv", EF="", IFH="no no", IPF="nv nv", WPH=VOVO)
    return Routine("sci_H3T13", "x Proj3(X1 ^ X3), on strictly canonical sets", None, SPACES, arrays, SIZES,
                   ["double* R3", "const double* X1", "const double* X3", "const double* Fvo", "const double* Rvooo",
                    "const double* Rvvvo", "double x", "int No", "int Nv"], None,
                   combos={"IFH": ("l i", "+ IooF[l i] + IooH[i l]"), "IPF": ("d a", "+ IvvP[d a] - IvvF[d a]"),
                           "WPH": ("d i a l", "+ WvovoP[d i a l] - WvovoH[d i a l]")},
                   scratch=["WooooH", "WvovoP", "WvovoH", "TP", "TH", "TF", "WvvvvP", "IooH", "IooF", "IvvP",
                            "IvvF", "EF"],
                   blocks=blocks + [element])


def h3t23():
    e = Terms()
    e.lines += ["t = + 1/4 ED[] X3[a b c i j k]", "h = 0",
                "h: + IvvD[d a] X3[d b c i j k] + IvvD[d b] X3[a d c i j k] + IvvD[d c] X3[a b d i j k] | d",
                "h: + IooD[l i] X3[a b c l j k] + IooD[l j] X3[a b c i l k] + IooD[l k] X3[a b c i j l] | l",
                "t: - 1/2 h[]"]
    for q in SINGLE_OUT:
        for p in PAIR_OUT:
            e.term("t", 1, p, q, "X2[A B I l] WvoooD[C J K l] | l", factor="1/2 ")
    for q in PAIR_OUT:
        for p in SINGLE_OUT:
            e.term("t", 1, p, q, "X2[A d I J] WvvvoD[B C d K] | d", factor="1/2 ")
        for p in PAIR_OUT:
            e.term("t", 1, p, q, "1/4 X2[A B I J] IvoD[C K]", "X3[A B d I J l] WvovoD[d l C K] | l d")
    for q in SINGLE_OUT:
        e.term("t", 1, IDENTITY, q, "X3[a b c I l m] WooooD[l m J K] | m l", factor="1/4 ")
    for p in SINGLE_OUT:
        e.term("t", 1, p, IDENTITY, "X3[A d e i j k] WvvvvD[d e B C] | e d", factor="1/4 ")
    element = NestBlock("a b c i j k", e.lines + ["R3[a b c i j k] += t[]"], scatter="strict")
    blocks = [
        NestBlock("a i j k", ["s = + X3[a d e i j l] Rvvoo[d e k l] | l e d", "WvoooD[a i j k] = + s[]"]),
        NestBlock("a b c i", ["s = + X3[a b d i l m] Rvvoo[c d l m] | m l d", "WvvvoD[a b c i] = + s[]"]),
        NestBlock("a i", ["s = + WvoooD[a i l l] | l", "IvoD[a i] = + s[]"]),
        NestBlock("i j k l", ["s = + X2[d e k l] Rvvoo[d e i j] | e d", "WooooD[i j k l] = + s[]"]),
        NestBlock("a b c d", ["s = + X2[c d l m] Rvvoo[a b l m] | m l", "WvvvvD[a b c d] = + s[]"]),
        NestBlock("a i b j", ["s = + X2[b d j l] Rvvoo[a d i l] | l d", "WvovoD[a i b j] = + s[]"]),
        NestBlock("a b", ["s = + WvovoD[a l b l] | l", "IvvD[a b] = + s[]"]),
        NestBlock("i j", ["s = + WvovoD[d i d j] | d", "IooD[i j] = + s[]"]),
        "ED = 0;",
        NestBlock("i", ["ED: + IooD[i i]"], outer=["ED"]),
    ]
    arrays = dict(BASE, WooooD=O4, WvoooD=O3, WvvvoD=V3, WvvvvD=V4, WvovoD=VOVO, IooD="no no", IvoD="nv no",
                  IvvD="nv nv", ED="")
    return Routine("sci_H3T23", "1/4 Rvvoo (X2 ^ X3) into triples, on strictly canonical sets", None, SPACES, arrays,
                   SIZES, ["double* R3", "const double* X2", "const double* X3", "const double* Rvvoo", "int No",
                           "int Nv"], None,
                   scratch=["WooooD", "WvoooD", "WvvvoD", "WvvvvD", "WvovoD", "IooD", "IvoD", "IvvD", "ED"],
                   blocks=blocks + [element])


def files():
    cpp = banner(FAMILY, "Products into triples; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/signed_scatter.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::at6;\n" \
           "using amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in (h3t22(), h3t13(), h3t23()))
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
