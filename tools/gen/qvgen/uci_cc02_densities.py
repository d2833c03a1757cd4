"""The loop nests of the unrestricted CC02 densities with a core block (uci_D_CC02_c).

Written by the family uci_cc02_products into its own file. Every array is a view
of uci_product_views.hpp (DensityViews, d.): the density blocks of each spin
(dooa, Pvoooa, ...) and the mixed ones (Poooo, Pvooo_ab, ...), the doubles and
multipliers (taa, zab, ...) and the scratch W1-W6. Each nest stands in the
order of the kernel's first, hand-written form, alpha before beta: the two
spins of a term are not mirrors of each other in their summation order, so
both are written out.
"""
from qvgen.loop_nests import Nest, Routine

PATH = "src/correlation/cc02/gen/uci_densities_cc02.cpp"

REFERENCE = [
    Nest("m", ["dcca[m m] += 1 ; dccb[m m] += 1"]),
    Nest("i:oa", ["dooa[i i] += 1"]),
    Nest("i:ob", ["doob[i i] += 1"]),
    Nest("n m", ["Pcccca[m n m n] += 1/2", "Pccccb[m n m n] += 1/2", "Pcccc[m n m n] += 1"]),
    Nest("m", ["i:oa : Pococa[i m i m] += 1 ; Pococ_ab[i m i m] += 1",
               "i:ob : Pococb[i m i m] += 1 ; Pococ_ba[i m i m] += 1"]),
    Nest("j:oa i:oa", ["Pooooa[i j i j] += 1/2"]),
    Nest("j:ob i:ob", ["Poooob[i j i j] += 1/2"]),
    Nest("j:ob i:oa", ["Poooo[i j i j] += 1"]),
]

CORE_MULTIPLIERS = [
    Nest("m", ["i:oa : doca[i m] += zcoa[i m]", "i:ob : docb[i m] += zcob[i m]",
               "a:va : dvca[a m] += zcva[a m]", "a:vb : dvcb[a m] += zcvb[a m]"]),
]

ONE_PARTICLE = [
    Nest("j:oa i:oa", [
        "double s = 0", "double x = 0",
        "k:oa b:va a:va : s += zaa[a b i k] taa[a b j k]",
        "k:ob b:vb a:va : x += zab[a b i k] tab[a b j k]",
        "W1[i j] = -2 s - 4 x",
        "dooa[i j] += W1[i j]"]),
    Nest("j:ob i:ob", [
        "double s = 0", "double x = 0",
        "k:ob b:vb a:vb : s += zbb[a b i k] tbb[a b j k]",
        "k:oa b:vb a:va : x += zab[a b k i] tab[a b k j]",
        "W2[i j] = -2 s - 4 x",
        "doob[i j] += W2[i j]"]),
    Nest("b:va a:va", [
        "double s = 0", "double x = 0",
        "j:oa i:oa e:va : s += zaa[a e i j] taa[b e i j]",
        "j:ob i:oa e:vb : x += zab[a e i j] tab[b e i j]",
        "W3[a b] = 2 s + 4 x",
        "dvva[a b] += W3[a b]"]),
    Nest("b:vb a:vb", [
        "double s = 0", "double x = 0",
        "j:ob i:ob e:vb : s += zbb[a e i j] tbb[b e i j]",
        "j:ob i:oa e:va : x += zab[e a i j] tab[e b i j]",
        "W4[a b] = 2 s + 4 x",
        "dvvb[a b] += W4[a b]"]),
    Nest("i:oa a:va", [
        "double s = zova[a i]",
        "j:oa b:va : s += taa[a b i j] zova[b j]",
        "j:ob b:vb : s += tab[a b i j] zovb[b j]",
        "W5[a i] = s",
        "dvoa[a i] += s"]),
    Nest("i:ob a:vb", [
        "double s = zovb[a i]",
        "j:ob b:vb : s += tbb[a b i j] zovb[b j]",
        "j:oa b:va : s += tab[b a j i] zova[b j]",
        "W6[a i] = s",
        "dvob[a i] += s"]),
]

COUPLINGS = [
    Nest("j:oa i:oa", [
        "const x = W1[i j]",
        "n : Pococa[i n j n] += x ; Pococ_ab[i n j n] += x",
        "k:oa : Pooooa[i k j k] += x",
        "k:ob : Poooo[i k j k] += x"]),
    Nest("j:ob i:ob", [
        "const x = W2[i j]",
        "n : Pococb[i n j n] += x ; Pococ_ba[i n j n] += x",
        "k:ob : Poooob[i k j k] += x",
        "k:oa : Poooo[k i k j] += x"]),
    # The core multipliers: each spin and class writes blocks of its own,
    # so the four nests over m add to every element in the order of one.
    Nest("m i:oa", [
        "const x = zcoa[i m]",
        "n : Poccca[i n m n] += x ; Poccc_ab[i n m n] += x",
        "k:oa : Poooca[k i k m] += x",
        "k:ob : Poooc_ba[k i k m] += x"]),
    Nest("m i:ob", [
        "const x = zcob[i m]",
        "n : Pocccb[i n m n] += x ; Poccc_ba[i n m n] += x",
        "k:ob : Pooocb[k i k m] += x",
        "k:oa : Poooc_ab[k i k m] += x"]),
    Nest("m a:va", [
        "const x = zcva[a m]",
        "n : Pvccca[a n m n] += x ; Pvccc_ab[a n m n] += x",
        "k:oa : Pvooca[a k k m] -= x",
        "k:ob : Pvoco_ab[a k m k] += x"]),
    Nest("m a:vb", [
        "const x = zcvb[a m]",
        "n : Pvcccb[a n m n] += x ; Pvccc_ba[a n m n] += x",
        "k:ob : Pvoocb[a k k m] -= x",
        "k:oa : Pvoco_ba[a k m k] += x"]),
    Nest("i:oa a:va", [
        "const x = W5[a i]",
        "n : Pvcoca[a n i n] += x ; Pvcoc_ab[a n i n] += x",
        "k:oa : Pvoooa[a k i k] += x",
        "k:ob : Pvooo_ab[a k i k] += x"]),
    Nest("i:ob a:vb", [
        "const x = W6[a i]",
        "n : Pvcocb[a n i n] += x ; Pvcoc_ba[a n i n] += x",
        "k:ob : Pvooob[a k i k] += x",
        "k:oa : Pvooo_ba[a k i k] += x"]),
    Nest("b:va a:va", [
        "const x = W3[a b]",
        "n : Pvcvca[a n b n] += x ; Pvcvc_ab[a n b n] += x",
        "k:oa : Pvovoa[a k b k] += x",
        "k:ob : Pvovo_ab[a k b k] += x"]),
    Nest("b:vb a:vb", [
        "const x = W4[a b]",
        "n : Pvcvcb[a n b n] += x ; Pvcvc_ba[a n b n] += x",
        "k:ob : Pvovob[a k b k] += x",
        "k:oa : Pvovo_ba[a k b k] += x"]),
]

AMPLITUDES = [
    Nest("i:oa j:oa k:oa a:va", ["double s = 0", "b:va : s += taa[a b j i] zova[b k]", "Pvoooa[a k j i] -= 1/2 s"]),
    Nest("i:ob j:ob k:ob a:vb", ["double s = 0", "b:vb : s += tbb[a b j i] zovb[b k]", "Pvooob[a k j i] -= 1/2 s"]),
    Nest("i:ob j:oa k:ob a:va", ["double s = 0", "b:vb : s += tab[a b j i] zovb[b k]", "Pvooo_ab[a k j i] -= s"]),
    Nest("i:oa j:ob k:oa b:vb", ["double s = 0", "a:va : s += tab[a b i j] zova[a k]", "Pvooo_ba[b k j i] -= s"]),
    Nest("i:oa e:va b:va a:va", ["double s = 0", "j:oa : s += taa[a b j i] zova[e j]", "Pvvvoa[a b e i] += 1/2 s"]),
    Nest("i:ob e:vb b:vb a:vb", ["double s = 0", "j:ob : s += tbb[a b j i] zovb[e j]", "Pvvvob[a b e i] += 1/2 s"]),
    Nest("i:ob e:va b:vb a:va", ["double s = 0", "j:oa : s += tab[a b j i] zova[e j]", "Pvvvo_ab[a b e i] += s"]),
    Nest("i:oa e:vb a:va b:vb", ["double s = 0", "j:ob : s += tab[a b i j] zovb[e j]", "Pvvvo_ba[b a e i] += s"]),
]

def part(name, body, what, core=True):
    params = "const DensityViews& d, %sIndex oa, Index ob, Index va, Index vb" % ("Index c, " if core else "")
    return Routine(name, params, body, spaces={"m": "c", "n": "c"}, prefix=lambda n: "d." + n, what=what)


# The parts in the order uci_D_CC02_c calls them; each writes after the
# last, so the parts keep the order of one routine.
DENSITIES = [
    part("uci_D_reference", REFERENCE + CORE_MULTIPLIERS, "the reference and the core multipliers"),
    part("uci_D_one_particle", ONE_PARTICLE, "the one-particle intermediates W1-W6 and their one-particle blocks",
         core=False),
    part("uci_D_couplings", COUPLINGS, (
        "the couplings of the one-particle parts and the core multipliers with the core and active occupied "
        "orbitals of each spin")),
    part("uci_D_amplitudes", AMPLITUDES, "the amplitude and multiplier terms of the blocks vooo and vvvo", core=False),
]

WHAT = """The loop nests of the unrestricted CC02 densities with a core block (uci_D_CC02_c) over the
// views of uci_product_views.hpp (d.: the density blocks of each spin and the mixed ones, the
// doubles, the multipliers and the scratch W1-W6), under their equations; in the equations an
// array reads [first index, ...], "over" lists the element loops, outermost first, "sum_" the
// indices summed in a line and a suffix the bound of an index (k:ob).
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (contraction with the blocks
// against the Lagrangian, and the hand-written route bit for bit)."""
