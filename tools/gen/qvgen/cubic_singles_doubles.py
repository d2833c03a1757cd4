"""The spin-orbital doubles term cubic in the singles, in three passes over
the target (Fvo, Rvvvo, Rvooo), each contracting one singles array at a
time into the integrals, so no product of two singles arrays is stored:
  pass 1: 2x [tauU (T1(a,i) T1(b,j) - T1(a,j) T1(b,i)) + tauT P U1(a,i) T1(b,j)
              + P U1(a,i) Cvo1T(b,j) - P Cvo1U(a,i) T1(b,j)]
  pass 2: x [P U1(a,i) Cvo2T(b,j) + sum_k (U1(a,k) Cvooo2T(b,k,i,j) - U1(b,k) Cvooo2T(a,k,i,j))]
          + 2x [P T1(a,i) Cvo2U(b,j) + sum_k (T1(b,k) Cvooo2U(a,k,i,j) + T1(a,k) Cvooo2U(b,k,j,i)
                 - T1(b,k) Cvooo2U(a,k,j,i) - T1(a,k) Cvooo2U(b,k,i,j))]
  pass 3: minus { 2x [P U1(a,i) Cvo3T(b,j) + the four U1 Cvooo3T products]
                  + x [P T1(a,i) Cvo3U(b,j) + the four T1 Cvooo3U products] }
P = P(ab)P(ij); Coo1X(k,i) = sum_c Fvo(c,k) X(c,i), tauX = tr Coo1X,
Cvo1T(a,i) = -sum_k Coo1T(k,i) T1(a,k), Cvo1U(a,i) = 2 sum_k Coo1U(k,i) T1(a,k);
Cvovo2X(a,k,b,i) = sum_e X(e,i) Rvvvo(e,b,a,k), Cvooo2T(a,k,j,i) = 2 sum_e
T1(e,i) Cvovo2T(a,k,e,j), Cvo2T(a,i) = sum_k Cvooo2T(a,k,i,k), Cvooo2U(a,k,j,i)
= sum_e T1(e,j) Cvovo2U(a,k,e,i), Cvo2U(a,i) = 2 sum_k Cvooo2U(a,k,k,i);
Coooo3X(i,j,k,l) = sum_e X(e,i) Rvooo(e,j,k,l), Cvooo3X(a,k,j,i) = sum_m
T1(a,m) Coooo3X(j,i,m,k), Cvo3X(a,i) = -2 sum_k Cvooo3X(a,k,k,i).
Scratch: 2 Nv^2 No^2 + 2 Nv No^3 + 2 No^4 + 2 Nv No + No^2 doubles. From the
term tables below (see term_table for the notation).

Tests: tests/correlation/amplitude_terms/cubic_singles_doubles_test.cpp
(H T1^3 / 6 on determinants; linear in U1, quadratic in T1).
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "cubic_singles_doubles"
CPP = "src/correlation/amplitude_terms/gen/cubic_singles_doubles.cpp"

SPACES = dict({l: "nv" for l in "abce"}, **{l: "no" for l in "ijklm"})
ARRAYS = {"Y2": "nv nv no no", "U1": "nv no", "T1": "nv no", "Fvo": "nv no", "Rvooo": "nv no no no",
          "Rvvvo": "nv nv nv no", "x": "", "CvovoU": "nv no nv no", "CvovoT": "nv no nv no",
          "CvoooT": "nv no no no", "CvoooU": "nv no no no", "CooooU": "no no no no", "CooooT": "no no no no",
          "CvoT": "nv no", "Coo": "no no", "CvoU": "nv no"}
SIZES = {"no": "No", "nv": "Nv"}


def pp(p, q):
    """P(ab)P(ij) p(a,i) q(b,j), in the order of its four products."""
    return "+ %s[a i] %s[b j] - %s[a j] %s[b i] - %s[b i] %s[a j] + %s[b j] %s[a i]" % (p, q, p, q, p, q, p, q)


def fock_dress(y, tau, vo, sign):
    """Coo from Fvo and one singles array, its trace, and Coo T1 into vo."""
    return [f"double {tau} = 0;",
            NestBlock("k i", ["s = + Fvo[c k] %s[c i] | c" % y, "Coo[k i] = s[]"]),
            NestBlock("k", ["%s: + Coo[k k]" % tau], outer=[tau]),
            NestBlock("a i", ["s = + Coo[k i] T1[a k] | k", "%s[a i] = %ss[]" % (vo, sign)])]


def vvvo_dress(z, y):
    return NestBlock("a k b i", ["s = + %s[e i] Rvvvo[e b a k] | e" % y, "%s[a k b i] = s[]" % z], order="i b k a")


def vooo_dress(z4, z3, zvo, y):
    return [NestBlock("i j k l", ["s = + %s[e i] Rvooo[e j k l] | e" % y, "%s[i j k l] = s[]" % z4]),
            NestBlock("a k j i", ["s = + T1[a m] %s[j i m k] | m" % z4, "%s[a k j i] = s[]" % z3], order="i j k a"),
            NestBlock("a i", ["s = + %s[a k k i] | k" % z3, "%s[a i] = - 2 s[]" % zvo])]


PASS1 = fock_dress("T1", "tauT", "CvoT", "- ") + fock_dress("U1", "tauU", "CvoU", "2 ") + [
    NestBlock("a b i j", ["q = + T1[a i] T1[b j] - T1[a j] T1[b i]", "p1 = " + pp("U1", "T1"),
                          "p2 = " + pp("U1", "CvoT"), "p3 = " + pp("CvoU", "T1"),
                          "d = + tauU[] q[] + tauT[] p1[] + p2[] - p3[]", "Y2[a b i j] += 2 x[] d[]"],
              outer=["tauT", "tauU"]),
]
PASS2 = [
    vvvo_dress("CvovoU", "U1"),
    vvvo_dress("CvovoT", "T1"),
    NestBlock("a k j i", ["s r = 0", ("e", ["s: + T1[e i] CvovoT[a k e j]", "r: + T1[e j] CvovoU[a k e i]"]),
                          "CvoooT[a k j i] = 2 s[]", "CvoooU[a k j i] = r[]"], order="i j k a"),
    NestBlock("a i", ["s r = 0", ("k", ["s: + CvoooT[a k i k]", "r: + CvoooU[a k k i]"]), "CvoT[a i] = s[]",
                      "CvoU[a i] = 2 r[]"]),
    NestBlock("a b i j", ["s = " + pp("U1", "CvoT"), "r = " + pp("T1", "CvoU"),
                          ("k", ["s: + U1[a k] CvoooT[b k i j] - U1[b k] CvoooT[a k i j]",
                                 "r: + T1[b k] CvoooU[a k i j] + T1[a k] CvoooU[b k j i] - T1[b k] CvoooU[a k j i]"
                                 " - T1[a k] CvoooU[b k i j]"]),
                          "Y2[a b i j] += x[] s[] + 2 x[] r[]"]),
]
PASS3 = vooo_dress("CooooT", "CvoooT", "CvoT", "T1") + vooo_dress("CooooU", "CvoooU", "CvoU", "U1") + [
    NestBlock("a b i j", ["s = " + pp("U1", "CvoT"), "r = " + pp("T1", "CvoU"),
                          ("k", ["s: + U1[b k] CvoooT[a k j i] + U1[a k] CvoooT[b k i j] - U1[a k] CvoooT[b k j i]"
                                 " - U1[b k] CvoooT[a k i j]",
                                 "r: + T1[a k] CvoooU[b k i j] + T1[b k] CvoooU[a k j i] - T1[a k] CvoooU[b k j i]"
                                 " - T1[b k] CvoooU[a k i j]"]),
                          "Y2[a b i j] -= 2 x[] s[] + x[] r[]"]),
]

ROUTINES = [
    Routine("sci_H2T111", "the doubles term cubic in the singles (U1 once, T1 twice)", None, SPACES, ARRAYS, SIZES,
            ["double* Y2", "const double* U1", "const double* T1", "const double* Fvo", "const double* Rvooo",
             "const double* Rvvvo", "double x", "int No", "int Nv"], None, guard="no <= 0 || nv <= 0",
            scratch=["CvovoU", "CvovoT", "CvoooT", "CvoooU", "CooooU", "CooooT", "CvoT", "Coo", "CvoU"],
            parts=[("fock", PASS1), ("vvvo", PASS2), ("vooo", PASS3)], inline_parts=True),
]


def files():
    cpp = banner(FAMILY, "The doubles term cubic in the singles; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/cubic_singles_doubles.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
