"""The alpha-beta block of the unrestricted doubles into doubles,
G2ab += H T2, from the term table below (see term_table for its notation).

Indices: a, c of one term run over alpha virtuals or beta virtuals as the
table's spaces say (va, vb), i, j, k, l over occupied (oa, ob). Integrals
are plain <pq|rs> blocks (Rvovoab(c,j,a,k) = <cj|ak> with c, a alpha and
j, k beta), the same-spin Rvovoaa/bb antisymmetrised; the Fock blocks are
read transposed against the spin-orbital form (equal for the symmetric
blocks the drivers pass).

uci_H2T2ab is the block alone; uci_H2T2ab_coupled adds the two couplings to
the same-spin amplitudes T2aa and T2bb through Rvvooab, in the order the
unrestricted H2 T2 sums them.

Tests: tests/correlation/amplitude_terms/doubles_fock_terms_test.cpp and
doubles_terms_test.cpp (the unrestricted form against the spin-orbital one).
"""
from .common import banner
from .term_table import Routine

FAMILY = "unrestricted_doubles_terms"
CPP = "src/correlation/amplitude_terms/gen/unrestricted_doubles_terms.cpp"
HPP = "src/correlation/amplitude_terms/gen/unrestricted_doubles_terms.hpp"

SPACES = {"a": "va", "c": "va", "b": "vb", "d": "vb", "i": "oa", "k": "oa", "j": "ob", "l": "ob"}
SIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
ARRAYS = {
    "G2ab": "va vb oa ob", "T2ab": "va vb oa ob", "T2aa": "va va oa oa", "T2bb": "vb vb ob ob",
    "Fooa": "oa oa", "Foob": "ob ob", "Fvva": "va va", "Fvvb": "vb vb",
    "Rooooab": "oa ob oa ob", "Rvovoaa": "va oa va oa", "Rvovobb": "vb ob vb ob",
    "Rvovoab": "va ob va ob", "Rvovoba": "vb oa vb oa", "Rvvooab": "va vb oa ob", "Rvvvvab": "va vb va vb",
}
FOCK = ["Fooa", "Foob", "Fvva", "Fvvb"]


def spaces(**other):
    s = dict(SPACES)
    s.update(other)
    return s


# Each row: one accumulation, summed indices outermost first. In a ring
# the index renamed from the default spaces is given in the routine's
# spaces (c and k of a beta ring run over vb and ob).
FOCK_TERMS = [
    "+ Fvva[c a] T2ab[c b i j] | c",
    "+ Fvvb[d b] T2ab[a d i j] | d",
    "- Fooa[k i] T2ab[a b k j] | k",
    "- Foob[l j] T2ab[a b i l] | l",
    "+ Rvvvvab[c d a b] T2ab[c d i j] | d c",
]
LADDER = "+ Rooooab[k l i j] T2ab[a b k l] | l k"

ALONE = FOCK_TERMS + [
    "- Rvovobb[d j b l] T2ab[a d i l] | l d",
    "- Rvovoab[c j a l] T2ab[c b i l] | l c",
    "- Rvovoaa[c i a k] T2ab[c b k j] | k c",
    "- Rvovoba[d i b k] T2ab[a d k j] | k d",
    LADDER,
]

COUPLED = FOCK_TERMS + [
    "+ T2bb[d b l j] Rvvooab[a d i l] - Rvovobb[d j b l] T2ab[a d i l] | l d",
    "- Rvovoab[c j a l] T2ab[c b i l] | l c",
    "+ T2aa[a c i k] Rvvooab[c b k j] - Rvovoaa[c i a k] T2ab[c b k j] | k c",
    "- Rvovoba[d i b k] T2ab[a d k j] | k d",
    LADDER,
]

SIZE_ARGS = ["int Noa", "int Nob", "int Nva", "int Nvb"]


def args(arrays):
    return ["double* G2ab"] + ["const double* %s" % a for a in arrays] + SIZE_ARGS


ROUTINES = [
    Routine("uci_H2T2ab", "the alpha-beta block alone, without same-spin amplitudes",
            ("G2ab", "a b i j"), SPACES, ARRAYS, SIZES,
            args(["T2ab", "Fooa", "Foob", "Fvva", "Fvvb", "Rooooab", "Rvovoaa", "Rvovobb", "Rvovoab", "Rvovoba",
                  "Rvvvvab"]),
            ALONE, optional=FOCK),
    Routine("uci_H2T2ab_coupled", "the alpha-beta block with its couplings to T2aa and T2bb",
            ("G2ab", "a b i j"), SPACES, ARRAYS, SIZES,
            args(["T2aa", "T2bb", "T2ab", "Fooa", "Foob", "Fvva", "Fvvb", "Rooooab", "Rvovoaa", "Rvovobb",
                  "Rvovoab", "Rvovoba", "Rvvooab", "Rvvvvab"]),
            COUPLED, optional=FOCK),
]


def header_block(comment):
    text = __doc__.strip().splitlines()
    return "".join("%s %s\n" % (comment, l) if l else "%s\n" % comment for l in text)


def files():
    cpp = banner(FAMILY, "Doubles into doubles, the alpha-beta block; each routine under its equation.")
    cpp += "//\n" + header_block("//")
    cpp += '#include "correlation/amplitude_terms/gen/unrestricted_doubles_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/doubles_terms.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    hpp = banner(FAMILY, "The generated alpha-beta doubles terms that have no declaration in doubles_terms.hpp.")
    hpp += "#pragma once\n\nnamespace qv {\n\n"
    for r in ROUTINES[1:]:
        hpp += "// %s (equation in %s).\n" % (r.note[0].upper() + r.note[1:], CPP.split("/")[-1])
        hpp += r.declaration() + "\n"

    hpp += "\n}  // namespace qv\n"
    return {CPP: cpp, HPP: hpp}
