"""The cubic-singles terms of the singles equations. With X2, Y2
antisymmetric (spin orbitals) or pair-symmetric (restricted) and
W1 = U1, the call with (X2, Y2) and the one with (Y2, X2) add
3 x dH/dU1 of the quartic form H that the four singles factors of the
quadruples make between X2 and Y2 (spin orbitals: H = 1/8 X2 Y2 det(U1)
over four virtual and four occupied indices). Each partial sum is scaled
by x and added to R1 when complete.
  P(k,l,i,j) = sum_ab X2(a,b,i,j) s(a,k) s'(b,l), formed pair by pair
  through work(a,l) = sum_b X2(a,b,i,j) s'(b,l);
  spin orbitals: Q(k,i) = sum_m P(k,m,i,m), sigma = tr Q;
  restricted: Q(k,i) = sum_m [2 P(k,m,i,m) - P(k,m,m,i)], sigma = 2 tr Q,
  Yt = 2 Y2(a,b,i,j) - Y2(b,a,i,j), Ya = Y2(a,b,i,j) - Y2(b,a,i,j),
  Pa(k,l,i,m) = P(k,l,i,m) - P(k,l,m,i);
  then R1(a,i) += x [sum_kb Y(a,b,i,k) (sigma w(b,k) - 2 sum_m Q(k,m) w(b,m))
                     - 2 sum_k (sum_mb Y(a,b,k,m) w(b,m)) Q(k,i)]
  and the pair contractions R1(a,i) += f sum_klm A(k,l,i,m) sum_b y(a,b,k,l) w(b,m).
Scratch: one arena block of No^4 + No^2 + No Nv doubles. From the term
tables below (see term_table for the notation).

Tests: tests/correlation/amplitude_terms/cubic_singles_terms_test.cpp.
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "cubic_singles_terms"
CPP = "src/correlation/amplitude_terms/gen/cubic_singles_terms.cpp"

SPACES = dict({l: "nv" for l in "ab"}, **{l: "no" for l in "ijklm"})
ARRAYS = {"R1": "nv no", "U1": "nv no", "W1": "nv no", "X2": "nv nv no no", "Y2": "nv nv no no", "x": "",
          "P": "no no no no", "Q": "no no", "work": "nv no", "Yt": "nv nv no no", "Ya": "nv nv no no",
          "Pa": "no no no no"}
SIZES = {"no": "No", "nv": "Nv"}
ARGS = ["double* R1", "const double* U1", "const double* W1", "const double* X2", "const double* Y2", "int No",
        "double x", "int Nv"]
SCRATCH = ["P", "Q", "work"]
COMBOS = {"Yt": ("a b i j", "+ 2 Y2[a b i j] - Y2[b a i j]"), "Ya": ("a b i j", "+ Y2[a b i j] - Y2[b a i j]"),
          "Pa": ("k l i m", "+ P[k l i m] - P[k l m i]")}


def half(s, t):
    """work(a,l) = sum_b X2(a,b,i,j) s(b,l), for the pair (i,j)."""
    return ("l a", ["%s = + X2[a b i j] %s[b l] | b" % (t, s), "work[a l] = %s[]" % t])


def finish(s, t, op):
    """P(k,l,i,j) (op) sum_a s(a,k) work(a,l)."""
    return ("l k", ["%s = + %s[a k] work[a l] | a" % (t, s), "P[k l i j] %s %s[]" % (op, t)])


def pairs(body):
    return NestBlock("i j", body, order="j i")


def outer(w, y, restricted):
    """The steps with the outer vector w: Q, sigma, the two contractions
    of Y with w and Q into R1 (spin orbitals: then the pair contraction of
    P with Y and w)."""
    q = "+ 2 P[k m i m] - P[k m m i] | m" if restricted else "+ P[k m i m] | m"
    if restricted:
        steps = [NestBlock("k i", ["t = " + q, "Q[k i] = t[]"]), "double sigma = 0;",
                 NestBlock("k", ["sigma: + Q[k k]"], outer=["sigma"]), "sigma *= 2;",
                 NestBlock("b k", ["t = + Q[k m] %s[b m] | m" % w, "work[b k] = sigma[] %s[b k] - 2 t[]" % w],
                           outer=["sigma"])]
    else:
        steps = ["double sigma = 0;", NestBlock("k i", ["t = " + q, "Q[k i] = t[]"]),
                 NestBlock("k", ["sigma: + Q[k k]"], outer=["sigma"]),
                 NestBlock("b k", ["t = + %s[b m] Q[k m] | m" % w, "work[b k] = sigma[] %s[b k] - 2 t[]" % w],
                           outer=["sigma"])]
    return steps + [
        NestBlock("a i", ["t = + %s[a b i k] work[b k] | k b" % y, "R1[a i] += x[] t[]"]),
        NestBlock("a k", ["t = + %s[a b k m] %s[b m] | m b" % (y, w), "work[a k] = - 2 t[]"]),
        NestBlock("a i", ["t = + work[a k] Q[k i] | k", "R1[a i] += x[] t[]"]),
    ] + ([] if restricted else [pair_contraction("P", y, w, "x[]")])


def pair_contraction(a, y, w, f):
    """R1(a,i) += f sum_klm A(k,l,i,m) sum_b y(a,b,k,l) w(b,m), pair by pair."""
    return NestBlock("k l", [("m a", ["t = + %s[a b k l] %s[b m] | b" % (y, w), "work[a m] = t[]"]),
                             ("i a", ["u = + %s[k l i m] work[a m] | m" % a, "R1[a i] += %s u[]" % f])],
                     order="l k")


ROUTINES = [
    Routine("sci_H1111T2", "the spin-orbital cubic-singles terms", None, SPACES, ARRAYS, SIZES, ARGS, None,
            scratch=SCRATCH,
            parts=[("uu", [pairs([half("U1", "t"), finish("U1", "u", "=")])] + outer("W1", "Y2", False)),
                   ("uw", [pairs([half("W1", "t"), ("l k", ["z = 0", "P[k l i j] = z[]"]),
                                  ("l k", ["u = + U1[a k] work[a l] | a", "P[k l i j] += u[]",
                                           "P[l k i j] -= u[]"])])] + outer("U1", "Y2", False))]),
    Routine("rci_H1111T2", "the restricted cubic-singles terms", None, SPACES, ARRAYS, SIZES, ARGS, None,
            scratch=SCRATCH, combos=COMBOS,
            parts=[("uu", [pairs([half("U1", "t"), finish("U1", "u", "=")])] + outer("W1", "Yt", True)
                    + [pair_contraction("P", "Yt", "W1", "2 x[]")]),
                   # P'(k,l,i,j) = sum_ab X2(a,b,i,j) [W1(a,k) U1(b,l) + U1(a,k) W1(b,l)],
                   # the two halves in turn through the one work array.
                   ("uw", [pairs([half("U1", "t"), finish("W1", "u", "="), half("W1", "r"),
                                  finish("U1", "q", "+=")])] + outer("U1", "Yt", True)
                    + [pair_contraction("Pa", "Ya", "U1", "x[]"), pair_contraction("P", "Y2", "U1", "2 x[]")])]),
]


def files():
    cpp = banner(FAMILY, "The cubic-singles terms of the singles equations; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/cubic_singles_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
