"""Density contributions with T1 * T2 products. Every three-factor term goes
through one stored intermediate (the multiplier contracted with T1 or T2
first), so no step costs more than No^3 Nv^3; the intermediates lie in one
arena block taken on entry and released before return, in the order named
below (the second Yvv and Yvo in the arrays of the first). Restricted forms
use Xt(a,b,i,j) = 2 X(a,b,i,j) - X(b,a,i,j). From the term tables below
(see term_table for the notation).

Tests: tests/correlation/amplitude_terms/density_products_test.cpp (plain
loops of the formulas without intermediates, the restricted forms against
the spin-orbital ones on closed-shell images, antisymmetry).
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "density_products"
CPP = "src/correlation/amplitude_terms/gen/density_products.cpp"

SPACES = dict({l: "nv" for l in "abcd"}, **{l: "no" for l in "ijkl"})
D2 = "nv nv no no"
ARRAYS = {"Z1": "nv no", "Z2": D2, "T1": "nv no", "T2": D2, "Pvvoo": D2, "Dvo": "nv no", "Pvooo": "nv no no no",
          "Pvvvo": "nv nv nv no", "f": "", "T2t": D2, "Z2t": D2, "Xoo": "no no", "Xvo": "nv no", "Xvv": "nv nv",
          "W": "nv no nv no", "W1": "nv no nv no", "W2": "nv no nv no", "V": "nv no no no", "Yoooo": "no no no no",
          "Yvo": "nv no", "Yvv": "nv nv", "Yoo": "no no", "Yvv2": "nv nv", "Yvo2": "nv no", "W12": "nv no nv no",
          "W21": "nv no nv no", "Y4m": "no no no no"}
SIZES = {"no": "No", "nv": "Nv"}
COMBOS = {"T2t": ("a b i j", "+ 2 T2[a b i j] - T2[b a i j]"), "Z2t": ("a b i j", "+ 2 Z2[a b i j] - Z2[b a i j]"),
          "W12": ("a i b j", "+ 2 W1[a i b j] + W2[a i b j]"), "W21": ("a i b j", "+ W1[a i b j] + 2 W2[a i b j]"),
          "Y4m": ("i l j k", "+ Yoooo[i l j k] - 2 Yoooo[l i j k]")}
D1_ARGS = ["const double* Z1", "const double* T1", "const double* T2", "double* Pvvoo", "double f", "int No", "int Nv"]
D2_ARGS = ["const double* Z2", "const double* T1", "const double* T2", "double* Dvo", "double* Pvooo",
           "double* Pvvvo", "double f", "int No", "int Nv"]


def singles_intermediates(t2):
    return [NestBlock("a i", ["s = + %s[a c i k] Z1[c k] | k c" % t2, "Xvo[a i] = s[]"]),
            NestBlock("a b", ["s = + Z1[a k] T1[b k] | k", "Xvv[a b] = s[]"]),
            NestBlock("i j", ["s = + Z1[c i] T1[c j] | c", "Xoo[i j] = s[]"])]


def trace(total, array, double):
    return ["double %s = 0;" % total, NestBlock("i", ["%s: + %s[i i]" % (total, array)], outer=[total])] + \
        (["%s *= 2;" % total] if double else [])


SCI_D1 = singles_intermediates("T2") + trace("tr", "Xoo", False) + [
    NestBlock("a b i j", [
        "r = + T1[a i] Xvo[b j] + Xvo[a i] T1[b j] - T1[a j] Xvo[b i] - Xvo[a j] T1[b i] + tr[] T2[a b i j]",
        "r: - Xoo[k i] T2[a b k j] - Xoo[k j] T2[a b i k] | k",
        "r: - Xvv[c a] T2[c b i j] - Xvv[c b] T2[a c i j] | c",
        "Pvvoo[a b i j] += 1/4 f[] r[]"], outer=["tr"])]

RCI_D1 = singles_intermediates("T2t") + trace("tr", "Xoo", True) + [
    NestBlock("a b i j", [
        "r = + 2 T1[a i] Xvo[b j] + 2 Xvo[a i] T1[b j] - T1[a j] Xvo[b i] - Xvo[a j] T1[b i] + tr[] T2t[a b i j]",
        "r: - Xoo[k i] T2t[a b k j] - Xoo[k j] T2t[a b i k] | k",
        "r: - Xvv[c a] T2t[c b i j] - Xvv[c b] T2t[a c i j] | c",
        "Pvvoo[a b i j] += f[] r[]"], outer=["tr"])]

SCI_D2 = [
    NestBlock("a i", ["s = + Z2[a c i k] T1[c k] | k c", "Yvo[a i] = s[]"]),
    NestBlock("a b", ["s = + Z2[a c k l] T2[b c k l] | l k c", "Yvv[a b] = s[]"]),
    NestBlock("i j", ["s = + Z2[c d i k] T2[c d j k] | k d c", "Yoo[i j] = s[]"]),
    *trace("tr", "Yoo", False),
    NestBlock("a i", ["r = + 1/4 f[] tr[] T1[a i]", "r: - 1/2 f[] T1[a k] Yoo[k i] | k",
                      "r: - 1/2 f[] T1[c i] Yvv[c a] | c", "r: + f[] T2[a c i k] Yvo[c k] | k c", "Dvo[a i] += r[]"],
              outer=["tr"]),
    NestBlock("a i j k", ["p = + T1[a j] Yoo[i k] - T1[a k] Yoo[i j]", "Pvooo[a i j k] -= 1/4 f[] p[]"]),
    NestBlock("a i b j", ["s = + Z2[a c i k] T2[c b k j] | k c", "W[a i b j] = s[]"]),
    NestBlock("a b", ["s = + W[a i b i] | i", "Yvv2[a b] = s[]"]),
    NestBlock("a i j k", ["s = + Z2[a c j k] T1[c i] | c", "V[a i j k] = s[]"]),
    NestBlock("a i", ["s = + V[a k i k] | k", "Yvo2[a i] = s[]"]),
    NestBlock("a b c i", ["p = + T1[b i] Yvv2[c a] - T1[a i] Yvv2[c b]", "r = + 1/4 f[] p[]",
                          ("k", ["r: - 1/2 f[] T2[a b i k] Yvo2[c k]",
                                 "q = + T1[a k] W[c k b i] - T1[b k] W[c k a i]", "r: + 1/2 f[] q[]"]),
                          "r: + 1/4 f[] T2[a b l k] V[c i k l] | k l", "Pvvvo[a b c i] += r[]"]),
    NestBlock("i j k l", ["s = + Z2[c d i j] T2[c d k l] | d c", "Yoooo[i j k l] = s[]"]),
    NestBlock("a i j k", ["r = 0", ("c", ["q = + T1[c j] W[c i a k] - T1[c k] W[c i a j]", "r: + 1/2 f[] q[]",
                                          "r: - 1/2 f[] T2[a c j k] Yvo2[c i]"]),
                          "r: - 1/4 f[] T1[a l] Yoooo[i l j k] | l", "Pvooo[a i j k] += r[]"]),
]

RCI_D2 = [
    NestBlock("a i", ["s = + Z2t[a c i k] T1[c k] | k c", "Yvo[a i] = s[]"]),
    NestBlock("a b", ["s = + Z2t[a c k l] T2[b c k l] | l k c", "Yvv[a b] = 2 s[]"]),
    NestBlock("i j", ["s = + Z2t[c d i k] T2[c d j k] | k d c", "Yoo[i j] = 2 s[]"]),
    *trace("tr", "Yoo", True),
    NestBlock("a i", ["r = + 1/2 f[] tr[] T1[a i]", "y = 0", "y: + T1[a k] Yoo[k i] | k", "y: + T1[c i] Yvv[c a] | c",
                      "r: - f[] y[]", "r: + 2 f[] T2t[a c i k] Yvo[c k] | k c", "Dvo[a i] += r[]"], outer=["tr"]),
    NestBlock("a i j k", ["p = + 2 T1[a j] Yoo[i k] - T1[a k] Yoo[i j]", "Pvooo[a i j k] -= f[] p[]"]),
    NestBlock("a i b j", ["s u = 0", ("k c", ["s: + Z2t[a c i k] T2[b c j k] - Z2[a c i k] T2[c b j k]",
                                             "u: + Z2[c a i k] T2[c b j k]"]),
                          "W1[a i b j] = s[]", "W2[a i b j] = u[]"]),
    NestBlock("a b", ["s = + W1[a i b i] + 2 W2[a i b i] | i", "Yvv2[a b] = s[]"]),
    NestBlock("a i j k", ["s = + Z2[a c j k] T1[c i] | c", "V[a i j k] = s[]"]),
    NestBlock("a i", ["s = + 2 V[a k i k] - V[a k k i] | k", "Yvo2[a i] = s[]"]),
    NestBlock("a b c i", ["p = + 2 T1[b i] Yvv2[c a] - T1[a i] Yvv2[c b]", "r = + f[] p[]",
                          ("k", ["r: + 2 f[] T2t[b a i k] Yvo2[c k]",
                                 "q = + T1[a k] W12[c k b i] - T1[b k] W21[c k a i]", "r: + 2 f[] q[]"]),
                          "r: - 2 f[] V[c i k l] T2t[a b k l] | l k", "Pvvvo[a b c i] += r[]"]),
    NestBlock("i j k l", ["s = + Z2[c d i j] T2[c d k l] | d c", "Yoooo[i j k l] = 2 s[]"]),
    NestBlock("a i j k", ["r = 0", ("c", ["q = + W21[c i a k] T1[c j] - W12[c i a j] T1[c k]", "r: + 2 f[] q[]",
                                          "r: - 2 f[] T2t[a c j k] Yvo2[c i]"]),
                          "r: - f[] T1[a l] Y4m[i l j k] | l", "Pvooo[a i j k] += r[]"]),
]

ROUTINES = [
    Routine("sci_D1T12", "the Z1 T1 T2 doubles density over spin orbitals", None, SPACES, ARRAYS, SIZES, D1_ARGS,
            None, scratch=["Xoo", "Xvo", "Xvv"], scalars=["f"], blocks=SCI_D1),
    Routine("rci_D1T12", "the closed-shell Z1 T1 T2 doubles density", None, SPACES, ARRAYS, SIZES, D1_ARGS, None,
            combos=COMBOS, scratch=["Xoo", "Xvo", "Xvv"], scalars=["f"], blocks=RCI_D1),
    Routine("sci_D2T12", "the Z2 T1 T2 densities over spin orbitals", None, SPACES, ARRAYS, SIZES, D2_ARGS, None,
            scratch=["W", "V", "Yoooo", "Yvo", "Yvv", "Yoo", "Yvv2", "Yvo2"], alias={"Yvv2": "Yvv", "Yvo2": "Yvo"},
            scalars=["f"], parts=[("singles", SCI_D2[:6]), ("three_index", SCI_D2[6:])], inline_parts=True),
    Routine("rci_D2T12", "the closed-shell Z2 T1 T2 densities", None, SPACES, ARRAYS, SIZES, D2_ARGS, None,
            combos=COMBOS, scratch=["W1", "W2", "V", "Yoooo", "Yvv", "Yoo", "Yvo", "Yvv2", "Yvo2"],
            alias={"Yvv2": "Yvv", "Yvo2": "Yvo"}, scalars=["f"],
            parts=[("singles", RCI_D2[:7]), ("three_index", RCI_D2[7:])], inline_parts=True),
]


def files():
    cpp = banner(FAMILY, "The density contributions with T1 T2 products; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/density_products.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
