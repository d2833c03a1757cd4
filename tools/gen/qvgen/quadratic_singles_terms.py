"""The quadratic singles term into doubles through the level-conserving
blocks, from the term table below (see term_table for the notation).

sci_H2T11 forms three images of Y1 (summation over repeated indices):
  Hvo(a,i)       = Fvv(a,c) Y1(c,i) - Foo(i,k) Y1(a,k) - Rvovo(a,k,c,i) Y1(c,k)
  Hvvvo(a,b,c,i) = Rvvvv(a,b,c,d) Y1(d,i)
  Hvooo(a,k,i,j) = Y1(a,m) Roooo(m,k,i,j) - 2 Rvovo(a,k,c,j) Y1(c,i) + 2 Rvovo(a,k,c,i) Y1(c,j)
(the last two terms formed together, one pair of elements at a time), then
every element gains x times
  2 [X1(a,i) Hvo(b,j) + X1(b,j) Hvo(a,i) - X1(a,j) Hvo(b,i) - X1(b,i) Hvo(a,j)]
  + X1(d,i) Hvvvo(a,b,d,j) - X1(d,j) Hvvvo(a,b,d,i) + X1(b,k) Hvooo(a,k,i,j) - X1(a,k) Hvooo(b,k,i,j).
Scratch from the arena: Nv No + Nv No^3 + Nv^3 No.

Tests: tests/correlation/amplitude_terms/quadratic_singles_terms_test.cpp.
"""
from .common import banner
from .term_table import Block, Routine, SumBlock

FAMILY = "quadratic_singles_terms"
CPP = "src/correlation/amplitude_terms/gen/quadratic_singles_terms.cpp"

SPACES = {"a": "nv", "b": "nv", "c": "nv", "d": "nv", "i": "no", "j": "no", "k": "no", "m": "no"}
ARRAYS = {"R2": "nv nv no no", "X1": "nv no", "Y1": "nv no", "Foo": "no no", "Fvv": "nv nv",
          "Roooo": "no no no no", "Rvovo": "nv no nv no", "Rvvvv": "nv nv nv nv", "Hvo": "nv no",
          "Hvooo": "nv no no no", "Hvvvo": "nv nv nv no"}

ROUTINES = [
    Routine("sci_H2T11", "the spin-orbital form through the images of Y1", None, SPACES, ARRAYS,
            {"no": "No", "nv": "Nv"},
            ["double* R2", "const double* X1", "const double* Y1", "const double* Foo", "const double* Fvv",
             "const double* Roooo", "double x", "const double* Rvovo", "const double* Rvvvv", "int No", "int Nv"],
            None, scalars=["x"], scratch=["Hvo", "Hvooo", "Hvvvo"], guard="no <= 0 || nv <= 0",
            blocks=[
                SumBlock(("Hvo", "a i"), ["= Fvv[a c] Y1[c i] | c ; - Foo[i k] Y1[a k] | k"
                                          " ; - Rvovo[a k c i] Y1[c k] | k c"], set=True),
                SumBlock(("Hvvvo", "a b c i"), ["= Rvvvv[a b c d] Y1[d i] | d"], set=True),
                SumBlock(("Hvooo", "a k i j"), ["= Y1[a m] Roooo[m k i j] | m"], set=True),
                SumBlock(("Hvooo", "a k i j"), ["= Rvovo[a k c i] Y1[c j] | c"], scale="2", pair=("i", "j")),
                Block(("R2", "a b i j"), [
                    "+ X1[a i] Hvo[b j] + X1[b j] Hvo[a i] - X1[a j] Hvo[b i] - X1[b i] Hvo[a j]",
                    "+ X1[d i] Hvvvo[a b d j] - X1[d j] Hvvvo[a b d i] | d",
                    "+ X1[b k] Hvooo[a k i j] - X1[a k] Hvooo[b k i j] | k"], init="2", scale="x")]),
]


def header_block(comment):
    text = __doc__.strip().splitlines()
    return "".join("%s %s\n" % (comment, l) if l else "%s\n" % comment for l in text)


def files():
    cpp = banner(FAMILY, "The quadratic singles term into doubles; each routine under its equation.")
    cpp += "//\n" + header_block("//")
    cpp += '#include "correlation/amplitude_terms/quadratic_singles_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
