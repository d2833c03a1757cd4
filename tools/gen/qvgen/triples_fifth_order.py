"""Fifth-order triples-triples terms of the MP4 driver with triples, from the
term tables below (see term_table for the notation). T3 = T3(A) is the
factorised triple, formed where it is read (eighteen products), and W3 a
two-electron block applied to it:
  oooo: W3 = sum_lm [Roooo(l,m,i,j) T3(a,b,c,l,m,k) + cyclic in (i,j,k)],
  vvvv: W3 = sum_de [Rvvvv(d,e,a,b) T3(d,e,c,i,j,k) + cyclic in (a,b,c)],
  vovo: W3 = -sum_ld sum over v of (a,b,c), o of (i,j,k) of
        Rvovo(d,o,v,l) T3(v -> d, o -> l);
each kernel adds f Po[W3](a,i,j,k) to Hvooo (j > k, with its negative at
(a,i,k,j)) and f Pv[W3](a,b,c,i) to Hvvvo (a < b, negative at (b,a,c,i)),
Po[W](a,i,j,k) = sum_lbc T2(b,c,i,l) W(a,b,c,j,l,k), Pv[W](a,b,c,i) =
sum_mnd T2(c,d,m,n) W(b,a,d,m,n,i); f = 1/8 for the ladders, 1/4 for the
ring. Nothing of T3 or W3 is stored: both are functions of their indices.

Tests: tests/correlation/amplitude_terms/triples_fifth_order_test.cpp
(the projections of W3 built on the stored triples; the 1/72 and 1/36
overlap identities).
"""
from .common import banner
from .term_table import Block, Routine

FAMILY = "triples_fifth_order"
CPP = "src/correlation/amplitude_terms/gen/triples_fifth_order.cpp"

SPACES = dict({l: "nv" for l in "abcde"}, **{l: "no" for l in "ijklmn"})
ARRAYS = {"Hvooo": "nv no no no", "Hvvvo": "nv nv nv no", "Avooo": "nv no no no", "Avvvo": "nv nv nv no",
          "T2": "nv nv no no", "Roooo": "no no no no", "Rvvvv": "nv nv nv nv", "Rvovo": "nv no nv no",
          "T3": "nv nv nv no no no", "W3": "nv nv nv no no no"}
SIZES = {"no": "No", "nv": "Nv"}

# T3(a,b,c,i,j,k): the occupied ladder of Avooo under the cyclic pairs of
# (a,b,c) and (i,j,k), then the virtual one of Avvvo.
PAIRS_V = [("a", "b c"), ("b", "c a"), ("c", "a b")]
PAIRS_O = [("i j", "k"), ("j k", "i"), ("k i", "j")]
T3_OCC = " ".join("- Avooo[%s l %s] T2[%s l %s]" % (x, ij, yz, k) for ij, k in PAIRS_O for x, yz in PAIRS_V) + " | l"
T3_VIR = " ".join("+ T2[d %s %s] Avvvo[%s d %s]" % (y, ij, xz, k)
                  for ij, k in [("i j", "k"), ("k i", "j"), ("j k", "i")]
                  for y, xz in [("b", "a c"), ("a", "c b"), ("c", "b a")]) + " | d"
TRIPLES = Block(("T3", "a b c i j k"), [T3_OCC, T3_VIR])

W3 = {
    "oooo": (["+ Roooo[l m i j] T3[a b c l m k] + Roooo[l m j k] T3[a b c l m i]"
              " + Roooo[l m k i] T3[a b c l m j] | m l"], None, "1/8"),
    "vvvv": (["+ Rvvvv[d e a b] T3[d e c i j k] + Rvvvv[d e b c] T3[d e a i j k]"
              " + Rvvvv[d e c a] T3[d e b i j k] | e d"], None, "1/8"),
    "vovo": ([" ".join("+ Rvovo[d %s %s l] %s" % (o, v, t) for v, (ta, tb, tc) in
                       [("a", ("d", "b", "c")), ("b", ("a", "d", "c")), ("c", ("a", "b", "d"))]
                       for o, t in [("i", "T3[%s %s %s l j k]" % (ta, tb, tc)),
                                    ("j", "T3[%s %s %s i l k]" % (ta, tb, tc)),
                                    ("k", "T3[%s %s %s i j l]" % (ta, tb, tc))]) + " | l d"], "-1", "1/4"),
}
NOTES = {"oooo": "the occupied ladder", "vvvv": "the virtual ladder", "vovo": "the ring"}


def routine(block):
    statements, sign, f = W3[block]
    integrals = {"oooo": "Roooo", "vvvv": "Rvvvv", "vovo": "Rvovo"}[block]
    return Routine(
        "sci_H3T3A_%s" % block, NOTES[block] + ", projected onto the ordered pairs with their negatives", None,
        SPACES, ARRAYS, SIZES,
        ["double* Hvooo", "double* Hvvvo", "const double* Avooo", "const double* Avvvo", "const double* T2",
         "const double* %s" % integrals, "int No", "int Nv"], None,
        functions=[TRIPLES, Block(("W3", "a b c i j k"), statements, scale=sign)],
        blocks=[Block(("Hvooo", "a i j k"), ["+ T2[b c i l] W3[a b c j l k] | l c b"], scale=f, order="j k i a",
                      lower={"k": "j"}, minus=("j", "k")),
                Block(("Hvvvo", "a b c i"), ["+ T2[c d m n] W3[b a d m n i] | n m d"], scale=f, lower={"a": "b"},
                      minus=("a", "b"))])


ROUTINES = [routine(b) for b in ("oooo", "vvvv", "vovo")]


def files():
    cpp = banner(FAMILY, "Fifth-order triples-triples terms; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/triples_fifth_order.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
