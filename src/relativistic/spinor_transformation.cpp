// The first-quarter transformation of the stored spinor integrals
// (spinor_transformation.hpp). Each stored block holds, for a of I fastest,
// then b, c, d, the pair V1 = (ab|cd), V2 = (ba|cd) with the record's
// coincidence weights, so the eight placements of rel4_mVCo over every
// block count each integral once; with (pq|rs) = (rs|pq) = conj((qp|sr))
// they give W_m(p, q, r) = sum_w (pw|qr) C(w, m) for a batch of spinors m,
// and the slice of spinor i is R_i(x, y, j) = W_i(j, x, y) = (xy|j i).
// Each process streams its own blocks; the N x N parts of a slice are
// summed onto its owner one at a time.
// Tests: tests/relativistic/spinor_transformation_test.cpp (against the
// full four-index sum), the MP2 decks.
#include "relativistic/spinor_transformation.hpp"

#include "relativistic/fock_build.hpp"

#include <algorithm>
#include <complex>
#include <cstring>
#include <vector>

#include "integrals/two_electron/spinor_four_index_integrals.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using cplx = std::complex<double>;
namespace sbr = spinor_block_record;

}  // namespace

// Offsets of the shell blocks (x, y, z) of an N x N x N array, x fastest, for one spinor; callers
// multiply them by their batch size. off = {0, 2, 3} gives sizes 2 and 1, first offsets 0, 8, 12,
// 16, 18 and the closing entry 27 = 3^3. The entries have 32 bits, so N^3 must stay below 2^31,
// which allows N up to 1290.
void rel4_nnnind(int32_t* T, int32_t* sizes, const int32_t* off, int S) {
  for (int s = 0; s < S; ++s) sizes[s] = off[s + 1] - off[s];
  int64_t at = 0;
  for (int z = 0; z < S; ++z)
    for (int y = 0; y < S; ++y)
      for (int x = 0; x < S; ++x) {
        T[x + S * (y + int64_t{S} * z)] = static_cast<int32_t>(at);
        at += int64_t{sizes[x]} * sizes[y] * sizes[z];
      }
  T[int64_t{S} * S * S] = static_cast<int32_t>(at);
}

// Swaps between function-fastest columns in M and spinor-fastest rows in scratch, dir = 1 going to
// the rows. rel4_mVCo and rel4_mDCo need the rows: the nb coefficients of one function then lie
// side by side for their inner loop over m.
void rel4_nomat(double* M, double* scratch, const int32_t* off, int S, int nb, int dir) {
  cplx* A = reinterpret_cast<cplx*>(M);
  cplx* B = reinterpret_cast<cplx*>(scratch);
  const int64_t N = off[S];
  for (int64_t m = 0; m < nb; ++m)
    for (int64_t p = 0; p < N; ++p) {
      if (dir == 1)
        B[nb * p + m] = A[p + N * m];
      else
        A[p + N * m] = B[nb * p + m];
    }
}

// Moves the plane of fixed first index j and spinor m between the shell-blocked W and a plain N x
// N matrix; dir = 0 takes it out of W, another value puts it in.
void rel4_nnnmat(double* plain, double* W, const int32_t* off, const int32_t* T, int j, int m, int S, int nb,
                 int dir) {
  cplx* P = reinterpret_cast<cplx*>(plain);
  cplx* B = reinterpret_cast<cplx*>(W);
  const int64_t N = off[S];
  // Finds the shell that holds j: off = {0, 2, 5} and j = 3 give x = 1, u = 1 and nx = 3. The
  // search ends only because j lies below off[S].
  int x = 0;
  while (off[x + 1] <= j) ++x;
  const int64_t u = j - off[x], nx = off[x + 1] - off[x];
  for (int z = 0; z < S; ++z)
    for (int y = 0; y < S; ++y) {
      const int64_t ny = off[y + 1] - off[y], nz = off[z + 1] - off[z];
      cplx* block = B + int64_t{nb} * T[x + S * (y + int64_t{S} * z)];
      for (int64_t w = 0; w < nz; ++w)
        for (int64_t v = 0; v < ny; ++v) {
          cplx& e = block[nb * ((w * ny + v) * nx + u) + m];
          cplx& p = P[off[y] + v + N * (off[z] + w)];
          if (dir == 0)
            p = e;
          else
            e = p;
        }
    }
}

// Everything is added, so the caller clears W first. The conjugates supply the placements with the
// second pair reversed: conj(V2) = conj((ba|cd)) = (ab|dc), which therefore goes to W(a, d, c)
// with C(b).
void rel4_mVCo(const double* v, const double* const* Co, double* const* W, int nI, int nJ, int nK, int nL,
               int nb) {
  const cplx* V = reinterpret_cast<const cplx*>(v);
  const cplx *CI = reinterpret_cast<const cplx*>(Co[0]), *CJ = reinterpret_cast<const cplx*>(Co[1]),
             *CK = reinterpret_cast<const cplx*>(Co[2]), *CL = reinterpret_cast<const cplx*>(Co[3]);
  cplx* w[8];
  for (int t = 0; t < 8; ++t) w[t] = reinterpret_cast<cplx*>(W[t]);
  int64_t e = 0;
  for (int64_t d = 0; d < nL; ++d)
    for (int64_t c = 0; c < nK; ++c)
      for (int64_t b = 0; b < nJ; ++b)
        for (int64_t a = 0; a < nI; ++a, e += 2) {
          const cplx V1 = V[e], V2 = V[e + 1], cV1 = std::conj(V1), cV2 = std::conj(V2);
          const cplx *ca = CI + nb * a, *cb = CJ + nb * b, *cc = CK + nb * c, *cd = CL + nb * d;
          cplx* t0 = w[0] + nb * ((d * nK + c) * nI + a);  // W(a, c, d) += V1 C(b)
          cplx* t1 = w[1] + nb * ((d * nK + c) * nJ + b);  // W(b, c, d) += V2 C(a)
          cplx* t2 = w[2] + nb * ((c * nL + d) * nI + a);  // W(a, d, c) += conj(V2) C(b)
          cplx* t3 = w[3] + nb * ((c * nL + d) * nJ + b);  // W(b, d, c) += conj(V1) C(a)
          cplx* t4 = w[4] + nb * ((b * nI + a) * nK + c);  // W(c, a, b) += V1 C(d)
          cplx* t5 = w[5] + nb * ((b * nI + a) * nL + d);  // W(d, a, b) += conj(V2) C(c)
          cplx* t6 = w[6] + nb * ((a * nJ + b) * nK + c);  // W(c, b, a) += V2 C(d)
          cplx* t7 = w[7] + nb * ((a * nJ + b) * nL + d);  // W(d, b, a) += conj(V1) C(c)
          for (int m = 0; m < nb; ++m) {
            // When shells coincide, some of the eight targets are the same memory. Each += reads
            // the current value, so the terms still add up; declaring the targets free of overlap
            // would break that.
            t0[m] += V1 * cb[m];
            t1[m] += V2 * ca[m];
            t2[m] += cV2 * cb[m];
            t3[m] += cV1 * ca[m];
            t4[m] += V1 * cd[m];
            t5[m] += cV2 * cc[m];
            t6[m] += V2 * cd[m];
            t7[m] += cV1 * cc[m];
          }
        }
}

void rel4_Rnnno(const char* slices, const char* integrals, const char* C, int Nc, int No) {
  int64_t counts[2];
  int32_t fixed[2];
  disk_read(integrals, sbr::kBlocksAt, counts, sizeof counts);
  disk_read(integrals, sbr::kLargestAt, fixed, sizeof fixed);
  const int S = fixed[1];
  std::vector<int32_t> off(S + 1), sizes(S + 1), T(int64_t{S} * S * S + 1);
  disk_read(integrals, sbr::kTableAt, off.data(), 4 * (int64_t{S} + 1));
  rel4_nnnind(T.data(), sizes.data(), off.data(), S);
  const int64_t N = off[S], N2 = N * N, N3 = N2 * N;
  // Spinors are dealt out in turn: No = 5 on two processes gives 3 to process 0 and 2 to process
  // 1. The allocation precedes the return for No <= 0, so it is made in that case too, with size
  // zero.
  const int64_t mine = No > Iproc ? (No - Iproc + Nproc - 1) / Nproc : 0;
  disk_alloc(slices, 16 * N3 * mine);
  if (No <= 0) return;

  // The batch: as many spinors as the master's free arena holds besides one
  // N x N slice, at least one, at most No.
  int32_t nb = 1;
  if (master) {
    uint64_t free_bytes = 0;
    memm(&free_bytes, 0, 'm');
    // W takes N^3 numbers of 16 bytes for each spinor. N = 100 with 160 MB free gives (10^7 -
    // 10^4) / 10^6 = 9 spinors, and too little memory still gives 1.
    const int64_t fit = (static_cast<int64_t>(free_bytes / 16) - N2) / std::max<int64_t>(N3, 1);
    nb = static_cast<int32_t>(std::clamp<int64_t>(fit, 1, No));
  }
  // All processes have to agree on nb, since it sets their loops and so the order of the
  // collective messages below.
  mpi_message(&nb, 1, kMsgInt32, 0, 'b');

  const Rel4Blocks blocks = rel4_blocks(integrals);
  std::vector<cplx> cols(N * nb), rows(N * nb), plain(N2);
  cplx* W = arena_alloc<cplx>(N3 * nb);
  for (int s = 0; s < No; s += nb) {
    // The last batch can be shorter. From here on n, not nb, is the stride in rows and W, so each
    // helper and offset has to use n.
    const int n = std::min<int>(nb, No - s);
    // The first Nc spinors of C are passed over, so spinor i of the slices is column Nc + i.
    if (master) disk_read(C, 16 * N * (int64_t{s} + Nc), cols.data(), 16 * N * n);
    mpi_message(cols.data(), 2 * N * n, kMsgDouble, 0, 'b');
    rel4_nomat(reinterpret_cast<double*>(cols.data()), reinterpret_cast<double*>(rows.data()), off.data(), S, n,
               1);
    std::fill(W, W + N3 * n, cplx{});
    auto at = [&](int x, int y, int z) {
      return reinterpret_cast<double*>(W + int64_t{n} * T[x + S * (y + int64_t{S} * z)]);
    };
    rel4_each_block(integrals, blocks, [&](const int32_t* h, const double* values) {
      const int I = h[0], J = h[1], K = h[2], L = h[3];
      const double* Co[4] = {reinterpret_cast<const double*>(rows.data() + int64_t{n} * off[I]),
                             reinterpret_cast<const double*>(rows.data() + int64_t{n} * off[J]),
                             reinterpret_cast<const double*>(rows.data() + int64_t{n} * off[K]),
                             reinterpret_cast<const double*>(rows.data() + int64_t{n} * off[L])};
      // The order has to match w[0] to w[7] in rel4_mVCo: the first four targets have an index of
      // the pair (I, J) summed over, the last four one of (K, L).
      double* const targets[8] = {at(I, K, L), at(J, K, L), at(I, L, K), at(J, L, K),
                                  at(K, I, J), at(L, I, J), at(K, J, I), at(L, J, I)};
      rel4_mVCo(values, Co, targets, sizes[I], sizes[J], sizes[K], sizes[L], n);
    });
    for (int m = 0; m < n; ++m) {
      const int i = s + m, owner = i % Nproc;
      // W holds only this process's blocks until the sum, so no slice is complete before it. The
      // loops must run alike on all processes because each message is collective; going plane by
      // plane keeps the buffer at N^2 numbers.
      for (int j = 0; j < N; ++j) {
        rel4_nnnmat(reinterpret_cast<double*>(plain.data()), reinterpret_cast<double*>(W), off.data(), T.data(), j,
                    m, S, n, 0);
        mpi_message(plain.data(), 2 * N2, kMsgDouble, owner, '+');
        // Spinor i is slice i / Nproc on its owner, with j slowest: i = 5 on two processes is
        // slice 2 of process 1.
        if (Iproc == owner) disk_write(slices, 16 * (N3 * (i / Nproc) + N2 * j), plain.data(), 16 * N2);
      }
    }
  }
  arena_free(W);
}

// The reverse of rel4_mVCo: V1 and V2 are gathered from the same eight places to which the forward
// step scatters them. The index formulas and the order of W have to change in both together.
void rel4_mDCo(double* v, const double* const* Co, const double* const* W, int nI, int nJ, int nK, int nL, int nb) {
  cplx* V = reinterpret_cast<cplx*>(v);
  const cplx *CI = reinterpret_cast<const cplx*>(Co[0]), *CJ = reinterpret_cast<const cplx*>(Co[1]),
             *CK = reinterpret_cast<const cplx*>(Co[2]), *CL = reinterpret_cast<const cplx*>(Co[3]);
  const cplx* w[8];
  for (int t = 0; t < 8; ++t) w[t] = reinterpret_cast<const cplx*>(W[t]);
  int64_t e = 0;
  for (int64_t d = 0; d < nL; ++d)
    for (int64_t c = 0; c < nK; ++c)
      for (int64_t b = 0; b < nJ; ++b)
        for (int64_t a = 0; a < nI; ++a, e += 2) {
          const cplx *ca = CI + nb * a, *cb = CJ + nb * b, *cc = CK + nb * c, *cd = CL + nb * d;
          const cplx* t0 = w[0] + nb * ((d * nK + c) * nI + a);
          const cplx* t1 = w[1] + nb * ((d * nK + c) * nJ + b);
          const cplx* t2 = w[2] + nb * ((c * nL + d) * nI + a);
          const cplx* t3 = w[3] + nb * ((c * nL + d) * nJ + b);
          const cplx* t4 = w[4] + nb * ((b * nI + a) * nK + c);
          const cplx* t5 = w[5] + nb * ((b * nI + a) * nL + d);
          const cplx* t6 = w[6] + nb * ((a * nJ + b) * nK + c);
          const cplx* t7 = w[7] + nb * ((a * nJ + b) * nL + d);
          cplx s1{}, s2{}, c1{}, c2{};
          for (int m = 0; m < nb; ++m) {
            s1 += t0[m] * cb[m] + t4[m] * cd[m];
            c1 += t3[m] * ca[m] + t7[m] * cc[m];
            s2 += t1[m] * ca[m] + t6[m] * cd[m];
            c2 += t2[m] * cb[m] + t5[m] * cc[m];
          }
          // Places that the forward step reaches with conj(V1) or conj(V2) are summed in c1 and c2
          // and conjugated once, coefficients included: t3 = i with C(a) = 2 gives c1 = 2i and
          // adds -2i to V1.
          V[e] += s1 + std::conj(c1);
          V[e + 1] += s2 + std::conj(c2);
        }
}

// Takes slices in the layout of rel4_Rnnno, so the number of processes must be the same as when
// they were written. Results are added to the values in the integral blocks, so whatever the
// blocks hold on entry stays in the sum; their headers and positions do not change.
void rel4_Pnnno(const char* slices, const char* integrals, const char* C, int Nc, int No) {
  if (No <= 0) return;
  int64_t counts[2];
  int32_t fixed[2];
  disk_read(integrals, sbr::kBlocksAt, counts, sizeof counts);
  disk_read(integrals, sbr::kLargestAt, fixed, sizeof fixed);
  const int S = fixed[1];
  std::vector<int32_t> off(S + 1), sizes(S + 1), T(int64_t{S} * S * S + 1);
  disk_read(integrals, sbr::kTableAt, off.data(), 4 * (int64_t{S} + 1));
  rel4_nnnind(T.data(), sizes.data(), off.data(), S);
  const int64_t N = off[S], N2 = N * N, N3 = N2 * N;
  int32_t nb = 1;
  if (master) {
    uint64_t free_bytes = 0;
    memm(&free_bytes, 0, 'm');
    const int64_t fit = (static_cast<int64_t>(free_bytes / 16) - N2 - No * N) / std::max<int64_t>(N3, 1);
    nb = static_cast<int32_t>(std::clamp<int64_t>(fit, 1, No));
  }
  mpi_message(&nb, 1, kMsgInt32, 0, 'b');
  std::vector<cplx> block(std::max<int64_t>(fixed[0], 1)), cols(N * nb), rows(N * nb), plain(N2);
  cplx* W = arena_alloc<cplx>(N3 * nb);
  for (int s = 0; s < No; s += nb) {
    const int n = std::min<int>(nb, No - s);
    if (master) disk_read(C, 16 * N * (int64_t{s} + Nc), cols.data(), 16 * N * n);
    mpi_message(cols.data(), 2 * N * n, kMsgDouble, 0, 'b');
    rel4_nomat(reinterpret_cast<double*>(cols.data()), reinterpret_cast<double*>(rows.data()), off.data(), S, n,
               1);
    // A process's blocks can need any shell triple, so each process gets the full W, sent by the
    // owners plane by plane. W is not cleared because these loops set all n N^3 elements in use.
    for (int m = 0; m < n; ++m) {
      const int i = s + m, owner = i % Nproc;
      for (int j = 0; j < N; ++j) {
        if (Iproc == owner) disk_read(slices, 16 * (N3 * (i / Nproc) + N2 * j), plain.data(), 16 * N2);
        mpi_message(plain.data(), 2 * N2, kMsgDouble, owner, 'b');
        rel4_nnnmat(reinterpret_cast<double*>(plain.data()), reinterpret_cast<double*>(W), off.data(), T.data(), j,
                    m, S, n, 1);
      }
    }
    auto at = [&](int x, int y, int z) {
      return reinterpret_cast<const double*>(W + int64_t{n} * T[x + S * (y + int64_t{S} * z)]);
    };
    int64_t where = sbr::header_bytes(S);
    for (int64_t b = 0; b < counts[0]; ++b) {
      int32_t h[4];
      disk_read(integrals, where, h, sizeof h);
      where += sbr::kUnitBytes;
      const int I = h[0], J = h[1], K = h[2], L = h[3];
      // R counts complex numbers, V1 and V2 for each (a, b, c, d): sizes 2, 3, 1, 2 give R = 24.
      // The buffer is sized by fixed[0], which must therefore be no smaller than the largest R.
      const int64_t R = 2 * int64_t{sizes[I]} * sizes[J] * sizes[K] * sizes[L];
      disk_read(integrals, where, block.data(), sbr::kUnitBytes * R);
      const double* Co[4] = {reinterpret_cast<const double*>(rows.data() + int64_t{n} * off[I]),
                             reinterpret_cast<const double*>(rows.data() + int64_t{n} * off[J]),
                             reinterpret_cast<const double*>(rows.data() + int64_t{n} * off[K]),
                             reinterpret_cast<const double*>(rows.data() + int64_t{n} * off[L])};
      const double* const sources[8] = {at(I, K, L), at(J, K, L), at(I, L, K), at(J, L, K),
                                        at(K, I, J), at(L, I, J), at(K, J, I), at(L, J, I)};
      rel4_mDCo(reinterpret_cast<double*>(block.data()), Co, sources, sizes[I], sizes[J], sizes[K], sizes[L], n);
      // The block goes back to the place it was read from, since the next batch reads it again and
      // adds its own spinors.
      disk_write(integrals, where, block.data(), sbr::kUnitBytes * R);
      where += sbr::kUnitBytes * R;
    }
  }
  arena_free(W);
}

}  // namespace qv
