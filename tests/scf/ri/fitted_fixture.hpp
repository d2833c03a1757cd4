// Fixture of the fitted-method tests: an arena, a memory record store and
// water in cc-pVDZ with the cc-pVDZ-JKFIT fit set (records "Molecule",
// "Basis", "Basis2"), with dense references built from the unscreened
// three-index integrals and the metric of the two-electron tests;
// FittedRecords adds the records the kernels read.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/three_index_support.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/rihf_solvers.hpp"

namespace qv {

class Fitted : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -64);
    b_ = fit_bases(jk_water());
    n_ = b_.basis->nbf;
    m_ = b_.fit->nbf;
  }
  void TearDown() override { disk_close(); }
  FitBases b_{};
  int64_t n_ = 0, m_ = 0;
};

inline int64_t packed(int64_t i, int64_t j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// Dense (f | mu o) = sum_l (f | mu l) C(l, o) for orbital o, as [f][mu];
// eri[(mu n + nu) m + f].
inline std::vector<double> dense_half(const std::vector<double>& eri, const std::vector<double>& C, int64_t n,
                                      int64_t m, int64_t o) {
  std::vector<double> half(m * n);
  for (int64_t f = 0; f < m; ++f)
    for (int64_t mu = 0; mu < n; ++mu) {
      double s = 0.0;
      for (int64_t l = 0; l < n; ++l) s += eri[(mu * n + l) * m + f] * C[o * n + l];
      half[f * n + mu] = s;
    }
  return half;
}

// -K over orbitals o0 .. o1 - 1 (full n x n) with the full inverse metric Vinv (m x m).
inline std::vector<double> dense_minus_K(const std::vector<double>& eri, const std::vector<double>& Vinv,
                                         const std::vector<double>& C, int64_t n, int64_t m, int o0, int o1) {
  std::vector<double> K(n * n, 0.0), fitted(m * n);
  for (int o = o0; o < o1; ++o) {
    const std::vector<double> half = dense_half(eri, C, n, m, o);
    for (int64_t f = 0; f < m; ++f)
      for (int64_t mu = 0; mu < n; ++mu) {
        double s = 0.0;
        for (int64_t g = 0; g < m; ++g) s += Vinv[f * m + g] * half[g * n + mu];
        fitted[f * n + mu] = s;
      }
    for (int64_t mu = 0; mu < n; ++mu)
      for (int64_t nu = 0; nu < n; ++nu) {
        double s = 0.0;
        for (int64_t f = 0; f < m; ++f) s += half[f * n + mu] * fitted[f * n + nu];
        K[mu * n + nu] -= s;
      }
  }
  return K;
}

// Full n x n from packed.
inline std::vector<double> unpack(const std::vector<double>& P, int64_t n) {
  std::vector<double> F(n * n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < n; ++j) F[i * n + j] = P[packed(i, j)];
  return F;
}

inline std::vector<double> read_doubles(const char* record, int64_t offset, int64_t count) {
  std::vector<double> v(count);
  disk_read(record, 8 * offset, v.data(), 8 * count);
  return v;
}

// The exact inverse metric in slot 0 of "VMM", the stored three-index
// records ("IMNN", "VMNN", screening 1e-13) with their unscreened dense
// reference eri_[(mu n + nu) m + f], and orbitals orthonormal in S
// (eigenvectors of S over the root of their eigenvalue, in a scrambled
// order) in record "C", the overlap in "S".
// The record set of a quasi-Newton SCF on the stored records "IMNN", "VMNN"
// and the inverse metric "VMM" (64 iterations, no gradient).
inline FittedScfRecords scf_records(double* e, double* e1, double* ej, double* ex, const double* enn, int na,
                                    int nb, int n, int restricted, int nfit, double threshold) {
  return FittedScfRecords{.index = "IMNN", .values = "VMNN", .S = "S", .H = "H", .metric = "VMM", .Ca = "Ca",
                          .Cb = "Cb", .ea = "ea", .eb = "eb", .Da = "Da", .Db = "Db", .Fa = "Fa", .Fb = "Fb",
                          .D = "D", .W = "W", .FJ = "FJ", .FKnoA = "FKnoA", .FKnoB = "FKnoB", .VmnoA = "VmnoA",
                          .VmnoB = "VmnoB", .VmooA = "VmooA", .VmooB = "VmooB", .PmnoA = "PmnoA", .PmnoB = "PmnoB",
                          .PmooA = "PmooA", .PmooB = "PmooB", .PMM = "PMM", .scfG = "scfG", .scfX = "scfX",
                          .scfZ = "scfZ", .e = e, .e1 = e1, .ej = ej, .ex = ex, .enn = enn, .na = na, .nb = nb,
                          .n = n, .restricted = restricted, .nfit = nfit, .threshold = threshold,
                          .iterations = 64, .gradient = 0};
}

class FittedRecords : public Fitted {
 protected:
  void SetUp() override {
    Fitted::SetUp();
    disk_alloc("VMM", 8 * 3 * (m_ * (m_ + 1) / 2));
    testing::internal::CaptureStdout();
    riVmm("VMM", nullptr, nullptr, "Molecule", "Basis2", 0, 0.0, 0);
    riVinv("VMM", "VMM", 0, int(m_), 0, 0.0);
    testing::internal::GetCapturedStdout();
    Vinv_ = unpack(read_doubles("VMM", 0, m_ * (m_ + 1) / 2), m_);
    run_VfffI(b_, 1e-13);
    eri_ = three_index_reference(b_.basis, b_.fit);
    std::vector<double> S(n_ * (n_ + 1) / 2), U(n_ * n_), w(n_);
    SbbNN(S.data(), b_.basis, 1e-20);
    disk_write("S", 0, S.data(), 8 * int64_t(S.size()));
    S_ = unpack(S, n_);
    diagm(S.data(), U.data(), w.data(), int(n_));
    C_.resize(n_ * n_);
    for (int64_t o = 0; o < n_; ++o)
      for (int64_t mu = 0; mu < n_; ++mu) C_[o * n_ + mu] = U[((o * 7) % n_) * n_ + mu] / std::sqrt(w[(o * 7) % n_]);
    disk_write("C", 0, C_.data(), 8 * n_ * n_);
  }
  // Slot 0 of "VMM" rewritten in the given form of riVinv's method 0 (the
  // inverse of SetUp, or the factor the fitted roads read).
  void metric_form(MetricForm form) {
    testing::internal::CaptureStdout();
    riVmm("VMM", nullptr, nullptr, "Molecule", "Basis2", 0, 0.0, 0);
    riVinv("VMM", "VMM", 0, int(m_), 0, 0.0, false, form);
    testing::internal::GetCapturedStdout();
  }
  std::vector<double> Vinv_, eri_, S_, C_;
};

}  // namespace qv
