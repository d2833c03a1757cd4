"""The loop nests of the unrestricted CC02 products with a core block.

uci_GX_CC02_c (J x) and uci_YX_CC02_c (J^T z, its transpose step by step in
reverse order) call these routines over the views of uci_product_views.hpp: the
same-spin terms once over a spin's arrays (s.), the mixed terms over both spins
(A. alpha, B. beta), the mixed integrals I.pqrs_st = <pq|rs> and the mixed
doubles and intermediates of q. The tables fix the order of every sum (see
loop_nests for the notation). A mixed nest of one spin is written once and its
other-spin twin taken as its mirror (both, mirror: A and B, the _ab and _ba
blocks, the bounds and the index pairs of the blocks stored once exchanged).
"""
import re

from qvgen import rci_cc02_kernels, rci_cc02_products, sci_cc02_kernels, uci_cc02_densities, uci_cc02_derivatives
from qvgen.loop_nests import Nest, Raw, Routine, source

FAMILY = "uci_cc02_products"
PATH = "src/correlation/cc02/gen/uci_products_cc02.cpp"

SAME = {"i": "o", "j": "o", "k": "o", "l": "o", "a": "v", "b": "v", "d": "v", "e": "v", "m": "c", "n": "c"}
MIXED = {"m": "c", "n": "c"}


def same(n):
    return "s." + n


def mixed(n):
    if "." in n:
        return n
    return "I." + n[1:] if n[0] == "I" else "q." + n


# The spin mirror of a mixed line: alpha and beta exchanged. The mixed blocks
# named by one spin pair swap their suffix (I_vooo_ab, I_vooo_ba); those stored
# once (p, r alpha; q, s beta) swap their index pairs, as do the mixed doubles.
BOUNDS = {"oa": "ob", "ob": "oa", "va": "vb", "vb": "va"}
RENAMED = {"W21": "W22", "W22": "W21", "W25": "W26", "W26": "W25", "bW21": "bW22", "bW22": "bW21", "bW25": "bW26",
           "bW26": "bW25"}
STORED_ONCE = {"Ivvoo", "Ioooo", "Ivvvv", "Ivvcc", "tab", "xab", "zab", "bxab", "r2ab"}


def mirror_array(m):
    name, idx = m.group(1), m.group(2).split()
    if name[:2] in ("A.", "B."):
        name = ("B." if name[0] == "A" else "A.") + name[2:]
    elif name in RENAMED:
        name = RENAMED[name]
    elif name in STORED_ONCE:
        idx = [idx[1], idx[0], idx[3], idx[2]]
    elif name.endswith(("_ab", "_ba")):
        name = name[:-2] + name[-2:][::-1]
    return "%s[%s]" % (name, " ".join(idx))


def mirror_text(text):
    text = re.sub(r"(?<=:)(oa|ob|va|vb)\b", lambda m: BOUNDS[m.group(1)], text)
    return re.sub(r"([A-Za-z][\w.]*)\[([^\]]*)\]", mirror_array, text)


def mirror(n):
    return Nest(mirror_text(n.loops), [mirror_text(x) for x in n.lines], n.spaces, n.note)


def both(n):
    """A mixed nest of one spin, then the same of the other."""
    return [n, mirror(n)]


def same_routine(name, params, what, body):
    return Routine(name, params, body, head=["const Index o = s.o, v = s.v;"], spaces=SAME, prefix=same, what=what)


def mixed_routine(name, params, what, body):
    return Routine(name, params, body, head=["const Index oa = A.o, va = A.v, ob = B.o, vb = B.v;"], spaces=MIXED,
                   prefix=mixed, what=what)


GX_SAME = "const GxSide& s, Index c"
GX_MIXED = "const GxSide& A, const GxSide& B, const MixedViews& I, const GxMixed& q, Index c"
YX_SAME = "const YxSide& s, Index c"
YX_MIXED = "const YxSide& A, const YxSide& B, const MixedViews& I, const YxMixed& q, Index c"

GX_SAME_INTERMEDIATES = same_routine("uci_GX_same_spin_intermediates", GX_SAME, (
    "the same-spin parts of the changes of the Fock-like blocks dfoo, dfvv, dfvo and the rotated integrals "
    "Wvooo (minus the change of A(VOOO)), Wvvvo (the change of A(VVVO))"), [
    Nest("j i", [
        "double d = 0",
        "m : d -= xco[i m] foc[j m] + xco[j m] foc[i m]",
        "a : d += xov[a i] fvo[a j] + xov[a j] fvo[a i]",
        "m a : d -= xcv[a m] (Avooc[a i j m] + Avooc[a j i m])",
        "k a : d -= xov[a k] (Avooo[a i j k] + Avooo[a j i k])",
        "dfoo[i j] = d"]),
    Nest("b a", [
        "double d = 0",
        "m : d -= xcv[a m] fvc[b m] + xcv[b m] fvc[a m]",
        "i : d -= xov[a i] fvo[b i] + xov[b i] fvo[a i]",
        "m e : d += xcv[e m] (Avvvc[a e b m] + Avvvc[b e a m])",
        "i e : d += xov[e i] (Avvvo[a e b i] + Avvvo[b e a i])",
        "dfvv[a b] = d"]),
    Nest("i a", [
        "double d = 0",
        "m : d -= xcv[a m] foc[i m]",
        "j : d -= xov[a j] foo[j i]",
        "m : d -= xco[i m] fvc[a m]",
        "b : d += xov[b i] fvv[a b]",
        "m b : d += xcv[b m] (Avvoc[a b i m] - Avovc[b i a m])",
        "j b : d += xov[b j] (Avvoo[a b i j] - Avovo[a j b i])",
        "dfvo[a i] = d"]),
    Nest("k j i a", [
        "double w = 0",
        "m : w -= xcv[a m] Aoooc[j k i m]",
        "l : w += xov[a l] Aoooo[l i j k]",
        "m : w += xco[i m] Aoovc[j k a m] - xco[j m] Avooc[a i k m] + xco[k m] Avooc[a i j m]",
        "b : w += -xov[b i] Avvoo[a b j k] - xov[b j] Avovo[a i b k] + xov[b k] Avovo[a i b j]",
        "Wvooo[a i j k] = w"]),
    Nest("i e b a", [
        "double w = 0",
        "m : w += xcv[a m] Avovc[e i b m] - xcv[b m] Avovc[e i a m] + xcv[e m] Avvoc[a b i m]",
        "j : w += xov[a j] Avovo[b j e i] - xov[b j] Avovo[a j e i] - xov[e j] Avvoo[a b j i]",
        "m : w -= xco[i m] Avvvc[a b e m]",
        "Wvvvo[a b e i] = w"]),
    Raw("""// The <ab||cd> term as a product over contiguous (a,b,c) columns.
const Index n3 = v * v * v;
for (Index i = 0; i < o; ++i)
  for (Index d = 0; d < v; ++d) {
    const double x = s.xov(d, i);
    const double* V = s.Avvvv.a + n3 * d;
    double* W = s.Wvvvo.a + n3 * i;
    for (Index p = 0; p < n3; ++p) W[p] += V[p] * x;
  }""", "over i,d: Wvvvo[a,b,e,i] += Avvvv[a,b,e,d] xov[d,i] (over the contiguous columns a,b,e)"),
])

# W25 before its <ab|cd> term (a product over contiguous columns); W26 is its mirror.
W25_CHANGE = Nest("i:ob e:va b:vb a:va", [
    "double x = 0",
    "m : x -= A.xcv[a m] Ivvoc_ba[b e i m] + A.xcv[e m] Ivvoc_ba[b a i m] + B.xcv[b m] Ivovc_ab[e i a m]",
    "j:oa : x -= A.xov[a j] Ivvoo[e b j i] + A.xov[e j] Ivvoo[a b j i]",
    "j:ob : x -= B.xov[b j] Ivovo_ab[a j e i]",
    "m : x -= B.xco[i m] Ivvvc_ab[a b e m]",
    "W25[a b e i] = x"])

GX_MIXED_INTERMEDIATES = mixed_routine("uci_GX_mixed_intermediates", GX_MIXED, (
    "the other-spin terms of dfoo, dfvv, dfvo of each spin, W21 (a in Va, i in Ob, j in Oa, k in Ob) and W22 "
    "(a in Vb, i in Oa, j in Ob, k in Oa), W25 (a, e in Va, b in Vb, i in Ob) and W26 (a, e in Vb, b in Va, "
    "i in Oa)"), [
    *both(Nest("j:oa i:oa", [
        "double d = 0",
        "m a:vb : d += B.xcv[a m] (Ivoco_ba[a i m j] + Ivoco_ba[a j m i])",
        "k:ob a:vb : d += B.xov[a k] (Ivooo_ba[a i k j] + Ivooo_ba[a j k i])",
        "A.dfoo[i j] += d"])),
    *both(Nest("b:va a:va", [
        "double d = 0",
        "m e:vb : d += B.xcv[e m] (Ivvvc_ab[a e b m] + Ivvvc_ab[b e a m])",
        "i:ob e:vb : d += B.xov[e i] (Ivvvo_ab[a e b i] + Ivvvo_ab[b e a i])",
        "A.dfvv[a b] += d"])),
    *both(Nest("i:oa a:va", [
        "double d = 0",
        "m b:vb : d += B.xcv[b m] 2 Ivvoc_ab[a b i m]",
        "j:ob b:vb : d += B.xov[b j] 2 Ivvoo[a b i j]",
        "A.dfvo[a i] += d"])),
    *both(Nest("k:ob j:oa i:ob a:va", [
        "double x = 0",
        "m : x += A.xcv[a m] Ioooc_ba[k j i m]",
        "l:oa : x += A.xov[a l] Ioooo[l i j k]",
        "m : x += B.xco[i m] Ioovc_ab[j k a m] + A.xco[j m] Ivoco_ab[a i m k] + B.xco[k m] Ivooc_ab[a i j m]",
        "b:va : x -= A.xov[b j] Ivovo_ab[a i b k]",
        "b:vb : x -= B.xov[b i] Ivvoo[a b j k] + B.xov[b k] Ivvoo[a b j i]",
        "W21[a i j k] = x"])),
    W25_CHANGE,
    Raw("""const Index n3 = va * vb * va;
for (Index i = 0; i < ob; ++i)
  for (Index d = 0; d < vb; ++d) {
    const double x = B.xov(d, i);
    const double* V = I.vvvv.a + n3 * d;
    double* W = q.W25.a + n3 * i;
    for (Index p = 0; p < n3; ++p) W[p] += V[p] * x;
  }""", "over i,d: W25[a,b,e,i] += Ivvvv[a,b,e,d] B.xov[d,i] (over the contiguous columns a,b,e)"),
    mirror(W25_CHANGE),
    Nest("i:oa d:va", [
        "const x = A.xov[d i]",
        "e:vb b:va a:vb : W26[a b e i] += x Ivvvv[b a d e]"]),
])

GX_SAME_OUTPUTS = same_routine("uci_GX_same_spin_outputs", GX_SAME, (
    "the same-spin terms of the outputs gco, gcv, gov and r2 of one spin"), [
    Nest("m i", [
        "double g = 0",
        "n : g -= xco[i n] fcc[n m]",
        "a : g += xov[a i] fvc[a m]",
        "j : g += xco[j m] foo[i j]",
        "a : g += xcv[a m] fvo[a i]",
        "n a : g -= xcv[a n] (Avocc[a i m n] + Avcoc[a m i n])",
        "j a : g += xov[a j] (Avooc[a i j m] + Aoovc[j i a m])",
        "gco[i m] += g"]),
    Nest("m a", [
        "double g = 0",
        "n : g -= xcv[a n] fcc[n m]",
        "i : g += -xov[a i] foc[i m] + xco[i m] fvo[a i]",
        "b : g += xcv[b m] fvv[a b]",
        "n b : g += xcv[b n] (Avvcc[a b m n] - Avcvc[a n b m])",
        "i b : g -= xov[b i] (Avvoc[a b i m] + Avovc[a i b m])",
        "gcv[a m] += g"]),
    Nest("i a", [
        "double g = dfvo[a i]",
        "j b : g += t[a b i j] dfvo[b j]",
        "double u = 0",
        "double w = 0",
        "k j b : u += t[b a j k] Wvooo[b i j k]",
        "j b e : w += t[e b i j] Wvvvo[e b a j]",
        "g += 1/2 u + 1/2 w",
        "j b : g += x2[a b i j] fvo[b j]",
        "u w = 0",
        "k j b : u += x2[b a j k] Avooo[b i j k]",
        "j b e : w += x2[e b i j] Avvvo[e b a j]",
        "gov[a i] += g - 1/2 u + 1/2 w"]),
    Nest("j i b a", [
        "double r = 0",
        "m : r += xcv[a m] Aoovc[i j b m] - xcv[b m] Aoovc[i j a m]",
        "k : r += xov[a k] Avooo[b k i j] - xov[b k] Avooo[a k i j]",
        "m : r += xco[i m] Avvoc[a b j m] - xco[j m] Avvoc[a b i m]",
        "e : r += xov[e i] Avvvo[a b e j] - xov[e j] Avvvo[a b e i]",
        "k : r -= t[a b k j] dfoo[i k] + t[a b i k] dfoo[j k]",
        "e : r += t[e b i j] dfvv[a e] + t[a e i j] dfvv[b e]",
        "k : r -= x2[a b k j] foo[i k] + x2[a b i k] foo[j k]",
        "e : r += x2[e b i j] fvv[a e] + x2[a e i j] fvv[b e]",
        "r2[a b i j] += r"]),
])

GX_MIXED_OUTPUTS = mixed_routine("uci_GX_mixed_outputs", GX_MIXED, (
    "the mixed terms of the outputs of each spin and the alpha-beta residual r2ab"), [
    *both(Nest("m i:oa", [
        "double g = 0",
        "n a:vb : g += 2 B.xcv[a n] Ivocc_ba[a i n m]",
        "j:ob a:vb : g += B.xov[a j] (Ivooc_ba[a i j m] + Ioovc_ba[j i a m])",
        "A.gco[i m] += g"])),
    *both(Nest("m a:va", [
        "double g = 0",
        "n b:vb : g += 2 B.xcv[b n] Ivvcc[a b m n]",
        "i:ob b:vb : g += 2 B.xov[b i] Ivvoc_ba[b a i m]",
        "A.gcv[a m] += g"])),
    *both(Nest("i:oa a:va", [
        "double g = 0",
        "j:ob b:vb : g += tab[a b i j] B.dfvo[b j] + xab[a b i j] B.fvo[b j]",
        "k:oa j:ob b:vb : g += tab[a b k j] W22[b i j k] - xab[a b k j] Ivooo_ba[b i j k]",
        "j:ob b:vb e:va : g += tab[e b i j] W25[e b a j] + xab[e b i j] Ivvvo_ab[e b a j]",
        "A.gov[a i] += g"])),
    Nest("j:ob i:oa b:vb a:va", [
        "double r = 0",
        "m : r -= A.xcv[a m] Ioovc_ba[j i b m] + B.xcv[b m] Ioovc_ab[i j a m] + A.xco[i m] Ivvoc_ba[b a j m]"
        " + B.xco[j m] Ivvoc_ab[a b i m]",
        "k:oa : r -= A.xov[a k] Ivooo_ba[b k j i]",
        "k:ob : r -= B.xov[b k] Ivooo_ab[a k i j]",
        "e:va : r += A.xov[e i] Ivvvo_ab[a b e j]",
        "e:vb : r += B.xov[e j] Ivvvo_ba[b a e i]",
        "k:oa : r -= tab[a b k j] A.dfoo[i k] + xab[a b k j] A.foo[i k]",
        "k:ob : r -= tab[a b i k] B.dfoo[j k] + xab[a b i k] B.foo[j k]",
        "e:va : r += tab[e b i j] A.dfvv[a e] + xab[e b i j] A.fvv[a e]",
        "e:vb : r += tab[a e i j] B.dfvv[b e] + xab[a e i j] B.fvv[b e]",
        "r2ab[a b i j] += r"]),
])

YX_MIXED_OUTPUTS = mixed_routine("uci_YX_mixed_outputs", YX_MIXED, (
    "the transposes of the alpha-beta residual (its multipliers weighted 4), of the mixed terms of the "
    "occupied-virtual gradients and of the core conditions"), [
    Nest("j:ob i:oa b:vb a:va", [
        "const z = 4 zab[a b i j]",
        "m : A.rcv[a m] -= Ioovc_ba[j i b m] z ; B.rcv[b m] -= Ioovc_ab[i j a m] z"
        " ; A.rco[i m] -= Ivvoc_ba[b a j m] z ; B.rco[j m] -= Ivvoc_ab[a b i m] z",
        "k:oa : A.rov[a k] -= Ivooo_ba[b k j i] z",
        "k:ob : B.rov[b k] -= Ivooo_ab[a k i j] z",
        "e:va : A.rov[e i] += Ivvvo_ab[a b e j] z",
        "e:vb : B.rov[e j] += Ivvvo_ba[b a e i] z",
        "k:oa : A.bfoo[i k] -= tab[a b k j] z ; bxab[a b k j] -= A.foo[i k] z",
        "k:ob : B.bfoo[j k] -= tab[a b i k] z ; bxab[a b i k] -= B.foo[j k] z",
        "e:va : A.bfvv[a e] += tab[e b i j] z ; bxab[e b i j] += A.fvv[a e] z",
        "e:vb : B.bfvv[b e] += tab[a e i j] z ; bxab[a e i j] += B.fvv[b e] z"]),
    *both(Nest("i:ob a:vb", [
        "const z = B.zov[a i]",
        "j:oa b:va : A.bfvo[b j] += tab[b a j i] z ; bxab[b a j i] += A.fvo[b j] z",
        "k:ob j:oa b:va : bW21[b i j k] += tab[b a j k] z ; bxab[b a j k] -= Ivooo_ab[b i j k] z",
        "j:oa b:va e:vb : bW26[e b a j] += tab[b e j i] z ; bxab[b e j i] += Ivvvo_ba[e b a j] z"])),
    *both(Nest("m a:vb", [
        "const z = B.zcv[a m]",
        "n b:va : A.rcv[b n] += 2 Ivvcc[b a n m] z",
        "i:oa b:va : A.rov[b i] += 2 Ivvoc_ab[b a i m] z"])),
    *both(Nest("m i:ob", [
        "const z = B.zco[i m]",
        "n a:va : A.rcv[a n] += 2 Ivocc_ab[a i n m] z",
        "j:oa a:va : A.rov[a j] += (Ivooc_ab[a i j m] + Ioovc_ab[j i a m]) z"])),
])

YX_SAME_OUTPUTS = same_routine("uci_YX_same_spin_outputs", YX_SAME, (
    "the transpose of the same-spin output terms of the right product"), [
    Nest("j i b a", [
        "const z = z2[a b i j]",
        "m : rcv[a m] += Aoovc[i j b m] z ; rcv[b m] -= Aoovc[i j a m] z",
        "k : rov[a k] += Avooo[b k i j] z ; rov[b k] -= Avooo[a k i j] z",
        "m : rco[i m] += Avvoc[a b j m] z ; rco[j m] -= Avvoc[a b i m] z",
        "e : rov[e i] += Avvvo[a b e j] z ; rov[e j] -= Avvvo[a b e i] z",
        "k : bfoo[i k] -= t[a b k j] z ; bfoo[j k] -= t[a b i k] z ; bx2[a b k j] -= foo[i k] z"
        " ; bx2[a b i k] -= foo[j k] z",
        "e : bfvv[a e] += t[e b i j] z ; bfvv[b e] += t[a e i j] z ; bx2[e b i j] += fvv[a e] z"
        " ; bx2[a e i j] += fvv[b e] z"]),
    Nest("i a", [
        "const z = zov[a i]",
        "bfvo[a i] += z",
        "j b : bfvo[b j] += t[a b i j] z ; bx2[a b i j] += fvo[b j] z",
        "k j b : bWvooo[b i j k] += 1/2 t[b a j k] z ; bx2[b a j k] -= 1/2 Avooo[b i j k] z",
        "j b e : bWvvvo[e b a j] += 1/2 t[e b i j] z ; bx2[e b i j] += 1/2 Avvvo[e b a j] z"]),
    Nest("m a", [
        "const z = zcv[a m]",
        "n : rcv[a n] -= fcc[n m] z",
        "i : rov[a i] -= foc[i m] z ; rco[i m] += fvo[a i] z",
        "b : rcv[b m] += fvv[a b] z",
        "n b : rcv[b n] += (Avvcc[a b m n] - Avcvc[a n b m]) z",
        "i b : rov[b i] -= (Avvoc[a b i m] + Avovc[a i b m]) z"]),
    Nest("m i", [
        "const z = zco[i m]",
        "n : rco[i n] -= fcc[n m] z",
        "a : rov[a i] += fvc[a m] z",
        "j : rco[j m] += foo[i j] z",
        "a : rcv[a m] += fvo[a i] z",
        "n a : rcv[a n] -= (Avocc[a i m n] + Avcoc[a m i n]) z",
        "j a : rov[a j] += (Avooc[a i j m] + Aoovc[j i a m]) z"]),
])

# The adjoint of W26 carried back before its <ab|cd> term; that of W25 is its mirror.
W26_ADJOINT = Nest("i:oa e:vb b:va a:vb", [
    "const x = bW26[a b e i]",
    "m : B.rcv[a m] -= Ivvoc_ab[b e i m] x ; B.rcv[e m] -= Ivvoc_ab[b a i m] x"
    " ; A.rcv[b m] -= Ivovc_ba[e i a m] x",
    "j:ob : B.rov[a j] -= Ivvoo[b e i j] x ; B.rov[e j] -= Ivvoo[b a i j] x",
    "j:oa : A.rov[b j] -= Ivovo_ba[a j e i] x",
    "m : A.rco[i m] -= Ivvvc_ba[a b e m] x"])

YX_MIXED_INTERMEDIATES = mixed_routine("uci_YX_mixed_intermediates", YX_MIXED, (
    "the transposes of the mixed rotated integrals W26, W25, W22, W21 and of the other-spin terms of the "
    "Fock changes"), [
    W26_ADJOINT,
    Nest("i:oa d:va", [
        "double x = 0",
        "e:vb b:va a:vb : x += Ivvvv[b a d e] bW26[a b e i]",
        "A.rov[d i] += x"]),
    mirror(W26_ADJOINT),
    Raw("""const Index n3 = va * vb * va;
for (Index i = 0; i < ob; ++i)
  for (Index d = 0; d < vb; ++d) {
    const double* V = I.vvvv.a + n3 * d;
    const double* W = q.bW25.a + n3 * i;
    double x = 0;
    for (Index p = 0; p < n3; ++p) x += V[p] * W[p];
    B.rov(d, i) += x;
  }""", "over i,d: B.rov[d,i] += sum_abe Ivvvv[a,b,e,d] bW25[a,b,e,i] (over the contiguous columns a,b,e)"),
    *both(Nest("k:oa j:ob i:oa a:vb", [
        "const x = bW22[a i j k]",
        "m : B.rcv[a m] += Ioooc_ab[k j i m] x",
        "l:ob : B.rov[a l] += Ioooo[i l k j] x",
        "m : A.rco[i m] += Ioovc_ba[j k a m] x ; B.rco[j m] += Ivoco_ba[a i m k] x"
        " ; A.rco[k m] += Ivooc_ba[a i j m] x",
        "b:vb : B.rov[b j] -= Ivovo_ba[a i b k] x",
        "b:va : A.rov[b i] -= Ivvoo[b a k j] x ; A.rov[b k] -= Ivvoo[b a i j] x"])),
    *both(Nest("i:ob a:vb", [
        "const d = B.bfvo[a i]",
        "m b:va : A.rcv[b m] += 2 Ivvoc_ba[a b i m] d",
        "j:oa b:va : A.rov[b j] += 2 Ivvoo[b a j i] d"])),
    *both(Nest("b:vb a:vb", [
        "const d = B.bfvv[a b]",
        "m e:va : A.rcv[e m] += (Ivvvc_ba[a e b m] + Ivvvc_ba[b e a m]) d",
        "i:oa e:va : A.rov[e i] += (Ivvvo_ba[a e b i] + Ivvvo_ba[b e a i]) d"])),
    *both(Nest("j:ob i:ob", [
        "const d = B.bfoo[i j]",
        "m a:va : A.rcv[a m] += (Ivoco_ab[a i m j] + Ivoco_ab[a j m i]) d",
        "k:oa a:va : A.rov[a k] += (Ivooo_ab[a i k j] + Ivooo_ab[a j k i]) d"])),
])

YX_SAME_INTERMEDIATES = same_routine("uci_YX_same_spin_intermediates", YX_SAME, (
    "the transpose of the same-spin intermediates of the right product"), [
    Nest("i e b a", [
        "const w = bWvvvo[a b e i]",
        "m : rcv[a m] += Avovc[e i b m] w ; rcv[b m] -= Avovc[e i a m] w ; rcv[e m] += Avvoc[a b i m] w",
        "j : rov[a j] += Avovo[b j e i] w ; rov[b j] -= Avovo[a j e i] w ; rov[e j] -= Avvoo[a b j i] w",
        "m : rco[i m] -= Avvvc[a b e m] w"]),
    Raw("""// The <ab||cd> term as dot products over contiguous (a,b,c) columns.
const Index n3 = v * v * v;
for (Index i = 0; i < o; ++i)
  for (Index d = 0; d < v; ++d) {
    const double* V = s.Avvvv.a + n3 * d;
    const double* W = s.bWvvvo.a + n3 * i;
    double x = 0;
    for (Index p = 0; p < n3; ++p) x += V[p] * W[p];
    s.rov(d, i) += x;
  }""", "over i,d: rov[d,i] += sum_abe Avvvv[a,b,e,d] bWvvvo[a,b,e,i] (over the contiguous columns a,b,e)"),
    Nest("k j i a", [
        "const w = bWvooo[a i j k]",
        "m : rcv[a m] -= Aoooc[j k i m] w",
        "l : rov[a l] += Aoooo[l i j k] w",
        "m : rco[i m] += Aoovc[j k a m] w ; rco[j m] -= Avooc[a i k m] w ; rco[k m] += Avooc[a i j m] w",
        "b : rov[b i] -= Avvoo[a b j k] w ; rov[b j] -= Avovo[a i b k] w ; rov[b k] += Avovo[a i b j] w"]),
    Nest("i a", [
        "const d = bfvo[a i]",
        "m : rcv[a m] -= foc[i m] d",
        "j : rov[a j] -= foo[j i] d",
        "m : rco[i m] -= fvc[a m] d",
        "b : rov[b i] += fvv[a b] d",
        "m b : rcv[b m] += (Avvoc[a b i m] - Avovc[b i a m]) d",
        "j b : rov[b j] += (Avvoo[a b i j] - Avovo[a j b i]) d"]),
    Nest("b a", [
        "const d = bfvv[a b]",
        "m : rcv[a m] -= fvc[b m] d ; rcv[b m] -= fvc[a m] d",
        "i : rov[a i] -= fvo[b i] d ; rov[b i] -= fvo[a i] d",
        "m e : rcv[e m] += (Avvvc[a e b m] + Avvvc[b e a m]) d",
        "i e : rov[e i] += (Avvvo[a e b i] + Avvvo[b e a i]) d"]),
    Nest("j i", [
        "const d = bfoo[i j]",
        "m : rco[i m] -= foc[j m] d ; rco[j m] -= foc[i m] d",
        "a : rov[a i] += fvo[a j] d ; rov[a j] += fvo[a i] d",
        "m a : rcv[a m] -= (Avooc[a i j m] + Avooc[a j i m]) d",
        "k a : rov[a k] -= (Avooo[a i j k] + Avooo[a j i k]) d"]),
])

# The spin-orbital transpose (sci_YX_CC02_c) has no mixed terms and keeps its
# <ab||cd> term inside the nest over bWvvvo, in the order of its first form.
YX_SO_NEST = YX_SAME_INTERMEDIATES.body[0]
YX_SPIN_ORBITAL_INTERMEDIATES = same_routine("sci_YX_intermediates", YX_SAME, (
    "the transpose of the intermediates of the spin-orbital right product (sci_GX_CC02_c)"), [
    Nest(YX_SO_NEST.loops, YX_SO_NEST.lines + ["d : rov[d i] += Avvvv[a b e d] w"]),
    *YX_SAME_INTERMEDIATES.body[2:]])

ROUTINES = [GX_SAME_INTERMEDIATES, GX_MIXED_INTERMEDIATES, GX_SAME_OUTPUTS, GX_MIXED_OUTPUTS,
            YX_MIXED_OUTPUTS, YX_SAME_OUTPUTS, YX_MIXED_INTERMEDIATES, YX_SAME_INTERMEDIATES,
            YX_SPIN_ORBITAL_INTERMEDIATES]

WHAT = """The loop nests of the unrestricted CC02 products with a core block (uci_GX_CC02_c,
// uci_YX_CC02_c), whose same-spin routines serve the spin-orbital ones (sci_GX_CC02_c,
// sci_YX_CC02_c, with sci_YX_intermediates), each routine under its equation: s. the arrays
// of one spin, A. and B. those of the alpha and the beta spin, I the mixed integrals <pq|rs>,
// q the mixed doubles and intermediates (uci_product_views.hpp); in the equations an array reads [first index, ...],
// "over" lists the element loops, outermost first, and "sum_" the indices summed in a line.
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (against the spin-orbital
// products on the same spin orbitals, and the transpose), spin_orbital_kernels_test.cpp (the
// spin-orbital products against their hand-written route, bit for bit)."""


def files():
    return {PATH: source(FAMILY, WHAT, ["correlation/cc02/uci_product_views.hpp"], ROUTINES),
            uci_cc02_densities.PATH: source(FAMILY, uci_cc02_densities.WHAT, ["correlation/cc02/uci_product_views.hpp"],
                                            uci_cc02_densities.DENSITIES),
            rci_cc02_kernels.PATH: source(FAMILY, rci_cc02_kernels.WHAT, ["correlation/cc02/rci_kernel_views.hpp"],
                                            rci_cc02_kernels.DENSITIES),
            rci_cc02_products.PATH: source(FAMILY, rci_cc02_products.WHAT, ["correlation/cc02/rci_kernel_views.hpp"],
                                           rci_cc02_products.PRODUCTS),
            sci_cc02_kernels.PATH: source(FAMILY, sci_cc02_kernels.WHAT, ["correlation/cc02/sci_kernel_views.hpp"],
                                          sci_cc02_kernels.ROUTINES),
            uci_cc02_derivatives.PATH: source(FAMILY, uci_cc02_derivatives.WHAT,
                                              ["correlation/cc02/uci_product_views.hpp"],
                                              uci_cc02_derivatives.DERIVATIVES)}
