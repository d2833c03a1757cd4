"""The unrestricted doubles projection of H T1 T2 (uci_H2T12): the aa, bb
and ab blocks of what sci_H2T12 adds for the spin-orbital arrays assembled
from the blocks, in the same three passes (Fvo, Rvvvo, Rvooo), each forming
the spin blocks of its intermediates first. Same-spin blocks take the
spin-orbital formulas with the blocks of their spin plus one mixed ring
each; the alpha-beta block has no permutation operators, every alpha-beta
pair being stored once. Intermediates (four letters: the spins of the four
indices):
  W2 vovo blocks: aaaa, bbbb from the same-spin Rvvvo with T1 of that spin;
    aabb(a,k,b,i) = sum_f T1b(f,i) Rvvvoba(f,a,b,k), bbaa(b,k,a,i) = sum_e
    T1a(e,i) Rvvvoab(e,b,a,k), abab(a,k,c,i) = -sum_f Rvvvoab(a,f,c,k) T1b(f,i),
    baba(b,k,d,i) = -sum_e Rvvvoba(b,e,d,k) T1a(e,i);
  W2 vooo blocks: aaaa, bbbb as spin-orbital; abab(a,k,i,j) = 2 sum_ef
    T2ab(e,f,i,j) Rvvvoab(e,f,a,k), baba(b,k,j,i) = 2 sum_ef T2ab(e,f,i,j) Rvvvoba(f,e,b,k);
  W3 vooo blocks: the halves a, b (the same-spin block is W3a(p,k,q,r) -
    W3a(p,k,r,q)) and abab, baba, each with its same-spin and mixed rings;
  W4 oooo blocks: aaaa, bbbb; abab(i,j,k,l) = -sum_d T1b(d,j) Rvoooba(d,i,l,k),
    baba(i,j,k,l) = -sum_c T1a(c,j) Rvoooab(c,i,l,k);
  and the one-index traces Wvo, Wvv, Woo of each spin.
Mixed blocks hold plain integrals, electron 1 on the first and third index.
Lower-case letters run over the alpha orbitals, capitals over the beta.
Scratch: one arena block of the vovo, vooo, oooo, vv, oo and vo regions of
both spins and the mixed blocks, of order No^2 Nv^2. From the term tables
below (see term_table for the notation).

Tests: tests/correlation/amplitude_terms/singles_doubles_products_test.cpp
(the spin blocks of sci_H2T12 on arrays assembled from random blocks).
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "unrestricted_singles_doubles_products"
CPP = "src/correlation/amplitude_terms/gen/unrestricted_singles_doubles_products.cpp"

SPACES = dict({l: "va" for l in "abcdef"}, **{l: "oa" for l in "ijklmn"}, **{l: "vb" for l in "ABCDEF"},
              **{l: "ob" for l in "IJKLMN"})
ARRAYS = {"Y2aa": "va va oa oa", "Y2bb": "vb vb ob ob", "Y2ab": "va vb oa ob", "T1a": "va oa", "T1b": "vb ob",
          "T2aa": "va va oa oa", "T2bb": "vb vb ob ob", "T2ab": "va vb oa ob", "Fvoa": "va oa", "Fvob": "vb ob",
          "Rvoooaa": "va oa oa oa", "Rvooobb": "vb ob ob ob", "Rvoooab": "va ob oa ob", "Rvoooba": "vb oa ob oa",
          "Rvvvoaa": "va va va oa", "Rvvvobb": "vb vb vb ob", "Rvvvoab": "va vb va ob", "Rvvvoba": "vb va vb oa",
          "x": "",
          "W2aaaa": "va oa va oa", "W2bbbb": "vb ob vb ob", "W2aabb": "va oa vb ob", "W2bbaa": "vb ob va oa",
          "W2abab": "va ob va ob", "W2baba": "vb oa vb oa", "W3a": "va oa oa oa", "W3b": "vb ob ob ob",
          "W3abab": "va ob oa ob", "W3baba": "vb oa ob oa", "W4aaaa": "oa oa oa oa", "W4bbbb": "ob ob ob ob",
          "W4abab": "oa ob oa ob", "W4baba": "ob oa ob oa", "Wvva": "va va", "Wvvb": "vb vb", "Wooa": "oa oa",
          "Woob": "ob ob", "Wvoa": "va oa", "Wvob": "vb ob",
          "W3ta": "va oa oa oa", "W3tb": "vb ob ob ob", "W4ta": "oa oa oa oa", "W4tb": "ob ob ob ob",
          "W4m": "oa ob oa ob"}
SIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
ARGS = ["double* Y2aa", "double* Y2bb", "double* Y2ab"] + \
    ["const double* %s" % a for a in ("T1a T1b T2aa T2bb T2ab Fvoa Fvob Rvoooaa Rvooobb Rvoooab Rvoooba Rvvvoaa "
                                      "Rvvvobb Rvvvoab Rvvvoba").split()] + \
    ["double x", "int Noa", "int Nob", "int Nva", "int Nvb"]
SCRATCH = ["W2aaaa", "W2bbbb", "W2aabb", "W2bbaa", "W2abab", "W2baba", "W3a", "W3b", "W3abab", "W3baba", "W4aaaa",
           "W4bbbb", "W4abab", "W4baba", "Wvva", "Wvvb", "Wooa", "Woob", "Wvoa", "Wvob"]
COMBOS = {"W3ta": ("a k i j", "+ W3a[a k i j] - W3a[a k j i]"), "W3tb": ("A K I J", "+ W3b[A K I J] - W3b[A K J I]"),
          "W4ta": ("i j k l", "+ W4aaaa[i j k l] - W4aaaa[j i k l]"),
          "W4tb": ("I J K L", "+ W4bbbb[I J K L] - W4bbbb[J I K L]"),
          "W4m": ("i J k L", "+ W4abab[i J k L] + W4baba[J i L k]")}

# The arrays and letters of a same-spin block: its own spin, the other
# spin's letters of the mixed ring, and the alpha-beta amplitudes seen from
# it (tx(a,d,i,k): a, i of this spin, d, k of the other).
ALPHA = dict(a="a", b="b", c="c", i="i", j="j", k="k", l="l", d2="D", k2="K", T1="T1a", T2="T2aa", Y2="Y2aa",
             Wvo="Wvoa", Wvv="Wvva", Woo="Wooa", W2="W2aaaa", WX="W2bbaa", W3="W3a", W3t="W3ta", W4t="W4ta",
             tx="T2ab[{a} {d2} {i} {k2}]")
BETA = dict(a="A", b="B", c="C", i="I", j="J", k="K", l="L", d2="d", k2="k", T1="T1b", T2="T2bb", Y2="Y2bb",
            Wvo="Wvob", Wvv="Wvvb", Woo="Woob", W2="W2bbbb", WX="W2aabb", W3="W3b", W3t="W3tb", W4t="W4tb",
            tx="T2ab[{d2} {a} {k2} {i}]")


def lines(side, texts):
    return [(t[0], lines(side, t[1])) if isinstance(t, tuple) else t.format(**side) for t in texts]


def element(side):
    return "{a} {b} {i} {j}".format(**side)


PP = "pp = + {T1}[{a} {i}] {Wvo}[{b} {j}] - {T1}[{a} {j}] {Wvo}[{b} {i}] - {T1}[{b} {i}] {Wvo}[{a} {j}]" \
     " + {T1}[{b} {j}] {Wvo}[{a} {i}]"


def pass1(side):
    return NestBlock(element(side), lines(side, [
        PP, "r = + tau[] {T2}[{a} {b} {i} {j}] + pp[]",
        "r: - {Woo}[{k} {i}] {T2}[{a} {b} {k} {j}] - {T2}[{a} {b} {i} {k}] {Woo}[{k} {j}] | {k}",
        "r: - {Wvv}[{c} {a}] {T2}[{c} {b} {i} {j}] - {T2}[{a} {c} {i} {j}] {Wvv}[{c} {b}] | {c}",
        "{Y2}[{a} {b} {i} {j}] += x[] r[]"]), outer=["tau"])


def cross(side, a, b, i, j, name):
    tx = side["tx"].format(a=a, i=i, d2=side["d2"], k2=side["k2"])
    return "%s = + %s %s[%s %s %s %s] | %s %s" % (name, tx, side["WX"], side["d2"], side["k2"], b, j, side["k2"],
                                                 side["d2"])


def pass2(side):
    a, b, i, j = side["a"], side["b"], side["i"], side["j"]
    return NestBlock(element(side), lines(side, [
        PP, "r = + 1/2 pp[]",
        "r: + {T2}[{a} {c} {i} {j}] {Wvv}[{c} {b}] + {Wvv}[{c} {a}] {T2}[{c} {b} {i} {j}] | {c}",
        "r: + {T2}[{a} {c} {i} {k}] {W2}[{c} {k} {b} {j}] + {W2}[{c} {k} {a} {i}] {T2}[{c} {b} {k} {j}]"
        " + {T2}[{a} {c} {k} {j}] {W2}[{c} {k} {b} {i}] + {T2}[{c} {b} {i} {k}] {W2}[{c} {k} {a} {j}] | {k} {c}",
        "u = + {T1}[{a} {k}] {W3}[{b} {k} {i} {j}] - {T1}[{b} {k}] {W3}[{a} {k} {i} {j}] | {k}",
        "r: + 1/2 u[]"]) + [
        cross(side, a, b, i, j, "c1"), cross(side, a, b, j, i, "c2"), cross(side, b, a, i, j, "c3"),
        cross(side, b, a, j, i, "c4"), "r: + c1[] - c2[] - c3[] + c4[]"] + lines(side, [
            "{Y2}[{a} {b} {i} {j}] += x[] r[]"]))


def pass3(side):
    return NestBlock(element(side), lines(side, [
        PP, "r = + 1/2 pp[]",
        "r: + {T2}[{a} {b} {i} {k}] {Woo}[{k} {j}] + {Woo}[{k} {i}] {T2}[{a} {b} {k} {j}] | {k}",
        "r: - {T1}[{a} {k}] {W3t}[{b} {k} {j} {i}] - {T1}[{b} {k}] {W3t}[{a} {k} {i} {j}] | {k}",
        "u = + {T2}[{a} {b} {k} {l}] {W4t}[{i} {j} {k} {l}] | {l} {k}",
        "v = + r[] + 1/2 u[]", "{Y2}[{a} {b} {i} {j}] -= x[] v[]"]))


def fock_dress(s):
    return [NestBlock("{k} {i}".format(**s), lines(s, ["s = + Fvo{sp}[{c} {k}] {T1}[{c} {i}] | {c}",
                                                       "{Woo}[{k} {i}] = s[]"])),
            NestBlock("{c} {a}".format(**s), lines(s, ["s = + Fvo{sp}[{c} {k}] {T1}[{a} {k}] | {k}",
                                                       "{Wvv}[{c} {a}] = s[]"]))]


def same_vooo2(s):
    return NestBlock("{a} {k} {i} {j}".format(**s), lines(s, [
        "s = + {T2}[{e} {f} {i} {j}] Rvvvo{sp}{sp}[{e} {f} {a} {k}] | {f} {e}",
        "{W3}[{a} {k} {i} {j}] = s[]"]))


ALPHA.update(sp="a", e="e", f="f")
BETA.update(sp="b", e="E", f="F")

FOCK = [
    "double tau = 0;",
    NestBlock("c k", ["tau: + Fvoa[c k] T1a[c k]"], outer=["tau"]),
    NestBlock("D K", ["tau: + Fvob[D K] T1b[D K]"], outer=["tau"]),
    NestBlock("a i", ["s = + T2aa[c a k i] Fvoa[c k] | k c", "s: + T2ab[a D i K] Fvob[D K] | K D", "Wvoa[a i] = s[]"]),
    NestBlock("B J", ["s = + T2bb[D B K J] Fvob[D K] | K D", "s: + T2ab[c B k J] Fvoa[c k] | k c", "Wvob[B J] = s[]"]),
    *fock_dress(ALPHA), *fock_dress(BETA),
    pass1(ALPHA), pass1(BETA),
    NestBlock("a B i J", ["r = + tau[] T2ab[a B i J] + T1a[a i] Wvob[B J] + Wvoa[a i] T1b[B J]",
                          "r: - Wooa[k i] T2ab[a B k J] | k", "r: - Woob[K J] T2ab[a B i K] | K",
                          "r: - Wvva[c a] T2ab[c B i J] | c", "r: - Wvvb[D B] T2ab[a D i J] | D",
                          "Y2ab[a B i J] += x[] r[]"], outer=["tau"]),
]

VVVO_INTERMEDIATES = [
    NestBlock("a k c i", ["s = + T1a[e i] Rvvvoaa[e a c k] | e", "W2aaaa[a k c i] = s[]"]),
    NestBlock("A K C I", ["s = + T1b[E I] Rvvvobb[E A C K] | E", "W2bbbb[A K C I] = s[]"]),
    NestBlock("a k C I", ["s = + T1b[E I] Rvvvoba[E a C k] | E", "W2aabb[a k C I] = s[]"]),
    NestBlock("A K c i", ["s = + T1a[e i] Rvvvoab[e A c K] | e", "W2bbaa[A K c i] = s[]"]),
    NestBlock("a K c I", ["s = - T1b[F I] Rvvvoab[a F c K] | F", "W2abab[a K c I] = s[]"]),
    NestBlock("B k D i", ["s = - T1a[e i] Rvvvoba[B e D k] | e", "W2baba[B k D i] = s[]"]),
    NestBlock("c a", ["s = - W2aaaa[c k a k] | k", "s: - W2abab[c K a K] | K", "Wvva[c a] = s[]"]),
    NestBlock("C A", ["s = - W2bbbb[C K A K] | K", "s: - W2baba[C k A k] | k", "Wvvb[C A] = s[]"]),
    same_vooo2(ALPHA), same_vooo2(BETA),
    NestBlock("i J", [("K a", ["s = + T2ab[e F i J] Rvvvoab[e F a K] | F e", "W3abab[a K i J] = 2 s[]"]),
                      ("k B", ["t = + T2ab[e F i J] Rvvvoba[F e B k] | F e", "W3baba[B k J i] = 2 t[]"])]),
    NestBlock("a i", ["s = + W3a[a k i k] | k", "s: + W3abab[a K i K] | K", "Wvoa[a i] = s[]"]),
    NestBlock("B J", ["s = + W3b[B K J K] | K", "s: + W3baba[B k J k] | k", "Wvob[B J] = s[]"]),
]

VVVO = [
    pass2(ALPHA), pass2(BETA),
    NestBlock("a B i J", ["p = + T1a[a i] Wvob[B J] + Wvoa[a i] T1b[B J]", "r = + 1/2 p[]",
                          "r: + Wvva[c a] T2ab[c B i J] | c", "r: + Wvvb[D B] T2ab[a D i J] | D",
                          "r: + T2aa[a c i k] W2aabb[c k B J] + W2aaaa[c k a i] T2ab[c B k J] | k c",
                          "r: + T2ab[a D k J] W2baba[D k B i] | k D",
                          "r: + T2ab[a D i K] W2bbbb[D K B J] + W2bbaa[D K a i] T2bb[D B K J] | K D",
                          "r: + T2ab[c B i K] W2abab[c K a J] | K c",
                          "r: - 1/2 T1a[a k] W3baba[B k J i] | k", "r: - 1/2 T1b[B K] W3abab[a K i J] | K",
                          "Y2ab[a B i J] += x[] r[]"]),
]

VOOO_INTERMEDIATES = [
    NestBlock("a k i j", ["s = + T2aa[c a m j] Rvoooaa[c i m k] | m c", "s: + T2ab[a D j M] Rvoooba[D i M k] | M D",
                          "W3a[a k i j] = s[]"]),
    NestBlock("B K I J", ["s = + T2bb[D B M J] Rvooobb[D I M K] | M D", "s: + T2ab[c B m J] Rvoooab[c I m K] | m c",
                          "W3b[B K I J] = s[]"]),
    NestBlock("a K i J", ["s = + T2ab[a D m J] Rvoooba[D i K m] | m D", "s: + T2aa[a c m i] Rvoooab[c J m K] | m c",
                          "s: + T2ab[a D i M] Rvooobb[D J K M] | M D", "W3abab[a K i J] = s[]"]),
    NestBlock("B k I j", ["s = + T2ab[c B j M] Rvoooab[c I k M] | M c", "s: + T2bb[D B I M] Rvoooba[D j M k] | M D",
                          "s: + T2ab[c B m I] Rvoooaa[c j k m] | m c", "W3baba[B k I j] = s[]"]),
    NestBlock("a i", ["s t = 0", "s: + T2aa[c a l k] Rvoooaa[c i l k] | k l c",
                      "t: + T2ab[a D l K] Rvoooba[D i K l] | K l D", "Wvoa[a i] = + s[] + 2 t[]"]),
    NestBlock("B I", ["s t = 0", "s: + T2bb[D B L K] Rvooobb[D I L K] | K L D",
                      "t: + T2ab[c B k L] Rvoooab[c I k L] | L k c", "Wvob[B I] = + s[] + 2 t[]"]),
    NestBlock("i j k l", ["s = + T1a[e j] Rvoooaa[e i k l] | e", "W4aaaa[i j k l] = s[]"]),
    NestBlock("I J K L", ["s = + T1b[E J] Rvooobb[E I K L] | E", "W4bbbb[I J K L] = s[]"]),
    NestBlock("i J k L", ["s = - T1b[D J] Rvoooba[D i L k] | D", "W4abab[i J k L] = s[]"]),
    NestBlock("I j K l", ["s = - T1a[c j] Rvoooab[c I l K] | c", "W4baba[I j K l] = s[]"]),
    NestBlock("k i", ["s = + T1a[c l] Rvoooaa[c i l k] | l c", "s: + T1b[D L] Rvoooba[D i L k] | L D",
                      "Wooa[k i] = s[]"]),
    NestBlock("K I", ["s = + T1b[D L] Rvooobb[D I L K] | L D", "s: + T1a[c l] Rvoooab[c I l K] | l c",
                      "Woob[K I] = s[]"]),
]

VOOO = [
    pass3(ALPHA), pass3(BETA),
    NestBlock("a B i J", ["p = + T1a[a i] Wvob[B J] + Wvoa[a i] T1b[B J]", "r = + 1/2 p[]",
                          "r: + Wooa[k i] T2ab[a B k J] | k", "r: + Woob[K J] T2ab[a B i K] | K",
                          "r: - T1a[a k] W3baba[B k J i] | k", "r: - T1b[B K] W3abab[a K i J] | K",
                          "r: + T2ab[a B k L] W4m[i J k L] | L k", "Y2ab[a B i J] -= x[] r[]"]),
]

ROUTINES = [
    Routine("uci_H2T12", "the unrestricted doubles projection of H T1 T2", None, SPACES, ARRAYS, SIZES, ARGS, None,
            combos=COMBOS, scratch=SCRATCH, scalars=["x"],
            parts=[("fock", FOCK), ("vvvo_intermediates", VVVO_INTERMEDIATES), ("vvvo", VVVO),
                   ("vooo_intermediates", VOOO_INTERMEDIATES), ("vooo", VOOO)], inline_parts=True),
]


def files():
    cpp = banner(FAMILY, "The unrestricted doubles projection of H T1 T2; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
