"""Terms bilinear in a singles-doubles vector (X1, X2) and a doubles vector
Y2 (left vectors of the CCSD equations, CIS(3), excited-state CI): X2
reaches only R1, X1 only R2, each through one of Fvo, Rvooo, Rvvvo.
Spin-orbital form, every product of three arrays through an intermediate:
  Ioooo(k,l,i,j) = sum_cd Y2(c,d,k,l) X2(c,d,i,j), Ivovo(b,j,a,i) = sum_cm
  Y2(c,b,m,j) X2(c,a,m,i), Ioo, Ivv, I0 its traces; Vvooo(c,l,k,j) = sum_ef
  X2(e,f,k,j) Rvvvo(e,f,c,l), Wvo(c,k) = sum_lme X2(e,c,m,l) Rvooo(e,k,m,l);
  Yvooo(c,m,k,l) = sum_e X1(e,m) Y2(c,e,k,l), Uoo(j,k) = sum_e X1(e,k) Fvo(e,j),
  Uvv(c,d) = sum_m X1(d,m) Fvo(c,m); Xoooo(m,l,k,j) = sum_e X1(e,m) Rvooo(e,l,k,j),
  Xvovo(c,k,d,j) = sum_e X1(e,k) Rvvvo(c,e,d,j), and their traces.
The restricted form takes 2 X(p,q,r,s) - X(q,p,r,s) over each closed loop
(the combinations X2t, Y2t, Rvvvot, Rvooot, Ioooot), with the ring
intermediate split into Avovo and Bvovo and a second singles-dressed vvvo
ring Tvovo. Every element of both targets is formed; the intermediates of
the later steps take the scratch of the earlier ones.
Scratch: No^4 + No^3 Nv + No^2 Nv^2 (restricted 2 No^2 Nv^2) + No^2 + No Nv + Nv^2.
From the term tables below (see term_table for the notation); the form by
matrix products (rci_H12T2_mm) is written by hand in
singles_doubles_bilinear_terms.cpp.

Tests: tests/correlation/amplitude_terms/singles_doubles_bilinear_terms_test.cpp
(<Y2| H X |.> on determinants; restricted against the closed-shell blocks;
the matrix products against the loops).
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "singles_doubles_bilinear_terms"
CPP = "src/correlation/amplitude_terms/gen/singles_doubles_bilinear_terms.cpp"

SPACES = dict({l: "nv" for l in "abcdef"}, **{l: "no" for l in "ijklmn"})
D2 = "nv nv no no"
VOVO = "nv no nv no"
ARRAYS = {"R1": "nv no", "R2": D2, "X1": "nv no", "X2": D2, "Y2": D2, "Fvo": "nv no", "Rvooo": "nv no no no",
          "Rvvvo": "nv nv nv no", "x": "", "X2t": D2, "Y2t": D2, "Rvvvot": "nv nv nv no", "Rvooot": "nv no no no",
          "Ioooot": "no no no no", "Xoooos": "no no no no", "A2vovo": VOVO,
          "Ioooo": "no no no no", "Xoooo": "no no no no", "Vvooo": "nv no no no", "Yvooo": "nv no no no",
          "Ivovo": VOVO, "Xvovo": VOVO, "Avovo": VOVO, "Bvovo": VOVO, "Tvovo": VOVO,
          "Ioo": "no no", "Uoo": "no no", "Xoo": "no no", "Vvo": "nv no", "Wvo": "nv no", "Yvo": "nv no",
          "Ivv": "nv nv", "Uvv": "nv nv", "Xvv": "nv nv"}
SIZES = {"no": "No", "nv": "Nv"}
ARGS = ["double* R1", "double* R2", "const double* X1", "const double* X2", "const double* Y2", "const double* Fvo",
        "double x", "const double* Rvooo", "const double* Rvvvo", "int No", "int Nv"]
COMBOS = {"X2t": ("a b i j", "+ 2 X2[a b i j] - X2[b a i j]"), "Y2t": ("a b i j", "+ 2 Y2[a b i j] - Y2[b a i j]"),
          "Rvvvot": ("a b c i", "+ 2 Rvvvo[a b c i] - Rvvvo[b a c i]"),
          "Rvooot": ("a i j k", "+ 2 Rvooo[a i j k] - Rvooo[a i k j]"),
          "Ioooot": ("i j k l", "+ 2 Ioooo[i j k l] - Ioooo[j i k l]"),
          "Xoooos": ("m n i j", "+ Xoooo[n m j i] + Xoooo[m n i j]"),
          "A2vovo": ("a i b j", "+ 2 Avovo[a i b j] + Bvovo[a i b j]")}
SCALES = "const double h = 0.5 * x, q = 0.25 * x;"


def trace(out, index, source, two):
    """out(p,q) = sum_l source over its repeated index; restricted: 2 s - its exchange."""
    return NestBlock(index, ["s = + %s | l" % source, "%s = s[]" % out]) if not two else \
        NestBlock(index, ["s = + 2 %s | l" % two, "%s = s[]" % out])


def singles_dressings():
    """Steps 12 to 16 and 18: Yvooo, Uoo, Uvv (Yvo and Xoooo after them)."""
    return [NestBlock("c m k l", ["s = + X1[e m] Y2[c e k l] | e", "Yvooo[c m k l] = s[]"]),
            NestBlock("j k", ["s = + X1[e k] Fvo[e j] | e", "Uoo[j k] = s[]"]),
            NestBlock("c d", ["s = + X1[d m] Fvo[c m] | m", "Uvv[c d] = s[]"])]


XOOOO = NestBlock("m l k j", ["s = + X1[e m] Rvooo[e l k j] | e", "Xoooo[m l k j] = s[]"])

SCI_SINGLES = [
    SCALES,
    # Steps 1-6: X2 with Y2 into R1.
    NestBlock("k l i j", ["s = + Y2[c d k l] X2[c d i j] | d c", "Ioooo[k l i j] = s[]"]),
    NestBlock("b j a i", ["s = + Y2[c b m j] X2[c a m i] | m c", "Ivovo[b j a i] = s[]"]),
    NestBlock("j i", ["s = + Ivovo[c j c i] | c", "Ioo[j i] = s[]"]),
    NestBlock("b a", ["s = + Ivovo[b m a m] | m", "Ivv[b a] = s[]"]),
    "double I0 = 0;",
    NestBlock("i", ["I0: + Ioo[i i]"], outer=["I0"]),
    NestBlock("a i", ["r = + q[] Fvo[a i] I0[]", "s t u z = 0", "s: + Ioo[i l] Fvo[a l] | l",
                      "s: + Ivv[a e] Fvo[e i] | e", "t: + Fvo[e m] Ivovo[a i e m] | m e",
                      "u: + Rvvvo[a f e i] Ivv[e f] | f e", "u: + Rvooo[a n i m] Ioo[n m] | m n",
                      ("m e", ["z: + Ivovo[f i e m] Rvvvo[a e f m] | f", "z: + Ivovo[a n e m] Rvooo[e n i m] | n"]),
                      "o = + Ioooo[i l m n] Rvooo[a l m n] | n m l",
                      "R1[a i] += r[] - h[] s[] + x[] t[] - h[] u[] + x[] z[] + q[] o[]"],
              outer=["h", "q", "I0"]),
    # Steps 7-11.
    NestBlock("c l k j", ["s = + X2[e f k j] Rvvvo[e f c l] | f e", "Vvooo[c l k j] = s[]"]),
    trace("Vvo[c k]", "c k", "Vvooo[c l k l]", None),
    NestBlock("a i", ["s = + Y2[a e i l] Vvo[e l] | l e", "t = + Y2[a e n m] Vvooo[e i n m] | m n e",
                      "R1[a i] += h[] s[] + q[] t[]"], outer=["h", "q"]),
    NestBlock("c k", ["s = + X2[e c m l] Rvooo[e k m l] | l m e", "Wvo[c k] = s[]"]),
    NestBlock("a i", ["s = + Y2[a e i l] Wvo[e l] | l e", "R1[a i] -= h[] s[]"], outer=["h"]),
]

SCI_DOUBLES = [
    # Steps 12-17: X1 with Y2 into R2.
    *singles_dressings(),
    trace("Yvo[c k]", "c k", "Yvooo[c l k l]", None),
    "double u0 = 0;",
    NestBlock("j", ["u0: + Uoo[j j]"], outer=["u0"]),
    NestBlock("a b i j", [
        "r = + Fvo[b j] Yvo[a i] + Fvo[a i] Yvo[b j] - Yvo[a j] Fvo[b i] - Fvo[a j] Yvo[b i]",
        "r: + u0[] Y2[a b i j]",
        "r: - Uoo[i n] Y2[a b n j] - Uoo[j n] Y2[a b i n] | n",
        "r: - Uvv[a c] Y2[c b i j] - Uvv[b c] Y2[a c i j] | c",
        "r: + Yvo[c j] Rvvvo[b a c i] + Rvvvo[a b c j] Yvo[c i] | c",
        "r: - Rvooo[a n i j] Yvo[b n] - Yvo[a n] Rvooo[b n j i] | n",
        "r: + Yvooo[a n j m] Rvooo[b m i n] + Rvooo[a m j n] Yvooo[b n i m] - Yvooo[a n i m] Rvooo[b m j n]"
        " - Yvooo[b n j m] Rvooo[a m i n] | n m",
        "r: - Rvvvo[a b c n] Yvooo[c n i j] | n c",
        "R2[a b i j] += x[] r[]"], outer=["u0"]),
    # Steps 18-20.
    XOOOO,
    NestBlock("k j", ["s = + Xoooo[l k l j] | l", "Xoo[k j] = s[]"]),
    NestBlock("a b i j", ["r = + Y2[a b m n] Xoooo[m n i j] | n m",
                          "r: - Xoo[n i] Y2[a b n j] - Y2[a b i n] Xoo[n j] | n", "R2[a b i j] += x[] r[]"]),
    # Steps 21-23.
    NestBlock("c k d j", ["s = + X1[e k] Rvvvo[c e d j] | e", "Xvovo[c k d j] = s[]"]),
    NestBlock("c d", ["s = + Xvovo[c l d l] | l", "Xvv[c d] = s[]"]),
    NestBlock("a b i j", ["r = + Y2[a c i j] Xvv[b c] + Xvv[a c] Y2[c b i j] | c",
                          "r: - Xvovo[b n c i] Y2[a c n j] - Y2[c b n j] Xvovo[a n c i] - Y2[a c i n] Xvovo[b n c j]"
                          " - Y2[c b i n] Xvovo[a n c j] | n c", "R2[a b i j] += x[] r[]"]),
]

RCI_SINGLES = [
    SCALES,
    # Steps 1-6.
    NestBlock("k l i j", ["s = + Y2[c d k l] X2[c d i j] | d c", "Ioooo[k l i j] = 2 s[]"]),
    NestBlock("b k a i", ["s t = 0", ("m e", ["s: + X2t[a e i m] Y2[b e k m] - X2[a e i m] Y2[e b k m]",
                                             "t: + X2[e a i m] Y2[e b k m]"]),
                          "Avovo[b k a i] = s[]", "Bvovo[b k a i] = t[]"]),
    NestBlock("j i", ["s = + Avovo[c j c i] + 2 Bvovo[c j c i] | c", "Ioo[j i] = s[]"]),
    NestBlock("b a", ["s = + Avovo[b m a m] + 2 Bvovo[b m a m] | m", "Ivv[b a] = s[]"]),
    "double I0 = 0;",
    NestBlock("i", ["I0: + Ioo[i i]"], outer=["I0"]),
    "I0 *= 2;",
    NestBlock("a i", ["r = + q[] Fvo[a i] I0[]", "s t u z = 0", "s: + Ioo[i l] Fvo[a l] | l",
                      "s: + Ivv[a e] Fvo[e i] | e", "t: + Fvo[e m] A2vovo[a i e m] | m e",
                      "u: + Ivv[e f] Rvvvot[f a e i] | f e", "u: - Rvooot[a n i m] Ioo[n m] | m n",
                      ("m e", ["z: + Avovo[e i f m] Rvvvot[a f e m] - Bvovo[e i f m] Rvvvot[f a e m] | f",
                               "z: + Bvovo[a n e m] Rvooot[e n i m] - Avovo[a n e m] Rvooot[e n m i] | n"]),
                      "o = + Ioooot[i l m n] Rvooo[a l m n] | n m l",
                      "R1[a i] += r[] - h[] s[] + x[] t[] + h[] u[] + x[] z[] + h[] o[]"],
              outer=["h", "q", "I0"]),
    # Steps 7-11.
    NestBlock("c l k j", ["s = + X2[e f k j] Rvvvo[e f c l] | f e", "Vvooo[c l k j] = 2 s[]"]),
    trace("Vvo[c k]", "c k", None, "Vvooo[c l k l] - Vvooo[c l l k]"),
    NestBlock("a i", ["s = + Y2t[a e i l] Vvo[e l] | l e", "t = + Vvooo[e i n m] Y2t[e a n m] | m n e",
                      "R1[a i] += h[] s[] - h[] t[]"], outer=["h"]),
    NestBlock("c k", ["s = + X2t[e c m l] Rvooo[e k m l] | l m e", "Wvo[c k] = 2 s[]"]),
    NestBlock("a i", ["s = + Y2t[a e i l] Wvo[e l] | l e", "R1[a i] -= h[] s[]"], outer=["h"]),
]

RCI_DOUBLES = [
    # Steps 12-17.
    *singles_dressings(),
    trace("Yvo[c k]", "c k", None, "Yvooo[c l k l] - Yvooo[c l l k]"),
    "double u0 = 0;",
    NestBlock("j", ["u0: + Uoo[j j]"], outer=["u0"]),
    "u0 *= 2;",
    NestBlock("a b i j", [
        "r = + Fvo[b j] Yvo[a i] + Fvo[a i] Yvo[b j]",
        "r: + u0[] Y2[a b i j]",
        "r: - Uoo[i n] Y2[a b n j] - Uoo[j n] Y2[a b i n] | n",
        "r: - Uvv[a c] Y2[c b i j] - Uvv[b c] Y2[a c i j] | c",
        "r: + Yvo[c j] Rvvvo[b a c i] + Rvvvo[a b c j] Yvo[c i] | c",
        "r: - Rvooo[b n j i] Yvo[a n] - Yvo[b n] Rvooo[a n i j] | n",
        "r: + Yvooo[b n m i] Rvooo[a m n j] + Yvooo[a n m j] Rvooo[b m n i] + Yvooo[a n m i] Rvooo[b m j n]"
        " + Yvooo[b n m j] Rvooo[a m i n] + Yvooo[a n i m] Rvooo[b m n j] + Yvooo[b n j m] Rvooo[a m n i]"
        " - 2 Rvooo[a m i n] Yvooo[b n j m] - 2 Rvooo[b m j n] Yvooo[a n i m] | n m",
        "r: - Rvvvo[a b c n] Yvooo[c n i j] - Yvooo[c n j i] Rvvvo[b a c n] | n c",
        "R2[a b i j] += x[] r[]"], outer=["u0"]),
    # Steps 18-20.
    XOOOO,
    trace("Xoo[k j]", "k j", None, "Xoooo[l k l j] - Xoooo[l k j l]"),
    NestBlock("a b i j", ["r = + Y2[a b m n] Xoooos[m n i j] | n m",
                          "r: - Xoo[n i] Y2[a b n j] - Y2[a b i n] Xoo[n j] | n", "R2[a b i j] += x[] r[]"]),
    # Steps 21-23.
    NestBlock("c k d j", ["s t = 0", ("e", ["s: + X1[e k] Rvvvo[c e d j]", "t: - X1[e k] Rvvvo[e c d j]"]),
                          "Xvovo[c k d j] = s[]", "Tvovo[d k c j] = t[]"]),
    NestBlock("c d", ["s = + 2 Xvovo[c l d l] + Tvovo[d l c l] | l", "Xvv[c d] = s[]"]),
    NestBlock("a b i j", ["r = + Y2[a c i j] Xvv[b c] + Xvv[a c] Y2[c b i j] | c",
                          "r: - Tvovo[c n a i] Y2t[c b n j] - Y2t[c a n i] Tvovo[c n b j] - Xvovo[a n c i] Y2[c b n j]"
                          " - Y2[c a n i] Xvovo[b n c j] - Xvovo[b n c i] Y2[a c n j] - Y2[b c n i] Xvovo[a n c j]"
                          " | n c", "R2[a b i j] += x[] r[]"]),
]

SCI_SCRATCH = ["Ioooo", "Vvooo", "Ivovo", "Ioo", "Vvo", "Ivv", "Xoooo", "Yvooo", "Xvovo", "Uoo", "Xoo", "Wvo", "Yvo",
               "Uvv", "Xvv"]
SCI_ALIAS = {"Xoooo": "Ioooo", "Yvooo": "Vvooo", "Xvovo": "Ivovo", "Uoo": "Ioo", "Xoo": "Ioo", "Wvo": "Vvo",
             "Yvo": "Vvo", "Uvv": "Ivv", "Xvv": "Ivv"}
RCI_SCRATCH = ["Ioooo", "Vvooo", "Avovo", "Bvovo", "Ioo", "Vvo", "Ivv", "Xoooo", "Yvooo", "Tvovo", "Xvovo", "Uoo",
               "Xoo", "Wvo", "Yvo", "Uvv", "Xvv"]
RCI_ALIAS = {"Xoooo": "Ioooo", "Yvooo": "Vvooo", "Tvovo": "Avovo", "Xvovo": "Bvovo", "Uoo": "Ioo", "Xoo": "Ioo",
             "Wvo": "Vvo", "Yvo": "Vvo", "Uvv": "Ivv", "Xvv": "Ivv"}

ROUTINES = [
    Routine("sci_H12T2", "the spin-orbital terms bilinear in X1 X2 and Y2", None, SPACES, ARRAYS, SIZES, ARGS, None,
            scratch=SCI_SCRATCH, alias=SCI_ALIAS, scalars=["x"],
            parts=[("singles", SCI_SINGLES), ("doubles", SCI_DOUBLES)], inline_parts=True),
    Routine("rci_H12T2", "the restricted terms bilinear in X1 X2 and Y2", None, SPACES, ARRAYS, SIZES, ARGS, None,
            combos=COMBOS, scratch=RCI_SCRATCH, alias=RCI_ALIAS, scalars=["x"],
            parts=[("singles", RCI_SINGLES), ("doubles", RCI_DOUBLES)], inline_parts=True),
]


def files():
    cpp = banner(FAMILY, "The terms bilinear in a singles-doubles vector and a doubles vector; each routine under "
                 "its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
