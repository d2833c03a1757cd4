// r_E_CCSDI: a Davidson-type iteration for one eigenvalue of the
// non-symmetric transformed Hamiltonian. The subspace V holds vectors
// orthonormal in the spin-adapted metric <X|Y> = X1.Y1 + X2.(2Y2 - Y2~), W =
// H V their products, G = V^T M W the projected matrix. Each step takes the
// right eigenvector y of G of the target root, the one whose x = V y
// overlaps most with the start (the one-hole configuration of orbital
// No - 1: the state reached from that orbital, whatever the order of the
// roots), <x|x> = 1, the residual r = W y - lambda x and the correction
// -r / (D - lambda) over the diagonal (-eo_i and ev_a - eo_i - eo_j). When V
// is full it restarts from x alone (its product is W y, no new one). A plain
// Rayleigh-quotient step wanders or stalls where the one-hole and
// two-hole-one-particle parts mix strongly; the subspace step does not.
//
// The vectors are small (No + Nv No^2), so every process keeps V and W whole
// in memory; the records X1, X2 and the product records are used only to
// hand a vector to r_HT_CCSDI. The master's G, eigenvector and convergence
// flag are broadcast so every process takes the same step.
//
// Tests: tests/correlation/sd/ccsdi_product_test.cpp (the last vector an
// eigenvector of the brute-force transformed Hamiltonian, and the root of a
// strongly mixed model where the plain step fails, 1-3 processes); decks
// tests/decks/correlation/ccsdi_water.in (a determinant-space reference from
// psi4's integrals) and ccsdi_water_dz.in (NWChem's IP-EOM-CCSD).
#include "correlation/sd/methods/ccsdi_states.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/sd/kernels/ionised.hpp"
#include "correlation/sd/methods/subspace_eigen.hpp"
#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/residuals/ccsdi_residuals.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using namespace sd_rec;

// Vectors kept before a restart.
constexpr int kMaxSubspace = 24;
// |D - lambda| below this is held there (a diagonal element at the root).
constexpr double kSmallDenominator = 1e-4;
// A correction whose part outside V is smaller than this adds nothing.
constexpr double kLinearlyDependent = 1e-12;

// Flat ionised-state vector: X1_i at i, X2_aij at No + a + Nv (i + No j).
struct IonSpace {
  int No, Nv;
  int64_t n() const { return No + int64_t{Nv} * No * No; }
  // <x|y> = x1.y1 + sum x_aij (2 y_aij - y_aji)
  double dot(const double* x, const double* y) const {
    double s = 0.0;
    for (int i = 0; i < No; ++i) s += x[i] * y[i];
    const double *x2 = x + No, *y2 = y + No;
    for (int j = 0; j < No; ++j)
      for (int i = 0; i < No; ++i)
        for (int a = 0; a < Nv; ++a) {
          const int64_t p = a + int64_t{Nv} * (i + int64_t{No} * j), q = a + int64_t{Nv} * (j + int64_t{No} * i);
          s += x2[p] * (2.0 * y2[p] - y2[q]);
        }
    return s;
  }
};

// A record whole on the master, on every process.
std::vector<double> whole(const char* name, int64_t n) {
  std::vector<double> x(n, 0.0);
  if (master && n > 0) disk_read(name, 0, x.data(), 8 * n);
  mpi_message(x.data(), n, kMsgDouble, 0, 'b');
  return x;
}

// The flat vector into the one-hole record (master) and the owned slices.
void put_vector(const IonSpace& s, const double* x, const char* X1, const char* X2) {
  if (master && s.No > 0) disk_write(X1, 0, x, 8 * int64_t{s.No});
  const int64_t S = int64_t{s.Nv} * s.No;
  for (int j = 0; j < s.No; ++j)
    if (rsd_owns(j) && S > 0) disk_write(X2, 8 * rsd_slice_slot(j) * S, x + s.No + S * j, 8 * S);
}

// The product H x, whole on every process.
std::vector<double> product(const CcsdiHbar& hbar, const IonSpace& s, const double* x, const char* X1,
                            const char* X2) {
  put_vector(s, x, X1, X2);
  r_HT_CCSDI(hbar, X1, X2, kGo, kGvoo);
  std::vector<double> y = whole(kGo, s.No);
  y.resize(s.n(), 0.0);
  const int64_t S = int64_t{s.Nv} * s.No;
  if (S > 0) sd::gather_by_reduction(kGvoo, S, s.No, y.data() + s.No, 0, false);
  return y;
}

}  // namespace

void r_E_CCSDI(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
               double thr, const char* Rvovo, const char* Rvvvo, const char* T1, const char* T2, const char* X1,
               const char* X2, const double* Eref, double* E, int No, int Nv, int maxit) {
  rsd_alloc(kGo, No, 1, 0, 0, 1);
  rsd_alloc(kGvoo, Nv, No, 1, No, 1);
  const IonSpace s{No, Nv};
  const int64_t n = s.n();
  // The elements of the transformed Hamiltonian depend on T only.
  const CcsdiHbar hbar = ccsdi_hbar(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, T1, T2, No, Nv);
  const std::vector<double> e_o = whole(eo, No), e_v = whole(ev, Nv);
  std::vector<double> D(n);
  for (int i = 0; i < No; ++i) D[i] = -e_o[i];
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) D[No + a + int64_t{Nv} * (i + int64_t{No} * j)] = e_v[a] - e_o[i] - e_o[j];

  // The one-hole configuration of the highest occupied orbital, unit length.
  std::vector<std::vector<double>> V, W;
  std::vector<double> x(n, 0.0), hx(n, 0.0), t(n, 0.0);
  if (No > 0) t[No - 1] = 1.0;
  double lambda = 0.0;
  bool converged = false;
  int it = 0;
  for (; it < maxit; ++it) {
    if (static_cast<int>(V.size()) == kMaxSubspace) {
      V.assign(1, x);
      W.assign(1, hx);
    }
    V.push_back(t);
    W.push_back(product(hbar, s, t.data(), X1, X2));
    const int m = static_cast<int>(V.size());
    // G_kl = <v_k|w_l>; the master's eigenvector for every process.
    std::vector<double> G(static_cast<size_t>(m) * m), y(m, 0.0);
    for (int k = 0; k < m; ++k)
      for (int l = 0; l < m; ++l) G[k + m * l] = s.dot(V[k].data(), W[l].data());
    std::vector<double> h(m);
    for (int k = 0; k < m; ++k) h[k] = No > 0 ? V[k][No - 1] : 0.0;
    if (master) lambda = target_eigenpair(G, h, m, y);
    mpi_message(y.data(), m, kMsgDouble, 0, 'b');
    mpi_message(&lambda, 1, kMsgDouble, 0, 'b');
    std::fill(x.begin(), x.end(), 0.0);
    std::fill(hx.begin(), hx.end(), 0.0);
    for (int k = 0; k < m; ++k)
      for (int64_t p = 0; p < n; ++p) {
        x[p] += y[k] * V[k][p];
        hx[p] += y[k] * W[k][p];
      }
    const double f = 1.0 / std::sqrt(s.dot(x.data(), x.data()));
    for (int64_t p = 0; p < n; ++p) {
      x[p] *= f;
      hx[p] *= f;
      t[p] = hx[p] - lambda * x[p];
    }
    const double g = std::sqrt(s.dot(t.data(), t.data()));
    int32_t flag = master && thr >= g ? 1 : 0;
    if (master) {
      std::printf(" iter=%2d: E=%12.9lf, g=%10.8lf\n", it, lambda, g);
      std::fflush(stdout);
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged) break;
    for (int64_t p = 0; p < n; ++p) {
      double d = D[p] - lambda;
      if (std::abs(d) < kSmallDenominator) d = d < 0.0 ? -kSmallDenominator : kSmallDenominator;
      t[p] = -t[p] / d;
    }
    // Twice through V: one pass leaves rounding of the size of the overlaps.
    const double t0 = std::sqrt(s.dot(t.data(), t.data()));
    for (int pass = 0; pass < 2; ++pass)
      for (const std::vector<double>& v : V) {
        const double c = s.dot(v.data(), t.data());
        for (int64_t p = 0; p < n; ++p) t[p] -= c * v[p];
      }
    double tn = std::sqrt(s.dot(t.data(), t.data()));
    if (tn <= kLinearlyDependent * t0 || tn == 0.0) {
      // Nothing new: start again from the current vector and its residual.
      V.assign(1, x);
      W.assign(1, hx);
      for (int64_t p = 0; p < n; ++p) t[p] = hx[p] - lambda * x[p];
      const double c = s.dot(x.data(), t.data());
      for (int64_t p = 0; p < n; ++p) t[p] -= c * x[p];
      tn = std::sqrt(s.dot(t.data(), t.data()));
      if (tn == 0.0) break;
    }
    for (int64_t p = 0; p < n; ++p) t[p] /= tn;
  }
  put_vector(s, x.data(), X1, X2);
  if (master && !converged) stop_at_limit("CCSDI", maxit, "iterations", "iterations", "ci");
  if (master) {
    *E = *Eref + lambda;
    std::fflush(stdout);
  }
  rsd_print_o(X1, 0, No, 16, 0.1);
  disk_free(kGvoo);
  disk_free(kGo);
}

}  // namespace qv
