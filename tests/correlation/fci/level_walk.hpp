// The level layout's Hamiltonian through the complete layout, the slow
// reference of the block kernels: every level determinant i is s_i times the
// complete-layout determinant index[i] (level_to_full), so H_ij = s_i s_j
// H_full; the couplings are walked from the complete-layout strings and kept
// where both ends lie within the level space. Collective; rows dealt i mod
// Nproc; H packed on the master, diagonal less *E0 (written).
#pragma once
#include <vector>

#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/coupling_walk.hpp"
#include "correlation/fci/determinant_layouts.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::test {

struct LevelMap {
  int64_t NK = 0;
  std::vector<int64_t> full;   // level -> complete index
  std::vector<double> sign;    // level determinant = sign (complete determinant)
  std::vector<int64_t> level;  // complete -> level, -1 outside
};

inline LevelMap level_map(int Na, int Nb, int n, int K) {
  LevelMap m;
  int32_t MT = 0;
  ciNT_size(Na, Nb, n, K, &m.NK, &MT);
  m.full.resize(m.NK);
  m.sign.resize(m.NK);
  level_to_full(m.full.data(), m.sign.data(), Na, Nb, n, K);
  m.level.assign(full_det_space(Na, Nb, n).NE, -1);
  for (int64_t i = 0; i < m.NK; ++i) m.level[m.full[i]] = i;
  return m;
}

inline void cin_HNN_walk(double* H, double* E0, const double* h, const double* V, int Na, int Nb, int n, int K) {
  const LevelMap L = level_map(Na, Nb, n, K);
  const fci::SpinStrings A = fci::spin_strings(Na, n, true), B = fci::spin_strings(Nb, n, true);
  const int64_t NN = packed_size(L.NK), M = packed_size(n), MM = packed_size(M);
  std::vector<double> own;
  double* out = H;
  const double *hh = h, *VV = V;
  if (!master) {
    own.assign(NN + M + MM, 0.0);
    out = own.data();
    hh = out + NN;
    VV = hh + M;
  }
  for (int64_t k = 0; k < NN; ++k) out[k] = 0.0;
  mpi_message(const_cast<double*>(hh), M, kMsgDouble, 0, 'b');
  mpi_message(const_cast<double*>(VV), MM, kMsgDouble, 0, 'b');
  const std::vector<double> hf = fci::full_one_electron(hh, n), Vf = fci::full_two_electron(VV, n);
  for (int64_t i = 0; i < L.NK; ++i) {
    if (static_cast<uint64_t>(i) % static_cast<uint64_t>(Nproc) != static_cast<uint64_t>(Iproc)) continue;
    const int64_t I = L.full[i];
    const int32_t ra = static_cast<int32_t>(I % A.count), rb = static_cast<int32_t>(I / A.count);
    double* row = out + packed_size(i);
    fci::walk_couplings(A, B, hf.data(), Vf.data(), ra, rb, [&](int64_t J, double v) {
      const int64_t j = L.level[J];
      if (j >= 0 && j <= i) row[j] += L.sign[i] * L.sign[j] * v;
    });
  }
  mpi_message(out, NN, kMsgDouble, 0, '+');
  if (master) {
    *E0 = out[0];
    for (int64_t i = 0; i < L.NK; ++i) out[packed_size(i) + i] -= *E0;
  }
}

}  // namespace qv::test
