// The closed-shell doubles and singles-doubles residuals inside a process
// group (ctest runs 1, 2 and 3 processes) against a dense spin-orbital
// coupled-cluster reference from the textbook equations (cc_reference.hpp),
// on integrals with the eight-fold symmetry
// and no other structure, a non-zero occupied-virtual Fock block and
// orbital energies far enough apart that plain iterations converge:
// - at the converged reference amplitudes (singles t1, doubles
//   tau = t2 + t1 t1 as the program stores them) the CCSD residual equals
//   Ec T, Ec = 2 <t1|F> + <tau|K>, and the CCD residual (t1 = 0) Ec T;
// - at amplitudes off the solution the CCD residual minus <T|K> T is the
//   spin-orbital residual itself.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/residuals/residuals.hpp"
#include "cc_reference.hpp"
#include "kernel_reference.hpp"

namespace qv::residuals_test {
namespace {

namespace r = sd_rec;
using test::Dense;

constexpr int No = 2, Nv = 3, n = No + Nv, so = 2 * No, sv = 2 * Nv;

// (pq|rs) over spatial orbitals (occupied first), eight-fold symmetric.
double eri(int p, int q, int r, int s) {
  auto pair = [](int x, int y) { return x >= y ? x * (x + 1) / 2 + y : y * (y + 1) / 2 + x; };
  int a = pair(p, q), b = pair(r, s);
  if (a < b) std::swap(a, b);
  const int key = a * (a + 1) / 2 + b;
  return 0.06 * std::sin(1.7 * key + 0.3) + (a == b ? 0.05 : 0.0);
}
double eo(int i) { return -1.1 - 0.35 * i; }
double ev(int a) { return 0.6 + 0.45 * a; }
double fvo(int a, int i) { return 0.02 * std::cos(1.3 * a + 2.1 * i + 0.4); }

// Spin orbitals: occupied I = 2 i + s, virtual A = 2 a + s.
struct SpinOrbitalCC {
  std::vector<double> t1, t2;  // t1[A + sv I], t2[A + sv (B + sv (I + so J))]
  double& T1(int A, int I) { return t1[A + sv * I]; }
  double& T2(int A, int B, int I, int J) { return t2[A + sv * (B + sv * (I + so * J))]; }
  SpinOrbitalCC() : t1(sv * so, 0.0), t2(sv * sv * so * so, 0.0) {}
};

// Orbital p of the spin-orbital space: occupied 0..so-1, virtual so.. .
int spatial(int P) { return P < so ? P / 2 : No + (P - so) / 2; }
int spin(int P) { return P < so ? P % 2 : (P - so) % 2; }
double phys(int P, int Q, int R, int S) {
  return spin(P) == spin(R) && spin(Q) == spin(S) ? eri(spatial(P), spatial(R), spatial(Q), spatial(S)) : 0.0;
}
double anti(int P, int Q, int R, int S) { return phys(P, Q, R, S) - phys(P, Q, S, R); }
double fock(int P, int Q) {
  if (P < so && Q < so) return P == Q ? eo(P / 2) : 0.0;
  if (P >= so && Q >= so) return P == Q ? ev((P - so) / 2) : 0.0;
  if (spin(P) != spin(Q)) return 0.0;
  return P < so ? fvo(spatial(Q) - No, spatial(P)) : fvo(spatial(P) - No, spatial(Q));
}

// Residuals R1 = rhs1 - D1 t1, R2 = rhs2 - D2 t2 (D = f_ii - f_aa ...).
void residual(SpinOrbitalCC& t, std::vector<double>& R1, std::vector<double>& R2, bool singles) {
  test::spin_orbital_cc_residual(so, sv, t, fock, anti, singles, R1, R2);
}

// Plain iterations t -= R / D to the solution.
SpinOrbitalCC solve(bool singles) {
  SpinOrbitalCC t;
  std::vector<double> R1, R2;
  for (int it = 0; it < 200; ++it) {
    residual(t, R1, R2, singles);
    double worst = 0.0;
    for (int A = 0; A < sv; ++A)
      for (int I = 0; I < so; ++I) {
        const double d = fock(I, I) - fock(so + A, so + A);
        t.T1(A, I) += R1[A + sv * I] / d;
        worst = std::max(worst, std::abs(R1[A + sv * I]));
        for (int B = 0; B < sv; ++B)
          for (int J = 0; J < so; ++J) {
            const double D = d + fock(J, J) - fock(so + B, so + B);
            const double x = R2[A + sv * (B + sv * (I + so * J))];
            t.T2(A, B, I, J) += x / D;
            worst = std::max(worst, std::abs(x));
          }
      }
    if (worst < 1e-15) break;
  }
  return t;
}

// The program's amplitudes: T1_ai = t_{i alpha}^{a alpha}, T_abij = tau of
// (a alpha, b beta, i alpha, j beta).
Dense tau_record(SpinOrbitalCC& t) {
  Dense T{{Nv, Nv, No, No}, std::vector<double>(Nv * Nv * No * No)};
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j)
          T.at(a, b, i, j) = t.T2(2 * a, 2 * b + 1, 2 * i, 2 * j + 1) + t.T1(2 * a, 2 * i) * t.T1(2 * b + 1, 2 * j + 1);
  return T;
}

// The integral blocks in the layouts of the transformation.
Dense block(int d0, int d1, int d2, int d3, double (*f)(int, int, int, int)) {
  Dense x{{d0, d1, d2, d3}, std::vector<double>(int64_t{d0} * d1 * d2 * d3)};
  for (int p = 0; p < d0; ++p)
    for (int q = 0; q < d1; ++q)
      for (int s = 0; s < d2; ++s)
        for (int u = 0; u < d3; ++u) x.at(p, q, s, u) = f(p, q, s, u);
  return x;
}

void put_master(const char* name, const std::vector<double>& v, int rows, int cols) {
  rsd_alloc(name, rows, cols, 0, 0, 1);
  if (master) disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
}
std::vector<double> get_master(const char* name, int64_t count) {
  std::vector<double> v(count, 0.0);
  if (master) disk_read(name, 0, v.data(), 8 * count);
  mpi_message(v.data(), count, kMsgDouble, 0, 'b');
  return v;
}

class Residuals : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
    std::vector<double> o(No), v(Nv), f(Nv * No);
    for (int i = 0; i < No; ++i) o[i] = eo(i);
    for (int a = 0; a < Nv; ++a) v[a] = ev(a);
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) f[a + Nv * i] = fvo(a, i);
    put_master(r::kEo, o, 1, No);
    put_master(r::kEv, v, 1, Nv);
    put_master(r::kFvo, f, Nv, No);
    test::put(r::kRoooo, block(No, No, No, No, [](int i, int j, int k, int l) { return eri(i, k, j, l); }));
    test::put(r::kRvooo, block(Nv, No, No, No, [](int a, int i, int j, int k) { return eri(No + a, j, i, k); }));
    test::put(r::kRvvoo, block(Nv, Nv, No, No, [](int a, int b, int i, int j) { return eri(No + a, i, No + b, j); }));
    test::put(r::kRvovo, block(Nv, Nv, No, No, [](int a, int b, int i, int j) { return eri(No + a, No + b, i, j); }));
    test::put(r::kRvvvo,
              block(Nv, Nv, Nv, No, [](int a, int b, int c, int i) { return eri(No + a, No + c, No + b, i); }));
    test::put(r::kRvvvv,
              block(Nv, Nv, Nv, Nv, [](int a, int b, int c, int d) { return eri(No + a, No + c, No + b, No + d); }));
    for (const char* x : {r::kGvvoo, r::kAvvoo, r::kQvvoo}) rsd_alloc(x, Nv, Nv, No, No, 1);
    rsd_alloc(r::kQoooo, No, No, No, No, 1);
    rsd_alloc(r::kQvooo, Nv, No, No, No, 1);
    for (const char* x : {r::kGvo, r::kQvo}) rsd_alloc(x, Nv, No, 0, 0, 1);
    rsd_alloc(r::kQoo, No, No, 0, 0, 1);
    rsd_alloc(r::kQvv, Nv, Nv, 0, 0, 1);
  }
  void TearDown() override { disk_close(); }

  // Ec = 2 <T1|F> + <T|K> of the program's amplitudes.
  static double energy(const Dense& T, const std::vector<double>& T1) {
    double e = 0.0;
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) e += 2.0 * T1[a + Nv * i] * fvo(a, i);
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b < Nv; ++b)
        for (int i = 0; i < No; ++i)
          for (int j = 0; j < No; ++j) e += eri(No + a, i, No + b, j) * (2.0 * T.v[a + Nv * (b + Nv * (i + No * j))] - T.v[b + Nv * (a + Nv * (i + No * j))]);
    return e;
  }
};

double worst(const std::vector<double>& a, const std::vector<double>& b) {
  double w = 0.0;
  for (size_t x = 0; x < a.size(); ++x) w = std::max(w, std::abs(a[x] - b[x]));
  return w;
}

TEST_F(Residuals, CcsdVanishesAtTheSpinOrbitalSolution) {
  SpinOrbitalCC t = solve(true);
  const Dense T = tau_record(t);
  std::vector<double> T1(Nv * No);
  for (int i = 0; i < No; ++i)
    for (int a = 0; a < Nv; ++a) T1[a + Nv * i] = t.T1(2 * a, 2 * i);
  ASSERT_GT(*std::max_element(T1.begin(), T1.end()), 1e-3);  // the singles matter
  test::put(r::kTvvoo, T);
  put_master(r::kTvo, T1, Nv, No);
  r_HT_CCSD(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kRvvvo, r::kRvvvv, r::kTvo,
            r::kTvvoo, r::kGvo, r::kGvvoo, r::kQoo, r::kQvv, r::kQvo, r::kQoooo, r::kQvooo, r::kQvvoo, r::kAvvoo, No,
            Nv);
  const double ec = energy(T, T1);
  const Dense G = test::gather(r::kGvvoo, Nv, Nv, No, No);
  std::vector<double> want2(T.v), want1(T1);
  for (double& x : want2) x *= ec;
  for (double& x : want1) x *= ec;
  EXPECT_LT(worst(G.v, want2), 1e-12);
  EXPECT_LT(worst(get_master(r::kGvo, Nv * No), want1), 1e-12);
}

TEST_F(Residuals, CcdIsTheSpinOrbitalResidualPlusTheEnergyTerm) {
  // Off the solution: the first-order amplitudes scaled.
  SpinOrbitalCC t;
  for (int A = 0; A < sv; ++A)
    for (int B = 0; B < sv; ++B)
      for (int I = 0; I < so; ++I)
        for (int J = 0; J < so; ++J)
          t.T2(A, B, I, J) = 1.7 * anti(I, J, so + A, so + B) /
                             (fock(I, I) + fock(J, J) - fock(so + A, so + A) - fock(so + B, so + B));
  std::vector<double> R1, R2;
  residual(t, R1, R2, false);
  const Dense T = tau_record(t);
  test::put(r::kTvvoo, T);
  r_HT_CCD(r::kEo, r::kEv, r::kRoooo, r::kRvvoo, r::kRvovo, r::kRvvvv, r::kTvvoo, r::kGvvoo, r::kQoo, r::kQvv,
           r::kQoooo, r::kQvvoo, No, Nv, 0);
  const double ec = energy(T, std::vector<double>(Nv * No, 0.0));
  const Dense G = test::gather(r::kGvvoo, Nv, Nv, No, No);
  std::vector<double> want(T.v.size());
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j) {
          const int64_t x = a + Nv * (b + Nv * (i + No * j));
          want[x] = R2[2 * a + sv * (2 * b + 1 + sv * (2 * i + so * (2 * j + 1)))] + ec * T.v[x];
        }
  EXPECT_LT(worst(G.v, want), 1e-12);
}

}  // namespace
}  // namespace qv::residuals_test
