"""The spin-orbital doubles projection of H T1 T2 (sci_H2T12) over
antisymmetrised blocks, in three passes over the target, one per block
(Fvo, Rvvvo, Rvooo), each forming its intermediates first; every element is
formed, the permutations P(ab)P(ij) written out:
  pass 1: tau T2 + P(ab)P(ij) T1(a,i) Wvo1(b,j) - Woo1 and Wvv1 dressings of T2
  pass 2: 1/2 P(ab)P(ij) T1(a,i) Wvo2(b,j) + Wvv2 dressings + four Wvovo2 rings
          + 1/2 sum_k (T1(a,k) Wvooo2(b,k,i,j) - T1(b,k) Wvooo2(a,k,i,j))
  pass 3: minus [1/2 P(ab)P(ij) T1(a,i) Wvo3(b,j) + Woo3 dressings
          - sum_k (T1(a,k) Wvooo3(b,k,j,i) + T1(b,k) Wvooo3(a,k,i,j))
          + 1/2 sum_kl T2(a,b,k,l) (Woooo3(i,j,k,l) - Woooo3(j,i,k,l))]
with Wvo1(a,i) = sum_kc T2(c,a,k,i) Fvo(c,k), Woo1(k,i) = sum_c Fvo(c,k) T1(c,i),
Wvv1(c,a) = sum_k Fvo(c,k) T1(a,k), tau = tr Woo1; Wvovo2(a,k,b,i) = sum_e
T1(e,i) Rvvvo(e,a,b,k), Wvooo2(a,k,i,j) = sum_ef T2(e,f,i,j) Rvvvo(e,f,a,k),
Wvo2(a,i) = sum_k Wvooo2(a,k,i,k), Wvv2(c,a) = -sum_k Wvovo2(c,k,a,k);
Wvooo3(a,k,i,j) = sum_me (T2(e,a,m,j) Rvooo(e,i,m,k) - T2(e,a,m,i) Rvooo(e,j,m,k)),
Wvo3(a,i) = sum_kle T2(e,a,l,k) Rvooo(e,i,l,k), Woooo3(i,j,k,l) = sum_e
T1(e,j) Rvooo(e,i,k,l), Woo3(k,i) = -sum_l Woooo3(i,l,k,l).
Scratch: Nv^2 No^2 + Nv No^3 + No^4 + Nv No + Nv^2 + No^2, each pass's
intermediates in the arrays of the one before. From the term tables below
(see term_table for the notation); the restricted form (rci_H2T12, its
rings as matrix products) is written by hand in singles_doubles_products.cpp.

Tests: tests/correlation/amplitude_terms/singles_doubles_products_test.cpp.
"""
from .common import banner
from .term_table import NestBlock, Routine

FAMILY = "singles_doubles_products"
CPP = "src/correlation/amplitude_terms/gen/singles_doubles_products.cpp"

SPACES = dict({l: "nv" for l in "abcef"}, **{l: "no" for l in "ijklm"})
D2 = "nv nv no no"
ARRAYS = {"Y2": D2, "T1": "nv no", "T2": D2, "Fvo": "nv no", "Rvooo": "nv no no no", "Rvvvo": "nv nv nv no",
          "x": "", "Wvovo": "nv no nv no", "Wvooo": "nv no no no", "Woooo": "no no no no", "Wvo": "nv no",
          "Wvv": "nv nv", "Woo": "no no", "W4t": "no no no no"}
SIZES = {"no": "No", "nv": "Nv"}
ARGS = ["double* Y2", "const double* T1", "const double* T2", "const double* Fvo", "const double* Rvooo",
        "const double* Rvvvo", "double x", "int No", "int Nv"]
PP = "pp = + T1[a i] Wvo[b j] - T1[a j] Wvo[b i] - T1[b i] Wvo[a j] + T1[b j] Wvo[a i]"

FOCK = [
    NestBlock("k i", ["s = + Fvo[c k] T1[c i] | c", "Woo[k i] = s[]"]),
    "double tau = 0;",
    NestBlock("k", ["tau: + Woo[k k]"], outer=["tau"]),
    NestBlock("a i", ["s = + T2[c a k i] Fvo[c k] | k c", "Wvo[a i] = s[]"]),
    NestBlock("c a", ["s = + Fvo[c k] T1[a k] | k", "Wvv[c a] = s[]"]),
    NestBlock("a b i j", [PP, "s = + tau[] T2[a b i j] + pp[]",
                          "s: - Woo[k i] T2[a b k j] - T2[a b i k] Woo[k j] | k",
                          "s: - Wvv[c a] T2[c b i j] - T2[a c i j] Wvv[c b] | c", "Y2[a b i j] += x[] s[]"],
              outer=["tau"]),
]

VVVO = [
    NestBlock("a k b i", ["s = + T1[e i] Rvvvo[e a b k] | e", "Wvovo[a k b i] = s[]"]),
    NestBlock("a k i j", ["s = + T2[e f i j] Rvvvo[e f a k] | f e", "Wvooo[a k i j] = s[]"]),
    NestBlock("a i", ["s = + Wvooo[a k i k] | k", "Wvo[a i] = s[]"]),
    NestBlock("c a", ["s = - Wvovo[c k a k] | k", "Wvv[c a] = s[]"]),
    NestBlock("a b i j", [PP, "s = + 1/2 pp[]", "s: + T2[a c i j] Wvv[c b] + Wvv[c a] T2[c b i j] | c",
                          "s: + T2[a c i k] Wvovo[c k b j] + Wvovo[c k a i] T2[c b k j] + T2[a c k j] Wvovo[c k b i]"
                          " + T2[c b i k] Wvovo[c k a j] | k c",
                          "u = + T1[a k] Wvooo[b k i j] - T1[b k] Wvooo[a k i j] | k", "v = + s[] + 1/2 u[]",
                          "Y2[a b i j] += x[] v[]"]),
]

VOOO = [
    NestBlock("a k i j", ["s = + T2[e a m j] Rvooo[e i m k] - T2[e a m i] Rvooo[e j m k] | m e",
                          "Wvooo[a k i j] = s[]"]),
    NestBlock("a i", ["s = + T2[e a l k] Rvooo[e i l k] | k l e", "Wvo[a i] = s[]"]),
    NestBlock("i j k l", ["s = + T1[e j] Rvooo[e i k l] | e", "Woooo[i j k l] = s[]"]),
    NestBlock("k i", ["s = - Woooo[i l k l] | l", "Woo[k i] = s[]"]),
    NestBlock("a b i j", [PP, "s = + 1/2 pp[]", "s: + T2[a b i k] Woo[k j] + Woo[k i] T2[a b k j] | k",
                          "s: - T1[a k] Wvooo[b k j i] - T1[b k] Wvooo[a k i j] | k",
                          "u = + T2[a b k l] W4t[i j k l] | l k", "v = + s[] + 1/2 u[]", "Y2[a b i j] -= x[] v[]"]),
]

ROUTINES = [
    Routine("sci_H2T12", "the spin-orbital doubles projection of H T1 T2", None, SPACES, ARRAYS, SIZES, ARGS, None,
            combos={"W4t": ("i j k l", "+ Woooo[i j k l] - Woooo[j i k l]")},
            scratch=["Wvovo", "Wvooo", "Woooo", "Wvo", "Wvv", "Woo"], scalars=["x"],
            parts=[("fock", FOCK), ("vvvo", VVVO), ("vooo", VOOO)], inline_parts=True),
]


def files():
    cpp = banner(FAMILY, "The spin-orbital doubles projection of H T1 T2; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
