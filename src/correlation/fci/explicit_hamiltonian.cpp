// The Hamiltonian of the complete layout as a packed matrix (ciHMM) and its
// diagonal alone (ciEMM). Row I belongs to the process with I mod Nproc =
// Iproc and receives only its own elements J <= I, so nothing is computed
// twice; positions are 64-bit, the caller checks that N(N+1)/2 doubles fit.
// The diagonal of a determinant with alpha set a and beta set b is
//   sum h_pp + sum_{p<q same spin} [(pp|qq) - (pq|pq)] + sum_{p in a, q in b} (pp|qq).
#include <vector>

#include "correlation/fci/coupling_walk.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

bool mine(int64_t I) { return static_cast<uint64_t>(I) % static_cast<uint64_t>(Nproc) == static_cast<uint64_t>(Iproc); }

}  // namespace

void ciHMM(double* H, const double* h, const double* V, int Na, int Nb, int n) {
  const fci::SpinStrings A = fci::spin_strings(Na, n, true), B = fci::spin_strings(Nb, n, true);
  const int64_t NE = int64_t{A.count} * B.count, NN = packed_size(NE), M = packed_size(n), MM = packed_size(M);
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
  int64_t I = 0;
  for (int32_t rb = 0; rb < B.count; ++rb)
    for (int32_t ra = 0; ra < A.count; ++ra, ++I) {
      if (!mine(I)) continue;
      double* row = out + packed_size(I);
      fci::walk_couplings(A, B, hf.data(), Vf.data(), ra, rb, [&](int64_t J, double v) {
        if (J <= I) row[J] += v;
      });
    }
  mpi_message(out, NN, kMsgDouble, 0, '+');
}

void ciEMM(double* d, const double* h, const double* V, int Na, int Nb, int n) {
  const fci::SpinStrings A = fci::spin_strings(Na, n, false), B = fci::spin_strings(Nb, n, false);
  const int64_t NE = int64_t{A.count} * B.count, nn = int64_t{n} * n;
  // hd(p), J(p,q) = (pp|qq), K(p,q) = (pq|pq).
  std::vector<double> t(n + 2 * nn, 0.0), own;
  double *hd = t.data(), *J = hd + n, *K = J + nn;
  if (master)
    for (int64_t p = 0; p < n; ++p) {
      hd[p] = h[packed_size(p) + p];
      for (int64_t q = 0; q < n; ++q) {
        J[p * n + q] = V[packed_index(packed_size(p) + p, packed_size(q) + q)];
        K[p * n + q] = V[packed_index(packed_index(p, q), packed_index(p, q))];
      }
    }
  mpi_message(t.data(), n + 2 * nn, kMsgDouble, 0, 'b');
  double* out = d;
  if (!master) {
    own.assign(NE, 0.0);
    out = own.data();
  }
  for (int64_t k = 0; k < NE; ++k) out[k] = 0.0;
  std::vector<int> oa, ob;
  int64_t I = 0;
  for (int32_t rb = 0; rb < B.count; ++rb) {
    ob.clear();
    for (int p = 0; p < n; ++p)
      if (B.mask[rb] >> p & 1) ob.push_back(p);
    for (int32_t ra = 0; ra < A.count; ++ra, ++I) {
      if (!mine(I)) continue;
      oa.clear();
      for (int p = 0; p < n; ++p)
        if (A.mask[ra] >> p & 1) oa.push_back(p);
      double e = 0.0;
      for (int a : oa) e += hd[a];
      for (int b : ob) e += hd[b];
      for (size_t i = 0; i < oa.size(); ++i)
        for (size_t j = 0; j < i; ++j) e += J[oa[i] * n + oa[j]] - K[oa[i] * n + oa[j]];
      for (size_t i = 0; i < ob.size(); ++i)
        for (size_t j = 0; j < i; ++j) e += J[ob[i] * n + ob[j]] - K[ob[i] * n + ob[j]];
      for (int b : ob)
        for (int a : oa) e += J[b * n + a];
      out[I] = e;
    }
  }
  mpi_message(out, NE, kMsgDouble, 0, '+');
}

}  // namespace qv
