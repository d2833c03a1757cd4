// For a perturbation k with AO matrices H_k (the derivative core Hamiltonian,
// the three-index term of the explicit first-order potentials f1_k and the
// derivative three-index integrals against the SCF's potentials f; for a
// field component minus the dipole matrix) and S_k (the overlap derivative):
//   S1_k = C_o^T S_k C_o,
//   Y_k  = C_v^T H_k C_o - (C_v^T S_k C_o) e_o + C_v^T F1[-S1_k/2] C_o,
//   W1_k = C_o^T H_k C_o - (e_i + e_j)/2 S1_k + 1/2 C_o^T F1[-S1_k/2] C_o,
// F1[U] the response of the Kohn-Sham matrix to the occupied orbitals moving
// by C_o U (the orthonormality the overlap forces). The Hessian loses
// c (tr W1_l S1_k + tr W1_k S1_l), c = 2 for the closed shell.
// Tests: tests/dft/ks_hessian (the Hessian against differences of gradients).
#include "dft/ks_hessian/first_order_matrices.hpp"

#include <algorithm>
#include <vector>

#include "dft/ks_hessian/records.hpp"
#include "dft/ks_hessian/response_matrices.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/one_electron_gradient.hpp"

namespace qv::ksh {

namespace {

// Packed symmetric trace of A B: the full sum over i, j of A_ij B_ij.
double packed_dot(const double* A, const double* B, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double* a = A + packed_size(i);
    const double* b = B + packed_size(i);
    for (int j = 0; j < i; ++j) s += 2.0 * a[j] * b[j];
    s += a[i] * b[i];
  }
  return s;
}

// The occupied-occupied block (packed) and the virtual-occupied block of
// the AO matrix whose product with C_o is MC (n x no).
void mo_blocks(const HessianState& st, int s, const double* MC, double* oo, double* vo, double oo_weight,
               double vo_weight) {
  const int n = st.n, no = st.no[s], nv = st.nv[s];
  std::vector<double> t(std::max<int64_t>(int64_t{no} * std::max(no, nv), 1));
  if (oo != nullptr) {
    transposed_times(st.Co(s), MC, t.data(), n, no, no);
    for (int i = 0; i < no; ++i)
      for (int j = 0; j <= i; ++j) oo[packed_size(i) + j] += oo_weight * t[j + int64_t{i} * no];
  }
  if (vo != nullptr) {
    transposed_times(st.Cv(s), MC, t.data(), n, nv, no);
    add(vo, t.data(), int64_t{nv} * no, vo_weight);
  }
}

}  // namespace

void DFExy1(HessianState& st) {
  const FittedScfRecords& r = *st.r;
  const int n = st.n, m = st.m, ns = st.sets, P = st.P, L = st.L;
  const int64_t q = st.q;
  for (const char* t : {"One-Electron 1st Derivatives", "Coulomb-type 1st Derivatives", "Coulomb-type Integrals"})
    timer(t, '0');
  if (master) {
    disk_alloc(kSx, 8 * P * q);
    disk_alloc(kHx, 8 * P * q);
  }
  FxSTV(r.molecule, r.basis, st.hamiltonian == 0 ? r.ecp : nullptr, kSx, kHx, st.hamiltonian, st.cut[0], 1);

  int64_t ooff[2] = {0, 0}, oolen = 0;
  for (int s = 0; s < ns; ++s) {
    ooff[s] = oolen;
    oolen += packed_size(st.no[s]);
  }
  std::vector<double> S1, W1;
  if (master) {
    S1.assign(P * oolen, 0.0);
    W1.assign(P * oolen, 0.0);
    st.Y.assign(P * st.len, 0.0);
  }
  const int per = std::max(1, st.batch() / 3);
  std::vector<double> Hk, coef, MC(int64_t{n} * std::max(st.no[0], st.no[1]) + 1);
  auto mo_terms = [&](int k0, int nk) {
    if (!master) return;
    for (int j = 0; j < nk; ++j)
      for (int s = 0; s < ns; ++s) {
        packed_times(Hk.data() + (int64_t{s} * nk + j) * q, st.Co(s), MC.data(), n, st.no[s]);
        const int64_t k = k0 + j;
        mo_blocks(st, s, MC.data(), W1.data() + k * oolen + ooff[s], st.Y.data() + k * st.len + st.voff[s], 1.0,
                  1.0);
      }
  };
  // Nuclear batches of whole atoms, then the field.
  for (int a0 = 0; a0 < st.natom; a0 += per) {
    const int cnt = std::min(per, st.natom - a0), nk = 3 * cnt, k0 = 3 * a0;
    Hk.assign(ns * nk * q, 0.0);
    coef.assign(int64_t{ns} * nk * m + 2 * int64_t{m}, 0.0);
    double* f0 = coef.data() + int64_t{ns} * nk * m;
    if (master) {
      disk_read(kHx, 8 * k0 * q, Hk.data(), 8 * nk * q);
      if (ns == 2) copy(Hk.data() + nk * q, Hk.data(), nk * q);
      copy(coef.data(), st.fa1.data() + int64_t{k0} * m, int64_t{nk} * m);
      if (ns == 2) copy(coef.data() + int64_t{nk} * m, st.fb1.data() + int64_t{k0} * m, int64_t{nk} * m);
      disk_read(r.fa, 0, f0, 8 * int64_t{m});
      if (ns == 2) disk_read(r.fb, 0, f0 + m, 8 * int64_t{m});
    }
    VbbaNN(Hk.data(), coef.data(), st.basis, st.fit, ns * nk, 0.0, st.cut[0]);
    VbbaxNN(Hk.data(), f0, st.basis, st.fit, a0, cnt, st.cut[0], ns);
    mo_terms(k0, nk);
  }
  Hk.assign(ns * 3 * q, 0.0);
  if (master) {
    disk_read(kHx, 8 * L * q, Hk.data(), 8 * 3 * q);
    if (ns == 2) copy(Hk.data() + 3 * q, Hk.data(), 3 * q);
  }
  mo_terms(L, 3);

  // Overlap terms of the nuclear coordinates (the field's S1 stays zero).
  if (master) {
    std::vector<double> S(q), Svo(int64_t{n} * n);
    for (int k = 0; k < L; ++k) {
      disk_read(kSx, 8 * int64_t{k} * q, S.data(), 8 * q);
      for (int s = 0; s < ns; ++s) {
        const int no = st.no[s], nv = st.nv[s];
        const double* e = st.e[s].data();
        packed_times(S.data(), st.Co(s), MC.data(), n, no);
        double* s1 = S1.data() + k * oolen + ooff[s];
        double* w1 = W1.data() + k * oolen + ooff[s];
        double* y = st.Y.data() + k * st.len + st.voff[s];
        mo_blocks(st, s, MC.data(), s1, nullptr, 1.0, 0.0);
        clear(Svo.data(), int64_t{nv} * no, 0.0);
        mo_blocks(st, s, MC.data(), nullptr, Svo.data(), 0.0, 1.0);
        for (int i = 0; i < no; ++i)
          for (int a = 0; a < nv; ++a) y[int64_t{i} * nv + a] -= Svo[int64_t{i} * nv + a] * e[i];
        for (int i = 0; i < no; ++i)
          for (int j = 0; j <= i; ++j) w1[packed_size(i) + j] -= 0.5 * (e[i] + e[j]) * s1[packed_size(i) + j];
      }
    }
    disk_free(kHx);
    disk_free(kSx);
  }
  timer("One-Electron 1st Derivatives", 'r');
  timer("Coulomb-type 1st Derivatives", 'r');
  timer("Coulomb-type Integrals", 'r');
  timer("Coulomb-type Integrals", '0');

  // Orthonormality response: C1_k = -1/2 C_o S1_k.
  const int nb = std::max(1, st.batch());
  std::vector<double> C1, F1C;
  for (int k0 = 0; k0 < P; k0 += nb) {
    const int cnt = std::min(nb, P - k0);
    C1.assign(cnt * st.cslot, 0.0);
    F1C.assign(cnt * st.cslot, 0.0);
    if (master) {
      for (int j = 0; j < cnt; ++j)
        for (int s = 0; s < ns; ++s) {
          const int no = st.no[s];
          const double* s1 = S1.data() + (k0 + j) * oolen + ooff[s];
          double* c1 = C1.data() + j * st.cslot + (s == 0 ? 0 : int64_t{n} * st.no[0]);
          const double* Co = st.Co(s);
          for (int i = 0; i < no; ++i)
            for (int l = 0; l < no; ++l) add(c1 + int64_t{i} * n, Co + int64_t{l} * n, n, -0.5 * s1[packed_index(l, i)]);
        }
    }
    DFFC1a2(st, C1.data(), F1C.data(), cnt, st.cut[1], st.vcut[0]);
    if (master) {
      for (int j = 0; j < cnt; ++j)
        for (int s = 0; s < ns; ++s) {
          const int64_t k = k0 + j;
          const double* fc = F1C.data() + j * st.cslot + (s == 0 ? 0 : int64_t{n} * st.no[0]);
          mo_blocks(st, s, fc, W1.data() + k * oolen + ooff[s], st.Y.data() + k * st.len + st.voff[s], 0.5, 1.0);
        }
    }
  }

  // Overlap-response term.
  if (master) {
    const double c = st.closed ? 2.0 : 1.0;
    for (int k = 0; k < P; ++k)
      for (int l = 0; l <= k; ++l) {
        double t = 0.0;
        for (int s = 0; s < ns; ++s) {
          const int no = st.no[s];
          t += packed_dot(W1.data() + int64_t{l} * oolen + ooff[s], S1.data() + int64_t{k} * oolen + ooff[s], no);
          t += packed_dot(W1.data() + int64_t{k} * oolen + ooff[s], S1.data() + int64_t{l} * oolen + ooff[s], no);
        }
        st.H[packed_size(k) + l] -= c * t;
      }
    disk_write(kY, 0, st.Y.data(), 8 * P * st.len);
    st.X.assign(P * st.len, 0.0);
    disk_write(kX, 0, st.X.data(), 8 * P * st.len);
  }
}

}  // namespace qv::ksh
