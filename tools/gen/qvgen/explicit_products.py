"""Explicit products and contractions, no Fock or integral block
(summation over repeated indices c, d virtual, k, l occupied):
  sci_S2T11  R2(a,b,i,j) += x [U1(a,i) V1(b,j) + V1(a,i) U1(b,j) - U1(a,j) V1(b,i) - V1(a,j) U1(b,i)]
  uci_S2T11  same-spin blocks as sci_S2T11, the mixed block
             R2ab(a,B,i,J) += x [V1a(a,i) U1b(B,J) + U1a(a,i) V1b(B,J)]
  rci_S2T11  R2(a,b,i,j) += x [U1(a,i) V1(b,j) + V1(a,i) U1(b,j)]
  sci_S11T2  R1(a,i) += x X2(a,c,i,k) U1(c,k)
  rci_S11T2  R1(a,i) += x [2 X2(a,c,i,k) - X2(c,a,i,k)] U1(c,k)
  sci_T12    the nine cyclic products U1(p,m) X2(q,r,n,o) on each canonical
             triple, written on its 36 signed positions
  rci_T12    R3 += x [(X2(a,b,i,j) - X2(b,a,i,j)) U1(c,k) + X2(b,c,j,k) U1(a,i)
             - X2(a,c,j,k) U1(b,i) - X2(b,c,i,k) U1(a,j) + X2(a,c,i,k) U1(b,j)]
  sci_S21T3  U1(c,k) X3(a,b,c,i,j,k) on each canonical pair, four signed positions
  sci_S12T3  R1(a,i) += x/4 X2(c,d,k,l) X3(a,c,d,i,k,l)
  rci_S12T3  its closed-shell form over restricted triples of rci_T12 shape
No scratch; positions in 64 bits. From the term tables below (see term_table
for the notation; capital letters run over the beta orbitals).

Tests: tests/correlation/amplitude_terms/explicit_products_test.cpp.
"""
from .common import banner
from .term_table import Block, NestBlock, Routine

FAMILY = "explicit_products"
CPP = "src/correlation/amplitude_terms/gen/explicit_products.cpp"

SPACES = dict({l: "nv" for l in "abcd"}, **{l: "no" for l in "ijkl"})
T3 = "nv nv nv no no no"
ARRAYS = {"R1": "nv no", "R2": "nv nv no no", "R3": T3, "cyclic": T3, "U1": "nv no", "V1": "nv no", "X2": "nv nv no no",
          "X2t": "nv nv no no", "X2d": "nv nv no no", "X3": T3, "x": ""}
SIZES = {"no": "No", "nv": "Nv"}


def s2t11(r2, u, v, index="a b i j"):
    a, b, i, j = index.split()
    p = ("+ {u}[{a} {i}] {v}[{b} {j}] + {v}[{a} {i}] {u}[{b} {j}] - {u}[{a} {j}] {v}[{b} {i}]"
         " - {v}[{a} {j}] {u}[{b} {i}]")
    return NestBlock(index, ["p = " + p.format(u=u, v=v, a=a, b=b, i=i, j=j),
                             "%s[%s] += x[] p[]" % (r2, index)])


# The nine cyclic products of sci_T12, in the kernel's order (the virtual
# rotation outer), summed out of line: about a fifth faster than in place.
CYCLIC = [(v0, v1, v2, o0, o1, o2)
          for v0, v1, v2 in (("a", "b", "c"), ("b", "c", "a"), ("c", "a", "b"))
          for o0, o1, o2 in (("i", "j", "k"), ("j", "k", "i"), ("k", "i", "j"))]

USPACES = {"a": "va", "b": "va", "i": "oa", "j": "oa", "A": "vb", "B": "vb", "I": "ob", "J": "ob"}
UARRAYS = {"R2aa": "va va oa oa", "R2bb": "vb vb ob ob", "R2ab": "va vb oa ob", "U1a": "va oa", "U1b": "vb ob",
           "V1a": "va oa", "V1b": "vb ob", "x": ""}
USIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}

ROUTINES = [
    Routine("sci_S2T11", "the antisymmetrised singles product into doubles", None, SPACES, ARRAYS, SIZES,
            ["double* R2", "const double* U1", "const double* V1", "double x", "int No", "int Nv"], None,
            blocks=[s2t11("R2", "U1", "V1")]),
    Routine("uci_S2T11", "the singles product into the three doubles blocks", None, USPACES, UARRAYS, USIZES,
            ["double* R2aa", "double* R2bb", "double* R2ab", "const double* U1a", "const double* U1b",
             "const double* V1a", "double x", "const double* V1b", "int Noa", "int Nob", "int Nva", "int Nvb"],
            None, blocks=[s2t11("R2aa", "U1a", "V1a"), s2t11("R2bb", "U1b", "V1b", "A B I J"),
                          NestBlock("a B i J", ["p = + V1a[a i] U1b[B J] + U1a[a i] V1b[B J]",
                                                "R2ab[a B i J] += x[] p[]"])]),
    Routine("rci_S2T11", "the singles product into restricted doubles", None, SPACES, ARRAYS, SIZES,
            ["double* R2", "const double* U1", "const double* V1", "double x", "int No", "int Nv"], None,
            blocks=[NestBlock("a b i j", ["p = + U1[a i] V1[b j] + V1[a i] U1[b j]", "R2[a b i j] += x[] p[]"])]),
    Routine("sci_S11T2", "doubles times singles into singles", None, SPACES, ARRAYS, SIZES,
            ["double* R1", "const double* U1", "const double* X2", "double x", "int No", "int Nv"], None,
            blocks=[NestBlock("a i", ["s = + X2[a c i k] U1[c k] | k c", "R1[a i] += x[] s[]"])]),
    Routine("rci_S11T2", "restricted doubles times singles into singles", None, SPACES, ARRAYS, SIZES,
            ["double* R1", "const double* U1", "const double* X2", "double x", "int No", "int Nv"], None,
            combos={"X2t": ("a b i j", "+ 2 X2[a b i j] - X2[b a i j]")},
            blocks=[NestBlock("a i", ["s = + X2t[a c i k] U1[c k] | k c", "R1[a i] += x[] s[]"])]),
    Routine("sci_T12", "the singles-doubles product into triples", None, SPACES, ARRAYS, SIZES,
            ["double* R3", "const double* U1", "const double* X2", "double x", "int No", "int Nv"], None,
            functions=[Block(("cyclic", "a b c i j k"), ["+ U1[%s %s] X2[%s %s %s %s]" % (v0, o0, v1, v2, o1, o2)
                                                         for v0, v1, v2, o0, o1, o2 in CYCLIC], outline=True)],
            blocks=[NestBlock("a b c i j k", ["s = + cyclic[a b c i j k]", "R3[a b c i j k] += x[] s[]"],
                              scatter=True)]),
    Routine("rci_T12", "the singles-doubles product into restricted triples", None, SPACES, ARRAYS, SIZES,
            ["double* R3", "const double* U1", "const double* X2", "double x", "int No", "int Nv"], None,
            combos={"X2d": ("a b i j", "+ X2[a b i j] - X2[b a i j]")},
            blocks=[NestBlock("a b c i j k", [
                "p = + X2d[a b i j] U1[c k] + X2[b c j k] U1[a i] - X2[a c j k] U1[b i] - X2[b c i k] U1[a j]"
                " + X2[a c i k] U1[b j]", "R3[a b c i j k] += x[] p[]"])]),
    Routine("sci_S21T3", "singles times triples into canonical doubles", None, SPACES, ARRAYS, SIZES,
            ["double* R2", "const double* U1", "const double* X3", "double x", "int No", "int Nv"], None,
            blocks=[NestBlock("a b i j", ["s = + U1[c k] X3[a b c i j k] | k c", "R2[a b i j] += x[] s[]"],
                              scatter=True)]),
    Routine("sci_S12T3", "doubles times triples into singles", None, SPACES, ARRAYS, SIZES,
            ["double* R1", "const double* X2", "const double* X3", "double x", "int No", "int Nv"], None,
            blocks=[NestBlock("a i", ["s = + X2[c d k l] X3[a c d i k l] | l k d c", "R1[a i] += 1/4 x[] s[]"])]),
    Routine("rci_S12T3", "restricted doubles times triples into singles", None, SPACES, ARRAYS, SIZES,
            ["double* R1", "const double* X2", "const double* X3", "double x", "int No", "int Nv"], None,
            blocks=[NestBlock("a i", [
                "s = 0",
                ("l k d c", ["cy = + X3[c d a i k l] + X3[d a c i k l] + X3[c d a k l i]",
                             "p = + 2 X3[a c d i k l] + cy[] + X3[a d c i l k]",
                             "q = + X3[a d c i k l] - X3[a c d i k l] - cy[]",
                             "s: + X2[c d k l] p[] + X2[c d l k] X3[a c d i l k] + X2[d c k l] q[]"]),
                "R1[a i] += 1/4 x[] s[]"])]),
]


def files():
    cpp = banner(FAMILY, "The explicit products and contractions; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/explicit_products.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/signed_scatter.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::at6;\n" \
           "using amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
