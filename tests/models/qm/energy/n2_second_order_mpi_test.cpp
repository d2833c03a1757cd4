// The QM_N2 coupling to shell set 1 over 1, 2 and 3 processes: the Fock
// correction and the set-1 density equal the formulas on dense matrices
// (products kept on their lists), a zero coupling changes nothing, and the
// response equals central differences of the correction along dR and dF1.
#include "models/qm/energy/n2/n2_second_order.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "models/qm/blocks/atom_counts.hpp"
#include "n2_dense.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using test::dvec;

// Checks qm_n2_F2 and qm_n2_F2x against dense arithmetic on the lists that build() leaves in s.
// set_up() must run first, since it fills the energies, shells and atom map that the other helpers
// read. Dense inputs go through lay or lay_f into the blocks a process holds, the routine under
// test runs, and gather_d or gather_f put the result back together as one dense matrix on every
// process. One test compares that result with the formulas written out here, the other compares
// the response with two shifted runs of the same path.
class QmN2SecondOrderMpi : public test::QmN2Dense {
 protected:
  std::vector<int> atom1;
  std::vector<int32_t> shells;
  dvec e0, e1;

  void set_up() {
    build(10, 6.7, 1.0);
    ASSERT_GT(s.N1, 0);
    atom1.assign(s.N1, 0);
    for (int i = 0; i < s.n; ++i)
      for (int c = s.off1[i]; c < s.off1[i + 1]; ++c) atom1[c] = i;
    // The first call only counts the shells, the second fills them in. The extra element stays 0
    // and ends the list, which shell_mean relies on to stop.
    shells.assign(qm_numm(nullptr, Z.data(), qd, s.n) + 1, 0);
    qm_numm(shells.data(), Z.data(), qd, s.n);
    e0.resize(s.N), e1.resize(s.N1);
    // e0 stays within -1.5 to -0.5 and e1 within 0.6 to 1.4, so every difference e1 - e0 is at
    // least 1.1 and the divisions by it are well conditioned.
    for (int p = 0; p < s.N; ++p) e0[p] = -1.0 - 0.5 * std::sin(1.3 * p);
    for (int c = 0; c < s.N1; ++c) e1[c] = 1.0 + 0.4 * std::cos(0.9 * c);
  }
  bool in_f(int p, int c) const {
    for (int e = s.f.rows[atom[p]]; e < s.f.rows[atom[p] + 1]; ++e)
      if (s.f.cols[e] == atom1[c]) return true;
    return false;
  }
  // Numbers are drawn only for pairs on f, the rest stay zero. The seed is fixed, so every process
  // builds the same dense matrix as long as the f list is the same on all of them.
  dvec random_f(unsigned seed, double scale) const {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    dvec A(static_cast<size_t>(s.N) * s.N1, 0.0);
    for (int p = 0; p < s.N; ++p)
      for (int c = 0; c < s.N1; ++c)
        if (in_f(p, c)) A[p * s.N1 + c] = scale * u(g);
    return A;
  }
  SparseBlockMatrix* lay_f(const dvec* A) const {
    SparseBlockMatrix* M = qm_n2_matrix(s.f_full, s.off0.data(), s.n, s.off1.data());
    if (A)
      for (int i = 0; i < s.n; ++i)
        for (int e = s.f_full.rows[i]; e < s.f_full.rows[i + 1]; ++e) {
          // Blocks are stored by rows, w set-1 functions wide: with w = 3, the second function of
          // atom i and the third of atom k sit at 1 * 3 + 2 = 5.
          const int k = s.f_full.cols[e], w = s.off1[k + 1] - s.off1[k];
          for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
            for (int c = s.off1[k]; c < s.off1[k + 1]; ++c)
              M->table[e][(p - s.off0[i]) * w + c - s.off1[k]] = (*A)[p * s.N1 + c];
        }
    return M;
  }
  // The f-list table of every process.
  dvec gather_f(const SparseBlockMatrix* M) const {
    dvec A(static_cast<size_t>(s.N) * s.N1, 0.0);
    for (int i = 0; i < s.n; ++i)
      for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
        const int k = M->col_list[e], w = s.off1[k + 1] - s.off1[k];
        for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
          for (int c = s.off1[k]; c < s.off1[k + 1]; ++c)
            A[p * s.N1 + c] = M->table[e][(p - s.off0[i]) * w + c - s.off1[k]];
      }
    // f_full gives each atom pair to one process, so the sum on process 0 adds zeros to each entry
    // from all the others. The second message then hands the total to every process.
    mpi_message(A.data(), static_cast<int64_t>(A.size()), kMsgDouble, 0, '+');
    mpi_message(A.data(), static_cast<int64_t>(A.size()), kMsgDouble, 0, 'b');
    return A;
  }
  // The blocks cover only k <= i, so each value is also written to its mirror place. In a diagonal
  // block the later row wins, which means the lower triangle supplies both halves. Results are
  // therefore symmetric by construction, and dense matrices compared with them must be symmetric
  // too.
  dvec gather_d(const SparseBlockMatrix* M) const {
    const int N = s.N;
    dvec A(static_cast<size_t>(N) * N, 0.0);
    for (int i = 0; i < s.n; ++i)
      for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
        const int k = M->col_list[e], w = s.off0[k + 1] - s.off0[k];
        for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
          for (int q = s.off0[k]; q < s.off0[k + 1]; ++q)
            A[p * N + q] = A[q * N + p] = M->table[e][(p - s.off0[i]) * w + q - s.off0[k]];
      }
    mpi_message(A.data(), static_cast<int64_t>(A.size()), kMsgDouble, 0, '+');
    mpi_message(A.data(), static_cast<int64_t>(A.size()), kMsgDouble, 0, 'b');
    return A;
  }
  // Shell means of a per-function vector.
  dvec shell_mean(const dvec& v) const {
    dvec m(v.size());
    int p = 0;
    for (int k = 0; shells[k] != 0; ++k) {
      double t = 0;
      for (int q = 0; q < shells[k]; ++q) t += v[p + q];
      for (int q = 0; q < shells[k]; ++q) m[p + q] = t / shells[k];
      p += shells[k];
    }
    return m;
  }
  // Runs qm_n2_F2 on dense R, F1 and F: the new F (d) and T2 (f).
  void run(const dvec& R, const dvec& F1, const dvec& F, dvec* Fout, dvec* T2out) {
    SparseBlockMatrix* mF = lay(s.d_lower, &F);
    SparseBlockMatrix* mR = lay(s.d_lower, &R);
    SparseBlockMatrix* mF1 = lay_f(&F1);
    SparseBlockMatrix* mT2 = lay_f(nullptr);
    SparseBlockMatrix* mA = lay_f(nullptr);
    qm_n2_F2(mF, mR, mF1, mT2, mA, e0.data(), e1.data(), shells.data(), s);
    *Fout = gather_d(mF);
    *T2out = gather_f(mT2);
    arena_free(mF);
  }
};

TEST_F(QmN2SecondOrderMpi, CorrectionAndDensityEqualTheDenseFormulas) {
  set_up();
  const int N = s.N, N1 = s.N1;
  const dvec R = random_on(s.d, 3, 0.3, 0.5), F1 = random_f(5, 0.4), F = random_on(s.d, 7, 1.0);
  dvec Fn, T2;
  run(R, F1, F, &Fn, &T2);
  // Dense.
  dvec T(F1.size()), v(N, 0.0);
  // For p = c = 0 the gap is 1.4 + 1.0 = 2.4, so a coupling of 0.24 gives T = 0.1 and adds 0.01 to
  // v. Were that the whole shell mean, w would be 1 / 1.01, about 0.990.
  for (int p = 0; p < N; ++p)
    for (int c = 0; c < N1; ++c) T[p * N1 + c] = F1[p * N1 + c] / (e1[c] - e0[p]), v[p] += T[p * N1 + c] * T[p * N1 + c];
  dvec w = shell_mean(v);
  for (double& x : w) x = 1 / (1 + x);
  dvec Tw = T;
  for (int p = 0; p < N; ++p)
    for (int c = 0; c < N1; ++c) Tw[p * N1 + c] *= w[p];
  dvec Fe = F;
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < N; ++q) {
      if (!in(s.d, p, q)) continue;
      double t = 0;
      for (int c = 0; c < N1; ++c) t += Tw[p * N1 + c] * F1[q * N1 + c] + F1[p * N1 + c] * Tw[q * N1 + c];
      Fe[p * N + q] -= 0.5 * t;
    }
  // The sum over r runs over all set-0 functions; only the resulting pair (p, c) is limited to f.
  auto R_times = [&](const dvec& Y) {  // R Y kept on f
    dvec C(Y.size(), 0.0);
    for (int p = 0; p < N; ++p)
      for (int c = 0; c < N1; ++c)
        if (in_f(p, c))
          for (int r = 0; r < N; ++r) C[p * N1 + c] += R[p * N + r] * Y[r * N1 + c];
    return C;
  };
  // o must be summed from this first term alone, before the two others are added to Te. It carries
  // the dependence of w on F1, and it is averaged over shells because w is itself formed from a
  // shell mean.
  dvec Te = R_times(F1), o(N, 0.0);
  for (int p = 0; p < N; ++p)
    for (int c = 0; c < N1; ++c) Te[p * N1 + c] *= -0.5 * w[p] / (e1[c] - e0[p]), o[p] += F1[p * N1 + c] * Te[p * N1 + c];
  o = shell_mean(o);
  const dvec RT = R_times(Tw);
  for (int p = 0; p < N; ++p)
    for (int c = 0; c < N1; ++c)
      Te[p * N1 + c] += -0.5 * RT[p * N1 + c] - 2 * o[p] * Tw[p * N1 + c] / (e1[c] - e0[p]);
  double dF = 0, dT = 0;
  for (size_t x = 0; x < Fe.size(); ++x) dF = std::fmax(dF, std::fabs(Fe[x] - Fn[x]));
  for (size_t x = 0; x < Te.size(); ++x) dT = std::fmax(dT, std::fabs(Te[x] - T2[x]));
  EXPECT_LT(dF, 1e-13);
  EXPECT_LT(dT, 1e-13);
  // No coupling: F unchanged, no set-1 density.
  run(R, dvec(F1.size(), 0.0), F, &Fn, &T2);
  for (size_t x = 0; x < F.size(); ++x) EXPECT_EQ(Fn[x], F[x]);
  for (double t : T2) EXPECT_EQ(t, 0.0);
}

TEST_F(QmN2SecondOrderMpi, ResponseEqualsCentralDifferences) {
  set_up();
  const dvec R = random_on(s.d, 3, 0.3, 0.5), F1 = random_f(5, 0.4), F = random_on(s.d, 7, 1.0);
  const dvec dR = random_on(s.d, 11, 0.5), dF1 = random_f(13, 0.5);
  const double h = 1e-4;
  dvec Fp, Tp, Fm, Tm;
  // Only R and F1 move; F and the orbital energies stay fixed, so F itself cancels in the
  // difference of the two corrected matrices.
  auto along = [&](double t, dvec* Fo, dvec* To) {
    dvec Rt = R, F1t = F1;
    for (size_t x = 0; x < R.size(); ++x) Rt[x] += t * dR[x];
    for (size_t x = 0; x < F1.size(); ++x) F1t[x] += t * dF1[x];
    run(Rt, F1t, F, Fo, To);
  };
  along(h, &Fp, &Tp);
  along(-h, &Fm, &Tm);
  SparseBlockMatrix* mdF = lay(s.d_lower, nullptr);
  SparseBlockMatrix* mF = lay(s.d_lower, &F);
  SparseBlockMatrix* mR = lay(s.d_lower, &R);
  SparseBlockMatrix* mdR = lay(s.d_lower, &dR);
  SparseBlockMatrix* mF1 = lay_f(&F1);
  SparseBlockMatrix* mdF1 = lay_f(&dF1);
  SparseBlockMatrix* mT2 = lay_f(nullptr);
  SparseBlockMatrix* mA = lay_f(nullptr);
  SparseBlockMatrix* mdT2 = lay_f(nullptr);
  // The undisplaced point is evaluated first, and the same mR, mF1 and mA objects then go on to
  // the response call. Keep this order.
  qm_n2_F2(mF, mR, mF1, mT2, mA, e0.data(), e1.data(), shells.data(), s);
  qm_n2_F2x(mdF, mR, mdR, mF1, mdF1, mdT2, mA, e0.data(), e1.data(), shells.data(), s);
  const dvec dF = gather_d(mdF), dT2 = gather_f(mdT2);
  double eF = 0, eT = 0, big = 0;
  // The error of a central difference falls as h squared, here 1e-8 times a third-derivative
  // factor, while rounding contributes only around 1e-12 for values near 1.
  for (size_t x = 0; x < dF.size(); ++x) eF = std::fmax(eF, std::fabs(dF[x] - (Fp[x] - Fm[x]) / (2 * h)));
  for (size_t x = 0; x < dT2.size(); ++x) {
    eT = std::fmax(eT, std::fabs(dT2[x] - (Tp[x] - Tm[x]) / (2 * h)));
    big = std::fmax(big, std::fabs(dT2[x]));
  }
  // Keeps the test from passing on a response that is zero or negligible on both sides.
  EXPECT_GT(big, 0.01);
  EXPECT_LT(eF, 1e-8);
  EXPECT_LT(eT, 1e-8);
  arena_free(mdF);
}

}  // namespace
}  // namespace qv
