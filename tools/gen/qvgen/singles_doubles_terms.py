"""Couplings of singles and doubles (summation over repeated indices).
  sci_H2T1: G2(a,b,i,j) += T1(a,i) Fvo(b,j) + Fvo(a,i) T1(b,j) - T1(a,j) Fvo(b,i) - T1(b,i) Fvo(a,j)
                         + Rvvvo(a,b,c,j) T1(c,i) + Rvvvo(b,a,c,i) T1(c,j)
                         - Rvooo(a,k,i,j) T1(b,k) - Rvooo(b,k,j,i) T1(a,k)
            on canonical elements (a <= b, i <= j), zero on repeats, written on every signed copy
  rci_H2T1: the same without the two exchanged Fock terms, every element; the added
            quantity is unchanged under (a,i) <-> (b,j). rci_H2T1c drops the Fock terms.
  sci_H1T2: G1(a,i) += Fvo(c,k) T2(a,c,i,k) + 1/2 Rvvvo(d,c,a,k) T2(d,c,i,k)
                       - 1/2 Rvooo(c,i,k,l) T2(a,c,l,k)
  rci_H1T2: G1(a,i) += Fvo(c,k) T2t(a,c,i,k) + Rvvvo(d,c,a,k) T2t(d,c,i,k)
                       - Rvooo(c,i,k,l) T2t(c,a,k,l),  T2t = 2 T2(a,b,i,j) - T2(b,a,i,j)
            (the Fock term only where Fvo is given). rci_H1T2c drops the Fock term.
The unrestricted forms give the same terms per spin block; same-spin
blocks are antisymmetrised, mixed blocks plain, with the spins of the
record suffixes (capital letters run over the beta orbitals). From the
term tables below (see term_table for the notation).

Tests: tests/correlation/amplitude_terms/singles_doubles_terms_test.cpp.
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "singles_doubles_terms"
CPP = "src/correlation/amplitude_terms/gen/singles_doubles_terms.cpp"

SPACES = dict({l: "nv" for l in "abcd"}, **{l: "no" for l in "ijkl"})
ARRAYS = {"G2": "nv nv no no", "G1": "nv no", "T1": "nv no", "T2": "nv nv no no", "T2t": "nv nv no no",
          "Fvo": "nv no", "Rvooo": "nv no no no", "Rvvvo": "nv nv nv no"}
SIZES = {"no": "No", "nv": "Nv"}
H2T1_ARGS = ["double* G2", "const double* T1", "const double* Fvo", "const double* Rvooo", "const double* Rvvvo",
             "int No", "int Nv"]
H1T2_ARGS = ["double* G1", "const double* T2", "const double* Fvo", "const double* Rvooo", "const double* Rvvvo",
             "int No", "int Nv"]


def no_fock(args):
    return [a for a in args if a != "const double* Fvo"]


def h2t1_sums(acc, t1="T1", vvvo="Rvvvo", vooo="Rvooo", c="c", k="k"):
    """The two-electron sums of one same-spin H2T1 element into acc."""
    return ["%s: + %s[a b %s j] %s[%s i] + %s[b a %s i] %s[%s j] | %s" % (acc, vvvo, c, t1, c, vvvo, c, t1, c, c),
            "%s: - %s[a %s i j] %s[b %s] - %s[b %s j i] %s[a %s] | %s" % (acc, vooo, k, t1, k, vooo, k, t1, k, k)]


def same_spin_h2t1(g2, t1, fvo, vooo, vvvo, scatter=False, letters="a b i j c k"):
    """One same-spin H2T1 block, in the letters of its spin."""
    a, b, i, j, c, k = letters.split()
    rename = {"a": a, "b": b, "i": i, "j": j, "c": c, "k": k}

    def r(text):
        return " ".join(rename.get(w, w) for w in text.replace("[", "[ ").replace("]", " ]").split()) \
            .replace("[ ", "[").replace(" ]", "]")

    lines = ["h = + %s[a i] %s[b j] + %s[a i] %s[b j] - %s[a j] %s[b i] - %s[b i] %s[a j]"
             % (t1, fvo, fvo, t1, t1, fvo, t1, fvo)]
    lines += h2t1_sums("h", t1, vvvo, vooo)
    lines.append("%s[a b i j] += h[]" % g2)
    return NestBlock(r("a b i j"), [r(line) for line in lines], scatter=scatter)


def h1t2_sums(t2):
    return [("k c", ["x: + Fvo[c k] %s[a c i k]" % t2, "x: + Rvvvo[d c a k] %s[d c i k] | d" % t2,
                     "x: - Rvooo[c i k l] %s[c a k l] | l" % t2])]


RCI_H1T2 = NestBlock("a i", ["x = 0"] + h1t2_sums("T2t") + ["G1[a i] += x[]"])
RCI_H1T2C = NestBlock("a i", ["x = 0", ("k c", ["x: + Rvvvo[d c a k] T2t[d c i k] | d",
                                                "x: - Rvooo[c i k l] T2t[c a k l] | l"]), "G1[a i] += x[]"])
T2T = {"T2t": ("a b i j", "+ 2 T2[a b i j] - T2[b a i j]")}

# The unrestricted blocks: lower-case letters over the alpha orbitals,
# capitals over the beta.
USPACES = dict({l: "va" for l in "abcd"}, **{l: "oa" for l in "ijkl"}, **{l: "vb" for l in "ABCD"},
               **{l: "ob" for l in "IJKL"})
UARRAYS = {"G2aa": "va va oa oa", "G2bb": "vb vb ob ob", "G2ab": "va vb oa ob", "G1a": "va oa", "G1b": "vb ob",
           "T1a": "va oa", "T1b": "vb ob", "T2aa": "va va oa oa", "T2bb": "vb vb ob ob", "T2ab": "va vb oa ob",
           "Fvoa": "va oa", "Fvob": "vb ob", "Rvoooaa": "va oa oa oa", "Rvooobb": "vb ob ob ob",
           "Rvoooab": "va ob oa ob", "Rvoooba": "vb oa ob oa", "Rvvvoaa": "va va va oa", "Rvvvobb": "vb vb vb ob",
           "Rvvvoab": "va vb va ob", "Rvvvoba": "vb va vb oa"}
USIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
UINTEGRALS = ["const double* Fvoa", "const double* Fvob", "const double* Rvoooaa", "const double* Rvooobb",
              "const double* Rvoooab", "const double* Rvoooba", "const double* Rvvvoaa", "const double* Rvvvobb",
              "const double* Rvvvoab", "const double* Rvvvoba", "int Noa", "int Nob", "int Nva", "int Nvb"]

UCI_H2T1 = [
    same_spin_h2t1("G2aa", "T1a", "Fvoa", "Rvoooaa", "Rvvvoaa"),
    same_spin_h2t1("G2bb", "T1b", "Fvob", "Rvooobb", "Rvvvobb", letters="A B I J C K"),
    NestBlock("a B i J", ["x = + T1a[a i] Fvob[B J] + Fvoa[a i] T1b[B J]",
                          "x: + Rvvvoab[a B c J] T1a[c i] | c", "x: + Rvvvoba[B a C i] T1b[C J] | C",
                          "x: - Rvoooba[B k J i] T1a[a k] | k", "x: - Rvoooab[a K i J] T1b[B K] | K",
                          "G2ab[a B i J] += x[]"]),
]

UCI_H1T2 = [
    NestBlock("a i", ["x same = 0",
                      ("k c", ["x: + Fvoa[c k] T2aa[a c i k]", "same: + Rvvvoaa[d c a k] T2aa[d c i k] | d",
                               "same: + Rvoooaa[c i k l] T2aa[a c k l] | l"]),
                      ("K C", ["x: + Fvob[C K] T2ab[a C i K]", "x: + Rvvvoab[d C a K] T2ab[d C i K] | d"]),
                      ("k L C", ["x: - Rvoooba[C i L k] T2ab[a C k L]"]),
                      "G1a[a i] += x[] + 1/2 same[]"]),
    NestBlock("A I", ["x same = 0",
                      ("K C", ["x: + Fvob[C K] T2bb[A C I K]", "same: + Rvvvobb[D C A K] T2bb[D C I K] | D",
                               "same: + Rvooobb[C I K L] T2bb[A C K L] | L"]),
                      ("k c", ["x: + Fvoa[c k] T2ab[c A k I]", "x: + Rvvvoba[D c A k] T2ab[c D k I] | D"]),
                      ("K l c", ["x: - Rvoooab[c I l K] T2ab[c A l K]"]),
                      "G1b[A I] += x[] + 1/2 same[]"]),
]

ROUTINES = [
    Routine("sci_H2T1", "singles into doubles", None, SPACES, ARRAYS, SIZES, H2T1_ARGS, None,
            blocks=[same_spin_h2t1("G2", "T1", "Fvo", "Rvooo", "Rvvvo", scatter="zeroed")]),
    Routine("rci_H2T1", "singles into restricted doubles", None, SPACES, ARRAYS, SIZES, H2T1_ARGS, None,
            blocks=[NestBlock("a b i j", ["x = + T1[a i] Fvo[b j] + Fvo[a i] T1[b j]"] + h2t1_sums("x") +
                              ["G2[a b i j] += x[]"])]),
    Routine("rci_H2T1c", "singles into restricted doubles without the Fock terms", None, SPACES, ARRAYS, SIZES,
            no_fock(H2T1_ARGS), None,
            blocks=[NestBlock("a b i j", ["x = 0"] + h2t1_sums("x") + ["G2[a b i j] += x[]"])]),
    Routine("uci_H2T1", "singles into the three doubles blocks", None, USPACES, UARRAYS, USIZES,
            ["double* G2aa", "double* G2bb", "double* G2ab", "const double* T1a", "const double* T1b"] + UINTEGRALS,
            None, blocks=UCI_H2T1),
    Routine("sci_H1T2", "doubles into singles", None, SPACES, ARRAYS, SIZES, H1T2_ARGS, None,
            blocks=[NestBlock("a i", ["f v o = 0",
                                      ("k c", ["f: + Fvo[c k] T2[a c i k]", "v: + Rvvvo[d c a k] T2[d c i k] | d",
                                               "o: + Rvooo[c i k l] T2[a c l k] | l"]),
                                      "G1[a i] += f[] + 1/2 v[] - 1/2 o[]"])]),
    Routine("rci_H1T2", "restricted doubles into singles (the Fock term where Fvo is given)", None, SPACES, ARRAYS,
            SIZES, H1T2_ARGS, None, optional=["Fvo"], combos=T2T, blocks=[RCI_H1T2]),
    Routine("rci_H1T2c", "restricted doubles into singles without the Fock term", None, SPACES, ARRAYS, SIZES,
            no_fock(H1T2_ARGS), None, combos=T2T, blocks=[RCI_H1T2C]),
    Routine("uci_H1T2", "the three doubles blocks into singles", None, USPACES, UARRAYS, USIZES,
            ["double* G1a", "double* G1b", "const double* T2aa", "const double* T2bb", "const double* T2ab"] +
            UINTEGRALS, None, blocks=UCI_H1T2),
]


def files():
    cpp = banner(FAMILY, "The couplings of singles and doubles; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/singles_doubles_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
