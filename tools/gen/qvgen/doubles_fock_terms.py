"""Fock-only doubles terms:
  sci_F2T2:   the Fock terms of sci_H2T2 added onto the element, with its
              canonical-element write rule (a <= b, i <= j, zero on repeats,
              written on every signed copy)
  rci_F2T2:   G2(a,b,i,j) += factor [Fvv(c,a) T2(c,b,i,j) + Fvv(c,b) T2(a,c,i,j)
                                     - Foo(k,j) T2(a,b,i,k) - Foo(k,i) T2(a,b,k,j)]
from the term tables below (see term_table for the notation). The forms by
matrix products (rci_F2T2_n, rci_H2T2_mm) are written by hand in
doubles_fock_terms.cpp.

Tests: tests/correlation/amplitude_terms/doubles_fock_terms_test.cpp.
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "doubles_fock_terms"
CPP = "src/correlation/amplitude_terms/gen/doubles_fock_terms.cpp"

SPACES = dict({l: "nv" for l in "abc"}, **{l: "no" for l in "ijk"})
ARRAYS = {"G2": "nv nv no no", "T2": "nv nv no no", "Foo": "no no", "Fvv": "nv nv", "factor": ""}
SIZES = {"no": "No", "nv": "Nv"}

ROUTINES = [
    Routine("sci_F2T2", "the Fock terms of sci_H2T2, summed onto the element", None, SPACES, ARRAYS, SIZES,
            ["double* G2", "const double* T2", "const double* Foo", "const double* Fvv", "int No", "int Nv"], None,
            blocks=[NestBlock("a b i j", ["x = + G2[a b i j]",
                                          "x: + Fvv[b c] T2[a c i j] + Fvv[a c] T2[c b i j] | c",
                                          "x: - Foo[i k] T2[a b k j] - Foo[j k] T2[a b i k] | k",
                                          "G2[a b i j] = x[]"], scatter="zeroed")]),
    Routine("rci_F2T2", "factor times the Fock terms of the restricted doubles", None, SPACES, ARRAYS, SIZES,
            ["double* G2", "const double* T2", "const double* Foo", "const double* Fvv", "double factor", "int No",
             "int Nv"], None,
            blocks=[NestBlock("a b i j", ["x = 0",
                                          "x: + Fvv[c a] T2[c b i j] + Fvv[c b] T2[a c i j] | c",
                                          "x: - Foo[k j] T2[a b i k] - Foo[k i] T2[a b k j] | k",
                                          "G2[a b i j] += factor[] x[]"])]),
]


def files():
    cpp = banner(FAMILY, "The Fock-only doubles terms; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/doubles_fock_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
