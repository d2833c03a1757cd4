"""The right-hand side of the equations for the triples intermediates of
the MP4 triples driver: the projections G[W4] (sci_G3vooo, sci_G3vvvo on
the fourth-order numerator), from the term tables below (see term_table
for the notation). sci_G32TA forms them without W4 through
  TToooo(i,j,k,l) = sum_ef T2(e,f,i,j) T2(e,f,k,l), TTvovo(a,i,b,j) = sum_me
  T2(a,e,i,m) T2(b,e,j,m), TTvvvv(a,b,c,d) = sum_mn T2(a,b,m,n) T2(c,d,m,n),
  RTvooo1(a,i,j,k) = sum_ef T2(e,f,j,k) Rvvvo(e,f,a,i), RTvooo2(a,i,j,k) =
  sum_me T2(a,e,j,m) Rvooo(e,i,m,k), RTvvvo1(a,b,c,i) = sum_mn T2(a,b,m,n)
  Rvooo(c,i,m,n), RTvvvo2(a,b,c,i) = sum_me T2(b,e,i,m) Rvvvo(a,e,c,m),
and adds each element of an ordered pair with its negative at the
partner; the sums nest as the kernel was first written (traces taken
inside an outer loop, two accumulators q and h joined as q/4 + h/2), so
the results keep their rounding. sci_G32TA_n7 builds each W4 element
and scatters it (order N^7, no scratch).
Scratch (sci_G32TA): No^4 + No^2 Nv^2 + Nv^4 + 2 Nv No^3 + 2 Nv^3 No doubles.

Tests: tests/correlation/amplitude_terms/triples_source_terms_test.cpp
(both against the projections of W4 built by the generators).
"""
from .common import banner
from .term_table import NestBlock, Routine, SumBlock

FAMILY = "triples_source_terms"
CPP = "src/correlation/amplitude_terms/gen/triples_source_terms.cpp"

SPACES = dict({l: "nv" for l in "abcdef"}, **{l: "no" for l in "ijklmn"})
ARRAYS = {"Gvooo": "nv no no no", "Gvvvo": "nv nv nv no", "T2": "nv nv no no", "Rvooo": "nv no no no",
          "Rvvvo": "nv nv nv no", "TToooo": "no no no no", "TTvovo": "nv no nv no", "TTvvvv": "nv nv nv nv",
          "RTvooo1": "nv no no no", "RTvooo2": "nv no no no", "RTvvvo1": "nv nv nv no", "RTvvvo2": "nv nv nv no"}
SIZES = {"no": "No", "nv": "Nv"}
ARGS = ["double* Gvooo", "double* Gvvvo", "const double* T2", "const double* Rvooo", "const double* Rvvvo",
        "int No", "int Nv"]

INTERMEDIATES = [
    SumBlock(("TToooo", "i j k l"), ["= T2[e f i j] T2[e f k l] | f e"], set=True),
    SumBlock(("TTvovo", "a i b j"), ["= T2[a e i m] T2[b e j m] | m e"], set=True),
    SumBlock(("TTvvvv", "a b c d"), ["= T2[a b m n] T2[c d m n] | n m"], set=True),
    NestBlock("a i j k", ["s t = 0",
                          ("e", ["s: + T2[e f j k] Rvvvo[e f a i] | f",
                                 "t: + T2[a e j m] Rvooo[e i m k] | m"]),
                          "RTvooo1[a i j k] = s[]", "RTvooo2[a i j k] = t[]"]),
    NestBlock("a b c i", ["s t = 0",
                          ("m", ["s: + T2[a b m n] Rvooo[c i m n] | n",
                                 "t: + T2[b e i m] Rvvvo[a e c m] | e"]),
                          "RTvvvo1[a b c i] = s[]", "RTvvvo2[a b c i] = t[]"]),
]

# Gvooo on j < k, with its negative at (a,i,k,j).
VOOO = NestBlock("a i j k", [
    "q h = 0",
    "q: + T2[e a j k] RTvooo1[e m i m] + T2[e a m j] RTvooo1[e k i m] + T2[e a k m] RTvooo1[e j i m] | m e",
    "h: + TTvovo[e j f i] Rvvvo[f a e k] - Rvvvo[f a e j] TTvovo[e k f i] - RTvvvo2[a f e i] T2[e f j k] | f e",
    ("m", ["trm = + TTvovo[e m e i] | e",
           "q: + trm[] Rvooo[a m j k]",
           ("e", ["h: - Rvooo[e m j k] TTvovo[a m e i]",
                  "h: + T2[e a m j] RTvooo2[e m i k] - RTvooo2[e m i j] T2[e a m k]"]),
           "q: + TToooo[m k i n] Rvooo[a m n j] + TToooo[m j i n] Rvooo[a m k n] | n"]),
    "s = + 1/4 q[] + 1/2 h[]",
    "Gvooo[a i j k] += s[]",
    "Gvooo[a i k j] -= s[]",
], lower={"j": "k"})

# Gvvvo on a < b, with its negative at (b,a,c,i).
VVVO = NestBlock("a b c i", [
    "q h = 0",
    ("e", ["tre = + TTvovo[e m c m] | m",
           "q: + tre[] Rvvvo[a b e i]",
           ("m", ["h: - Rvvvo[a b e m] TTvovo[e i c m]",
                  "h: + T2[e b m i] RTvvvo2[a c e m] - RTvvvo2[b c e m] T2[e a m i]",
                  "q: - RTvvvo1[c e b m] T2[a e m i] - RTvvvo1[c e a m] T2[e b m i]"]),
           "q: + TTvvvv[e a c f] Rvvvo[b f e i] + TTvvvv[e b c f] Rvvvo[f a e i] | f"]),
    ("m", ["trm = + RTvvvo1[c e e m] | e",
           "q: - trm[] T2[b a m i]",
           ("n", ["h: + TTvovo[b m c n] Rvooo[a m i n] - Rvooo[b m i n] TTvovo[a m c n]",
                  "h: - RTvooo2[c m n i] T2[b a m n]"])]),
    "s = + 1/4 q[] + 1/2 h[]",
    "Gvvvo[a b c i] += s[]",
    "Gvvvo[b a c i] -= s[]",
], lower={"a": "b"})

# W4(a,b,c,i,j,k) over the cyclic pairs of (a,b,c) and (i,j,k), projected
# at once: Gvooo(a,m,i,j) -= W4/4 T2(b,c,m,k), Gvvvo(b,a,e,i) += W4/4 T2(e,c,j,k).
PAIRS_O = [("i j", "k"), ("k i", "j"), ("j k", "i")]
W_VIR = " ".join("+ T2[d %s %s] Rvvvo[%s d %s]" % (y, ij, xz, k) for ij, k in PAIRS_O
                 for y, xz in [("b", "a c"), ("a", "c b"), ("c", "b a")]) + " | d"
W_OCC = " ".join("- Rvooo[%s l %s] T2[%s l %s]" % (x, ij, yz, k)
                 for ij, k in [("i j", "k"), ("j k", "i"), ("k i", "j")]
                 for x, yz in [("a", "b c"), ("b", "c a"), ("c", "a b")]) + " | l"
N7 = NestBlock("a b c i j k", [
    "w = 0",
    "w: " + W_VIR,
    "w: " + W_OCC,
    "q = + 1/4 w[]",
    ("m", ["Gvooo[a m i j] -= q[] T2[b c m k]"]),
    ("e", ["Gvvvo[b a e i] += q[] T2[e c j k]"]),
])

ROUTINES = [
    Routine("sci_G32TA", "G[W4] through the doubles-pair intermediates, each ordered pair with its negative",
            None, SPACES, ARRAYS, SIZES, ARGS, None, blocks=INTERMEDIATES + [VOOO, VVVO],
            scratch=["TToooo", "TTvovo", "TTvvvv", "RTvooo1", "RTvooo2", "RTvvvo1", "RTvvvo2"]),
    Routine("sci_G32TA_n7", "G[W4] from each W4 element, scattered", None, SPACES, ARRAYS, SIZES, ARGS, None,
            blocks=[N7]),
]


def files():
    cpp = banner(FAMILY, "The triples sources of the MP4 triples driver; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/triples_source_terms.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
