// Gradient densities of the four-component HF (gradient_densities.hpp).
//   Gamma1 = conj(D2_ij) conj(D1_kl) + conj(D2_kl) conj(D1_ij) - D2_jk conj(D1_il) - conj(D2_il) D1_jk
//   Gamma2 = conj(D2_kl) D1_ij + D2_ij conj(D1_kl) - D2_ik conj(D1_jl) - conj(D2_jl) D1_ik
// take the places of V1 = (ij|kl) and V2 = (ji|kl); the record's coincidence
// weights are not applied (the derivative reader applies them).
// Tests: the deck script dirac_gradient_differences.py (central differences
// of the energy).
#include "relativistic/gradient_densities.hpp"

#include <algorithm>
#include <complex>
#include <cstring>
#include <vector>

#include "integrals/two_electron/spinor_four_index_integrals.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "relativistic/fock_build.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/block_index.hpp"

namespace qv {

namespace {

using cplx = std::complex<double>;
namespace sbr = spinor_block_record;

}  // namespace

// Runs in three steps: F C_o, then the O by O matrix e = C_o^H F C_o, then the back transformation
// with a minus sign. The spinors used are the first O columns of the C record. With O = 0 the sums
// are empty and a zero matrix is written.
void rel4_Wnn(const char* W, const char* F, const char* C, int N, int O) {
  if (!master) return;
  std::vector<cplx> f(std::max<int64_t>(packed_size(N), 1)), c(std::max<int64_t>(int64_t{N} * O, 1));
  disk_read(F, 0, f.data(), 16 * packed_size(N));
  if (O > 0) disk_read(C, 0, c.data(), 16 * int64_t{N} * O);
  // The record keeps only p <= q, column by column, so the other triangle comes from Hermiticity:
  // element (2, 1) is the conjugate of the value at packed_size(2) + 1 = 4.
  auto Fpq = [&](int64_t p, int64_t q) { return p <= q ? f[packed_size(q) + p] : std::conj(f[packed_size(p) + q]); };
  std::vector<cplx> fc(std::max<int64_t>(int64_t{N} * O, 1)), e(std::max<int64_t>(int64_t{O} * O, 1));
  for (int64_t x = 0; x < O; ++x)
    for (int64_t q = 0; q < N; ++q)
      for (int64_t p = 0; p < N; ++p) fc[p + N * x] += Fpq(p, q) * c[q + N * x];
  // The full matrix is formed rather than a diagonal of spinor energies, so the result holds even
  // when the columns of C do not diagonalise F.
  for (int64_t y = 0; y < O; ++y)
    for (int64_t x = 0; x < O; ++x)
      for (int64_t p = 0; p < N; ++p) e[x + O * y] += std::conj(c[p + N * x]) * fc[p + N * y];
  std::vector<cplx> w(std::max<int64_t>(packed_size(N), 1));
  // e is Hermitian and so is W, which is why the triangle l <= k is enough.
  for (int64_t k = 0; k < N; ++k)
    for (int64_t l = 0; l <= k; ++l) {
      cplx s{};
      for (int64_t y = 0; y < O; ++y)
        for (int64_t x = 0; x < O; ++x) s += c[l + N * x] * e[x + O * y] * std::conj(c[k + N * y]);
      w[packed_size(k) + l] = -s;
    }
  disk_write(W, 0, w.data(), 16 * packed_size(N));
}

// Elements are produced in the order of the record, i fastest, then j, k, l, so the output can
// replace a block's values one for one. Exchanging D1 and D2 leaves both results unchanged.
void rel4_mDJK(double* out, const double* const* P, int nI, int nJ, int nK, int nL) {
  cplx* g = reinterpret_cast<cplx*>(out);
  const cplx *Pij = reinterpret_cast<const cplx*>(P[0]), *Pkl = reinterpret_cast<const cplx*>(P[1]),
             *Pik = reinterpret_cast<const cplx*>(P[2]), *Pjk = reinterpret_cast<const cplx*>(P[3]),
             *Pil = reinterpret_cast<const cplx*>(P[4]), *Pjl = reinterpret_cast<const cplx*>(P[5]);
  int64_t e = 0;
  for (int l = 0; l < nL; ++l)
    for (int k = 0; k < nK; ++k)
      for (int j = 0; j < nJ; ++j)
        for (int i = 0; i < nI; ++i, e += 2) {
          // The factor 2 skips over the interleaved partner: with nI = 2, element i = 1, j = 2 has
          // D1 at 10 and D2 at 11.
          const int64_t ij = 2 * (i + int64_t{nI} * j), kl = 2 * (k + int64_t{nK} * l), ik = 2 * (i + int64_t{nI} * k),
                        jk = 2 * (j + int64_t{nJ} * k), il = 2 * (i + int64_t{nI} * l), jl = 2 * (j + int64_t{nJ} * l);
          const cplx d1ij = Pij[ij], d2ij = Pij[ij + 1], d1kl = Pkl[kl], d2kl = Pkl[kl + 1];
          // Both values are assigned, not accumulated, so the caller may reuse its buffer without
          // clearing it.
          g[e] = std::conj(d2ij) * std::conj(d1kl) + std::conj(d2kl) * std::conj(d1ij) -
                 Pjk[jk + 1] * std::conj(Pil[il]) - std::conj(Pil[il + 1]) * Pjk[jk];
          g[e + 1] = std::conj(d2kl) * d1ij + d2ij * std::conj(d1kl) - Pik[ik + 1] * std::conj(Pjl[jl]) -
                     std::conj(Pjl[jl + 1]) * Pik[ik];
        }
}

// The integrals are overwritten in place, so every Fock build that needs them must run first, as
// rel4_EMP2 does. Each process handles its own record and nothing is summed between them.
void rel4_DnnDnn(const char* D1, const char* D2, const char* integrals) {
  int64_t counts[2];
  int32_t fixed[2];
  disk_read(integrals, sbr::kBlocksAt, counts, sizeof counts);
  disk_read(integrals, sbr::kLargestAt, fixed, sizeof fixed);
  const int S = fixed[1];
  std::vector<int32_t> off(S + 1), table(int64_t{S} * S + 1), sizes(S + 1);
  disk_read(integrals, sbr::kTableAt, off.data(), 4 * (int64_t{S} + 1));
  nnind(table.data(), sizes.data(), off.data(), S);
  const int64_t N = off[S], P = packed_size(N);
  std::vector<cplx> packed(std::max<int64_t>(P, 1)), pair(std::max<int64_t>(2 * N * N, 1));
  const char* names[2] = {D1, D2};
  // The packed buffer serves both densities in turn; each is unpacked into its own slots of pair
  // before the next read replaces it.
  for (int t = 0; t < 2; ++t) {
    if (master) disk_read(names[t], 0, packed.data(), 16 * P);
    mpi_message(packed.data(), 2 * P, kMsgDouble, 0, 'b');
    rel4_nnmat(reinterpret_cast<double*>(packed.data()), reinterpret_cast<double*>(pair.data()), off.data(),
               table.data(), S, t, 2, 0);
  }
  std::vector<cplx> block(std::max<int64_t>(fixed[0], 1));
  // Block offsets in table count elements of one density, hence the doubling for the interleaved
  // pair.
  auto p = [&](int X, int Y) { return reinterpret_cast<const double*>(&pair[2 * int64_t{table[X + S * Y]}]); };
  int64_t at = sbr::header_bytes(S);
  for (int64_t b = 0; b < counts[0]; ++b) {
    int32_t h[4];
    disk_read(integrals, at, h, sizeof h);
    // Steps over the unit holding the four shell indices, which stays as it is so that the record
    // can still be walked block by block.
    at += sbr::kUnitBytes;
    const int I = h[0], J = h[1], K = h[2], L = h[3];
    // Two units per element: shells of sizes 2, 2, 4, 4 give 128, and the next header lies 129
    // units after this one.
    const int64_t R = 2 * int64_t{sizes[I]} * sizes[J] * sizes[K] * sizes[L];
    const double* Ps[6] = {p(I, J), p(K, L), p(I, K), p(J, K), p(I, L), p(J, L)};
    rel4_mDJK(reinterpret_cast<double*>(block.data()), Ps, sizes[I], sizes[J], sizes[K], sizes[L]);
    disk_write(integrals, at, block.data(), sbr::kUnitBytes * R);
    at += sbr::kUnitBytes * R;
  }
}

}  // namespace qv
