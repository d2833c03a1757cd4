// The CCSD ionised-state product element by element against the similarity-
// transformed Hamiltonian built by brute force: a random model (3 occupied, 4
// virtual orbitals, (pq|rs) with the eightfold symmetry, a Fock matrix with
// a vo block and the one-electron operator that gives it), random singles and
// pair-symmetric doubles (their record holding t_abij + t_ai t_bj, as the
// CCSD iteration leaves it), and exp(-T) (H - E_ref) exp(T) applied to each
// unit vector of the spin-adapted space over every determinant of N-1
// electrons with Ms = 1/2 (creation and annihilation operators on bit
// strings). The vector X1_i a_i(beta) + X2_aij E_ai a_j(beta) is read back
// from the coefficients of a_i(beta) and a+_a(alpha) a_i(alpha) a_j(beta) on
// the reference. The product leaves out the singles residual's term
// Omega_ai X1_j, which the reference takes from the N-electron space.
// ctest runs 1, 2 and 3 processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "correlation/sd/methods/ccsdi_states.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/residuals/ccsdi_residuals.hpp"
#include "correlation/sd/residuals/ionised_residuals.hpp"
#include "determinant_model.hpp"
#include "kernel_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv::ccsdi_product_test {
namespace {

namespace r = sd_rec;
using test::Dense;

constexpr int No = 3, Nv = 4, Nn = No + Nv, Nsa = No + Nv * No * No;
const double kEo[No] = {-1.25, -0.85, -0.55};
const double kEv[Nv] = {0.35, 0.6, 0.8, 1.05};

struct Model {
  std::vector<double> eo, g, F, h, t1, t2;  // t1_ai (a + Nv i), t2_abij (a + Nv (b + Nv (i + No j)))
  double Eref = 0.0;
  double eri(int p, int q, int r2, int s) const { return g[p + Nn * (q + Nn * (r2 + Nn * s))]; }
};

Model make_model(double s1, double s2, const double* eo = kEo) {
  Model m;
  m.eo.assign(eo, eo + No);
  m.g = test::model_eri(Nn);
  m.F.assign(Nn * Nn, 0.0);
  for (int i = 0; i < No; ++i) m.F[i * (Nn + 1)] = eo[i];
  for (int a = 0; a < Nv; ++a) m.F[(No + a) * (Nn + 1)] = kEv[a];
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i)
      m.F[(No + a) + Nn * i] = m.F[i + Nn * (No + a)] = 0.04 * std::cos(1.3 * a + 2.1 * i + 0.5);
  m.h = test::model_h(m.F, m.g, Nn, No);
  m.Eref = test::model_eref(m.h, m.F, Nn, No);
  m.t1.assign(Nv * No, 0.0);
  for (int x = 0; x < Nv * No; ++x) m.t1[x] = s1 * std::sin(0.83 * x + 0.4);
  m.t2.assign(Nv * Nv * No * No, 0.0);
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j) {
          const int x = a + Nv * (b + Nv * (i + No * j)), y = b + Nv * (a + Nv * (j + No * i));
          m.t2[x] = s2 * (std::sin(0.57 * x + 0.2) + std::sin(0.57 * y + 0.2));
        }
  return m;
}

using test::annihilate;
using test::create;

// One sector of the Fock space (na alpha, nb beta electrons) with H - E_ref
// and T as dense matrices.
struct Sector {
  std::vector<uint32_t> dets;
  std::vector<int> slot;  // of each bit string, -1 outside the sector
  std::vector<double> H, T;
  std::vector<std::vector<std::pair<int, double>>> Hc, Tc;  // the nonzero elements of each column
  int n = 0;
  int at(uint32_t d) const {
    const int k = slot.at(d);
    if (k < 0) throw std::out_of_range("a determinant outside the sector");
    return k;
  }
  void add(std::vector<double>& M, uint32_t d, double v, int col) const {
    if (slot[d] >= 0) M[slot[d] + n * col] += v;
  }
  static std::vector<std::vector<std::pair<int, double>>> columns(const std::vector<double>& M, int n) {
    std::vector<std::vector<std::pair<int, double>>> c(n);
    for (int q = 0; q < n; ++q)
      for (int p = 0; p < n; ++p)
        if (M[p + n * q] != 0.0) c[q].emplace_back(p, M[p + n * q]);
    return c;
  }
  // exp(s T) v by its (finite) series.
  std::vector<double> exp_T(std::vector<double> v, double s) const {
    std::vector<double> sum = v;
    for (int k = 1; k < 16; ++k) {
      std::vector<double> w(n, 0.0);
      for (int c = 0; c < n; ++c)
        if (v[c] != 0.0)
          for (const auto& [rr, t] : Tc[c]) w[rr] += t * v[c] * s / k;
      v = w;
      bool zero = true;
      for (int x = 0; x < n; ++x) {
        sum[x] += v[x];
        zero = zero && v[x] == 0.0;
      }
      if (zero) break;  // T is nilpotent
    }
    return sum;
  }
  std::vector<double> Hbar(const std::vector<double>& v) const {
    const std::vector<double> u = exp_T(v, 1.0);
    std::vector<double> w(n, 0.0);
    for (int c = 0; c < n; ++c)
      for (const auto& [rr, h] : Hc[c]) w[rr] += h * u[c];
    return exp_T(w, -1.0);
  }
  // The coefficient of the operator string (applied right to left) on det.
  double coefficient(const std::vector<double>& v, uint32_t ref,
                     std::initializer_list<std::pair<int, bool>> ops) const {
    double s = 1.0;
    for (auto it = std::rbegin(ops); it != std::rend(ops); ++it)
      if (!(it->second ? create(ref, it->first, s) : annihilate(ref, it->first, s))) return 0.0;
    return s * v[at(ref)];
  }
  void put(std::vector<double>& v, uint32_t ref, std::initializer_list<std::pair<int, bool>> ops, double x) const {
    double s = 1.0;
    for (auto it = std::rbegin(ops); it != std::rend(ops); ++it)
      if (!(it->second ? create(ref, it->first, s) : annihilate(ref, it->first, s))) return;
    v[at(ref)] += s * x;
  }
};

Sector make_sector(const Model& m, int na, int nb) {
  Sector S;
  const int ns = 2 * Nn;
  S.slot.assign(1u << ns, -1);
  for (uint32_t d = 0; d < (1u << ns); ++d) {
    int a = 0, b = 0;
    for (int p = 0; p < ns; ++p)
      if (d >> p & 1u) ++(p % 2 == 0 ? a : b);
    if (a != na || b != nb) continue;
    S.slot[d] = static_cast<int>(S.dets.size());
    S.dets.push_back(d);
  }
  const int n = S.n = static_cast<int>(S.dets.size());
  S.H.assign(n * n, 0.0);
  S.T.assign(n * n, 0.0);
  for (int c = 0; c < n; ++c) {
    S.H[c + n * c] -= m.Eref;
    for (int p = 0; p < ns; ++p)
      for (int q = 0; q < ns; ++q) {
        if (p % 2 != q % 2) continue;
        uint32_t d = S.dets[c];
        double s = 1.0;
        if (annihilate(d, q, s) && create(d, p, s)) S.add(S.H, d, s * m.h[p / 2 + Nn * (q / 2)], c);
      }
    // a+_p a+_q a_s a_r, each operator applied once for all that follow it.
    for (int r2 = 0; r2 < ns; ++r2) {
      uint32_t dr = S.dets[c];
      double sr = 1.0;
      if (!annihilate(dr, r2, sr)) continue;
      for (int s2 = 0; s2 < ns; ++s2) {
        uint32_t ds = dr;
        double ss = sr;
        if (!annihilate(ds, s2, ss)) continue;
        for (int q = s2 % 2; q < ns; q += 2) {
          uint32_t dq = ds;
          double sq = ss;
          if (!create(dq, q, sq)) continue;
          for (int p = r2 % 2; p < ns; p += 2) {
            uint32_t d = dq;
            double s = sq;
            if (create(d, p, s)) S.add(S.H, d, 0.5 * s * m.eri(p / 2, r2 / 2, q / 2, s2 / 2), c);
          }
        }
      }
    }
    // T = t_ai E_ai + 1/2 t_abij E_ai E_bj.
    for (int a = 0; a < Nv; ++a)
      for (int i = 0; i < No; ++i)
        for (int sg = 0; sg < 2; ++sg) {
          uint32_t d = S.dets[c];
          double s = 1.0;
          if (annihilate(d, 2 * i + sg, s) && create(d, 2 * (No + a) + sg, s)) S.add(S.T, d, s * m.t1[a + Nv * i], c);
          for (int b = 0; b < Nv; ++b)
            for (int j = 0; j < No; ++j)
              for (int tg = 0; tg < 2; ++tg) {
                uint32_t e = S.dets[c];
                double u = 0.5 * m.t2[a + Nv * (b + Nv * (i + No * j))];
                if (annihilate(e, 2 * j + tg, u) && create(e, 2 * (No + b) + tg, u) && annihilate(e, 2 * i + sg, u) &&
                    create(e, 2 * (No + a) + sg, u))
                  S.add(S.T, e, u, c);
              }
        }
  }
  S.Hc = Sector::columns(S.H, n);
  S.Tc = Sector::columns(S.T, n);
  return S;
}

constexpr uint32_t kRef = (1u << (2 * No)) - 1u;
int va(int a) { return 2 * (No + a); }

// A[:, q] = P exp(-T) (H - E_ref) exp(T) e_q in the spin-adapted coordinates,
// less Omega_ai X1_j when less_omega.
std::vector<double> brute_product(const Model& m, bool less_omega) {
  const Sector S = make_sector(m, No, No - 1);
  const Sector N = make_sector(m, No, No);
  std::vector<double> ref(N.n, 0.0);
  ref[N.at(kRef)] = 1.0;
  const std::vector<double> h0 = N.Hbar(ref);
  std::vector<double> omega(Nv * No);
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i) omega[a + Nv * i] = N.coefficient(h0, kRef, {{va(a), true}, {2 * i, false}});
  std::vector<double> A(Nsa * Nsa, 0.0);
  for (int q = 0; q < Nsa; ++q) {
    std::vector<double> v(S.n, 0.0);
    if (q < No) {
      S.put(v, kRef, {{2 * q + 1, false}}, 1.0);
    } else {
      const int x = q - No, a = x % Nv, i = x / Nv % No, j = x / (Nv * No);
      for (int sg = 0; sg < 2; ++sg) S.put(v, kRef, {{va(a) + sg, true}, {2 * i + sg, false}, {2 * j + 1, false}}, 1.0);
    }
    const std::vector<double> w = S.Hbar(v);
    double* col = A.data() + Nsa * q;
    for (int i = 0; i < No; ++i) col[i] = S.coefficient(w, kRef, {{2 * i + 1, false}});
    for (int a = 0; a < Nv; ++a)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j) {
          double c = S.coefficient(w, kRef, {{va(a), true}, {2 * i, false}, {2 * j + 1, false}});
          if (less_omega && q == j) c -= omega[a + Nv * i];
          col[No + a + Nv * (i + No * j)] = c;
        }
  }
  return A;
}

class CcsdiProduct : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }

  void put_model(const Model& m) {
    rsd_alloc(r::kEo, 1, No, 0, 0, 1);
    rsd_alloc(r::kEv, 1, Nv, 0, 0, 1);
    rsd_alloc(r::kFvo, Nv, No, 0, 0, 1);
    rsd_alloc(r::kTvo, Nv, No, 0, 0, 1);
    std::vector<double> fvo(Nv * No);
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) fvo[a + Nv * i] = m.F[(No + a) + Nn * i];
    if (master) {
      disk_write(r::kEo, 0, m.eo.data(), sizeof kEo);
      disk_write(r::kEv, 0, kEv, sizeof kEv);
      disk_write(r::kFvo, 0, fvo.data(), 8 * Nv * No);
      disk_write(r::kTvo, 0, m.t1.data(), 8 * Nv * No);
    }
    // Letters name (13|24).
    Dense W{{No, No, No, No}, std::vector<double>(No * No * No * No)};
    Dense Ro{{Nv, No, No, No}, std::vector<double>(Nv * No * No * No)};
    Dense K{{Nv, Nv, No, No}, std::vector<double>(Nv * Nv * No * No)};
    Dense J = K, T2 = K;
    Dense Rv{{Nv, Nv, Nv, No}, std::vector<double>(Nv * Nv * Nv * No)};
    for (int p = 0; p < No; ++p)
      for (int q = 0; q < No; ++q)
        for (int k = 0; k < No; ++k)
          for (int l = 0; l < No; ++l) W.at(p, q, k, l) = m.eri(p, k, q, l);
    for (int a = 0; a < Nv; ++a)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j)
          for (int k = 0; k < No; ++k) Ro.at(a, i, j, k) = m.eri(No + a, j, i, k);
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b < Nv; ++b) {
        for (int i = 0; i < No; ++i)
          for (int j = 0; j < No; ++j) {
            K.at(a, b, i, j) = m.eri(No + a, i, No + b, j);
            J.at(a, b, i, j) = m.eri(No + a, No + b, i, j);
            T2.at(a, b, i, j) = m.t2[a + Nv * (b + Nv * (i + No * j))] + m.t1[a + Nv * i] * m.t1[b + Nv * j];
          }
        for (int c = 0; c < Nv; ++c)
          for (int i = 0; i < No; ++i) Rv.at(a, b, c, i) = m.eri(No + a, No + c, No + b, i);
      }
    test::put(r::kRoooo, W);
    test::put(r::kRvooo, Ro);
    test::put(r::kRvvoo, K);
    test::put(r::kRvovo, J);
    test::put(r::kRvvvo, Rv);
    test::put(r::kTvvoo, T2);
    rsd_alloc(r::kUvo, No, 1, 0, 0, 1);
    rsd_alloc(r::kUvvoo, Nv, No, 1, No, 1);
    rsd_alloc(r::kGo, No, 1, 0, 0, 1);
    rsd_alloc(r::kGvoo, Nv, No, 1, No, 1);
  }

  // r_E_CCSDI from the highest occupied orbital: lambda = E - Eref, its
  // printed lines and the last vector, whole.
  std::vector<double> solve(int maxit, double* lambda, std::string* out) {
    const double Eref = -1.5;
    double E = 0.0;
    testing::internal::CaptureStdout();
    r_E_CCSDI(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, 1e-11, r::kRvovo, r::kRvvvo, r::kTvo, r::kTvvoo,
              r::kUvo, r::kUvvoo, &Eref, &E, No, Nv, maxit);
    *out = testing::internal::GetCapturedStdout();
    mpi_message(&E, 1, kMsgDouble, 0, 'b');
    *lambda = E - Eref;
    std::vector<double> x(Nsa, 0.0);
    if (master) disk_read(r::kUvo, 0, x.data(), 8 * No);
    mpi_message(x.data(), No, kMsgDouble, 0, 'b');
    const Dense t = test::gather(r::kUvvoo, Nv, No, 1, No);
    std::copy(t.v.begin(), t.v.end(), x.begin() + No);
    return x;
  }

  // The product's matrix, column q the image of unit vector q.
  std::vector<double> product(bool ci) {
    std::vector<double> A(Nsa * Nsa);
    for (int q = 0; q < Nsa; ++q) {
      std::vector<double> e(Nsa, 0.0);
      e[q] = 1.0;
      if (master) disk_write(r::kUvo, 0, e.data(), 8 * No);
      test::overwrite(r::kUvvoo, Dense{{Nv, No, 1, No}, std::vector<double>(e.begin() + No, e.end())});
      if (ci)
        r_HT_CISDI(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kUvo, r::kUvvoo, r::kGo,
                   r::kGvoo, No, Nv);
      else
        r_HT_CCSDI(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kRvvvo, r::kTvo, r::kTvvoo,
                   r::kUvo, r::kUvvoo, r::kGo, r::kGvoo, No, Nv);
      std::vector<double> x(Nsa, 0.0);
      if (master) disk_read(r::kGo, 0, x.data(), 8 * No);
      mpi_message(x.data(), No, kMsgDouble, 0, 'b');
      const Dense t = test::gather(r::kGvoo, Nv, No, 1, No);
      std::copy(t.v.begin(), t.v.end(), x.begin() + No);
      std::copy(x.begin(), x.end(), A.begin() + Nsa * q);
    }
    return A;
  }
};

double largest_difference(const std::vector<double>& a, const std::vector<double>& b, double* scale) {
  double d = 0.0;
  *scale = 0.0;
  for (size_t x = 0; x < a.size(); ++x) {
    d = std::max(d, std::abs(a[x] - b[x]));
    *scale = std::max(*scale, std::abs(b[x]));
  }
  return d;
}

TEST_F(CcsdiProduct, EveryElementIsThatOfTheTransformedHamiltonian) {
  struct Case {
    const char* name;
    double s1, s2;
  };
  for (const Case c : {Case{"no amplitudes", 0.0, 0.0}, Case{"singles", 0.15, 0.0}, Case{"doubles", 0.0, 0.08},
                       Case{"both", 0.15, 0.08}}) {
    SCOPED_TRACE(c.name);
    const Model m = make_model(c.s1, c.s2);
    put_model(m);
    const std::vector<double> ref = brute_product(m, true);
    double scale = 0.0;
    const std::vector<double> A = product(false);
    EXPECT_LT(largest_difference(A, ref, &scale), 1e-12);
    EXPECT_GT(scale, 0.1);
    if (c.s1 == 0.0 && c.s2 == 0.0) {
      // The bare Hamiltonian: the CI product in the same coordinates.
      EXPECT_LT(largest_difference(product(true), brute_product(m, false), &scale), 1e-12);
    } else {
      // Nearest wrong answer: the bare Hamiltonian's product.
      EXPECT_GT(largest_difference(product(true), ref, &scale), 1e-3);
    }
  }
}

// max_p |((A - lambda) x)_p| / |x_h|, x_h the highest orbital's one-hole part.
double eigen_residual(const std::vector<double>& A, const std::vector<double>& x, double lambda) {
  double worst = 0.0;
  for (int p = 0; p < Nsa; ++p) {
    double y = -lambda * x[p];
    for (int q = 0; q < Nsa; ++q) y += A[p + Nsa * q] * x[q];
    worst = std::max(worst, std::abs(y));
  }
  return worst / std::abs(x[No - 1]);
}

// The iteration from the highest occupied orbital ends on a right
// eigenvector of the determinant reference: (A - lambda) x = 0 with A the
// brute-force matrix; a limit too small says so.
TEST_F(CcsdiProduct, IterationEndsOnAnEigenvectorOfTheTransformedHamiltonian) {
  // Amplitudes of the size CCSD gives.
  for (const double s : {0.0, 0.4}) {
    SCOPED_TRACE(s);
    const Model m = make_model(0.15 * s, 0.08 * s);
    put_model(m);
    const std::vector<double> A = brute_product(m, true);
    double lambda = 0.0;
    std::string out;
    const std::vector<double> x = solve(128, &lambda, &out);
    double top = 0.0;
    for (int p = 0; p < Nsa; ++p)
      if (p != No - 1) top = std::max(top, std::abs(x[p]));
    EXPECT_LT(eigen_residual(A, x, lambda), 1e-9);
    EXPECT_GT(std::abs(x[No - 1]), top);
    if (master) {
      EXPECT_NE(out.find(" iter= 0: E="), std::string::npos) << out;
      EXPECT_EQ(out.find("did not converge"), std::string::npos) << out;
    }
  }
  // Two iterations are too few: one line and the end of the run (of the
  // whole group, so on one process only).
  if (Nproc > 1) return;
  const double Eref = -1.5;
  double E = 0.0;
  QV_EXPECT_STOP(r_E_CCSDI(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, 1e-11, r::kRvovo, r::kRvvvo,
                           r::kTvo, r::kTvvoo, r::kUvo, r::kUvvoo, &Eref, &E, No, Nv, 2),
                 " CCSDI not converged in 2 iterations: no energy is given as a result");
}

// The eigenvalue of A closest to sigma and its right eigenvector, by inverse
// iteration with the dense Gaussian elimination of A - sigma (brute force).
double nearest_eigenvalue(const std::vector<double>& A, double sigma, std::vector<double>* v) {
  // A - sigma = P^T L U once, then up to 200 solves.
  std::vector<double> M = A;
  std::vector<int> piv(Nsa);
  for (int p = 0; p < Nsa; ++p) M[p + Nsa * p] -= sigma;
  for (int k = 0; k < Nsa; ++k) {
    piv[k] = k;
    for (int r2 = k + 1; r2 < Nsa; ++r2)
      if (std::abs(M[r2 + Nsa * k]) > std::abs(M[piv[k] + Nsa * k])) piv[k] = r2;
    for (int c = 0; c < Nsa; ++c) std::swap(M[k + Nsa * c], M[piv[k] + Nsa * c]);
    for (int r2 = k + 1; r2 < Nsa; ++r2) {
      M[r2 + Nsa * k] /= M[k + Nsa * k];
      for (int c = k + 1; c < Nsa; ++c) M[r2 + Nsa * c] -= M[r2 + Nsa * k] * M[k + Nsa * c];
    }
  }
  std::vector<double> x(Nsa, 1.0);
  double lambda = sigma;
  for (int it = 0; it < 200; ++it) {
    std::vector<double> b = x;
    for (int k = 0; k < Nsa; ++k) std::swap(b[k], b[piv[k]]);
    for (int k = 0; k < Nsa; ++k)
      for (int r2 = k + 1; r2 < Nsa; ++r2) b[r2] -= M[r2 + Nsa * k] * b[k];
    for (int k = Nsa - 1; k >= 0; --k) {
      for (int c = k + 1; c < Nsa; ++c) b[k] -= M[k + Nsa * c] * b[c];
      b[k] /= M[k + Nsa * k];
    }
    // b = (A - sigma)^-1 x: lambda = sigma + x.x / x.b
    double xx = 0.0, xb = 0.0, bb = 0.0;
    for (int p = 0; p < Nsa; ++p) {
      xx += x[p] * x[p];
      xb += x[p] * b[p];
      bb += b[p] * b[p];
    }
    lambda = sigma + xx / xb;
    // Done when the direction stands still (either sign).
    double moved = 0.0, flipped = 0.0;
    for (int p = 0; p < Nsa; ++p) {
      const double y = b[p] / std::sqrt(bb);
      moved = std::max(moved, std::abs(y - x[p]));
      flipped = std::max(flipped, std::abs(y + x[p]));
      x[p] = y;
    }
    if (std::min(moved, flipped) < 1e-15) break;
  }
  *v = x;
  return lambda;
}

// The hole weight |x_h| / |x| of orbital No - 1 in the solver's metric
// x1.x1 + x2.(2 x2 - x2~).
double hole_weight(const std::vector<double>& x) {
  double n2 = 0.0;
  for (int p = 0; p < No; ++p) n2 += x[p] * x[p];
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j)
        n2 += x[No + a + Nv * (i + No * j)] * (2.0 * x[No + a + Nv * (i + No * j)] - x[No + a + Nv * (j + No * i)]);
  return std::abs(x[No - 1]) / std::sqrt(n2);
}

// Strongly mixed: the hole of orbital No - 1 (0.75) lies between those of
// the others (0.6, 1.0), amplitudes of CCSD's size; the plain
// Rayleigh-quotient step does not converge in 128 steps. The reference root
// is found by brute force: inverse iteration on the whole matrix from shifts
// across its spectrum, the converged right eigenvector with the largest
// weight on the one-hole configuration of orbital No - 1.
TEST_F(CcsdiProduct, StronglyMixedRootIsThatOfTheBruteForceMatrix) {
  const double eo[No] = {-1.0, -0.6, -0.75};
  const Model m = make_model(0.06, 0.032, eo);
  put_model(m);
  const std::vector<double> A = brute_product(m, true);
  double ref = 0.0, best = 0.0, second = 0.0;
  for (double sigma = -1.0; sigma < 4.0; sigma += 0.01) {
    std::vector<double> v;
    const double e = nearest_eigenvalue(A, sigma, &v);
    if (eigen_residual(A, v, e) > 1e-11) continue;  // a complex pair or not converged
    const double w = hole_weight(v);
    if (std::abs(e - ref) > 1e-8 && w > best) {
      second = best;
      best = w;
      ref = e;
    } else if (std::abs(e - ref) > 1e-8 && w > second) {
      second = w;
    }
  }
  ASSERT_GT(best, second + 0.1);
  double lambda = 0.0;
  std::string out;
  const std::vector<double> x = solve(128, &lambda, &out);
  EXPECT_NEAR(lambda, ref, 1e-10);
  EXPECT_LT(eigen_residual(A, x, lambda), 1e-9);
  if (master) {
    EXPECT_EQ(out.find("did not converge"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace qv::ccsdi_product_test
