"""The loop nests of the restricted CC02 residuals, energy derivatives and
densities with a core block (rci_G_CC02, rci_Y_CC02, rci_D_CC02).

Written by the family uci_cc02_products into its own file. Every array is a view
of rci_kernel_views.hpp (d.): the density blocks (doo, pvooo, ...) of the
Coulomb-type integrals <pq|rs>, the doubles t, the multipliers and the scratch
W1-W3. Each nest stands in the order of the kernel's first, hand-written form;
two statements on one element loop stay in one line (poooo(i,j,i,j) and
poooo(i,i,j,j) meet where i = j).
"""
from qvgen.loop_nests import Nest, Routine

PATH = "src/correlation/cc02/gen/rci_kernels_cc02.cpp"

SPACES = {"m": "c", "n": "c", "i": "o", "j": "o", "k": "o", "a": "v", "b": "v", "e": "v"}

REFERENCE = [
    Nest("m", ["dcc[m m] += 1"]),
    Nest("i", ["doo[i i] += 1"]),
    Nest("n m", ["pcccc[m n m n] += 2 ; pcccc[m m n n] -= 1"]),
    Nest("m i", ["pococ[i m i m] += 4 ; poocc[i i m m] -= 2"]),
    Nest("j i", ["poooo[i j i j] += 2 ; poooo[i i j j] -= 1"]),
    Nest("m", ["i : doc[i m] += zoc[i m]", "a : dvc[a m] += zvc[a m]"]),
]

ONE_PARTICLE = [
    Nest("j i", [
        "double s = 0",
        "k b a : s += t[a b j k] (-8 z2[a b i k] + 4 z2[b a i k])",
        "W1[i j] = s",
        "doo[i j] += s"]),
    Nest("b a", [
        "double s = 0",
        "j i e : s += t[b e i j] (8 z2[a e i j] - 4 z2[e a i j])",
        "W2[a b] = s",
        "dvv[a b] += s"]),
    Nest("i a", [
        "double s = zvo[a i]",
        "j e : s += (2 t[a e i j] - t[e a i j]) zvo[e j]",
        "W3[a i] = s",
        "dvo[a i] += s"]),
]

COUPLINGS = [
    Nest("j i", [
        "const x = W1[i j]",
        "n : pococ[i n j n] += 4 x ; poocc[i j n n] -= 2 x",
        "k : poooo[i k j k] += 4 x ; poooo[i j k k] -= 2 x"]),
    Nest("m i", [
        "const x = zoc[i m]",
        "n : poccc[i n m n] += 4 x ; poccc[i m n n] -= 2 x",
        "k : poooc[k i k m] += 4 x ; poooc[k k i m] -= 2 x"]),
    Nest("m a", [
        "const x = zvc[a m]",
        "n : pvccc[a n m n] += 4 x ; pvccc[a m n n] -= 2 x",
        "k : povoc[k a k m] += 4 x ; pvooc[a k k m] -= 2 x"]),
    Nest("i a", [
        "const x = W3[a i]",
        "n : pvcoc[a n i n] += 4 x ; pvocc[a i n n] -= 2 x",
        "k : pvooo[a k i k] += 4 x ; pvooo[a k k i] -= 2 x"]),
    Nest("b a", [
        "const x = W2[a b]",
        "n : pvcvc[a n b n] += 4 x ; pvvcc[a b n n] -= 2 x",
        "k : pvovo[a k b k] += 4 x ; pvvoo[a b k k] -= 2 x"]),
]

AMPLITUDES = [
    Nest("k j i a", [
        "double s = 0",
        "e : s += (-4 t[a e j k] + 2 t[e a j k]) zvo[e i]",
        "pvooo[a i j k] += s"]),
    Nest("i e b a", [
        "double s = 0",
        "j : s += (4 t[a b j i] - 2 t[b a j i]) zvo[e j]",
        "pvvvo[a b e i] += s"]),
    Nest("j i b a", ["pvvoo[a b i j] += 2 t[a b i j] - t[b a i j] + 8 z2[a b i j] - 4 z2[b a i j]"]),
]


SPACES_G = dict(SPACES, l="c", d="v")

RESIDUALS = [
    Nest("n m", ["double f = hcc[m n]", "l : f += 2 Vcccc[m l n l] - Vcccc[l m n l]",
                 "k : f += 2 Vococ[k m k n] - Voocc[k k m n]", "fcc[m n] = f"]),
    Nest("j i", ["double f = hoo[i j]", "l : f += 2 Vococ[i l j l] - Voocc[j i l l]",
                 "k : f += 2 Voooo[i k j k] - Voooo[i j k k]", "foo[i j] = f"]),
    Nest("b a", ["double f = hvv[a b]", "l : f += 2 Vvcvc[a l b l] - Vvvcc[a b l l]",
                 "k : f += 2 Vvovo[a k b k] - Vvvoo[a b k k]", "fvv[a b] = f"]),
    Nest("i a", ["double f = hvo[a i]", "l : f += 2 Vvcoc[a l i l] - Vvocc[a i l l]",
                 "k : f += 2 Vvooo[a k i k] - Vvooo[a i k k]", "fvo[a i] = f"]),
    Nest("m i", ["double f = hoc[i m]", "l : f += 2 Voccc[i l m l] - Voccc[i m l l]",
                 "k : f += 2 Voooc[k i k m] - Voooc[k k i m]", "goc[i m] = f"]),
    Nest("m a", ["double f = hvc[a m]", "l : f += 2 Vvccc[a l m l] - Vvccc[a m l l]",
                 "k : f += 2 Vovoc[k a k m] - Vvooc[a k k m]", "gvc[a m] = f"]),
    Nest("i a", [
        "double g = fvo[a i]",
        "k e : g += (2 t[a e i k] - t[e a i k]) fvo[e k]",
        "l:o k e : g -= Vvooo[e i k l] (2 t[e a k l] - t[a e k l])",
        "k e d : g += (2 t[d e i k] - t[e d i k]) Vvvvo[d e a k]",
        "gvo[a i] = g"]),
    Nest("j i b a", [
        "double g = Vvvoo[a b i j]",
        "e : g += fvv[a e] t[e b i j] + fvv[b e] t[a e i j]",
        "k : g -= foo[i k] t[a b k j] + foo[j k] t[a b i k]",
        "g2[a b i j] = g"]),
]


DERIVATIVES = [
    Nest("m i", ["double y = 0", "k b a : y -= Vvvoc[a b k m] (2 t[a b k i] - t[b a k i])", "yoc[i m] = y"]),
    Nest("m a", [
        "double f = hvc[a m]",
        "l : f += 2 Vvccc[a l m l] - Vvccc[a m l l]",
        "k : f += 2 Vovoc[k a k m] - Vvooc[a k k m]",
        "double y = 2 f",
        "l:o k b : y -= t[a b k l] (2 Vvooc[b k l m] - Vvooc[b l k m])",
        "yvc[a m] = y"]),
    Nest("i a", [
        "double f = hvo[a i]",
        "l : f += 2 Vvcoc[a l i l] - Vvocc[a i l l]",
        "k : f += 2 Vvooo[a k i k] - Vvooo[a i k k]",
        "double y = 2 f",
        "l:o k e : y -= Vvooo[e i k l] (2 t[e a k l] - t[a e k l])",
        "k d e : y += (2 t[e d i k] - t[d e i k]) Vvvvo[e d a k]",
        "yvo[a i] = y"]),
]


def part(name, body, what, core=True):
    params = "const RciDensityViews& d, %sIndex o, Index v" % ("Index c, " if core else "")
    return Routine(name, params, body, spaces=SPACES, prefix=lambda n: "d." + n, what=what)


# The residuals, then the density parts in the order rci_D_CC02 calls them; each writes after the last,
# so the parts keep the order of one routine.
DENSITIES = [
    Routine("rci_G_terms", "const RciResidualViews& r, Index c, Index o, Index v", RESIDUALS, spaces=SPACES_G,
            prefix=lambda n: "r." + n, what=(
                "the Fock blocks cc, oo, vv and vo, the core conditions G_oc = f_oc and G_vc = f_vc, the orbital "
                "gradient G_vo and the doubles residual G_vvoo of rci_G_CC02")),
    Routine("rci_Y_terms", "const RciDerivativeViews& w, Index c, Index o, Index v", DERIVATIVES, spaces=SPACES_G,
            prefix=lambda n: "w." + n, what="the rotation blocks of rci_Y_CC02, half of d(E0+E2)/dx at fixed T"),
    part("rci_D_reference", REFERENCE, "the closed-shell reference and the core multipliers"),
    part("rci_D_one_particle", ONE_PARTICLE, "the one-particle parts W1-W3 and their one-particle blocks",
         core=False),
    part("rci_D_couplings", COUPLINGS, (
        "the Coulomb (4) and exchange (-2) couplings of the one-particle parts and the core multipliers with every "
        "core and active occupied orbital")),
    part("rci_D_amplitudes", AMPLITUDES, "the amplitude and multiplier terms", core=False),
]

WHAT = """The loop nests of the restricted CC02 residuals, energy derivatives and densities with a
// core block (rci_G_CC02, rci_Y_CC02, rci_D_CC02) over the views of rci_kernel_views.hpp (r.: the
// h and <pq|rs> blocks with the Fock blocks, the core conditions and the residuals; w.: those of
// the derivatives; d.: the density blocks of
// <pq|rs>, the doubles, the multipliers and the scratch W1-W3), under their equations; in the equations an array reads
// [first index, ...], "over" lists the element loops, outermost first, and "sum_" the indices
// summed in a line.
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp (contraction with the blocks against
// the Lagrangian, and the hand-written route bit for bit)."""
