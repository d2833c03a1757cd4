"""The Hamiltonian counterpart of the overlap products, from the term tables
below (see term_table for the notation; every element is formed from sums
taken apart and joined, the order the kernels were first written in).

The subspace Hamiltonian of the CIS+SD, CISDSD and CIS3 drivers (the
"E12T12=" check): with H the level-keeping part in normal order (Fvv, Foo,
Roooo, Rvovo, Rvvvv), Y1(a,i) += <Phi_i^a| X2^+ H T1 T2 |0> and
Y2(a,b,i,j) += <Phi_ij^ab| X1^+ H T1 T2 |0>. Every overlap term occurs
twice, with T1 replaced by its image HT1 and with T2 replaced by HT2, and
the blocks join T1 to T2 or to the vector through the T1-dressed blocks
  HT1vvvo(a,b,c,i) = sum_d Rvvvv(a,b,c,d) T1(d,i)
                     + sum_m (T1(a,m) Rvovo(b,m,c,i) - T1(b,m) Rvovo(a,m,c,i)),
  HT1vooo(a,k,i,j) = sum_l T1(a,l) Roooo(l,k,i,j)
                     + sum_d (T1(d,j) Rvovo(a,k,d,i) - T1(d,i) Rvovo(a,k,d,j));
fourteen singles and thirteen doubles terms in all, every element formed.
rci_H12T12 is the closed-shell form (plain integrals, Rvvoo entering the
spin-summed rings and dressed blocks): the alpha singles and alpha-beta
doubles of the spin-orbital kernel on the images of closed-shell arrays;
uci_H12T12 the aa, bb and ab blocks of it, every intermediate in its spin
blocks (the mixed rings aabb and bbaa included; lower-case letters alpha,
upper-case beta orbitals). Each routine is formed in parts, one file-local
routine a part. A null Foo or Fvv of sci_H12T12 and rci_H12T12 is read as
zeros. Scratch from the arena:
5 No Nv + 4 No^2 + 4 Nv^2 + 3 No^3 Nv + 3 No^2 Nv^2 + No Nv^3 + 2 No^4
(rci_H12T12: 3 No^2 Nv^2 more).

Tests: tests/correlation/amplitude_terms/hamiltonian_overlaps_test.cpp
(<X| H - E0 |T1 T2> on determinants).
"""
import re

from .common import banner
from .term_table import Routine, SumBlock

FAMILY = "hamiltonian_overlaps"
CPP = "src/correlation/amplitude_terms/gen/hamiltonian_overlaps.cpp"

SPACES = {"a": "nv", "b": "nv", "c": "nv", "d": "nv", "e": "nv",
          "i": "no", "j": "no", "k": "no", "l": "no", "m": "no", "n": "no"}
SIZES = {"no": "No", "nv": "Nv"}
VO, OO, VV, VOOO, VVOO, VOVO, VVVO, OOOO = ("nv no", "no no", "nv nv", "nv no no no", "nv nv no no", "nv no nv no",
                                            "nv nv nv no", "no no no no")
ARRAYS = {"Y1": VO, "Y2": VVOO, "X1": VO, "X2": VVOO, "T1": VO, "T2": VVOO, "Foo": OO, "Fvv": VV, "Roooo": OOOO,
          "Rvovo": VOVO, "Rvvoo": VVOO, "Rvvvv": "nv nv nv nv",
          "HT1": VO, "X2T1": VO, "X2HT1": VO, "X1T2": VO, "X1HT2": VO,
          "XT2oo": OO, "XHT2oo": OO, "X1T1oo": OO, "X1HT1oo": OO,
          "XT2vv": VV, "XHT2vv": VV, "X1T1vv": VV, "X1HT1vv": VV,
          "HT1vooo": VOOO, "X2HT1vooo": VOOO, "X1T2vooo": VOOO,
          "HT2": VVOO, "XT2ring": VVOO, "XT2xring": VVOO, "X1HT1vovo": VOVO, "X1HT1vovoA": VOVO,
          "X1HT1vvoo": VVOO, "HT1vvvo": VVVO, "XT2oooo": OOOO, "X1HT1oooo": OOOO,
          "sXT1": "", "sXHT1": "", "sXT2": "", "sXHT2": "",
          "X2t": VVOO, "X2u": VVOO, "T2t": VVOO, "HT2t": VVOO, "T2u": VVOO, "XT2r": VVOO, "XT2s": VVOO,
          "HT1vvvoA": VVVO, "HT1ooox": VOOO, "HT1oooy": VOOO, "HT1vvvx": VVVO, "X1HT1oooox": OOOO, "T2a": VVOO,
          "Rt": VVOO}
ARGS = ["double* Y1", "double* Y2", "const double* X1", "const double* X2", "const double* T1", "const double* T2",
        "const double* Foo", "const double* Fvv", "const double* Roooo", "const double* Rvovo"]
SCALARS = ["sXT1", "sXHT1", "sXT2", "sXHT2"]

S = lambda output, lines: SumBlock(output, lines, set=True)  # noqa: E731


def split(blocks, starts):
    """Parts of a routine: starts lists (label, output of the part's first
    block) in order; each part runs to the next."""
    firsts = [next(n for n, b in enumerate(blocks) if b.out_array == out) for _, out in starts]
    return [(label, blocks[a:b]) for (label, _), a, b in zip(starts, firsts, firsts[1:] + [len(blocks)])]

SCI = Routine(
    "sci_H12T12", "the spin-orbital form", None, SPACES, ARRAYS, SIZES,
    ARGS + ["const double* Rvvvv", "int No", "int Nv"], None, zero=["Foo", "Fvv"],
    scratch=["HT1", "X2T1", "X2HT1", "X1T2", "X1HT2", "XT2oo", "XHT2oo", "X1T1oo", "X1HT1oo", "XT2vv", "XHT2vv",
             "X1T1vv", "X1HT1vv", "HT1vooo", "X2HT1vooo", "X1T2vooo", "HT2", "XT2ring", "X1HT1vovo", "HT1vvvo",
             "XT2oooo", "X1HT1oooo"] + SCALARS,
    parts=split([
        # Images of the amplitudes.
        S(("HT1", "a i"), ["= Fvv[a c] T1[c i] | c", "&- Foo[i k] T1[a k] | k", "&- Rvovo[a k c i] T1[c k] | c k"]),
        S(("HT2", "a b i j"), [
            "= Fvv[a e] T2[e b i j] + Fvv[b e] T2[a e i j] | e",
            "&- Foo[i m] T2[a b m j] + Foo[j m] T2[a b i m] | m",
            "+= 1/2 : Roooo[i j m n] T2[a b m n] | n m",
            "+= 1/2 : Rvvvv[a b c d] T2[c d i j] | d c",
            "+= Rvovo[c j b m] T2[c a i m] + Rvovo[c i b m] T2[c a m j] - Rvovo[c i a m] T2[c b m j]"
            " - Rvovo[c j a m] T2[c b i m] | c m"]),
        S(("HT1vvvo", "a b c i"), ["= Rvvvv[a b c d] T1[d i] | d",
                                   "&+ T1[a m] Rvovo[b m c i] - T1[b m] Rvovo[a m c i] | m"]),
        S(("HT1vooo", "a k i j"), ["= T1[a l] Roooo[l k i j] | l",
                                   "&+ T1[d j] Rvovo[a k d i] - T1[d i] Rvovo[a k d j] | d"]),
        # Contractions with the vector.
        S(("sXT1", ""), ["= X1[c k] T1[c k] | k c"]),
        S(("sXHT1", ""), ["= X1[c k] HT1[c k] | k c"]),
        S(("sXT2", ""), ["= X2[c d k l] T2[c d k l] | l k d c"]),
        S(("sXHT2", ""), ["= X2[c d k l] HT2[c d k l] | l k d c"]),
        S(("XT2oo", "i k"), ["= T2[c d i m] X2[c d k m] | m d c"]),
        S(("XHT2oo", "i k"), ["= HT2[c d i m] X2[c d k m] | m d c"]),
        S(("XT2vv", "a c"), ["= T2[a d m n] X2[c d m n] | n m d"]),
        S(("XHT2vv", "a c"), ["= HT2[a d m n] X2[c d m n] | n m d"]),
        S(("X2T1", "a i"), ["= X2[a c i k] T1[c k] | k c"]),
        S(("X2HT1", "a i"), ["= X2[a c i k] HT1[c k] | k c", "&+ 1/2 : X2[d c i k] HT1vvvo[d c a k] | k c d",
                             "&+ 1/2 : X2[d a l k] HT1vooo[d i l k] | k l d"]),
        S(("X1T2", "a i"), ["= X1[c k] T2[a c i k] | k c"]),
        S(("X1HT2", "a i"), ["= X1[c k] HT2[a c i k] | k c"]),
        S(("X1T1oo", "i m"), ["= T1[c i] X1[c m] | c"]),
        S(("X1T1vv", "a e"), ["= T1[a k] X1[e k] | k"]),
        S(("X1HT1oo", "j m"), ["= HT1[c j] X1[c m] | c", "&+ X1[d k] HT1vooo[d m j k] | d k"]),
        S(("X1HT1vv", "b c"), ["= HT1[b k] X1[c k] | k", "&- X1[d k] HT1vvvo[b d c k] | d k"]),
        S(("XT2ring", "a b i j"), ["= T2[a d i m] X2[b d j m] | d m"]),
        S(("XT2oooo", "k i m l"), ["= T2[c d k i] X2[c d m l] | d c"]),
        S(("X2HT1vooo", "d i l k"), ["= 1/4 : X2[c e l k] HT1vvvo[c e d i] | e c"]),
        S(("X1HT1vovo", "a k c i"), ["= X1[d k] HT1vvvo[a d c i] | d"]),
        S(("X1HT1oooo", "n m i j"), ["= X1[d n] HT1vooo[d m i j] | d"]),
        S(("X1T2vooo", "e m i j"), ["= X1[d m] T2[e d i j] | d"]),
        # Singles.
        SumBlock(("Y1", "a i"), [
            "= 1/4 HT1[a i] sXT2[] + 1/4 T1[a i] sXHT2[]",
            "-= 1/2 : HT1[a k] XT2oo[i k] + XHT2oo[i k] T1[a k] | k",
            "-= 1/2 : HT1[c i] XT2vv[a c] + XHT2vv[a c] T1[c i] | c",
            "+= X2T1[c k] HT2[a c i k] + T2[a c i k] X2HT1[c k] | c k",
            "+= T2[a d l k] X2HT1vooo[d i l k] + XT2ring[a d l k] HT1vooo[d l k i] | d l k",
            "+= 1/2 : XT2oo[k l] HT1vooo[a k i l] | l k",
            "-= 1/2 : HT1vvvo[a d c i] XT2vv[c d] | d c",
            "+= XT2ring[c d i k] HT1vvvo[a d c k] | d c k",
            "+= 1/4 : XT2oooo[k i m l] HT1vooo[a k m l] | m l k"]),
        # Doubles.
        SumBlock(("Y2", "a b i j"), [
            "= T1[a i] X1HT2[b j] + T1[b j] X1HT2[a i] - X1HT2[a j] T1[b i] - X1HT2[b i] T1[a j]",
            "+= X1T2[a i] HT1[b j] + X1T2[b j] HT1[a i] - HT1[b i] X1T2[a j] - HT1[a j] X1T2[b i]",
            "+= T2[a b i j] sXHT1[] + HT2[a b i j] sXT1[]",
            "+= X1T1oo[j m] HT2[a b m i] + X1T1oo[i m] HT2[a b j m] + T2[a b m i] X1HT1oo[j m]"
            " + T2[a b j m] X1HT1oo[i m] | m",
            "+= X1T1vv[a e] HT2[b e i j] + X1T1vv[b e] HT2[a e j i] + T2[e a i j] X1HT1vv[b e]"
            " + T2[b e i j] X1HT1vv[a e] | e",
            "+= T2[a c m i] X1HT1vovo[b m c j] + T2[c b m i] X1HT1vovo[a m c j] + T2[a c j m] X1HT1vovo[b m c i]"
            " + T2[c b j m] X1HT1vovo[a m c i] | c m",
            "+= X1T2[e i] HT1vvvo[a b e j] - X1T2[e j] HT1vvvo[a b e i] | e",
            "+= X1T2[b m] HT1vooo[a m i j] - X1T2[a m] HT1vooo[b m i j] | m",
            "-= HT1vvvo[a b e m] X1T2vooo[e m i j] | e m",
            "+= X1T2vooo[b n m i] HT1vooo[a m j n] + X1T2vooo[b n j m] HT1vooo[a m i n]"
            " - HT1vooo[b m i n] X1T2vooo[a n j m] - HT1vooo[b m j n] X1T2vooo[a n m i]"
            " + T2[a b m n] X1HT1oooo[n m i j] | n m"]),
    ], [("images", "HT1"), ("vector_traces", "sXT1"), ("vector_singles", "X2T1"), ("vector_rings", "XT2ring"),
        ("singles", "Y1"), ("doubles", "Y2")]))

RCI = Routine(
    "rci_H12T12", "the restricted closed-shell form", None, SPACES, ARRAYS, SIZES,
    ARGS + ["const double* Rvvoo", "const double* Rvvvv", "int No", "int Nv"], None, zero=["Foo", "Fvv"],
    combos={"X2t": ("a b i j", "+ 2 X2[a b i j] - X2[b a i j]"),
            "X2u": ("a d k l", "+ 2 X2[a d k l] - X2[a d l k]"),
            "T2t": ("a b i j", "+ 2 T2[a b i j] - T2[b a i j]"),
            "T2u": ("a d l k", "+ 2 T2[a d l k] - 4 T2[d a l k]"),
            "T2a": ("b e j m", "+ T2[b e j m] - T2[e b j m]"),
            "HT2t": ("a c i k", "+ 2 HT2[a c i k] - HT2[c a i k]"),
            "Rt": ("a c i k", "+ 2 Rvvoo[a c i k] - Rvovo[c i a k]"),
            "HT1vvvoA": ("a d c i", "+ HT1vvvo[a d c i] - HT1vvvo[d a c i]"),
            "HT1vvvx": ("d a c i", "+ HT1vvvo[d a c i] - 1/2 HT1vvvo[a d c i]"),
            "HT1ooox": ("a k i l", "+ HT1vooo[a k i l] - 1/2 HT1vooo[a k l i]"),
            "HT1oooy": ("a k l m", "+ 1/2 HT1vooo[a k l m] - HT1vooo[a k m l]"),
            "XT2r": ("a d l k", "+ 2 XT2ring[a d l k] + XT2xring[a d l k]"),
            "XT2s": ("a d l k", "+ XT2ring[a d l k] + 2 XT2xring[a d l k]"),
            "X1HT1oooox": ("n m i j", "+ X1HT1oooo[n m i j] + X1HT1oooo[m n j i]")},
    scratch=["HT1", "X2T1", "X2HT1", "X1T2", "X1HT2", "XT2oo", "XHT2oo", "X1T1oo", "X1HT1oo", "XT2vv", "XHT2vv",
             "X1T1vv", "X1HT1vv", "HT1vooo", "X2HT1vooo", "X1T2vooo", "HT2", "XT2ring", "XT2xring", "X1HT1vovo",
             "X1HT1vovoA", "X1HT1vvoo", "HT1vvvo", "XT2oooo", "X1HT1oooo"] + SCALARS,
    parts=split([
        # Images of the amplitudes.
        S(("HT1", "a i"), ["= Fvv[c a] T1[c i] | c", "&- Foo[k i] T1[a k] | k", "&+ Rt[a c i k] T1[c k] | c k"]),
        S(("HT2", "a b i j"), [
            "= T2[a e i j] Fvv[e b] + T2[e b i j] Fvv[e a] | e",
            "&- Foo[m i] T2[a b m j] + Foo[m j] T2[a b i m] | m",
            "+= T2[a b m n] Roooo[m n i j] | n m",
            "+= T2[c d i j] Rvvvv[c d a b] | d c",
            "+= T2t[a c i m] Rvvoo[b c j m] + T2t[c b m j] Rvvoo[a c i m] - Rvovo[c j a m] T2[c b i m]"
            " - Rvovo[c i a m] T2[c b m j] - Rvovo[c j b m] T2[a c i m] - Rvovo[c i b m] T2[a c m j] | c m"]),
        S(("HT1vvvo", "a b c i"), ["= Rvvvv[a b c d] T1[d i] | d",
                                   "&- Rvovo[a m c i] T1[b m] + Rvvoo[c b m i] T1[a m] | m"]),
        S(("HT1vooo", "a k i j"), ["= T1[a l] Roooo[l k i j] | l",
                                   "&- Rvovo[a k d j] T1[d i] + Rvvoo[a d i k] T1[d j] | d"]),
        # Contractions with the vector.
        S(("sXT1", ""), ["= 2 : X1[c k] T1[c k] | k c"]),
        S(("sXHT1", ""), ["= 2 : X1[c k] HT1[c k] | k c"]),
        S(("X1T1oo", "i m"), ["= T1[c i] X1[c m] | c"]),
        S(("X1T1vv", "a e"), ["= T1[a k] X1[e k] | k"]),
        S(("X1HT1vovo", "a k c i"), ["= X1[d k] HT1vvvo[a d c i] | d"]),
        S(("X1HT1vovoA", "a k c i"), ["= X1[d k] HT1vvvoA[a d c i] | d"]),
        S(("X1HT1vvoo", "c a k i"), ["= X1[d k] HT1vvvo[d a c i] | d"]),
        S(("X1HT1oooo", "n m i j"), ["= X1[d n] HT1vooo[d m i j] | d"]),
        S(("X1HT1oo", "j m"), ["= HT1[c j] X1[c m] | c", "&+ X1HT1oooo[k m j k] - 2 X1HT1oooo[k m k j] | k"]),
        S(("X1HT1vv", "b c"), ["= HT1[b k] X1[c k] - X1HT1vovoA[b k c k] - X1HT1vovo[b k c k] | k"]),
        S(("X2T1", "a i"), ["= X2t[a c i k] T1[c k] | k c"]),
        S(("X2HT1", "a i"), ["= X2t[a c i k] HT1[c k] | k c", "&+ X2t[c d i k] HT1vvvo[c d a k] | k d c",
                             "&+ X2u[a d k l] HT1vooo[d i l k] | l k d"]),
        S(("X1T2", "a i"), ["= X1[c k] T2t[a c i k] | k c"]),
        S(("X1HT2", "a i"), ["= X1[c k] HT2t[a c i k] | k c"]),
        S(("XT2ring", "a b i j"), ["= 2 T2[a d i m] X2[b d j m] - T2[d a i m] X2[b d j m] - T2[a d i m] X2[d b j m]"
                                   " | d m"]),
        S(("XT2xring", "a b i j"), ["= T2[d a i m] X2[d b j m] | d m"]),
        S(("XT2oo", "i k"), ["= XT2ring[c c i k] + 2 XT2xring[c c i k] | c"]),
        S(("XT2vv", "a c"), ["= XT2ring[a c m m] + 2 XT2xring[a c m m] | m"]),
        S(("sXT2", ""), ["= 2 : XT2oo[i i] | i"]),
        S(("XT2oooo", "k i m l"), ["= 2 : T2[c d k i] X2[c d m l] | d c"]),
        S(("XHT2oo", "i k"), ["= 2 : HT2[c d i m] X2t[c d k m] | m d c"]),
        S(("sXHT2", ""), ["= 2 : XHT2oo[i i] | i"]),
        S(("XHT2vv", "a c"), ["= 2 : HT2[a d m n] X2t[c d m n] | n m d"]),
        S(("X2HT1vooo", "d i l k"), ["= 1/2 : X2[c e l k] HT1vvvo[c e d i] | e c"]),
        S(("X1T2vooo", "e m i j"), ["= X1[d m] T2[e d i j] | d"]),
        # Singles.
        SumBlock(("Y1", "a i"), [
            "= 1/4 HT1[a i] sXT2[] + 1/4 T1[a i] sXHT2[]",
            "-= 1/2 : HT1[a k] XT2oo[i k] + XHT2oo[i k] T1[a k] | k",
            "-= 1/2 : HT1[c i] XT2vv[a c] + XHT2vv[a c] T1[c i] | c",
            "+= X2T1[c k] HT2t[a c i k] + T2t[a c i k] X2HT1[c k] | c k",
            "+= T2u[a d l k] X2HT1vooo[d i l k] + XT2r[a d l k] HT1vooo[d l k i] - XT2s[a d l k] HT1vooo[d l i k]"
            " | d l k",
            "+= XT2oo[k l] HT1ooox[a k i l] | l k",
            "+= XT2vv[c d] HT1vvvx[d a c i] | d c",
            "+= XT2r[c d i k] HT1vvvo[a d c k] - XT2s[c d i k] HT1vvvo[d a c k] | d c k",
            "+= XT2oooo[i k m l] HT1oooy[a k l m] | m l k"]),
        # Doubles.
        SumBlock(("Y2", "a b i j"), [
            "= T1[a i] X1HT2[b j] + T1[b j] X1HT2[a i] + X1T2[a i] HT1[b j] + X1T2[b j] HT1[a i]",
            "+= T2[a b i j] sXHT1[] + HT2[a b i j] sXT1[]",
            "-= X1T1oo[i m] HT2[a b m j] + X1T1oo[j m] HT2[a b i m] + X1HT1oo[i m] T2[a b m j]"
            " + X1HT1oo[j m] T2[a b i m] | m",
            "-= X1T1vv[b e] HT2[a e i j] + X1T1vv[a e] HT2[e b i j] + X1HT1vv[a e] T2[e b i j]"
            " + X1HT1vv[b e] T2[a e i j] | e",
            "+= X1HT1vvoo[e a m i] T2a[b e j m] + X1HT1vvoo[e b m j] T2a[e a m i] - X1HT1vovoA[a m e i] T2[e b m j]"
            " - X1HT1vovoA[b m e j] T2[a e i m] - X1HT1vovo[b m e i] T2[a e m j] - X1HT1vovo[a m e j] T2[e b i m]"
            " | e m",
            "+= X1T2[e i] HT1vvvo[a b e j] + X1T2[e j] HT1vvvo[b a e i] | e",
            "+= X1T2[a m] HT1vooo[b m j i] + X1T2[b m] HT1vooo[a m i j] | m",
            "-= HT1vvvo[a b e m] X1T2vooo[e m i j] + HT1vvvo[b a e m] X1T2vooo[e m j i] | e m",
            "+= 2 X1T2vooo[a n i m] HT1vooo[b m j n] + 2 X1T2vooo[b n j m] HT1vooo[a m i n]"
            " - HT1vooo[a m n i] X1T2vooo[b n j m] - HT1vooo[a m i n] X1T2vooo[b n m j]"
            " - HT1vooo[a m n j] X1T2vooo[b n m i] - HT1vooo[b m n j] X1T2vooo[a n i m]"
            " - HT1vooo[b m n i] X1T2vooo[a n m j] - HT1vooo[b m j n] X1T2vooo[a n m i]"
            " - T2[a b n m] X1HT1oooox[n m i j] | n m"]),
    ], [("images", "HT1"), ("singles_pairs", "sXT1"), ("doubles_pairs", "X2T1"), ("ladders", "XT2oooo"),
        ("singles", "Y1"), ("doubles", "Y2")]))

# The unrestricted form: lower-case letters run over alpha orbitals, upper-case
# over beta ones; a suffix names the spin block of an array (T2ab: alpha
# virtual, beta virtual, alpha occupied, beta occupied).
U_SPACES = dict({l: "va" for l in "abcd"}, **{l: "oa" for l in "ijklm"}, **{l: "vb" for l in "ABCD"},
                **{l: "ob" for l in "IJKLM"})
U_SIZES = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
U_ARRAYS = {}
for name, slots in {"X1": "v o", "T1": "v o", "HT1": "v o", "Foo": "o o", "Fvv": "v v", "Y1": "v o",
                    "X1T2_": "v o", "X1HT2_": "v o", "X2T1_": "v o", "X2HT1_": "v o", "X1T1oo_": "o o",
                    "X1T1vv_": "v v", "XT2oo_": "o o", "XT2vv_": "v v", "XHT2oo_": "o o", "XHT2vv_": "v v",
                    "X1HT1vv_": "v v", "X1HT1oo_": "o o"}.items():
    for s in "ab":
        U_ARRAYS[name + s] = " ".join(x + s for x in slots.split())
for name, slots in {"X2": "v v o o", "T2": "v v o o", "HT2": "v v o o", "Y2": "v v o o", "Roooo": "o o o o",
                    "Rvovo": "v o v o", "Rvvvv": "v v v v", "HT1vvvo_": "v v v o", "HT1vooo_": "v o o o",
                    "XT2ring_": "v v o o", "XT2oooo_": "o o o o", "X1HT1vovo_": "v o v o", "X2HT1vooo_": "v o o o",
                    "X1HT1oooo_": "o o o o", "X1T2vooo_": "v o o o"}.items():
    for s in ("aa", "bb"):
        U_ARRAYS[name + s] = " ".join(x + s[0] for x in slots.split())


def mixed(slots, spins):
    return " ".join(x + s for x, s in zip(slots.split(), spins.split()))


U_ARRAYS.update({
    "X2ab": mixed("v v o o", "a b a b"), "T2ab": mixed("v v o o", "a b a b"), "HT2ab": mixed("v v o o", "a b a b"),
    "Rooooab": mixed("o o o o", "a b a b"), "Rvovoab": mixed("v o v o", "a b a b"),
    "Rvovoba": mixed("v o v o", "b a b a"), "Rvvooab": mixed("v v o o", "a b a b"),
    "Rvvvvab": mixed("v v v v", "a b a b"),
    "HT1vvvo_ab": mixed("v v v o", "a b a b"), "HT1vvvo_ba": mixed("v v v o", "b a b a"),
    "HT1vooo_ab": mixed("v o o o", "a b a b"), "HT1vooo_ba": mixed("v o o o", "b a b a"),
    "XT2ring_ab": mixed("v v o o", "a b a b"), "XT2ring_ba": mixed("v v o o", "b a b a"),
    "XT2ring_aabb": mixed("v v o o", "a a b b"), "XT2ring_bbaa": mixed("v v o o", "b b a a"),
    "XT2oooo_ab": mixed("o o o o", "a b a b"),
    "X1HT1vovo_ab": mixed("v o v o", "a b a b"), "X1HT1vovo_ba": mixed("v o v o", "b a b a"),
    "X1HT1vvoo_ab": mixed("v v o o", "a b a b"), "X1HT1vvoo_ba": mixed("v v o o", "b a b a"),
    "X2HT1vooo_ab": mixed("v o o o", "a b a b"), "X2HT1vooo_ba": mixed("v o o o", "b a b a"),
    "X1HT1oooo_ab": mixed("o o o o", "a b a b"), "X1HT1oooo_ba": mixed("o o o o", "b a b a"),
    "X1T2vooo_ab": mixed("v o o o", "a b a b"), "X1T2vooo_ba": mixed("v o o o", "b a b a"),
    "Y2ab": "va vb oa ob", "sXT1": "", "sXHT1": "", "sXT2": "", "sXHT2": ""})

U_ARGS = ["double* Y1a", "double* Y1b", "double* Y2aa", "double* Y2bb", "double* Y2ab", "const double* X1a",
          "const double* X1b", "const double* X2aa", "const double* X2bb", "const double* X2ab", "const double* T1a",
          "const double* T1b", "const double* T2aa", "const double* T2bb", "const double* T2ab", "const double* Fooa",
          "const double* Foob", "const double* Fvva", "const double* Fvvb", "const double* Rooooaa",
          "const double* Roooobb", "const double* Rooooab", "const double* Rvovoaa", "const double* Rvovobb",
          "const double* Rvovoab", "const double* Rvovoba", "const double* Rvvooab", "const double* Rvvvvaa",
          "const double* Rvvvvbb", "const double* Rvvvvab", "int Noa", "int Nob", "int Nva", "int Nvb"]


def beta(lines):
    """The beta form of a same-spin table written for alpha: the letters in
    brackets and after "|" upper-cased, the block suffixes a and aa turned."""
    out = []
    for line in lines:
        line = re.sub(r"\[([^\]]*)\]", lambda m: "[" + m.group(1).upper() + "]", line)
        body, bar, summed = line.partition("|")
        body = re.sub(r"(\w+?)(_?)(aa|a)\[", lambda m: m.group(1) + m.group(2) + m.group(3).replace("a", "b") + "[",
                      body)
        out.append(body + bar + summed.upper())
    return out


def pair(out, same, cross=None, set=True):
    """The alpha block and its beta image: same is the same-spin table in
    alpha letters, cross the two lists (alpha, beta) of the other-spin lines
    written out, appended in each."""
    name, idx = out
    beta_out = (beta([name + "[]"])[0][:-2], idx.upper())
    cross = cross or ([], [])
    return [SumBlock(out, same + cross[0], set=set), SumBlock(beta_out, beta(same) + cross[1], set=set)]


UCI_STEPS = [
    # Images of the amplitudes.
    pair(("HT1a", "a i"), ["= Fvva[c a] T1a[c i] | c", "&- Fooa[k i] T1a[a k] | k",
                           "&- Rvovoaa[c i a k] T1a[c k] | c k"],
         (["&+ Rvvooab[a C i K] T1b[C K] | C K"], ["&+ Rvvooab[c A k I] T1a[c k] | c k"])),
    pair(("HT2aa", "a b i j"), [
        "= Fvva[c a] T2aa[c b i j] + Fvva[c b] T2aa[a c i j] | c",
        "&- Fooa[k i] T2aa[a b k j] + Fooa[k j] T2aa[a b i k] | k",
        "+= 1/2 : Rvvvvaa[c d a b] T2aa[c d i j] | d c",
        "+= 1/2 : Rooooaa[k l i j] T2aa[a b k l] | l k",
        "-= Rvovoaa[c i a k] T2aa[c b k j] + Rvovoaa[c i b k] T2aa[a c k j] + Rvovoaa[c j a k] T2aa[c b i k]"
        " + Rvovoaa[c j b k] T2aa[a c i k] | c k"],
        (["+= Rvvooab[a C i K] T2ab[b C j K] - Rvvooab[b C i K] T2ab[a C j K] - Rvvooab[a C j K] T2ab[b C i K]"
          " + Rvvooab[b C j K] T2ab[a C i K] | C K"],
         ["+= Rvvooab[c A k I] T2ab[c B k J] - Rvvooab[c B k I] T2ab[c A k J] - Rvvooab[c A k J] T2ab[c B k I]"
          " + Rvvooab[c B k J] T2ab[c A k I] | c k"])),
    [SumBlock(("HT2ab", "a B i J"), [
        "= Fvva[c a] T2ab[c B i J] | c", "&+ Fvvb[C B] T2ab[a C i J] | C", "&- Fooa[k i] T2ab[a B k J] | k",
        "&- Foob[K J] T2ab[a B i K] | K",
        "+= Rvvvvab[c D a B] T2ab[c D i J] | D c",
        "+= Rooooab[k L i J] T2ab[a B k L] | L k",
        "+= Rvvooab[c B k J] T2aa[a c i k] - Rvovoaa[c i a k] T2ab[c B k J] | c k",
        "+= Rvvooab[a C i K] T2bb[C B K J] - Rvovobb[C J B K] T2ab[a C i K] | C K",
        "-= Rvovoab[c J a K] T2ab[c B i K] | c K",
        "-= Rvovoba[C i B k] T2ab[a C k J] | C k"], set=True)],
    pair(("HT1vvvo_aa", "a b c i"), ["= Rvvvvaa[a b c d] T1a[d i] | d",
                                     "&+ T1a[a k] Rvovoaa[b k c i] - T1a[b k] Rvovoaa[a k c i] | k"]),
    [SumBlock(("HT1vvvo_ab", "a B c J"), ["= Rvvvvab[a B c D] T1b[D J] | D", "&- Rvovoab[a K c J] T1b[B K] | K",
                                         "&- Rvvooab[c B k J] T1a[a k] | k"], set=True),
     SumBlock(("HT1vvvo_ba", "B a D i"), ["= Rvvvvab[a B c D] T1a[c i] | c", "&- Rvovoba[B k D i] T1a[a k] | k",
                                         "&- Rvvooab[a D i K] T1b[B K] | K"], set=True)],
    pair(("HT1vooo_aa", "a k i j"), ["= T1a[a l] Rooooaa[l k i j] | l",
                                     "&+ Rvovoaa[a k c i] T1a[c j] - Rvovoaa[a k c j] T1a[c i] | c"]),
    [SumBlock(("HT1vooo_ab", "a K i J"), ["= T1a[a l] Rooooab[l K i J] | l", "&- Rvovoab[a K c J] T1a[c i] | c",
                                         "&- Rvvooab[a D i K] T1b[D J] | D"], set=True),
     SumBlock(("HT1vooo_ba", "B k J i"), ["= T1b[B L] Rooooab[k L i J] | L", "&- Rvovoba[B k D i] T1b[D J] | D",
                                         "&- Rvvooab[c B k J] T1a[c i] | c"], set=True)],
    # Contractions with the vector.
    [SumBlock(("sXT1", ""), ["= X1a[c k] T1a[c k] | k c", "&+ X1b[C K] T1b[C K] | K C"], set=True),
     SumBlock(("sXHT1", ""), ["= X1a[c k] HT1a[c k] | k c", "&+ X1b[C K] HT1b[C K] | K C"], set=True)],
    pair(("X1T1oo_a", "i j"), ["= T1a[c i] X1a[c j] | c"]),
    pair(("X1T1vv_a", "a b"), ["= T1a[a k] X1a[b k] | k"]),
    pair(("X1T2_a", "a i"), ["= X1a[c k] T2aa[a c i k] | c k"],
         (["&+ X1b[C K] T2ab[a C i K] | C K"], ["&+ X1a[c k] T2ab[c A k I] | c k"])),
    pair(("X1HT2_a", "a i"), ["= X1a[c k] HT2aa[a c i k] | c k"],
         (["&+ X1b[C K] HT2ab[a C i K] | C K"], ["&+ X1a[c k] HT2ab[c A k I] | c k"])),
    pair(("X2T1_a", "a i"), ["= T1a[c k] X2aa[a c i k] | c k"],
         (["&+ T1b[C K] X2ab[a C i K] | C K"], ["&+ T1a[c k] X2ab[c A k I] | c k"])),
    pair(("XT2ring_aa", "a b i j"), ["= T2aa[a c i k] X2aa[b c j k] | c k"],
         (["&+ T2ab[a C i K] X2ab[b C j K] | C K"], ["&+ T2ab[c A k I] X2ab[c B k J] | c k"])),
    [SumBlock(("XT2ring_ab", "a B i J"), ["= T2aa[a c i k] X2ab[c B k J] | c k",
                                         "&+ T2ab[a C i K] X2bb[B C J K] | C K"], set=True),
     SumBlock(("XT2ring_ba", "B a J i"), ["= T2bb[B C J K] X2ab[a C i K] | C K",
                                         "&+ T2ab[c B k J] X2aa[a c i k] | c k"], set=True),
     SumBlock(("XT2ring_aabb", "a b I J"), ["= T2ab[a C k I] X2ab[b C k J] | C k"], set=True),
     SumBlock(("XT2ring_bbaa", "A B i j"), ["= T2ab[c A i K] X2ab[c B j K] | c K"], set=True)],
    pair(("XT2oo_a", "i j"), ["= XT2ring_aa[c c i j] | c"],
         (["&+ XT2ring_bbaa[C C i j] | C"], ["&+ XT2ring_aabb[c c I J] | c"])),
    pair(("XT2vv_a", "a b"), ["= XT2ring_aa[a b k k] | k"],
         (["&+ XT2ring_aabb[a b K K] | K"], ["&+ XT2ring_bbaa[A B k k] | k"])),
    [SumBlock(("sXT2", ""), ["= XT2oo_a[k k] | k", "&+ XT2oo_b[K K] | K"], set=True)],
    pair(("XT2oooo_aa", "i j k l"), ["= T2aa[c d i j] X2aa[c d k l] | d c"]),
    [SumBlock(("XT2oooo_ab", "i J k L"), ["= 2 : T2ab[c D i J] X2ab[c D k L] | D c"], set=True)],
    pair(("XHT2oo_a", "i j"), ["= HT2aa[c d i k] X2aa[c d j k] | d c k"],
         (["&+ 2 : HT2ab[c D i K] X2ab[c D j K] | D c K"], ["&+ 2 : HT2ab[c D k I] X2ab[c D k J] | D c k"])),
    [SumBlock(("sXHT2", ""), ["= XHT2oo_a[k k] | k", "&+ XHT2oo_b[K K] | K"], set=True)],
    pair(("XHT2vv_a", "a b"), ["= HT2aa[a c i j] X2aa[b c i j] | c j i"],
         (["&+ 2 : HT2ab[a C i J] X2ab[b C i J] | C J i"], ["&+ 2 : HT2ab[c A i J] X2ab[c B i J] | c J i"])),
    pair(("X1HT1vovo_aa", "a k c i"), ["= X1a[b k] HT1vvvo_aa[a b c i] | b"]),
    [SumBlock(("X1HT1vovo_ab", "a K c J"), ["= X1b[B K] HT1vvvo_ab[a B c J] | B"], set=True),
     SumBlock(("X1HT1vovo_ba", "B k D i"), ["= X1a[a k] HT1vvvo_ba[B a D i] | a"], set=True),
     SumBlock(("X1HT1vvoo_ab", "c B k J"), ["= X1a[a k] HT1vvvo_ab[a B c J] | a"], set=True),
     SumBlock(("X1HT1vvoo_ba", "D a K i"), ["= X1b[B K] HT1vvvo_ba[B a D i] | B"], set=True)],
    pair(("X1HT1vv_a", "a b"), ["= HT1a[a k] X1a[b k] - X1HT1vovo_aa[a k b k] | k"],
         (["&- X1HT1vovo_ab[a K b K] | K"], ["&- X1HT1vovo_ba[A k B k] | k"])),
    pair(("X2HT1vooo_aa", "c k i j"), ["= 1/4 : X2aa[a b i j] HT1vvvo_aa[a b c k] | b a"]),
    [SumBlock(("X2HT1vooo_ab", "c K i J"), ["= 1/2 : X2ab[a B i J] HT1vvvo_ab[a B c K] | B a"], set=True),
     SumBlock(("X2HT1vooo_ba", "D k J i"), ["= 1/2 : X2ab[a B i J] HT1vvvo_ba[B a D k] | B a"], set=True)],
    [SumBlock(("X2HT1_a", "a i"), [
        "= X2aa[a c i k] HT1a[c k] | c k", "&+ X2ab[a C i K] HT1b[C K] | C K",
        "&+ 1/2 : X2aa[c d i k] HT1vvvo_aa[c d a k] | d c k", "&+ X2ab[c D i K] HT1vvvo_ab[c D a K] | D c K",
        "&+ 1/2 : X2aa[c a k l] HT1vooo_aa[c i k l] | c l k", "&+ X2ab[a D k L] HT1vooo_ba[D i L k] | D L k"],
        set=True),
     SumBlock(("X2HT1_b", "A I"), [
         "= X2bb[A C I K] HT1b[C K] | C K", "&+ X2ab[c A k I] HT1a[c k] | c k",
         "&+ 1/2 : X2bb[C D I K] HT1vvvo_bb[C D A K] | D C K", "&+ X2ab[c D k I] HT1vvvo_ba[D c A k] | D c k",
         "&+ 1/2 : X2bb[C A K L] HT1vooo_bb[C I K L] | C L K", "&+ X2ab[c A k L] HT1vooo_ab[c I k L] | c L k"],
         set=True)],
    pair(("X1HT1oooo_aa", "l k i j"), ["= X1a[a l] HT1vooo_aa[a k i j] | a"]),
    [SumBlock(("X1HT1oooo_ab", "l K i J"), ["= X1a[a l] HT1vooo_ab[a K i J] | a"], set=True),
     SumBlock(("X1HT1oooo_ba", "L k J i"), ["= X1b[B L] HT1vooo_ba[B k J i] | B"], set=True)],
    pair(("X1HT1oo_a", "i j"), ["= HT1a[c i] X1a[c j] | c", "&- X1HT1oooo_aa[k j k i] | k"],
         (["&- X1HT1oooo_ba[K j K i] | K"], ["&- X1HT1oooo_ab[k J k I] | k"])),
    pair(("X1T2vooo_aa", "a k i j"), ["= X1a[b k] T2aa[a b i j] | b"]),
    [SumBlock(("X1T2vooo_ab", "a K i J"), ["= X1b[B K] T2ab[a B i J] | B"], set=True),
     SumBlock(("X1T2vooo_ba", "B k J i"), ["= X1a[a k] T2ab[a B i J] | a"], set=True)],
    # Singles.
    pair(("Y1a", "a i"), [
        "= 1/4 HT1a[a i] sXT2[] + 1/4 T1a[a i] sXHT2[]",
        "-= 1/2 : HT1a[a k] XT2oo_a[i k] + XHT2oo_a[i k] T1a[a k] | k",
        "-= 1/2 : HT1a[c i] XT2vv_a[a c] + XHT2vv_a[a c] T1a[c i] | c",
        "+= X2T1_a[c k] HT2aa[a c i k] + T2aa[a c i k] X2HT1_a[c k] | c k"], ([
            "+= X2T1_b[C K] HT2ab[a C i K] + T2ab[a C i K] X2HT1_b[C K] | C K",
            "+= T2aa[a c k l] X2HT1vooo_aa[c i k l] + XT2ring_aa[a c k l] HT1vooo_aa[c k l i] | c l k",
            "-= 2 : T2ab[a D k L] X2HT1vooo_ba[D i L k] | D L k",
            "+= 1/2 : XT2oo_a[k l] HT1vooo_aa[a k i l] | l k",
            "+= 1/2 : XT2oo_b[K L] HT1vooo_ab[a K i L] | L K",
            "-= 1/2 : HT1vvvo_aa[a d c i] XT2vv_a[c d] | d c",
            "+= 1/2 : XT2vv_b[C D] HT1vvvo_ba[D a C i] | D C",
            "-= HT1vooo_ab[c L i K] XT2ring_aabb[a c L K] | c L K",
            "+= XT2ring_ab[a D l K] HT1vooo_ba[D l K i] | D l K",
            "+= XT2ring_aa[c d i k] HT1vvvo_aa[a d c k] | d c k",
            "-= HT1vvvo_ba[D a C k] XT2ring_bbaa[C D i k] | D C k",
            "+= XT2ring_ab[c D i K] HT1vvvo_ab[a D c K] | D c K",
            "+= 1/4 : XT2oooo_aa[k i l m] HT1vooo_aa[a k l m] | m l k",
            "-= 1/2 : XT2oooo_ab[i K l M] HT1vooo_ab[a K l M] | M l K"], [
            "+= X2T1_a[c k] HT2ab[c A k I] + T2ab[c A k I] X2HT1_a[c k] | c k",
            "+= T2bb[A C K L] X2HT1vooo_bb[C I K L] + XT2ring_bb[A C K L] HT1vooo_bb[C K L I] | C L K",
            "-= 2 : T2ab[d A l K] X2HT1vooo_ab[d I l K] | d l K",
            "+= 1/2 : XT2oo_b[K L] HT1vooo_bb[A K I L] | L K",
            "+= 1/2 : XT2oo_a[k l] HT1vooo_ba[A k I l] | l k",
            "-= 1/2 : HT1vvvo_bb[A D C I] XT2vv_b[C D] | D C",
            "+= 1/2 : XT2vv_a[c d] HT1vvvo_ab[d A c I] | d c",
            "-= HT1vooo_ba[C l I k] XT2ring_bbaa[A C l k] | C l k",
            "+= XT2ring_ba[A d L k] HT1vooo_ab[d L k I] | d L k",
            "+= XT2ring_bb[C D I K] HT1vvvo_bb[A D C K] | D C K",
            "-= HT1vvvo_ab[d A c K] XT2ring_aabb[c d I K] | d c K",
            "+= XT2ring_ba[C d I k] HT1vvvo_ba[A d C k] | d C k",
            "+= 1/4 : XT2oooo_bb[K I L M] HT1vooo_bb[A K L M] | M L K",
            "-= 1/2 : XT2oooo_ab[k I l M] HT1vooo_ba[A k M l] | M l k"]), set=False),
    # Doubles: the same-spin blocks share their form, then the mixed-spin
    # rings and vooo products of each.
    pair(("Y2aa", "a b i j"), [
        "= T1a[a i] X1HT2_a[b j] + T1a[b j] X1HT2_a[a i] - X1HT2_a[a j] T1a[b i] - X1HT2_a[b i] T1a[a j]",
        "+= X1T2_a[a i] HT1a[b j] + X1T2_a[b j] HT1a[a i] - HT1a[b i] X1T2_a[a j] - HT1a[a j] X1T2_a[b i]",
        "+= T2aa[a b i j] sXHT1[] + HT2aa[a b i j] sXT1[]",
        "+= X1T1oo_a[i k] HT2aa[a b j k] + X1T1oo_a[j k] HT2aa[a b k i] + T2aa[a b j k] X1HT1oo_a[i k]"
        " + T2aa[a b k i] X1HT1oo_a[j k] | k",
        "+= X1T1vv_a[b c] HT2aa[a c j i] + X1T1vv_a[a c] HT2aa[b c i j] + T2aa[b c i j] X1HT1vv_a[a c]"
        " + T2aa[c a i j] X1HT1vv_a[b c] | c",
        "+= T2aa[c b j k] X1HT1vovo_aa[a k c i] + T2aa[a c j k] X1HT1vovo_aa[b k c i]"
        " + T2aa[c b k i] X1HT1vovo_aa[a k c j] + T2aa[a c k i] X1HT1vovo_aa[b k c j]"
        " - HT1vvvo_aa[a b c k] X1T2vooo_aa[c k i j] | c k",
        "+= X1T2_a[c i] HT1vvvo_aa[a b c j] - HT1vvvo_aa[a b c i] X1T2_a[c j] | c",
        "+= X1T2_a[b k] HT1vooo_aa[a k i j] - HT1vooo_aa[b k i j] X1T2_a[a k] | k",
        "+= X1T2vooo_aa[b l j k] HT1vooo_aa[a k i l] - HT1vooo_aa[b k i l] X1T2vooo_aa[a l j k]"
        " + X1T2vooo_aa[b l k i] HT1vooo_aa[a k j l] - HT1vooo_aa[b k j l] X1T2vooo_aa[a l k i]"
        " + T2aa[a b k l] X1HT1oooo_aa[l k i j] | l k"], ([
            "+= T2ab[b D j K] X1HT1vvoo_ba[D a K i] - T2ab[a D j K] X1HT1vvoo_ba[D b K i]"
            " - T2ab[b D i K] X1HT1vvoo_ba[D a K j] + T2ab[a D i K] X1HT1vvoo_ba[D b K j] | D K",
            "&+ X1T2vooo_ab[b L j K] HT1vooo_ab[a K i L] - HT1vooo_ab[b K i L] X1T2vooo_ab[a L j K]"
            " - HT1vooo_ab[a K j L] X1T2vooo_ab[b L i K] + X1T2vooo_ab[a L i K] HT1vooo_ab[b K j L] | L K"], [
            "+= T2ab[c B k J] X1HT1vvoo_ab[c A k I] - X1HT1vvoo_ab[c B k I] T2ab[c A k J]"
            " - X1HT1vvoo_ab[c A k J] T2ab[c B k I] + T2ab[c A k I] X1HT1vvoo_ab[c B k J] | c k",
            "&+ X1T2vooo_ba[B l J k] HT1vooo_ba[A k I l] - HT1vooo_ba[B k I l] X1T2vooo_ba[A l J k]"
            " - HT1vooo_ba[A k J l] X1T2vooo_ba[B l I k] + X1T2vooo_ba[A l I k] HT1vooo_ba[B k J l] | l k"]),
         set=False),
    [SumBlock(("Y2ab", "a B i J"), [
        "= T1a[a i] X1HT2_b[B J] + T1b[B J] X1HT2_a[a i] + X1T2_a[a i] HT1b[B J] + X1T2_b[B J] HT1a[a i]",
        "+= T2ab[a B i J] sXHT1[] + HT2ab[a B i J] sXT1[]",
        "-= X1T1oo_a[i k] HT2ab[a B k J] + X1HT1oo_a[i k] T2ab[a B k J] | k",
        "-= X1T1oo_b[J K] HT2ab[a B i K] + X1HT1oo_b[J K] T2ab[a B i K] | K",
        "-= X1T1vv_a[a c] HT2ab[c B i J] + X1HT1vv_a[a c] T2ab[c B i J] | c",
        "-= X1T1vv_b[B C] HT2ab[a C i J] + X1HT1vv_b[B C] T2ab[a C i J] | C",
        "-= X1HT1vovo_aa[a k c i] T2ab[c B k J] + X1HT1vvoo_ab[c B k J] T2aa[a c k i] | c k",
        "-= X1HT1vvoo_ba[D a K i] T2bb[D B J K] + X1HT1vovo_bb[B K D J] T2ab[a D i K] | D K",
        "-= X1HT1vovo_ba[B k D i] T2ab[a D k J] | D k",
        "-= X1HT1vovo_ab[a K c J] T2ab[c B i K] | c K",
        "+= X1T2_b[C J] HT1vvvo_ba[B a C i] | C",
        "+= X1T2_a[c i] HT1vvvo_ab[a B c J] | c",
        "+= X1T2_b[B K] HT1vooo_ab[a K i J] | K",
        "+= X1T2_a[a k] HT1vooo_ba[B k J i] | k",
        "-= HT1vvvo_ab[a B c K] X1T2vooo_ab[c K i J] | c K",
        "-= HT1vvvo_ba[B a D k] X1T2vooo_ba[D k J i] | D k",
        "+= X1T2vooo_ba[B l J k] HT1vooo_aa[a k i l] + X1T2vooo_aa[a l i k] HT1vooo_ba[B k J l] | l k",
        "+= X1T2vooo_bb[B L J K] HT1vooo_ab[a K i L] + X1T2vooo_ab[a L i K] HT1vooo_bb[B K J L] | L K",
        "-= HT1vooo_ba[B k L i] X1T2vooo_ab[a L k J] + HT1vooo_ab[a L k J] X1T2vooo_ba[B k L i] | L k",
        "-= X1HT1oooo_ab[k L i J] T2ab[a B k L] + X1HT1oooo_ba[L k J i] T2ab[a B k L] | L k"])],
]
UCI_BLOCKS = [b for step in UCI_STEPS for b in step]
UCI_PARTS = split(UCI_BLOCKS, [
    ("images", "HT1a"), ("mixed_image_vvvo", "HT2ab"), ("vooo_pairs", "HT1vooo_aa"),
    ("vector_products", "X1T2_a"), ("rings", "XT2ring_ab"), ("ladders", "XT2oooo_aa"),
    ("dressed_vector", "X1HT1vovo_aa"), ("dressed_singles", "X2HT1_a"), ("dressed_oo", "X1HT1oo_a"),
    ("singles_a", "Y1a"), ("singles_b", "Y1b"), ("same_spin_doubles", "Y2aa"), ("mixed_doubles", "Y2ab")])
UCI_SCRATCH = [b.out_array for b in UCI_BLOCKS if not b.out_array.startswith("Y")]

UCI = Routine(
    "uci_H12T12", "the unrestricted form: the aa, bb and ab blocks, every intermediate in its spin blocks", None,
    U_SPACES, U_ARRAYS, U_SIZES, U_ARGS, None,
    scratch=[a for a in UCI_SCRATCH if U_ARRAYS[a]] + [a for a in UCI_SCRATCH if not U_ARRAYS[a]],
    parts=UCI_PARTS)

ROUTINES = [SCI, RCI, UCI]


def header_block(comment):
    text = __doc__.strip().splitlines()
    return "".join("%s %s\n" % (comment, l) if l else "%s\n" % comment for l in text)


def files():
    cpp = banner(FAMILY, "Hamiltonian terms bilinear in a singles-doubles vector and T1 T2; each routine under its "
                 "equation.")
    cpp += "//\n" + header_block("//")
    cpp += '#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing amplitude::at2;\nusing amplitude::at4;\nusing amplitude::Index;\n\n"
    cpp += "\n".join(r.code() for r in ROUTINES)
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}


