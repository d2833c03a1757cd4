// Density-fitted MP2 pair energies (mp2_pair_energies.hpp).
//
// (ai|bj) = sum_PQ B_i(P, a) V^-1(P, Q) B_j(Q, b) = (B_i^T C_j)(a, b) with the
// fitted coefficients C_j = V^-1 B_j, formed once per orbital and kept in the
// scratch record. For each j every process treats the orbitals i it owns;
// the amplitude intermediate Gamma_j(P, b) = sum_i sum_a B_i(P, a) T_ij(a, b)
// is summed onto the owner of j. The orbitals j go in batches as large as
// the arena allows (at least one): their C_j come from the owners and their
// shares go to them by pairwise exchanges, once per batch.
//
// Closed shell: the pair (j, i) has K_ji = K_ij^T and T_ji = T_ij^T, so only
// i <= j is formed; its energies and occupation changes count twice. The
// output F_k = 2 V^-1 Gamma_k is summed directly as sum_i 4 C_i T_ik (V^-1
// is linear), which spares a product with V^-1 per orbital: the pair (i, j)
// adds 4 C_i T_ij to F_j (on the owner of j) and, i < j, 4 C_j T_ij^T to F_i
// (on the owner of i, in its output block). The j >= i of one owner within
// a batch hold consecutive slots, so their K = B_i^T [C_j ...] and their
// F_j updates C_i [T_ij ...] are one product each; a product's elements are
// summed in the same order whatever its width, so this gives the bits of
// one product per pair. Memory besides: three blocks, and per orbital of a
// batch C_j, the F_j share and two nv x nv matrices. Open shell: Gamma_j,
// then F_j = 2 V^-1 Gamma_j.
// Tests: tests/scf/ri/mp2_pair_energies_test.cpp (against the
// four-index formula from the same factors), fitted_mpi_test.cpp.
#include "scf/ri/mp2_pair_energies.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_blocks.hpp"
#include "scf/ri/metric_factor.hpp"

namespace qv {

namespace {

// Blocks this process holds of a record over orbitals 0 .. count-1.
int64_t owned_blocks(int count) { return (Nproc + count - Iproc - 1) / Nproc; }
int owner(int k) { return k % Nproc; }
int64_t block_at(int k, int64_t block) { return 8 * (k / Nproc) * block; }

// The master's doubles of a record, broadcast.
void shared_read(const char* name, int64_t offset, double* buffer, int64_t n) {
  if (n <= 0) return;
  if (master) disk_read(name, offset, buffer, 8 * n);
  mpi_message(buffer, n, kMsgDouble, 0, 'b');
}

// V^-1 of the master's packed record on every process: the inverse as a
// full M x M matrix (unpacked, the products read it faster), or the factor
// (metric_factor.hpp) packed at the start of full; packed: M (M + 1) / 2
// doubles of scratch.
struct Inverse {
  const double* V;
  int M;
  bool factor;
};
Inverse shared_inverse(const char* name, double* full, double* packed, int M) {
  shared_read(name, 0, packed, packed_size(M));
  if (M > 0 && fit::holds_factor(packed)) {
    copy(full, packed, packed_size(M));
    fit::flip_pivots(full, M);
    return {full, M, true};
  }
  submat(packed, full, M, M, kStorePacked, 0, 0, M, M, 1);
  return {full, M, false};
}

// Y (M x cols) = alpha V^-1 X.
void inverse_times(const Inverse& W, const double* X, double* Y, int64_t cols, double alpha) {
  if (!W.factor) {
    mulmm(W.V, X, Y, W.M, W.M, int(cols), alpha, 0.0, kStoreFull, kStoreFull, kStoreFull);
    return;
  }
  trislv_blocked(W.V, Y, X, W.M, int(cols));
  if (alpha != 1.0)
    for (int64_t k = 0; k < cols * W.M; ++k) Y[k] *= alpha;
}

// Zero blocks for the orbitals 0 .. count - 1 this process owns.
void zero_blocks(const char* output, double* zero, int count, int64_t block) {
  clear(zero, block, 0.0);
  for (int k = Iproc; k < count; k += Nproc) disk_write(output, block_at(k, block), zero, 8 * block);
}

// C_k = V^-1 B_k into the scratch record for the active orbitals owned.
// Their blocks lie one after another in both records, so up to cap of them
// go through one product (the bits of one product per block). B: cap
// blocks of scratch where the store cannot show the input in place; C: cap
// blocks for the result.
void fit_blocks(const char* mvo, const char* scratch, const Inverse& Vinv, double* B, double* C, int nc, int no, int nv,
                int M, int cap) {
  const int64_t block = int64_t{nv} * M;
  int first = nc;
  while (first < nc + no && owner(first) != Iproc) ++first;
  for (int k = first; k < nc + no; k += cap * Nproc) {
    const int cnt = std::min<int>(cap, (nc + no - k + Nproc - 1) / Nproc);
    inverse_times(Vinv, fit::read_doubles(mvo, block_at(k, block), B, cnt * block), C, int64_t{cnt} * nv, 1.0);
    disk_write(scratch, block_at(k, block), C, 8 * cnt * block);
  }
}

// F_k = 2 V^-1 Gamma_k over the output, G += -1/2 F_k C_k^T (stored
// triangle).
void finish_blocks(const char* output, const char* scratch, const Inverse& Vinv, double* G, double* Gamma, double* C,
                   double* F, int nc, int no, int nv, int M) {
  const int64_t block = int64_t{nv} * M;
  for (int k = nc; k < nc + no; ++k) {
    if (owner(k) != Iproc) continue;
    const double* Gk = fit::read_doubles(output, block_at(k, block), Gamma, block);
    const double* Ck = fit::read_doubles(scratch, block_at(k, block), C, block);
    inverse_times(Vinv, Gk, F, nv, 2.0);
    mulmm(F, Ck, G, M, nv, M, -0.5, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
    disk_write(output, block_at(k, block), F, 8 * block);
  }
}

// riE2vvc with the pair counted c2 times (2: it stands for (j, i) as well).
// The elements (y, x) and (x, y), y < x, share their denominator and read
// each other's integral, so they are taken together: each integral is read
// once and each denominator formed once. The sums are those of riE2vvc in
// another order.
void pair_terms(double* e1, double* e2, double* T, double* po, double* pv, const double* K, const double* eo,
                const double* ev, int i, int j, int nv, double c2) {
  double s1 = 0.0, s2 = 0.0, so = 0.0;
  const double eij = eo[i] + eo[j];
  for (int x = 0; x < nv; ++x) {
    const double* Kx = K + int64_t{x} * nv;  // column x: K(y, x)
    double* Tx = T + int64_t{x} * nv;
    const double ex = eij - ev[x];
    double sx = 0.0;
    for (int y = 0; y < x; ++y) {
      const int64_t yx = int64_t{y} * nv + x;
      const double a = Kx[y], b = K[yx];  // K(y, x), K(x, y)
      const double d = 1.0 / (ex - ev[y]);
      const double fa = a * d, fb = b * d, g = (a - b) * d;
      s1 += a * fa + b * fb;
      s2 += (a - b) * g;
      const double w = c2 * (0.5 * g * g + fa * fa) + c2 * (0.5 * g * g + fb * fb);
      so += w;
      sx += w;
      pv[y] += w;
      Tx[y] = fa + g;
      T[yx] = fb - g;
    }
    const double a = Kx[x], f = a * (1.0 / (ex - ev[x]));
    s1 += a * f;
    const double w = c2 * (f * f);
    so += w;
    pv[x] += sx + 2.0 * w;
    Tx[x] = f;
  }
  *e1 = c2 * s1;
  *e2 = c2 * s2;
  po[i] -= so;
  po[j] -= so;
}

}  // namespace

void riE2vvc(double* e1, double* e2, double* T, double* po, double* pv, const double* K, const double* eo,
             const double* ev, int i, int j, int nv) {
  pair_terms(e1, e2, T, po, pv, K, eo, ev, i, j, nv, 1.0);
}

void riE2mvoc(const char* mvo, const char* output, const char* scratch, const char* inverse_metric,
              const char* two_index, const char* energies, const char* occupation, double* E_os, double* E_ss, int nc,
              int no, int nv, int M) {
  const int64_t block = int64_t{nv} * M, blocks = owned_blocks(nc + no);
  const int64_t nmm = packed_size(M), nvv = int64_t{nv} * nv;
  disk_alloc(output, 8 * block * blocks);
  disk_alloc(scratch, 8 * block * blocks);
  double* p[9];
  const int64_t sizes[9] = {no, nv, int64_t{M} * M, nmm, no, nv, block, block, block};
  double* work = arena_carve(p, 9, [&](int k) { return sizes[k]; });
  double *eo = p[0], *ev = p[1], *G = p[3], *po = p[4], *pv = p[5];
  double *B = p[6], *S = p[7], *C = p[8];
  const Inverse Vinv = shared_inverse(inverse_metric, p[2], G, M);
  shared_read(energies, 8 * int64_t{nc}, eo, no);
  shared_read(energies, 8 * (int64_t{nc} + no), ev, nv);
  clear(po, no, 0.0);
  clear(pv, nv, 0.0);
  clear(G, nmm, 0.0);
  double sums[2] = {0.0, 0.0};
  // Every block of the output starts at zero: the active ones add up their
  // shares batch by batch.
  zero_blocks(output, B, nc + no, block);
  // Orbitals j go in batches: their C_j and F_j shares travel between pairs
  // of processes once per batch, owner-ordered (fit_blocks.hpp). Per orbital
  // of a batch: C_j, the F_j share, and K and T of one pair.
  const int nb = fit::batch_size(2 * block + 2 * nvv, no);
  double* Cs = arena_alloc<double>(std::max<int64_t>(1, 2 * nb * (block + nvv)));
  double* Fs = Cs + nb * block;
  double* Ks = Fs + nb * block;
  double* Ts = Ks + nb * nvv;
  fit_blocks(mvo, scratch, Vinv, Cs, Fs, nc, no, nv, M, nb);
  for (int j0 = 0; j0 < no; j0 += nb) {
    const int cnt = std::min(nb, no - j0);
    const fit::OwnerOrder o = fit::owner_order(nc + j0, cnt);
    const std::vector<int64_t> at = fit::slot_offsets(o, block);
    for (int t = o.start[Iproc]; t < o.start[Iproc + 1]; ++t)
      disk_read(scratch, block_at(o.orbital[t], block), Cs + t * block, 8 * block);
    fit::pairwise_gather(Cs, at);
    clear(Fs, cnt * block, 0.0);
    // Each own i meets the batch's j >= i; its blocks are fetched once per
    // batch, and its own share of F_i (the pairs (j, i)) is added to its
    // output block once per batch. The j of one owner hold consecutive
    // slots in ascending order, so those j >= i are a run of slots, and a
    // run's pair integrals, and its updates of F_j, are one product each.
    for (int i = 0; i < j0 + cnt; ++i) {
      const int ki = nc + i;
      if (owner(ki) != Iproc) continue;
      const double* Bi = fit::read_doubles(mvo, block_at(ki, block), B, block);
      const double* Ci = fit::read_doubles(scratch, block_at(ki, block), C, block);
      const int jfirst = std::max(i, j0);
      const bool mirrored = jfirst + 1 < j0 + cnt || jfirst > i;
      if (mirrored) disk_read(output, block_at(ki, block), S, 8 * block);
      std::vector<std::pair<int, int>> runs;
      for (int q = 0; q < Nproc; ++q) {
        int s0 = o.start[q];
        while (s0 < o.start[q + 1] && o.orbital[s0] < ki) ++s0;
        if (s0 == o.start[q + 1]) continue;
        if (!runs.empty() && runs.back().second == s0)
          runs.back().second = o.start[q + 1];
        else
          runs.emplace_back(s0, o.start[q + 1]);
      }
      for (const auto& [s0, s1] : runs) {
        const int r = s1 - s0;
        mulmm(Bi, Cs + s0 * block, Ks, nv, M, r * nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
        for (int t = 0; t < r; ++t) {
          const int j = o.orbital[s0 + t] - nc;
          double e1 = 0.0, e2 = 0.0;
          pair_terms(&e1, &e2, Ts + t * nvv, po, pv, Ks + t * nvv, eo, ev, i, j, nv, i < j ? 2.0 : 1.0);
          sums[0] += e1;
          sums[1] += e2;
        }
        mulmm(Ci, Ts, Fs + s0 * block, M, nv, r * nv, 4.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
        for (int t = 0; t < r; ++t)
          if (o.orbital[s0 + t] != ki)
            mulmm(Cs + (s0 + t) * block, Ts + t * nvv, S, M, nv, nv, 4.0, 1.0, kStoreFull, kStoreTransposed,
                  kStoreFull);
      }
      if (mirrored) disk_write(output, block_at(ki, block), S, 8 * block);
    }
    fit::pairwise_reduce(Fs, at);
    for (int t = o.start[Iproc]; t < o.start[Iproc + 1]; ++t) {
      double* Fk = Fs + t * block;
      const double* old = fit::read_doubles(output, block_at(o.orbital[t], block), S, block);
      for (int64_t x = 0; x < block; ++x) Fk[x] += old[x];
      disk_write(output, block_at(o.orbital[t], block), Fk, 8 * block);
    }
  }
  arena_free(Cs);
  // G = -1/2 sum_k F_k C_k^T over the own active blocks.
  for (int k = nc; k < nc + no; ++k) {
    if (owner(k) != Iproc) continue;
    const double* Fk = fit::read_doubles(output, block_at(k, block), S, block);
    const double* Ck = fit::read_doubles(scratch, block_at(k, block), C, block);
    mulmm(Fk, Ck, G, M, nv, M, -0.5, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  }
  mpi_message(sums, 2, kMsgDouble, 0, '+');
  mpi_message(po, no, kMsgDouble, 0, '+');
  mpi_message(pv, nv, kMsgDouble, 0, '+');
  mpi_message(G, nmm, kMsgDouble, 0, '+');
  // Freed before the master's writes, which may create their records.
  disk_free(scratch);
  *E_os = sums[0];
  *E_ss = sums[1];
  if (master) {
    if (no > 0) disk_write(occupation, 8 * int64_t{nc}, po, 8 * int64_t{no});
    if (nv > 0) disk_write(occupation, 8 * (int64_t{nc} + no), pv, 8 * int64_t{nv});
    disk_write(two_index, 0, G, 8 * nmm);
  }
  arena_free(work);
}

void riE2mvou(const char* mvo_other, const char* mvo_target, const char* output, const char* scratch,
              const char* inverse_metric, const char* two_index, const char* energies_other,
              const char* energies_target, const char* occupation, double* E_os, double* E_ss, int nc, int no1,
              int no2, int nv1, int nv2, int M, int add) {
  const int64_t block1 = int64_t{nv1} * M, block2 = int64_t{nv2} * M, blocks = owned_blocks(nc + no2);
  const int64_t nmm = packed_size(M), big = block1 > block2 ? block1 : block2;
  const int64_t nK = int64_t{nv1 > nv2 ? nv1 : nv2} * nv2;
  disk_alloc(output, 8 * block2 * blocks);
  disk_alloc(scratch, 8 * block2 * blocks);
  double* p[8];
  const int64_t sizes[8] = {no1 + nv1, no2 + nv2, int64_t{M} * M, no2 + nv2, big, block2, block2, nmm};
  double* work = arena_carve(p, 8, [&](int k) { return sizes[k]; });
  double *e1 = p[0], *e2 = p[1], *change = p[3], *B = p[4], *Cj = p[5], *Gamma = p[6];
  double* G = p[7];
  const Inverse Vinv = shared_inverse(inverse_metric, p[2], G, M);
  // The target orbitals j go in batches as in riE2mvoc: their C_j come from
  // the owners and their Gamma_j shares go to them by pairwise exchanges,
  // once per batch. For one i, the pair integrals of the whole batch and
  // its Gamma_j updates are one product each (the bits of one per pair).
  const int nb = fit::batch_size(2 * block2 + 2 * nK, no2);
  double* Cs = arena_alloc<double>(std::max<int64_t>(1, 2 * nb * (block2 + nK)));
  double* Gs = Cs + nb * block2;
  double* Ks = Gs + nb * block2;
  double* Ls = Ks + nb * nK;
  fit_blocks(mvo_target, scratch, Vinv, Cs, Gs, nc, no2, nv2, M, nb);
  shared_read(energies_other, 8 * int64_t{nc}, e1, no1 + nv1);
  shared_read(energies_target, 8 * int64_t{nc}, e2, no2 + nv2);
  clear(change, no2 + nv2, 0.0);
  double* pv = change + no2;
  double sums[2] = {0.0, 0.0};
  zero_blocks(output, B, nc, block2);
  for (int j0 = 0; j0 < no2; j0 += nb) {
    const int cnt = std::min(nb, no2 - j0);
    const fit::OwnerOrder o = fit::owner_order(nc + j0, cnt);
    const std::vector<int64_t> at = fit::slot_offsets(o, block2);
    for (int t = o.start[Iproc]; t < o.start[Iproc + 1]; ++t)
      disk_read(scratch, block_at(o.orbital[t], block2), Cs + t * block2, 8 * block2);
    fit::pairwise_gather(Cs, at);
    clear(Gs, cnt * block2, 0.0);
    // Opposite-spin pairs: i of the other spin, t(x, y) = (xi|yj) / D.
    const int64_t n12 = int64_t{nv1} * nv2, n22 = int64_t{nv2} * nv2;
    for (int i = 0; i < no1; ++i) {
      if (owner(nc + i) != Iproc) continue;
      const double* Bi = fit::read_doubles(mvo_other, block_at(nc + i, block1), B, block1);
      mulmm(Bi, Cs, Ks, nv1, M, cnt * nv2, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      for (int t = 0; t < cnt; ++t) {
        const int j = o.orbital[t] - nc;
        const double* K = Ks + t * n12;
        double* L = Ls + t * n12;
        double so = 0.0;
        for (int y = 0; y < nv2; ++y)
          for (int x = 0; x < nv1; ++x) {
            const int64_t xy = x + int64_t{nv1} * y;
            const double u = K[xy] / (e1[i] + e2[j] - e1[no1 + x] - e2[no2 + y]);
            sums[0] += 0.5 * K[xy] * u;
            so += u * u;
            pv[y] += u * u;
            L[xy] = u;
          }
        change[j] -= so;
      }
      mulmm(Bi, Ls, Gs, M, nv1, cnt * nv2, 1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
    }
    // Same-spin pairs: L(x, y) = [(xi|yj) - (yi|xj)] / D.
    for (int i = 0; i < no2; ++i) {
      if (owner(nc + i) != Iproc) continue;
      const double* Bi = fit::read_doubles(mvo_target, block_at(nc + i, block2), B, block2);
      mulmm(Bi, Cs, Ks, nv2, M, cnt * nv2, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      for (int t = 0; t < cnt; ++t) {
        const int j = o.orbital[t] - nc;
        const double* K = Ks + t * n22;
        double* L = Ls + t * n22;
        double so = 0.0;
        for (int y = 0; y < nv2; ++y)
          for (int x = 0; x < nv2; ++x) {
            const int64_t xy = x + int64_t{nv2} * y;
            const double l = (K[xy] - K[y + int64_t{nv2} * x]) / (e2[i] + e2[j] - e2[no2 + x] - e2[no2 + y]);
            sums[1] += 0.5 * K[xy] * l;
            so += 0.5 * l * l;
            pv[y] += 0.5 * l * l;
            L[xy] = l;
          }
        change[j] -= so;
      }
      mulmm(Bi, Ls, Gs, M, nv2, cnt * nv2, 1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
    }
    fit::pairwise_reduce(Gs, at);
    for (int t = o.start[Iproc]; t < o.start[Iproc + 1]; ++t)
      disk_write(output, block_at(o.orbital[t], block2), Gs + t * block2, 8 * block2);
  }
  arena_free(Cs);
  mpi_message(sums, 2, kMsgDouble, 0, '+');
  mpi_message(change, no2 + nv2, kMsgDouble, 0, '+');
  *E_os = sums[0];
  *E_ss = sums[1];
  clear(G, nmm, 0.0);
  if (add != 0 && master) disk_read(two_index, 0, G, 8 * nmm);
  finish_blocks(output, scratch, Vinv, G, Gamma, B, Cj, nc, no2, nv2, M);
  // The master's G holds the old record: the others add only their part.
  mpi_message(G, nmm, kMsgDouble, 0, '+');
  // Freed before the master's writes, which may create their records.
  disk_free(scratch);
  if (master && no2 + nv2 > 0) disk_write(occupation, 8 * int64_t{nc}, change, 8 * (int64_t{no2} + nv2));
  if (master) disk_write(two_index, 0, G, 8 * nmm);
  arena_free(work);
}

}  // namespace qv
