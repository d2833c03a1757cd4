"""The singles projection of H T1 T2 (a triple excitation brought down two
levels, so only Rvvoo enters), in the complete, unlinked form:
  Y1(a,i) += x [ T1(a,i) E2 - sum_k Qoo(k,i) T1(a,k) - sum_e Qvv(e,a) T1(e,i)
                 + sum_kc T2(a,c,i,k) Qvo(c,k) ]
with Qoo(j,i) = 1/2 sum_kcd T2(c,d,i,k) V(c,d,j,k), Qvv(e,a) = 1/2
sum_ckl T2(a,c,l,k) V(e,c,l,k), Qvo(c,k) = sum_ld T1(d,l) V(c,d,k,l) and
E2 = 1/2 tr Qoo. The restricted form replaces the loops over a closed
pair by 2 X(p,q,r,s) - X(q,p,r,s) (T2t, Vq) and drops the factors 1/2; the
unrestricted one adds the alpha-beta contractions with factor 1 (capital
letters run over the beta orbitals).
Scratch from the arena: No^2 + No Nv + Nv^2 doubles (per spin).
Cost No^2 Nv^3 + No^3 Nv^2.

sci_H12T1 and rci_H12T1 are the transposes with a singles vector Z1 as
de-excitation: Y1 gains the T1 derivative and Y2 the T2 derivative (per
independent amplitude) of W = sum Z1 <S| H T1 T2 |0>; Y1 holds Z1 and T2,
Y2 holds Z1 and T1, both through Rvvoo alone. From the term tables below
(see term_table for the notation).

Tests: tests/correlation/amplitude_terms/singles_doubles_singles_test.cpp
(the determinant projection, the closed-shell and the spin blocks; the
transposes as derivatives of W).
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "singles_doubles_singles"
CPP = "src/correlation/amplitude_terms/gen/singles_doubles_singles.cpp"

SPACES = dict({l: "nv" for l in "abcde"}, **{l: "no" for l in "ijklm"})
D2 = "nv nv no no"
ARRAYS = {"Y1": "nv no", "Y2": D2, "T1": "nv no", "Z1": "nv no", "T2": D2, "T2t": D2, "Rvvoo": D2, "Vq": D2,
          "x": "", "Qoo": "no no", "Qvo": "nv no", "Qvv": "nv nv", "Moo": "no no", "Mvv": "nv nv", "Mvo": "nv no"}
SIZES = {"no": "No", "nv": "Nv"}
COMBOS = {"T2t": ("a b i j", "+ 2 T2[a b i j] - T2[b a i j]"), "Vq": ("a b i j", "+ 2 Rvvoo[a b i j] - Rvvoo[b a i j]")}


def h1t12(t2c, vq, half):
    """The shared steps of sci_ and rci_H1T12: t2c and vq name the doubles
    and the integrals in the combination each contraction takes; half: the
    pair factor 1/2 of the spin-orbital form."""
    h = "1/2 " if half else ""
    return [
        NestBlock("j i", ["s = + %s[c d i k] Rvvoo[c d j k] | k d c" % t2c, "Qoo[j i] = %ss[]" % h]),
        NestBlock("e a", ["s = + %s[a c l k] Rvvoo[e c l k] | k l c" % t2c, "Qvv[e a] = %ss[]" % h]),
        NestBlock("c k", ["s = + T1[d l] %s[c d k l] | l d" % vq, "Qvo[c k] = s[]"]),
        "double e2 = 0;",
        NestBlock("i", ["e2: + Qoo[i i]"], outer=["e2"]),
    ] + (["e2 *= 0.5;"] if half else []) + [
        NestBlock("a i", ["s = + T1[a i] e2[]", "s: - Qoo[k i] T1[a k] | k", "s: - Qvv[e a] T1[e i] | e",
                          "s: + %s[a c i k] Qvo[c k] | k c" % t2c, "Y1[a i] += x[] s[]"], outer=["e2"]),
    ]


def h12t1(t2c, vq, h2, e, f1, exchange):
    """The transposed terms: h2 the factor of the pair loops, e that of the
    energy trace, f1 that of the singles trace, exchange whether the
    exchanged singles products enter."""
    y2 = ["s = + Rvvoo[a b i j] sz[] + Z1[a i] Mvo[b j] + Mvo[a i] Z1[b j]"]
    if exchange:
        y2.append("s: - Z1[a j] Mvo[b i] - Mvo[a j] Z1[b i]")
    y2 += ["s: - Moo[i m] Rvvoo[a b m j] - Moo[j m] Rvvoo[a b i m] | m",
           "s: - Mvv[a e] Rvvoo[e b i j] - Mvv[b e] Rvvoo[a e i j] | e", "Y2[a b i j] += x[] s[]"]
    return [
        NestBlock("b i", ["s = + %s[c b k i] Z1[c k] | k c" % t2c, "Mvo[b i] = s[]"]),
        NestBlock("j i", ["s = + %s[c d i k] Rvvoo[c d j k] | k d c" % t2c, "Moo[j i] = %ss[]" % h2]),
        NestBlock("b a", ["s = + %s[c a l k] Rvvoo[c b l k] | k l c" % t2c, "Mvv[b a] = %ss[]" % h2]),
        "double e2 = 0;",
        NestBlock("i", ["e2: + Moo[i i]"], outer=["e2"]),
        "e2 *= %s;" % e,
        NestBlock("a i", ["s = + e2[] Z1[a i]", "s: - 1/2 Moo[i k] Z1[a k] | k", "s: - 1/2 Mvv[a e] Z1[e i] | e",
                          "s: + Mvo[c k] %s[a c i k] | k c" % vq, "Y1[a i] += x[] s[]"], outer=["e2"]),
        NestBlock("b i", ["s = + %s[c b k i] T1[c k] | k c" % vq, "Mvo[b i] = s[]"]),
        NestBlock("i j", ["s = + Z1[c i] T1[c j] | c", "Moo[i j] = s[]"]),
        NestBlock("a b", ["s = + Z1[a k] T1[b k] | k", "Mvv[a b] = s[]"]),
        "double sz = 0;",
        NestBlock("i", ["sz: + Moo[i i]"], outer=["sz"]),
    ] + (["sz *= %s;" % f1] if f1 != "1.0" else []) + [NestBlock("a b i j", y2, outer=["sz"])]


# The unrestricted blocks: lower-case letters over the alpha orbitals,
# capitals over the beta.
USPACES = dict({l: "va" for l in "acde"}, **{l: "oa" for l in "ikl"}, **{l: "vb" for l in "ACDE"},
               **{l: "ob" for l in "IKL"})
USPACES.update(j="oa", J="ob")
UARRAYS = {"Y1a": "va oa", "Y1b": "vb ob", "T1a": "va oa", "T1b": "vb ob", "T2aa": "va va oa oa",
           "T2bb": "vb vb ob ob", "T2ab": "va vb oa ob", "Rvvooaa": "va va oa oa", "Rvvoobb": "vb vb ob ob",
           "Rvvooab": "va vb oa ob", "x": "", "Qooa": "oa oa", "Qoob": "ob ob", "Qvoa": "va oa", "Qvob": "vb ob",
           "Qvva": "va va", "Qvvb": "vb vb"}
USIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
UCI = [
    NestBlock("j i", ["s m = 0", "s: + T2aa[c d i k] Rvvooaa[c d j k] | k d c",
                      "m: + T2ab[c D i K] Rvvooab[c D j K] | K D c", "Qooa[j i] = + 1/2 s[] + m[]"]),
    NestBlock("J I", ["s m = 0", "s: + T2bb[C D I K] Rvvoobb[C D J K] | K D C",
                      "m: + T2ab[c D k I] Rvvooab[c D k J] | k D c", "Qoob[J I] = + 1/2 s[] + m[]"]),
    NestBlock("e a", ["s m = 0", "s: + T2aa[a c l k] Rvvooaa[e c l k] | k l c",
                      "m: + T2ab[a C l K] Rvvooab[e C l K] | K l C", "Qvva[e a] = + 1/2 s[] + m[]"]),
    NestBlock("E A", ["s m = 0", "s: + T2bb[A C L K] Rvvoobb[E C L K] | K L C",
                      "m: + T2ab[c A k L] Rvvooab[c E k L] | L k c", "Qvvb[E A] = + 1/2 s[] + m[]"]),
    NestBlock("c k", ["s = + T1a[d l] Rvvooaa[c d k l] | l d", "s: + T1b[D L] Rvvooab[c D k L] | L D",
                      "Qvoa[c k] = s[]"]),
    NestBlock("C K", ["s = + T1b[D L] Rvvoobb[C D K L] | L D", "s: + T1a[d l] Rvvooab[d C l K] | l d",
                      "Qvob[C K] = s[]"]),
    "double e2 = 0;",
    NestBlock("i", ["e2: + 1/2 Qooa[i i]"], outer=["e2"]),
    NestBlock("I", ["e2: + 1/2 Qoob[I I]"], outer=["e2"]),
    NestBlock("a i", ["s = + T1a[a i] e2[]", "s: - Qooa[k i] T1a[a k] | k", "s: - Qvva[e a] T1a[e i] | e",
                      "s: + T2aa[a c i k] Qvoa[c k] | k c", "s: + T2ab[a C i K] Qvob[C K] | K C",
                      "Y1a[a i] += x[] s[]"], outer=["e2"]),
    NestBlock("A I", ["s = + T1b[A I] e2[]", "s: - Qoob[K I] T1b[A K] | K", "s: - Qvvb[E A] T1b[E I] | E",
                      "s: + T2bb[A C I K] Qvob[C K] | K C", "s: + T2ab[c A k I] Qvoa[c k] | k c",
                      "Y1b[A I] += x[] s[]"], outer=["e2"]),
]

ARGS = ["double* Y1", "const double* T1", "const double* T2", "const double* Rvvoo", "double x", "int No", "int Nv"]
TARGS = ["double* Y1", "double* Y2", "const double* T1", "const double* T2", "const double* Z1", "const double* Rvvoo",
         "double x", "int No", "int Nv"]
EMPTY = "no <= 0 || nv <= 0"

ROUTINES = [
    Routine("sci_H1T12", "the singles projection of H T1 T2", None, SPACES, ARRAYS, SIZES, ARGS, None,
            guard=EMPTY, scratch=["Qoo", "Qvo", "Qvv"], blocks=h1t12("T2", "Rvvoo", True)),
    Routine("rci_H1T12", "the restricted singles projection of H T1 T2", None, SPACES, ARRAYS, SIZES, ARGS, None,
            guard=EMPTY, combos=COMBOS, scratch=["Qoo", "Qvo", "Qvv"], blocks=h1t12("T2t", "Vq", False)),
    Routine("uci_H1T12", "the unrestricted singles projection of H T1 T2", None, USPACES, UARRAYS, USIZES,
            ["double* Y1a", "double* Y1b", "const double* T1a", "const double* T1b", "const double* T2aa",
             "const double* T2bb", "const double* T2ab", "const double* Rvvooaa", "const double* Rvvoobb",
             "const double* Rvvooab", "double x", "int Noa", "int Nob", "int Nva", "int Nvb"], None,
            scratch=["Qooa", "Qoob", "Qvoa", "Qvob", "Qvva", "Qvvb"], blocks=UCI),
    Routine("sci_H12T1", "the transposes of sci_H1T12 with the de-excitation Z1", None, SPACES, ARRAYS, SIZES,
            TARGS, None, scratch=["Moo", "Mvv", "Mvo"], blocks=h12t1("T2", "Rvvoo", "", "0.25", "1.0", True)),
    Routine("rci_H12T1", "the transposes of rci_H1T12 with the de-excitation Z1", None, SPACES, ARRAYS, SIZES,
            TARGS, None, combos=COMBOS, scratch=["Moo", "Mvv", "Mvo"],
            blocks=h12t1("T2t", "Vq", "2 ", "0.5", "2.0", False)),
]


def files():
    cpp = banner(FAMILY, "The singles projection of H T1 T2 and its transposes; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/singles_doubles_singles.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
