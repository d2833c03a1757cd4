"""Couplings of doubles and triples through Fvo, Rvooo and Rvvvo, from the
term tables below (see term_table for the notation; d, e virtual and l, m
occupied summed indices).

  sci_H3T2: on canonical elements (a <= b <= c, i <= j <= k), over the
    cyclic rotations (x,y,z) of (a,b,c) and (p,q,r) of (i,j,k):
      Fvo(x,p) T2(y,z,q,r) + T2(d,x,q,r) Rvvvo(z,y,d,p) - Rvooo(x,l,q,r) T2(y,z,l,p),
    zero on repeats, written on every signed copy
  sci_H2T3: on canonical elements (a <= b, i <= j):
      T3(a,b,d,i,j,l) Fvo(d,l) + 1/2 [T3(a,d,e,i,j,l) Rvvvo(d,e,b,l) + T3(d,b,e,i,j,l) Rvvvo(d,e,a,l)]
      - 1/2 [Rvooo(d,i,m,l) T3(a,b,d,l,j,m) + Rvooo(d,j,m,l) T3(a,b,d,i,l,m)]
  uci_: the same per spin block (same-spin integrals antisymmetrised,
    mixed ones plain with the spins of their suffix), every element;
    lower-case letters alpha, upper-case beta orbitals.
  rci_: the aab triples (H3T2) and ab doubles (H2T3) blocks of the
    unrestricted terms with equal orbitals, the same-spin parts formed
    from the plain blocks as differences.
The two directions are adjoint under the spin-orbital scalar products
(1/4 for doubles, 1/36 for triples). The same-spin triples blocks of
uci_H3T2 are formed on every element by the rotation products, elements
with a repeated index included: there the products cancel in exact
arithmetic only (for a == b the rotation pairs meet in different
statements of the loops over d and l), so rounding leaves values of the
size of the last bit, which a caller clears.

Tests: tests/correlation/amplitude_terms/triples_doubles_terms_test.cpp.
"""
from .common import banner
from .term_table import Block, Routine, SumBlock

FAMILY = "triples_doubles_terms"
CPP = "src/correlation/amplitude_terms/gen/triples_doubles_terms.cpp"

R = {"a": "nv", "b": "nv", "c": "nv", "d": "nv", "e": "nv", "i": "no", "j": "no", "k": "no", "l": "no",
     "m": "no"}
T3, T2, VOOO, VVVO = "nv nv nv no no no", "nv nv no no", "nv no no no", "nv nv nv no"
R_ARRAYS = {"G3": T3, "T3": T3, "G2": T2, "T2": T2, "Fvo": "nv no", "Rvooo": VOOO, "Rvvvo": VVVO, "Td": T2,
            "Rvd": VVVO, "Rod": VOOO, "Tf": T3, "Rve": VVVO}
R_SIZES = {"no": "No", "nv": "Nv"}
R_ARGS = ["const double* Fvo", "const double* Rvooo", "const double* Rvvvo", "int No", "int Nv"]
KROT = [(0, 1, 2), (1, 2, 0), (2, 0, 1)]


def rotations(fvo, t2, rvooo, rvvvo):
    """The rotation sum of a same-spin triples element: the nine Fock
    products, then for each d the nine Rvvvo products, then for each l the
    nine Rvooo products."""
    v, o = "abc", "ijk"
    rot = [(rv, ro) for rv in KROT for ro in KROT]
    return ["+ %s[%s %s] %s[%s %s %s %s]" % (fvo, v[rv[0]], o[ro[0]], t2, v[rv[1]], v[rv[2]], o[ro[1]], o[ro[2]])
            for rv, ro in rot] + \
        ["+ %s[d %s %s %s] %s[%s %s d %s] | d" % (t2, v[rv[0]], o[ro[1]], o[ro[2]], rvvvo, v[rv[2]], v[rv[1]],
                                                   o[ro[0]]) for rv, ro in rot] + \
        ["- %s[%s l %s %s] %s[%s %s l %s] | l" % (rvooo, v[rv[0]], o[ro[1]], o[ro[2]], t2, v[rv[1]], v[rv[2]],
                                                   o[ro[0]]) for rv, ro in rot]


U = dict({l: "va" for l in "abcde"}, **{l: "oa" for l in "ijklm"}, **{l: "vb" for l in "ABCDE"},
         **{l: "ob" for l in "IJKLM"})
BETA = {l: ("vb" if s == "va" else "ob") for l, s in U.items() if l.islower()}
U_ARRAYS = {"G3aaa": "va va va oa oa oa", "G3bbb": "vb vb vb ob ob ob", "G3aab": "va va vb oa oa ob",
            "G3abb": "va vb vb oa ob ob", "T3aaa": "va va va oa oa oa", "T3bbb": "vb vb vb ob ob ob",
            "T3aab": "va va vb oa oa ob", "T3abb": "va vb vb oa ob ob", "G2aa": "va va oa oa",
            "G2bb": "vb vb ob ob", "G2ab": "va vb oa ob", "T2aa": "va va oa oa", "T2bb": "vb vb ob ob",
            "T2ab": "va vb oa ob", "Fvoa": "va oa", "Fvob": "vb ob", "Rvoooaa": "va oa oa oa",
            "Rvooobb": "vb ob ob ob", "Rvoooab": "va ob oa ob", "Rvoooba": "vb oa ob oa",
            "Rvvvoaa": "va va va oa", "Rvvvobb": "vb vb vb ob", "Rvvvoab": "va vb va ob", "Rvvvoba": "vb va vb oa"}
U_SIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
U_INTEGRALS = ["const double* Fvoa", "const double* Fvob", "const double* Rvoooaa", "const double* Rvooobb",
               "const double* Rvoooab", "const double* Rvoooba", "const double* Rvvvoaa", "const double* Rvvvobb",
               "const double* Rvvvoab", "const double* Rvvvoba", "int Noa", "int Nob", "int Nva", "int Nvb"]

ROUTINES = [
    Routine("sci_H3T2", "the spin-orbital form on canonical elements, zero on repeats, written on every signed copy",
            None, R, R_ARRAYS, R_SIZES, ["double* G3", "const double* T2"] + R_ARGS, None,
            blocks=[Block(("G3", "a b c i j k"), rotations("Fvo", "T2", "Rvooo", "Rvvvo"), scatter=True,
                          fuse=True)]),
    Routine("uci_H3T2", "the unrestricted blocks, every element (aab: a, b, i, j alpha; abb: a, i alpha)", None, U,
            U_ARRAYS, U_SIZES,
            ["double* G3aaa", "double* G3bbb", "double* G3aab", "double* G3abb", "const double* T2aa",
             "const double* T2bb", "const double* T2ab"] + U_INTEGRALS, None,
            parts=[("same_spin", [
                Block(("G3aaa", "a b c i j k"), rotations("Fvoa", "T2aa", "Rvoooaa", "Rvvvoaa"), fuse=True),
                Block(("G3bbb", "a b c i j k"), rotations("Fvob", "T2bb", "Rvooobb", "Rvvvobb"), fuse=True,
                      spaces=BETA)]), ("mixed_spin", [
                Block(("G3aab", "a b C i j K"), [
                    "+ Fvob[C K] T2aa[a b i j] + Fvoa[a i] T2ab[b C j K] - Fvoa[b i] T2ab[a C j K]"
                    " - Fvoa[a j] T2ab[b C i K] + Fvoa[b j] T2ab[a C i K]",
                    "+ T2aa[d b i j] Rvvvoab[a C d K] - T2aa[d a i j] Rvvvoab[b C d K] + T2ab[d C j K] Rvvvoaa[b a d i]"
                    " - T2ab[d C i K] Rvvvoaa[b a d j] | d",
                    "+ T2ab[a D i K] Rvvvoba[C b D j] - T2ab[a D j K] Rvvvoba[C b D i] + T2ab[b D j K] Rvvvoba[C a D i]"
                    " - T2ab[b D i K] Rvvvoba[C a D j] | D",
                    "- T2ab[b C l K] Rvoooaa[a l i j] + T2ab[a C l K] Rvoooaa[b l i j] - T2aa[a b l j] Rvoooba[C l K i]"
                    " + T2aa[a b l i] Rvoooba[C l K j] | l",
                    "- T2ab[b C j L] Rvoooab[a L i K] + T2ab[b C i L] Rvoooab[a L j K] - T2ab[a C i L] Rvoooab[b L j K]"
                    " + T2ab[a C j L] Rvoooab[b L i K] | L"], init=True),
                Block(("G3abb", "a B C i J K"), [
                    "+ Fvoa[a i] T2bb[B C J K] + Fvob[C K] T2ab[a B i J] - Fvob[B K] T2ab[a C i J]"
                    " - Fvob[C J] T2ab[a B i K] + Fvob[B J] T2ab[a C i K]",
                    "+ T2ab[d B i J] Rvvvoab[a C d K] - T2ab[d C i J] Rvvvoab[a B d K] + T2ab[d C i K] Rvvvoab[a B d J]"
                    " - T2ab[d B i K] Rvvvoab[a C d J] | d",
                    "+ T2ab[a D i K] Rvvvobb[C B D J] - T2ab[a D i J] Rvvvobb[C B D K] + T2bb[D C J K] Rvvvoba[B a D i]"
                    " - T2bb[D B J K] Rvvvoba[C a D i] | D",
                    "- T2ab[a C l K] Rvoooba[B l J i] + T2ab[a B l K] Rvoooba[C l J i] - T2ab[a B l J] Rvoooba[C l K i]"
                    " + T2ab[a C l J] Rvoooba[B l K i] | l",
                    "- T2ab[a C i L] Rvooobb[B L J K] + T2ab[a B i L] Rvooobb[C L J K] - T2bb[B C L K] Rvoooab[a L i J]"
                    " + T2bb[B C L J] Rvoooab[a L i K] | L"], init=True)])]),
    Routine("rci_H3T2", "the restricted form: the aab block of the unrestricted one with equal orbitals", None, R,
            R_ARRAYS, R_SIZES, ["double* G3", "const double* T2"] + R_ARGS, None,
            combos={"Td": ("a b i j", "+ T2[a b i j] - T2[b a i j]"),
                    "Rvd": ("a b c i", "+ Rvvvo[a b c i] - Rvvvo[b a c i]"),
                    "Rod": ("a k i j", "+ Rvooo[a k i j] - Rvooo[a k j i]")},
            blocks=[Block(("G3", "a b c i j k"), [
                "+ Fvo[c k] Td[a b i j] + Fvo[a i] T2[b c j k] - Fvo[b i] T2[a c j k] - Fvo[a j] T2[b c i k]"
                " + Fvo[b j] T2[a c i k]",
                "+ Td[d b i j] Rvvvo[a c d k] - Td[d a i j] Rvvvo[b c d k] + T2[d c j k] Rvd[b a d i]"
                " - T2[d c i k] Rvd[b a d j] + T2[a d i k] Rvvvo[c b d j] - T2[a d j k] Rvvvo[c b d i]"
                " + T2[b d j k] Rvvvo[c a d i] - T2[b d i k] Rvvvo[c a d j] | d",
                "+ T2[a c l k] Rod[b l i j] - T2[b c l k] Rod[a l i j] + Td[a b l i] Rvooo[c l k j]"
                " - Td[a b l j] Rvooo[c l k i] + T2[b c i l] Rvooo[a l j k] - T2[b c j l] Rvooo[a l i k]"
                " + T2[a c j l] Rvooo[b l i k] - T2[a c i l] Rvooo[b l j k] | l"], init=True)]),
    Routine("sci_H2T3", "the spin-orbital form on canonical elements, zero on repeats, written on every signed copy",
            None, R, R_ARRAYS, R_SIZES, ["double* G2", "const double* T3"] + R_ARGS, None,
            blocks=[SumBlock(("G2", "a b i j"), [
                "&+ T3[a b d i j l] Fvo[d l] | l d",
                "&+ 1/2 : T3[a d e i j l] Rvvvo[d e b l] + T3[d b e i j l] Rvvvo[d e a l] | l e d"
                " ; - Rvooo[d i m l] T3[a b d l j m] - Rvooo[d j m l] T3[a b d i l m] | m l d"], scatter=True)]),
    Routine("uci_H2T3", "the unrestricted blocks, each element read, the sums added in turn and stored", None, U,
            U_ARRAYS, U_SIZES,
            ["double* G2aa", "double* G2bb", "double* G2ab", "const double* T3aaa", "const double* T3bbb",
             "const double* T3aab", "const double* T3abb"] + U_INTEGRALS, None, inline_parts=True,
            parts=[("same_spin", [
                SumBlock(("G2aa", "a b i j"), [
                    "+= T3aaa[a b d i j l] Fvoa[d l] | l d ; T3aab[a b D i j L] Fvob[D L] | L D",
                    "+= 1/2 : T3aaa[a d e i j l] Rvvvoaa[d e b l] + T3aaa[d b e i j l] Rvvvoaa[d e a l] | l e d",
                    "+= T3aab[a d E i j L] Rvvvoab[d E b L] + T3aab[d b E i j L] Rvvvoab[d E a L] | L E d",
                    "-= 1/2 : Rvoooaa[d i m l] T3aaa[a b d l j m] + Rvoooaa[d j m l] T3aaa[a b d i l m] | m l d",
                    "-= Rvoooba[D i M l] T3aab[a b D l j M] + Rvoooba[D j M l] T3aab[a b D i l M] | M l D"],
                    into=True),
                SumBlock(("G2bb", "A B I J"), [
                    "+= T3abb[d A B l I J] Fvoa[d l] | l d ; T3bbb[A B D I J L] Fvob[D L] | L D",
                    "+= T3abb[d A E l I J] Rvvvoba[E d B l] + T3abb[d E B l I J] Rvvvoba[E d A l] | l E d",
                    "+= 1/2 : T3bbb[A D E I J L] Rvvvobb[D E B L] + T3bbb[D B E I J L] Rvvvobb[D E A L] | L E D",
                    "-= Rvoooab[d I m L] T3abb[d A B m L J] + Rvoooab[d J m L] T3abb[d A B m I L] | L m d",
                    "-= 1/2 : Rvooobb[D I M L] T3bbb[A B D L J M] + Rvooobb[D J M L] T3bbb[A B D I L M] | M L D"],
                    into=True)]), ("mixed_spin", [
                SumBlock(("G2ab", "a B i J"), [
                    "+= T3aab[a d B i l J] Fvoa[d l] | l d ; T3abb[a B D i J L] Fvob[D L] | L D",
                    "+= (1/2) T3aab[d e B l i J] Rvvvoaa[e d a l] | l e d ; T3abb[a D E i J L] Rvvvobb[D E B L] | L E D",
                    "&+ 2 : T3aab[d a E l i J] Rvvvoba[E d B l] | l E d ; T3abb[d B E i J L] Rvvvoab[d E a L] | L E d",
                    "-= (1/2) Rvoooaa[d i m l] T3aab[a d B l m J] | m l d ; Rvooobb[D J M L] T3abb[a B D i L M] | M L D",
                    "&+ 2 : Rvoooab[d J m L] T3aab[a d B i m L] | L m d ; Rvoooba[D i M l] T3abb[a B D l J M] | l M D"],
                    into=True)])]),
    Routine("rci_H2T3", "the restricted form: the ab block of the unrestricted one with equal orbitals", None, R,
            R_ARRAYS, R_SIZES, ["double* G2", "const double* T3"] + R_ARGS, None,
            combos={"Tf": ("a d b i l j", "+ T3[a d b i l j] + T3[b d a j l i]"),
                    "Rve": ("a b c i", "+ Rvvvo[a b c i] - Rvvvo[b a c i]"),
                    "Rod": ("a k i j", "+ Rvooo[a k i j] - Rvooo[a k j i]")},
            blocks=[SumBlock(("G2", "a b i j"), [
                "+= Tf[a d b i l j] Fvo[d l] | l d",
                "+= 1/2 : T3[d e b l i j] Rve[e d a l] + 2 T3[d a e l i j] Rvvvo[e d b l]"
                " + 2 T3[b d e j l i] Rvvvo[e d a l] + T3[e d a j l i] Rve[e d b l] | l e d",
                "-= 1/2 : Rod[d i m l] T3[a d b l m j] + Rod[d j m l] T3[b d a l m i] | m l d",
                "-= Rvooo[d j m l] T3[a d b i m l] + Rvooo[d i m l] T3[b d a j m l] | m l d"], into=True)]),
]


def header_block(comment):
    text = __doc__.strip().splitlines()
    return "".join("%s %s\n" % (comment, l) if l else "%s\n" % comment for l in text)


def files():
    cpp = banner(FAMILY, "Couplings of doubles and triples through Fvo, Rvooo, Rvvvo; each routine under its equation.")
    cpp += "//\n" + header_block("//")
    cpp += '#include "correlation/amplitude_terms/triples_doubles_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/signed_scatter.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::at6;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
