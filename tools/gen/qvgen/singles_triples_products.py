"""The singles-triples product term of the coupled-cluster doubles
equations, with <mn||ef> = V(e,f,m,n):
  sum_me F(m,e) T3(a,b,e,i,j,m), F(m,e) = sum_nf <mn||ef> X1(f,n)
  - 1/2 P(ab) sum_mef [sum_n X1(b,n) <nm||ef>] T3(a,e,f,i,j,m)
  - 1/2 P(ij) sum_mne [sum_f X1(f,j) <mn||fe>] T3(a,b,e,i,m,n)
  + P(ij) P(ab) X1(a,i) 1/4 sum_mnef <mn||ef> T3(b,e,f,j,m,n)
from the term tables below (see term_table for the notation). Each sum
reads two or four placements of T3 that are equal for an antisymmetric T3
(the combinations T3s, T3r, T3q), with an overall x/4. sci_H2T13 goes
through
  Ivooo(e,k,n,m) = sum_c X1(c,k) V(e,c,n,m), Ivvvo(e,f,a,m) = sum_n X1(a,n) V(e,f,n,m),
  Ivo(e,m) = sum_c Ivvvo(c,e,c,m), Svo(a,i) = sum_klcd T3(a,d,c,i,l,k) V(d,c,l,k);
sci_H2T13_n8 sums the sixteen placements element by element. Only the
canonical elements a < b, i < j are summed; each is written with its three
signed copies, and elements with a = b or i = j are set to zero.
Scratch (sci_H2T13): No^3 Nv + Nv^3 No + 2 No Nv doubles.

Tests: tests/correlation/amplitude_terms/singles_triples_products_test.cpp
(<D| H T1 T3 |0> on determinants; the two forms against each other).
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "singles_triples_products"
CPP = "src/correlation/amplitude_terms/gen/singles_triples_products.cpp"

SPACES = dict({l: "nv" for l in "abcdef"}, **{l: "no" for l in "ijklmn"})
T3 = "nv nv nv no no no"
ARRAYS = {"R2": "nv nv no no", "X1": "nv no", "T3": T3, "V": "nv nv no no", "x": "", "Ivooo": "nv no no no",
          "Ivvvo": "nv nv nv no", "Ivo": "nv no", "Svo": "nv no", "T3s": T3, "T3r": T3, "T3q": T3}
SIZES = {"no": "No", "nv": "Nv"}
ARGS = ["double* R2", "const double* X1", "const double* T3", "const double* V", "double x", "int No", "int Nv"]
# Placements of T3 equal for an antisymmetric T3, summed as the kernel reads them.
COMBOS = {"T3s": ("a b c i j k", "+ T3[a b c i j k] + T3[b c a i j k]"),
          "T3r": ("a b c i j k", "+ T3[a b c i j k] + T3[a b c j k i]"),
          "T3q": ("a b c i j k", "+ T3[a b c i j k] + T3[b c a i j k] + T3[a b c j k i] + T3[b c a j k i]")}

INTERMEDIATES = [
    NestBlock("e k n m", ["s = + X1[c k] V[e c n m] | c", "Ivooo[e k n m] = + s[]"]),
    NestBlock("e f a m", ["s = + X1[a n] V[e f n m] | n", "Ivvvo[e f a m] = + s[]"]),
    NestBlock("e m", ["s = + Ivvvo[c e c m] | c", "Ivo[e m] = + s[]"]),
    NestBlock("a i", ["s = + T3[a d c i l k] V[d c l k] | k l c d", "Svo[a i] = + s[]"]),
]

ELEMENT = NestBlock("a b i j", [
    "s = + X1[b j] Svo[a i] + X1[a i] Svo[b j] - X1[b i] Svo[a j] - X1[a j] Svo[b i]",
    "s: + T3s[e a b n m i] Ivooo[e j n m] - T3s[e a b j n m] Ivooo[e i n m] | m n e",
    "s: + T3r[b e f m i j] Ivvvo[e f a m] - T3r[e f a m i j] Ivvvo[e f b m] | m f e",
    "s: + Ivo[e m] T3q[e a b m i j] | m e",
    "R2[a b i j] += 1/4 x[] s[]",
], scatter=True)

SIXTEEN = " ".join([
    "+ X1[f m] T3[a b e i j n] + X1[e n] T3[f a b m i j] - X1[f n] T3[a b e m i j] - X1[e m] T3[f a b i j n]",
    "+ X1[b m] T3[e f a i j n] + X1[a n] T3[b e f m i j] - X1[b n] T3[e f a m i j] - X1[a m] T3[b e f i j n]",
    "+ X1[f j] T3[a b e n m i] + X1[e i] T3[f a b j n m] - X1[f i] T3[a b e j n m] - X1[e j] T3[f a b n m i]",
    "+ X1[b j] T3[e f a n m i] + X1[a i] T3[b e f j n m] - X1[b i] T3[e f a j n m] - X1[a j] T3[b e f n m i]"])

ELEMENT_N8 = NestBlock("a b i j", [
    "s = 0",
    ("m n f e", ["p = " + SIXTEEN, "s: + V[e f n m] p[]"]),
    "R2[a b i j] += 1/4 x[] s[]",
], scatter=True)

ROUTINES = [
    Routine("sci_H2T13", "x Proj2(X1 ^ T3) through the singles-dressed integrals", None, SPACES, ARRAYS, SIZES,
            ARGS, None, combos=COMBOS, scratch=["Ivooo", "Ivvvo", "Ivo", "Svo"],
            blocks=INTERMEDIATES + [ELEMENT]),
    Routine("sci_H2T13_n8", "x Proj2(X1 ^ T3) from the sixteen placements, element by element", None, SPACES,
            ARRAYS, SIZES, ARGS, None, blocks=[ELEMENT_N8]),
]


def files():
    cpp = banner(FAMILY, "The singles-triples product into doubles; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/singles_triples_products.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::at6;\n" \
           "using amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
