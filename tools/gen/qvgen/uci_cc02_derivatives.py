"""The loop nests of the unrestricted CC02 energy derivatives with a core block (uci_Y_CC02_c).

Written by the family uci_cc02_products into its own file. Every array is a view
of uci_product_views.hpp (DerivativeViews, g.): the h and integral blocks of
each spin and the mixed ones, the doubles and the rotation blocks of Y. Each
nest stands in the order of the kernel's first, hand-written form, alpha before
beta, both written out (their summation orders are not mirrors).
"""
from qvgen.loop_nests import Nest, Routine

PATH = "src/correlation/cc02/gen/uci_derivatives_cc02.cpp"

FOCK = [
    Nest("m a:va", ["double y = 2 hvca[a m]", "r : y += 2 Avccca[a r m r] + 2 Ivccc_ab[a r m r]",
                    "k:oa : y -= 2 Avooca[a k k m]", "k:ob : y += 2 Ivoco_ab[a k m k]", "ycva[a m] = y"]),
    Nest("m a:vb", ["double y = 2 hvcb[a m]", "r : y += 2 Avcccb[a r m r] + 2 Ivccc_ba[a r m r]",
                    "k:ob : y -= 2 Avoocb[a k k m]", "k:oa : y += 2 Ivoco_ba[a k m k]", "ycvb[a m] = y"]),
    Nest("i:oa a:va", ["double y = 2 hvoa[a i]", "r : y += 2 Avcoca[a r i r] + 2 Ivcoc_ab[a r i r]",
                       "k:oa : y += 2 Avoooa[a k i k]", "k:ob : y += 2 Ivooo_ab[a k i k]", "yova[a i] = y"]),
    Nest("i:ob a:vb", ["double y = 2 hvob[a i]", "r : y += 2 Avcocb[a r i r] + 2 Ivcoc_ba[a r i r]",
                       "k:ob : y += 2 Avooob[a k i k]", "k:oa : y += 2 Ivooo_ba[a k i k]", "yovb[a i] = y"]),
]

AMPLITUDES = [
    Nest("m a:va", ["double s = 0", "double x = 0",
                    "k:oa l:oa e:va : s += taa[e a l k] Aoovca[l k e m]",
                    "k:oa l:ob e:vb : x += tab[a e k l] Ioovc_ba[l k e m]",
                    "ycva[a m] -= 1/2 s + x"]),
    Nest("m a:vb", ["double s = 0", "double x = 0",
                    "k:ob l:ob e:vb : s += tbb[e a l k] Aoovcb[l k e m]",
                    "k:ob l:oa e:va : x += tab[e a l k] Ioovc_ab[l k e m]",
                    "ycvb[a m] -= 1/2 s + x"]),
    Nest("i:oa a:va", ["double s = 0", "double x = 0", "double u = 0", "double w = 0",
                       "k:oa l:oa e:va : s += taa[e a l k] Avoooa[e i l k]",
                       "k:oa l:ob e:vb : x += tab[a e k l] Ivooo_ba[e i l k]",
                       "k:oa e:va d:va : u += taa[d e i k] Avvvoa[d e a k]",
                       "k:ob e:vb d:va : w += tab[d e i k] Ivvvo_ab[d e a k]",
                       "yova[a i] += -1/2 s - x + 1/2 u + w"]),
    Nest("i:ob a:vb", ["double s = 0", "double x = 0", "double u = 0", "double w = 0",
                       "k:ob l:ob e:vb : s += tbb[e a l k] Avooob[e i l k]",
                       "k:ob l:oa e:va : x += tab[e a l k] Ivooo_ab[e i l k]",
                       "k:ob e:vb d:vb : u += tbb[d e i k] Avvvob[d e a k]",
                       "k:oa e:va d:vb : w += tab[e d k i] Ivvvo_ba[d e a k]",
                       "yovb[a i] += -1/2 s - x + 1/2 u + w"]),
    Nest("m i:oa", ["double s = 0", "double x = 0",
                    "k:oa b:va e:va : s += taa[e b k i] Avvoca[e b k m]",
                    "k:ob b:va e:vb : x += tab[b e i k] Ivvoc_ba[e b k m]",
                    "ycoa[i m] -= 1/2 s + x"]),
    Nest("m i:ob", ["double s = 0", "double x = 0",
                    "k:ob b:vb e:vb : s += tbb[e b k i] Avvocb[e b k m]",
                    "k:oa b:vb e:va : x += tab[e b k i] Ivvoc_ab[e b k m]",
                    "ycob[i m] -= 1/2 s + x"]),
]

DERIVATIVES = [Routine("uci_Y_terms", "const DerivativeViews& g, Index c, Index oa, Index ob, Index va, Index vb",
                       FOCK + AMPLITUDES, spaces={"m": "c", "r": "c"}, prefix=lambda n: "g." + n,
                       what="the rotation blocks of uci_Y_CC02_c, added to cleared blocks")]

WHAT = """The loop nests of the unrestricted CC02 energy derivatives with a core block (uci_Y_CC02_c)
// over the views of uci_product_views.hpp (g.: the blocks of h and of the integrals of each spin
// and mixed, the doubles, the rotation blocks of Y), under their equations; in the equations an
// array reads [first index, ...], "over" lists the element loops, outermost first, "sum_" the
// indices summed in a line and a suffix the bound of an index (k:ob).
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (against the spin-orbital
// derivatives on the same spin orbitals, and the hand-written route bit for bit)."""
