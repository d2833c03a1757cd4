"""Doubles into doubles (summation over repeated indices c, d virtual, k, l occupied).
  sci_H2T2 over antisymmetrised <pq||rs> blocks, on canonical elements:
    Fvv(b,c) T2(a,c,i,j) + Fvv(a,c) T2(c,b,i,j) - Foo(i,k) T2(a,b,k,j) - Foo(j,k) T2(a,b,i,k)
    + 1/2 Rvvvv(c,d,a,b) T2(c,d,i,j) + 1/2 Roooo(k,l,i,j) T2(a,b,k,l)
    - Rvovo(c,i,a,k) T2(c,b,k,j) - Rvovo(c,i,b,k) T2(a,c,k,j)
    - Rvovo(c,j,a,k) T2(c,b,i,k) - Rvovo(c,j,b,k) T2(a,c,i,k)
  rci_H2T2 over plain <pq|rs> blocks, every element of the alpha-beta block:
    Fvv(c,a) T2(c,b,i,j) + Fvv(c,b) T2(a,c,i,j) - Foo(k,i) T2(a,b,k,j) - Foo(k,j) T2(a,b,i,k)
    + Rvvvv(c,d,a,b) T2(c,d,i,j) + Roooo(k,l,i,j) T2(a,b,k,l)
    + T2t(a,c,i,k) Rvvoo(c,b,k,j) + Rvvoo(c,a,k,i) T2t(c,b,k,j)
    - Rvovo(c,i,a,k) T2(c,b,k,j) - Rvovo(c,j,a,k) T2(c,b,i,k)
    - Rvovo(c,j,b,k) T2(c,a,k,i) - Rvovo(c,i,b,k) T2(c,a,j,k)
  uci_H2T2: the spin-orbital terms per spin block (the Fock blocks transposed,
    equal for symmetric blocks), the mixed-spin rings through Rvvooab; block
    ab couples to T2aa and T2bb only through T2aa(a,c,i,k) Rvvooab(c,b,k,j) and
    T2bb(c,b,k,j) Rvvooab(a,c,i,k) (uci_H2T2ab_coupled, generated in
    gen/unrestricted_doubles_terms.cpp). Capital letters run over the beta
    orbitals.
The Fock blocks may be null (the terms without them). The costs are Nv^4 No^2
(particle ladder) and Nv^3 No^3 (rings), in plain loops without scratch; the
restricted form has a matrix-multiply twin. From the term tables below (see
term_table for the notation).

Tests: tests/correlation/amplitude_terms/doubles_terms_test.cpp.
"""
import re

from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "doubles_terms"
CPP = "src/correlation/amplitude_terms/gen/doubles_terms.cpp"

SPACES = dict({l: "nv" for l in "abcd"}, **{l: "no" for l in "ijkl"})
ARRAYS = {"G2": "nv nv no no", "T2": "nv nv no no", "T2t": "nv nv no no", "Foo": "no no", "Fvv": "nv nv",
          "Roooo": "no no no no", "Rvovo": "nv no nv no", "Rvvoo": "nv nv no no", "Rvvvv": "nv nv nv nv"}
SIZES = {"no": "No", "nv": "Nv"}


def rename(lines, letters, suffix):
    """The lines in other letters (a b c d i j k l -> letters) with the
    same-spin arrays carrying the spin suffix (one letter on the Fock
    blocks: Fooa, Fvvb)."""
    to = dict(zip("abcdijkl", letters.split()))

    def one(text):
        text = re.sub(r"\b(T2|Foo|Fvv|Roooo|Rvovo|Rvvvv|G2)\[",
                      lambda m: m.group(1) + (suffix[0] if m.group(1) in ("Foo", "Fvv") else suffix) + "[", text)
        return re.sub(r"(?<![\w])([a-l])(?![\w\[])", lambda m: to.get(m.group(1), m.group(1)), text)

    return [(one(l[0]), rename(l[1], letters, suffix)) if isinstance(l, tuple) else one(l) for l in lines]


# The two-electron same-spin terms of one element into y (ladders halved).
SAME_SPIN = [
    "ladder: + Rvvvv[c d a b] T2[c d i j] | d c",
    "ladder: + Roooo[k l i j] T2[a b k l] | l k",
    "y: + 1/2 ladder[]",
    "y: - Rvovo[c i a k] T2[c b k j] - Rvovo[c i b k] T2[a c k j] - Rvovo[c j a k] T2[c b i k]"
    " - Rvovo[c j b k] T2[a c i k] | k c",
]

SCI = NestBlock("a b i j", [
    "y ladder = 0",
    "y: + Fvv[b c] T2[a c i j] + Fvv[a c] T2[c b i j] | c",
    "y: - Foo[i k] T2[a b k j] - Foo[j k] T2[a b i k] | k",
] + SAME_SPIN + ["G2[a b i j] += y[]"], scatter="zeroed")

RCI = NestBlock("a b i j", [
    "x = 0",
    "x: + Fvv[c a] T2[c b i j] + Fvv[c b] T2[a c i j] | c",
    "x: - Foo[k i] T2[a b k j] - Foo[k j] T2[a b i k] | k",
    "x: + Rvvvv[c d a b] T2[c d i j] | d c",
    "x: + Roooo[k l i j] T2[a b k l] | l k",
    ("k c", ["x: + T2t[a c i k] Rvvoo[c b k j] + Rvvoo[c a k i] T2t[c b k j]",
             "x: - Rvovo[c i a k] T2[c b k j] - Rvovo[c j a k] T2[c b i k] - Rvovo[c j b k] T2[c a k i]"
             " - Rvovo[c i b k] T2[c a j k]"]),
    "G2[a b i j] += x[]",
])


def same_spin_block(letters, suffix, mixed):
    """One same-spin block of uci_H2T2: the transposed Fock terms, the
    same-spin terms summed apart, then the mixed-spin ring."""
    lines = rename(["x = 0",
                    "x: + T2[a c i j] Fvv[c b] + Fvv[c a] T2[c b i j] | c",
                    "x: - Foo[k i] T2[a b k j] - Foo[k j] T2[a b i k] | k",
                    "y ladder = 0"] + SAME_SPIN + ["x: + y[]"], letters, suffix)
    a, b, i, j = letters.split()[0], letters.split()[1], letters.split()[4], letters.split()[5]
    return NestBlock("%s %s %s %s" % (a, b, i, j), lines + [mixed, "G2%s[%s %s %s %s] += x[]" % (suffix, a, b, i, j)])


USPACES = dict({l: "va" for l in "abcd"}, **{l: "oa" for l in "ijkl"}, **{l: "vb" for l in "ABCD"},
               **{l: "ob" for l in "IJKL"})
UARRAYS = {}
for s, o, v in (("aa", "oa", "va"), ("bb", "ob", "vb")):
    UARRAYS.update({"G2" + s: "%s %s %s %s" % (v, v, o, o), "T2" + s: "%s %s %s %s" % (v, v, o, o),
                    "Foo" + s[0]: "%s %s" % (o, o), "Fvv" + s[0]: "%s %s" % (v, v), "Roooo" + s: " ".join([o] * 4),
                    "Rvovo" + s: "%s %s %s %s" % (v, o, v, o), "Rvvvv" + s: " ".join([v] * 4)})
UARRAYS.update({"T2ab": "va vb oa ob", "Rvvooab": "va vb oa ob"})
USIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
UCALL = ("uci_H2T2ab_coupled(G2ab, T2aa, T2bb, T2ab, Fooa, Foob, Fvva, Fvvb, Rooooab, Rvovoaa, Rvovobb, Rvovoab,\n"
         "                     Rvovoba, Rvvooab, Rvvvvab, Noa, Nob, Nva, Nvb);")

UCI = [
    same_spin_block("a b c d i j k l", "aa",
                    ("K C", ["x: + T2ab[a C i K] Rvvooab[b C j K] + T2ab[b C j K] Rvvooab[a C i K]"
                             " - T2ab[a C j K] Rvvooab[b C i K] - T2ab[b C i K] Rvvooab[a C j K]"])),
    same_spin_block("A B C D I J K L", "bb",
                    ("k c", ["x: + T2ab[c A k I] Rvvooab[c B k J] + T2ab[c B k J] Rvvooab[c A k I]"
                             " - T2ab[c A k J] Rvvooab[c B k I] - T2ab[c B k I] Rvvooab[c A k J]"])),
    UCALL,
]

ROUTINES = [
    Routine("sci_H2T2", "doubles into doubles over antisymmetrised blocks", None, SPACES, ARRAYS, SIZES,
            ["double* G2", "const double* T2", "const double* Foo", "const double* Fvv", "const double* Roooo",
             "const double* Rvovo", "const double* Rvvvv", "int No", "int Nv"], None, optional=["Foo", "Fvv"],
            blocks=[SCI]),
    Routine("rci_H2T2", "doubles into restricted doubles over plain blocks", None, SPACES, ARRAYS, SIZES,
            ["double* G2", "const double* T2", "const double* Foo", "const double* Fvv", "const double* Roooo",
             "const double* Rvovo", "const double* Rvvoo", "const double* Rvvvv", "int No", "int Nv"], None,
            optional=["Foo", "Fvv"], combos={"T2t": ("a b i j", "+ 2 T2[a b i j] - T2[b a i j]")}, blocks=[RCI]),
]


def uci_routine():
    return Routine("uci_H2T2", "doubles into the three doubles blocks", None, USPACES, UARRAYS, USIZES,
                ["double* G2aa", "double* G2bb", "double* G2ab", "const double* T2aa", "const double* T2bb",
                 "const double* T2ab", "const double* Fooa", "const double* Foob", "const double* Fvva",
                 "const double* Fvvb", "const double* Rooooaa", "const double* Roooobb", "const double* Rooooab",
                 "const double* Rvovoaa", "const double* Rvovobb", "const double* Rvovoab", "const double* Rvovoba",
                 "const double* Rvvooab", "const double* Rvvvvaa", "const double* Rvvvvbb", "const double* Rvvvvab",
                 "int Noa", "int Nob", "int Nva", "int Nvb"], None,
                optional=["Fooa", "Foob", "Fvva", "Fvvb"], blocks=UCI)


def files():
    cpp = banner(FAMILY, "Doubles into doubles; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/doubles_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/gen/unrestricted_doubles_terms.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES + [uci_routine()])
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
