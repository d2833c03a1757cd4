// The sorts of the sparse half transform on 1 to 4 processes (on 4 one
// process holds no atom and no block and still takes part): every element
// of the block-form record found at its place in the local per-orbital
// form, nothing else there; the distributed blocks of the owned orbitals
// against the dense transform of the unscreened integrals (threshold 0);
// each orbital owned once; the round trip Pmon_sort(Pmno_sort(.)) of
// Rmno_sort(Rmon_sort(.)) giving back every process's record bit for bit;
// a distributed quantity of its own cut home and gathered again, exact
// where the pieces lie and zero elsewhere; and the local sort, its reverse
// and the gather with so little memory that they go in several windows or
// through the record, equal to the results with room. Then the distributed
// blocks carried to an orbital set and to the atoms' functions through an
// N x N matrix, the contractions and back transforms: against dense sums
// over the kept coefficients (the parts below the threshold zero), the
// accumulated result counting its old values once, and <P, R(X)> =
// <R^T(P), X> where nothing is cut. Then the exchange kernels with nothing
// cut: the fitted exchange energy, its "no" form and matrix, the
// occupied-virtual integrals and the robust energy over pair-fit and exact
// blocks against dense sums over the whole basis, and the gradient
// densities against the blocks they are made from. Last the local MP2 pair
// records over virtual domains of different lengths: the pair integrals
// against the dense fitted (p j|q i), and the pair kernels (symmetrisation
// across processes, Hessian, preconditioner, inner product) against the
// same operations on the pairs embedded in the full virtual space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/two_electron/pair_fit.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "scf/local/local_exchange.hpp"
#include "scf/local/local_pair_integrals.hpp"
#include "scf/local/local_pair_kernels.hpp"
#include "scf/local/sparse_orbital_transforms.hpp"
#include "scf/local/sparse_sorts.hpp"
#include "scf/local/sparse_transforms.hpp"
#include "scf/ri/fitted_fixture.hpp"

namespace qv {
namespace {

using sparse::HalfIndex;
using sparse::SortedIndex;

// Position of global function f in the compressed space of a list, or -1.
int64_t place(const std::vector<int32_t>& off, const int32_t* list, int n, int f) {
  int64_t w = 0;
  for (int k = 0; k < n; ++k) {
    if (f >= off[list[k]] && f < off[list[k] + 1]) return w + f - off[list[k]];
    w += off[list[k] + 1] - off[list[k]];
  }
  return -1;
}

double sum_squares(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return s;
}

double everywhere(double x) {
  mpi_message(&x, 1, kMsgDouble, 0, '+');
  mpi_message(&x, 1, kMsgDouble, 0, 'b');
  return x;
}

struct Case {
  double thr;
  int first, no;
};
const Case kCases[] = {{0.0, 0, 24}, {0.1, 2, 9}};

// The master's orbitals on every process (the kernels read the master's).
class SharedOrbitals : public FittedRecords {
 protected:
  void SetUp() override {
    FittedRecords::SetUp();
    mpi_message(C_.data(), int64_t(C_.size()), kMsgDouble, 0, 'b');
    disk_write("C", 0, C_.data(), 8 * int64_t(C_.size()));
  }
};

class SparseSorts : public SharedOrbitals, public testing::WithParamInterface<Case> {};

TEST_P(SparseSorts, LocalAndDistributedFormsAndTheirReverses) {
  const Case c = GetParam();
  le_RmnnCno("Rman", "Iman", "VMNN", "IMNN", "C", c.first, c.thr, c.no);
  le_Rmon_sort("Rmna", "Imna", "Rman", "Iman");
  le_Rmno_sort("RMNa", "IMNa", "Rmna", "Imna");
  const HalfIndex h = sparse::read_half_index("Iman");
  const SortedIndex s = sparse::read_sorted_index("Imna", false);
  const SortedIndex d = sparse::read_sorted_index("IMNa", true);
  const std::vector<double> R = read_doubles("Rman", 0, h.doubles());
  const std::vector<double> L = read_doubles("Rmna", 0, s.start[c.no]);
  const std::vector<double> D = read_doubles("RMNa", 0, d.start[d.nown]);
  if (Nproc == 4) {
    int empty = h.nB == 0;
    mpi_message(&empty, 1, kMsgInt32, 0, '+');
    mpi_message(&empty, 1, kMsgInt32, 0, 'b');
    EXPECT_GE(empty, 1) << "some process should hold no block";
  }

  // Block form into local form: each element at its place.
  double worst = 0.0;
  int64_t at = 0;
  for (int b = 0; b < h.nB; ++b)
    for (int l = 0; l < h.nf(b); ++l)
      for (int t = 0; t < h.ocount[b]; ++t) {
        const int o = h.olist[b * h.no + t];
        const int64_t row = place(s.off, s.alist.data() + o * s.nA, s.acount[o], h.off[h.blk[b]] + l);
        ASSERT_GE(row, 0);
        int64_t col = 0;
        for (int k = 0; k < h.mcount[b]; ++k) {
          const int fb = h.mlist[b * h.nM + k];
          for (int f = h.moff[fb]; f < h.moff[fb + 1]; ++f, ++col, ++at) {
            const int64_t m = place(s.moff, s.mlist.data() + o * s.nM, s.mcount[o], f);
            ASSERT_GE(m, 0);
            worst = std::max(worst, std::fabs(L[s.start[o] + row * s.U(o) + m] - R[at]));
          }
        }
      }
  EXPECT_EQ(at, int64_t(R.size()));
  EXPECT_EQ(worst, 0.0);
  EXPECT_NEAR(sum_squares(L), sum_squares(R), 1e-13 * sum_squares(R));  // nothing but the slices

  // Every orbital owned once; the distributed form holds what the local forms hold.
  EXPECT_EQ(everywhere(d.nown), double(c.no));
  EXPECT_NEAR(everywhere(sum_squares(D)), everywhere(sum_squares(L)), 1e-12 * everywhere(sum_squares(L)));
  if (Nproc == 1) {
    EXPECT_EQ(D, L);
  }
  if (c.thr == 0.0) {
    // Owned blocks against the dense transform (the integrals screened at 1e-13).
    double dd = 0.0;
    for (int k = 0; k < d.nown; ++k) {
      const int o = d.orb[k];
      const std::vector<double> half = dense_half(eri_, C_, n_, m_, c.first + o);
      int64_t row = 0;
      for (int ka = 0; ka < d.acount[k]; ++ka) {
        const int a = d.alist[k * d.nA + ka];
        for (int nu = d.off[a]; nu < d.off[a + 1]; ++nu, ++row) {
          int64_t col = 0;
          for (int km = 0; km < d.mcount[k]; ++km) {
            const int fb = d.mlist[k * d.nM + km];
            for (int f = d.moff[fb]; f < d.moff[fb + 1]; ++f, ++col)
              dd = std::max(dd, std::fabs(D[d.start[k] + row * d.U(k) + col] - half[f * n_ + nu]));
          }
        }
      }
    }
    EXPECT_LT(dd, 1e-9);
  }

  // The reverses: back to the local form, then to the block form, exactly.
  disk_alloc("Pmna", 8 * s.start[c.no]);
  disk_alloc("Pman", 8 * h.doubles());
  le_Pmno_sort("RMNa", "IMNa", "Pmna", "Imna");
  EXPECT_EQ(read_doubles("Pmna", 0, s.start[c.no]), L);
  le_Pmon_sort("Pmna", "Imna", "Pman", "Iman");
  EXPECT_EQ(read_doubles("Pman", 0, h.doubles()), R);

  // A P quantity of its own in the distributed form: cut home and gathered
  // again it comes back exactly where some process's piece lies (the
  // gathered form of all ones marks those places) and zero elsewhere.
  std::vector<double> ones(s.start[c.no] + 1, 1.0), P(d.start[d.nown] + 1);
  for (int64_t i = 0; i < d.start[d.nown]; ++i) P[i] = 1.0 + std::sin(0.37 * double(i) + 1.3 * Iproc);
  disk_write("Ones", 0, ones.data(), 8 * s.start[c.no]);
  le_Rmno_sort("Mask", "IMask", "Ones", "Imna");
  disk_write("PMNa", 0, P.data(), 8 * d.start[d.nown]);
  le_Pmno_sort("PMNa", "IMNa", "Pmna", "Imna");
  le_Rmno_sort("PMNb", "IMNb", "Pmna", "Imna");
  const std::vector<double> mask = read_doubles("Mask", 0, d.start[d.nown]);
  const std::vector<double> back = read_doubles("PMNb", 0, d.start[d.nown]);
  int64_t wrong = 0, placed = 0;
  for (int64_t i = 0; i < d.start[d.nown]; ++i) {
    wrong += back[i] != (mask[i] == 1.0 ? P[i] : 0.0) || (mask[i] != 1.0 && mask[i] != 0.0);
    placed += mask[i] == 1.0;
  }
  EXPECT_EQ(everywhere(double(wrong)), 0.0);
  EXPECT_EQ(everywhere(double(placed)), everywhere(double(s.start[c.no])));  // each local element one place

  // Several windows: leave free only a quarter of the data beside the reserve.
  const int64_t M = m_;
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  int64_t big = 1;
  for (int o = 0; o < c.no; ++o) big = std::max(big, s.start[o + 1] - s.start[o]);
  const int64_t keep = 8 * (M * c.no + std::max(s.start[c.no] / 4, big) + 128);
  void* hold = memm(nullptr, free_bytes - uint64_t(keep), 1);
  le_Rmon_sort("Rmna2", "Imna2", "Rman", "Iman");
  memm(hold, 0, -1);
  EXPECT_EQ(read_doubles("Rmna2", 0, s.start[c.no]), L);
  // The gather with too little memory to hold the owned blocks: each piece
  // placed through the record instead, the same blocks.
  memm(&free_bytes, 0, 'm');
  hold = memm(nullptr, free_bytes - uint64_t(8 * (std::max<int64_t>(d.start[d.nown] / 2, 1) + 64)), 1);
  le_Rmno_sort("RMNa2", "IMNa2", "Rmna", "Imna");
  memm(hold, 0, -1);
  EXPECT_EQ(read_doubles("RMNa2", 0, d.start[d.nown]), D);
  int64_t held = 1;
  for (int b = 0; b < h.nB; ++b) held = std::max(held, h.slice(b) * h.nf(b));
  memm(&free_bytes, 0, 'm');
  hold = memm(nullptr, free_bytes - uint64_t(8 * (big + std::max(h.doubles() / 3, held) + 128)), 1);
  disk_alloc("Pman2", 8 * h.doubles());
  le_Pmon_sort("Rmna", "Imna", "Pman2", "Iman");
  memm(hold, 0, -1);
  EXPECT_EQ(read_doubles("Pman2", 0, h.doubles()), R);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, SparseSorts, testing::ValuesIn(kCases));


double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) s += a[i] * b[i];
  return s;
}

std::vector<double> summed_over_processes(std::vector<double> v) {
  mpi_message(v.data(), int64_t(v.size()), kMsgDouble, 0, '+');
  mpi_message(v.data(), int64_t(v.size()), kMsgDouble, 0, 'b');
  return v;
}

// Global functions of the rows of a block's list.
std::vector<int> rows_of(const std::vector<int32_t>& off, const int32_t* list, int n) {
  std::vector<int> f;
  for (int k = 0; k < n; ++k)
    for (int j = off[list[k]]; j < off[list[k] + 1]; ++j) f.push_back(j);
  return f;
}

class OrbitalTransforms : public SharedOrbitals, public testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SharedOrbitals::SetUp();
    le_RmnnCno("Rman", "Iman", "VMNN", "IMNN", "C", 0, 0.0, 5);
    le_Rmon_sort("Rmna", "Imna", "Rman", "Iman");
    le_Rmno_sort("RMNa", "IMNa", "Rmna", "Imna");
    d_ = sparse::read_sorted_index("IMNa", true);
    X_ = read_doubles("RMNa", 0, d_.start[d_.nown]);
  }
  SortedIndex d_;
  std::vector<double> X_;
};

TEST_P(OrbitalTransforms, ToAnOrbitalSetAndBack) {
  const double thr = GetParam();
  const int first = 5, n = 12;
  le_RmnoCnv("Rmva", "Imva", "RMNa", "IMNa", "C", first, thr, n);
  const sparse::OrbitalIndex o = sparse::read_orbital_index("Imva");
  ASSERT_EQ(o.nown, d_.nown);
  const std::vector<double> R = read_doubles("Rmva", 0, o.start[o.nown]);
  std::vector<double> P(R.size());
  for (size_t i = 0; i < P.size(); ++i) P[i] = std::cos(0.9 * double(i) + Iproc);
  disk_write("Pmva", 0, P.data(), 8 * int64_t(P.size()));
  std::vector<double> Y0(n_ * n_, 0.25);
  if (master) disk_write("Y", 0, Y0.data(), 8 * n_ * n_);
  le_RmnoYnv("Pmva", "Imva", "RMNa", "IMNa", "Y", first, 1);
  disk_alloc("Back", 8 * d_.start[d_.nown]);
  le_PmvoCnv("Pmva", "Imva", "Back", "IMNa", "C", first);
  const std::vector<double> B = read_doubles("Back", 0, d_.start[d_.nown]);
  // Coefficients with the parts below the threshold zeroed, per shell.
  std::vector<double> Cs(n * n_);
  for (int v = 0; v < n; ++v)
    for (int a = 0; a < d_.nA; ++a) {
      double big = 0.0;
      for (int mu = d_.off[a]; mu < d_.off[a + 1]; ++mu) big = std::max(big, std::fabs(C_[(first + v) * n_ + mu]));
      for (int mu = d_.off[a]; mu < d_.off[a + 1]; ++mu) Cs[v * n_ + mu] = big >= thr ? C_[(first + v) * n_ + mu] : 0.0;
    }
  std::vector<double> Yref(n_ * n, 0.0);
  double dR = 0.0, dB = 0.0, dD = 0.0;
  for (int k = 0; k < d_.nown; ++k) {
    const std::vector<int> nu_f = rows_of(d_.off, d_.alist.data() + k * d_.nA, d_.acount[k]);
    const int64_t T = int64_t(nu_f.size()), U = d_.U(k);
    const int nv = o.vcount[k];
    std::vector<int32_t> want;
    for (int v = 0; v < n; ++v) {
      bool on = false;
      for (int nu : nu_f) on = on || Cs[v * n_ + nu] != 0.0;
      if (on) want.push_back(v);
    }
    ASSERT_EQ(std::vector<int32_t>(o.vlist.begin() + k * n, o.vlist.begin() + k * n + nv), want);
    const double* X = X_.data() + d_.start[k];
    const double* Rk = R.data() + o.start[k];
    const double* Pk = P.data() + o.start[k];
    for (int j = 0; j < nv; ++j)
      for (int64_t m = 0; m < U; ++m) {
        double s = 0.0;
        for (int64_t i = 0; i < T; ++i) s += Cs[o.vlist[k * n + j] * n_ + nu_f[i]] * X[i * U + m];
        dR = std::max(dR, std::fabs(Rk[j * U + m] - s));
      }
    for (int64_t i = 0; i < T; ++i)
      for (int64_t m = 0; m < U; ++m) {
        double s = 0.0;
        for (int j = 0; j < nv; ++j) {
          const int v = o.vlist[k * n + j];
          s += C_[(first + v) * n_ + nu_f[i]] * Pk[j * U + m];
          Yref[v * n_ + nu_f[i]] += X[i * U + m] * Pk[j * U + m];
        }
        dB = std::max(dB, std::fabs(B[d_.start[k] + i * U + m] - s));
      }
    if (thr == 0.0) {
      // (m|v o) = sum_nu C(nu, v) (m|nu o) of the dense transform.
      const std::vector<double> half = dense_half(eri_, C_, n_, m_, d_.orb[k]);
      const std::vector<int> m_f = rows_of(d_.moff, d_.mlist.data() + k * d_.nM, d_.mcount[k]);
      ASSERT_EQ(T, n_);
      for (int j = 0; j < nv; ++j)
        for (int64_t m = 0; m < U; ++m) {
          double s = 0.0;
          for (int64_t nu = 0; nu < n_; ++nu) s += C_[(first + o.vlist[k * n + j]) * n_ + nu] * half[m_f[m] * n_ + nu];
          dD = std::max(dD, std::fabs(Rk[j * U + m] - s));
        }
    }
  }
  EXPECT_LT(dR, 1e-12);
  EXPECT_LT(dB, 1e-12);
  EXPECT_LT(dD, 1e-9);
  Yref = summed_over_processes(Yref);
  if (master) {
    const std::vector<double> Y = read_doubles("Y", 0, n_ * n_);
    double dY = 0.0;
    for (int64_t i = 0; i < n_ * n_; ++i) {
      const int64_t v = i / n_ - first;
      const double want = 0.25 + (v >= 0 && v < n ? Yref[v * n_ + i % n_] : 0.0);
      dY = std::max(dY, std::fabs(Y[i] - want));
    }
    EXPECT_LT(dY, 1e-12);
  }
  if (thr == 0.0) {
    const double left = summed_over_processes({dot(P, R)})[0], right = summed_over_processes({dot(B, X_)})[0];
    EXPECT_NEAR(left, right, 1e-11 * std::fabs(left));
  }
}

TEST_P(OrbitalTransforms, ToTheAtomsThroughAMatrixAndBack) {
  const double thr = GetParam() * 10.0;
  const int ng = 3;
  std::vector<int32_t> groups(b_.basis->fatom, b_.basis->fatom + ng + 1);
  disk_write("G", 0, groups.data(), 4 * (ng + 1));
  testing::internal::CaptureStdout();
  le_RmnoCnn("Rmka", "Imka", "RMNa", "IMNa", "C", "G", thr, ng);
  const SortedIndex g = sparse::read_sorted_index("Imka", true);
  const std::vector<double> R = read_doubles("Rmka", 0, g.start[g.nown]);
  std::vector<double> P(R.size());
  for (size_t i = 0; i < P.size(); ++i) P[i] = std::sin(0.4 * double(i) - Iproc);
  disk_write("Pmka", 0, P.data(), 8 * int64_t(P.size()));
  le_RmnoYnn("Pmka", "Imka", "RMNa", "IMNa", "Ynn");
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Kv:"), std::string::npos);
  disk_alloc("Back", 8 * d_.start[d_.nown]);
  le_Pmvo("Pmka", "Imka", "Back", "IMNa", "C", thr);
  const std::vector<double> B = read_doubles("Back", 0, d_.start[d_.nown]);
  // T = C with the (shell, atom) parts of sum of squares below thr^2 zeroed.
  std::vector<double> Ts(n_ * n_);
  int cut = 0;
  for (int a = 0; a < d_.nA; ++a)
    for (int q = 0; q < ng; ++q) {
      double ss = 0.0;
      for (int k = groups[q]; k < groups[q + 1]; ++k)
        for (int mu = d_.off[a]; mu < d_.off[a + 1]; ++mu) ss += C_[k * n_ + mu] * C_[k * n_ + mu];
      cut += ss < thr * thr;
      for (int k = groups[q]; k < groups[q + 1]; ++k)
        for (int mu = d_.off[a]; mu < d_.off[a + 1]; ++mu) Ts[k * n_ + mu] = ss >= thr * thr ? C_[k * n_ + mu] : 0.0;
    }
  if (thr > 0.0) {
    EXPECT_GT(cut, 0) << "the threshold should cut some parts";
  }
  std::vector<double> Yref(n_ * n_, 0.0);
  double dR = 0.0, dB = 0.0;
  for (int k = 0; k < d_.nown; ++k) {
    const std::vector<int> nu_f = rows_of(d_.off, d_.alist.data() + k * d_.nA, d_.acount[k]);
    const std::vector<int> k_f = rows_of(g.off, g.alist.data() + k * g.nA, g.acount[k]);
    const int64_t T = int64_t(nu_f.size()), U = d_.U(k), K = int64_t(k_f.size());
    const double* X = X_.data() + d_.start[k];
    const double* Pk = P.data() + g.start[k];
    for (int64_t j = 0; j < K; ++j)
      for (int64_t m = 0; m < U; ++m) {
        double s = 0.0;
        for (int64_t i = 0; i < T; ++i) s += Ts[k_f[j] * n_ + nu_f[i]] * X[i * U + m];
        dR = std::max(dR, std::fabs(R[g.start[k] + j * U + m] - s));
      }
    for (int64_t i = 0; i < T; ++i)
      for (int64_t m = 0; m < U; ++m) {
        double s = 0.0;
        for (int64_t j = 0; j < K; ++j) {
          s += Ts[k_f[j] * n_ + nu_f[i]] * Pk[j * U + m];
          Yref[k_f[j] * n_ + nu_f[i]] += X[i * U + m] * Pk[j * U + m];
        }
        dB = std::max(dB, std::fabs(B[d_.start[k] + i * U + m] - s));
      }
  }
  EXPECT_LT(dR, 1e-12);
  EXPECT_LT(dB, 1e-12);
  Yref = summed_over_processes(Yref);
  if (master) {
    const std::vector<double> Y = read_doubles("Ynn", 0, n_ * n_);
    double dY = 0.0;
    for (int64_t i = 0; i < n_ * n_; ++i) dY = std::max(dY, std::fabs(Y[i] - Yref[i]));
    EXPECT_LT(dY, 1e-12);
  }
  if (thr == 0.0) {
    const double left = summed_over_processes({dot(P, R)})[0], right = summed_over_processes({dot(B, X_)})[0];
    EXPECT_NEAR(left, right, 1e-11 * std::fabs(left));
  }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, OrbitalTransforms, testing::Values(0.0, 0.1));


// Dense (m|v o) for orbital o of C_ and v of the same matrix, [m].
std::vector<double> dense_pair(const std::vector<double>& half, const std::vector<double>& C, int64_t n, int64_t m,
                               int v) {
  std::vector<double> r(m, 0.0);
  for (int64_t f = 0; f < m; ++f)
    for (int64_t nu = 0; nu < n; ++nu) r[f] += C[v * n + nu] * half[f * n + nu];
  return r;
}

double quad(const std::vector<double>& x, const std::vector<double>& A, const std::vector<double>& y, int64_t m) {
  double s = 0.0;
  for (int64_t f = 0; f < m; ++f)
    for (int64_t g = 0; g < m; ++g) s += x[f] * A[f * m + g] * y[g];
  return s;
}

class LocalExchange : public OrbitalTransforms {};

TEST_F(LocalExchange, EnergiesMatricesAndGradientDensitiesOfTheFittedExchange) {
  const int no = 5, first_v = 5, nvirt = 12;
  le_RmnoCnv("Rmaa", "Imaa", "RMNa", "IMNa", "C", 0, 0.0, no);
  double ek = 0.0;
  ri_EKoo("Rmaa", "Pmaa", "Imaa", "VMM", "Koo", &ek);
  std::vector<double> Y0(n_ * n_, 0.0);
  if (master) disk_write("Fna", 0, Y0.data(), 8 * n_ * n_);
  le_RmnoYnv("Pmaa", "Imaa", "RMNa", "IMNa", "Fna", 0, 0);
  ri_FKnn("RMNa", "IMNa", "VMM", "K");
  le_RmnoCnv("Rmva", "Imva", "RMNa", "IMNa", "C", first_v, 0.0, nvirt);
  testing::internal::CaptureStdout();
  ri_EKvo("Rmva", "Imva", "VMM", "Kvo");
  testing::internal::GetCapturedStdout();
  // Dense references on every process.
  std::vector<std::vector<double>> halves;
  for (int o = 0; o < no; ++o) halves.push_back(dense_half(eri_, C_, n_, m_, o));
  double ek_ref = 0.0;
  std::vector<double> kvo(no * nvirt);
  for (int o = 0; o < no; ++o) {
    for (int v = 0; v < no; ++v) {
      const std::vector<double> r = dense_pair(halves[o], C_, n_, m_, v);
      ek_ref -= quad(r, Vinv_, r, m_);
    }
    for (int v = 0; v < nvirt; ++v) {
      const std::vector<double> r = dense_pair(halves[o], C_, n_, m_, first_v + v);
      kvo[o * nvirt + v] = quad(r, Vinv_, r, m_);
    }
  }
  const std::vector<double> K = dense_minus_K(eri_, Vinv_, C_, n_, m_, 0, no);
  if (master) {
    EXPECT_NEAR(ek, ek_ref, 1e-9);
    const std::vector<double> Koo = read_doubles("Koo", 0, no * no);
    double sum = 0.0;
    for (double x : Koo) sum += x;
    EXPECT_NEAR(sum, ek, 1e-12);
    double dF = 0.0, dK = 0.0, dV = 0.0;
    const std::vector<double> F = read_doubles("Fna", 0, no * n_);
    for (int o = 0; o < no; ++o)
      for (int64_t nu = 0; nu < n_; ++nu) {
        double s = 0.0;
        for (int64_t mu = 0; mu < n_; ++mu) s += K[nu * n_ + mu] * C_[o * n_ + mu];
        dF = std::max(dF, std::fabs(F[o * n_ + nu] - s));
      }
    const std::vector<double> Kp = read_doubles("K", 0, n_ * (n_ + 1) / 2);
    for (int64_t i = 0; i < n_; ++i)
      for (int64_t j = 0; j <= i; ++j) dK = std::max(dK, std::fabs(Kp[packed(i, j)] - K[i * n_ + j]));
    const std::vector<double> Kv = read_doubles("Kvo", 0, no * nvirt);
    for (int i = 0; i < no * nvirt; ++i) dV = std::max(dV, std::fabs(Kv[i] - kvo[i]));
    EXPECT_LT(dF, 1e-9);
    EXPECT_LT(dK, 1e-9);
    EXPECT_LT(dV, 1e-9);
  }

  // Gradient densities: PMM = -(a/2) d d^T + (b/2) sum X X^T; X -> b (X + delta d).
  const sparse::OrbitalIndex o = sparse::read_orbital_index("Imaa");
  const std::vector<double> X = read_doubles("Pmaa", 0, o.start[o.nown]);
  std::vector<double> dvec(m_);
  for (int64_t f = 0; f < m_; ++f) dvec[f] = std::cos(0.37 * double(f));
  if (master) disk_write("d", 0, dvec.data(), 8 * m_);
  disk_alloc("PMMt", 8 * (m_ * (m_ + 1) / 2));
  const double a = 1.0, b = 2.0;
  ri_PJKmoo("Pmaa", "Imaa", "PMMt", "d", a, b);
  const std::vector<double> Xb = read_doubles("Pmaa", 0, o.start[o.nown]);
  std::vector<double> P(m_ * m_, 0.0);
  double dX = 0.0;
  for (int k = 0; k < o.nown; ++k) {
    const std::vector<int> m_f = rows_of(o.moff, o.mlist.data() + k * o.nM, o.mcount[k]);
    const int64_t U = int64_t(m_f.size());
    for (int j = 0; j < o.vcount[k]; ++j) {
      const double* x = X.data() + o.start[k] + j * U;
      const bool own = o.vlist[k * o.n + j] == o.orb[k];
      for (int64_t i = 0; i < U; ++i) {
        dX = std::max(dX, std::fabs(Xb[o.start[k] + j * U + i] - b * (x[i] + (own ? dvec[m_f[i]] : 0.0))));
        for (int64_t l = 0; l < U; ++l) P[m_f[i] * m_ + m_f[l]] += 0.5 * b * x[i] * x[l];
      }
    }
  }
  EXPECT_LT(dX, 1e-14);
  P = summed_over_processes(P);
  if (master) {
    const std::vector<double> Pp = read_doubles("PMMt", 0, m_ * (m_ + 1) / 2);
    double dP = 0.0;
    for (int64_t i = 0; i < m_; ++i)
      for (int64_t j = 0; j <= i; ++j)
        dP = std::max(dP, std::fabs(Pp[packed(i, j)] - (P[i * m_ + j] - 0.5 * a * dvec[i] * dvec[j])));
    EXPECT_LT(dP, 1e-12);
  }
}

TEST_F(LocalExchange, RobustEnergyOverPairFitAndExactBlocks) {
  const int no = 5;
  std::vector<int32_t> partners = {0, 1, 2, 0, 1, 2, 0, 1, 2}, owner = {0, 0, 0};
  for (int a = 0; a < 3; ++a) owner[a] = a % Nproc;
  CfffI("Cmnn", "ICmnn", b_.basis, b_.fit, owner.data(), partners.data(), 1e-10, 1e-10, kFitChargePotentials, 0);
  // The plain metric in slot 2.
  if (master) testing::internal::CaptureStdout();
  riVmm("VMM", nullptr, nullptr, "Molecule", "Basis2", 2, 0.0, 0);
  if (master) testing::internal::GetCapturedStdout();
  std::vector<double> Vp(m_ * (m_ + 1) / 2);
  if (master) disk_read("VMM", 8 * 2 * int64_t(Vp.size()), Vp.data(), 8 * int64_t(Vp.size()));
  mpi_message(Vp.data(), int64_t(Vp.size()), kMsgDouble, 0, 'b');
  const std::vector<double> V = unpack(Vp, m_);
  le_QmnnCno("Qman", "IQman", "Cmnn", "ICmnn", "C", 0, 0.0, no);
  le_Rmon_sort("Qmna", "IQmna", "Qman", "IQman");
  le_Rmno_sort("QMNa", "IQMNa", "Qmna", "IQmna");
  le_RmnoCnv("Qmaa", "IQmaa", "QMNa", "IQMNa", "C", 0, 0.0, no);
  le_RmnoCnv("Rmaa", "IRmaa", "RMNa", "IMNa", "C", 0, 0.0, no);
  double ek = 0.0;
  testing::internal::CaptureStdout();
  le_EKoo("Rmaa", "Pmaa", "IRmaa", "Qmaa", "Vmaa", "IQmaa", "VMM", &ek);
  const std::string printed = testing::internal::GetCapturedStdout();
  if (master) {
    EXPECT_NE(printed.find("EK="), std::string::npos);
  }
  // Dense pair-fit coefficients C(f; mu nu) over all pairs, summed over the owners.
  const BasisBlock* Bb = b_.basis;
  const BasisBlock* F = b_.fit;
  std::vector<double> Cd(n_ * n_ * m_, 0.0);
  int64_t pos = 0;
  for (int a = 0; a < 3; ++a) {
    if (owner[a] != Iproc) continue;
    for (int p = 0; p < 3; ++p) {
      const int bb = partners[a * 3 + p];
      const int na = Bb->fatom[a + 1] - Bb->fatom[a], nb = Bb->fatom[bb + 1] - Bb->fatom[bb];
      const int fa = F->fatom[a + 1] - F->fatom[a], fb = F->fatom[bb + 1] - F->fatom[bb];
      const int64_t u = int64_t{na} * nb;
      const std::vector<double> blk = read_doubles("Cmnn", pos, u * (fb + (a != bb ? fa : 0)));
      for (int mu = 0; mu < na; ++mu)
        for (int nu = 0; nu < nb; ++nu) {
          const int64_t q = int64_t{mu} * nb + nu, row = ((Bb->fatom[a] + mu) * n_ + Bb->fatom[bb] + nu) * m_;
          for (int f = 0; f < fb; ++f) Cd[row + F->fatom[bb] + f] = blk[q * fb + f];
          if (a != bb)
            for (int f = 0; f < fa; ++f) Cd[row + F->fatom[a] + f] = blk[u * fb + q * fa + f];
        }
      pos += int64_t(blk.size());
    }
  }
  Cd = summed_over_processes(Cd);
  double ek_ref = 0.0;
  for (int o = 0; o < no; ++o) {
    const std::vector<double> half = dense_half(eri_, C_, n_, m_, o);
    for (int v = 0; v < no; ++v) {
      const std::vector<double> r = dense_pair(half, C_, n_, m_, v);
      std::vector<double> q(m_, 0.0);
      for (int64_t mu = 0; mu < n_; ++mu)
        for (int64_t nu = 0; nu < n_; ++nu) {
          const double c = C_[v * n_ + mu] * C_[o * n_ + nu];
          for (int64_t f = 0; f < m_; ++f) q[f] += Cd[(mu * n_ + nu) * m_ + f] * c;
        }
      double rq = 0.0;
      for (int64_t f = 0; f < m_; ++f) rq += r[f] * q[f];
      ek_ref -= 2.0 * rq - quad(q, V, q, m_);
    }
  }
  if (master) {
    EXPECT_NEAR(ek, ek_ref, 1e-9);
  }
}


// The pair blocks of this process embedded in the full virtual space,
// summed over the processes: E[((i no + j) nv + a) nv + b] = X(p, q) with a
// = D[p], b = D[q].
std::vector<double> embedded(const char* record, const sparse::PairIndex& x) {
  const int no = x.no, nv = x.nv;
  std::vector<double> E(int64_t{no} * no * nv * nv, 0.0);
  std::vector<int32_t> D;
  for (int k = 0; k < x.nown; ++k)
    for (int j = 0; j < no; ++j) {
      const int i = x.orb[k];
      x.domain(i, j, D);
      const int64_t w = int64_t(D.size());
      const std::vector<double> b = read_doubles(record, x.at(k, j), w * w);
      for (int64_t p = 0; p < w; ++p)
        for (int64_t q = 0; q < w; ++q) E[((int64_t{i} * no + j) * nv + D[p]) * nv + D[q]] = b[p + q * w];
    }
  return summed_over_processes(E);
}

TEST_F(OrbitalTransforms, LocalPairIntegralsAndPairKernels) {
  const int no = 5, first_v = 5, nv = 8;
  le_RmnoCnv("Rmva", "Imva", "RMNa", "IMNa", "C", first_v, 0.0, nv);
  // Domains of different lengths: virtual a on orbital i unless (a + i) % 3 == 0.
  std::vector<int32_t> dom(no + no * nv, 0);
  for (int i = 0; i < no; ++i) {
    int c = 0;
    for (int a = 0; a < nv; ++a)
      if ((a + i) % 3 != 0) dom[no + i * nv + c++] = a;
    if (c < nv) dom[no + i * nv + c] = -1;
    dom[i] = c;
  }
  if (master) disk_write("Kvo", 0, dom.data(), 4 * int64_t(dom.size()));
  ri_Rvvoo("Rnnoo", "Innoo", "Rmva", "Imva", "VMM", "Kvo");
  const sparse::PairIndex x = sparse::read_pair_index("Innoo");
  ASSERT_EQ(x.no, no);
  const auto in_domain = [&](int i, int a) { return (a + i) % 3 != 0; };
  // K_ij(a, b) = (a j|b i) over the union of the two domains, zero outside.
  const std::vector<double> K = embedded("Rnnoo", x);
  std::vector<std::vector<double>> halves;
  for (int o = 0; o < no; ++o) halves.push_back(dense_half(eri_, C_, n_, m_, o));
  double dK = 0.0;
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j)
      for (int a = 0; a < nv; ++a)
        for (int b = 0; b < nv; ++b) {
          const bool on = (in_domain(i, a) || in_domain(j, a)) && (in_domain(i, b) || in_domain(j, b));
          const double want =
              on ? quad(dense_pair(halves[j], C_, n_, m_, first_v + a), Vinv_,
                        dense_pair(halves[i], C_, n_, m_, first_v + b), m_)
                 : 0.0;
          dK = std::max(dK, std::fabs(K[((int64_t{i} * no + j) * nv + a) * nv + b] - want));
        }
  if (master) {
    EXPECT_LT(dK, 1e-9);  // the inverse metric of the fixture is the master's
  }

  // Fock blocks: Foo with couplings, Fvv full; X random, then symmetrised.
  std::vector<double> foo(no * (no + 1) / 2), fvv(nv * (nv + 1) / 2);
  for (int i = 0; i < no; ++i)
    for (int j = 0; j <= i; ++j) foo[packed(i, j)] = i == j ? -1.0 - 0.3 * i : 0.05 * std::cos(1.0 + i + 2 * j);
  for (int a = 0; a < nv; ++a)
    for (int b = 0; b <= a; ++b) fvv[packed(a, b)] = a == b ? 0.5 + 0.2 * a : 0.03 * std::sin(2.0 + a - b);
  if (master) {
    disk_write("Foo", 0, foo.data(), 8 * int64_t(foo.size()));
    disk_write("Fvv", 0, fvv.data(), 8 * int64_t(fvv.size()));
  }
  std::vector<double> X0(x.pairstart.back());
  for (size_t e = 0; e < X0.size(); ++e) X0[e] = std::sin(0.77 * double(e) + 3.0 * Iproc);
  disk_write("Xnnoo", 0, X0.data(), 8 * int64_t(X0.size()));
  local_sym_vvoo("Xnnoo", "Innoo");
  const std::vector<double> X = embedded("Xnnoo", x);
  double asym = 0.0;
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j)
      for (int a = 0; a < nv; ++a)
        for (int b = 0; b < nv; ++b)
          asym = std::max(asym, std::fabs(X[((int64_t{i} * no + j) * nv + a) * nv + b] -
                                          X[((int64_t{j} * no + i) * nv + b) * nv + a]));
  EXPECT_EQ(asym, 0.0);
  // The Hessian: coupling, Fock action, symmetrisation.
  local_TvvooFoo("Ynnoo", "Xnnoo", "Innoo", "Foo", 0.0);
  local_FvvTvvoo("Ynnoo", "Xnnoo", "Innoo", "Fvv");
  local_sym_vvoo("Ynnoo", "Innoo");
  local_evvoo("Pnnoo", "Xnnoo", "Innoo", "Foo", "Fvv", 2.0, 0.0);
  double dot = 0.0;
  local_dot_vvoo("Xnnoo", "Ynnoo", "Innoo", &dot);
  const std::vector<double> Y = embedded("Ynnoo", x), P = embedded("Pnnoo", x);
  const auto at = [&](const std::vector<double>& v, int i, int j, int a, int b) {
    return v[((int64_t{i} * no + j) * nv + a) * nv + b];
  };
  double dY = 0.0, dP = 0.0, dot_ref = 0.0;
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j)
      for (int a = 0; a < nv; ++a)
        for (int b = 0; b < nv; ++b) {
          const bool on = (in_domain(i, a) || in_domain(j, a)) && (in_domain(i, b) || in_domain(j, b));
          double want = 0.0, pre = 0.0;
          if (on) {
            for (int c = 0; c < nv; ++c) want += fvv[packed(a, c)] * at(X, i, j, c, b) + at(X, i, j, a, c) * fvv[packed(c, b)];
            for (int k = 0; k < no; ++k) want -= foo[packed(k, j)] * at(X, i, k, a, b) + foo[packed(k, i)] * at(X, k, j, a, b);
            pre = 2.0 * at(X, i, j, a, b) / (fvv[packed(a, a)] + fvv[packed(b, b)] - foo[packed(i, i)] - foo[packed(j, j)]);
          }
          dY = std::max(dY, std::fabs(at(Y, i, j, a, b) - want));
          dP = std::max(dP, std::fabs(at(P, i, j, a, b) - pre));
          dot_ref += at(X, i, j, a, b) * (2.0 * at(Y, i, j, a, b) - at(Y, i, j, b, a));
        }
  EXPECT_LT(dY, 1e-13);
  EXPECT_LT(dP, 1e-13);
  if (master) {
    EXPECT_NEAR(dot, dot_ref, 1e-12 * std::fabs(dot_ref));
  }
}

}  // namespace
}  // namespace qv
