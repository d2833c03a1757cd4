// sCIInt and uCIInt: the Fock blocks C^T F C of each spin, and the integral
// arrays G_st(w,x,y,z) = I(w,x,y,z) = (wy|xz) over the L = N - Nc active
// orbitals of each spin (w, y of spin s, x, z of spin t, occupied first) for
// the pairs aa, ba, bb, ab: the first two quarters on the record store
// (RnnnoI, RnnooI), the last two slice by slice. The spin-orbital classes
// are assembled from six blocks:
//   G_aa, G_bb with sign 0: <pq|rs> - <qp|rs> of one spin;
//   G_ba (b a b a) and G_ab (a b a b) direct, and their exchanged elements
//   with a minus sign into (a b b a) and (b a a b);
// the other spin patterns stay zero. The unrestricted records take one
// block each.
// Tests: tests/decks/correlation/s_bench_*.in, u_bench_*.in (the same
// correlation energies as the restricted bench on closed shells, peer
// values on open shells).
#include "correlation/mo_methods/spin_int.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/mo_methods/mov4m.hpp"
#include "correlation/mo_methods/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The L x L Fock matrices C^T F C of both spins, full, into Fa_mo and Fb_mo.
void mo_fock(const char* Ca, const char* Cb, const char* Fa, const char* Fb, int N, int Nc, double* Fa_mo,
             double* Fb_mo) {
  const int L = N - Nc;
  const int64_t nn = int64_t{N} * N, np = packed_size(N);
  double* w = arena_alloc<double>(3 * nn);
  double* F = w;
  double* C = w + nn;
  double* W = w + 2 * nn;
  const char* Cs[2] = {Ca, Cb};
  const char* Fs[2] = {Fa, Fb};
  double* out[2] = {Fa_mo, Fb_mo};
  for (int s = 0; s < 2; ++s) {
    disk_read(Cs[s], 8 * int64_t{N} * Nc, C, 8 * int64_t{N} * L);
    disk_read(Fs[s], 0, F, 8 * np);
    mulmm(F, C, W, N, N, L, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    mulmm(C, W, out[s], L, N, L, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  }
  arena_free(w);
}

// G[0..3] = G_aa, G_ba, G_bb, G_ab (L^4 each): the two-electron arrays of the
// four spin pairs; their scratch records are freed before the return.
void mo_integrals(double* const G[4], const char* Ca, const char* Cb, const char* V, int N, int Nc,
                  const char* const names[6]) {
  const int L = N - Nc;
  // names: first quarter alpha, beta; second index aa, ba, bb, ab.
  RnnnoI(names[0], V, Ca, N, Nc, L);
  RnnnoI(names[1], V, Cb, N, Nc, L);
  // (coefficients of a, first quarter of i)
  const char* coefficient[4] = {Ca, Cb, Cb, Ca};
  const char* quarter[4] = {names[0], names[0], names[1], names[1]};
  for (int k = 0; k < 4; ++k) RnnooI(names[2 + k], nullptr, quarter[k], coefficient[k], N, Nc, L);
  const int64_t n2 = int64_t{N} * N, l2 = int64_t{L} * L;
  double* w = arena_alloc<double>(n2 + 3 * n2);
  double* K = w;
  double* Cw = w + n2;   // coefficients of the first index (spin of a)
  double* Cy = Cw + n2;  // of the third (spin of i)
  double* Q = Cy + n2;
  for (int k = 0; k < 4; ++k) {
    disk_read(coefficient[k], 8 * int64_t{N} * Nc, Cw, 8 * int64_t{N} * L);
    disk_read(k < 2 ? Ca : Cb, 8 * int64_t{N} * Nc, Cy, 8 * int64_t{N} * L);
    for (int64_t s = 0; s < l2; ++s) {
      disk_read(names[2 + k], 8 * n2 * s, K, 8 * n2);
      mulmm(K, Cy, Q, N, N, L, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      mulmm(Cw, Q, G[k] + l2 * s, L, N, L, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    }
  }
  arena_free(w);
  for (int k = 5; k >= 0; --k) disk_free(names[k]);
}

constexpr const char* kSpinClasses[6] = {"oooo", "vooo", "vvoo", "vovo", "vvvo", "vvvv"};

}  // namespace

void sCIInt(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
            const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Ca, const char* Cb,
            const char* Fa, const char* Fb, const char* V, int N, int Nc, int Noa, int Nob) {
  const int L = N - Nc, Nva = L - Noa, Nvb = L - Nob, No = Noa + Nob, Nv = Nva + Nvb;
  const int64_t l2 = int64_t{L} * L, l4 = l2 * l2;
  // The Fock cuts.
  {
    double* w = arena_alloc<double>(2 * l2 + int64_t{std::max(No, Nv)} * std::max(No, Nv));
    double* Fam = w;
    double* Fbm = w + l2;
    double* B = w + 2 * l2;
    mo_fock(Ca, Cb, Fa, Fb, N, Nc, Fam, Fbm);
    const int no[2] = {Noa, Nob}, nv[2] = {Nva, Nvb};
    const char* names[3] = {Foo, Fvo, Fvv};
    const int rows[3] = {No, Nv, Nv}, cols[3] = {No, No, Nv};
    for (int b = 0; b < 3; ++b) {
      clear(B, int64_t{rows[b]} * cols[b], 0.0);
      for (int s = 0; s < 2; ++s) {
        const double* F = s == 0 ? Fam : Fbm;
        // Rows and columns: occupied from 0, virtual from no[s]; targets alpha first.
        const int r0 = b == 0 ? 0 : no[s], c0 = b == 2 ? no[s] : 0;
        const int nr = b == 0 ? no[s] : nv[s], nc = b == 2 ? nv[s] : no[s];
        const int t0 = s == 0 ? 0 : (b == 0 ? Noa : Nva), u0 = s == 0 ? 0 : (b == 2 ? Nva : Noa);
        for (int j = 0; j < nc; ++j)
          for (int i = 0; i < nr; ++i) B[(t0 + i) + int64_t{rows[b]} * (u0 + j)] = F[(r0 + i) + int64_t{L} * (c0 + j)];
      }
      disk_write(names[b], 0, B, 8 * int64_t{rows[b]} * cols[b]);
    }
    arena_free(w);
  }
  // The integral classes.
  const int64_t m = std::max(No, Nv), target = m * m * m * m;
  double* w = arena_alloc<double>(target + 4 * l4);
  double* T = w;
  double* G[4] = {w + target, w + target + l4, w + target + 2 * l4, w + target + 3 * l4};
  const char* scratch[6] = {mo::kRnnna, mo::kRnnnb, mo::kRnana, mo::kRnbna, mo::kRnbnb, mo::kRnanb};
  mo_integrals(G, Ca, Cb, V, N, Nc, scratch);
  const char* names[6] = {Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  // (source, sign, spins of the four indices: 0 alpha, 1 beta)
  struct Piece {
    int g, sign, spin[4];
  };
  constexpr Piece kPieces[6] = {{0, 0, {0, 0, 0, 0}}, {1, 1, {1, 0, 1, 0}},  {1, -1, {0, 1, 1, 0}},
                                {2, 0, {1, 1, 1, 1}}, {3, 1, {0, 1, 0, 1}}, {3, -1, {1, 0, 0, 1}}};
  for (int c = 0; c < 6; ++c) {
    const char* cls = kSpinClasses[c];
    int D[4];
    int64_t size = 1;
    for (int k = 0; k < 4; ++k) size *= D[k] = cls[k] == 'o' ? No : Nv;
    clear(T, size, 0.0);
    for (const Piece& p : kPieces) {
      int o[4], n[4], d[4];
      for (int k = 0; k < 4; ++k) {
        const bool v = cls[k] == 'v', beta = p.spin[k] == 1;
        // With sign -1 the first two indices read the source exchanged: each keeps its own spin.
        o[k] = v ? (beta ? Nob : Noa) : 0;
        n[k] = v ? (beta ? Nvb : Nva) : (beta ? Nob : Noa);
        d[k] = beta ? (v ? Nva : Noa) : 0;
      }
      mov4m(T, G[p.g], o[0], o[1], o[2], o[3], n[0], n[1], n[2], n[3], d[0], d[1], d[2], d[3], D[0], D[1], D[2], L,
            p.sign);
    }
    disk_write(names[c], 0, T, 8 * size);
  }
  arena_free(w);
}

void uCIInt(const char* const Fock[6], const char* const R[24], const char* Ca, const char* Cb, const char* Fa,
            const char* Fb, const char* V, int N, int Nc, int Noa, int Nob) {
  const int L = N - Nc, Nva = L - Noa, Nvb = L - Nob;
  const int no[2] = {Noa, Nob}, nv[2] = {Nva, Nvb};
  const int64_t l2 = int64_t{L} * L, l4 = l2 * l2;
  // Records in the store's order: the Fock blocks, then per class aa, ba, ab, bb.
  auto dims = [&](const char* cls, int s, int t, int* n) {
    // positions 1, 3 of spin s, 2, 4 of spin t
    for (int k = 0; k < 4; ++k) {
      const int spin = k % 2 == 0 ? s : t;
      n[k] = cls[k] == 'o' ? no[spin] : nv[spin];
    }
  };
  const int64_t fock[6] = {int64_t{Noa} * Noa, int64_t{Nob} * Nob, int64_t{Nva} * Noa,
                           int64_t{Nvb} * Nob, int64_t{Nva} * Nva, int64_t{Nvb} * Nvb};
  for (int k = 0; k < 6; ++k) disk_alloc(Fock[k], 8 * fock[k]);
  // Pair k of R: aa, ba, bb, ab; spins (first, second).
  const int pair_spin[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const int alloc_order[4] = {0, 1, 3, 2};
  for (int c = 0; c < 6; ++c)
    for (int q : alloc_order) {
      int n[4];
      dims(kSpinClasses[c], pair_spin[q][0], pair_spin[q][1], n);
      disk_alloc(R[4 * c + q], 8 * int64_t{n[0]} * n[1] * n[2] * n[3]);
    }
  {
    double* f = arena_alloc<double>(3 * l2);
    double* Fam = f;
    double* Fbm = f + l2;
    double* B = f + 2 * l2;
    mo_fock(Ca, Cb, Fa, Fb, N, Nc, Fam, Fbm);
    for (int k = 0; k < 6; ++k) {
      const int s = k % 2, blk = k / 2;
      const double* F = s == 0 ? Fam : Fbm;
      const int r0 = blk == 0 ? 0 : no[s], c0 = blk == 2 ? no[s] : 0;
      const int nr = blk == 0 ? no[s] : nv[s], nc = blk == 2 ? nv[s] : no[s];
      for (int j = 0; j < nc; ++j)
        for (int i = 0; i < nr; ++i) B[i + int64_t{nr} * j] = F[(r0 + i) + int64_t{L} * (c0 + j)];
      disk_write(Fock[k], 0, B, 8 * int64_t{nr} * nc);
    }
    arena_free(f);
  }
  double* w = arena_alloc<double>(5 * l4);
  double* T = w;
  double* G[4] = {w + l4, w + 2 * l4, w + 3 * l4, w + 4 * l4};
  const char* scratch[6] = {mo::kRnnnp, mo::kRnnnq, mo::kRnpnp, mo::kRnqnp, mo::kRnqnq, mo::kRnpnq};
  mo_integrals(G, Ca, Cb, V, N, Nc, scratch);
  for (int c = 0; c < 6; ++c)
    for (int q = 0; q < 4; ++q) {
      const char* cls = kSpinClasses[c];
      const int s = pair_spin[q][0], t = pair_spin[q][1];
      int n[4], o[4];
      dims(cls, s, t, n);
      for (int k = 0; k < 4; ++k) o[k] = cls[k] == 'v' ? no[k % 2 == 0 ? s : t] : 0;
      const int64_t size = int64_t{n[0]} * n[1] * n[2] * n[3];
      clear(T, size, 0.0);
      mov4m(T, G[q], o[0], o[1], o[2], o[3], n[0], n[1], n[2], n[3], 0, 0, 0, 0, n[0], n[1], n[2], L,
            s == t ? 0 : 1);
      disk_write(R[4 * c + q], 0, T, 8 * size);
    }
  arena_free(w);
}

}  // namespace qv
