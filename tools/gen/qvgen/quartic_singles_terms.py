"""The quartic singles term, in two passes through an oooo intermediate:
  Qoooo(m,n,i,j) = V2(c,d,i,j) X1(c,m) X1(d,n)                       (first pass)
  Poooo(m,n,i,j) = V2(c,d,i,j) [Y1(c,m) X1(d,n) -+ Y1(c,n) X1(d,m)]  (second pass;
                   spin orbitals antisymmetrised, restricted symmetrised)
Each pass adds its trace terms (a scalar times a pair of singles, and a
singles-shaped trace times one singles) and reopens the intermediate with
two singles (the ladder). The closure runs one occupied pair (i,j) at a
time through Tvo; the spin-orbital and restricted ladders one pair at a
time too. The restricted form keeps the a-i, b-j pairing and spin-adapts
the traces (2 Q(m,k,i,k) - Q(k,m,i,k)); the spin-orbital trace is the same
sum with the weights 1 and 0. The unrestricted form gives the three spin
blocks of the spin-orbital one on the arrays the blocks stand for; its
traces mix both spins (lower-case letters over the alpha orbitals, capitals
over the beta).
Scratch from the arena: No^4 + No^2 + 3 No Nv (unrestricted: the oooo
blocks of the three spin pairs, the traces and the pair work areas). From
the term tables below (see term_table for the notation).

Tests: tests/correlation/amplitude_terms/quartic_singles_terms_test.cpp.
"""
import re

from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "quartic_singles_terms"
CPP = "src/correlation/amplitude_terms/gen/quartic_singles_terms.cpp"

SPACES = dict({l: "nv" for l in "abcd"}, **{l: "no" for l in "ijklmn"})
ARRAYS = {"R2": "nv nv no no", "X1": "nv no", "Y1": "nv no", "V2": "nv nv no no", "x": "", "Woooo": "no no no no",
          "Qoo": "no no", "Tvo": "nv no", "Zvo": "nv no", "Zyvo": "nv no"}
SIZES = {"no": "No", "nv": "Nv"}
ARGS = ["double* R2", "const double* X1", "const double* Y1", "const double* V2", "double x", "int No", "int Nv"]
SCRATCH = ["Woooo", "Qoo", "Tvo", "Zvo", "Zyvo"]


def close(A, B, sign=0, zero=True, W="Woooo", T="Tvo", V="V2", idx="i j", n="n", m="m", c="c", d="d"):
    """W(m,n,i,j) (+)= sum_cd V(c,d,i,j) A(c,m) B(d,n) [+ sign at (n,m,i,j)],
    one occupied pair at a time through T."""
    i, j = idx.split()
    body = ["z = [0.0]", ("%s %s" % (n, m), ["%s[%s %s %s %s] = z[]" % (W, m, n, i, j)])] if zero else []
    inner = ["s = + %s[%s %s] %s[%s %s] | %s" % (A, c, m, T, c, n, c), "%s[%s %s %s %s] += s[]" % (W, m, n, i, j)]
    if sign:
        inner.append("%s[%s %s %s %s] -= s[]" % (W, n, m, i, j))
    body += [("%s %s" % (n, c), ["t = + %s[%s %s %s %s] %s[%s %s] | %s" % (V, c, d, i, j, B, d, n, d),
                                 "%s[%s %s] = t[]" % (T, c, n)]),
             ("%s %s" % (n, m), inner)]
    return NestBlock(idx, body)


def trace(weights, total, double):
    """Qoo(m,i) = sum_k [f Q(m,k,i,k) - g Q(k,m,i,k)] and its trace."""
    if weights == "so":
        lines = ["f = [1.0]", "g = [0.0]", "s = + f[] Woooo[m k i k] - g[] Woooo[k m i k] | k", "Qoo[m i] = s[]"]
    else:
        lines = ["s = + 2 Woooo[m k i k] - Woooo[k m i k] | k", "Qoo[m i] = s[]"]
    return [NestBlock("m i", lines), "double %s = 0;" % total,
            NestBlock("i", ["%s: + Qoo[i i]" % total], outer=[total])] + (["%s *= 2;" % total] if double else [])


def trace_vo(Z, A):
    return NestBlock("a i", ["s = + Qoo[i k] %s[a k] | k" % A, "%s[a i] = - s[]" % Z])


SO_FIRST = [close("X1", "X1"), *trace("so", "q0", False), trace_vo("Zvo", "X1"), trace_vo("Zyvo", "Y1"),
            NestBlock("a b i j", [
                "p = + Y1[a i] X1[b j] + X1[a i] Y1[b j] - Y1[a j] X1[b i] - X1[a j] Y1[b i]",
                "q = + Zyvo[a i] X1[b j] + X1[a i] Zyvo[b j] + Y1[a i] Zvo[b j] + Zvo[a i] Y1[b j]"
                " - Y1[a j] Zvo[b i] - Zvo[a j] Y1[b i] - Zyvo[a j] X1[b i] - X1[a j] Zyvo[b i]",
                "R2[a b i j] += 3 x[] q0[] p[] + 6 x[] q[]"], outer=["q0"]),
            NestBlock("i j", [("k b", ["t = + X1[b l] Woooo[i j l k] | l", "Tvo[b k] = t[]"]),
                              ("b a", ["lc = + Y1[a n] Tvo[b n] | n", "u = + 3 x[] lc[]", "R2[b a i j] += u[]",
                                       "R2[a b j i] += u[]", "R2[a b i j] -= u[]", "R2[b a j i] -= u[]"])])]

SO_SECOND = [close("Y1", "X1", sign=-1), *trace("so", "p0", False), trace_vo("Zvo", "X1"),
             NestBlock("a b i j", [
                 "p = + X1[a i] X1[b j] - X1[a j] X1[b i]",
                 "q = + X1[a i] Zvo[b j] + Zvo[a i] X1[b j] - X1[a j] Zvo[b i] - Zvo[a j] X1[b i]",
                 "R2[a b i j] += 3 x[] p0[] p[] + 6 x[] q[]"], outer=["p0"]),
             NestBlock("i j", [("k b", ["t = + X1[b l] Woooo[i j l k] | l", "Tvo[b k] = t[]"]),
                               ("b a", ["lc = + X1[a n] Tvo[b n] | n", "u = + 3 x[] lc[]", "R2[b a i j] += u[]",
                                        "R2[a b i j] -= u[]"])])]

R_FIRST = [close("X1", "X1"), *trace("r", "q0", True), trace_vo("Zvo", "X1"), trace_vo("Zyvo", "Y1"),
           NestBlock("a b i j", [
               "p = + Y1[a i] X1[b j] + X1[a i] Y1[b j]",
               "q = + Zyvo[a i] X1[b j] + X1[a i] Zyvo[b j] + Y1[a i] Zvo[b j] + Zvo[a i] Y1[b j]",
               "R2[a b i j] += 3 x[] q0[] p[] + 6 x[] q[]"], outer=["q0"]),
           # The ladder: X1 on a and Y1 on b, then the exchange.
           NestBlock("i j", [("k b", ["t = + Y1[b l] Woooo[i j k l] | l", "Tvo[b k] = t[]"]),
                             ("b a", ["lc = + X1[a n] Tvo[b n] | n", "R2[a b i j] += 6 x[] lc[]"]),
                             ("k b", ["t2 = + X1[b l] Woooo[i j k l] | l", "Tvo[b k] = t2[]"]),
                             ("b a", ["lc2 = + Y1[a n] Tvo[b n] | n", "R2[a b i j] += 6 x[] lc2[]"])])]

R_SECOND = [close("Y1", "X1"), close("X1", "Y1", zero=False), *trace("r", "p0", True), trace_vo("Zvo", "X1"),
            NestBlock("a b i j", ["q = + X1[a i] Zvo[b j] + Zvo[a i] X1[b j]",
                                  "R2[a b i j] += 3 x[] p0[] X1[a i] X1[b j] + 6 x[] q[]"], outer=["p0"]),
            NestBlock("i j", [("k b", ["t = + X1[b l] Woooo[i j k l] | l", "Tvo[b k] = t[]"]),
                              ("b a", ["lc = + X1[a n] Tvo[b n] | n", "R2[a b i j] += 6 x[] lc[]"])])]

USPACES = dict({l: "va" for l in "abcd"}, **{l: "oa" for l in "ijklmn"}, **{l: "vb" for l in "ABCD"},
               **{l: "ob" for l in "IJKLMN"})
UARRAYS = {"R2aa": "va va oa oa", "R2bb": "vb vb ob ob", "R2ab": "va vb oa ob", "X1a": "va oa", "X1b": "vb ob",
           "Y1a": "va oa", "Y1b": "vb ob", "x": "", "V2aa": "va va oa oa", "V2bb": "vb vb ob ob",
           "V2ab": "va vb oa ob", "Waa": "oa oa oa oa", "Wbb": "ob ob ob ob", "Wab": "oa ob oa ob", "Ooa": "oa oa",
           "Oob": "ob ob", "Tvoaa": "va oa", "Tvobb": "vb ob", "Tvoab": "va ob", "Zva": "va oa", "Zya": "va oa",
           "Zvb": "vb ob", "Zyb": "vb ob"}
USIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
UARGS = ["double* R2aa", "double* R2bb", "double* R2ab", "const double* X1a", "const double* X1b",
         "const double* Y1a", "double x", "const double* Y1b", "const double* V2aa", "const double* V2bb",
         "const double* V2ab", "int Noa", "int Nob", "int Nva", "int Nvb"]
USCRATCH = ["Waa", "Wbb", "Wab", "Ooa", "Oob", "Tvoaa", "Tvobb", "Tvoab", "Zva", "Zya", "Zvb", "Zyb"]

U_ZERO = ["for (Index k = 0; k < %s; ++k) %s[k] = 0;" % (n, w)
          for w, n in (("Waa", "oa * oa * oa * oa"), ("Wbb", "ob * ob * ob * ob"), ("Wab", "oa * ob * oa * ob"))]


def upair(A, B, sign=0):
    """close_pair over each spin pair: aa, bb and ab (A alpha, B beta)."""
    return [close(A + "a", B + "a", sign, False, "Waa", "Tvoaa", "V2aa"),
            close(A + "b", B + "b", sign, False, "Wbb", "Tvobb", "V2bb", "I J", "N", "M", "C", "D")]


def uab(A, B):
    return close(A + "a", B + "b", 0, False, "Wab", "Tvoab", "V2ab", "i J", "N", "m", "c", "D")


def utraces(total):
    return [NestBlock("m i", ["s = + Waa[m k i k] | k", "s: + Wab[m K i K] | K", "Ooa[m i] = s[]"]),
            NestBlock("M I", ["s = + Wbb[M K I K] | K", "s: + Wab[k M k I] | k", "Oob[M I] = s[]"]),
            "double %s = 0;" % total, NestBlock("i", ["%s: + Ooa[i i]" % total], outer=[total]),
            NestBlock("I", ["%s: + Oob[I I]" % total], outer=[total])]


def utrace_vo(Z, A, O, idx):
    a, i = idx.split()
    k = "k" if i == "i" else "K"
    return NestBlock(idx, ["s = + %s[%s %s] %s[%s %s] | %s" % (O, i, k, A, a, k, k), "%s[%s %s] = - s[]" % (Z, a, i)])


def same_spin(sp, first, total):
    """The trace terms and ladder of one same-spin block (sp "a" or "b")."""
    up = str.maketrans("abijmn", "ABIJMN")

    def L(text):
        """The alpha letters of text, or the beta ones: capitals inside the brackets."""
        if sp == "a":
            return text
        if "[" not in text:
            return text.translate(up)
        body, bar, summed = text.partition("|")
        return re.sub(r"\[([^\]]*)\]", lambda m: "[%s]" % m.group(1).translate(up), body) + bar + \
            summed.translate(up)
    R, X, Y, Z, Zy, W = "R2" + sp * 2, "X1" + sp, "Y1" + sp, "Zv" + sp, "Zy" + sp, "W" + sp * 2
    if first:
        sweep = [L("p = + %s[a i] %s[b j] + %s[a i] %s[b j] - %s[a j] %s[b i] - %s[a j] %s[b i]"
                   % (Y, X, X, Y, Y, X, X, Y)),
                 L("q = + %s[a i] %s[b j] + %s[a i] %s[b j] + %s[a i] %s[b j] + %s[a i] %s[b j]"
                   " - %s[a j] %s[b i] - %s[a j] %s[b i] - %s[a j] %s[b i] - %s[a j] %s[b i]"
                   % (Zy, X, X, Zy, Y, Z, Z, Y, Y, Z, Z, Y, Zy, X, X, Zy))]
    else:
        sweep = [L("p = + %s[a i] %s[b j] - %s[a j] %s[b i]" % (X, X, X, X)),
                 L("q = + %s[a i] %s[b j] + %s[a i] %s[b j] - %s[a j] %s[b i] - %s[a j] %s[b i]"
                   % (X, Z, Z, X, X, Z, Z, X))]
    sweep.append(L("s = + 3 x[] %s[] p[] + 6 x[] q[]" % total))
    sweep.append(L("%s[a b i j] += s[]" % R))
    ladder = [L("u = + %s[a m] %s[b n] %s[i j n m] | m n" % (Y if first else X, X, W)), "v = + 3 x[] u[]",
              L("%s[b a i j] += v[]" % R), L("%s[a b i j] -= v[]" % R)]
    if first:
        ladder += [L("%s[a b j i] += v[]" % R), L("%s[b a j i] -= v[]" % R)]
    return [NestBlock(L("a b i j"), sweep, outer=[total]), NestBlock(L("a b i j"), ladder)]


U_FIRST_TERMS = [*utraces("q0"), utrace_vo("Zva", "X1a", "Ooa", "a i"), utrace_vo("Zya", "Y1a", "Ooa", "a i"),
                 utrace_vo("Zvb", "X1b", "Oob", "A I"), utrace_vo("Zyb", "Y1b", "Oob", "A I"),
                 *same_spin("a", True, "q0"), *same_spin("b", True, "q0"),
                 NestBlock("a B i J", [
    "p = + X1a[a i] Y1b[B J] + Y1a[a i] X1b[B J]",
    "q = + X1a[a i] Zyb[B J] + Y1a[a i] Zvb[B J] + Zva[a i] Y1b[B J] + Zya[a i] X1b[B J]",
    "s = + 3 x[] q0[] p[] + 6 x[] q[]",
    "u = 0", ("N m", ["pr = + X1a[a m] Y1b[B N] + Y1a[a m] X1b[B N]", "u: + pr[] Wab[i J m N]"]),
    "R2ab[a B i J] += s[] + 6 x[] u[]"], outer=["q0"])]

U_SECOND_TERMS = [*utraces("p0"), utrace_vo("Zva", "X1a", "Ooa", "a i"), utrace_vo("Zvb", "X1b", "Oob", "A I"),
                  *same_spin("a", False, "p0"), *same_spin("b", False, "p0"),
                  NestBlock("a B i J", [
                      "q = + X1a[a i] Zvb[B J] + Zva[a i] X1b[B J]",
                      "s = + 3 x[] p0[] X1a[a i] X1b[B J] + 6 x[] q[]",
                      "u = + X1a[a m] X1b[B N] Wab[i J m N] | N m",
                      "R2ab[a B i J] += s[] + 6 x[] u[]"], outer=["p0"])]

ROUTINES = [
    Routine("sci_H2T1111", "the quartic singles term over spin orbitals", None, SPACES, ARRAYS, SIZES, ARGS, None,
            scratch=SCRATCH, scalars=["x"], guard="no <= 0 || nv <= 0",
            parts=[("first_pass", SO_FIRST), ("second_pass", SO_SECOND)], inline_parts=True),
    Routine("rci_H2T1111", "the closed-shell quartic singles term", None, SPACES, ARRAYS, SIZES, ARGS, None,
            scratch=SCRATCH, scalars=["x"], guard="no <= 0 || nv <= 0",
            parts=[("first_pass", R_FIRST), ("second_pass", R_SECOND)], inline_parts=True),
    Routine("uci_H2T1111", "the spin blocks of the quartic singles term", None, USPACES, UARRAYS, USIZES, UARGS,
            None, scratch=USCRATCH, scalars=["x"],
            parts=[("first_closure", U_ZERO + upair("X1", "X1") + [uab("X1", "X1")]),
                   ("first_terms", U_FIRST_TERMS),
                   ("second_closure", U_ZERO + upair("Y1", "X1", -1) + [uab("Y1", "X1"), uab("X1", "Y1")]),
                   ("second_terms", U_SECOND_TERMS)], inline_parts=True),
]


def files():
    cpp = banner(FAMILY, "The quartic singles term into doubles; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/quartic_singles_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
