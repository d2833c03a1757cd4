"""The Fock coupling of the triples intermediates: with F3 the Fock operator
on triples ([F3 Z](a,b,c,i,j,k) = sum_d Fvv(a,d) Z(d,b,c,i,j,k) + ... -
sum_l Foo(i,l) Z(a,b,c,l,j,k) - ...) and T3(X) the factorised triples of
the pair X = (Xvooo, Xvvvo), sci_F33TA adds G[F3 T3(X)] through 27
intermediates of at most four indices (the Fock-dressed doubles FvT2,
FoT2 and inputs FXvooo, FXvvvo, their rings and ladders with T2), from
the term tables below (see term_table for the notation), in two passes
over the pairs i <= j and a <= b, each element added and then taken
from its antisymmetric partner. Every sum of the passes is formed from
zero and added to the element's accumulator, and the Fock-dressed
combinations are read as one factor, as the kernel was first written,
so the results keep their rounding.
Scratch: 5 No^2 Nv^2 + 5 No^3 Nv + 5 No Nv^3 + 2 No^4 + 2 Nv^4
+ 5 No Nv + No^2 + 2 Nv^2 doubles.

Tests: tests/correlation/amplitude_terms/triples_fock_coupling_test.cpp
(the explicit route T3(X), F3, G).
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "triples_fock_coupling"
CPP = "src/correlation/amplitude_terms/gen/triples_fock_coupling.cpp"

SPACES = dict({l: "nv" for l in "abcdef"}, **{l: "no" for l in "ijklmn"})
D2, VOVO, O3, V3 = "nv nv no no", "nv no nv no", "nv no no no", "nv nv nv no"
SCRATCH = {"FvT2": D2, "FoT2": D2, "TFTvovo1": VOVO, "TFTvovo2": VOVO, "TTvovo": VOVO,
           "FXvooo": O3, "TXvooo1": O3, "TFXvooo1": O3, "TXvooo2": O3, "TFXvooo2": O3,
           "FXvvvo": V3, "TXvvvo1": V3, "TFXvvvo1": V3, "TXvvvo2": V3, "TFXvvvo2": V3,
           "TToooo": "no no no no", "TFToooo": "no no no no", "TTvvvv": "nv nv nv nv", "TFTvvvv": "nv nv nv nv",
           "TFXvo1": "nv no", "FTXvo1": "nv no", "FTXvo2": "nv no", "TXvo2": "nv no", "TXvo1": "nv no",
           "TFToo": "no no", "TFTvv": "nv nv", "TTvv": "nv nv"}
# The Fock-dressed doubles combined, each read as one factor.
COMBOS = {
    "FTe": ("e a m i", "+ FoT2[e a m i] + FvT2[a e i m] - FvT2[e a i m]"),
    "FTf": ("e a m i", "+ FvT2[e a m i] + FoT2[a e i m] + FoT2[e a m i]"),
    "FTg": ("e f i j", "+ FvT2[e f i j] - 1/2 FoT2[e f j i]"),
    "FTh": ("a b m n", "+ FvT2[a b m n] + 2 FoT2[a b m n]"),
    "FTp": ("e a n i", "+ FvT2[e a n i] - FvT2[a e n i] - FoT2[e a i n]"),
    "FTq": ("c b i j", "+ FoT2[c b j i] - FoT2[c b i j] + FvT2[b c i j]"),
    "FTr": ("a b i n", "+ FoT2[a b i n] - FoT2[a b n i] - FvT2[a b n i]"),
    "FTs": ("a b i n", "+ FvT2[a b i n] - FvT2[b a i n] - FoT2[b a i n]"),
    "FTt": ("b a k n", "+ FvT2[b a k n] + FoT2[b a k n] - FvT2[a b k n]"),
    "FTu": ("a c i n", "+ FoT2[a c i n] + FvT2[c a n i] - FvT2[a c n i]"),
    "FTv": ("a c n i", "+ FoT2[a c n i] - FoT2[a c i n] + FvT2[a c n i]"),
    "FTX": ("a i", "+ FTXvo1[a i] + FTXvo2[a i]"),
}
ARRAYS = dict({"Yvooo": O3, "Yvvvo": V3, "Xvooo": O3, "Xvvvo": V3, "T2": D2, "Foo": "no no", "Fvv": "nv nv"},
              **SCRATCH, **{c: SCRATCH["FTXvo1" if c == "FTX" else "FvT2"] for c in COMBOS})
SIZES = {"no": "No", "nv": "Nv"}
ARGS = ["double* Yvooo", "double* Yvvvo", "const double* Xvooo", "const double* Xvvvo", "const double* T2",
        "const double* Foo", "const double* Fvv", "int No", "int Nv"]


def fill(out, total, value="+ s[]"):
    """An intermediate set from its sum s (under a final factor)."""
    array, idx = out.split("[")
    return NestBlock(idx.rstrip("]"), ["s = %s" % total, "%s = %s" % (out, value)])


DRESSED = [
    fill("FvT2[a b i j]", "+ Fvv[a e] T2[e b i j] | e", "+ 1/4 s[]"),
    fill("FoT2[a b i j]", "+ Foo[i m] T2[a b m j] | m", "- 1/4 s[]"),
    NestBlock("a m i j", ["s = + Fvv[a e] Xvooo[e m i j] | e",
                          "t = + Foo[i n] Xvooo[a m n j] + Foo[j n] Xvooo[a m i n] | n",
                          "u = + s[] - t[]", "FXvooo[a m i j] = + 1/4 u[]"]),
    NestBlock("a b c i", ["s = + Fvv[a e] Xvvvo[e b c i] + Fvv[b e] Xvvvo[a e c i] | e",
                          "t = + Foo[i m] Xvvvo[a b c m] | m",
                          "u = + s[] - t[]", "FXvvvo[a b c i] = + 1/4 u[]"]),
]

# The vovo, oooo and vooo products (rings), then the vvvo and vvvv ones (ladders).
RINGS = [
    fill("TFTvovo1[a i b j]", "+ T2[b e j m] FTe[e a m i] | e m"),
    fill("TFTvovo2[a i b j]", "+ T2[b e j m] FTf[e a m i] | e m"),
    fill("TTvovo[a i b j]", "+ T2[b e j m] T2[a e i m] | e m"),
    fill("TToooo[i j k l]", "+ T2[e f i j] T2[e f k l] | f e"),
    fill("TFToooo[i j k l]", "+ T2[e f k l] FTg[e f i j] | f e"),
    fill("TXvooo1[a i j k]", "+ T2[a e j n] Xvooo[e i n k] | e n"),
    fill("TFXvooo1[a i j k]", "+ T2[a e j n] FXvooo[e i n k] | e n"),
    fill("TXvooo2[a i j k]", "+ T2[e f j k] Xvvvo[e f a i] | f e"),
    fill("TFXvooo2[a i j k]", "+ T2[e f j k] FXvvvo[e f a i] | f e"),
    fill("TXvvvo1[a b c i]", "+ T2[b e i m] Xvvvo[a e c m] | e m"),
    fill("TFXvvvo1[a b c i]", "+ T2[b e i m] FXvvvo[a e c m] | e m"),
    fill("TXvvvo2[a b c i]", "+ T2[a b m n] Xvooo[c i m n] | n m"),
    fill("TFXvvvo2[a b c i]", "+ T2[a b m n] FXvooo[c i m n] | n m"),
    fill("TTvvvv[a b c d]", "+ T2[a b m n] T2[c d m n] | n m"),
    fill("TFTvvvv[a b c d]", "+ T2[c d m n] FTh[a b m n] | n m"),
]

TRACES = [
    fill("TFXvo1[a i]", "+ T2[e a m n] FXvooo[e i m n] | n m e"),
    fill("FTXvo1[a i]", "+ Foo[m n] TXvooo2[a m i n] | n m", "- 1/4 s[]"),
    fill("FTXvo2[a i]", "+ Fvv[e f] TXvvvo1[e f a i] | f e", "+ 1/2 s[]"),
    fill("TXvo2[a i]", "+ T2[e f i m] Xvvvo[e f a m] | m f e"),
    fill("TXvo1[a i]", "+ T2[e a m n] Xvooo[e i m n] | n m e"),
    fill("TFToo[i j]", "+ 2 T2[e f j n] FvT2[e f i n] + T2[e f n j] FoT2[e f n i] | n f e"),
    fill("TFTvv[a b]", "+ 2 T2[b e m n] FoT2[a e m n] + T2[e b m n] FvT2[e a m n] | n m e"),
    fill("TTvv[a b]", "+ T2[b e m n] T2[a e m n] | n m e"),
]

# Passes 1 and 2: Yvooo on i <= j, each element then taken from (a,m,j,i).
VOOO = NestBlock("a m i j", [
    "s = 0",
    "w1 = + TFToo[n m] Xvooo[a n i j] | n",
    "s: + w1[]",
    "w2 = + FXvooo[a n i j] TTvovo[e n e m] - 2 Xvooo[e n i j] TFTvovo1[a n e m]"
    " - 2 FXvooo[e n i j] TTvovo[a n e m] | e n",
    "s: + w2[]",
    "p1 = + TXvooo1[e n m j] FTp[e a n i] + TFXvooo1[e n m j] T2[e a n i] | e n",
    "p2 = + TXvooo1[e n m i] FTp[e a n j] + TFXvooo1[e n m i] T2[e a n j] | e n",
    "w3 = + p1[] - p2[]",
    "s: + 2 w3[]",
    "w4 = 0",
    ("k n", ["q = + TFToooo[n i m k] Xvooo[a n j k] + TFToooo[n j m k] Xvooo[a n k i]",
             "w4: + TToooo[n i m k] FXvooo[a n j k] + TToooo[n j m k] FXvooo[a n k i] + 2 q[]"]),
    "s: + w4[]",
    "w5 = + TXvo2[b m] FTr[a b j i] + T2[b a i j] FTX[b m] | b",
    "s: + w5[]",
    "w6 = + TXvvvo1[a b c m] FTq[c b i j] + TFTvovo2[c i b m] Xvvvo[b a c j] - TFTvovo2[c j b m] Xvvvo[b a c i]"
    " + TTvovo[c j b m] FXvvvo[a b c i] - TTvovo[c i b m] FXvvvo[a b c j] - TFXvvvo1[a b c m] T2[c b i j] | c b",
    "s: + 2 w6[]",
    "w7 = + T2[b a n i] TFXvooo2[b j m n] + T2[b a j n] TFXvooo2[b i m n] + TXvooo2[b j m n] FTr[a b i n]"
    " + TXvooo2[b i m n] FTr[a b n j] | b n",
    "s: + w7[]",
    "Yvooo[a m i j] += s[]",
    "Yvooo[a m j i] -= s[]",
], order="j i<=j m a")

# Passes 3 and 4: Yvvvo on a <= b, each element then taken from (b,a,e,i).
VVVO = NestBlock("a b e i", [
    "s = 0",
    "w1 = + TXvo1[e n] FTs[a b i n] + T2[b a n i] TFXvo1[e n] | n",
    "s: + w1[]",
    "w2 = + TFTvovo1[b n e k] Xvooo[a n i k] - TFTvovo1[a n e k] Xvooo[b n i k] + TXvooo1[e n k i] FTt[b a k n]"
    " + TTvovo[b n e k] FXvooo[a n i k] - TTvovo[a n e k] FXvooo[b n i k] - TFXvooo1[e n k i] T2[b a n k] | k n",
    "s: + 2 w2[]",
    "w3 = + TXvvvo2[e c b n] FTu[a c i n] + TXvvvo2[e c a n] FTu[c b i n] - TFXvvvo2[e c b n] T2[a c n i]"
    " - TFXvvvo2[e c a n] T2[c b n i] | c n",
    "s: + w3[]",
    "w4 = + TTvv[c e] FXvvvo[a b c i] + TFTvv[c e] Xvvvo[a b c i] | c",
    "s: + w4[]",
    "w5 = + TFXvvvo1[a e c n] T2[c b n i] - TFXvvvo1[b e c n] T2[c a n i] + TXvvvo1[b e c n] FTv[a c n i]"
    " + TXvvvo1[a e c n] FTr[b c i n] - FXvvvo[a b c n] TTvovo[c i e n] - Xvvvo[a b c n] TFTvovo2[c i e n] | c n",
    "s: + 2 w5[]",
    "w6 = + TFTvvvv[b c e d] Xvvvo[a d c i] - TFTvvvv[a c e d] Xvvvo[b d c i] + TTvvvv[c a e d] FXvvvo[b d c i]"
    " - TTvvvv[c b e d] FXvvvo[a d c i] | d c",
    "s: + w6[]",
    "Yvvvo[a b e i] += s[]",
    "Yvvvo[b a e i] -= s[]",
], order="i e b a<=b")

ROUTINES = [
    Routine("sci_F33TA", "G[F3 T3(X)] added, through the Fock-dressed doubles and their rings and ladders",
            None, SPACES, ARRAYS, SIZES, ARGS, None, combos=COMBOS, scratch=list(SCRATCH),
            parts=[("dressed_doubles", DRESSED), ("rings", RINGS[:9]), ("ladders", RINGS[9:]), ("traces", TRACES),
                   ("vooo_pass", [VOOO]), ("vvvo_pass", [VVVO])]),
]


def files():
    cpp = banner(FAMILY, "The Fock coupling of the triples intermediates; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/triples_fock_coupling.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
