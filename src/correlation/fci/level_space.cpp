// The level layout's explicit Hamiltonian and densities through the complete
// layout: every level determinant i is s_i times the complete-layout
// determinant index[i] (level_to_full), so H_ij = s_i s_j H_full and a
// determinant matrix P over the level space is s_i s_j P_ij over the
// complete one. The couplings are walked from the complete-layout strings
// (coupling_walk.hpp, density_walk.hpp) and kept where both ends lie within
// the level space; rows are dealt i mod Nproc. The map back from the
// complete layout holds one 64-bit entry per complete-layout determinant.
// Checked in the tests against the determinant CI's sigma vectors.
#include "correlation/fci/level_space.hpp"

#include <vector>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/coupling_walk.hpp"
#include "correlation/fci/density_walk.hpp"
#include "correlation/fci/determinant_layouts.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

struct LevelMap {
  int64_t NK = 0;
  std::vector<int64_t> full;   // level -> complete index
  std::vector<double> sign;    // level determinant = sign (complete determinant)
  std::vector<int64_t> level;  // complete -> level, -1 outside
};

LevelMap level_map(int Na, int Nb, int n, int K) {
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

}  // namespace

void cin_HNN(double* H, double* E0, const double* h, const double* V, int Na, int Nb, int n, int K) {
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

void cin_DNN(const double* P, double* D1, double* D2, int Na, int Nb, int n, int K, int withRef) {
  const LevelMap L = level_map(Na, Nb, n, K);
  const fci::SpinStrings A = fci::spin_strings(Na, n, true), B = fci::spin_strings(Nb, n, true);
  const int64_t NN = packed_size(L.NK);
  std::vector<double> own;
  const double* p = P;
  if (!master) {
    own.assign(NN, 0.0);
    p = own.data();
  }
  mpi_message(const_cast<double*>(p), NN, kMsgDouble, 0, 'b');
  double trace = 0.0;
  for (int64_t i = 0; i < L.NK; ++i) trace += p[packed_size(i) + i];
  std::vector<double> g = fci::density_tables(
      A, B,
      [&](int64_t I, int64_t J) {
        const int64_t i = L.level[I], j = L.level[J];
        return j < 0 ? 0.0 : L.sign[i] * L.sign[j] * p[packed_index(i, j)];
      },
      [&](int64_t I) { return L.level[I] < 0; });
  // The reference's own tables, taken (withRef - tr P) times: the densities
  // stay relative to it as the level layout's other densities are.
  const double f = withRef - trace;
  if (Iproc == 0 && f != 0.0) {
    const int64_t ref = L.full[0];
    const std::vector<double> r = fci::density_tables(
        A, B, [&](int64_t I, int64_t J) { return I == ref && J == ref ? 1.0 : 0.0; },
        [&](int64_t I) { return I != ref; });
    for (size_t k = 0; k < g.size(); ++k) g[k] += f * r[k];
  }
  mpi_message(g.data(), static_cast<int64_t>(g.size()), kMsgDouble, 0, '+');
  if (master) fci::fold_densities(g.data(), D1, D2, n);
}

}  // namespace qv
