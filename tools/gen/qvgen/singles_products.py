"""Spin-orbital energy and singles-residual terms with products of singles
X1, Y1, U1 (no symmetry of any argument is used):
  sci_H0T11:  E += factor sum Rvvoo(a,b,i,j) X1(a,i) Y1(b,j)
  sci_H1T11:  G1(a,i) += factor [s X1(a,i) + Wvv(c,a) X1(c,i) - Woo(k,i) X1(a,k)],
              s = Y1.Fvo, Woo(k,i) = Y1(c,i) Fvo(c,k) + Y1(c,l) Rvooo(c,i,l,k),
              Wvv(c,a) = Y1(d,k) Rvvvo(c,d,a,k)
  sci_H1T111: G1(a,i) += factor [s X1(a,i) - Woo(k,i) X1(a,k) - Wvv(c,a) X1(c,i)
                                 + t Y1(a,i) - Wvo(c,k) Y1(a,k) U1(c,i)],
              Wvo(a,i) = Rvvoo(a,c,i,k) X1(c,k), Woo(j,i) = Rvvoo(d,c,j,k) Y1(d,i) U1(c,k),
              Wvv(b,a) = Rvvoo(b,c,l,k) Y1(a,l) U1(c,k), s = Woo(i,i) / 2, t = U1.Wvo
The intermediates come from one arena block, released before return. From
the term tables below (see term_table for the notation).

Tests: tests/correlation/amplitude_terms/singles_products_test.cpp.
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "singles_products"
CPP = "src/correlation/amplitude_terms/gen/singles_products.cpp"

SPACES = dict({l: "nv" for l in "abcd"}, **{l: "no" for l in "ijkl"})
ARRAYS = {"E": "", "G1": "nv no", "X1": "nv no", "Y1": "nv no", "U1": "nv no", "Fvo": "nv no",
          "Rvooo": "nv no no no", "Rvvvo": "nv nv nv no", "Rvvoo": "nv nv no no", "factor": "",
          "Woo": "no no", "Wvv": "nv nv", "Wvo": "nv no"}
SIZES = {"no": "No", "nv": "Nv"}
EMPTY = "no <= 0 || nv <= 0"

H0T11 = ["double s = 0;",
         NestBlock("a b i j", ["s: + Rvvoo[a b i j] X1[a i] Y1[b j]"], outer=["s"]),
         "*E += factor * s;"]

H1T11 = [
    NestBlock("k i", ["x = + Y1[c i] Fvo[c k] | c", "x: + Y1[c l] Rvooo[c i l k] | l c", "Woo[k i] = x[]"]),
    NestBlock("c a", ["x = + Y1[d k] Rvvvo[c d a k] | k d", "Wvv[c a] = x[]"]),
    "double s = 0;",
    NestBlock("a i", ["s: + Y1[a i] Fvo[a i]"], outer=["s"]),
    NestBlock("a i", ["x = + s[] X1[a i]", "x: + Wvv[c a] X1[c i] | c", "x: - Woo[k i] X1[a k] | k",
                      "G1[a i] += factor[] x[]"], outer=["s"]),
]

H1T111 = [
    NestBlock("a i", ["x = + Rvvoo[a c i k] X1[c k] | k c", "Wvo[a i] = x[]"]),
    NestBlock("j i", ["x = + Rvvoo[d c j k] Y1[d i] U1[c k] | k c d", "Woo[j i] = x[]"]),
    NestBlock("b a", ["x = + Rvvoo[b c l k] Y1[a l] U1[c k] | k l c", "Wvv[b a] = x[]"]),
    "double s = 0, t = 0;",
    NestBlock("i", ["s: + Woo[i i]"], outer=["s"]),
    "s /= 2;",
    NestBlock("a i", ["t: + U1[a i] Wvo[a i]"], outer=["t"]),
    NestBlock("a i", ["x = + s[] X1[a i]", "x: - Woo[k i] X1[a k] | k", "x: - Wvv[c a] X1[c i] | c",
                      "x: + t[] Y1[a i]", "x: - Wvo[c k] Y1[a k] U1[c i] | k c", "G1[a i] += factor[] x[]"],
              outer=["s", "t"]),
]

ROUTINES = [
    Routine("sci_H0T11", "E += factor Rvvoo(a,b,i,j) X1(a,i) Y1(b,j)", None, SPACES, ARRAYS, SIZES,
            ["double* E", "const double* X1", "const double* Y1", "const double* Rvvoo", "double factor", "int No",
             "int Nv"], None, blocks=H0T11),
    Routine("sci_H1T11", "the quadratic singles residual term", None, SPACES, ARRAYS, SIZES,
            ["double* G1", "const double* X1", "const double* Y1", "const double* Fvo", "const double* Rvooo",
             "const double* Rvvvo", "double factor", "int No", "int Nv"], None, guard=EMPTY,
            scratch=["Woo", "Wvv"], blocks=H1T11),
    Routine("sci_H1T111", "the cubic singles residual term", None, SPACES, ARRAYS, SIZES,
            ["double* G1", "const double* X1", "const double* Y1", "const double* U1", "const double* Rvvoo",
             "double factor", "int No", "int Nv"], None, guard=EMPTY, scratch=["Woo", "Wvo", "Wvv"], blocks=H1T111),
]


def files():
    cpp = banner(FAMILY, "Energy and singles terms with products of singles; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/singles_products.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
