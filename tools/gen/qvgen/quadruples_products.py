"""The doubles projection of an explicit quadruples array:
  sci_S22T4: for every a < b, i < j
    R2(a,b,i,j) += x/4 sum_cdkl X2(c,d,k,l) X4(a,b,c,d,i,j,k,l)
    with its three signed copies; pairs with a = b or i = j are cleared,
from the term table below (see term_table for the notation). The products
into quadruples (sci_T22, sci_T1T3), read through the split and permutation
tables, are written by hand in quadruples_products.cpp.

Tests: tests/correlation/amplitude_terms/quadruples_products_test.cpp
(sci_T22 and sci_S22T4 adjoint to each other).
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "quadruples_products"
CPP = "src/correlation/amplitude_terms/gen/quadruples_products.cpp"

SPACES = dict({l: "nv" for l in "abcd"}, **{l: "no" for l in "ijkl"})
ARRAYS = {"R2": "nv nv no no", "X2": "nv nv no no", "X4": "nv nv nv nv no no no no", "x": ""}
SIZES = {"no": "No", "nv": "Nv"}

ROUTINES = [
    Routine("sci_S22T4", "doubles contracted with quadruples into canonical doubles", None, SPACES, ARRAYS, SIZES,
            ["double* R2", "const double* X2", "const double* X4", "double x", "int No", "int Nv"], None,
            blocks=[NestBlock("a b i j", ["s = + X2[c d k l] X4[a b c d i j k l] | l k d c",
                                          "R2[a b i j] += 1/4 x[] s[]"], scatter=True)]),
]


def files():
    cpp = banner(FAMILY, "The doubles projection of a quadruples array; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/quadruples_products.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at4;\nusing amplitude::at8;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
