"""Singles into singles, G1 += H T1, from the term table below (see
term_table for its notation).

  sci_H1T1: G1(a,i) += Fvv(a,c) T1(c,i) - Foo(i,k) T1(a,k) - Rvovo(a,k,c,i) T1(c,k)
            (Rvovo(p,q,r,s) = <pq||rs>, so the last term is <ak||ic> T1(c,k))
  rci_H1T1: G1(a,i) += Fvv(c,a) T1(c,i) - Foo(k,i) T1(a,k)
                       + (2 Rvvoo(a,c,i,k) - Rvovo(c,i,a,k)) T1(c,k)
            over plain <pq|rs> blocks: the alpha singles of the spin-orbital term
  uci_H1T1: the same per spin, same-spin exchange from the antisymmetrised
            Rvovoaa/bb blocks, the other spin through Rvvooab
  oci_H1T1: the Fock part of the open-shell singles (closed d, open s,
            virtual v orbitals); with symmetric Fock blocks its matrix is
            symmetric
Summation over repeated indices; c, d virtual, k, l occupied. Fock indices
of the restricted and unrestricted forms are transposed against the
spin-orbital one; they agree for symmetric Fock blocks. The Fock terms
start from the element of G1 (the element is read, the terms added, the
sum stored); the integral terms are summed apart and added.

Tests: tests/correlation/amplitude_terms/singles_terms_test.cpp (slow
references over full index ranges, the restricted and unrestricted forms
against the spin-orbital one on spin-orbital images).
"""
from .common import banner
from .term_table import Block, Routine

FAMILY = "singles_terms"
CPP = "src/correlation/amplitude_terms/gen/singles_terms.cpp"

R = {"a": "nv", "c": "nv", "d": "nv", "i": "no", "k": "no", "l": "no"}
R_ARRAYS = {"G1": "nv no", "T1": "nv no", "Foo": "no no", "Fvv": "nv nv", "Rvovo": "nv no nv no",
            "Rvvoo": "nv nv no no", "Rt": "nv nv no no"}
FOCK = ["Foo", "Fvv"]


def spin(**letters):
    s = {"a": "va", "c": "va", "d": "vb", "i": "oa", "k": "oa", "l": "ob"}
    s.update(letters)
    return s


U_ARRAYS = {"G1a": "va oa", "G1b": "vb ob", "T1a": "va oa", "T1b": "vb ob", "Rvovoaa": "va oa va oa",
            "Rvovobb": "vb ob vb ob", "Rvvooab": "va vb oa ob"}
U_SIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}

FOCK_SINGLES = Routine(
    "fock_singles", "the Fock part of the restricted and unrestricted singles, each block if given",
    None, R, R_ARRAYS, {"no": "No", "nv": "Nv"},
    ["double* G1", "const double* T1", "const double* Foo", "const double* Fvv", "Index No", "Index Nv"], None,
    optional=FOCK, blocks=[Block(("G1", "a i"), ["+ Fvv[c a] T1[c i] | c", "- Foo[k i] T1[a k] | k"], into=True)])

D = {"i": "nd", "k": "nd", "t": "ns", "u": "ns", "a": "nv", "c": "nv"}
D_ARRAYS = {"Gsd": "ns nd", "Gvda": "nv nd", "Gvdb": "nv nd", "Gvsa": "nv ns", "Tsd": "ns nd", "Tvda": "nv nd",
            "Tvdb": "nv nd", "Tvsa": "nv ns", "Fdda": "nd nd", "Fddb": "nd nd", "Fsda": "ns nd", "Fssa": "ns ns",
            "Fssb": "ns ns", "Fvsb": "nv ns", "Fvva": "nv nv", "Fvvb": "nv nv"}

ROUTINES = [
    Routine("sci_H1T1", "the spin-orbital singles", None, R, R_ARRAYS, {"no": "No", "nv": "Nv"},
            ["double* G1", "const double* T1", "const double* Foo", "const double* Fvv", "const double* Rvovo",
             "int No", "int Nv"], None, optional=FOCK,
            blocks=[Block(("G1", "a i"), ["+ Fvv[a c] T1[c i] | c", "- Foo[i k] T1[a k] | k",
                                          "- Rvovo[a k c i] T1[c k] | k c"], into=True)]),
    Routine("rci_H1T1", "the restricted singles: fock_singles, then the spin-summed ring", None, R, R_ARRAYS,
            {"no": "No", "nv": "Nv"},
            ["double* G1", "const double* T1", "const double* Foo", "const double* Fvv", "const double* Rvovo",
             "const double* Rvvoo", "int No", "int Nv"], None,
            combos={"Rt": ("a c i k", "+ 2 Rvvoo[a c i k] - Rvovo[c i a k]")},
            blocks=["fock_singles(G1, T1, Foo, Fvv, no, nv);",
                    Block(("G1", "a i"), ["+ Rt[a c i k] T1[c k] | k c"])]),
    Routine("rci_h11T", "the Fock part of rci_H1T1 alone: fock_singles", None, R, R_ARRAYS, {"no": "No", "nv": "Nv"},
            ["double* G1", "const double* T1", "const double* Foo", "const double* Fvv", "int No", "int Nv"], None,
            blocks=["fock_singles(G1, T1, Foo, Fvv, No, Nv);"]),
    Routine("uci_H1T1", "the unrestricted singles: per spin fock_singles, then the exchange and the other spin",
            None, spin(), U_ARRAYS, U_SIZES,
            ["double* G1a", "double* G1b", "const double* T1a", "const double* T1b", "const double* Fooa",
             "const double* Foob", "const double* Fvva", "const double* Fvvb", "const double* Rvovoaa",
             "const double* Rvovobb", "const double* Rvvooab", "int Noa", "int Nob", "int Nva", "int Nvb"], None,
            blocks=["fock_singles(G1a, T1a, Fooa, Fvva, oa, va);",
                    Block(("G1a", "a i"), ["- Rvovoaa[c i a k] T1a[c k] | k c",
                                           "+ Rvvooab[a d i l] T1b[d l] | l d"]),
                    "fock_singles(G1b, T1b, Foob, Fvvb, ob, vb);",
                    Block(("G1b", "a i"), ["- Rvovobb[c i a k] T1b[c k] | k c",
                                           "+ Rvvooab[d a l i] T1a[d l] | l d"],
                          spaces=spin(a="vb", c="vb", i="ob", k="ob", d="va", l="oa"))]),
    # The open-shell alpha blocks couple through -Fsda, the beta blocks through +Fvsb.
    Routine("oci_H1T1", "the Fock part of the open-shell singles", None, D, D_ARRAYS, {"nd": "Nd", "ns": "Ns", "nv": "Nv"},
            ["double* Gsd", "double* Gvda", "double* Gvdb", "double* Gvsa", "const double* Tsd",
             "const double* Tvda", "const double* Tvdb", "const double* Tvsa", "const double* Fdda",
             "const double* Fddb", "const double* Fsda", "const double* Fssa", "const double* Fssb",
             "const double* Fvsb", "const double* Fvva", "const double* Fvvb", "int Nd", "int Ns", "int Nv"], None,
            blocks=[
                Block(("Gsd", "t i"), ["- Fddb[i k] Tsd[t k] | k", "+ Fssb[t u] Tsd[u i] | u",
                                       "+ Fvsb[a t] Tvdb[a i] | a"]),
                Block(("Gvda", "a i"), ["- Fdda[i k] Tvda[a k] | k", "+ Fvva[a c] Tvda[c i] | c",
                                        "- Fsda[t i] Tvsa[a t] | t"]),
                Block(("Gvdb", "a i"), ["- Fddb[i k] Tvdb[a k] | k", "+ Fvvb[a c] Tvdb[c i] | c",
                                        "+ Fvsb[a t] Tsd[t i] | t"]),
                Block(("Gvsa", "a t"), ["- Fssa[t u] Tvsa[a u] | u", "+ Fvva[a c] Tvsa[c t] | c",
                                        "- Fsda[t k] Tvda[a k] | k"]),
            ]),
]


def header_block(comment):
    text = __doc__.strip().splitlines()
    return "".join("%s %s\n" % (comment, l) if l else "%s\n" % comment for l in text)


def files():
    cpp = banner(FAMILY, "Singles into singles; each routine under its equation.")
    cpp += "//\n" + header_block("//")
    cpp += '#include "correlation/amplitude_terms/singles_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "namespace {\n\n" + FOCK_SINGLES.code() + "\n}  // namespace\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
