"""Triples into triples and quadruples into doubles, from the term tables
below (see term_table for the notation; d, e virtual and l, m occupied are
summed). For a spin-orbital element (a,b,c,i,j,k):
  U  = Fvv(d,x) T3(x -> d) - Foo(l,p) T3(p -> l) over the positions x of
       (a,b,c) and p of (i,j,k)
  V  = Rvvvv(d,e,x,y) T3(x,y -> d,e) over the virtual pairs x < y
  Wv = - Rvovo(d,p,x,l) T3(x -> d, p -> l) over the nine position pairs
  Wo = Roooo(l,m,p,q) T3(p,q -> l,m) over the occupied pairs p < q
added as U, V/2, Wv, Wo/2, each summed apart in the order of its
positions; canonical elements only, zero on repeats, written on every
signed copy. The unrestricted blocks take the same terms restricted to
their spins (the opposite-spin rings through Rvvooab, since for real
orbitals a mixed-spin Rvovo element is minus a Rvvooab one; capital
indices run over the other spin); the restricted kernel is the aab block
with equal orbitals, its same-spin pieces formed from the plain blocks.
Optional Fock blocks may be null: their terms are skipped.
  sci_H2T4: G2(a,b,i,j) += 1/4 T4(a,b,c,d,i,j,k,l) Rvvoo(c,d,k,l).

Tests: tests/correlation/amplitude_terms/triples_triples_terms_test.cpp.
"""
from .common import banner
from .term_table import NestBlock, Routine, SumBlock

FAMILY = "triples_triples_terms"
CPP = "src/correlation/amplitude_terms/gen/triples_triples_terms.cpp"

V, O = ("a", "b", "c"), ("i", "j", "k")
PAIRS = [(0, 1), (0, 2), (1, 2)]
OTHERS = [(1, 2), (0, 2), (0, 1)]


def put(t, pos, x):
    t = list(t)
    for p, y in zip(pos, x):
        t[p] = y
    return t


def ref(array, *groups):
    return "%s[%s]" % (array, " ".join(i for g in groups for i in g))


def same_spin(G, T, Foo, Fvv, Roooo, Rvovo, Rvvvv, fock_only=False, opposite=None):
    """The spin-orbital terms of one spin: U, V/2, Wv (with the opposite-spin
    rings where given), Wo/2, each into its own local."""
    body = ["u = 0",
            ("d", ["u: + %s %s" % (ref(Fvv, ["d", V[x]]), ref(T, put(V, [x], "d"), O)) for x in range(3)]),
            ("l", ["u: - %s %s" % (ref(Foo, ["l", O[p]]), ref(T, V, put(O, [p], "l"))) for p in range(3)]),
            ref(G, V, O) + " += u[]"]
    if fock_only:
        return body
    body += ["p = 0",
             ("e d", ["p: + %s %s" % (ref(Rvvvv, ["d", "e", V[x], V[y]]), ref(T, put(V, [x, y], "de"), O))
                      for x, y in PAIRS]),
             ref(G, V, O) + " += 1/2 p[]",
             "r = 0",
             ("l d", ["r: - %s %s" % (ref(Rvovo, ["d", O[p], V[x], "l"]), ref(T, put(V, [x], "d"), put(O, [p], "l")))
                      for x in range(3) for p in range(3)])]
    if opposite:
        body.append(("L D", [opposite(p, q) for p in range(3) for q in range(3)]))
    body += ["%s += r[]" % ref(G, V, O),
             "h = 0",
             ("m l", ["h: + %s %s" % (ref(Roooo, ["l", "m", O[x], O[y]]), ref(T, V, put(O, [x, y], "lm")))
                      for x, y in PAIRS]),
             ref(G, V, O) + " += 1/2 h[]"]
    return body


def opposite_alpha(p, q):
    """A ring of an aaa element through its aab partner."""
    sign = "+" if (p == 1) == (q == 1) else "-"
    y, z = (V[n] for n in OTHERS[p])
    r, w = (O[n] for n in OTHERS[q])
    return "r: %s Rvvooab[%s D %s L] T3aab[%s %s D %s %s L]" % (sign, V[p], O[q], y, z, r, w)


def opposite_beta(p, q):
    """A ring of a bbb element through its abb partner."""
    sign = "+" if (p == 1) == (q == 1) else "-"
    y, z = (V[n] for n in OTHERS[p])
    r, w = (O[n] for n in OTHERS[q])
    return "r: %s Rvvooab[D %s L %s] T3abb[D %s %s L %s %s]" % (sign, V[p], O[q], y, z, r, w)


# The aab element (a, b, i, j alpha; c, k beta): d, e, l, m alpha, D, E, L, M beta.
AAB = ["u = 0",
       ("d", ["u: + Fvva[d a] T3aab[d b c i j k] + Fvva[d b] T3aab[a d c i j k]"]),
       ("D", ["u: + Fvvb[D c] T3aab[a b D i j k]"]),
       ("l", ["u: - Fooa[l i] T3aab[a b c l j k] - Fooa[l j] T3aab[a b c i l k]"]),
       ("L", ["u: - Foob[L k] T3aab[a b c i j L]"]),
       "G3aab[a b c i j k] += u[]",
       "p = 0",
       ("e d", ["p: + Rvvvvaa[d e a b] T3aab[d e c i j k]"]),
       "G3aab[a b c i j k] += 1/2 p[]",
       "q = 0",
       ("E d", ["q: + Rvvvvab[d E b c] T3aab[a d E i j k] + Rvvvvab[d E a c] T3aab[d b E i j k]"]),
       "G3aab[a b c i j k] += q[]",
       "r = 0",
       ("l d", ["r: - Rvovoaa[d j b l] T3aab[a d c i l k] - Rvovoaa[d i a l] T3aab[d b c l j k]"
                " - Rvovoaa[d i b l] T3aab[a d c l j k] - Rvovoaa[d j a l] T3aab[d b c i l k]"
                " + Rvvooab[d c l k] T3aaa[a b d i j l]"]),
       ("l D", ["r: - Rvovoba[D i c l] T3aab[a b D l j k] - Rvovoba[D j c l] T3aab[a b D i l k]"]),
       ("L d", ["r: - Rvovoab[d k a L] T3aab[d b c i j L] - Rvovoab[d k b L] T3aab[a d c i j L]"]),
       ("L D", ["r: + Rvvooab[b D j L] T3abb[a c D i k L] + Rvvooab[a D i L] T3abb[b c D j k L]"
                " - Rvvooab[b D i L] T3abb[a c D j k L] - Rvvooab[a D j L] T3abb[b c D i k L]"
                " - Rvovobb[D k c L] T3aab[a b D i j L]"]),
       "G3aab[a b c i j k] += r[]",
       "h = 0",
       ("m l", ["h: + Rooooaa[l m i j] T3aab[a b c l m k]"]),
       "G3aab[a b c i j k] += 1/2 h[]",
       "w = 0",
       ("M l", ["w: + Rooooab[l M j k] T3aab[a b c i l M] + Rooooab[l M i k] T3aab[a b c l j M]"]),
       "G3aab[a b c i j k] += w[]"]

# The abb element (a, i alpha; b, c, j, k beta).
ABB = ["u = 0",
       ("d", ["u: + Fvva[d a] T3abb[d b c i j k]"]),
       ("D", ["u: + Fvvb[D b] T3abb[a D c i j k] + Fvvb[D c] T3abb[a b D i j k]"]),
       ("l", ["u: - Fooa[l i] T3abb[a b c l j k]"]),
       ("L", ["u: - Foob[L j] T3abb[a b c i L k] - Foob[L k] T3abb[a b c i j L]"]),
       "G3abb[a b c i j k] += u[]",
       "p = 0",
       ("E D", ["p: + Rvvvvbb[D E b c] T3abb[a D E i j k]"]),
       "G3abb[a b c i j k] += 1/2 p[]",
       "q = 0",
       ("E d", ["q: + Rvvvvab[d E a c] T3abb[d b E i j k] + Rvvvvab[d E a b] T3abb[d E c i j k]"]),
       "G3abb[a b c i j k] += q[]",
       "r = 0",
       ("L D", ["r: + Rvovobb[D k b L] T3abb[a c D i j L] + Rvvooab[a D i L] T3bbb[D b c L j k]"
                " - Rvovobb[D j b L] T3abb[a c D i k L] + Rvovobb[D j c L] T3abb[a b D i k L]"
                " - Rvovobb[D k c L] T3abb[a b D i j L]"]),
       ("L d", ["r: - Rvovoab[d j a L] T3abb[d b c i L k] - Rvovoab[d k a L] T3abb[d b c i j L]"]),
       ("l D", ["r: - Rvovoba[D i b l] T3abb[a D c l j k] - Rvovoba[D i c l] T3abb[a b D l j k]"]),
       ("l d", ["r: - Rvvooab[d b l k] T3aab[a d c i l j] - Rvovoaa[d i a l] T3abb[d b c l j k]"
                " + Rvvooab[d b l j] T3aab[a d c i l k] - Rvvooab[d c l j] T3aab[a d b i l k]"
                " + Rvvooab[d c l k] T3aab[a d b i l j]"]),
       "G3abb[a b c i j k] += r[]",
       "h = 0",
       ("M L", ["h: + Roooobb[L M j k] T3abb[a b c i L M]"]),
       "G3abb[a b c i j k] += 1/2 h[]",
       "w = 0",
       ("M l", ["w: + Rooooab[l M i k] T3abb[a b c l j M] + Rooooab[l M i j] T3abb[a b c l M k]"]),
       "G3abb[a b c i j k] += w[]"]

# Spin orbitals.
SO_SPACES = dict({x: "nv" for x in "abcdef"}, **{x: "no" for x in "ijklmn"})
SO_ARRAYS = {"G3": "nv nv nv no no no", "T3": "nv nv nv no no no", "Foo": "no no", "Fvv": "nv nv",
             "Roooo": "no no no no", "Rvovo": "nv no nv no", "Rvvvv": "nv nv nv nv", "G2": "nv nv no no",
             "T4": "nv nv nv nv no no no no", "Rvvoo": "nv nv no no"}
SO_SIZES = {"no": "No", "nv": "Nv"}

# Unrestricted: lower-case letters alpha, capitals beta; the blocks re-space them.
U_SPACES = dict({x: "va" for x in "abcdef"}, **{x: "oa" for x in "ijklmn"}, D="vb", E="vb", L="ob", M="ob")
BETA = dict({x: "vb" for x in "abcdef"}, **{x: "ob" for x in "ijklmn"}, D="va", E="va", L="oa", M="oa")
U_ARRAYS = {"G3aaa": "va va va oa oa oa", "G3bbb": "vb vb vb ob ob ob", "G3aab": "va va vb oa oa ob",
            "G3abb": "va vb vb oa ob ob", "T3aaa": "va va va oa oa oa", "T3bbb": "vb vb vb ob ob ob",
            "T3aab": "va va vb oa oa ob", "T3abb": "va vb vb oa ob ob", "Fooa": "oa oa", "Foob": "ob ob",
            "Fvva": "va va", "Fvvb": "vb vb", "Rooooaa": "oa oa oa oa", "Roooobb": "ob ob ob ob",
            "Rooooab": "oa ob oa ob", "Rvovoaa": "va oa va oa", "Rvovobb": "vb ob vb ob", "Rvovoab": "va ob va ob",
            "Rvovoba": "vb oa vb oa", "Rvvooab": "va vb oa ob", "Rvvvvaa": "va va va va", "Rvvvvbb": "vb vb vb vb",
            "Rvvvvab": "va vb va vb"}
U_SIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
U_ARGS = ["double* G3aaa", "double* G3bbb", "double* G3aab", "double* G3abb"] + \
    ["const double* %s" % n for n in ("T3aaa T3bbb T3aab T3abb Fooa Foob Fvva Fvvb Rooooaa Roooobb Rooooab "
                                      "Rvovoaa Rvovobb Rvovoab Rvovoba Rvvooab Rvvvvaa Rvvvvbb Rvvvvab").split()] + \
    ["int Noa", "int Nob", "int Nva", "int Nvb"]

# Restricted: the aab element with equal orbitals; the same-spin and abb
# blocks are combinations of the plain ones.
R_NAMES = {"G3aab": "G3", "T3aab": "T3", "Fooa": "Foo", "Foob": "Foo", "Fvva": "Fvv", "Fvvb": "Fvv",
           "Rooooab": "Roooo", "Rvovoab": "Rvovo", "Rvovoba": "Rvovo", "Rvovobb": "Rvovoaa", "Rvvooab": "Rvvoo",
           "Rvvvvab": "Rvvvv"}
R_COMBOS = {"T3aaa": ("a b c i j k", "+ T3[a b c i j k] - T3[c b a i j k] - T3[a c b i j k]"),
            "T3abb": ("a b c i j k", "+ T3[b c a j k i]"),
            "Rooooaa": ("l m i j", "+ Roooo[l m i j] - Roooo[m l i j]"),
            "Rvovoaa": ("d j b l", "+ Rvovo[d j b l] - Rvvoo[d b l j]"),
            "Rvvvvaa": ("d e a b", "+ Rvvvv[d e a b] - Rvvvv[e d a b]")}
R_SPACES = dict(SO_SPACES, D="nv", E="nv", L="no", M="no")
R_ARRAYS = dict(SO_ARRAYS, T3aaa="nv nv nv no no no", T3abb="nv nv nv no no no", Rooooaa="no no no no",
                Rvovoaa="nv no nv no", Rvvvvaa="nv nv nv nv")


def renamed(body, names):
    """A nested body with its arrays renamed (the restricted aab element)."""
    def line(text):
        for old, new in names.items():
            text = text.replace(old + "[", new + "[")
        return text
    return [(b[0], renamed(b[1], names)) if isinstance(b, tuple) else line(b) for b in body]


SO_ELEMENT = "a b c i j k"

ROUTINES = [
    Routine("sci_H3T3", "triples into triples, canonical elements scattered", None, SO_SPACES, SO_ARRAYS, SO_SIZES,
            ["double* G3", "const double* T3", "const double* Foo", "const double* Fvv", "const double* Roooo",
             "const double* Rvovo", "const double* Rvvvv", "int No", "int Nv"], None, optional=["Foo", "Fvv"],
            blocks=[NestBlock(SO_ELEMENT, same_spin("G3", "T3", "Foo", "Fvv", "Roooo", "Rvovo", "Rvvvv"),
                              scatter=True)]),
    Routine("sci_h33T", "the Fock part of sci_H3T3", None, SO_SPACES, SO_ARRAYS, SO_SIZES,
            ["double* G3", "const double* T3", "const double* Foo", "const double* Fvv", "int No", "int Nv"], None,
            optional=["Foo", "Fvv"],
            blocks=[NestBlock(SO_ELEMENT, same_spin("G3", "T3", "Foo", "Fvv", None, None, None, fock_only=True),
                              scatter=True)]),
    Routine("uci_H3T3", "triples into triples, the four spin blocks element by element", None, U_SPACES,
            U_ARRAYS, U_SIZES, U_ARGS, None, optional=["Fooa", "Foob", "Fvva", "Fvvb"], parts=[
                ("aaa", [NestBlock(SO_ELEMENT, same_spin("G3aaa", "T3aaa", "Fooa", "Fvva", "Rooooaa", "Rvovoaa",
                                                         "Rvvvvaa", opposite=opposite_alpha))]),
                ("bbb", [NestBlock(SO_ELEMENT, same_spin("G3bbb", "T3bbb", "Foob", "Fvvb", "Roooobb", "Rvovobb",
                                                         "Rvvvvbb", opposite=opposite_beta), spaces=BETA)]),
                ("aab", [NestBlock(SO_ELEMENT, AAB, spaces={"c": "vb", "k": "ob"})]),
                ("abb", [NestBlock(SO_ELEMENT, ABB, spaces={"b": "vb", "c": "vb", "j": "ob", "k": "ob"})])]),
    Routine("rci_H3T3", "triples into triples, closed shell: the aab element from the plain blocks", None,
            R_SPACES, R_ARRAYS, SO_SIZES,
            ["double* G3", "const double* T3", "const double* Foo", "const double* Fvv", "const double* Roooo",
             "const double* Rvovo", "const double* Rvvoo", "const double* Rvvvv", "int No", "int Nv"], None,
            optional=["Foo", "Fvv"], combos=R_COMBOS, blocks=[NestBlock(SO_ELEMENT, renamed(AAB, R_NAMES))]),
    Routine("sci_H2T4", "quadruples into doubles, canonical elements scattered", None, SO_SPACES, SO_ARRAYS,
            SO_SIZES, ["double* G2", "const double* T4", "const double* Rvvoo", "int No", "int Nv"], None,
            blocks=[SumBlock(("G2", "a b i j"), ["&+ 1/4 : T4[a b c d i j k l] Rvvoo[c d k l] | l k d c"],
                             scatter=True)]),
]


def files():
    cpp = banner(FAMILY, "Triples into triples and quadruples into doubles; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/triples_triples_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/signed_scatter.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::at6;\n" \
           "using amplitude::at8;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
