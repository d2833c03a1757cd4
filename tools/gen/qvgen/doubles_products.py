"""The quadratic doubles term K(X2, Y2; V2), summation over repeated indices.
  sci_H2T22 from the intermediates
    Woooo(k,l,i,j) = 1/2 V2(c,d,k,l) X2(c,d,i,j)
    Wvovo(e,m,b,j) = 1/2 V2(e,f,m,n) X2(b,f,j,n)
    Ioo(m,i) = Wvovo(c,m,c,i), Ivv(e,a) = Wvovo(e,k,a,k), Exv = 1/2 Ioo(i,i)
  adds x times
    Exv Y2(a,b,i,j) - Ivv(e,a) Y2(e,b,i,j) - Ivv(e,b) Y2(a,e,i,j)
    - Ioo(m,i) Y2(a,b,m,j) - Ioo(m,j) Y2(a,b,i,m)
    + Y2(a,e,i,m) Wvovo(e,m,b,j) + Y2(e,b,i,m) Wvovo(e,m,a,j)
    + Y2(a,e,m,j) Wvovo(e,m,b,i) + Y2(e,b,m,j) Wvovo(e,m,a,i)
    + 1/2 Y2(a,b,k,l) Woooo(k,l,i,j)
  to every element: no antisymmetry is imposed, so it holds for any inputs.
  rci_H2T22 is the closed-shell alpha-beta block of it, with the spin sums
  done: a Coulomb-exchange ring Wvovo and an exchange-only ring Uvovo.
  uci_H2T22 gives the three spin blocks of sci_H2T22 on the spin-orbital
  arrays the blocks stand for, without forming them (lower-case letters
  over the alpha orbitals, capitals over the beta; the same-spin blocks add
  the mixed ring of the other spin after the ladder, the extra term ex).
Scratch from the arena: No^4 + No^2 Nv^2 + No^2 + Nv^2 (sci), one more
No^2 Nv^2 (rci). From the term tables below (see term_table for the
notation); the form by matrix products (rci_H2T22_mm) is written by hand in
doubles_products.cpp.

Tests: tests/correlation/amplitude_terms/doubles_products_test.cpp.
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "doubles_products"
CPP = "src/correlation/amplitude_terms/gen/doubles_products.cpp"

SPACES = dict({l: "nv" for l in "abcdef"}, **{l: "no" for l in "ijklmn"})
D2 = "nv nv no no"
ARRAYS = {"R2": D2, "X2": D2, "Y2": D2, "V2": D2, "x": "", "X2t": D2, "Y2t": D2, "Woooo": "no no no no",
          "Wvovo": "nv no nv no", "Uvovo": "nv no nv no", "Ioo": "no no", "Ivv": "nv nv"}
SIZES = {"no": "No", "nv": "Nv"}
ARGS = ["double* R2", "const double* X2", "const double* Y2", "const double* V2", "double x", "int No", "int Nv"]
COMBOS = {"X2t": ("a b i j", "+ 2 X2[a b i j] - X2[b a i j]"), "Y2t": ("a b i j", "+ 2 Y2[a b i j] - Y2[b a i j]")}

# A same-spin block of sci_H2T22 (and of uci_H2T22, whose ex is the mixed
# ring; sci_H2T22 adds a zero there, as its kernel did).
SO = dict(a="a", b="b", i="i", j="j", e="e", m="m", k="k", l="l", Y="Y2", W="Wvovo", L="Woooo", Ioo="Ioo",
          Ivv="Ivv", R="R2")


def same_spin(s, extra):
    f = lambda t: t.format(**s)  # noqa: E731
    return NestBlock(f("{a} {b} {i} {j}"), [
        f("s = + Exv[] {Y}[{a} {b} {i} {j}]"),
        f("s: - {Ivv}[{e} {a}] {Y}[{e} {b} {i} {j}] - {Ivv}[{e} {b}] {Y}[{a} {e} {i} {j}] | {e}"),
        f("s: - {Ioo}[{m} {i}] {Y}[{a} {b} {m} {j}] - {Ioo}[{m} {j}] {Y}[{a} {b} {i} {m}] | {m}"),
        f("s: + {Y}[{a} {e} {i} {m}] {W}[{e} {m} {b} {j}] + {Y}[{e} {b} {i} {m}] {W}[{e} {m} {a} {j}]"
          " + {Y}[{a} {e} {m} {j}] {W}[{e} {m} {b} {i}] + {Y}[{e} {b} {m} {j}] {W}[{e} {m} {a} {i}] | {m} {e}"),
        f("ladder = + {Y}[{a} {b} {k} {l}] {L}[{k} {l} {i} {j}] | {l} {k}"),
        extra, "s: + 1/2 ladder[] + ex[]", f("{R}[{a} {b} {i} {j}] += x[] s[]")], outer=["Exv"])


SCI = [
    NestBlock("k l i j", ["s = + V2[c d k l] X2[c d i j] | d c", "Woooo[k l i j] = 1/2 s[]"]),
    "for (Index k = 0; k < no * no * nv * nv; ++k) Wvovo[k] = 0;",
    NestBlock("e m b j", ["s = + V2[e f m n] X2[b f j n] | n f", "Wvovo[e m b j] += 1/2 s[]"]),
    NestBlock("m i", ["s = + Wvovo[c m c i] | c", "Ioo[m i] = s[]"]),
    NestBlock("e a", ["s = + Wvovo[e k a k] | k", "Ivv[e a] = s[]"]),
    "double Exv = 0;",
    NestBlock("i", ["Exv: + Ioo[i i]"], outer=["Exv"]),
    "Exv /= 2;",
    same_spin(SO, "ex = [0.0]"),
]

RCI = [
    NestBlock("k l i j", ["s = + V2[c d k l] X2[c d i j] | d c", "Woooo[k l i j] = s[]"]),
    NestBlock("e m b j", ["s u = 0", ("n f", ["s: + X2t[f b n j] V2[e f m n] - X2[f b n j] V2[f e m n]",
                                             "u: + X2[f b j n] V2[f e m n]"]),
                          "Wvovo[e m b j] = 1/2 s[]", "Uvovo[e m b j] = 1/2 u[]"]),
    NestBlock("m i", ["s = + Wvovo[c m c i] + 2 Uvovo[c m c i] | c", "Ioo[m i] = s[]"]),
    NestBlock("e a", ["s = + Wvovo[e k a k] + 2 Uvovo[e k a k] | k", "Ivv[e a] = s[]"]),
    "double Exv = 0;",
    NestBlock("i", ["Exv: + Ioo[i i]"], outer=["Exv"]),
    NestBlock("a b i j", ["s = + Exv[] Y2[a b i j]", "s: - Ivv[e a] Y2[e b i j] - Ivv[e b] Y2[a e i j] | e",
                          "s: - Ioo[m i] Y2[a b m j] - Ioo[m j] Y2[a b i m] | m", "R2[a b i j] += x[] s[]"],
              outer=["Exv"]),
    NestBlock("a b i j", ["s = + Wvovo[e m a i] Y2t[e b m j] + Wvovo[e m b j] Y2t[a e i m] + Uvovo[e m a i] Y2[e b m j]"
                          " + Uvovo[e m a j] Y2[e b i m] + Uvovo[e m b i] Y2[a e m j] + Uvovo[e m b j] Y2[a e i m]"
                          " | m e", "s: + Y2[a b k l] Woooo[k l i j] | l k", "R2[a b i j] += x[] s[]"]),
]

USPACES = dict(SPACES, **{l: "vb" for l in "ABCDEF"}, **{l: "ob" for l in "IJKLMN"})
USPACES.update({l: "va" for l in "abcdef"}, **{l: "oa" for l in "ijklmn"})
UARRAYS = {"R2aa": "va va oa oa", "R2bb": "vb vb ob ob", "R2ab": "va vb oa ob", "x": ""}
for n in ("X2", "Y2", "V2"):
    UARRAYS.update({n + "aa": "va va oa oa", n + "bb": "vb vb ob ob", n + "ab": "va vb oa ob"})
UARRAYS.update(Loa="oa oa oa oa", Lob="ob ob ob ob", Lab="oa ob oa ob", Waaaa="va oa va oa", Wbbbb="vb ob vb ob",
               Waabb="va oa vb ob", Wbbaa="vb ob va oa", Wabab="va ob va ob", Wbaba="vb oa vb oa", Iooa="oa oa",
               Ioob="ob ob", Ivva="va va", Ivvb="vb vb")
USIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
UARGS = ["double* R2aa", "double* R2bb", "double* R2ab", "const double* X2aa", "const double* X2bb",
         "const double* X2ab", "double x", "const double* Y2aa", "const double* Y2bb", "const double* Y2ab",
         "const double* V2aa", "const double* V2bb", "const double* V2ab", "int Noa", "int Nob", "int Nva", "int Nvb"]
USCRATCH = ["Loa", "Lob", "Lab", "Waaaa", "Wbbbb", "Waabb", "Wbbaa", "Wabab", "Wbaba", "Iooa", "Ioob", "Ivva", "Ivvb"]


def ring(out, idx, text):
    return NestBlock(idx, ["s = + %s" % text, "%s[%s] += 1/2 s[]" % (out, idx)])


U_ZERO = ["for (Index k = 0; k < %s; ++k) %s[k] = 0;" % (n, w) for w, n in (
    ("Waaaa", "va * oa * va * oa"), ("Wbbbb", "vb * ob * vb * ob"), ("Waabb", "va * oa * vb * ob"),
    ("Wbbaa", "vb * ob * va * oa"), ("Wabab", "va * ob * va * ob"), ("Wbaba", "vb * oa * vb * oa"))]

# The rings add into their blocks, cleared first (in the part that writes them).
U_LADDERS = [
    NestBlock("k l i j", ["s = + V2aa[c d k l] X2aa[c d i j] | d c", "Loa[k l i j] = 1/2 s[]"]),
    NestBlock("K L I J", ["s = + V2bb[C D K L] X2bb[C D I J] | D C", "Lob[K L I J] = 1/2 s[]"]),
    NestBlock("k L i J", ["s = + V2ab[c D k L] X2ab[c D i J] | D c", "Lab[k L i J] = s[]"]),
]

U_RINGS = U_ZERO + [
    ring("Waaaa", "e m b j", "V2aa[e f m n] X2aa[b f j n] | n f"),
    ring("Waaaa", "e m b j", "V2ab[e F m N] X2ab[b F j N] | N F"),
    ring("Wbbbb", "E M B J", "V2bb[E F M N] X2bb[B F J N] | N F"),
    ring("Wbbbb", "E M B J", "V2ab[f E n M] X2ab[f B n J] | n f"),
    ring("Waabb", "e m B J", "V2aa[e f m n] X2ab[f B n J] | n f"),
    ring("Waabb", "e m B J", "V2ab[e F m N] X2bb[B F J N] | N F"),
    ring("Wbbaa", "E M b j", "V2bb[E F M N] X2ab[b F j N] | N F"),
    ring("Wbbaa", "E M b j", "V2ab[f E n M] X2aa[b f j n] | n f"),
    ring("Wabab", "e M b J", "V2ab[e F n M] X2ab[b F n J] | n F"),
    ring("Wbaba", "E m B j", "V2ab[f E m N] X2ab[f B j N] | N f"),
]

U_TRACES = [
    NestBlock("m i", ["s = + Waaaa[c m c i] | c", "s: + Wbaba[C m C i] | C", "Iooa[m i] = s[]"]),
    NestBlock("M I", ["s = + Wbbbb[C M C I] | C", "s: + Wabab[c M c I] | c", "Ioob[M I] = s[]"]),
    NestBlock("e a", ["s = + Waaaa[e k a k] | k", "s: + Wabab[e K a K] | K", "Ivva[e a] = s[]"]),
    NestBlock("E A", ["s = + Wbbbb[E K A K] | K", "s: + Wbaba[E k A k] | k", "Ivvb[E A] = s[]"]),
]

ALPHA = dict(SO, Y="Y2aa", W="Waaaa", L="Loa", Ioo="Iooa", Ivv="Ivva", R="R2aa")
BETA = dict(a="A", b="B", i="I", j="J", e="E", m="M", k="K", l="L", Y="Y2bb", W="Wbbbb", L="Lob", Ioo="Ioob",
            Ivv="Ivvb", R="R2bb")

U_SWEEPS = [
    "double Exv = 0;",
    NestBlock("i", ["Exv: + Iooa[i i]"], outer=["Exv"]),
    NestBlock("I", ["Exv: + Ioob[I I]"], outer=["Exv"]),
    "Exv /= 2;",
    same_spin(ALPHA, "ex = + Y2ab[a E i M] Wbbaa[E M b j] + Y2ab[b E j M] Wbbaa[E M a i]"
              " - Y2ab[a E j M] Wbbaa[E M b i] - Y2ab[b E i M] Wbbaa[E M a j] | M E"),
    same_spin(BETA, "ex = + Y2ab[e A m I] Waabb[e m B J] + Y2ab[e B m J] Waabb[e m A I]"
              " - Y2ab[e A m J] Waabb[e m B I] - Y2ab[e B m I] Waabb[e m A J] | m e"),
    NestBlock("a B i J", [
        "s = + Exv[] Y2ab[a B i J]", "s: - Ivva[e a] Y2ab[e B i J] | e", "s: - Ivvb[E B] Y2ab[a E i J] | E",
        "s: - Iooa[m i] Y2ab[a B m J] | m", "s: - Ioob[M J] Y2ab[a B i M] | M",
        ("m", ["s: + Y2aa[a e i m] Waabb[e m B J] + Waaaa[e m a i] Y2ab[e B m J] | e",
               "s: + Y2ab[a E m J] Wbaba[E m B i] | E"]),
        ("M", ["s: + Y2ab[a E i M] Wbbbb[E M B J] + Wbbaa[E M a i] Y2bb[E B M J] | E",
               "s: + Y2ab[e B i M] Wabab[e M a J] | e"]),
        "s: + Y2ab[a B k L] Lab[k L i J] | L k", "R2ab[a B i J] += x[] s[]"], outer=["Exv"]),
]

ROUTINES = [
    Routine("sci_H2T22", "the quadratic doubles term over spin orbitals", None, SPACES, ARRAYS, SIZES, ARGS, None,
            scratch=["Woooo", "Wvovo", "Ioo", "Ivv"], scalars=["x"], guard="no <= 0 || nv <= 0", blocks=SCI),
    Routine("rci_H2T22", "the closed-shell quadratic doubles term", None, SPACES, ARRAYS, SIZES, ARGS, None,
            combos=COMBOS, scratch=["Woooo", "Wvovo", "Uvovo", "Ioo", "Ivv"], scalars=["x"],
            guard="no <= 0 || nv <= 0", blocks=RCI),
    Routine("uci_H2T22", "the spin blocks of the quadratic doubles term", None, USPACES, UARRAYS, USIZES, UARGS,
            None, scratch=USCRATCH, scalars=["x"],
            parts=[("ladders", U_LADDERS), ("rings", U_RINGS), ("traces", U_TRACES), ("sweeps", U_SWEEPS)],
            inline_parts=True),
]


def files():
    cpp = banner(FAMILY, "The quadratic doubles term in its loop forms; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/doubles_products.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
