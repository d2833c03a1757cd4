"""The couplings into and out of spin-orbital quadruples and the MP4
quadruples energy, from the term tables below (see term_table for the
notation). The split and permutation tables of the quadruples are written
out term by term, in the order the tables give them:
  sci_H4T2  R4 += sum over the six virtual and six occupied pair splits
            (occupied outer, from the last row down) of T2(first pairs)
            Rvvoo(second pairs), all with sign + (each split row is an even
            permutation), on the distinct canonical elements; then every
            element written from its canonical one, zero on repeats
  sci_E4    e = 1/576 sum over every tuple of (W / D) W, W the element of
            sci_H4T2 formed afresh, D the quadruples denominator
  sci_H4T4  the Fock terms, the vvvv ladder (1/2), the vovo ring and the
            oooo ladder (1/2), each external index moved into the integral
            in turn, each summed apart and added to the element
  sci_H4T3  the triples through the remainder and integral-split tables
  sci_H3T4  each external index of a triple moved into the integral in turn
The arrays are used as stored: the results are the antisymmetrised products
only for antisymmetric inputs.

Tests: tests/correlation/amplitude_terms/quadruples_terms_test.cpp.
"""
from .common import banner
from .excitation_permutations import INTEGRAL_SPLITS, PAIR_SPLITS, REMAINDERS
from .term_table import NestBlock, Routine

FAMILY = "quadruples_terms"
CPP = "src/correlation/amplitude_terms/gen/quadruples_terms.cpp"

V, O = "abcd", "ijkl"
# The pairs of positions of a quadruple in the order of the ladder sums
# (later position outer), as kPositionPairs.
POSITION_PAIRS = [(p, q) for q in range(4) for p in range(q)]

SPACES = dict({x: "nv" for x in "abcdef"}, **{x: "no" for x in "ijklmn"})
ARRAYS = {"R4": "nv nv nv nv no no no no", "T4": "nv nv nv nv no no no no", "R3": "nv nv nv no no no",
          "T3": "nv nv nv no no no", "T2": "nv nv no no", "Rvvoo": "nv nv no no", "Foo": "no no", "Fvv": "nv nv",
          "Fvo": "nv no", "Roooo": "no no no no", "Rvovo": "nv no nv no", "Rvvvv": "nv nv nv nv",
          "Rvooo": "nv no no no", "Rvvvo": "nv nv nv no"}
SIZES = {"no": "No", "nv": "Nv"}
ELEMENT = "a b c d i j k l"


def quad(array, v, o):
    return "%s[%s %s]" % (array, " ".join(v), " ".join(o))


def moved(t, pos, x):
    """The letters of t with those at the positions pos replaced by x."""
    t = list(t)
    for p, y in zip(pos, x):
        t[p] = y
    return t


def pair_split_lines(acc):
    """The 36 pair-split products T2 Rvvoo of one element, occupied splits
    outer, both from the last row down."""
    lines = []
    for q in reversed(PAIR_SPLITS):
        for p in reversed(PAIR_SPLITS):
            lines.append("%s: + T2[%s %s %s %s] Rvvoo[%s %s %s %s]" % (
                acc, V[p[0]], V[p[1]], O[q[0]], O[q[1]], V[p[2]], V[p[3]], O[q[2]], O[q[3]]))
    return lines


H4T4_BODY = ["s1 = 0",
             ("e", ["s1: + Fvv[e %s] %s" % (V[x], quad("T4", moved(V, [x], "e"), O)) for x in range(4)]),
             ("m", ["s1: - Foo[m %s] %s" % (O[y], quad("T4", V, moved(O, [y], "m"))) for y in range(4)]),
             "R4[%s] += s1[]" % ELEMENT,
             "s2 = 0",
             ("f e", ["s2: + Rvvvv[e f %s %s] %s" % (V[p], V[q], quad("T4", moved(V, [p, q], "ef"), O))
                      for p, q in POSITION_PAIRS]),
             "R4[%s] += 1/2 s2[]" % ELEMENT,
             "s3 = 0",
             ("m e", ["s3: - Rvovo[e %s %s m] %s" % (O[y], V[x], quad("T4", moved(V, [x], "e"), moved(O, [y], "m")))
                      for y in range(4) for x in range(4)]),
             "R4[%s] += s3[]" % ELEMENT,
             "s4 = 0",
             ("n m", ["s4: + Roooo[m n %s %s] %s" % (O[p], O[q], quad("T4", V, moved(O, [p, q], "mn")))
                      for p, q in POSITION_PAIRS]),
             "R4[%s] += 1/2 s4[]" % ELEMENT]


def triple(array, v, o):
    return "%s[%s %s]" % (array, " ".join(v), " ".join(o))


H4T3_BODY = ["s = 0"] + \
    ["s: + Fvo[%s %s] %s" % (V[x[0]], O[y[0]], triple("T3", [V[n] for n in x[1:]], [O[n] for n in y[1:]]))
     for y in REMAINDERS for x in REMAINDERS] + \
    [("e", ["s: - Rvvvo[%s %s e %s] %s" % (V[p[0]], V[p[1]], O[y[0]],
                                             triple("T3", ["e", V[p[2]], V[p[3]]], [O[n] for n in y[1:]]))
            for p in INTEGRAL_SPLITS for y in REMAINDERS]),
     ("m", ["s: - Rvooo[%s m %s %s] %s" % (V[x[0]], O[q[0]], O[q[1]],
                                            triple("T3", [V[n] for n in x[1:]], ["m", O[q[2]], O[q[3]]]))
            for x in REMAINDERS for q in INTEGRAL_SPLITS]),
     "R4[%s] += s[]" % ELEMENT]

H3T4_BODY = [
    "s = + Fvo[e m] T4[a b c e i j k m] | m e",
    "r = + Rvvvo[f e a m] T4[f b c e i j k m] + Rvvvo[f e b m] T4[a f c e i j k m]"
    " + Rvvvo[f e c m] T4[a b f e i j k m] | m e f",
    "r: - Rvooo[e i m n] T4[a b c e n j k m] - Rvooo[e j m n] T4[a b c e i n k m]"
    " - Rvooo[e k m n] T4[a b c e i j n m] | m n e",
    "R3[a b c i j k] += s[]",
    "R3[a b c i j k] += 1/2 r[]"]

STRICT = {"a": "b", "b": "c", "c": "d", "i": "j", "j": "k", "k": "l"}

ROUTINES = [
    Routine("sci_H4T2", "doubles into quadruples (the distinct canonical elements, then every element from them)",
            None, SPACES, ARRAYS, SIZES, ["double* R4", "const double* T2", "const double* Rvvoo", "int No", "int Nv"],
            None, blocks=[NestBlock(ELEMENT, ["w = 0"] + pair_split_lines("w") + ["R4[%s] += w[]" % ELEMENT],
                                    lower=STRICT),
                          "amplitude::spread_quadruples(R4, nv, no);"]),
    Routine("sci_E4", "the MP4 quadruples energy without a quadruples array (sets E)", None, SPACES, ARRAYS, SIZES,
            ["const double* T2", "const double* Rvvoo", "const double* Foo", "const double* Fvv", "double* E",
             "int No", "int Nv"], None,
            blocks=["double e4 = 0;",
                    NestBlock(ELEMENT, ["w = 0"] + pair_split_lines("w") + [
                        "den = + Foo[i i] + Foo[j j] + Foo[k k] + Foo[l l] - Fvv[a a] - Fvv[b b] - Fvv[c c]"
                        " - Fvv[d d]", "q = w[] / den[]", "e4: + q[] w[]"], outer=["e4"]),
                    "*E = e4 * (1.0 / 576);"]),
    Routine("sci_H4T4", "quadruples into quadruples on the strictly canonical elements", None, SPACES, ARRAYS, SIZES,
            ["double* R4", "const double* T4", "const double* Foo", "const double* Fvv", "const double* Roooo",
             "const double* Rvovo", "const double* Rvvvv", "int No", "int Nv"], None,
            blocks=[NestBlock(ELEMENT, H4T4_BODY, scatter="strict")]),
    Routine("sci_H4T3", "triples into quadruples on the strictly canonical elements", None, SPACES, ARRAYS, SIZES,
            ["double* R4", "const double* T3", "const double* Fvo", "const double* Rvooo", "const double* Rvvvo",
             "int No", "int Nv"], None,
            blocks=[NestBlock(ELEMENT, H4T3_BODY, scatter="strict")]),
    Routine("sci_H3T4", "quadruples into canonical triples, zero on repeats", None, SPACES, ARRAYS, SIZES,
            ["double* R3", "const double* T4", "const double* Fvo", "const double* Rvooo", "const double* Rvvvo",
             "int No", "int Nv"], None,
            blocks=[NestBlock("a b c i j k", H3T4_BODY, scatter=True)]),
]


def files():
    cpp = banner(FAMILY, "The couplings of the spin-orbital quadruples; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/quadruples_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/signed_scatter.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::at6;\n" \
           "using amplitude::at8;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
