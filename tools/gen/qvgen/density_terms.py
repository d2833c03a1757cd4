"""Density contributions bilinear in two excitation vectors, from the term
table below (see term_table for its notation).

Each block is the derivative, with respect to the stored Fock or integral
elements, of the energy its driver assembles from these vectors; where a
block holds one integral several times over, the formulas spread the
derivative over the copies, whence the factors 1/4, 1/8 and 1/16 of the
spin-orbital and unrestricted forms. The restricted forms use the
spin-adapted combination Xt(a,b,i,j) = 2 X(a,b,i,j) - X(b,a,i,j).

Indices: a, b, c, d virtual, i, j, k, l occupied; in an unrestricted block
the row's spaces say which letters are alpha (va, oa) and which beta (vb,
ob). The spin-orbital blocks of one spin are file-local helpers the
spin-orbital and unrestricted kernels share, as are the restricted
one-particle blocks of rci_D22 and rci_d22.

Tests: tests/correlation/amplitude_terms/density_terms_test.cpp (the
contraction of each kernel's blocks with a random Hamiltonian equals the
energy formed from the same vectors by the H-times-T kernels; unit
vectors; the spin forms against each other).
"""
from .common import banner
from .term_table import Block, Routine

FAMILY = "density_terms"
CPP = "src/correlation/amplitude_terms/gen/density_terms.cpp"

# Restricted and spin-orbital spaces.
R = {"a": "nv", "b": "nv", "c": "nv", "d": "nv", "i": "no", "j": "no", "k": "no", "l": "no"}
R_SIZES = {"no": "No", "nv": "Nv"}
HELPER_SIZES = {"no": "no", "nv": "nv"}


def spin(**letters):
    """Spaces of the unrestricted letters: alpha by default, the named
    letters over the space given (b="vb")."""
    s = {"a": "va", "b": "va", "c": "va", "d": "va", "i": "oa", "j": "oa", "k": "oa", "l": "oa"}
    s.update(letters)
    return s


U = spin()
U_SIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}


def out(*names):
    return ["double* %s" % n for n in names]


def inp(*names):
    return ["const double* %s" % n for n in names]


R_ARRAYS = {
    "X1": "nv no", "Y1": "nv no", "T1": "nv no", "X2": "nv nv no no", "Y2": "nv nv no no", "T2": "nv nv no no",
    "Y2t": "nv nv no no", "X2t": "nv nv no no", "T2t": "nv nv no no",
    "Doo": "no no", "Dvv": "nv nv", "Dvo": "nv no", "Poooo": "no no no no", "Pvovo": "nv no nv no",
    "Pvvoo": "nv nv no no", "Pvvvv": "nv nv nv nv", "Pvooo": "nv no no no", "Pvvvo": "nv nv nv no",
}
TILDE = {name: ("a b i j", "+ 2 %s[a b i j] - %s[b a i j]" % (name[:-1], name[:-1])) for name in ("X2t", "Y2t", "T2t")}

# The spin-orbital blocks of one spin, weight w on each (1 for the
# spin-orbital and unrestricted forms, 2 for the spin-summed restricted
# one-particle blocks).
SINGLES_SINGLES = Routine(
    "singles_singles", "the singles-singles blocks of one spin with weight w; Pvovo where given",
    None, R, {"X": "nv no", "Y": "nv no", "Doo": "no no", "Dvv": "nv nv", "Pvovo": "nv no nv no"}, HELPER_SIZES,
    inp("X", "Y") + out("Doo", "Dvv", "Pvovo") + ["Index no", "Index nv", "double w"], None, scalars=["w"],
    blocks=[
        Block(("Doo", "i j"), ["+ X[a i] Y[a j] + Y[a i] X[a j] | a"], scale="-1/2 w"),
        Block(("Dvv", "a b"), ["+ X[a i] Y[b i] + Y[a i] X[b i] | i"], scale="1/2 w"),
        Block(("Pvovo", "a i b j"), ["+ X[a j] Y[b i] + Y[a j] X[b i]"], scale="-1/2 w", direct=True,
              when=["Pvovo"]),
    ])

SINGLES_DOUBLES = Routine(
    "singles_doubles", "the singles-doubles blocks of one spin",
    None, R, {"X1": "nv no", "Y2": "nv nv no no", "Dvo": "nv no", "Pvooo": "nv no no no", "Pvvvo": "nv nv nv no"},
    HELPER_SIZES, inp("X1", "Y2") + out("Dvo", "Pvooo", "Pvvvo") + ["Index no", "Index nv"], None,
    blocks=[
        Block(("Dvo", "a i"), ["+ X1[b j] Y2[b a j i] | j b"]),
        Block(("Pvooo", "a i j k"), ["+ X1[b i] Y2[b a j k] | b"], scale="1/2"),
        Block(("Pvvvo", "a b c i"), ["+ X1[c j] Y2[a b j i] | j"], scale="1/2"),
    ])


def pair(x, y, a, b):
    """X[a] Y[b] + Y[a] X[b] as two products of a row."""
    return "+ %s[%s] %s[%s] + %s[%s] %s[%s]" % (x, a, y, b, y, a, x, b)


DOUBLES_DOUBLES = Routine(
    "doubles_doubles", "the doubles-doubles blocks of one spin (antisymmetric X2, Y2); Poooo, Pvovo, Pvvvv where given",
    None, R, {"X2": "nv nv no no", "Y2": "nv nv no no", "Doo": "no no", "Dvv": "nv nv", "Poooo": "no no no no",
              "Pvovo": "nv no nv no", "Pvvvv": "nv nv nv nv"}, HELPER_SIZES,
    inp("X2", "Y2") + out("Doo", "Dvv", "Poooo", "Pvovo", "Pvvvv") + ["Index no", "Index nv"], None,
    blocks=[
        Block(("Doo", "i j"), [pair("X2", "Y2", "a b k i", "a b k j") + " | k b a"], scale="-1/4"),
        Block(("Dvv", "a b"), [pair("X2", "Y2", "a c k l", "b c k l") + " | l k c"], scale="1/4"),
        Block(("Poooo", "i j k l"), [pair("X2", "Y2", "a b k l", "a b i j") + " | b a"], scale="1/16",
              when=["Poooo"]),
        Block(("Pvovo", "a i b j"), [pair("X2", "Y2", "b c i k", "a c j k") + " | k c"], scale="-1/2",
              when=["Pvovo"]),
        Block(("Pvvvv", "a b c d"), [pair("X2", "Y2", "c d i j", "a b i j") + " | j i"], scale="1/16",
              when=["Pvvvv"]),
    ])

RESTRICTED_ONE_PARTICLE = Routine(
    "restricted_one_particle", "the restricted doubles-doubles one-particle blocks scaled by f; Doo, Dvv where given",
    None, R, {"X2": "nv nv no no", "Y2": "nv nv no no", "Y2t": "nv nv no no", "Doo": "no no", "Dvv": "nv nv"},
    HELPER_SIZES, inp("X2", "Y2") + out("Doo", "Dvv") + ["double f", "Index no", "Index nv"], None,
    combos={"Y2t": TILDE["Y2t"]}, scalars=["f"], blocks=[
        Block(("Doo", "i j"), [pair("X2", "Y2t", "a b k i", "a b k j") + " | k b a"], scale="-f", when=["Doo"]),
        Block(("Dvv", "a b"), [pair("X2", "Y2t", "a c k l", "b c k l") + " | l k c"], scale="f", when=["Dvv"]),
    ])

HELPERS = [SINGLES_SINGLES, SINGLES_DOUBLES, DOUBLES_DOUBLES, RESTRICTED_ONE_PARTICLE]


def restricted(name, note, args, blocks=(), calls=(), combos=None, scalars=()):
    used = {k: v for k, v in R_ARRAYS.items()}
    return Routine(name, note, None, R, used, R_SIZES, args, None, blocks=list(blocks), calls=calls,
                   combos=combos, scalars=scalars)


U_ARRAYS = {
    "X1a": "va oa", "X1b": "vb ob", "Y1a": "va oa", "Y1b": "vb ob",
    "X2aa": "va va oa oa", "X2bb": "vb vb ob ob", "X2ab": "va vb oa ob",
    "Y2aa": "va va oa oa", "Y2bb": "vb vb ob ob", "Y2ab": "va vb oa ob",
    "Dooa": "oa oa", "Doob": "ob ob", "Dvva": "va va", "Dvvb": "vb vb", "Dvoa": "va oa", "Dvob": "vb ob",
    "Pooooaa": "oa oa oa oa", "Poooobb": "ob ob ob ob", "Pooooab": "oa ob oa ob",
    "Pvovoaa": "va oa va oa", "Pvovobb": "vb ob vb ob", "Pvovoab": "va ob va ob", "Pvovoba": "vb oa vb oa",
    "Pvvooab": "va vb oa ob", "Pvvvvaa": "va va va va", "Pvvvvbb": "vb vb vb vb", "Pvvvvab": "va vb va vb",
    "Pvoooaa": "va oa oa oa", "Pvooobb": "vb ob ob ob", "Pvoooab": "va ob oa ob", "Pvoooba": "vb oa ob oa",
    "Pvvvoaa": "va va va oa", "Pvvvobb": "vb vb vb ob", "Pvvvoab": "va vb va ob", "Pvvvoba": "vb va vb oa",
}
U_SIZE_ARGS = ["int Noa", "int Nob", "int Nva", "int Nvb"]


def unrestricted(name, note, args, blocks, calls):
    return Routine(name, note, None, U, U_ARRAYS, U_SIZES, args, None, blocks=blocks, calls=calls)


ROUTINES = [
    restricted("sci_D1T1", "singles with singles: the blocks of singles_singles with w = 1",
               inp("X1", "Y1") + out("Doo", "Dvv", "Pvovo") + ["int No", "int Nv"],
               calls=["singles_singles(X1, Y1, Doo, Dvv, Pvovo, No, Nv, 1.0);"]),
    unrestricted(
        "uci_D11", "singles with singles: each spin by singles_singles with w = 1, then the opposite-spin Pvvooab",
        inp("X1a", "X1b", "Y1a", "Y1b") + out("Dooa", "Doob", "Dvva", "Dvvb", "Pvovoaa", "Pvovobb", "Pvvooab") +
        U_SIZE_ARGS,
        [Block(("Pvvooab", "a b i j"), ["+ X1a[a i] Y1b[b j] + Y1a[a i] X1b[b j]"],
               scale="1/4", direct=True, spaces=spin(b="vb", j="ob"))],
        ["singles_singles(X1a, Y1a, Dooa, Dvva, Pvovoaa, oa, va, 1.0);",
         "singles_singles(X1b, Y1b, Doob, Dvvb, Pvovobb, ob, vb, 1.0);"]),
    restricted(
        "rci_D11", "singles with singles: singles_singles with w = 2 (Pvovo only where Pvvoo is given), then Pvvoo",
        inp("X1", "Y1") + out("Doo", "Dvv", "Pvovo", "Pvvoo") + ["int No", "int Nv"],
        [Block(("Pvvoo", "a b i j"), ["+ X1[a i] Y1[b j] + Y1[a i] X1[b j]"], scale="2", direct=True,
               when=["Pvvoo"])],
        ["singles_singles(X1, Y1, Doo, Dvv, Pvvoo ? Pvovo : nullptr, no, nv, 2.0);"]),
    restricted("sci_D1T2", "singles X1 with doubles Y2: the blocks of singles_doubles",
               inp("X1", "Y2") + out("Dvo", "Pvooo", "Pvvvo") + ["int No", "int Nv"],
               calls=["singles_doubles(X1, Y2, Dvo, Pvooo, Pvvvo, No, Nv);"]),
    unrestricted(
        "uci_D12", "singles X1 with doubles Y2: each spin by singles_doubles, then the opposite-spin terms through Y2ab",
        inp("X1a", "X1b", "Y2aa", "Y2bb", "Y2ab") +
        out("Dvoa", "Dvob", "Pvoooaa", "Pvooobb", "Pvoooab", "Pvoooba", "Pvvvoaa", "Pvvvobb", "Pvvvoab", "Pvvvoba") +
        U_SIZE_ARGS,
        [Block(("Dvoa", "a i"), ["+ X1b[b j] Y2ab[a b i j] | j b"], spaces=spin(b="vb", j="ob")),
         Block(("Dvob", "b j"), ["+ X1a[a i] Y2ab[a b i j] | i a"], spaces=spin(b="vb", j="ob")),
         Block(("Pvvvoab", "a b c j"), ["+ X1a[c i] Y2ab[a b i j] | i"], spaces=spin(b="vb", j="ob")),
         Block(("Pvvvoba", "b a c i"), ["+ X1b[c j] Y2ab[a b i j] | j"], spaces=spin(b="vb", c="vb", j="ob")),
         # Pvoooab(a,i,j,k): a, j alpha; i, k beta. Pvoooba(b,i,j,k): b, j beta; i, k alpha.
         Block(("Pvoooab", "a i j k"), ["+ X1b[b i] Y2ab[a b j k] | b"], scale="-1",
               spaces=spin(b="vb", i="ob", k="ob")),
         Block(("Pvoooba", "b i j k"), ["+ X1a[a i] Y2ab[a b k j] | a"], scale="-1", spaces=spin(b="vb", j="ob"))],
        ["singles_doubles(X1a, Y2aa, Dvoa, Pvoooaa, Pvvvoaa, oa, va);",
         "singles_doubles(X1b, Y2bb, Dvob, Pvooobb, Pvvvobb, ob, vb);"]),
    restricted(
        "rci_D12", "singles X1 with doubles Y2, restricted; Dvo where given",
        inp("X1", "Y2") + out("Dvo", "Pvooo", "Pvvvo") + ["int No", "int Nv"],
        [Block(("Dvo", "a i"), ["+ X1[b j] Y2t[a b i j] | j b"], scale="2", when=["Dvo"]),
         Block(("Pvooo", "a i j k"), ["+ X1[b i] Y2t[a b j k] | b"], scale="-2"),
         Block(("Pvvvo", "a b c i"), ["+ X1[c j] Y2t[a b j i] | j"], scale="2")],
        combos={"Y2t": TILDE["Y2t"]}),
    restricted("sci_D2T2", "doubles with doubles: the blocks of doubles_doubles",
               inp("X2", "Y2") + out("Doo", "Dvv", "Poooo", "Pvovo", "Pvvvv") + ["int No", "int Nv"],
               calls=["doubles_doubles(X2, Y2, Doo, Dvv, Poooo, Pvovo, Pvvvv, No, Nv);"]),
]

AB = spin(b="vb", j="ob")
UCI_D22_BLOCKS = [
    # The opposite-spin parts of the one-particle blocks.
    Block(("Dooa", "i j"), [pair("X2ab", "Y2ab", "a b i k", "a b j k") + " | k b a"], scale="-1/2",
          spaces=spin(b="vb", k="ob")),
    Block(("Doob", "i j"), [pair("X2ab", "Y2ab", "a b k i", "a b k j") + " | k b a"], scale="-1/2",
          spaces=spin(b="vb", i="ob", j="ob")),
    Block(("Dvva", "a b"), [pair("X2ab", "Y2ab", "a c k l", "b c k l") + " | l k c"], scale="1/2",
          spaces=spin(c="vb", l="ob")),
    Block(("Dvvb", "a b"), [pair("X2ab", "Y2ab", "c a k l", "c b k l") + " | l k c"], scale="1/2",
          spaces=spin(a="vb", b="vb", l="ob")),
    # Pooooab(i,j,k,l): i, k alpha; j, l beta. Pvvvvab(a,b,c,d): a, c alpha; b, d beta.
    Block(("Pooooab", "i j k l"), [pair("X2ab", "Y2ab", "a b k l", "a b i j") + " | b a"], scale="1/8",
          spaces=spin(b="vb", j="ob", l="ob")),
    Block(("Pvvvvab", "a b c d"), [pair("X2ab", "Y2ab", "c d i j", "a b i j") + " | j i"], scale="1/8",
          spaces=spin(b="vb", d="vb", j="ob")),
    # The rings: opposite-spin parts of the same-spin Pvovo blocks, the mixed
    # Pvovo blocks (ab: a, b alpha, i, j beta; ba the reverse) and Pvvooab.
    Block(("Pvovoaa", "a i b j"), [pair("X2ab", "Y2ab", "b c i k", "a c j k") + " | k c"], scale="-1/2",
          spaces=spin(c="vb", k="ob")),
    Block(("Pvovobb", "a i b j"), [pair("X2ab", "Y2ab", "c b k i", "c a k j") + " | k c"], scale="-1/2",
          spaces=spin(a="vb", b="vb", i="ob", j="ob")),
    Block(("Pvovoab", "a i b j"), [pair("X2ab", "Y2ab", "b c k i", "a c k j") + " | c k"], scale="-1/2",
          spaces=spin(c="vb", i="ob", j="ob")),
    Block(("Pvovoba", "a i b j"), [pair("X2ab", "Y2ab", "c b i k", "c a j k") + " | k c"], scale="-1/2",
          spaces=spin(a="vb", b="vb", k="ob")),
    Block(("Pvvooab", "a b i j"),
          ["+ X2bb[c b k j] Y2ab[a c i k] + X2ab[a c i k] Y2bb[c b k j] | k c",
           "+ X2aa[a d i l] Y2ab[d b l j] + X2ab[d b l j] Y2aa[a d i l] | l d"], scale="1/4",
          spaces=spin(b="vb", c="vb", j="ob", k="ob")),
]

ROUTINES += [
    unrestricted(
        "uci_D22", "doubles with doubles: each spin by doubles_doubles, then the opposite-spin terms through X2ab, Y2ab",
        inp("X2aa", "X2bb", "X2ab", "Y2aa", "Y2bb", "Y2ab") +
        out("Dooa", "Doob", "Dvva", "Dvvb", "Pooooaa", "Poooobb", "Pooooab", "Pvovoaa", "Pvovobb", "Pvovoab",
            "Pvovoba", "Pvvooab", "Pvvvvaa", "Pvvvvbb", "Pvvvvab") + U_SIZE_ARGS,
        UCI_D22_BLOCKS,
        ["doubles_doubles(X2aa, Y2aa, Dooa, Dvva, Pooooaa, Pvovoaa, Pvvvvaa, oa, va);",
         "doubles_doubles(X2bb, Y2bb, Doob, Dvvb, Poooobb, Pvovobb, Pvvvvbb, ob, vb);"]),
    restricted(
        "rci_D22", "doubles with doubles, restricted: restricted_one_particle with f = 1, then each block given",
        inp("X2", "Y2") + out("Doo", "Dvv", "Poooo", "Pvovo", "Pvvoo", "Pvvvv") + ["int No", "int Nv"],
        [Block(("Poooo", "i j k l"), [pair("X2", "Y2t", "a b k l", "a b i j") + " | b a"], scale="1/2",
               when=["Poooo"]),
         Block(("Pvovo", "a i b j"),
               ["+ X2[c b i k] Y2t[c a j k] + X2[b c i k] Y2t[a c j k] + Y2t[c b i k] X2[c a j k]"
                " + Y2t[b c i k] X2[a c j k] | k c"], scale="-1", when=["Pvovo"]),
         Block(("Pvvoo", "a b i j"), [pair("Y2t", "X2t", "a c i k", "b c j k") + " | k c"], scale="1", when=["Pvvoo"]),
         Block(("Pvvvv", "a b c d"), [pair("X2", "Y2t", "a b i j", "c d i j") + " | j i"], scale="1/2",
               when=["Pvvvv"])],
        calls=["restricted_one_particle(X2, Y2, Doo, Dvv, 1.0, no, nv);"],
        combos={"X2t": TILDE["X2t"], "Y2t": TILDE["Y2t"]}),
    restricted("rci_D10", "the reference singles term",
               inp("T1") + out("Dvo") + ["double x", "int No", "int Nv"],
               [Block(("Dvo", "a i"), ["+ T1[a i]"], scale="2 x", direct=True)], scalars=["x"]),
    restricted("rci_D20", "the reference doubles term",
               inp("T2") + out("Pvvoo") + ["double x", "int No", "int Nv"],
               [Block(("Pvvoo", "a b i j"), ["+ T2t[a b i j]"], scale="x", direct=True)],
               combos={"T2t": TILDE["T2t"]}, scalars=["x"]),
    restricted("rci_d22", "the one-particle blocks of rci_D22 scaled by x: restricted_one_particle with f = x",
               inp("X2", "Y2") + out("Doo", "Dvv") + ["double x", "int No", "int Nv"],
               calls=["restricted_one_particle(X2, Y2, Doo, Dvv, x, No, Nv);"], scalars=["x"]),
]


def header_block(comment):
    text = __doc__.strip().splitlines()
    return "".join("%s %s\n" % (comment, l) if l else "%s\n" % comment for l in text)


def files():
    cpp = banner(FAMILY, "Density contributions bilinear in two excitation vectors; each routine under its equation.")
    cpp += "//\n" + header_block("//")
    cpp += '#include "correlation/amplitude_terms/density_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "namespace {\n\n" + "\n".join(r.code() for r in HELPERS) + "\n}  // namespace\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
