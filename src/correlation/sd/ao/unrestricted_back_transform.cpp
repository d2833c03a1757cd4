// usd_Pnnno: the steps of usd_Rnnnn reversed, level by level, every
// intermediate read by all its contractions before the back-transformation
// that writes over it; usd_Pnnnn: the four-index AO density.
//
// Tests: tests/correlation/sd/density_back_transform_test.cpp (water with
// unequal spins and different orbitals per spin: W against the derivative
// of the weighted energy functional along a random direction, the
// three-index densities against the same energy).
#include "correlation/sd/ao/unrestricted_back_transform.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/conventional/second_quarter.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "correlation/sd/ao/pair_exchange.hpp"
#include "correlation/sd/ao/three_index_density.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/transform/back_transforms.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr char kTimer[] = "density matrix transformation";

// Subscripts into R and G, so the order is part of the interface and has to match the callers'
// arrays. The letters give the index shape, n a basis function; in the three-quarter names the
// last letter is the spin of the orbital indices still left.
enum Rec {
  nnnoa, nnnob, nnnva, nnnvb, nonoa, nonob, nvnoa, nvnob, nvnva, nvnvb, noooaa, nooobb, noooab, noooba, nvooaa,
  nvoobb, nvooab, novoaa, novobb, novoab, novoba, nvvoaa, nvvobb, nvvoab, nvvoba, nvvvaa, nvvvbb, nvvvab
};
// Subscripts into P, in the caller's order. The spin labels read differently by shape: vvoo_ab
// runs over va, vb, oa, ob, while vovo_ab runs over va, va, ob, ob, its first pair alpha and its
// second beta.
enum Den {
  oooo_aa, oooo_bb, oooo_ab, vooo_aa, vooo_bb, vooo_ab, vooo_ba, vvoo_aa, vvoo_bb, vvoo_ab, vovo_aa, vovo_bb,
  vovo_ab, vovo_ba, vvvo_aa, vvvo_bb, vvvo_ab, vvvo_ba, vvvv_aa, vvvv_bb, vvvv_ab
};

// Every owned slice of a sliced record times f.
void scale_slices(const char* name, int64_t S, int64_t slices, double f) {
  // A spin without orbitals gives slices of length zero, and a factor of one changes nothing; both
  // leave before any allocation or disk access.
  if (S == 0 || f == 1.0) return;
  double* v = arena_alloc<double>(S);
  for (int64_t s = 0; s < slices; ++s) {
    // Each process rescales only the slices it holds, so a slice is scaled once over all
    // processes. The offset counts local slots in bytes: with S = 100, slot 3 starts at byte 2400.
    if (!rsd_owns(s)) continue;
    disk_read(name, 8 * rsd_slice_slot(s) * S, v, 8 * S);
    scale(v, S, f);
    disk_write(name, 8 * rsd_slice_slot(s) * S, v, 8 * S);
  }
  arena_free(v);
}

// Wa and Wb times 2 on the master.
void double_W(const char* W, int n) {
  // W exists on the master alone; the other processes have nothing to read here.
  if (!master) return;
  const int64_t nn = int64_t{n} * n;
  std::vector<double> w(nn);
  disk_read(W, 0, w.data(), 8 * nn);
  scale(w.data(), nn, 2.0);
  disk_write(W, 0, w.data(), 8 * nn);
}

}  // namespace

// A block loses one orbital index per level, and what it leaves is merged with the others of the
// same remaining shape. The mixed vvoo block, for example, goes from P[vvoo_ab] to G[nvooab], then
// G[nvnob], then G[nnnob], and meets the integrals in YnnnoI. Each level first adds to W from R
// and the current density, then writes the next density into G; since G may name the records of R,
// the two halves of a level cannot be interleaved freely.
void usd_Pnnno(const char* integrals, const char* Ca, const char* Cb, const char* Wa, const char* Wb,
               const char* const* R, const char* const* G, const char* const* P, unsigned N, unsigned Nc,
               unsigned Noa, unsigned Nob, unsigned Nva, unsigned Nvb, int singles, int level) {
  const int n = static_cast<int>(N), c = static_cast<int>(Nc);
  const int oa = static_cast<int>(Noa), ob = static_cast<int>(Nob), va = static_cast<int>(Nva),
            vb = static_cast<int>(Nvb);
  // With one core and five occupied alpha orbitals fa is 6: column 0 is core, 1 to 5 are occupied,
  // 6 is the first virtual.
  const int fa = c + oa, fb = c + ob;  // first virtual columns
  // The vvvv, nvvv, nvnv and nnnv entries are used only when level is exactly 4, and the vooo,
  // vvvo, noooba and nvvo entries only with singles. A new call on one of them needs the same
  // guard.
  const bool four = level == 4, s1 = singles != 0;
  // W starts from zero because the contractions of all four levels accumulate in it.
  if (master) {
    std::printf("\n Density Matrix Transformation:\n");
    std::fflush(stdout);
    const std::vector<double> zero(int64_t{n} * n, 0.0);
    disk_write(Wa, 0, zero.data(), 8 * int64_t{n} * n);
    disk_write(Wb, 0, zero.data(), 8 * int64_t{n} * n);
  }
  timer(kTimer, '0');
  timer(kTimer, '-');

  // Rescaling: antisymmetric same-spin blocks twice, mixed pairs four times.
  auto sz = [](int a, int b, int d) { return int64_t{a} * b * d; };
  // A slice holds one value of the last index, so its length is the product of the first three
  // dimensions. The product is formed in 64 bits: 2000 cubed is 8e9, beyond an int. The scaling
  // stays on disk, so P has to be filled afresh before another call; a mixed block scaled twice
  // would carry 16 instead of 4.
  scale_slices(P[oooo_aa], sz(oa, oa, oa), oa, 2.0);
  scale_slices(P[oooo_bb], sz(ob, ob, ob), ob, 2.0);
  scale_slices(P[oooo_ab], sz(oa, ob, oa), ob, 4.0);
  scale_slices(P[vvoo_aa], sz(va, va, oa), oa, 2.0);
  scale_slices(P[vvoo_bb], sz(vb, vb, ob), ob, 2.0);
  scale_slices(P[vvoo_ab], sz(va, vb, oa), ob, 4.0);
  // The mixed vvvo blocks keep their weight, as do all vooo and vovo blocks.
  if (s1) {
    scale_slices(P[vvvo_aa], sz(va, va, va), oa, 2.0);
    scale_slices(P[vvvo_bb], sz(vb, vb, vb), ob, 2.0);
  }
  if (four) {
    scale_slices(P[vvvv_aa], sz(va, va, va), va, 2.0);
    scale_slices(P[vvvv_bb], sz(vb, vb, vb), vb, 2.0);
    scale_slices(P[vvvv_ab], sz(va, vb, va), vb, 4.0);
  }

  // Level 1: contractions (the forward calls of the last quarter reversed).
  rsd_RmjklPijkl(P[oooo_aa], R[noooaa], Wa, n, c, oa, oa, oa, oa);
  rsd_RmjklPijkl(P[oooo_bb], R[nooobb], Wb, n, c, ob, ob, ob, ob);
  rsd_RmjklPijkl(P[oooo_ab], R[noooab], Wa, n, c, oa, ob, oa, ob);
  rsd_RmjklPijkl(P[vvoo_aa], R[nvooaa], Wa, n, fa, va, va, oa, oa);
  rsd_RmjklPijkl(P[vvoo_bb], R[nvoobb], Wb, n, fb, vb, vb, ob, ob);
  rsd_RmjklPijkl(P[vvoo_ab], R[nvooab], Wa, n, fa, va, vb, oa, ob);
  rsd_RmjklPijkl(P[vovo_aa], R[novoaa], Wa, n, fa, va, va, oa, oa);
  rsd_RmjklPijkl(P[vovo_bb], R[novobb], Wb, n, fb, vb, vb, ob, ob);
  rsd_RmjklPijkl(P[vovo_ab], R[novoab], Wa, n, fa, va, va, ob, ob);
  rsd_RmjklPijkl(P[vovo_ba], R[novoba], Wb, n, fb, vb, vb, oa, oa);
  // The exchange twin replaces the second index instead of the first, which turns vovo into the
  // nvoo shape. Only same-spin blocks have one, since exchange between alpha and beta vanishes.
  rsd_RmiklPijkl(P[vovo_aa], R[nvooaa], Wa, n, fa, va, va, oa, oa);
  rsd_RmiklPijkl(P[vovo_bb], R[nvoobb], Wb, n, fb, vb, vb, ob, ob);
  if (four) {
    rsd_RmjklPijkl(P[vvvv_aa], R[nvvvaa], Wa, n, fa, va, va, va, va);
    rsd_RmjklPijkl(P[vvvv_bb], R[nvvvbb], Wb, n, fb, vb, vb, vb, vb);
    rsd_RmjklPijkl(P[vvvv_ab], R[nvvvab], Wa, n, fa, va, vb, va, vb);
  }
  if (s1) {
    rsd_RmjklPijkl(P[vooo_aa], R[noooaa], Wa, n, fa, va, oa, oa, oa);
    rsd_RmjklPijkl(P[vooo_bb], R[nooobb], Wb, n, fb, vb, ob, ob, ob);
    rsd_RmjklPijkl(P[vooo_ab], R[noooab], Wa, n, fa, va, ob, oa, ob);
    rsd_RmjklPijkl(P[vooo_ba], R[noooba], Wb, n, fb, vb, oa, ob, oa);
    // The index replaced here is the occupied second one, so the columns start at c, although the
    // block's first index is virtual.
    rsd_RmiklPijkl(P[vooo_aa], R[nvooaa], Wa, n, c, va, oa, oa, oa);
    rsd_RmiklPijkl(P[vooo_bb], R[nvoobb], Wb, n, c, vb, ob, ob, ob);
    rsd_RmjklPijkl(P[vvvo_aa], R[nvvoaa], Wa, n, fa, va, va, va, oa);
    rsd_RmjklPijkl(P[vvvo_bb], R[nvvobb], Wb, n, fb, vb, vb, vb, ob);
    rsd_RmjklPijkl(P[vvvo_ab], R[nvvoab], Wa, n, fa, va, vb, va, ob);
    rsd_RmjklPijkl(P[vvvo_ba], R[nvvoba], Wb, n, fb, vb, va, vb, oa);
  }
  // Level 1: back-transformations.
  rsd_CmiPijkl(P[oooo_aa], G[noooaa], Ca, n, c, oa, oa, oa, oa, 0);
  rsd_CmiPijkl(P[oooo_bb], G[nooobb], Cb, n, c, ob, ob, ob, ob, 0);
  rsd_CmiPijkl(P[oooo_ab], G[noooab], Ca, n, c, oa, ob, oa, ob, 0);
  rsd_CmiPijkl(P[vvoo_aa], G[nvooaa], Ca, n, fa, va, va, oa, oa, 0);
  rsd_CmiPijkl(P[vvoo_bb], G[nvoobb], Cb, n, fb, vb, vb, ob, ob, 0);
  rsd_CmiPijkl(P[vvoo_ab], G[nvooab], Ca, n, fa, va, vb, oa, ob, 0);
  rsd_CmiPijkl(P[vovo_aa], G[novoaa], Ca, n, fa, va, va, oa, oa, 0);
  rsd_CmiPijkl(P[vovo_bb], G[novobb], Cb, n, fb, vb, vb, ob, ob, 0);
  rsd_CmiPijkl(P[vovo_ab], G[novoab], Ca, n, fa, va, va, ob, ob, 0);
  rsd_CmiPijkl(P[vovo_ba], G[novoba], Cb, n, fb, vb, vb, oa, oa, 0);
  // These twins take no start flag and add to the nvoo targets, so they must follow the vvoo calls
  // that started them.
  rsd_CmjPijkl(P[vovo_aa], G[nvooaa], Ca, n, fa, va, va, oa, oa);
  rsd_CmjPijkl(P[vovo_bb], G[nvoobb], Cb, n, fb, vb, vb, ob, ob);
  if (four) {
    rsd_CmiPijkl(P[vvvv_aa], G[nvvvaa], Ca, n, fa, va, va, va, va, 0);
    rsd_CmiPijkl(P[vvvv_bb], G[nvvvbb], Cb, n, fb, vb, vb, vb, vb, 0);
    rsd_CmiPijkl(P[vvvv_ab], G[nvvvab], Ca, n, fa, va, vb, va, vb, 0);
  }
  if (s1) {
    rsd_CmiPijkl(P[vooo_aa], G[noooaa], Ca, n, fa, va, oa, oa, oa, 1);
    rsd_CmiPijkl(P[vooo_bb], G[nooobb], Cb, n, fb, vb, ob, ob, ob, 1);
    rsd_CmiPijkl(P[vooo_ab], G[noooab], Ca, n, fa, va, ob, oa, ob, 1);
    // This is the only block that feeds G[noooba], hence 0 where the three calls before it add.
    rsd_CmiPijkl(P[vooo_ba], G[noooba], Cb, n, fb, vb, oa, ob, oa, 0);
    rsd_CmjPijkl(P[vooo_aa], G[nvooaa], Ca, n, c, va, oa, oa, oa);
    rsd_CmjPijkl(P[vooo_bb], G[nvoobb], Cb, n, c, vb, ob, ob, ob);
    rsd_CmiPijkl(P[vvvo_aa], G[nvvoaa], Ca, n, fa, va, va, va, oa, 0);
    rsd_CmiPijkl(P[vvvo_bb], G[nvvobb], Cb, n, fb, vb, vb, vb, ob, 0);
    rsd_CmiPijkl(P[vvvo_ab], G[nvvoab], Ca, n, fa, va, vb, va, ob, 0);
    rsd_CmiPijkl(P[vvvo_ba], G[nvvoba], Cb, n, fb, vb, va, vb, oa, 0);
  }

  // Level 2: contractions.
  rsd_RnmikPnijk(G[noooaa], R[nonoa], Wa, n, c, oa, oa, oa);
  rsd_RnmikPnijk(G[nooobb], R[nonob], Wb, n, c, ob, ob, ob);
  // The index replaced is the alpha one in the middle, hence Wa; the two beta indices left over
  // make the result a nonob shape.
  rsd_RnmikPnijk(G[noooab], R[nonob], Wa, n, c, ob, oa, ob);
  // Without singles nothing has written G[noooba], so reading it would bring in unrelated
  // contents.
  if (s1) rsd_RnmikPnijk(G[noooba], R[nonoa], Wb, n, c, oa, ob, oa);
  rsd_RnmikPnijk(G[nvooaa], R[nvnoa], Wa, n, c, va, oa, oa);
  rsd_RnmikPnijk(G[nvoobb], R[nvnob], Wb, n, c, vb, ob, ob);
  rsd_RnmikPnijk(G[nvooab], R[nvnob], Wa, n, c, vb, oa, ob);
  // Here the virtual index next to n is replaced, so the offset is fa, and the occupied pair left
  // over joins the nono shape.
  rsd_RnmjkPnijk(G[novoaa], R[nonoa], Wa, n, fa, va, oa, oa);
  rsd_RnmjkPnijk(G[novobb], R[nonob], Wb, n, fb, vb, ob, ob);
  rsd_RnmjkPnijk(G[novoab], R[nonob], Wa, n, fa, va, ob, ob);
  rsd_RnmjkPnijk(G[novoba], R[nonoa], Wb, n, fb, vb, oa, oa);
  if (four) {
    rsd_RnmikPnijk(G[nvvvaa], R[nvnva], Wa, n, fa, va, va, va);
    rsd_RnmikPnijk(G[nvvvbb], R[nvnvb], Wb, n, fb, vb, vb, vb);
    rsd_RnmikPnijk(G[nvvvab], R[nvnvb], Wa, n, fa, vb, va, vb);
  }
  if (s1) {
    rsd_RnmikPnijk(G[nvvoaa], R[nvnoa], Wa, n, fa, va, va, oa);
    rsd_RnmikPnijk(G[nvvobb], R[nvnob], Wb, n, fb, vb, vb, ob);
    rsd_RnmikPnijk(G[nvvoab], R[nvnob], Wa, n, fa, vb, va, ob);
    rsd_RnmikPnijk(G[nvvoba], R[nvnoa], Wb, n, fb, va, vb, oa);
  }
  // Level 2: back-transformations.
  rsd_CmjPnijk(G[noooaa], G[nonoa], Ca, n, c, oa, oa, oa, 0);
  rsd_CmjPnijk(G[nooobb], G[nonob], Cb, n, c, ob, ob, ob, 0);
  rsd_CmjPnijk(G[noooab], G[nonob], Ca, n, c, ob, oa, ob, 1);
  if (s1) rsd_CmjPnijk(G[noooba], G[nonoa], Cb, n, c, oa, ob, oa, 1);
  rsd_CmjPnijk(G[nvooaa], G[nvnoa], Ca, n, c, va, oa, oa, 0);
  rsd_CmjPnijk(G[nvoobb], G[nvnob], Cb, n, c, vb, ob, ob, 0);
  rsd_CmjPnijk(G[nvooab], G[nvnob], Ca, n, c, vb, oa, ob, 1);
  rsd_CmiPnijk(G[novoaa], G[nonoa], Ca, n, fa, va, oa, oa, 1);
  rsd_CmiPnijk(G[novobb], G[nonob], Cb, n, fb, vb, ob, ob, 1);
  rsd_CmiPnijk(G[novoab], G[nonob], Ca, n, fa, va, ob, ob, 1);
  rsd_CmiPnijk(G[novoba], G[nonoa], Cb, n, fb, vb, oa, oa, 1);
  if (four) {
    rsd_CmjPnijk(G[nvvvaa], G[nvnva], Ca, n, fa, va, va, va, 0);
    rsd_CmjPnijk(G[nvvvbb], G[nvnvb], Cb, n, fb, vb, vb, vb, 0);
    rsd_CmjPnijk(G[nvvvab], G[nvnvb], Ca, n, fa, vb, va, vb, 1);
  }
  if (s1) {
    rsd_CmjPnijk(G[nvvoaa], G[nvnoa], Ca, n, fa, va, va, oa, 1);
    rsd_CmjPnijk(G[nvvobb], G[nvnob], Cb, n, fb, vb, vb, ob, 1);
    rsd_CmjPnijk(G[nvvoab], G[nvnob], Ca, n, fa, vb, va, ob, 1);
    rsd_CmjPnijk(G[nvvoba], G[nvnoa], Cb, n, fb, va, vb, oa, 1);
  }

  // Level 3.
  rsd_RnnmjPnnij(G[nonoa], R[nnnoa], Wa, n, c, oa, oa);
  rsd_RnnmjPnnij(G[nonob], R[nnnob], Wb, n, c, ob, ob);
  // The nono and nvno densities both end in the nnno shape; only the column offset, c or fa, tells
  // which range the replaced index belongs to.
  rsd_RnnmjPnnij(G[nvnoa], R[nnnoa], Wa, n, fa, va, oa);
  rsd_RnnmjPnnij(G[nvnob], R[nnnob], Wb, n, fb, vb, ob);
  if (four) {
    rsd_RnnmjPnnij(G[nvnva], R[nnnva], Wa, n, fa, va, va);
    rsd_RnnmjPnnij(G[nvnvb], R[nnnvb], Wb, n, fb, vb, vb);
  }
  rsd_CmiPnnij(G[nonoa], G[nnnoa], Ca, n, c, oa, oa, 0);
  rsd_CmiPnnij(G[nonob], G[nnnob], Cb, n, c, ob, ob, 0);
  rsd_CmiPnnij(G[nvnoa], G[nnnoa], Ca, n, fa, va, oa, 1);
  rsd_CmiPnnij(G[nvnob], G[nnnob], Cb, n, fb, vb, ob, 1);
  if (four) {
    rsd_CmiPnnij(G[nvnva], G[nnnva], Ca, n, fa, va, va, 0);
    rsd_CmiPnnij(G[nvnvb], G[nnnvb], Cb, n, fb, vb, vb, 0);
  }

  // Level 4.
  if (four) {
    // The last orbital index is contracted with the integrals themselves. Its back-transformation
    // is left to usd_Pnnnn, which takes three-quarter densities of this shape.
    YnnnoI(G[nnnva], integrals, Wa, n, fa, va);
    YnnnoI(G[nnnvb], integrals, Wb, n, fb, vb);
  }
  YnnnoI(G[nnnoa], integrals, Wa, n, c, oa);
  YnnnoI(G[nnnob], integrals, Wb, n, c, ob);
  // Doubling waits until every contraction is in; a term added afterwards would count half.
  double_W(Wa, n);
  double_W(Wb, n);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

void usd_Pnnnn(const char* integrals, const char* Ca, const char* Cb, const char* D0a, const char* D0b,
               const char* D1a, const char* D1b, const char* Rnnnoa, const char* Rnnnob, const char* Rnnnva,
               const char* Rnnnvb, const char* Taa, const char* Tbb, const char* Tab, const char* Zaa,
               const char* Zbb, const char* Zab, unsigned N, unsigned Nc, unsigned Noa, unsigned Nob, unsigned Nva,
               unsigned Nvb, int pairs) {
  const int n = static_cast<int>(N), c = static_cast<int>(Nc);
  const int oa = static_cast<int>(Noa), ob = static_cast<int>(Nob);
  // From here the integral record turns into the density, so usd_Pnnno, whose last level still
  // reads integrals, has to run before this function.
  DJKuI(integrals, D0a, D0b, D1a, D1b, n);
  PnnnoI(Rnnnoa, integrals, Ca, n, c, oa);
  PnnnoI(Rnnnob, integrals, Cb, n, c, ob);
  // The two branches are alternatives for the virtual part. With pairs the Rnnnv records, Nva and
  // Nvb go unused; without it the T and Z records do.
  if (pairs != 0) {
    // Free sums over a, b and i, j meet each same-spin pair of pairs 2 x 2 = 4 times, hence 0.25;
    // the mixed block has no such repetition and takes 1.
    DKnnooI(Zaa, Taa, integrals, oa, oa, 1, 0.25);
    DKnnooI(Zbb, Tbb, integrals, ob, ob, 1, 0.25);
    DKnnooI(Zab, Tab, integrals, oa, ob, 0, 1.0);
  } else {
    PnnnoI(Rnnnva, integrals, Ca, n, c + oa, static_cast<int>(Nva));
    PnnnoI(Rnnnvb, integrals, Cb, n, c + ob, static_cast<int>(Nvb));
  }
}

}  // namespace qv
