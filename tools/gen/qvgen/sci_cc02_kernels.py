"""The loop nests of the spin-orbital CC02 Fock blocks, residuals, energy
derivatives and densities with a core block (sci_fock_CC02, sci_G_CC02_c,
sci_Y_CC02_c, sci_D_CC02_c).

Written by the family uci_cc02_products into its own file. Every array is a view
of sci_kernel_views.hpp: w. the h and <pq||rs> blocks with the Fock blocks they
give, r. the same with the residuals, y. those of the derivatives, d. the density blocks with the doubles
and multipliers. Each nest stands in the order of the kernel's first,
hand-written form; the densities read doo, dvo and dvv after they are formed
and before the reference adds to doo.
"""
from qvgen.loop_nests import Nest, Routine

PATH = "src/correlation/cc02/gen/sci_kernels_cc02.cpp"

SPACES = {"m": "c", "n": "c", "l": None, "i": "o", "j": "o", "k": "o", "kk": "o", "a": "v", "b": "v", "e": "v"}

FOCK = [
    Nest("n m", ["double f = hcc[m n]", "l:c : f += Vcccc[m l n l]", "i : f += Vococ[i m i n]", "fcc[m n] = f"]),
    Nest("j i", ["double f = hoo[i j]", "m : f += Vococ[i m j m]", "k : f += Voooo[i k j k]", "foo[i j] = f"]),
    Nest("b a", ["double f = hvv[a b]", "m : f += Vvcvc[a m b m]", "i : f += Vvovo[a i b i]", "fvv[a b] = f"]),
    Nest("m i", ["double f = hoc[i m]", "n : f += Voccc[i n m n]", "j : f += Voooc[j i j m]", "foc[i m] = f"]),
    Nest("m a", ["double f = hvc[a m]", "n : f += Vvccc[a n m n]", "i : f -= Vvooc[a i i m]", "fvc[a m] = f"]),
    Nest("i a", ["double f = hvo[a i]", "m : f += Vvcoc[a m i m]", "j : f -= Vvooo[a j j i]", "fvo[a i] = f"]),
]

DENSITIES = [
    Nest("m i", ["doc[i m] += zoc[i m]"]),
    Nest("m a", ["dvc[a m] += zvc[a m]"]),
    Nest("j i", ["double s = 0", "kk b a : s += t[a b j kk] z2[a b i kk]", "doo[i j] -= 2 s"]),
    Nest("b a", ["double s = 0", "j i e : s += t[b e i j] z2[a e i j]", "dvv[a b] += 2 s"]),
    Nest("i a", ["dvo[a i] += zvo[a i]"]),
    Nest("i a", ["double s = 0", "j b : s += t[a b i j] zvo[b j]", "dvo[a i] += s"]),
    Nest("n m", ["pcccc[m n m n] += 1/2"]),
    Nest("m i", ["pococ[i m i m] += 1"]),
    Nest("j i m", ["pococ[i m j m] += doo[i j]"]),
    Nest("j i", ["poooo[i j i j] += 1/2"]),
    Nest("kk i l:o", ["poooo[i l kk l] += doo[i kk]"]),
    Nest("n i m", ["poccc[i m n m] += zoc[i n]"]),
    Nest("m j i", ["poooc[i j i m] += zoc[j m]"]),
    Nest("n a m", ["pvccc[a m n m] += zvc[a n]"]),
    Nest("m a i", ["pvooc[a i i m] -= zvc[a m]"]),
    Nest("i a m", ["pvcoc[a m i m] += dvo[a i]"]),
    Nest("i a kk", ["pvooo[a kk i kk] += dvo[a i]"]),
    Nest("kk j i a", ["double s = 0", "b : s += t[a b j kk] zvo[b i]", "pvooo[a i j kk] -= 1/2 s"]),
    Nest("i e b a", ["double s = 0", "j : s += t[a b j i] zvo[e j]", "pvvvo[a b e i] += 1/2 s"]),
    Nest("b a", ["m : pvcvc[a m b m] += dvv[a b]", "i : pvovo[a i b i] += dvv[a b]"]),
    Nest("m", ["dcc[m m] += 1"]),
    Nest("i", ["doo[i i] += 1"]),
]

SPACES = {k: v for k, v in SPACES.items() if v}
SPACES["cc"] = "v"

RESIDUALS = FOCK[:3] + [
    Nest("i a", ["double f = hvo[a i]", "m : f += Vvcoc[a m i m]", "j : f += Vvooo[a j i j]", "fvo[a i] = f"]),
    Nest("m i", ["double f = hoc[i m]", "n : f += Voccc[i n m n]", "j : f += Voooc[j i j m]", "goc[i m] = f"]),
    Nest("m a", ["double f = hvc[a m]", "n : f += Vvccc[a n m n]", "i : f -= Vvooc[a i i m]", "gvc[a m] = f"]),
    Nest("i a", [
        "double g = fvo[a i]",
        "j b : g += t[a b i j] fvo[b j]",
        "double u = 0",
        "k j b : u += Vvooo[b i j k] t[a b k j]",
        "double w = 0",
        "j cc b : w += Vvvvo[b cc a j] t[b cc i j]",
        "gvo[a i] = g - 1/2 u + 1/2 w"]),
    Nest("j i b a", [
        "double g = Vvvoo[a b i j]",
        "k : g -= foo[i k] t[a b k j]",
        "k : g -= foo[j k] t[a b i k]",
        "cc : g += fvv[a cc] t[cc b i j]",
        "cc : g += fvv[b cc] t[a cc i j]",
        "g2[a b i j] = g"]),
]

DERIVATIVES = [
    Nest("m a", ["yvc[a m] += 2 hvc[a m]"]),
    Nest("i a", ["yvo[a i] += 2 hvo[a i]"]),
    Nest("m a", ["double s = 0", "n : s += Vvccc[a n m n]", "yvc[a m] += s", "s = 0", "n : s += Vvccc[a n n m]",
                 "yvc[a m] -= s"]),
    Nest("i a", ["double s = 0", "m : s += Vvcoc[a m i m]", "yvo[a i] += 2 s"]),
    Nest("m a", ["double s = 0", "i : s += Vvooc[a i i m]", "yvc[a m] -= 2 s"]),
    Nest("i a", ["double s = 0", "j : s += Vvooo[a j i j]", "yvo[a i] += s", "s = 0", "j : s += Vvooo[a j j i]",
                 "yvo[a i] -= s"]),
    Nest("m a", ["double s = 0", "j i b : s += Voovc[i j b m] t[b a i j]", "yvc[a m] -= 1/2 s"]),
    Nest("i a", ["double s = 0", "k j b : s += Vvooo[b i j k] t[b a j k]", "yvo[a i] -= 1/2 s", "s = 0",
                 "j cc b : s += Vvvvo[b cc a j] t[b cc i j]", "yvo[a i] += 1/2 s"]),
    Nest("m i", ["double s = 0", "j b a : s += Vvvoc[a b j m] t[a b j i]", "yoc[i m] -= 1/2 s"]),
]

ROUTINES = [
    Routine("sci_fock_terms", "const SciFockViews& w, Index c, Index o, Index v", FOCK, spaces=SPACES,
            prefix=lambda n: "w." + n, what="the six Fock blocks: f_pq = h_pq + sum_m <pm||qm> + sum_k <pk||qk>"),
    Routine("sci_G_terms", "const SciResidualViews& r, Index c, Index o, Index v", RESIDUALS, spaces=SPACES,
            prefix=lambda n: "r." + n, what=(
                "the Fock blocks cc, oo, vv and vo, the core conditions G_oc = f_oc and G_vc = f_vc, the "
                "orbital gradient G_vo and the doubles residual G_vvoo of sci_G_CC02_c")),
    Routine("sci_Y_terms", "const SciDerivativeViews& y, Index c, Index o, Index v", DERIVATIVES, spaces=SPACES,
            prefix=lambda n: "y." + n, what=(
                "the rotation blocks of sci_Y_CC02_c, d(E0+E2)/dx at fixed T, added to cleared blocks")),
    Routine("sci_D_terms", "const SciDensityViews& d, Index c, Index o, Index v", DENSITIES, spaces=SPACES,
            prefix=lambda n: "d." + n, what=(
                "the density blocks of sci_D_CC02_c but the doubles block vvoo: the core multipliers, the "
                "one-particle blocks, their couplings with the reference, the amplitude and multiplier terms, the "
                "reference")),
]

WHAT = """The loop nests of the spin-orbital CC02 Fock blocks, residuals, energy derivatives and
// densities with a core block (sci_fock_CC02, sci_G_CC02_c, sci_Y_CC02_c, sci_D_CC02_c) over
// the views of sci_kernel_views.hpp, under their equations; in the equations an array reads
// [first index, ...], "over" lists the element loops, outermost first, and "sum_" the indices
// summed in a line.
//
// Tests: tests/correlation/cc02/spin_orbital_kernels_test.cpp (brute-force Fock elements,
// contraction of the densities with the blocks against the Lagrangian, and the hand-written
// route bit for bit)."""
