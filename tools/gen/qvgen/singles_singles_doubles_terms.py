"""Terms quadratic in the singles and linear in the doubles whose only
block is Rvvoo.
  sci_H2T112: x [K(P, T2; V) + K(T2, P; V)], K the quadratic doubles term
  of sci_H2T22 (contracted vector first) and P(a,b,i,j) = U1(a,i) V1(b,j)
  + V1(a,i) U1(b,j) - U1(a,j) V1(b,i) - V1(a,j) U1(b,i), each element of P
  formed where it is read. With U1 = V1 = T1 and x = 1/2 these are the
  cross terms of the quadratic term of T2 + T1^2/2.
  rci_H112T2c: through four oooo intermediates
    Aoooo(k,l,i,j) = sum_cd V(c,d,k,l) T2(c,d,i,j), Boooo(k,l,i,j) = sum_cd
    T1(c,k) T1(d,l) V(c,d,i,j), Coooo = the same with T2, Doooo(k,l,i,j) =
    sum_cd T2(c,d,k,l) T2(c,d,i,j):
    R2(a,b,i,j) += sum_kl [V(a,b,k,l) C(k,l,i,j) + T2(a,b,k,l) (B(i,j,k,l)
                   + B(k,l,i,j)) + T1(a,k) T1(b,l) A(k,l,i,j)]
    R1(a,i) += sum_cklm T1(c,k) [(2 V(a,c,l,m) - V(c,a,l,m)) D(i,k,l,m)
                   + (2 T2(a,c,l,m) - T2(c,a,l,m)) A(i,k,l,m)]
  the unscaled halves of the gradients of one scalar quadratic in T1 and T2
  (x is not applied); D is formed in the array of C once C is read.
Scratch, one arena block: No^4 + No^2 Nv^2 + No^2 + Nv^2 doubles (sci),
3 No^4 (rci). From the term tables below (see term_table for the notation).

Tests: tests/correlation/amplitude_terms/singles_singles_doubles_terms_test.cpp
(two sci_H2T22 calls on the stored P; the gradient identities of the scalar).
"""
from .common import banner
from .term_table import Block, NestBlock, Routine

FAMILY = "singles_singles_doubles_terms"
CPP = "src/correlation/amplitude_terms/gen/singles_singles_doubles_terms.cpp"

SPACES = dict({l: "nv" for l in "abcdef"}, **{l: "no" for l in "ijklmn"})
ARRAYS = {"R2": "nv nv no no", "U1": "nv no", "V1": "nv no", "T2": "nv nv no no", "Rvvoo": "nv nv no no", "x": "",
          "Woooo": "no no no no", "Wvovo": "nv no nv no", "Ioo": "no no", "Ivv": "nv nv",
          "P": "nv nv no no"}
SIZES = {"no": "No", "nv": "Nv"}
ARGS = ["double* R2", "const double* U1", "const double* V1", "const double* T2", "const double* Rvvoo", "double x",
        "int No", "int Nv"]
SCRATCH = ["Woooo", "Wvovo", "Ioo", "Ivv"]
# P formed where it is read, one expression per element.
PAIR = Block(("P", "a b i j"), ["+ U1[a i] V1[b j] + V1[a i] U1[b j] - U1[a j] V1[b i] - V1[a j] U1[b i]"],
             outline="inline")


R_ARRAYS = {"R1": "nv no", "R2": "nv nv no no", "T1": "nv no", "T2": "nv nv no no", "Rvvoo": "nv nv no no",
            "A": "no no no no", "C": "no no no no", "B": "no no no no", "Bs": "no no no no",
            "Vt": "nv nv no no", "T2t": "nv nv no no"}
R_ARGS = ["double* R1", "double* R2", "const double* T1", "const double* T2", "const double* Rvvoo", "double /*x*/",
          "int No", "int Nv"]
R_COMBOS = {"Bs": ("i j k l", "+ B[i j k l] + B[k l i j]"), "Vt": ("a c l m", "+ 2 Rvvoo[a c l m] - Rvvoo[c a l m]"),
            "T2t": ("a c l m", "+ 2 T2[a c l m] - T2[c a l m]")}
# The bracket of the singles gradient, formed where it is read.
GRADIENT = "g = + Vt[a c l m] C[i k l m] + T2t[a c l m] A[i k l m]"


def ladder(Z, product):
    """Z(k,l,i,j) = sum_cd (product), one element at a time."""
    return NestBlock("k l i j", ["s = + %s | d c" % product, "%s[k l i j] = s[]" % Z], order="j i l k")


def quadratic(X, Y, e):
    """R2 += x K(X, Y; Rvvoo): X contracted into the intermediates, Y open."""
    return [
        NestBlock("k l i j", ["s = + Rvvoo[c d k l] %s[c d i j] | d c" % X, "Woooo[k l i j] = 1/2 s[]"],
                  order="j i l k"),
        NestBlock("e m b j", ["s = + Rvvoo[e f m n] %s[b f j n] | n f" % X, "Wvovo[e m b j] = 1/2 s[]"],
                  order="j b m e"),
        NestBlock("m i", ["s = + Wvovo[c m c i] | c", "Ioo[m i] = s[]"], order="i m"),
        NestBlock("e a", ["s = + Wvovo[e k a k] | k", "Ivv[e a] = s[]"], order="a e"),
        "double %s = 0;" % e,
        NestBlock("i", ["%s: + 1/2 Ioo[i i]" % e], outer=[e]),
        NestBlock("a b i j", [
            "s = + %s[] %s[a b i j]" % (e, Y), "l = 0",
            ("e", ["s: - Ivv[e a] %s[e b i j] - Ivv[e b] %s[a e i j]" % (Y, Y)]),
            ("m", ["s: - Ioo[m i] %s[a b m j] - Ioo[m j] %s[a b i m]" % (Y, Y)]),
            ("m e", ["s: + %s[a e i m] Wvovo[e m b j] + %s[e b i m] Wvovo[e m a j] + %s[a e m j] Wvovo[e m b i]"
                     " + %s[e b m j] Wvovo[e m a i]" % (Y, Y, Y, Y)]),
            ("n k", ["l: + %s[a b k n] Woooo[k n i j]" % Y]),
            "R2[a b i j] += x[] s[] + h[] l[]"], order="j i b a", outer=[e, "h"]),
    ]


ROUTINES = [
    Routine("sci_H2T112", "the spin-orbital terms quadratic in the singles through Rvvoo", None, SPACES, ARRAYS,
            SIZES, ARGS, None, scratch=SCRATCH, functions=[PAIR],
            blocks=["const double h = 0.5 * x;"] + quadratic("P", "T2", "exv") + quadratic("T2", "P", "eyv")),
    Routine("rci_H112T2c", "the restricted halves of the gradients of the scalar", None, SPACES, R_ARRAYS, SIZES,
            R_ARGS, None, scratch=["A", "C", "B"], combos=R_COMBOS, blocks=[
                ladder("A", "Rvvoo[c d k l] T2[c d i j]"),
                ladder("B", "T1[c k] T1[d l] Rvvoo[c d i j]"),
                ladder("C", "T1[c k] T1[d l] T2[c d i j]"),
                NestBlock("a b i j", ["s = + Rvvoo[a b k l] C[k l i j] + T2[a b k l] Bs[i j k l]"
                                      " + T1[a k] T1[b l] A[k l i j] | l k", "R2[a b i j] += s[]"],
                          order="j i b a"),
                ladder("C", "T2[c d k l] T2[c d i j]"),
                NestBlock("a i", ["s = 0", ("m l k c", [GRADIENT, "s: + T1[c k] g[]"]), "R1[a i] += s[]"],
                          order="i a")]),
]


def files():
    cpp = banner(FAMILY, "Terms quadratic in the singles and linear in the doubles; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/singles_singles_doubles_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
