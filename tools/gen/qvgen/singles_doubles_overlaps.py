"""Overlap-type products of a singles-doubles vector with T1 T2, the vector
acting as a de-excitation (the overlap matrices of the CIS+SD and CISDSD
subspaces, the "S12T12=" check of the CCSD drivers):
  Y1(a,i) += 1/4 T1(a,i) sXT2 - 1/2 sum_k T1(a,k) XT2oo(i,k)
             - 1/2 sum_c T1(c,i) XT2vv(a,c) + sum_kc X2T1(c,k) T2(a,c,i,k)
  Y2(a,b,i,j) += sXT1 T2(a,b,i,j) + P(ab)P(ij) X1T2(a,i) T1(b,j)
             - X1T1oo and X1T1vv dressings of T2
with XT2oo(i,k) = sum_cdm T2(c,d,i,m) X2(c,d,k,m), XT2vv(a,c) = sum_dmn
T2(a,d,m,n) X2(c,d,m,n), X2T1(a,i) = sum_ck X2(a,c,i,k) T1(c,k), sXT2 = tr
XT2vv; X1T2(a,i) = sum_ck X1(c,k) T2(a,c,i,k), X1T1oo(i,m) = sum_c T1(c,i)
X1(c,m), X1T1vv(a,e) = sum_k T1(a,k) X1(e,k), sXT1 = tr X1T1oo (oo, vv, vo
below). The two halves are the gradients of one scalar, the overlap of X1 X2
with T1 T2; each is formed only where its output is given.
Restricted: spin sums over a closed shell (2 X(a,b,i,j) - X(b,a,i,j) on
same-spin loops, X2t and T2t); unrestricted: the spin blocks, mixed pairs
weighted 2 (capital letters run over the beta orbitals).
Scratch: No^2 + No Nv + Nv^2 doubles (per spin). From the term tables below
(see term_table for the notation).

Tests: tests/correlation/amplitude_terms/singles_doubles_overlaps_test.cpp
(the determinant overlaps; the spin blocks; the scalar identities).
"""
import re

from .common import banner
from .term_table import Given, NestBlock, Routine

FAMILY = "singles_doubles_overlaps"
CPP = "src/correlation/amplitude_terms/gen/singles_doubles_overlaps.cpp"

SPACES = dict({l: "nv" for l in "abcde"}, **{l: "no" for l in "ijkmn"})
D2 = "nv nv no no"
ARRAYS = {"Y1": "nv no", "Y2": D2, "X1": "nv no", "T1": "nv no", "X2": D2, "T2": D2, "X2t": D2, "T2t": D2,
          "oo": "no no", "vo": "nv no", "vv": "nv nv"}
SIZES = {"no": "No", "nv": "Nv"}
COMBOS = {"X2t": ("a b i j", "+ 2 X2[a b i j] - X2[b a i j]"), "T2t": ("a b i j", "+ 2 T2[a b i j] - T2[b a i j]")}


def s12t12(x2c, t2c, f):
    """The spin-orbital (f = 1) and restricted (f = 2) kernels: x2c and t2c
    name the doubles in the combination their loops take, f the factor of
    the spin sums."""
    scale = "" if f == 1 else "%d " % f
    y1 = [
        NestBlock("i k", ["s = + T2[c d i m] %s[c d k m] | m d c" % x2c, "oo[i k] = %ss[]" % scale]),
        NestBlock("a c", ["s = + T2[a d m n] %s[c d m n] | n m d" % x2c, "vv[a c] = %ss[]" % scale]),
        NestBlock("a i", ["s = + %s[a c i k] T1[c k] | k c" % x2c, "vo[a i] = s[]"]),
        "double sxt2 = 0;",
        NestBlock("c", ["sxt2: + vv[c c]"], outer=["sxt2"]),
    ] + ([] if f == 1 else ["sxt2 *= %d.0;" % f]) + [
        NestBlock("a i", ["s = + 1/4 T1[a i] sxt2[]", "u = + T1[a k] oo[i k] | k", "u: + T1[c i] vv[a c] | c",
                          "r = + vo[c k] %s[a c i k] | k c" % t2c, "Y1[a i] += s[] - 1/2 u[] + r[]"],
                  outer=["sxt2"]),
    ]
    y2 = ["s = + sxt1[] T2[a b i j] + vo[a i] T1[b j] + vo[b j] T1[a i]"]
    if f == 1:
        y2.append("s: - vo[a j] T1[b i] - vo[b i] T1[a j]")
    y2 += ["s: - oo[i m] T2[a b m j] | m", "s: - oo[j m] T2[a b i m] | m", "s: - vv[a e] T2[e b i j] | e",
           "s: - vv[b e] T2[a e i j] | e", "Y2[a b i j] += s[]"]
    y2 = [
        NestBlock("a i", ["s = + X1[c k] %s[a c i k] | k c" % t2c, "vo[a i] = s[]"]),
        NestBlock("i m", ["s = + T1[c i] X1[c m] | c", "oo[i m] = s[]"]),
        NestBlock("a e", ["s = + T1[a k] X1[e k] | k", "vv[a e] = s[]"]),
        "double sxt1 = 0;",
        NestBlock("i", ["sxt1: + oo[i i]"], outer=["sxt1"]),
    ] + ([] if f == 1 else ["sxt1 *= %d.0;" % f]) + [NestBlock("a b i j", y2, outer=["sxt1"])]
    return [Given("Y1", y1), Given("Y2", y2)]


# The unrestricted blocks: lower-case letters over the alpha orbitals,
# capitals over the beta.
USPACES = dict({l: "va" for l in "abcde"}, **{l: "oa" for l in "ijkmn"}, **{l: "vb" for l in "ABCDE"},
               **{l: "ob" for l in "IJKMN"})
UARRAYS = {"Y1a": "va oa", "Y1b": "vb ob", "Y2aa": "va va oa oa", "Y2bb": "vb vb ob ob", "Y2ab": "va vb oa ob",
           "X1a": "va oa", "X1b": "vb ob", "T1a": "va oa", "T1b": "vb ob", "X2aa": "va va oa oa",
           "X2bb": "vb vb ob ob", "X2ab": "va vb oa ob", "T2aa": "va va oa oa", "T2bb": "vb vb ob ob",
           "T2ab": "va vb oa ob", "ooa": "oa oa", "oob": "ob ob", "voa": "va oa", "vob": "vb ob", "vva": "va va",
           "vvb": "vb vb"}
USIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}


def beta(lines):
    """Lines of the alpha blocks in the letters and arrays of the beta ones."""
    def one(text):
        text = re.sub(r"(?<![\w])([a-n])(?![\w\[])", lambda m: m.group(1).upper(), text)
        return re.sub(r"\b(Y1|X1|T1|oo|vo|vv)a\[", r"\1b[", re.sub(r"\b(Y2|X2|T2)aa\[", r"\1bb[", text))
    return [one(l) for l in lines]


def same_spin_y2(index, lines):
    return NestBlock(index, lines, outer=["sxt1"])


Y2AA = ["s = + sxt1[] T2aa[a b i j] + voa[a i] T1a[b j] + voa[b j] T1a[a i]",
        "s: - voa[a j] T1a[b i] - voa[b i] T1a[a j]",
        "s: - ooa[i m] T2aa[a b m j] | m", "s: - ooa[j m] T2aa[a b i m] | m",
        "s: - vva[a e] T2aa[e b i j] | e", "s: - vva[b e] T2aa[a e i j] | e", "Y2aa[a b i j] += s[]"]

UCI_Y1 = [
    NestBlock("i k", ["s m2 = 0", "s: + T2aa[c d i m] X2aa[c d k m] | m d c",
                      "m2: + T2ab[c D i M] X2ab[c D k M] | M D c", "ooa[i k] = + s[] + 2 m2[]"]),
    NestBlock("I K", ["s m2 = 0", "s: + T2bb[C D I M] X2bb[C D K M] | M D C",
                      "m2: + T2ab[c D m I] X2ab[c D m K] | m D c", "oob[I K] = + s[] + 2 m2[]"]),
    NestBlock("a c", ["s m2 = 0", "s: + T2aa[a d m n] X2aa[c d m n] | n m d",
                      "m2: + T2ab[a D m N] X2ab[c D m N] | N m D", "vva[a c] = + s[] + 2 m2[]"]),
    NestBlock("A C", ["s m2 = 0", "s: + T2bb[D A M N] X2bb[D C M N] | N M D",
                      "m2: + T2ab[d A m N] X2ab[d C m N] | N m d", "vvb[A C] = + s[] + 2 m2[]"]),
    NestBlock("a i", ["s = + X2aa[a c i k] T1a[c k] | k c", "s: + X2ab[a C i K] T1b[C K] | K C", "voa[a i] = s[]"]),
    NestBlock("A I", ["s = + X2bb[A C I K] T1b[C K] | K C", "s: + X2ab[c A k I] T1a[c k] | k c", "vob[A I] = s[]"]),
    "double sxt2 = 0;",
    NestBlock("c", ["sxt2: + vva[c c]"], outer=["sxt2"]),
    NestBlock("C", ["sxt2: + vvb[C C]"], outer=["sxt2"]),
    NestBlock("a i", ["s = + 1/4 T1a[a i] sxt2[]", "u = + T1a[a k] ooa[i k] | k", "u: + T1a[c i] vva[a c] | c",
                      "r = + voa[c k] T2aa[a c i k] | k c", "r: + vob[C K] T2ab[a C i K] | K C",
                      "Y1a[a i] += s[] - 1/2 u[] + r[]"], outer=["sxt2"]),
    NestBlock("A I", ["s = + 1/4 T1b[A I] sxt2[]", "u = + T1b[A K] oob[I K] | K", "u: + T1b[C I] vvb[A C] | C",
                      "r = + vob[C K] T2bb[A C I K] | K C", "r: + voa[c k] T2ab[c A k I] | k c",
                      "Y1b[A I] += s[] - 1/2 u[] + r[]"], outer=["sxt2"]),
]

UCI_Y2 = [
    NestBlock("a i", ["s = + X1a[c k] T2aa[a c i k] | k c", "s: + X1b[C K] T2ab[a C i K] | K C", "voa[a i] = s[]"]),
    NestBlock("A I", ["s = + X1b[C K] T2bb[A C I K] | K C", "s: + X1a[c k] T2ab[c A k I] | k c", "vob[A I] = s[]"]),
    "double ta = 0, tb = 0;",
    NestBlock("i m", ["s = + T1a[c i] X1a[c m] | c", "ooa[i m] = s[]"]),
    NestBlock("a e", ["s = + T1a[a k] X1a[e k] | k", "vva[a e] = s[]"]),
    NestBlock("i", ["ta: + ooa[i i]"], outer=["ta"]),
    NestBlock("I M", ["s = + T1b[C I] X1b[C M] | C", "oob[I M] = s[]"]),
    NestBlock("A E", ["s = + T1b[A K] X1b[E K] | K", "vvb[A E] = s[]"]),
    NestBlock("I", ["tb: + oob[I I]"], outer=["tb"]),
    "const double sxt1 = ta + tb;",
    same_spin_y2("a b i j", Y2AA),
    same_spin_y2("A B I J", beta(Y2AA)),
    NestBlock("a B i J", ["s = + sxt1[] T2ab[a B i J] + voa[a i] T1b[B J] + vob[B J] T1a[a i]",
                          "s: - ooa[i m] T2ab[a B m J] | m", "s: - oob[J M] T2ab[a B i M] | M",
                          "s: - vva[a e] T2ab[e B i J] | e", "s: - vvb[B E] T2ab[a E i J] | E",
                          "Y2ab[a B i J] += s[]"], outer=["sxt1"]),
]

ARGS = ["double* Y1", "double* Y2", "const double* X1", "const double* X2", "const double* T1", "const double* T2",
        "int No", "int Nv"]

ROUTINES = [
    Routine("sci_S12T12", "the overlap products of X1 X2 with T1 T2", None, SPACES, ARRAYS, SIZES, ARGS, None,
            scratch=["oo", "vo", "vv"], blocks=s12t12("X2", "T2", 1)),
    Routine("rci_S12T12", "the restricted overlap products", None, SPACES, ARRAYS, SIZES, ARGS, None,
            combos=COMBOS, scratch=["oo", "vo", "vv"], blocks=s12t12("X2t", "T2t", 2)),
    Routine("uci_S12T12", "the unrestricted overlap products", None, USPACES, UARRAYS, USIZES,
            ["double* Y1a", "double* Y1b", "double* Y2aa", "double* Y2bb", "double* Y2ab", "const double* X1a",
             "const double* X1b", "const double* X2aa", "const double* X2bb", "const double* X2ab",
             "const double* T1a", "const double* T1b", "const double* T2aa", "const double* T2bb",
             "const double* T2ab", "int Noa", "int Nob", "int Nva", "int Nvb"], None,
            scratch=["ooa", "oob", "voa", "vob", "vva", "vvb"],
            parts=[("singles", [Given("Y1a", UCI_Y1)]), ("doubles", [Given("Y2aa", UCI_Y2)])], inline_parts=True),
]


def files():
    cpp = banner(FAMILY, "The overlap products of a singles-doubles vector with T1 T2; each routine under its "
                 "equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
