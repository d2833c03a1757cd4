"""The loop nests of the restricted CC02 densities with a core block (rci_D_CC02).

Written by the family uci_cc02_products into its own file. Every array is a view
of rci_density_views.hpp (d.): the density blocks (doo, pvooo, ...) of the
Coulomb-type integrals <pq|rs>, the doubles t, the multipliers and the scratch
W1-W3. Each nest stands in the order of the kernel's first, hand-written form;
two statements on one element loop stay in one line (poooo(i,j,i,j) and
poooo(i,i,j,j) meet where i = j).
"""
from qvgen.loop_nests import Nest, Routine

PATH = "src/correlation/cc02/gen/rci_densities_cc02.cpp"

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


def part(name, body, what, core=True):
    return Routine(name, "const RciDensityViews& d, %sIndex o, Index v" % ("Index c, " if core else ""), body, spaces=SPACES,
                   prefix=lambda n: "d." + n, what=what)


# The parts in the order rci_D_CC02 calls them; each writes after the last,
# so the parts keep the order of one routine.
DENSITIES = [
    part("rci_D_reference", REFERENCE, "the closed-shell reference and the core multipliers"),
    part("rci_D_one_particle", ONE_PARTICLE, "the one-particle parts W1-W3 and their one-particle blocks",
         core=False),
    part("rci_D_couplings", COUPLINGS, (
        "the Coulomb (4) and exchange (-2) couplings of the one-particle parts and the core multipliers with every "
        "core and active occupied orbital")),
    part("rci_D_amplitudes", AMPLITUDES, "the amplitude and multiplier terms", core=False),
]

WHAT = """The loop nests of the restricted CC02 densities with a core block (rci_D_CC02) over the
// views of rci_density_views.hpp (d.: the density blocks of <pq|rs>, the doubles, the
// multipliers and the scratch W1-W3), under their equations; in the equations an array reads
// [first index, ...], "over" lists the element loops, outermost first, and "sum_" the indices
// summed in a line.
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp (contraction with the blocks against
// the Lagrangian, and the hand-written route bit for bit)."""
