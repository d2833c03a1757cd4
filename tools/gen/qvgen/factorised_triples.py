"""The factorised triples of the MP4 driver with triples:
  T3(A)(a,b,c,i,j,k) = sum_cyc(abc) sum_cyc(ijk) [ sum_d Avvvo(b,a,d,i) T2(d,c,j,k)
                                                 - sum_l Avooo(a,l,i,j) T2(b,c,l,k) ]
(with Rvooo, Rvvvo in place of the intermediates: the fourth-order
numerator W4), and the projections of a triples-shaped Z3
  Gvooo(a,i,j,k) = -1/4 sum_lbc T2(b,c,i,l) Z3(a,b,c,j,k,l),
  Gvvvo(a,b,c,i) = 1/4 sum_dmn Z3(a,b,d,i,m,n) T2(d,c,m,n),
  Gvvoo(a,b,i,j) = -1/4 sum_clm Avooo(c,i,l,m) Z3(a,b,c,j,l,m) or
                   1/4 sum_cdl Z3(a,c,d,i,j,l) Avvvo(c,d,b,l),
the derivatives of 1/36 Z3 . T3(A) for antisymmetric Z3, from the term
tables below (see term_table for the notation). Every element is formed; no
symmetry is assumed; Gvvoo is formed only where it is given.

Tests: tests/correlation/amplitude_terms/factorised_triples_test.cpp
(W4 against sci_H3T2 without Fvo; the projections as derivatives).
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "factorised_triples"
CPP = "src/correlation/amplitude_terms/gen/factorised_triples.cpp"

SPACES = dict({l: "nv" for l in "abcd"}, **{l: "no" for l in "ijklmn"})
T3 = "nv nv nv no no no"
ARRAYS = {"T3": T3, "Z3": T3, "T2": "nv nv no no", "Avooo": "nv no no no", "Avvvo": "nv nv nv no",
          "Gvooo": "nv no no no", "Gvvvo": "nv nv nv no", "Gvvoo": "nv nv no no"}
SIZES = {"no": "No", "nv": "Nv"}

# The nine cyclic placements, in the order the kernel sums them.
CYCLIC_O = [("i j", "k"), ("j k", "i"), ("k i", "j")]
CYCLIC_V = [("a", "b c"), ("b", "c a"), ("c", "a b")]
VOOO = " ".join("+ Avooo[%s l %s] T2[%s l %s]" % (x, ij, yz, k) for ij, k in CYCLIC_O for x, yz in CYCLIC_V)
VVVO = " ".join("+ T2[d %s %s] Avvvo[%s d %s]" % (y, ij, xz, k)
                for ij, k in [("i j", "k"), ("k i", "j"), ("j k", "i")]
                for y, xz in [("b", "a c"), ("a", "c b"), ("c", "b a")])


def routine(name, note, args, blocks):
    return Routine(name, note, None, SPACES, ARRAYS, SIZES, args, None, blocks=blocks)


ROUTINES = [
    routine("sci_T3vooo", "the Avooo half of T3(A) (subtracted)",
            ["double* T3", "const double* T2", "const double* Avooo", "int No", "int Nv"],
            [NestBlock("a b c i j k", ["s = " + VOOO + " | l", "T3[a b c i j k] -= s[]"])]),
    routine("sci_T3vvvo", "the Avvvo half of T3(A) (added)",
            ["double* T3", "const double* T2", "const double* Avvvo", "int No", "int Nv"],
            [NestBlock("a b c i j k", ["s = " + VVVO + " | d", "T3[a b c i j k] += s[]"])]),
    routine("sci_G3vooo", "Z3 projected onto the vooo shape and, where given, onto vvoo (set)",
            ["const double* Z3", "double* Gvvoo", "double* Gvooo", "const double* T2", "const double* Avooo",
             "int No", "int Nv"],
            [NestBlock("a i j k", ["s = + T2[b c i l] Z3[a b c j k l] | l c b", "Gvooo[a i j k] = - 1/4 s[]"]),
             "if (!Gvvoo) return;",
             NestBlock("a b i j", ["s = + Avooo[c i l m] Z3[a b c j l m] | m l c", "Gvvoo[a b i j] = - 1/4 s[]"])]),
    routine("sci_G3vvvo", "Z3 projected onto the vvvo shape and, where given, onto vvoo (set)",
            ["const double* Z3", "double* Gvvoo", "double* Gvvvo", "const double* T2", "const double* Avvvo",
             "int No", "int Nv"],
            [NestBlock("a b c i", ["s = + Z3[a b d i m n] T2[d c m n] | n m d", "Gvvvo[a b c i] = + 1/4 s[]"]),
             "if (!Gvvoo) return;",
             NestBlock("a b i j", ["s = + Z3[a c d i j l] Avvvo[c d b l] | l d c", "Gvvoo[a b i j] = + 1/4 s[]"])]),
]


def files():
    cpp = banner(FAMILY, "The factorised triples and their projections; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/factorised_triples.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at4;\nusing amplitude::at6;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
