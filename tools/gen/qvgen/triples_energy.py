"""Fourth-order triples energy, from the term tables below (see term_table
for the notation). The triples residual element of virtual triple (a,b,c)
and occupied triple (i,j,k), with partner pairs a:(c,b) b:(a,c) c:(b,a)
and i:(k,j) j:(i,k) k:(j,i), is
  W = sum_{x in abc, p in ijk} [ Fvo(x,p) T2(x1,x2,p1,p2) + T1(x,p) Rvvoo(x1,x2,p1,p2)
        + sum_d T2(d,x,p1,p2) Rvvvo(x2,x1,d,p) - sum_l T2(x1,x2,l,p) Rvooo(x,l,p1,p2) ]
and e = 1/36 sum over all ordered triples of W^2 / D, D the sum of the
occupied minus the virtual Fock diagonals. The unrestricted kernel splits
e by the spins of the triple (aaa, bbb, and the mixed ones, each counted
once with weight 9/36; capital indices run over the other spin); the
restricted kernel forms the mixed element for one occupied triple over all
virtuals at a time (Nv^3 scratch) and the same-spin element from it by
antisymmetrising the lone virtual index.

Tests: tests/correlation/amplitude_terms/triples_energy_test.cpp (the
unrestricted partial energies against the spin-orbital energy on the
spin-orbital images, the restricted against the unrestricted on closed
shells, and triples with repeated indices).
"""
import re

from .common import banner
from .term_table import NestBlock, Routine, wrap

FAMILY = "triples_energy"
CPP = "src/correlation/amplitude_terms/gen/triples_energy.cpp"

V, O = ("a", "b", "c"), ("i", "j", "k")


def same_spin_w(T1, T2, Fvo, Rvvoo, Rvooo, Rvvvo):
    """W of a same-spin (or spin-orbital) triple, in the order of its
    positions: the Fock and singles terms, the d sums, the l sums."""
    def roles(n, m):
        return (V[n], V[(n + 2) % 3], V[(n + 1) % 3]), (O[m], O[(m + 2) % 3], O[(m + 1) % 3])
    pairs = [roles(n, m) for n in range(3) for m in range(3)]
    body = ["w = 0"]
    body += ["w: + %s[%s %s] %s[%s %s %s %s] + %s[%s %s] %s[%s %s %s %s]"
             % (Fvo, x, p, T2, x1, x2, p1, p2, T1, x, p, Rvvoo, x1, x2, p1, p2)
             for (x, x1, x2), (p, p1, p2) in pairs]
    body.append(("d", ["w: + %s[d %s %s %s] %s[%s %s d %s]" % (T2, x, p1, p2, Rvvvo, x2, x1, p)
                       for (x, x1, x2), (p, p1, p2) in pairs]))
    body.append(("l", ["w: - %s[%s %s l %s] %s[%s l %s %s]" % (T2, x1, x2, p, Rvooo, x, p1, p2)
                       for (x, x1, x2), (p, p1, p2) in pairs]))
    return body


def denominator(occ, vir):
    """D from the Fock blocks of the three occupied and three virtual indices."""
    return "den = + %s[i i] + %s[j j] + %s[k k] - %s[a a] - %s[b b] - %s[c c]" % (occ + vir)


# W of a triple with i, a of the second spin and j, k, b, c of the first.
W_AAB = [
    "w = + T2aa[c b k j] Fvob[a i] + T2ab[b a j i] Fvoa[c k] - T2ab[c a j i] Fvoa[b k] - T2ab[b a k i] Fvoa[c j]"
    " + T2ab[c a k i] Fvoa[b j]",
    "w: + Rvvooaa[c b k j] T1b[a i] + Rvvooab[b a j i] T1a[c k] - Rvvooab[c a j i] T1a[b k]"
    " - Rvvooab[b a k i] T1a[c j] + Rvvooab[c a k i] T1a[b j]",
    ("d", ["w: + T2aa[d b k j] Rvvvoab[c a d i] - T2aa[d c k j] Rvvvoab[b a d i] + T2ab[d a j i] Rvvvoaa[b c d k]"
           " - T2ab[d a k i] Rvvvoaa[b c d j]"]),
    ("D", ["w: + T2ab[c D k i] Rvvvoba[a b D j] - T2ab[c D j i] Rvvvoba[a b D k] + T2ab[b D j i] Rvvvoba[a c D k]"
           " - T2ab[b D k i] Rvvvoba[a c D j]"]),
    ("l", ["w: - T2ab[b a l i] Rvoooaa[c l k j] + T2ab[c a l i] Rvoooaa[b l k j] + T2aa[c b l k] Rvoooba[a l i j]"
           " - T2aa[c b l j] Rvoooba[a l i k]"]),
    ("L", ["w: - T2ab[b a j L] Rvoooab[c L k i] + T2ab[b a k L] Rvoooab[c L j i] - T2ab[c a k L] Rvoooab[b L j i]"
           " + T2ab[c a j L] Rvoooab[b L k i]"]),
]

# W of a triple with k, c alpha and i, j, a, b beta.
W_ABB = [
    "w = + T2bb[b a j i] Fvoa[c k] + T2ab[c b k j] Fvob[a i] + T2ab[c a k i] Fvob[b j] - T2ab[c b k i] Fvob[a j]"
    " - T2ab[c a k j] Fvob[b i]",
    "w: + Rvvoobb[b a j i] T1a[c k] + Rvvooab[c a k i] T1b[b j] + Rvvooab[c b k j] T1b[a i]"
    " - Rvvooab[c a k j] T1b[b i] - Rvvooab[c b k i] T1b[a j]",
    ("d", ["w: + T2ab[d b k j] Rvvvoab[c a d i] + T2ab[d a k i] Rvvvoab[c b d j] - T2ab[d b k i] Rvvvoab[c a d j]"
           " - T2ab[d a k j] Rvvvoab[c b d i]"]),
    ("D", ["w: + T2ab[c D k i] Rvvvobb[a b D j] - T2ab[c D k j] Rvvvobb[a b D i] + T2bb[D a j i] Rvvvoba[b c D k]"
           " - T2bb[D b j i] Rvvvoba[a c D k]"]),
    ("l", ["w: - T2ab[c a l i] Rvoooba[b l j k] + T2ab[c b l i] Rvoooba[a l j k] + T2ab[c a l j] Rvoooba[b l i k]"
           " - T2ab[c b l j] Rvoooba[a l i k]"]),
    ("L", ["w: - T2ab[c a k L] Rvooobb[b L j i] + T2ab[c b k L] Rvooobb[a L j i] - T2bb[b a L i] Rvoooab[c L k j]"
           " + T2bb[b a L j] Rvoooab[c L k i]"]),
]

ELEMENT = "a b c i j k"
LOOPS = "i j k a b c"

SO_SPACES = dict({x: "nv" for x in "abcd"}, **{x: "no" for x in "ijkl"})
SO_ARRAYS = {"T1": "nv no", "T2": "nv nv no no", "Fvo": "nv no", "Foo": "no no", "Fvv": "nv nv",
             "Rvvoo": "nv nv no no", "Rvooo": "nv no no no", "Rvvvo": "nv nv nv no", "S": "nv nv nv"}
SO_SIZES = {"no": "No", "nv": "Nv"}
SO_ARGS = ["const double* T1", "const double* T2", "const double* Fvo", "const double* Foo", "const double* Fvv",
           "const double* Rvvoo", "const double* Rvooo", "const double* Rvvvo", "double* e", "int No", "int Nv"]

U_SPACES = dict({x: "va" for x in "abcd"}, **{x: "oa" for x in "ijkl"}, D="vb", L="ob")
BETA = dict({x: "vb" for x in "abcd"}, **{x: "ob" for x in "ijkl"}, D="va", L="oa")
U_ARRAYS = {"T1a": "va oa", "T1b": "vb ob", "T2aa": "va va oa oa", "T2bb": "vb vb ob ob", "T2ab": "va vb oa ob",
            "Fvoa": "va oa", "Fvob": "vb ob", "Fooa": "oa oa", "Foob": "ob ob", "Fvva": "va va", "Fvvb": "vb vb",
            "Rvvooaa": "va va oa oa", "Rvvoobb": "vb vb ob ob", "Rvvooab": "va vb oa ob",
            "Rvoooaa": "va oa oa oa", "Rvooobb": "vb ob ob ob", "Rvoooab": "va ob oa ob", "Rvoooba": "vb oa ob oa",
            "Rvvvoaa": "va va va oa", "Rvvvobb": "vb vb vb ob", "Rvvvoab": "va vb va ob", "Rvvvoba": "vb va vb oa"}
U_SIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
U_ARGS = ["const double* %s" % n for n in ("T1a T1b T2aa T2bb T2ab Fvoa Fvob Fooa Foob Fvva Fvvb Rvvooaa Rvvoobb "
                                           "Rvvooab Rvoooaa Rvooobb Rvoooab Rvoooba Rvvvoaa Rvvvobb Rvvvoab "
                                           "Rvvvoba").split()] + ["double* e", "int Noa", "int Nob", "int Nva",
                                                                  "int Nvb"]

# Restricted: the mixed element from the plain blocks, the same-spin
# blocks as their differences.
R_NAMES = {"T1a": "T1", "T1b": "T1", "Fvoa": "Fvo", "Fvob": "Fvo", "T2ab": "T2", "Rvvooab": "Rvvoo",
           "Rvoooab": "Rvooo", "Rvoooba": "Rvooo", "Rvvvoab": "Rvvvo", "Rvvvoba": "Rvvvo"}
R_COMBOS = {"T2aa": ("a b i j", "+ T2[a b i j] - T2[b a i j]"),
            "Rvvooaa": ("a b i j", "+ Rvvoo[a b i j] - Rvvoo[b a i j]"),
            "Rvoooaa": ("a l k j", "+ Rvooo[a l k j] - Rvooo[a l j k]"),
            "Rvvvoaa": ("a b c i", "+ Rvvvo[a b c i] - Rvvvo[b a c i]")}
R_SPACES = dict(SO_SPACES, D="nv", L="no")
R_ARRAYS = dict(SO_ARRAYS, T2aa="nv nv no no", Rvvooaa="nv nv no no", Rvoooaa="nv no no no",
                Rvvvoaa="nv nv nv no")


def renamed(body, names):
    def line(text):
        for old, new in names.items():
            text = text.replace(old + "[", new + "[")
        return text
    return [(b[0], renamed(b[1], names)) if isinstance(b, tuple) else line(b) for b in body]


def same_spin_sum(acc, spins, quotient_first, spaces=None):
    """Sum over every ordered triple of one spin of W^2 / D (as (W/D) W / 36
    in the unrestricted kernel, W (W/D) in the spin-orbital one)."""
    T1, T2, Fvo, Foo, Fvv, Rvvoo, Rvooo, Rvvvo = spins
    body = same_spin_w(T1, T2, Fvo, Rvvoo, Rvooo, Rvvvo) + [denominator((Foo,) * 3, (Fvv,) * 3), "q = w[] / den[]"]
    body.append("%s: + 1/36 q[] w[]" % acc if quotient_first else "%s: + w[] q[]" % acc)
    return NestBlock(ELEMENT, body, order=LOOPS, outer=[acc], spaces=spaces)


def mixed_sum(acc, w_body, occ, vir, spaces):
    return NestBlock(ELEMENT, w_body + [denominator(occ, vir), "q = w[] / den[]", "%s: + 1/4 q[] w[]" % acc],
                     order=LOOPS, outer=[acc], spaces=spaces)


def call(name, args):
    return wrap(name + "(", ", ".join(args) + ");", "  " + " " * len(name + "("), ", ", width=118)


def reads(body, extra):
    """The parameters of U_ARGS a mixed sum reads, in their order, with e and the lengths."""
    text = repr(body) + " ".join(extra)
    used = set(re.findall(r"(\w+)\[", text)) | {"e", "Noa", "Nob", "Nva", "Nvb"}
    return [a for a in U_ARGS if a.split()[-1].lstrip("*") in used]


AAB_ARGS = reads(W_AAB, ["Foob[", "Fooa[", "Fvvb[", "Fvva["])
ABB_ARGS = reads(W_ABB, ["Foob[", "Fooa[", "Fvvb[", "Fvva["])


def names(args, e):
    return [a.split()[-1].lstrip("*") if not a.endswith(" e") else e for a in args]


UNRESTRICTED_BLOCKS = [
    "double eaaa, ebbb, eaab, eabb;",
    call("uci_E3_same", ["T1a", "T2aa", "Fvoa", "Fooa", "Fvva", "Rvvooaa", "Rvoooaa", "Rvvvoaa", "&eaaa", "Noa",
                         "Nva"]),
    call("uci_E3_same", ["T1b", "T2bb", "Fvob", "Foob", "Fvvb", "Rvvoobb", "Rvooobb", "Rvvvobb", "&ebbb", "Nob",
                         "Nvb"]),
    call("uci_E3_aab", names(AAB_ARGS, "&eaab")),
    call("uci_E3_abb", names(ABB_ARGS, "&eabb")),
    'std::printf("Eaaa=%15.12lf\\nEbbb=%15.12lf\\nEaab=%15.12lf\\nEabb=%15.12lf\\n", eaaa, ebbb, eaab, eabb);',
    "std::fflush(stdout);",
    "*e = eaaa + ebbb + eaab + eabb;",
]

# The sums of the unrestricted kernel, each from zero into *e.
HELPERS = [
    Routine("uci_E3_same", "the sum of (W/D) W / 36 over the ordered triples of one spin", None, SO_SPACES,
            SO_ARRAYS, SO_SIZES, SO_ARGS, None, blocks=[
                "double s = 0;",
                same_spin_sum("s", ("T1", "T2", "Fvo", "Foo", "Fvv", "Rvvoo", "Rvooo", "Rvvvo"), True),
                "*e = s;"]),
    Routine("uci_E3_aab", "the sum of (W/D) W / 4 over the triples with i, a beta, the others alpha", None,
            U_SPACES, U_ARRAYS, U_SIZES, AAB_ARGS, None, blocks=[
                "double s = 0;",
                mixed_sum("s", W_AAB, ("Foob", "Fooa", "Fooa"), ("Fvvb", "Fvva", "Fvva"), {"a": "vb", "i": "ob"}),
                "*e = s;"]),
    Routine("uci_E3_abb", "the sum of (W/D) W / 4 over the triples with k, c alpha, the others beta", None,
            U_SPACES, U_ARRAYS, U_SIZES, ABB_ARGS, None, blocks=[
                "double s = 0;",
                mixed_sum("s", W_ABB, ("Foob", "Foob", "Fooa"), ("Fvvb", "Fvvb", "Fvva"),
                          {"a": "vb", "b": "vb", "i": "ob", "j": "ob"}),
                "*e = s;"]),
]

# For each occupied triple (k <= j) the mixed elements over all virtuals
# (c <= b, its negative at b, c), then both energies from them.
RESTRICTED = NestBlock("i j", [("k<=j", [
    ("a b c<=b", renamed(W_AAB, R_NAMES) + ["S[c b a] = w[]", "S[b c a] = - w[]"]),
    "f = [k == j ? 1.0 : 2.0]",
    ("a b c", [denominator(("Foo",) * 3, ("Fvv",) * 3), "y = + S[c b a]", "q = y[] / den[]",
               "eaab: + 1/4 f[] q[] y[]", "z = + y[] - S[a b c] - S[c a b]", "r = z[] / den[]",
               "eaaa: + 1/36 f[] r[] z[]"])])], order="i j", outer=["eaaa", "eaab"])

ROUTINES = [
    Routine("sci_E3", "the triples energy over spin orbitals (sets e)", None, SO_SPACES, SO_ARRAYS, SO_SIZES,
            SO_ARGS, None, blocks=[
                "double e3 = 0;",
                same_spin_sum("e3", ("T1", "T2", "Fvo", "Foo", "Fvv", "Rvvoo", "Rvooo", "Rvvvo"), False),
                "*e = e3 * (1.0 / 36);"]),
    Routine("uci_E3", "the triples energy by spin blocks, the same-spin and the two mixed sums, printed (sets e)",
            None, U_SPACES, U_ARRAYS, U_SIZES, U_ARGS, None, blocks=UNRESTRICTED_BLOCKS),
    Routine("rci_E3", "the closed-shell triples energy, printed (sets e)", None, R_SPACES, R_ARRAYS, SO_SIZES,
            SO_ARGS, None, combos=R_COMBOS, scratch=["S"], blocks=[
                "double eaaa = 0, eaab = 0;", RESTRICTED, "*e = 2 * eaab + 2 * eaaa;",
                'std::printf("Eaaa=%12.8lf\\nEaab=%12.8lf\\n", eaaa, eaab);', "std::fflush(stdout);"]),
]


def files():
    cpp = banner(FAMILY, "The fourth-order triples energy; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/triples_energy.hpp"\n\n'
    cpp += "#include <cstdio>\n\n"
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at3;\nusing amplitude::at4;\n" \
           "using amplitude::Index;\n\n"
    cpp += "namespace {\n\n" + "\n".join(r.code() for r in HELPERS) + "\n}  // namespace\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
