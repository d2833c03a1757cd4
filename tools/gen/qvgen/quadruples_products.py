"""The explicit quadruples products and the doubles projection of an
explicit quadruples array:
  sci_T22: for every a < b < c < d, i < j < k < l
    T4(a,b,c,d,i,j,k,l) += x sum over the pair splits (p,q|r,s) of (a,b,c,d)
      and (m,n|o,t) of (i,j,k,l) of sign sign' X(p,q,m,n) Y(r,s,o,t)
    (36 products; only ascending-pair elements of X and Y are read), then
    the canonical value is written on its 576 signed positions;
  sci_T1T3: for every a <= b <= c <= d, i <= j <= k <= l
    T4(a,b,c,d,i,j,k,l) += x sum over the single splits (s|t1,t2,t3) of
      (a,b,c,d) and (u|w1,w2,w3) of (i,j,k,l) of sign sign' X1(s,u)
      X3(t1,t2,t3,w1,w2,w3) (16 products, X3 read at ascending orders and
      their rotations), written on its 576 signed positions; every set
      with a repeated index is cleared on all its positions;
  sci_S22T4: for every a < b, i < j
    R2(a,b,i,j) += x/4 sum_cdkl X2(c,d,k,l) X4(a,b,c,d,i,j,k,l)
    with its three signed copies; pairs with a = b or i = j are cleared,
from the term tables below (see term_table for the notation): the signed
pair and single splits written out term by term, in the tables' order.

Tests: tests/correlation/amplitude_terms/quadruples_products_test.cpp
(the quadruples coefficients of T2^2 / 2 |0> and T1 T3 |0> on
determinants; sci_T22 and sci_S22T4 adjoint to each other).
"""
from .common import banner
from .excitation_permutations import SIGNED_PAIR_SPLITS, SINGLE_SPLITS
from .term_table import NestBlock, Routine

FAMILY = "quadruples_products"
CPP = "src/correlation/amplitude_terms/gen/quadruples_products.cpp"

SPACES = dict({l: "nv" for l in "abcd"}, **{l: "no" for l in "ijkl"})
ARRAYS = {"R2": "nv nv no no", "X2": "nv nv no no", "X4": "nv nv nv nv no no no no", "x": "",
          "T4": "nv nv nv nv no no no no", "X": "nv nv no no", "Y": "nv nv no no", "X1": "nv no",
          "X3": "nv nv nv no no no"}
V, O = "abcd", "ijkl"
ELEMENT = "a b c d i j k l"


def signed(sign, text):
    return ("s: + " if sign > 0 else "s: - ") + text


T22 = ["s = 0"] + [signed(p[1] * q[1], "X[%s %s %s %s] Y[%s %s %s %s]" % (
    V[p[0][0]], V[p[0][1]], O[q[0][0]], O[q[0][1]], V[p[0][2]], V[p[0][3]], O[q[0][2]], O[q[0][3]]))
    for p in SIGNED_PAIR_SPLITS for q in SIGNED_PAIR_SPLITS] + ["T4[%s] += x[] s[]" % ELEMENT]
T1T3 = ["s = 0"] + [signed(p[1] * q[1], "X1[%s %s] X3[%s %s %s %s %s %s]" % (
    V[p[0][0]], O[q[0][0]], V[p[0][1]], V[p[0][2]], V[p[0][3]], O[q[0][1]], O[q[0][2]], O[q[0][3]]))
    for q in SINGLE_SPLITS for p in SINGLE_SPLITS] + ["T4[%s] += x[] s[]" % ELEMENT]
SIZES = {"no": "No", "nv": "Nv"}

ROUTINES = [
    Routine("sci_T22", "the quadruples of X2 Y2 on the strictly canonical elements", None, SPACES, ARRAYS, SIZES,
            ["double* T4", "const double* X", "const double* Y", "double x", "int No", "int Nv"], None,
            blocks=[NestBlock(ELEMENT, T22, scatter="strict")]),
    Routine("sci_T1T3", "the quadruples of X1 X3 on the canonical elements, zero on repeats", None, SPACES, ARRAYS,
            SIZES, ["double* T4", "const double* X1", "const double* X3", "double x", "int No", "int Nv"], None,
            blocks=[NestBlock(ELEMENT, T1T3, scatter=True)]),
    Routine("sci_S22T4", "doubles contracted with quadruples into canonical doubles", None, SPACES, ARRAYS, SIZES,
            ["double* R2", "const double* X2", "const double* X4", "double x", "int No", "int Nv"], None,
            blocks=[NestBlock("a b i j", ["s = + X2[c d k l] X4[a b c d i j k l] | l k d c",
                                          "R2[a b i j] += 1/4 x[] s[]"], scatter=True)]),
]


def files():
    cpp = banner(FAMILY, "The explicit quadruples products and the doubles projection of a quadruples array; each "
                 "routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/quadruples_products.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/signed_scatter.hpp"\n\n'
    cpp += "namespace qv {\n\n" + "".join("using amplitude::%s;\n" % n for n in ("at2", "at4", "at6", "at8", "Index"))
    cpp += "\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
