"""Singles-triples couplings through Rvvoo alone, from the term tables below
(see term_table for the notation).

  H3T1: G3(a,b,c,i,j,k) += sum over the cyclic rotations (x,y,z) of (a,b,c)
        and (p,q,r) of (i,j,k) of T1(x,p) Rvvoo(y,z,q,r), the antisymmetrised
        product for antisymmetric Rvvoo; spin-orbital on canonical elements
        with 36 signed copies, the unrestricted and restricted forms on every
        element of their blocks (aab: a, b, i, j of one spin, c, k of the other)
  H1T3: G1(a,i) += 1/4 sum T3(a,b,c,i,j,k) Rvvoo(b,c,j,k) (same-spin parts),
        the mixed parts without the 1/4
The restricted forms are the aab and alpha blocks with the same-spin
integrals Rvvoo(a,b,i,j) - Rvvoo(b,a,i,j) and amplitudes
T3(a,b,c,..) - T3(c,b,a,..) - T3(a,c,b,..), T3abb(a,b,c,i,j,k) = T3(b,c,a,j,k,i).
In the unrestricted tables lower-case letters run over alpha orbitals,
upper-case over beta ones. The same-spin blocks of uci_H3T1 are formed on
every element by the nine rotation products, elements with a repeated index
included: there the products cancel in exact arithmetic only (a == b pairs
T1(a,p) Rvvoo(b,c,..) with T1(b,p) Rvvoo(c,a,..) three statements apart), so
rounding leaves values of the size of the last bit, which a caller clears.

Tests: tests/correlation/amplitude_terms/triples_singles_terms_test.cpp
(the two directions adjoint, the unrestricted blocks against the
spin-orbital result, the restricted against the unrestricted on closed shells).
"""
from .common import banner
from .term_table import Block, Routine, SumBlock

FAMILY = "triples_singles_terms"
CPP = "src/correlation/amplitude_terms/gen/triples_singles_terms.cpp"

R = {"a": "nv", "b": "nv", "c": "nv", "i": "no", "j": "no", "k": "no"}
R_ARRAYS = {"G3": "nv nv nv no no no", "cyclic": "nv nv nv no no no", "T3": "nv nv nv no no no", "G1": "nv no", "T1": "nv no",
            "Rvvoo": "nv nv no no", "Rd": "nv nv no no", "Tc": "nv nv nv no no no"}
R_SIZES = {"no": "No", "nv": "Nv"}


def rotations(t1, r):
    """The nine products of the cyclic rotations, (i,j,k) outermost."""
    v, o = "abc", "ijk"
    return ["+ %s[%s %s] %s[%s %s %s %s]" % (t1, v[p], o[q], r, v[(p + 1) % 3], v[(p + 2) % 3], o[(q + 1) % 3],
                                             o[(q + 2) % 3]) for q in range(3) for p in range(3)]


BETA = {"a": "vb", "b": "vb", "c": "vb", "i": "ob", "j": "ob", "k": "ob"}
U = dict({l: "va" for l in "abc"}, **{l: "oa" for l in "ijk"}, **{l: "vb" for l in "ABC"},
         **{l: "ob" for l in "IJK"})
U_ARRAYS = {"G3aaa": "va va va oa oa oa", "G3bbb": "vb vb vb ob ob ob", "G3aab": "va va vb oa oa ob",
            "G3abb": "va vb vb oa ob ob", "T3aaa": "va va va oa oa oa", "T3bbb": "vb vb vb ob ob ob",
            "T3aab": "va va vb oa oa ob", "T3abb": "va vb vb oa ob ob", "G1a": "va oa", "G1b": "vb ob",
            "T1a": "va oa", "T1b": "vb ob", "Rvvooaa": "va va oa oa", "Rvvoobb": "vb vb ob ob",
            "Rvvooab": "va vb oa ob"}
U_SIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
MIXED = {"c": "vb", "k": "ob"}

ROUTINES = [
    Routine("sci_H3T1", "the spin-orbital form on canonical elements, zero on repeats, written on every signed copy",
            None, R, R_ARRAYS, R_SIZES, ["double* G3", "const double* T1", "const double* Rvvoo", "int No", "int Nv"],
            None, functions=[Block(("cyclic", "a b c i j k"), rotations("T1", "Rvvoo"), outline=True)],
            blocks=[Block(("G3", "a b c i j k"), ["+ cyclic[a b c i j k]"], scatter=True, init=True)]),
    Routine("uci_H3T1", "the unrestricted blocks, every element (aab: a, b, i, j alpha; abb: a, i alpha)", None, U,
            U_ARRAYS, U_SIZES,
            ["double* G3aaa", "double* G3bbb", "double* G3aab", "double* G3abb", "const double* T1a",
             "const double* T1b", "const double* Rvvooaa", "const double* Rvvoobb", "const double* Rvvooab",
             "int Noa", "int Nob", "int Nva", "int Nvb"], None,
            blocks=[Block(("G3aaa", "a b c i j k"), rotations("T1a", "Rvvooaa")),
                    Block(("G3bbb", "a b c i j k"), rotations("T1b", "Rvvoobb"), spaces=BETA),
                    Block(("G3aab", "a b C i j K"), [
                        "+ T1b[C K] Rvvooaa[a b i j] + T1a[a i] Rvvooab[b C j K] - T1a[b i] Rvvooab[a C j K]"
                        " - T1a[a j] Rvvooab[b C i K] + T1a[b j] Rvvooab[a C i K]"], direct=True, scale="1"),
                    Block(("G3abb", "a B C i J K"), [
                        "+ T1a[a i] Rvvoobb[B C J K] + T1b[C K] Rvvooab[a B i J] - T1b[B K] Rvvooab[a C i J]"
                        " - T1b[C J] Rvvooab[a B i K] + T1b[B J] Rvvooab[a C i K]"], direct=True, scale="1")]),
    Routine("rci_H3T1", "the restricted form: the aab block of the unrestricted one with equal orbitals", None, R,
            R_ARRAYS, R_SIZES, ["double* G3", "const double* T1", "const double* Rvvoo", "int No", "int Nv"], None,
            combos={"Rd": ("a b i j", "+ Rvvoo[a b i j] - Rvvoo[b a i j]")},
            blocks=[Block(("G3", "a b c i j k"), [
                "+ T1[c k] Rd[a b i j] + T1[a i] Rvvoo[b c j k] - T1[b i] Rvvoo[a c j k] - T1[a j] Rvvoo[b c i k]"
                " + T1[b j] Rvvoo[a c i k]"], direct=True, scale="1")]),
    Routine("sci_H1T3", "the spin-orbital form", None, R, R_ARRAYS, R_SIZES,
            ["double* G1", "const double* T3", "const double* Rvvoo", "int No", "int Nv"], None,
            blocks=[Block(("G1", "a i"), ["+ T3[a b c i j k] Rvvoo[b c j k] | k j c b"], scale="1/4")]),
    Routine("uci_H1T3", "the unrestricted form: the same-spin parts under 1/4, then the mixed part", None, U,
            U_ARRAYS, U_SIZES,
            ["double* G1a", "double* G1b", "const double* T3aaa", "const double* T3bbb", "const double* T3aab",
             "const double* T3abb", "const double* Rvvooaa", "const double* Rvvoobb", "const double* Rvvooab",
             "int Noa", "int Nob", "int Nva", "int Nvb"], None,
            blocks=[Block(("G1a", "a i"), ["+ T3aaa[a b c i j k] Rvvooaa[b c j k] | k j c b",
                                           "+ T3abb[a B C i J K] Rvvoobb[B C J K] | K J C B"], scale="1/4"),
                    Block(("G1a", "a i"), ["+ T3aab[a b C i j K] Rvvooab[b C j K] | K j C b"]),
                    Block(("G1b", "A I"), ["+ T3aab[b c A j k I] Rvvooaa[b c j k] | k j c b",
                                           "+ T3bbb[A B C I J K] Rvvoobb[B C J K] | K J C B"], scale="1/4"),
                    Block(("G1b", "A I"), ["+ T3abb[b A C j I K] Rvvooab[b C j K] | K j C b"])]),
    Routine("rci_H1T3", "the restricted form: the alpha singles of the unrestricted one with equal orbitals", None, R,
            R_ARRAYS, R_SIZES, ["double* G1", "const double* T3", "const double* Rvvoo", "int No", "int Nv"], None,
            combos={"Rd": ("a b i j", "+ Rvvoo[a b i j] - Rvvoo[b a i j]"),
                    "Tc": ("a b c i j k", "+ T3[a b c i j k] - T3[c b a i j k] - T3[a c b i j k]")},
            blocks=[SumBlock(("G1", "a i"), ["= Tc[a b c i j k] Rd[b c j k] | k j c b",
                                             "&+ T3[b c a j k i] Rd[b c j k] | k j c b"], scale="1/4",
                             after=["+ T3[a b c i j k] Rvvoo[b c j k] | k j c b"])]),
]


def header_block(comment):
    text = __doc__.strip().splitlines()
    return "".join("%s %s\n" % (comment, l) if l else "%s\n" % comment for l in text)


def files():
    cpp = banner(FAMILY, "Singles-triples couplings through Rvvoo; each routine under its equation.")
    cpp += "//\n" + header_block("//")
    cpp += '#include "correlation/amplitude_terms/triples_singles_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/signed_scatter.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::at6;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
