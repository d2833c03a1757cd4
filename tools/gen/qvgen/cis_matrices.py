"""CIS matrices over single excitations (a,i), compound index a + Nv i,
packed symmetric (element q <= p at q + p(p+1)/2), all set, from the term
table below (see term_table for its notation):

  sci_H11:   H = d(i,j) Fvv(b,a) - d(a,b) Foo(j,i) - Rvovo(b,i,a,j)
             over the pairs q = (b,j) <= p = (a,i) (<pq||rs> blocks)
  uci_Hm11:  the same on one same-spin block
  uci_H11:   the same per spin block, alpha singles first; between a beta
             single (a,i) and an alpha single (b,j): Rvvooab(b,a,j,i)
  rci_H11:   flag 0 (singlet) adds 2 Rvvoo(b,a,j,i) to the spin-orbital
             form over plain <pq|rs>, before the exchange term
  rci_fH11:  sum over the off-diagonal elements of x^2 / 2, both orders
  rci_H11vo: normal equations M v = g of the least-squares fit of
             x = 2 Rvvoo(b,a,j,i) - Rvovo(b,i,a,j) by d(i,j) Vvv(a,b) -
             d(a,b) Voo(i,j) (v the packed Voo, then the packed Vvv), f the
             sum of the squares of x
d(p,q) is the Kronecker factor, formed as 1.0 or 0.0 and multiplied, so a
signed zero of the product stays as the hand-written kernels left it.
Packed positions are formed in 64 bits.

Tests: tests/correlation/amplitude_terms/cis_matrices_test.cpp (the
matrices against the H-times-T kernels applied to unit vectors).
"""
from .common import banner
from .term_table import NestBlock, PackedBlock, Routine

FAMILY = "cis_matrices"
CPP = "src/correlation/amplitude_terms/gen/cis_matrices.cpp"

R = {"a": "nv", "b": "nv", "i": "no", "j": "no"}
ARRAYS = {"H": "", "Foo": "no no", "Fvv": "nv nv", "Rvovo": "nv no nv no", "Rvvoo": "nv nv no no"}
SIZES = {"no": "No", "nv": "Nv"}
CIS = "= delta[i j] Fvv[b a] - delta[a b] Foo[j i]"

SAME_SPIN_BLOCK = Routine(
    "same_spin_block", "the spin-orbital (or one same-spin) block, written from offset m", None, R, ARRAYS,
    SIZES, ["double* H", "const double* Foo", "const double* Fvv", "const double* Rvovo", "Index No", "Index Nv",
            "Index m"], None,
    blocks=[PackedBlock(("H", "b j", "a i"), [CIS + " - Rvovo[b i a j]"], offsets=("m", "m"))])

U_SPACES = {"a": "vb", "i": "ob", "b": "va", "j": "oa"}
U_ARRAYS = {"H": "", "Rvvooab": "va vb oa ob"}

# The fit's outputs at packed positions: g over the occupied pairs, then the
# virtual pairs from lo; M the packed matrix over the same compound index.
POSITIONS = {
    "goo": ("i j", "g[packed_index(i, j)]"),
    "gvv": ("a b", "g[lo + packed_index(a, b)]"),
    "Moo": ("i j", "M[packed_index(packed_index(i, j), packed_index(i, j))]"),
    "Mvv": ("a b", "M[packed_index(lo + packed_index(a, b), lo + packed_index(a, b))]"),
    "Mov": ("i j a b", "M[packed_index(packed_index(i, j), lo + packed_index(a, b))]"),
}
FIT_ARRAYS = dict(ARRAYS, goo="no no", gvv="nv nv", Moo="no no", Mvv="nv nv", Mov="no no nv nv")

ROUTINES = [
    Routine("sci_H11", "the spin-orbital matrix: same_spin_block", None, R, ARRAYS, SIZES,
            ["double* H", "const double* Foo", "const double* Fvv", "const double* Rvovo", "int No", "int Nv"],
            None, blocks=["same_spin_block(H, Foo, Fvv, Rvovo, No, Nv, 0);"]),
    Routine("uci_Hm11", "one same-spin block: same_spin_block", None, R, ARRAYS, SIZES,
            ["double* H", "const double* Foo", "const double* Fvv", "const double* Rvovo", "int No", "int Nv"],
            None, blocks=["same_spin_block(H, Foo, Fvv, Rvovo, No, Nv, 0);"]),
    Routine("uci_H11", "the unrestricted matrix: the alpha and beta blocks, then the beta-alpha block",
            None, U_SPACES, U_ARRAYS, {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"},
            ["double* H", "const double* Fooa", "const double* Foob", "const double* Fvva", "const double* Fvvb",
             "const double* Rvovoaa", "const double* Rvovobb", "const double* Rvvooab", "int Noa", "int Nob",
             "int Nva", "int Nvb"], None,
            blocks=["const Index m = oa * va;",
                    "same_spin_block(H, Fooa, Fvva, Rvovoaa, oa, va, 0);",
                    "same_spin_block(H, Foob, Fvvb, Rvovobb, ob, vb, m);",
                    PackedBlock(("H", "b j", "a i"), ["= Rvvooab[b a j i]"], walk="all", offsets=("", "m"))]),
    Routine("rci_H11", "the restricted matrix, singlet (flag 0) or triplet", None, R, ARRAYS, SIZES,
            ["double* H", "const double* Foo", "const double* Fvv", "const double* Rvovo", "const double* Rvvoo",
             "int No", "int Nv", "int flag"], None,
            blocks=[PackedBlock(("H", "b j", "a i"), [CIS, "+= [flag == 0] 2 Rvvoo[b a j i]", "-= Rvovo[b i a j]"])]),
    Routine("rci_fH11", "half the sum of the squares of the off-diagonal elements of the singlet matrix, both "
            "orders", None, R, ARRAYS, SIZES,
            ["double* f", "const double* Foo", "const double* Fvv", "const double* Rvovo", "const double* Rvvoo",
             "int No", "int Nv"], None,
            blocks=["double fs = 0;",
                    NestBlock("b a j i", [("if i != j || a != b", [
                        "x = + 2 Rvvoo[b a j i] - Rvovo[b i a j] + delta[i j] Fvv[b a] - delta[a b] Foo[j i]",
                        "fs: + 1/2 x[] x[]"])], order="i j a b", outer=["fs"]),
                    "*f = fs;"]),
    Routine("rci_H11vo", "the normal equations of the one-particle fit of the two-electron part", None, R,
            FIT_ARRAYS, SIZES,
            ["double* f", "double* g", "double* M", "const double* /*Foo*/", "const double* /*Fvv*/",
             "const double* Rvovo", "const double* Rvvoo", "int No", "int Nv"], None, positions=POSITIONS,
            blocks=["const Index lo = packed_size(no), n = lo + packed_size(nv);",
                    "for (Index k = 0; k < n; ++k) g[k] = 0;",
                    "for (Index k = 0; k < packed_size(n); ++k) M[k] = 0;",
                    "double fs = 0;",
                    NestBlock("b a j i", [
                        "x = + 2 Rvvoo[b a j i] - Rvovo[b i a j]",
                        "one = [1.0]",
                        "fs: + x[] x[]",
                        ("if i == j", ["gvv[a b] += x[]", "Mvv[a b] += one[]"]),
                        ("if a == b", ["goo[i j] -= x[]", "Moo[i j] += one[]"]),
                        ("if i == j && a == b", ["Mov[i j a b] -= one[]"])], order="i j a b", outer=["fs"]),
                    "*f = fs;"]),
]


def header_block(comment):
    text = __doc__.strip().splitlines()
    return "".join("%s %s\n" % (comment, l) if l else "%s\n" % comment for l in text)


def files():
    cpp = banner(FAMILY, "CIS matrices; each routine under its equation.")
    cpp += "//\n" + header_block("//")
    cpp += '#include "correlation/amplitude_terms/cis_matrices.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "namespace {\n\n" + SAME_SPIN_BLOCK.code() + "\n}  // namespace\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
