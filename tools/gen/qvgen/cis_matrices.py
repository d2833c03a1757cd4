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
  sci_H_CIS2: the first-order matrix over the reference (index 0) and the
             singles (1 + a + Nv i), with the second-order couplings
             through doubles: the reference's first-order doubles T =
             Rvvoo / D give E2 and the intermediates X6, X7, X8; each
             single's doubles U / D (U its Fvo, Rvooo and Rvvvo terms on
             their signed positions) give its couplings to the singles at or
             below it, the tuples that touch neither of its indices skipped.
             The reference-single coupling is taken half from each side.
             Divided products are written as divisions (T R / 2), as the
             kernel was: (T R) / 2 and 0.5 T R round apart below the normal
             range.
  rci_fH11:  sum over the off-diagonal elements of x^2 / 2, both orders
  rci_H11vo: normal equations M v = g of the least-squares fit of
             x = 2 Rvvoo(b,a,j,i) - Rvovo(b,i,a,j) by d(i,j) Vvv(a,b) -
             d(a,b) Voo(i,j) (v the packed Voo, then the packed Vvv), f the
             sum of the squares of x
d(p,q) is the Kronecker factor, formed as 1.0 or 0.0 and multiplied, so a
signed zero of the product stays as the hand-written kernels left it.
Packed positions are formed in 64 bits.

Tests: tests/correlation/amplitude_terms/cis_matrices_test.cpp (the
matrices against the H-times-T kernels applied to unit vectors, and the
second-order matrix against the doubles reached through those kernels).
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

# The second-order matrix over the reference (0) and the singles (1 + a + Nv i).
C = {"a": "nv", "b": "nv", "c": "nv", "d": "nv", "a0": "nv", "i": "no", "j": "no", "k": "no", "l": "no", "i0": "no"}
C_ARRAYS = {"H": "", "Foo": "no no", "Fvo": "nv no", "Fvv": "nv nv", "Rvooo": "nv no no no", "Rvovo": "nv no nv no",
            "Rvvoo": "nv nv no no", "Rvvvo": "nv nv nv no", "T": "nv nv no no", "U": "nv nv no no",
            "V": "nv nv no no", "X6": "nv no nv no", "X7": "no no", "X8": "nv nv", "w": "nv no",
            "H0p": "nv no", "Hpq": "nv no nv no"}
C_POSITIONS = {"H0p": ("a i", "H[packed_index(0, 1 + at2(a, i, nv))]"),
               "Hpq": ("a i b j", "H[packed_index(1 + at2(a, i, nv), 1 + at2(b, j, nv))]")}
BELOW = "if at2(a, i, nv) <= at2(b, j, nv)"

CIS2_PARTS = [
    ("first_order", [
        "for (Index k = 0; k < packed_size(nv * no + 1); ++k) H[k] = 0;",
        NestBlock("a i", ["H0p[a i] += Fvo[a i]"], order="i a"),
        NestBlock("a j i", ["Hpq[a i a j] -= Foo[i j]"], order="a j i<=j"),
        NestBlock("i b a", ["Hpq[a i b i] += Fvv[a b]"], order="i b a<=b"),
        NestBlock("i a j b", [(BELOW, ["Hpq[a i b j] -= Rvovo[a j b i]"])], order="i a j b")]),
    ("reference_doubles", [
        "double e2 = 0;",
        NestBlock("a b i j", ["den = + Foo[i i] + Foo[j j] - Fvv[a a] - Fvv[b b]", "r = + Rvvoo[a b i j]",
                              "q = r[] / den[]", "T[a b i j] = + q[]", "e2: + q[] Rvvoo[a b i j]"],
                  order="j i b a", outer=["e2"]),
        "e2 /= 4;",
        NestBlock("a i b j", ["s = + T[a c i k] Rvvoo[b c j k] + T[b c j k] Rvvoo[a c i k] | k c",
                              "X6[a i b j] = + s[] / 2"], order="j b i a"),
        NestBlock("i j", ["s = + T[a b i k] Rvvoo[a b j k] + T[a b j k] Rvvoo[a b i k] | k b a",
                          "X7[i j] = + s[] / 4"], order="j i"),
        NestBlock("a b", ["s = + T[a c i j] Rvvoo[b c i j] + T[b c i j] Rvvoo[a c i j] | j i c",
                          "X8[a b] = + s[] / 4"], order="b a"),
        "H[0] += e2;",
        NestBlock("a i", ["Hpq[a i a i] += e2[]"], order="i a", outer=["e2"])]),
    ("reference_singles", [
        NestBlock("a i", ["s = 0",
                          ("j b", ["s: + T[a b i j] Fvo[b j]", "s: + T[b c i j] Rvvvo[b c a j] / 2 | c",
                                   "s: - Rvooo[b i j k] T[b a j k] / 2 | k"]),
                          "H0p[a i] += s[] / 2"], order="i a"),
        NestBlock("a j i", ["Hpq[a i a j] -= X7[i j]"], order="a j i<=j"),
        NestBlock("i b a", ["Hpq[a i b i] -= X8[a b]"], order="i b a<=b"),
        NestBlock("i a j b", [(BELOW, ["Hpq[a i b j] += X6[a i b j]"])], order="i a j b")]),
    ("single_doubles", [
        NestBlock("a0 i0", [
            "zero = [0.0]",
            ("k j b c", ["U[c b j k] = + zero[]"]),
            ("k c", ["f = + Fvo[c k]", "U[a0 c i0 k] += f[]", "U[c a0 i0 k] -= f[]", "U[a0 c k i0] -= f[]",
                     "U[c a0 k i0] += f[]"]),
            ("j k c", ["ro = + Rvooo[c i0 j k]", "U[c a0 j k] -= ro[]", "U[a0 c j k] += ro[]"]),
            ("j b c", ["rv = + Rvvvo[c b a0 j]", "U[c b i0 j] += rv[]", "U[c b j i0] -= rv[]"]),
            ("k j b c", ["den = + Foo[j j] + Foo[k k] - Fvv[c c] - Fvv[b b]", "u = + U[c b j k]",
                         "q = u[] / den[]", "V[c b j k] = + q[]"]),
            ("j c", ["w[c j] = + zero[]"]),
            "e = 0",
            ("k j b c", [("if j == i0 || k == i0 || c == a0 || b == a0", [
                "v = + V[c b j k]",
                "e: + v[] Rvvoo[c b j k] / 4",
                "w[c j] += v[] Fvo[b k]",
                ("l", ["w[c l] -= v[] Rvooo[b l k j] / 2"]),
                ("d", ["w[d j] += v[] Rvvvo[c b d k] / 2"])])]),
            "H0p[a0 i0] += e[] / 2",
            ("i a", [("if at2(a, i, nv) <= at2(a0, i0, nv)", ["Hpq[a i a0 i0] += w[a i]"])])],
            order="i0 a0")]),
]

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
    Routine("sci_H_CIS2", "the second-order matrix over the reference and the singles", None, C, C_ARRAYS, SIZES,
            ["double* H", "const double* Foo", "const double* Fvo", "const double* Fvv", "const double* Rvooo",
             "const double* Rvovo", "const double* Rvvoo", "const double* Rvvvo", "int No", "int Nv"], None,
            positions=C_POSITIONS, scratch=["T", "U", "V", "X6", "X7", "X8", "w"], parts=CIS2_PARTS,
            outline_parts=True),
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
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "namespace {\n\n" + SAME_SPIN_BLOCK.code() + "\n}  // namespace\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
