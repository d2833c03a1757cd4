// The unrestricted doubles residuals inside a process group (ctest runs 1,
// 2 and 3 processes) against a dense spin-orbital residual written here from
// the textbook CCD equations (Crawford and Schaefer, Rev. Comp. Chem. 14, 33
// (2000), eq. 153 with t1 = 0), on spin blocks transformed with two
// different orbital sets from AO integrals with only the eight-fold
// symmetry, at amplitudes without structure; one case with more alpha than
// beta electrons and one with more beta than alpha:
// - CID: G = <ab||ij> + D t + the terms linear in t;
// - CCD: G = the full spin-orbital residual + Ec t, Ec = 1/4 sum <ij||ab> t;
// - CISD: the singles f_ai + D t_ai + the terms of H on t1 and t2, the
//   doubles those of CID plus the terms of t1 (with the disconnected
//   P(ij) P(ab) t_ai f_bj of the CI matrix);
// - CCD multipliers: G = A^T z + Ec z, A the Jacobian of the spin-orbital
//   residual over the independent amplitudes (by central differences, exact
//   for a quadratic), at multipliers z without structure;
// - CCSD multipliers: (G1, G) = A^T (z1, z) + Ec (z1, z), A the Jacobian of
//   the CCSD residual less Ec t over t1 and the stored doubles, by central
//   differences of u_HT_ccsd (itself checked at the solution above);
// - CCD and CCSD multipliers of the iterations: the Lagrangian stationary
//   at the converged amplitudes (the multiplier cases element by element on
//   one process, along one direction that moves every element on several);
// - the CID, CISD, CCD and CCSD densities: differences of the energy in
//   the orbital energies, the vo Fock elements and a factor on each
//   integral block; the diagonal modes against the full blocks' diagonals;
// - triples: the doubles and singles parts of the alpha-first and
//   beta-first calls against the spin-orbital sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cc_reference.hpp"
#include "correlation/sd/densities/unrestricted_densities.hpp"
#include "correlation/sd/methods/unrestricted_methods.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/spin_records.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/residuals.hpp"
#include "correlation/sd/triples/triples.hpp"
#include "kernel_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv::unrestricted_residuals_test {
namespace {

// A "ci." record of the singles-and-doubles methods from its letters and spin
// suffix: ("Rvvoo", "ab") is "ci.Rvvooab" (the tests' own tables name blocks by letters).
inline sd_rec::SdName ci_name(const char* letters, const char* spin = "") {
  return sd_rec::spin_name((std::string("ci.") + letters).c_str(), spin);
}


using test::Dense;

constexpr int n = 5;  // orbitals of either spin

double ao(int p, int q, int r, int s) {
  auto pair = [](int x, int y) { return x >= y ? x * (x + 1) / 2 + y : y * (y + 1) / 2 + x; };
  int a = pair(p, q), b = pair(r, s);
  if (a < b) std::swap(a, b);
  const int key = a * (a + 1) / 2 + b;
  return 0.07 * std::sin(1.3 * key + 0.2) + (a == b ? 0.04 : 0.0);
}
double coef(int spin, int mu, int p) { return (mu == p ? 1.0 : 0.0) + 0.15 * std::cos(0.7 * mu + 1.9 * p + spin); }

struct Case {
  int No[2];
  int Nv[2];
};

// Spin orbitals: occupied alpha 0..Noa-1 then beta; virtual likewise.
struct System {
  int No[2], Nv[2], o, v;
  std::vector<double> mo[2][2];  // (pq|rs), p q of the first spin, r s of the second
  std::vector<double> t, z;      // t[A + v (B + v (I + o J))], multipliers z alike
  std::vector<double> t1, z1;    // t1[A + v I], zero between spins; multipliers z1 alike
  explicit System(const Case& c) : No{c.No[0], c.No[1]}, Nv{c.Nv[0], c.Nv[1]} {
    o = No[0] + No[1];
    v = Nv[0] + Nv[1];
    // One index at a time, from tables of the AO integrals and orbitals.
    std::vector<double> g(n * n * n * n), C[2];
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int c2 = 0; c2 < n; ++c2)
          for (int d = 0; d < n; ++d) g[a + n * (b + n * (c2 + n * d))] = ao(a, b, c2, d);
    for (int spin = 0; spin < 2; ++spin)
      for (int mu = 0; mu < n; ++mu)
        for (int p = 0; p < n; ++p) C[spin].push_back(coef(spin, mu, p));
    // A pass turns the slowest index mu into the fastest p,
    // y[p + n k] = sum_mu C[mu, p] x[k + n^3 mu]: d, c, b, a in turn.
    auto pass = [](const std::vector<double>& x, const std::vector<double>& C) {
      std::vector<double> y(x.size(), 0.0);
      const int rest = n * n * n;
      for (int p = 0; p < n; ++p)
        for (int k = 0; k < rest; ++k)
          for (int mu = 0; mu < n; ++mu) y[p + n * k] += C[mu * n + p] * x[k + rest * mu];
      return y;
    };
    for (int s1 = 0; s1 < 2; ++s1)
      for (int s2 = 0; s2 < 2; ++s2) mo[s1][s2] = pass(pass(pass(pass(g, C[s2]), C[s2]), C[s1]), C[s1]);
    // Amplitudes: the spin blocks without structure, antisymmetric as a whole.
    t = amplitudes(0.0);
    z = amplitudes(0.45);  // a tag of 0.8 would make the same-spin blocks vanish
    t1.assign(v * o, 0.0);
    for (int A = 0; A < v; ++A)
      for (int I = 0; I < o; ++I)
        if (vspin(A) == ospin(I)) t1[A + v * I] = 0.12 * std::cos(1.1 * A + 0.7 * I + 0.3 * vspin(A));
    z1.assign(v * o, 0.0);
    for (int A = 0; A < v; ++A)
      for (int I = 0; I < o; ++I)
        if (vspin(A) == ospin(I)) z1[A + v * I] = 0.2 * std::sin(0.4 * A + 1.3 * I + 0.8 * vspin(A) + 0.5);
  }
  std::vector<double> amplitudes(double tag) const {
    std::vector<double> t(v * v * o * o, 0.0);
    auto raw = [tag](int s, int a, int b, int i, int j) {
      return 0.1 * std::sin(0.9 * a + 1.7 * b + 2.3 * i + 0.6 * j + s + tag * (1.0 + a + 3 * j));
    };
    for (int A = 0; A < v; ++A)
      for (int B = 0; B < v; ++B)
        for (int I = 0; I < o; ++I)
          for (int J = 0; J < o; ++J) {
            const int sa = vspin(A), sb = vspin(B), si = ospin(I), sj = ospin(J);
            const int a = vmo(A) - No[sa], b = vmo(B) - No[sb], i = omo(I), j = omo(J);
            double x = 0.0;
            if (sa == sb && si == sb && sj == sb)
              x = raw(sa, a, b, i, j) - raw(sa, b, a, i, j) - raw(sa, a, b, j, i) + raw(sa, b, a, j, i);
            else if (sa == 0 && sb == 1 && si == 0 && sj == 1)
              x = raw(2, a, b, i, j);
            else if (sa == 0 && sb == 1 && si == 1 && sj == 0)
              x = -raw(2, a, b, j, i);
            else if (sa == 1 && sb == 0 && si == 0 && sj == 1)
              x = -raw(2, b, a, i, j);
            else if (sa == 1 && sb == 0 && si == 1 && sj == 0)
              x = raw(2, b, a, j, i);
            t[A + v * (B + v * (I + o * J))] = x;
          }
    return t;
  }
  int ospin(int I) const { return I < No[0] ? 0 : 1; }
  int vspin(int A) const { return A < Nv[0] ? 0 : 1; }
  int omo(int I) const { return I < No[0] ? I : I - No[0]; }
  int vmo(int A) const { return (A < Nv[0] ? A : A - Nv[0]) + No[vspin(A)]; }
  // General spin-orbital P: 0..o-1 occupied, o.. virtual.
  int sp(int P) const { return P < o ? ospin(P) : vspin(P - o); }
  int m(int P) const { return P < o ? omo(P) : vmo(P - o); }
  double chem(int s1, int p, int q, int s2, int r, int s) const { return mo[s1][s2][p + n * (q + n * (r + n * s))]; }
  double phys(int P, int Q, int R, int S) const {
    if (sp(P) != sp(R) || sp(Q) != sp(S)) return 0.0;
    return chem(sp(P), m(P), m(R), sp(Q), m(Q), m(S));
  }
  double anti(int P, int Q, int R, int S) const { return phys(P, Q, R, S) - phys(P, Q, S, R); }
  double eps(int P) const {
    return P < o ? -1.2 - 0.3 * omo(P) - 0.07 * ospin(P) : 0.5 + 0.4 * (m(P) - No[sp(P)]) + 0.11 * sp(P);
  }
  double T(int A, int B, int I, int J) const { return t[A + v * (B + v * (I + o * J))]; }
  double T1(int A, int I) const { return t1[A + v * I]; }
  // The occupied-virtual Fock element f_AI (spin-conserving).
  double f(int A, int I) const { return vspin(A) == ospin(I) ? 0.03 * std::sin(0.8 * A + 1.9 * I + 0.5) : 0.0; }

  // The CISD residual: singles R1[A + v I], doubles R2.
  void cisd(std::vector<double>& R1, std::vector<double>& R2) const {
    R2 = residual(false);
    const int oo = o;
    auto V = [oo](int A) { return oo + A; };
    for (int A = 0; A < v; ++A)
      for (int B = 0; B < v; ++B)
        for (int I = 0; I < o; ++I)
          for (int J = 0; J < o; ++J) {
            if (!allowed(A, B, I, J)) continue;
            double x = T1(A, I) * f(B, J) - T1(A, J) * f(B, I) - T1(B, I) * f(A, J) + T1(B, J) * f(A, I);
            for (int E = 0; E < v; ++E)
              x += T1(E, I) * anti(V(A), V(B), V(E), J) - T1(E, J) * anti(V(A), V(B), V(E), I);
            for (int M = 0; M < o; ++M) x -= T1(A, M) * anti(M, V(B), I, J) - T1(B, M) * anti(M, V(A), I, J);
            R2[at(A, B, I, J)] += x;
          }
    R1.assign(v * o, 0.0);
    for (int A = 0; A < v; ++A)
      for (int I = 0; I < o; ++I) {
        if (vspin(A) != ospin(I)) continue;
        double x = f(A, I) + (eps(V(A)) - eps(I)) * T1(A, I);
        for (int M = 0; M < o; ++M)
          for (int E = 0; E < v; ++E) {
            x += f(E, M) * T(A, E, I, M) - T1(E, M) * anti(M, V(A), I, V(E));
            for (int F = 0; F < v; ++F) x -= 0.5 * T(E, F, I, M) * anti(M, V(A), V(E), V(F));
            for (int N = 0; N < o; ++N) x -= 0.5 * T(A, E, M, N) * anti(N, M, V(E), I);
          }
        R1[A + v * I] = x;
      }
  }
  int64_t at(int A, int B, int I, int J) const { return A + v * (B + v * (I + int64_t{o} * J)); }
  bool allowed(int A, int B, int I, int J) const { return vspin(A) + vspin(B) == ospin(I) + ospin(J); }

  // A^T z over the independent amplitudes t_ABIJ (A < B, I < J), spread
  // over the whole antisymmetric tensor.
  std::vector<double> transposed_jacobian() const {
    std::vector<double> out(t.size(), 0.0);
    const double h = 0.5;
    for (int A = 0; A < v; ++A)
      for (int B = A + 1; B < v; ++B)
        for (int I = 0; I < o; ++I)
          for (int J = I + 1; J < o; ++J) {
            if (!allowed(A, B, I, J)) continue;
            double phi[2];
            for (int side = 0; side < 2; ++side) {
              System s = *this;
              const double d = side == 0 ? h : -h;
              s.t[at(A, B, I, J)] += d;
              s.t[at(B, A, J, I)] += d;
              s.t[at(B, A, I, J)] -= d;
              s.t[at(A, B, J, I)] -= d;
              const std::vector<double> R = s.residual(true);
              phi[side] = 0.0;
              for (size_t x = 0; x < R.size(); ++x) phi[side] += z[x] * R[x];
            }
            // phi sums each independent element four times.
            const double g = (phi[0] - phi[1]) / (2.0 * h) / 4.0;
            out[at(A, B, I, J)] = g;
            out[at(B, A, J, I)] = g;
            out[at(B, A, I, J)] = -g;
            out[at(A, B, J, I)] = -g;
          }
    return out;
  }

  // The spin-orbital residual; quadratic terms only when ccd.
  std::vector<double> residual(bool ccd) const {
    std::vector<double> R(t.size(), 0.0);
    auto O = [](int I) { return I; };
    const int oo = o;
    auto V = [oo](int A) { return oo + A; };
    for (int A = 0; A < v; ++A)
      for (int B = 0; B < v; ++B)
        for (int I = 0; I < o; ++I)
          for (int J = 0; J < o; ++J) {
            if (!allowed(A, B, I, J)) continue;  // every term vanishes there
            double x = anti(V(A), V(B), O(I), O(J));
            x += (eps(V(A)) + eps(V(B)) - eps(O(I)) - eps(O(J))) * T(A, B, I, J);
            for (int C = 0; C < v; ++C)
              for (int D = 0; D < v; ++D) x += 0.5 * anti(V(A), V(B), V(C), V(D)) * T(C, D, I, J);
            for (int K = 0; K < o; ++K)
              for (int L = 0; L < o; ++L) x += 0.5 * anti(O(K), O(L), O(I), O(J)) * T(A, B, K, L);
            for (int K = 0; K < o; ++K)
              for (int C = 0; C < v; ++C) {
                x += anti(O(K), V(B), V(C), O(J)) * T(A, C, I, K) - anti(O(K), V(B), V(C), O(I)) * T(A, C, J, K) -
                     anti(O(K), V(A), V(C), O(J)) * T(B, C, I, K) + anti(O(K), V(A), V(C), O(I)) * T(B, C, J, K);
              }
            if (ccd)
              for (int K = 0; K < o; ++K)
                for (int L = 0; L < o; ++L)
                  for (int C = 0; C < v; ++C)
                    for (int D = 0; D < v; ++D) {
                      const double w = anti(O(K), O(L), V(C), V(D));
                      if (w == 0.0) continue;
                      x += 0.25 * w * T(C, D, I, J) * T(A, B, K, L);
                      x += w * (T(A, C, I, K) * T(B, D, J, L) - T(A, C, J, K) * T(B, D, I, L));
                      x -= 0.5 * w * (T(D, C, I, K) * T(A, B, L, J) - T(D, C, J, K) * T(A, B, L, I));
                      x -= 0.5 * w * (T(A, C, L, K) * T(D, B, I, J) - T(B, C, L, K) * T(D, A, I, J));
                    }
            R[A + v * (B + v * (I + o * J))] = x;
          }
    return R;
  }
  double energy() const {
    double e = 0.0;
    for (int A = 0; A < v; ++A)
      for (int B = 0; B < v; ++B)
        for (int I = 0; I < o; ++I)
          for (int J = 0; J < o; ++J) e += 0.25 * anti(I, J, o + A, o + B) * T(A, B, I, J);
    return e;
  }
  // Spin orbital of occupied (virtual) orbital x of spin s.
  int Os(int s, int x) const { return s == 0 ? x : No[0] + x; }
  int Vs(int s, int x) const { return s == 0 ? x : Nv[0] + x; }
};

// The spin-orbital CCSD residuals R1 = rhs1 - D1 t1, R2 = rhs2 - D2 t2
// over the system's integrals (cc_reference.hpp).
void cc_residual(const System& S, const std::vector<double>& t1, const std::vector<double>& t2, std::vector<double>& R1,
                 std::vector<double>& R2) {
  struct Amplitudes {
    const System& S;
    const std::vector<double>& t1;
    const std::vector<double>& t2;
    double T1(int A, int I) const { return t1[A + S.v * I]; }
    double T2(int A, int B, int I, int J) const { return t2[S.at(A, B, I, J)]; }
  } t{S, t1, t2};
  auto anti = [&S](int P, int Q, int R, int U) { return S.anti(P, Q, R, U); };
  auto fock = [&S](int P, int Q) {
    if ((P < S.o) == (Q < S.o)) return P == Q ? S.eps(P) : 0.0;
    return P < S.o ? S.f(Q - S.o, P) : S.f(P - S.o, Q);
  };
  test::spin_orbital_cc_residual(S.o, S.v, t, fock, anti, true, R1, R2);
}

// Plain iterations t += R / D to the spin-orbital CCSD solution; leaves
// the program's amplitudes in S: t1, and tau = t2 + t1 t1 - t1 t1 as doubles.
void solve_ccsd(System& S) {
  std::vector<double> t1(S.v * S.o, 0.0), t2(S.t.size(), 0.0), R1, R2;
  for (int it = 0; it < 200; ++it) {
    cc_residual(S, t1, t2, R1, R2);
    double worst = 0.0;
    for (int A = 0; A < S.v; ++A)
      for (int I = 0; I < S.o; ++I) {
        const double d = S.eps(I) - S.eps(S.o + A);
        if (S.vspin(A) == S.ospin(I)) t1[A + S.v * I] += R1[A + S.v * I] / d;
        worst = std::max(worst, std::abs(R1[A + S.v * I]));
        for (int B = 0; B < S.v; ++B)
          for (int J = 0; J < S.o; ++J) {
            if (!S.allowed(A, B, I, J)) continue;
            const double x = R2[S.at(A, B, I, J)];
            t2[S.at(A, B, I, J)] += x / (d + S.eps(J) - S.eps(S.o + B));
            worst = std::max(worst, std::abs(x));
          }
      }
    if (worst < 1e-15) break;
  }
  S.t1 = t1;
  for (int A = 0; A < S.v; ++A)
    for (int B = 0; B < S.v; ++B)
      for (int I = 0; I < S.o; ++I)
        for (int J = 0; J < S.o; ++J)
          S.t[S.at(A, B, I, J)] =
              t2[S.at(A, B, I, J)] + t1[A + S.v * I] * t1[B + S.v * J] - t1[B + S.v * I] * t1[A + S.v * J];
}

// Largest difference of the singles blocks G1 from the spin-orbital R1.
double worst_singles(const System& S, const UsdRecords& r, const std::vector<double>& R1) {
  double w = 0.0;
  for (int s = 0; s < 2; ++s) {
    std::vector<double> g(S.Nv[s] * S.No[s], 0.0);
    if (master) disk_read(s == 0 ? r.G1a : r.G1b, 0, g.data(), 8 * static_cast<int64_t>(g.size()));
    for (int i = 0; i < S.No[s]; ++i)
      for (int a = 0; a < S.Nv[s]; ++a)
        w = std::max(w, std::abs(g[a + S.Nv[s] * i] - R1[S.Vs(s, a) + S.v * S.Os(s, i)]));
  }
  return w;
}

template <class F>
Dense block(int64_t d0, int64_t d1, int64_t d2, int64_t d3, F f) {
  Dense x{{d0, d1, d2, d3}, std::vector<double>(d0 * d1 * d2 * d3)};
  for (int p = 0; p < d0; ++p)
    for (int q = 0; q < d1; ++q)
      for (int s = 0; s < d2; ++s)
        for (int u = 0; u < d3; ++u) x.at(p, q, s, u) = f(p, q, s, u);
  return x;
}

void put_master(const char* name, const std::vector<double>& v) {
  rsd_alloc(name, 1, static_cast<int>(v.size()), 0, 0, 1);
  if (master && !v.empty()) disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
}

// Records of the system as the transformation leaves them, amplitudes from t;
// without work the residual, intermediate and scratch records are left to
// the methods (all but the exchanged copies).
UsdRecords records(const System& S, bool work = true) {
  static const sd_rec::SdName names[] = {
      ci_name("eo", "a"),       ci_name("eo", "b"),       ci_name("ev", "a"),       ci_name("ev", "b"),
      ci_name("Roooo", "aa"),   ci_name("Roooo", "bb"),   ci_name("Roooo", "ab"),   ci_name("Rvvoo", "aa"),
      ci_name("Rvvoo", "bb"),   ci_name("Rvvoo", "ab"),   ci_name("Rvovo", "aa"),   ci_name("Rvovo", "bb"),
      ci_name("Rvovo", "ba"),   ci_name("Rvovo", "ab"),   ci_name("Rvvvv", "aa"),   ci_name("Rvvvv", "bb"),
      ci_name("Rvvvv", "ab"),   ci_name("Tvvoo", "aa"),   ci_name("Tvvoo", "bb"),   ci_name("Tvvoo", "ab"),
      ci_name("Tvvoo", "ba"),   ci_name("Gvvoo", "aa"),   ci_name("Gvvoo", "bb"),   ci_name("Gvvoo", "ab"),
      ci_name("Qoooo", "aa"),   ci_name("Qoooo", "bb"),   ci_name("Qoooo", "ab"),   ci_name("Qvovo", "aaaa"),
      ci_name("Qvovo", "bbbb"), ci_name("Qvovo", "aabb"), ci_name("Qvovo", "bbaa"), ci_name("Qvovo", "abab"),
      ci_name("Qvovo", "baba"), ci_name("Qoo", "a"),      ci_name("Qoo", "b"),      ci_name("Qvv", "a"),
      ci_name("Qvv", "b"),      ci_name("Rvvoo", "ba"),   ci_name("Zvvoo", "aa"),   ci_name("Zvvoo", "bb"),
      ci_name("Zvvoo", "ab"),   ci_name("Zvvoo", "ba"),   ci_name("Fvo", "a"),      ci_name("Fvo", "b"),
      ci_name("Rvooo", "aa"),   ci_name("Rvooo", "bb"),   ci_name("Rvooo", "ab"),   ci_name("Rvooo", "ba"),
      ci_name("Rvvvo", "aa"),   ci_name("Rvvvo", "bb"),   ci_name("Rvvvo", "ab"),   ci_name("Rvvvo", "ba"),
      ci_name("Tvo", "a"),      ci_name("Tvo", "b"),      ci_name("Gvo", "a"),      ci_name("Gvo", "b"),
      ci_name("Avvoo", "aa"),   ci_name("Avvoo", "bb"),   ci_name("Avvoo", "ab"),   ci_name("Avvoo", "ba"),
      ci_name("Qvooo", "aa"),   ci_name("Qvooo", "bb"),   ci_name("Qvooo", "ab"),   ci_name("Qvooo", "ba"),
      ci_name("Qvo", "a"),      ci_name("Qvo", "b"),      ci_name("Zvo", "a"),      ci_name("Zvo", "b"),
      ci_name("Uvvoo", "aa"),   ci_name("Uvvoo", "bb"),   ci_name("Uvvoo", "ab")};
  const UsdRecords r{names[0],  names[1],  names[2],  names[3],  names[4],  names[5],  names[6],  names[7],  names[8],
                     names[9],  names[37], names[10], names[11], names[12], names[13], names[14], names[15], names[16],
                     names[17], names[18], names[19], names[20], names[38], names[39], names[40], names[41], names[21],
                     names[22], names[23], names[24], names[25], names[26], names[27], names[28], names[29], names[30],
                     names[31], names[32], names[33], names[34], names[35], names[36], names[42], names[43], names[44],
                     names[45], names[46], names[47], names[48], names[49], names[50], names[51], names[52], names[53],
                     names[54], names[55], names[56], names[57], names[58], names[59], names[60], names[61], names[62],
                     names[63], names[64], names[65], names[66], names[67], names[68], names[69], names[70]};
  const int oa = S.No[0], ob = S.No[1], va = S.Nv[0], vb = S.Nv[1], o = S.o;
  std::vector<double> e;
  for (int s = 0; s < 2; ++s) {
    e.clear();
    for (int i = 0; i < S.No[s]; ++i) e.push_back(S.eps(S.Os(s, i)));
    put_master(s == 0 ? r.eoa : r.eob, e);
  }
  for (int s = 0; s < 2; ++s) {
    e.clear();
    for (int a = 0; a < S.Nv[s]; ++a) e.push_back(S.eps(o + S.Vs(s, a)));
    put_master(s == 0 ? r.eva : r.evb, e);
  }
  auto O = [&S](int s, int i) { return S.Os(s, i); };
  auto V = [&S, o](int s, int a) { return o + S.Vs(s, a); };
  const char* W[3] = {r.Waa, r.Wbb, r.Wab};
  const char* K[3] = {r.Kaa, r.Kbb, r.Kab};
  const char* Vv[3] = {r.Vaa, r.Vbb, r.Vab};
  const char* T[3] = {r.Taa, r.Tbb, r.Tab};
  const char* Z[3] = {r.Zaa, r.Zbb, r.Zab};
  const int no[3][2] = {{oa, oa}, {ob, ob}, {oa, ob}}, nv[3][2] = {{va, va}, {vb, vb}, {va, vb}};
  const int s1[3] = {0, 1, 0}, s2[3] = {0, 1, 1};
  for (int x = 0; x < 3; ++x) {
    const int p = s1[x], q = s2[x];
    test::put(W[x], block(no[x][0], no[x][1], no[x][0], no[x][1],
                          [&](int i, int j, int k, int l) { return S.anti(O(p, i), O(q, j), O(p, k), O(q, l)); }));
    test::put(K[x], block(nv[x][0], nv[x][1], no[x][0], no[x][1],
                          [&](int a, int b, int i, int j) { return S.anti(V(p, a), V(q, b), O(p, i), O(q, j)); }));
    test::put(Vv[x], block(nv[x][0], nv[x][1], nv[x][0], nv[x][1],
                           [&](int a, int b, int c, int d) { return S.anti(V(p, a), V(q, b), V(p, c), V(q, d)); }));
    test::put(T[x], block(nv[x][0], nv[x][1], no[x][0], no[x][1],
                          [&](int a, int b, int i, int j) { return S.T(S.Vs(p, a), S.Vs(q, b), O(p, i), O(q, j)); }));
    test::put(Z[x], block(nv[x][0], nv[x][1], no[x][0], no[x][1], [&](int a, int b, int i, int j) {
                return S.z[S.at(S.Vs(p, a), S.Vs(q, b), O(p, i), O(q, j))];
              }));
  }
  // vovo: same spin <ai||bj>; mixed (ab|ij) with a b of one spin, i j of the other.
  for (int s = 0; s < 2; ++s)
    test::put(s == 0 ? r.Jaa : r.Jbb, block(S.Nv[s], S.Nv[s], S.No[s], S.No[s], [&](int a, int b, int i, int j) {
                return S.anti(V(s, a), O(s, i), V(s, b), O(s, j));
              }));
  test::put(r.Jab, block(va, va, ob, ob,
                         [&](int a, int b, int i, int j) { return S.phys(V(0, a), O(1, i), V(0, b), O(1, j)); }));
  test::put(r.Jba, block(vb, vb, oa, oa,
                         [&](int a, int b, int i, int j) { return S.phys(V(1, a), O(0, i), V(1, b), O(0, j)); }));
  // Singles: vooo [a, i, j, k] <ai||jk> (mixed: a, j of the first spin),
  // vvvo [a, b, c, i] <ab||ci> (mixed: a, c of the first spin).
  const char* X[4] = {r.Xaa, r.Xbb, r.Xab, r.Xba};
  const char* Y[4] = {r.Yaa, r.Ybb, r.Yab, r.Yba};
  const int first[4] = {0, 1, 0, 1}, second[4] = {0, 1, 1, 0};
  for (int x = 0; x < 4; ++x) {
    const int p = first[x], q = second[x];
    test::put(X[x], block(S.Nv[p], S.No[q], S.No[p], S.No[q],
                          [&](int a, int i, int j, int k) { return S.anti(V(p, a), O(q, i), O(p, j), O(q, k)); }));
    test::put(Y[x], block(S.Nv[p], S.Nv[q], S.Nv[p], S.No[q],
                          [&](int a, int b, int c, int i) { return S.anti(V(p, a), V(q, b), V(p, c), O(q, i)); }));
  }
  for (int s = 0; s < 2; ++s) {
    std::vector<double> f1, t1, z1;
    for (int i = 0; i < S.No[s]; ++i)
      for (int a = 0; a < S.Nv[s]; ++a) {
        f1.push_back(S.f(S.Vs(s, a), O(s, i)));
        t1.push_back(S.T1(S.Vs(s, a), O(s, i)));
        z1.push_back(S.z1[S.Vs(s, a) + S.v * O(s, i)]);
      }
    put_master(s == 0 ? r.Fva : r.Fvb, f1);
    put_master(s == 0 ? r.T1a : r.T1b, t1);
    put_master(s == 0 ? r.Z1a : r.Z1b, z1);
  }
  rsd_alloc(r.Tba, vb, va, ob, oa, 1);
  rsd_alloc(r.Zba, vb, va, ob, oa, 1);
  rsd_alloc(r.Kba, vb, va, ob, oa, 1);
  if (!work) return r;
  for (int s = 0; s < 2; ++s) rsd_alloc(s == 0 ? r.G1a : r.G1b, S.Nv[s], S.No[s], 0, 0, 1);
  rsd_alloc(r.Uaa, va, va, oa, oa, 1);
  rsd_alloc(r.Ubb, vb, vb, ob, ob, 1);
  rsd_alloc(r.Uab, va, vb, oa, ob, 1);
  rsd_alloc(r.Aaa, va, va, oa, oa, 1);
  rsd_alloc(r.Abb, vb, vb, ob, ob, 1);
  rsd_alloc(r.Aab, va, vb, oa, ob, 1);
  rsd_alloc(r.Aba, vb, va, ob, oa, 1);
  rsd_alloc(r.Q3aa, va, oa, oa, oa, 1);
  rsd_alloc(r.Q3bb, vb, ob, ob, ob, 1);
  rsd_alloc(r.Q3ab, va, ob, oa, ob, 1);
  rsd_alloc(r.Q3ba, vb, oa, ob, oa, 1);
  rsd_alloc(r.Q1a, va, oa, 0, 0, 1);
  rsd_alloc(r.Q1b, vb, ob, 0, 0, 1);
  rsd_alloc(r.Gaa, va, va, oa, oa, 1);
  rsd_alloc(r.Gbb, vb, vb, ob, ob, 1);
  rsd_alloc(r.Gab, va, vb, oa, ob, 1);
  rsd_alloc(r.Q4aa, oa, oa, oa, oa, 1);
  rsd_alloc(r.Q4bb, ob, ob, ob, ob, 1);
  rsd_alloc(r.Q4ab, oa, ob, oa, ob, 1);
  rsd_alloc(r.Q2aaaa, va, va, oa, oa, 1);
  rsd_alloc(r.Q2bbbb, vb, vb, ob, ob, 1);
  rsd_alloc(r.Q2aabb, va, vb, oa, ob, 1);
  rsd_alloc(r.Q2bbaa, vb, va, ob, oa, 1);
  rsd_alloc(r.Q2abab, va, va, ob, ob, 1);
  rsd_alloc(r.Q2baba, vb, vb, oa, oa, 1);
  rsd_alloc(r.Qoa, oa, oa, 0, 0, 1);
  rsd_alloc(r.Qob, ob, ob, 0, 0, 1);
  rsd_alloc(r.Qva, va, va, 0, 0, 1);
  rsd_alloc(r.Qvb, vb, vb, 0, 0, 1);
  return r;
}

// The energy sum_AI f_AI t1_AI + 1/4 sum <IJ||AB> tau_ABIJ.
double cc_energy(const System& S, const std::vector<double>& t1, const std::vector<double>& tau) {
  double e = 0.0;
  for (int A = 0; A < S.v; ++A)
    for (int I = 0; I < S.o; ++I) e += S.f(A, I) * t1[A + S.v * I];
  for (int A = 0; A < S.v; ++A)
    for (int B = 0; B < S.v; ++B)
      for (int I = 0; I < S.o; ++I)
        for (int J = 0; J < S.o; ++J) e += 0.25 * S.anti(I, J, S.o + A, S.o + B) * tau[S.at(A, B, I, J)];
  return e;
}

// <z1|G1 - Ec t1> + 1/4 <z|G2 - Ec tau> of u_HT_ccsd at singles t1 and
// doubles tau (spin-orbital arrays, written into the amplitude records), on
// every process.
double ccsd_projection(const System& S, const UsdRecords& r, const std::vector<double>& t1,
                       const std::vector<double>& tau) {
  const int o = S.o, v = S.v;
  const char* T[3] = {r.Taa, r.Tbb, r.Tab};
  const char* G[3] = {r.Gaa, r.Gbb, r.Gab};
  const int s1[3] = {0, 1, 0}, s2[3] = {0, 1, 1};
  auto X = [&S, o, v](int p, int a, int q, int b, int i, int j) {
    return S.Vs(p, a) + v * (S.Vs(q, b) + v * (S.Os(p, i) + int64_t{o} * S.Os(q, j)));
  };
  for (int x = 0; x < 3; ++x) {
    const int p = s1[x], q = s2[x];
    test::overwrite(T[x], block(S.Nv[p], S.Nv[q], S.No[p], S.No[q],
                                [&](int a, int b, int i, int j) { return tau[X(p, a, q, b, i, j)]; }));
  }
  for (int s = 0; s < 2; ++s) {
    std::vector<double> u;
    for (int i = 0; i < S.No[s]; ++i)
      for (int a = 0; a < S.Nv[s]; ++a) u.push_back(t1[S.Vs(s, a) + v * S.Os(s, i)]);
    if (master) disk_write(s == 0 ? r.T1a : r.T1b, 0, u.data(), 8 * static_cast<int64_t>(u.size()));
  }
  u_HT_ccsd(r, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 1);
  const double ec = cc_energy(S, t1, tau);
  double y = 0.0;
  for (int x = 0; x < 3; ++x) {
    const int p = s1[x], q = s2[x];
    const Dense g = test::gather(G[x], S.Nv[p], S.Nv[q], S.No[p], S.No[q]);
    const double w = x == 2 ? 1.0 : 0.25;  // the mixed block stands for four
    for (int a = 0; a < S.Nv[p]; ++a)
      for (int b = 0; b < S.Nv[q]; ++b)
        for (int i = 0; i < S.No[p]; ++i)
          for (int j = 0; j < S.No[q]; ++j) {
            const int64_t k = X(p, a, q, b, i, j);
            y += w * S.z[k] * (g.at(a, b, i, j) - ec * tau[k]);
          }
  }
  for (int s = 0; s < 2; ++s) {
    std::vector<double> g(S.Nv[s] * S.No[s], 0.0);
    if (master) disk_read(s == 0 ? r.G1a : r.G1b, 0, g.data(), 8 * static_cast<int64_t>(g.size()));
    mpi_message(g.data(), static_cast<int64_t>(g.size()), kMsgDouble, 0, 'b');
    for (int i = 0; i < S.No[s]; ++i)
      for (int a = 0; a < S.Nv[s]; ++a) {
        const int64_t k = S.Vs(s, a) + v * S.Os(s, i);
        y += S.z1[k] * (g[a + S.Nv[s] * i] - ec * t1[k]);
      }
  }
  return y;
}

// Each independent singles element x = A + v I (same spin), and each
// independent doubles element (A < B, I < J, allowed) with its four places
// in the antisymmetric tensor: p = ABIJ, q = BAJI (sign +), u = BAIJ, w = ABJI
// (sign -).
template <class Singles, class Doubles>
void for_each_independent(const System& S, Singles singles, Doubles doubles) {
  for (int A = 0; A < S.v; ++A)
    for (int I = 0; I < S.o; ++I)
      if (S.vspin(A) == S.ospin(I)) singles(int64_t{A} + S.v * I);
  for (int A = 0; A < S.v; ++A)
    for (int B = A + 1; B < S.v; ++B)
      for (int I = 0; I < S.o; ++I)
        for (int J = I + 1; J < S.o; ++J)
          if (S.allowed(A, B, I, J)) doubles(S.at(A, B, I, J), S.at(B, A, J, I), S.at(B, A, I, J), S.at(A, B, J, I));
}

// d/dh at 0 of ccsd_projection at (t1, tau) + h shift, by central differences
// at steps h and h/2 combined (exact for the quartic residual).
template <class Shift>
double projection_derivative(const System& S, const UsdRecords& r, Shift shift) {
  double d[2];
  for (int k = 0; k < 2; ++k) {
    const double h = k == 0 ? 0.2 : 0.1;
    std::vector<double> t1 = S.t1, tau = S.t;
    shift(t1, tau, h);
    const double p = ccsd_projection(S, r, t1, tau);
    t1 = S.t1;
    tau = S.t;
    shift(t1, tau, -h);
    d[k] = (p - ccsd_projection(S, r, t1, tau)) / (2.0 * h);
  }
  return (4.0 * d[1] - d[0]) / 3.0;
}

// z^T A + Ec z over the independent singles and doubles (t1_AI; tau_ABIJ
// with A < B, I < J, spread over the antisymmetric tensor), A the Jacobian
// of the residual less Ec t by the differences of projection_derivative.
void ccsd_transposed_jacobian(const System& S, const UsdRecords& r, std::vector<double>& W1, std::vector<double>& W2) {
  W1.assign(S.t1.size(), 0.0);
  W2.assign(S.t.size(), 0.0);
  for_each_independent(
      S,
      [&](int64_t x) {
        W1[x] = projection_derivative(S, r, [x](std::vector<double>& t1, std::vector<double>&, double h) { t1[x] += h; });
      },
      [&](int64_t p, int64_t q, int64_t u, int64_t w) {
        const double g = projection_derivative(S, r, [&](std::vector<double>&, std::vector<double>& tau, double h) {
          tau[p] += h;
          tau[q] += h;
          tau[u] -= h;
          tau[w] -= h;
        });
        W2[p] = g;
        W2[q] = g;
        W2[u] = -g;
        W2[w] = -g;
      });
  const double ec = cc_energy(S, S.t1, S.t);
  for (size_t x = 0; x < W1.size(); ++x) W1[x] += ec * S.z1[x];
  for (size_t x = 0; x < W2.size(); ++x) W2[x] += ec * S.z[x];
}

// The weight 0.5 to 1.5 of element x in the direction that moves every
// independent singles and doubles element at once.
double multiplier_direction(int64_t x) { return 1.0 + 0.5 * std::cos(1.3 * static_cast<double>(x) + 0.4); }

// The same Jacobian along that one direction u: (z^T A) u, with
// <y, u> = sum_x u_x y1_x + sum_indep u_p y_p for spin-orbital y1, y.
double ccsd_transposed_jacobian_along(const System& S, const UsdRecords& r) {
  return projection_derivative(S, r, [&S](std::vector<double>& t1, std::vector<double>& tau, double h) {
    for_each_independent(
        S, [&](int64_t x) { t1[x] += h * multiplier_direction(x); },
        [&](int64_t p, int64_t q, int64_t u, int64_t w) {
          const double d = h * multiplier_direction(p);
          tau[p] += d;
          tau[q] += d;
          tau[u] -= d;
          tau[w] -= d;
        });
  });
}
double along_the_direction(const System& S, const std::vector<double>& y1, const std::vector<double>& y) {
  double sum = 0.0;
  for_each_independent(
      S, [&](int64_t x) { sum += multiplier_direction(x) * y1[x]; },
      [&](int64_t p, int64_t, int64_t, int64_t) { sum += multiplier_direction(p) * y[p]; });
  return sum;
}

// The in-test CCD Jacobian (System::transposed_jacobian) along the same
// direction: (A^T z) . u over the independent doubles, exact for the
// quadratic residual.
double ccd_transposed_jacobian_along(const System& S) {
  const double h = 0.5;
  double phi[2];
  for (int side = 0; side < 2; ++side) {
    System s = S;
    const double step = side == 0 ? h : -h;
    for_each_independent(
        S, [](int64_t) {},
        [&](int64_t p, int64_t q, int64_t u, int64_t w) {
          const double d = step * multiplier_direction(p);
          s.t[p] += d;
          s.t[q] += d;
          s.t[u] -= d;
          s.t[w] -= d;
        });
    const std::vector<double> R = s.residual(true);
    phi[side] = 0.0;
    for (size_t x = 0; x < R.size(); ++x) phi[side] += S.z[x] * R[x];
  }
  return (phi[0] - phi[1]) / (2.0 * h) / 4.0;  // phi sums each independent element four times
}

// Largest difference of the three G blocks from the spin-orbital R + c t.
double worst(const System& S, const UsdRecords& r, const std::vector<double>& R, double c) {
  const int o = S.o, v = S.v;
  const char* G[3] = {r.Gaa, r.Gbb, r.Gab};
  const int s1[3] = {0, 1, 0}, s2[3] = {0, 1, 1};
  double w = 0.0;
  for (int x = 0; x < 3; ++x) {
    const int p = s1[x], q = s2[x];
    const Dense g = test::gather(G[x], S.Nv[p], S.Nv[q], S.No[p], S.No[q]);
    for (int a = 0; a < S.Nv[p]; ++a)
      for (int b = 0; b < S.Nv[q]; ++b)
        for (int i = 0; i < S.No[p]; ++i)
          for (int j = 0; j < S.No[q]; ++j) {
            const int64_t X = S.Vs(p, a) + v * (S.Vs(q, b) + v * (S.Os(p, i) + int64_t{o} * S.Os(q, j)));
            const double d = std::abs(g.at(a, b, i, j) - R[X] - c * S.t[X]);
            w = std::isnan(d) ? d : std::max(w, d);
          }
  }
  return w;
}

// The spin-orbital doubles of the blocks aa, bb, ab, and singles of a, b.
std::vector<double> spin_orbital_doubles(const System& S, const char* aa, const char* bb, const char* ab) {
  std::vector<double> t(S.t.size(), 0.0);
  const char* names[3] = {aa, bb, ab};
  const int s1[3] = {0, 1, 0}, s2[3] = {0, 1, 1};
  for (int x = 0; x < 3; ++x) {
    const int p = s1[x], q = s2[x];
    const Dense g = test::gather(names[x], S.Nv[p], S.Nv[q], S.No[p], S.No[q]);
    for (int a = 0; a < S.Nv[p]; ++a)
      for (int b = 0; b < S.Nv[q]; ++b)
        for (int i = 0; i < S.No[p]; ++i)
          for (int j = 0; j < S.No[q]; ++j) {
            const int A = S.Vs(p, a), B = S.Vs(q, b), I = S.Os(p, i), J = S.Os(q, j);
            const double v = g.at(a, b, i, j);
            t[S.at(A, B, I, J)] = v;
            if (x == 2) {
              t[S.at(B, A, J, I)] = v;
              t[S.at(B, A, I, J)] = -v;
              t[S.at(A, B, J, I)] = -v;
            }
          }
  }
  return t;
}
std::vector<double> spin_orbital_singles(const System& S, const char* a, const char* b) {
  std::vector<double> t(S.t1.size(), 0.0);
  for (int s = 0; s < 2; ++s) {
    std::vector<double> g(S.Nv[s] * S.No[s], 0.0);
    if (master) disk_read(s == 0 ? a : b, 0, g.data(), 8 * static_cast<int64_t>(g.size()));
    mpi_message(g.data(), static_cast<int64_t>(g.size()), kMsgDouble, 0, 'b');
    for (int i = 0; i < S.No[s]; ++i)
      for (int x = 0; x < S.Nv[s]; ++x) t[S.Vs(s, x) + S.v * S.Os(s, i)] = g[x + S.Nv[s] * i];
  }
  return t;
}

class UnrestrictedResiduals : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

TEST_P(UnrestrictedResiduals, CidIsTheLinearSpinOrbitalResidual) {
  const System S(GetParam());
  const UsdRecords r = records(S);
  u_HT_cid(r, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 1);
  EXPECT_LT(worst(S, r, S.residual(false), 0.0), 1e-13);
}

TEST_P(UnrestrictedResiduals, CcdIsTheSpinOrbitalResidualPlusTheEnergyTerm) {
  const System S(GetParam());
  const UsdRecords r = records(S);
  u_HT_ccd(r, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 1);
  EXPECT_LT(worst(S, r, S.residual(true), S.energy()), 1e-13);
  // The exchanged copy of the mixed amplitudes: Tba(b, a, j, i) = Tab(a, b, i, j).
  const Dense ab = test::gather(r.Tab, S.Nv[0], S.Nv[1], S.No[0], S.No[1]);
  const Dense ba = test::gather(r.Tba, S.Nv[1], S.Nv[0], S.No[1], S.No[0]);
  double w = 0.0;
  for (int a = 0; a < S.Nv[0]; ++a)
    for (int b = 0; b < S.Nv[1]; ++b)
      for (int i = 0; i < S.No[0]; ++i)
        for (int j = 0; j < S.No[1]; ++j) w = std::max(w, std::abs(ab.at(a, b, i, j) - ba.at(b, a, j, i)));
  EXPECT_EQ(w, 0.0);
  // <Tab|Tab> and <Tab|Gab> by the plain product of the blocks.
  const Dense g = test::gather(r.Gab, S.Nv[0], S.Nv[1], S.No[0], S.No[1]);
  double want[2] = {0.0, 0.0}, got[2] = {0.0, 0.0};
  for (size_t x = 0; x < ab.v.size(); ++x) {
    want[0] += ab.v[x] * ab.v[x];
    want[1] += ab.v[x] * g.v[x];
  }
  usd_dot_vvoo(r.Tab, r.Tab, got, 0, 0, 1, S.No[0], S.No[1], S.Nv[0], S.Nv[1]);
  usd_dot_vvoo(r.Tab, r.Gab, got + 1, 0, 0, 1, S.No[0], S.No[1], S.Nv[0], S.Nv[1]);
  if (master) {
    EXPECT_NEAR(got[0], want[0], 1e-14);
    EXPECT_NEAR(got[1], want[1], 1e-14);
  }
}

TEST_P(UnrestrictedResiduals, CcdWithoutTheLadderLeavesOutExactlyTheLadder) {
  const System S(GetParam());
  const UsdRecords r = records(S);
  u_HT_ccd(r, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 0);
  std::vector<double> want = S.residual(true);
  const int o = S.o;
  for (int A = 0; A < S.v; ++A)
    for (int B = 0; B < S.v; ++B)
      for (int I = 0; I < S.o; ++I)
        for (int J = 0; J < S.o; ++J)
          for (int C = 0; C < S.v; ++C)
            for (int D = 0; D < S.v; ++D)
              want[S.at(A, B, I, J)] -= 0.5 * S.anti(o + A, o + B, o + C, o + D) * S.T(C, D, I, J);
  EXPECT_LT(worst(S, r, want, S.energy()), 1e-13);
}

TEST_P(UnrestrictedResiduals, CisdIsTheSpinOrbitalCiResidual) {
  const System S(GetParam());
  const UsdRecords r = records(S);
  u_HT_cisd(r, S.No[0], S.No[1], S.Nv[0], S.Nv[1]);
  std::vector<double> R1, R2;
  S.cisd(R1, R2);
  EXPECT_LT(worst(S, r, R2, 0.0), 1e-13);
  double w = 0.0;
  for (int s = 0; s < 2; ++s) {
    std::vector<double> g(S.Nv[s] * S.No[s], 0.0);
    if (master) disk_read(s == 0 ? r.G1a : r.G1b, 0, g.data(), 8 * static_cast<int64_t>(g.size()));
    for (int i = 0; i < S.No[s]; ++i)
      for (int a = 0; a < S.Nv[s]; ++a)
        w = std::max(w, std::abs(g[a + S.Nv[s] * i] - R1[S.Vs(s, a) + S.v * S.Os(s, i)]));
  }
  if (master) {
    EXPECT_LT(w, 1e-13);
  }
}

TEST_P(UnrestrictedResiduals, CcsdIsTheEnergyTimesTheAmplitudesAtTheSolution) {
  System S(GetParam());
  solve_ccsd(S);
  double ec = 0.0, big = 0.0;
  for (int A = 0; A < S.v; ++A)
    for (int I = 0; I < S.o; ++I) {
      ec += S.f(A, I) * S.T1(A, I);
      big = std::max(big, std::abs(S.T1(A, I)));
    }
  ASSERT_GT(big, 1e-3);  // the singles matter
  ec += S.energy();
  const UsdRecords r = records(S);
  u_HT_ccsd(r, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 1);
  EXPECT_LT(worst(S, r, std::vector<double>(S.t.size(), 0.0), ec), 1e-12);
  double w = 0.0;
  for (int s = 0; s < 2; ++s) {
    std::vector<double> g(S.Nv[s] * S.No[s], 0.0);
    if (master) disk_read(s == 0 ? r.G1a : r.G1b, 0, g.data(), 8 * static_cast<int64_t>(g.size()));
    for (int i = 0; i < S.No[s]; ++i)
      for (int a = 0; a < S.Nv[s]; ++a) {
        const int A = S.Vs(s, a), I = S.Os(s, i);
        w = std::max(w, std::abs(g[a + S.Nv[s] * i] - ec * S.T1(A, I)));
      }
  }
  if (master) {
    EXPECT_LT(w, 1e-12);
  }
}

TEST_P(UnrestrictedResiduals, CcdMultipliersAreTheTransposedJacobian) {
  const System S(GetParam());
  const UsdRecords r = records(S);
  // The caller's source: here nothing, so G holds the residual's own terms.
  usd_add_vvoo(r.Gaa, r.Gaa, nullptr, 0, 0, 0, 0.0, S.No[0], S.No[0], S.Nv[0], S.Nv[0]);
  usd_add_vvoo(r.Gbb, r.Gbb, nullptr, 0, 0, 0, 0.0, S.No[1], S.No[1], S.Nv[1], S.Nv[1]);
  usd_add_vvoo(r.Gab, r.Gab, nullptr, 0, 0, 0, 0.0, S.No[0], S.No[1], S.Nv[0], S.Nv[1]);
  u_TH_ccd(r, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 1);
  const double ec = S.energy();
  // Several processes: along one direction that moves every element (as in
  // the CCSD cases below).
  if (Nproc > 1) {
    const std::vector<double> none(S.t1.size(), 0.0);
    const double got = along_the_direction(S, none, spin_orbital_doubles(S, r.Gaa, r.Gbb, r.Gab)) -
                       ec * along_the_direction(S, none, S.z);
    const double want = ccd_transposed_jacobian_along(S);
    EXPECT_GT(std::abs(want), 1e-3);
    EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::abs(want)));
    return;
  }
  std::vector<double> want = S.transposed_jacobian();
  for (size_t x = 0; x < want.size(); ++x) want[x] += ec * S.z[x];
  EXPECT_LT(worst(S, r, want, 0.0), 1e-12);
}

// One process compares every element with the differences; several compare
// the products along one direction that moves every element, which still
// shows a slice lost or doubled in the divided kernels and keeps the run short.
TEST_P(UnrestrictedResiduals, CcsdMultipliersAreTheTransposedJacobian) {
  const System S(GetParam());
  const UsdRecords r = records(S);
  std::vector<double> W1, W2;
  double along = 0.0;
  if (Nproc == 1)
    ccsd_transposed_jacobian(S, r, W1, W2);
  else
    along = ccsd_transposed_jacobian_along(S, r);
  // The differences leave the amplitude records at the last step: back to t.
  ccsd_projection(S, r, S.t1, S.t);
  for (int s = 0; s < 2; ++s) rsd_add_vo(s == 0 ? r.G1a : r.G1b, r.Fva, nullptr, 0, 0, 0, 0.0, S.No[s], S.Nv[s]);
  usd_add_vvoo(r.Gaa, r.Gaa, nullptr, 0, 0, 0, 0.0, S.No[0], S.No[0], S.Nv[0], S.Nv[0]);
  usd_add_vvoo(r.Gbb, r.Gbb, nullptr, 0, 0, 0, 0.0, S.No[1], S.No[1], S.Nv[1], S.Nv[1]);
  usd_add_vvoo(r.Gab, r.Gab, nullptr, 0, 0, 0, 0.0, S.No[0], S.No[1], S.Nv[0], S.Nv[1]);
  u_TH_ccsd(r, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 1);
  if (Nproc == 1) {
    EXPECT_LT(worst(S, r, W2, 0.0), 1e-11);
    const double w = worst_singles(S, r, W1);
    if (master) {
      EXPECT_LT(w, 1e-11);
    }
    return;
  }
  const double ec = cc_energy(S, S.t1, S.t);
  const double got = along_the_direction(S, spin_orbital_singles(S, r.G1a, r.G1b),
                                         spin_orbital_doubles(S, r.Gaa, r.Gbb, r.Gab)) -
                     ec * along_the_direction(S, S.z1, S.z);
  EXPECT_GT(std::abs(along), 1e-2);
  EXPECT_NEAR(got, along, 1e-11);
}

// The CCD Lagrangian L = 1/4 <ij||ab> t + 1/4 z R(t) of the spin-orbital
// residual R at the program's amplitudes and multipliers: R = 0 and dL/dt
// = <ab||ij> + A^T z = 0 (A by central differences).
TEST_P(UnrestrictedResiduals, CcdMultipliersMakeTheLagrangianStationary) {
  System S(GetParam());
  const UsdRecords r = records(S, false);
  const double Eref = 0.0;
  double E = 0.0;
  u_E_CCD(r, nullptr, &Eref, &E, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 100, 1e-11);
  const char* X[3] = {r.Kaa, r.Kbb, r.Kab};
  u_E1_CCD(r, nullptr, X, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 100, 1e-11);
  S.t = spin_orbital_doubles(S, r.Taa, r.Tbb, r.Tab);
  S.z = spin_orbital_doubles(S, r.Zaa, r.Zbb, r.Zab);
  // One process: dL/dt element by element; several: along one direction
  // that moves every element.
  const std::vector<double> R = S.residual(true), g = Nproc == 1 ? S.transposed_jacobian() : std::vector<double>();
  std::vector<double> k(S.t.size(), 0.0);
  double wr = 0.0, wg = 0.0, big = 0.0;
  for (int A = 0; A < S.v; ++A)
    for (int B = 0; B < S.v; ++B)
      for (int I = 0; I < S.o; ++I)
        for (int J = 0; J < S.o; ++J) {
          const int64_t x = S.at(A, B, I, J);
          k[x] = S.anti(S.o + A, S.o + B, I, J);
          wr = std::max(wr, std::abs(R[x]));
          if (Nproc == 1) wg = std::max(wg, std::abs(g[x] + k[x]));
          big = std::max(big, std::abs(S.z[x] - S.t[x]));
        }
  if (Nproc > 1) wg = std::abs(along_the_direction(S, std::vector<double>(S.t1.size(), 0.0), k) +
                               ccd_transposed_jacobian_along(S));
  EXPECT_LT(wr, 1e-9);
  EXPECT_LT(wg, 1e-9);
  EXPECT_GT(big, 1e-5);  // the multipliers are not the amplitudes (they differ at second order)
  if (master) {
    EXPECT_NEAR(E, S.energy(), 1e-10);
  }
}

// At its iteration limit the multiplier run says so in one line and ends
// the run (the whole group: one process only).
TEST_P(UnrestrictedResiduals, CcdMultipliersAtTheLimitSaySo) {
  if (Nproc > 1) return;
  const System S(GetParam());
  const UsdRecords r = records(S, false);
  const char* X[3] = {r.Kaa, r.Kbb, r.Kab};
  QV_EXPECT_STOP(u_E1_CCD(r, nullptr, X, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 2, 1e-11),
                 " it.  1: G = [^\n]*\n E1\\(CCD\\) not converged in 2 iterations: no energy is given as a result");
}

// Likewise for CCSD: at the program's converged amplitudes the multipliers
// make (F, K) + (z1, z) A = 0, A the Jacobian of the CCSD residual less Ec t
// by differences of u_HT_ccsd.
TEST_P(UnrestrictedResiduals, CcsdMultipliersMakeTheLagrangianStationary) {
  System S(GetParam());
  UsdRecords r = records(S, false);
  const double Eref = 0.0;
  double E = 0.0;
  u_E_CCSD(r, nullptr, &Eref, &E, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 100, 1e-11);
  const char* X[5] = {r.Fva, r.Fvb, r.Kaa, r.Kbb, r.Kab};
  u_E1_CCSD(r, nullptr, X, S.No[0], S.No[1], S.Nv[0], S.Nv[1], 100, 1e-11);
  S.t1 = spin_orbital_singles(S, r.T1a, r.T1b);
  S.t = spin_orbital_doubles(S, r.Taa, r.Tbb, r.Tab);
  S.z1 = spin_orbital_singles(S, r.Z1a, r.Z1b);
  S.z = spin_orbital_doubles(S, r.Zaa, r.Zbb, r.Zab);
  r = records(S);  // the records the methods freed
  const double ec = cc_energy(S, S.t1, S.t);
  double big = 0.0;
  for (double z : S.z1) big = std::max(big, std::abs(z));
  EXPECT_GT(big, 1e-4);  // the singles multipliers matter
  if (master) {
    EXPECT_NEAR(E, ec, 1e-10);
  }
  // One process: every element; several: along one direction that moves
  // every element (as in the transposed-Jacobian case).
  if (Nproc > 1) {
    std::vector<double> f1(S.t1.size(), 0.0), k(S.t.size(), 0.0);
    for (int A = 0; A < S.v; ++A)
      for (int I = 0; I < S.o; ++I) {
        f1[A + S.v * I] = S.f(A, I);
        for (int B = 0; B < S.v; ++B)
          for (int J = 0; J < S.o; ++J) k[S.at(A, B, I, J)] = S.anti(S.o + A, S.o + B, I, J);
      }
    EXPECT_NEAR(along_the_direction(S, f1, k) + ccsd_transposed_jacobian_along(S, r), 0.0, 1e-9);
    return;
  }
  std::vector<double> W1, W2;
  ccsd_transposed_jacobian(S, r, W1, W2);
  double w1 = 0.0, w2 = 0.0;
  for (int A = 0; A < S.v; ++A)
    for (int I = 0; I < S.o; ++I) {
      const int64_t x = A + S.v * I;
      w1 = std::max(w1, std::abs(S.f(A, I) + W1[x] - ec * S.z1[x]));
      for (int B = 0; B < S.v; ++B)
        for (int J = 0; J < S.o; ++J) {
          const int64_t y = S.at(A, B, I, J);
          w2 = std::max(w2, std::abs(S.anti(S.o + A, S.o + B, I, J) + W2[y] - ec * S.z[y]));
        }
    }
  EXPECT_LT(w1, 1e-9);
  EXPECT_LT(w2, 1e-9);
}

// The CID, CISD, CCD and CCSD densities against differences of the energy
// along fixed directions: in the orbital energies (the diagonals of Doo,
// Dvv), in the vo Fock blocks (Dvo, CISD) and in a factor 1 + u_X x on each
// integral block X, dE = w <P|X> with the block's density P (w = 4 for the
// mixed oooo, vvoo and vvvv blocks, which stand for four spin-orbital
// blocks, 1 for the others). Every direction weighs each element by 0.5 to
// 1.5, so an element lost or doubled shows.
TEST_P(UnrestrictedResiduals, CiDensitiesAreTheEnergyDerivatives) {
  const System S(GetParam());
  const UsdRecords r = records(S, false);
  const int oa = S.No[0], ob = S.No[1], va = S.Nv[0], vb = S.Nv[1];
  const sd_rec::SdName names[] = {
      ci_name("Doo", "a"),    ci_name("Doo", "b"),    ci_name("Dvv", "a"),    ci_name("Dvv", "b"),
      ci_name("Poooo", "aa"), ci_name("Poooo", "bb"), ci_name("Poooo", "ab"), ci_name("Pvvoo", "aa"),
      ci_name("Pvvoo", "bb"), ci_name("Pvvoo", "ab"), ci_name("Pvovo", "aa"), ci_name("Pvovo", "bb"),
      ci_name("Pvovo", "ba"), ci_name("Pvovo", "ab"), ci_name("Pvvvv", "aa"), ci_name("Pvvvv", "bb"),
      ci_name("Pvvvv", "ab"), ci_name("Dvo", "a"),    ci_name("Dvo", "b"),    ci_name("Pvooo", "aa"),
      ci_name("Pvooo", "bb"), ci_name("Pvooo", "ab"), ci_name("Pvooo", "ba"), ci_name("Pvvvo", "aa"),
      ci_name("Pvvvo", "bb"), ci_name("Pvvvo", "ab"), ci_name("Pvvvo", "ba")};
  const UsdDensity d{names[0],  names[1],  names[2],  names[3],  names[4],  names[5],  names[6],  names[7],  names[8],
                     names[9],  names[10], names[11], names[12], names[13], names[14], names[15], names[16], names[17],
                     names[18], names[19], names[20], names[21], names[22], names[23], names[24], names[25], names[26]};
  rsd_alloc(d.Dooa, oa, oa, 0, 0, 1);
  rsd_alloc(d.Doob, ob, ob, 0, 0, 1);
  rsd_alloc(d.Dvva, va, va, 0, 0, 1);
  rsd_alloc(d.Dvvb, vb, vb, 0, 0, 1);
  rsd_alloc(d.Dvoa, va, oa, 0, 0, 1);
  rsd_alloc(d.Dvob, vb, ob, 0, 0, 1);
  // Each integral block with its density, extents and weight; the vooo and
  // vvvo blocks only for CISD.
  struct Pair {
    const char *X, *P;
    int d[4];
    double w;
  };
  const Pair pairs[] = {{r.Waa, d.Waa, {oa, oa, oa, oa}, 1.0}, {r.Wbb, d.Wbb, {ob, ob, ob, ob}, 1.0},
                        {r.Wab, d.Wab, {oa, ob, oa, ob}, 4.0}, {r.Kaa, d.Paa, {va, va, oa, oa}, 1.0},
                        {r.Kbb, d.Pbb, {vb, vb, ob, ob}, 1.0}, {r.Kab, d.Pab, {va, vb, oa, ob}, 4.0},
                        {r.Jaa, d.Jaa, {va, va, oa, oa}, 1.0}, {r.Jbb, d.Jbb, {vb, vb, ob, ob}, 1.0},
                        {r.Jba, d.Jba, {vb, vb, oa, oa}, 1.0}, {r.Jab, d.Jab, {va, va, ob, ob}, 1.0},
                        {r.Vaa, d.Vaa, {va, va, va, va}, 1.0}, {r.Vbb, d.Vbb, {vb, vb, vb, vb}, 1.0},
                        {r.Vab, d.Vab, {va, vb, va, vb}, 4.0}, {r.Xaa, d.Xaa, {va, oa, oa, oa}, 1.0},
                        {r.Xbb, d.Xbb, {vb, ob, ob, ob}, 1.0}, {r.Xab, d.Xab, {va, ob, oa, ob}, 1.0},
                        {r.Xba, d.Xba, {vb, oa, ob, oa}, 1.0}, {r.Yaa, d.Yaa, {va, va, va, oa}, 1.0},
                        {r.Ybb, d.Ybb, {vb, vb, vb, ob}, 1.0}, {r.Yab, d.Yab, {va, vb, va, ob}, 1.0},
                        {r.Yba, d.Yba, {vb, va, vb, oa}, 1.0}};
  for (const Pair& p : pairs) rsd_alloc(p.P, p.d[0], p.d[1], p.d[2], p.d[3], 1);
  // 0 CID, 1 CISD, 2 CCD, 3 CCSD (the coupled-cluster Lagrangians).
  for (int method = 0; method < 4; ++method) {
    const int singles = method == 1 || method == 3 ? 1 : 0;
    auto energy = [&]() {
      const double Eref = 0.0;
      double E = 0.0;
      testing::internal::CaptureStdout();
      if (method == 3)
        u_E_CCSD(r, nullptr, &Eref, &E, oa, ob, va, vb, 200, 1e-12);
      else if (method == 2)
        u_E_CCD(r, nullptr, &Eref, &E, oa, ob, va, vb, 200, 1e-12);
      else if (singles != 0)
        u_E_cisd(r, &Eref, &E, oa, ob, va, vb, 200, 1e-12);
      else
        u_E_cid(r, nullptr, &Eref, &E, oa, ob, va, vb, 200, 1e-12);
      testing::internal::GetCapturedStdout();
      mpi_message(&E, 1, kMsgDouble, 0, 'b');
      return E;
    };
    auto direction = [](int p, int k) { return 1.0 + 0.5 * std::cos(1.3 * p + 0.7 * k + 0.4); };
    // The multipliers at the amplitudes energy() left, then the density.
    auto cc_density = [&](int m, const UsdDensity& dens, int full, int acc) {
      testing::internal::CaptureStdout();
      if (m == 2) {
        const char* X[3] = {r.Kaa, r.Kbb, r.Kab};
        u_E1_CCD(r, nullptr, X, oa, ob, va, vb, 200, 1e-12);
      } else {
        const char* X[5] = {r.Fva, r.Fvb, r.Kaa, r.Kbb, r.Kab};
        u_E1_CCSD(r, nullptr, X, oa, ob, va, vb, 200, 1e-12);
      }
      testing::internal::GetCapturedStdout();
      if (m == 2)
        u_D_CCD(dens, r, oa, ob, va, vb, full, 0, acc);
      else
        u_D_CCSD(dens, r, oa, ob, va, vb, full, acc);
    };
    // d/dx at 0 of energy() after set(x) from the energy at 0 and at -h, h
    // and 2h: (6 E(h) - 2 E(-h) - 3 E(0) - E(2h)) / 6h, off by h^3 E''''/12
    // (1e-11 at most at h = 1e-4, from the CISD and CCSD Fock elements):
    // three solves a derivative, where central differences at two steps
    // combined take four.
    double E0 = 0.0;
    auto derivative = [&](auto set) {
      const double h = 1e-4;
      set(-h);
      const double a = energy();
      set(h);
      const double b = energy();
      set(2.0 * h);
      const double c = energy();
      set(0.0);
      return (6.0 * b - 2.0 * a - 3.0 * E0 - c) / (6.0 * h);
    };
    E0 = energy();
    if (method >= 2) {
      cc_density(method, d, 1, 0);
    } else if (singles != 0) {
      u_D_cisd(d, r, oa, ob, va, vb);
    } else {
      u_D_cid(d, r, oa, ob, va, vb, 0);
    }
    // Each move: how it sets its records at x, the derivative it should
    // give, and the figure it feeds.
    struct Move {
      std::function<void(double)> set;
      double want;
      double* worst;
    };
    std::vector<Move> moves;
    double worst_d = 0.0, worst_f = 0.0, worst_p = 0.0, big = 0.0;
    const char* eo[2] = {r.eoa, r.eob};
    const char* ev[2] = {r.eva, r.evb};
    const char* Do[2] = {d.Dooa, d.Doob};
    const char* Dv[2] = {d.Dvva, d.Dvvb};
    for (int s = 0; s < 2; ++s)
      for (int v = 0; v < 2; ++v) {
        const int n = v == 0 ? S.No[s] : S.Nv[s], k = s + 2 * v;
        const char* e = v == 0 ? eo[s] : ev[s];
        std::vector<double> e0(n), D(n * n, 0.0);
        if (master) {
          disk_read(e, 0, e0.data(), 8 * n);
          disk_read(v == 0 ? Do[s] : Dv[s], 0, D.data(), 8 * n * n);
        }
        // Along one direction u: dE = sum_p u_p D_pp.
        double want = 0.0;
        for (int p = 0; p < n; ++p) want += direction(p, k) * D[p + n * p];
        big = std::max(big, std::abs(want));
        auto set = [e, e0, n, k, direction](double x) {
          std::vector<double> e1 = e0;
          for (int p = 0; p < n; ++p) e1[p] += x * direction(p, k);
          if (master) disk_write(e, 0, e1.data(), 8 * n);
        };
        moves.push_back({set, want, &worst_d});
      }
    if (singles != 0)
      for (int s = 0; s < 2; ++s) {
        const int n = S.No[s] * S.Nv[s];
        const char* F = s == 0 ? r.Fva : r.Fvb;
        std::vector<double> f0(n), D(n, 0.0);
        if (master) {
          disk_read(F, 0, f0.data(), 8 * n);
          disk_read(s == 0 ? d.Dvoa : d.Dvob, 0, D.data(), 8 * n);
        }
        double want = 0.0;
        for (int p = 0; p < n; ++p) want += direction(p, 4 + s) * D[p];
        auto set = [F, f0, n, s, direction](double x) {
          std::vector<double> f1 = f0;
          for (int p = 0; p < n; ++p) f1[p] += x * direction(p, 4 + s);
          if (master) disk_write(F, 0, f1.data(), 8 * n);
        };
        moves.push_back({set, want, &worst_f});
      }
    // All integral blocks at once, block k scaled by 1 + u_k x.
    std::vector<const Pair*> used;
    std::vector<Dense> x0, P;
    for (const Pair& p : pairs) {
      if (singles == 0 && (p.X == r.Xaa || p.X == r.Xbb || p.X == r.Xab || p.X == r.Xba || p.X == r.Yaa ||
                           p.X == r.Ybb || p.X == r.Yab || p.X == r.Yba))
        continue;
      used.push_back(&p);
      x0.push_back(test::gather(p.X, p.d[0], p.d[1], p.d[2], p.d[3]));
      P.push_back(test::gather(p.P, p.d[0], p.d[1], p.d[2], p.d[3]));
    }
    {
      double want = 0.0;
      for (size_t b = 0; b < used.size(); ++b) {
        double y = 0.0;
        for (size_t k = 0; k < P[b].v.size(); ++k) y += used[b]->w * P[b].v[k] * x0[b].v[k];
        want += direction(static_cast<int>(b), 6) * y;
      }
      auto set = [&](double x) {
        for (size_t b = 0; b < used.size(); ++b) {
          Dense x1 = x0[b];
          for (double& y : x1.v) y *= 1.0 + x * direction(static_cast<int>(b), 6);
          test::overwrite(used[b]->X, x1);
        }
      };
      moves.push_back({set, want, &worst_p});
    }
    // The diagonal mode leaves the full blocks' diagonals; with accumulate
    // it adds them to what the vectors held. Here, at the amplitudes and
    // multipliers of the solution the densities above came from (the
    // displaced energies below leave others), after the moves have read
    // those densities (accumulate doubles the blocks).
    if (method >= 2) {
      const sd_rec::SdName diag[4] = {ci_name("do", "a"), ci_name("do", "b"), ci_name("dv", "a"), ci_name("dv", "b")};
      UsdDensity dd = d;
      dd.Dooa = diag[0];
      dd.Doob = diag[1];
      dd.Dvva = diag[2];
      dd.Dvvb = diag[3];
      const int dim[4] = {oa, ob, va, vb};
      for (int k = 0; k < 4; ++k) rsd_alloc(diag[k], dim[k], 1, 0, 0, 1);
      const char* full[4] = {d.Dooa, d.Doob, d.Dvva, d.Dvvb};
      for (int pass = 0; pass < 2; ++pass) {
        if (method == 2)
          u_D_CCD(dd, r, oa, ob, va, vb, 0, 0, pass);
        else
          u_D_CCSD(dd, r, oa, ob, va, vb, 0, pass);
        double w = 0.0;
        for (int k = 0; k < 4; ++k) {
          const int m = dim[k];
          std::vector<double> D(m * m, 0.0), v(m, 0.0);
          if (master) {
            disk_read(full[k], 0, D.data(), 8 * m * m);
            disk_read(diag[k], 0, v.data(), 8 * m);
          }
          for (int p = 0; p < m; ++p) w = std::max(w, std::abs(v[p] - (1 + pass) * D[p + m * p]));
        }
        if (master) {
          EXPECT_LT(w, 1e-13) << pass;
        }
      }
      for (int k = 3; k >= 0; --k) disk_free(diag[k]);
    }
    // One process takes each move alone; several take all moves at once, one
    // derivative (its figure in worst_d), which still shows a slice lost or
    // doubled in the distributed kernels and keeps the run short.
    if (Nproc == 1) {
      for (const Move& m : moves) *m.worst = std::max(*m.worst, std::abs(derivative(m.set) - m.want));
    } else {
      double want = 0.0;
      for (const Move& m : moves) want += m.want;
      worst_d = std::abs(derivative([&](double x) {
                  for (const Move& m : moves) m.set(x);
                }) -
                want);
    }
    if (master) {
      EXPECT_GT(big, 1e-4) << method;
      EXPECT_LT(worst_d, 1e-9) << method;
      EXPECT_LT(worst_f, 1e-9) << method;
      EXPECT_LT(worst_p, 1e-9) << method;
    }
  }
}

// The fourth-order singles density against differences of E4 at the fixed
// doubles of the system: in each orbital energy (the diagonals of Doo,
// Dvv; the diagonal mode alike) and in a factor on each vooo and vvvo
// integral block (dE4 = <P|X>); accumulate adds to what the blocks held.
TEST_P(UnrestrictedResiduals, FourthOrderSinglesDensityIsTheEnergyDerivative) {
  const System S(GetParam());
  const UsdRecords r = records(S, false);
  const int oa = S.No[0], ob = S.No[1], va = S.Nv[0], vb = S.Nv[1];
  const sd_rec::SdName names[] = {ci_name("Doo", "a"),   ci_name("Doo", "b"),   ci_name("Dvv", "a"),
                                  ci_name("Dvv", "b"),   ci_name("Pvooo", "aa"), ci_name("Pvooo", "bb"),
                                  ci_name("Pvooo", "ab"), ci_name("Pvooo", "ba"), ci_name("Pvvvo", "aa"),
                                  ci_name("Pvvvo", "bb"), ci_name("Pvvvo", "ab"), ci_name("Pvvvo", "ba"),
                                  ci_name("do", "a"),    ci_name("do", "b"),    ci_name("dv", "a"),
                                  ci_name("dv", "b")};
  UsdDensity d{};
  d.Dooa = names[0];
  d.Doob = names[1];
  d.Dvva = names[2];
  d.Dvvb = names[3];
  d.Xaa = names[4];
  d.Xbb = names[5];
  d.Xab = names[6];
  d.Xba = names[7];
  d.Yaa = names[8];
  d.Ybb = names[9];
  d.Yab = names[10];
  d.Yba = names[11];
  const int dim[4] = {oa, ob, va, vb};
  for (int k = 0; k < 4; ++k) rsd_alloc(names[k], dim[k], dim[k], 0, 0, 1);
  for (int k = 0; k < 4; ++k) rsd_alloc(names[12 + k], dim[k], 1, 0, 0, 1);
  struct Pair {
    const char *X, *P;
    int d[4];
  };
  const Pair pairs[] = {{r.Xaa, d.Xaa, {va, oa, oa, oa}}, {r.Xbb, d.Xbb, {vb, ob, ob, ob}},
                        {r.Xab, d.Xab, {va, ob, oa, ob}}, {r.Xba, d.Xba, {vb, oa, ob, oa}},
                        {r.Yaa, d.Yaa, {va, va, va, oa}}, {r.Ybb, d.Ybb, {vb, vb, vb, ob}},
                        {r.Yab, d.Yab, {va, vb, va, ob}}, {r.Yba, d.Yba, {vb, va, vb, oa}}};
  for (const Pair& p : pairs) rsd_alloc(p.P, p.d[0], p.d[1], p.d[2], p.d[3], 1);
  auto energy = [&]() {
    double E = 0.0;
    u_E_4S(r, &E, nullptr, oa, ob, va, vb);
    mpi_message(&E, 1, kMsgDouble, 0, 'b');
    return E;
  };
  auto derivative = [&](auto set) {
    double g[2];
    for (int k = 0; k < 2; ++k) {
      const double h = k == 0 ? 2e-3 : 1e-3;
      set(h);
      const double p = energy();
      set(-h);
      g[k] = (p - energy()) / (2.0 * h);
    }
    set(0.0);
    return (4.0 * g[1] - g[0]) / 3.0;
  };
  const double E4 = energy();
  u_D_4S(d, r, oa, ob, va, vb, 1, 0);
  UsdDensity dd = d;
  dd.Dooa = names[12];
  dd.Doob = names[13];
  dd.Dvva = names[14];
  dd.Dvvb = names[15];
  u_D_4S(dd, r, oa, ob, va, vb, 0, 0);
  double worst_d = 0.0, worst_diag = 0.0, worst_p = 0.0;
  const char* e[4] = {r.eoa, r.eob, r.eva, r.evb};
  for (int k = 0; k < 4; ++k) {
    const int m = dim[k];
    std::vector<double> e0(m), D(m * m, 0.0), v(m, 0.0);
    if (master) {
      disk_read(e[k], 0, e0.data(), 8 * m);
      disk_read(names[k], 0, D.data(), 8 * m * m);
      disk_read(names[12 + k], 0, v.data(), 8 * m);
    }
    for (int p = 0; p < m; ++p) {
      const double g = derivative([&](double x) {
        std::vector<double> e1 = e0;
        e1[p] += x;
        if (master) disk_write(e[k], 0, e1.data(), 8 * m);
      });
      worst_d = std::max(worst_d, std::abs(g - D[p + m * p]));
      worst_diag = std::max(worst_diag, std::abs(v[p] - D[p + m * p]));
    }
  }
  for (const Pair& p : pairs) {
    const Dense x0 = test::gather(p.X, p.d[0], p.d[1], p.d[2], p.d[3]);
    const Dense P = test::gather(p.P, p.d[0], p.d[1], p.d[2], p.d[3]);
    const double g = derivative([&](double x) {
      Dense x1 = x0;
      for (double& y : x1.v) y *= 1.0 + x;
      test::overwrite(p.X, x1);
    });
    double want = 0.0;
    for (size_t k = 0; k < P.v.size(); ++k) want += P.v[k] * x0.v[k];
    worst_p = std::max(worst_p, std::abs(g - want));
  }
  // accumulate = 1 doubles every block.
  u_D_4S(d, r, oa, ob, va, vb, 1, 1);
  double worst_acc = 0.0;
  for (const Pair& p : pairs) {
    const Dense P = test::gather(p.P, p.d[0], p.d[1], p.d[2], p.d[3]);
    u_D_4S(d, r, oa, ob, va, vb, 1, 0);
    const Dense P1 = test::gather(p.P, p.d[0], p.d[1], p.d[2], p.d[3]);
    for (size_t k = 0; k < P.v.size(); ++k) worst_acc = std::max(worst_acc, std::abs(P.v[k] - 2.0 * P1.v[k]));
    u_D_4S(d, r, oa, ob, va, vb, 1, 1);
  }
  if (master) {
    EXPECT_LT(E4, -1e-4);  // the singles matter
    EXPECT_LT(worst_d, 1e-9);
    EXPECT_LT(worst_diag, 1e-14);
    EXPECT_LT(worst_p, 1e-9);
    EXPECT_LT(worst_acc, 1e-14);
  }
}

// The doubles feedback of the fourth-order singles against differences of
// E4 along the multipliers of the system in each doubles block: dE4 = w
// <Y|Z> with the energy's block weights (1/4 same-spin, 1 mixed).
TEST_P(UnrestrictedResiduals, FourthOrderSinglesFeedbackIsTheDoublesDerivative) {
  const System S(GetParam());
  const UsdRecords r = records(S, false);
  const int oa = S.No[0], ob = S.No[1], va = S.Nv[0], vb = S.Nv[1];
  const sd_rec::SdName Y[3] = {ci_name("Yvvoo", "aa"), ci_name("Yvvoo", "bb"), ci_name("Yvvoo", "ab")};
  struct Block {
    const char *T, *Z, *Y;
    int d[4];
    double w;
  };
  const Block blocks[] = {{r.Taa, r.Zaa, Y[0], {va, va, oa, oa}, 0.25},
                          {r.Tbb, r.Zbb, Y[1], {vb, vb, ob, ob}, 0.25},
                          {r.Tab, r.Zab, Y[2], {va, vb, oa, ob}, 1.0}};
  for (const Block& b : blocks) rsd_alloc(b.Y, b.d[0], b.d[1], b.d[2], b.d[3], 1);
  const char* const names[3] = {Y[0], Y[1], Y[2]};
  double E4 = 0.0;
  u_E_4S(r, &E4, names, oa, ob, va, vb);
  double worst = 0.0, scale = 0.0;
  for (const Block& b : blocks) {
    const Dense t0 = test::gather(b.T, b.d[0], b.d[1], b.d[2], b.d[3]);
    const Dense z = test::gather(b.Z, b.d[0], b.d[1], b.d[2], b.d[3]);
    const Dense y = test::gather(b.Y, b.d[0], b.d[1], b.d[2], b.d[3]);
    auto energy = [&](double x) {
      Dense t1 = t0;
      for (size_t k = 0; k < t1.v.size(); ++k) t1.v[k] += x * z.v[k];
      test::overwrite(b.T, t1);
      double E = 0.0;
      u_E_4S(r, &E, nullptr, oa, ob, va, vb);
      mpi_message(&E, 1, kMsgDouble, 0, 'b');
      return E;
    };
    double g[2];
    for (int k = 0; k < 2; ++k) {
      const double h = k == 0 ? 2e-3 : 1e-3;
      g[k] = (energy(h) - energy(-h)) / (2.0 * h);
    }
    test::overwrite(b.T, t0);
    double want = 0.0;
    for (size_t k = 0; k < y.v.size(); ++k) want += b.w * y.v[k] * z.v[k];
    worst = std::max(worst, std::abs((4.0 * g[1] - g[0]) / 3.0 - want));
    scale = std::max(scale, std::abs(want));
  }
  for (int k = 2; k >= 0; --k) disk_free(Y[k]);
  if (master) {
    EXPECT_GT(scale, 1e-4);  // every block's feedback matters
    EXPECT_LT(worst, 1e-9);
  }
}

// The triples of the unrestricted drivers (alpha-first and beta-first calls)
// against the spin-orbital sums over every ordered i, j, k, a, b, c
// (Crawford and Schaefer, Rev. Comput. Chem. 14, 33 (2000)):
//   D W_c = P(i/jk) P(a/bc) [sum_e t_jk^ae <ei||bc> - sum_m t_im^bc <ma||jk>],
//   D W_d = P(i/jk) P(a/bc) t_i^a <jk||bc>,
//   E[T] = 1/36 sum W_c^2 / D, E_ST = 1/36 sum W_c W_d / D,
// on amplitudes and integrals without structure.
TEST_P(UnrestrictedResiduals, TriplesAreTheSpinOrbitalSums) {
  const System S(GetParam());
  const UsdRecords r = records(S);
  const int oa = S.No[0], ob = S.No[1], va = S.Nv[0], vb = S.Nv[1], o = S.o, v = S.v;
  auto wc = [&](int i, int j, int k, int a, int b, int c) {
    double x = 0.0;
    for (int e = 0; e < v; ++e) x += S.T(a, e, j, k) * S.anti(o + e, i, o + b, o + c);
    for (int m = 0; m < o; ++m) x -= S.T(b, c, i, m) * S.anti(m, o + a, j, k);
    return x;
  };
  auto wd = [&](int i, int j, int k, int a, int b, int c) { return S.T1(a, i) * S.anti(j, k, o + b, o + c); };
  // P(i/jk) P(a/bc) of f.
  auto perm = [](auto f, int i, int j, int k, int a, int b, int c) {
    auto pa = [&](int x, int y, int z) { return f(x, y, z, a, b, c) - f(x, y, z, b, a, c) - f(x, y, z, c, b, a); };
    return pa(i, j, k) - pa(j, i, k) - pa(k, j, i);
  };
  double et = 0.0, est = 0.0;
  for (int i = 0; i < o; ++i)
    for (int j = 0; j < o; ++j)
      for (int k = 0; k < o; ++k)
        for (int a = 0; a < v; ++a)
          for (int b = 0; b < v; ++b)
            for (int c = 0; c < v; ++c) {
              const double D = S.eps(i) + S.eps(j) + S.eps(k) - S.eps(o + a) - S.eps(o + b) - S.eps(o + c);
              const double x = perm(wc, i, j, k, a, b, c), y = perm(wd, i, j, k, a, b, c);
              et += x * x / D / 36.0;
              est += x * y / D / 36.0;
            }
  ASSERT_GT(std::abs(est), 1e-6);  // the singles part matters
  usd_tpos(r.Tba, r.Tab, oa, ob, va, vb, 0.0, 1.0);
  usd_tpos(r.Kba, r.Kab, oa, ob, va, vb, 0.0, 1.0);
  double e[8] = {}, d[4] = {};
  usd_E321(UsdTriplesRecords{r.Kaa, r.Kab, r.Yaa, r.Yab, r.Yba, r.Xaa, r.Xab, r.Xba, r.T1a, r.T1b, r.Taa, r.Tab, r.Tba,
                             r.eoa, r.eob, r.eva, r.evb},
           UsdTriplesRecords{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
           &e[0], &e[1], &e[2], &e[3], oa, ob, va, vb);
  usd_E321(UsdTriplesRecords{r.Kbb, r.Kba, r.Ybb, r.Yba, r.Yab, r.Xbb, r.Xba, r.Xab, r.T1b, r.T1a, r.Tbb, r.Tba, r.Tab,
                             r.eob, r.eoa, r.evb, r.eva},
           UsdTriplesRecords{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
           &e[4], &e[5], &e[6], &e[7], ob, oa, vb, va);
  usd_E32(r.Yaa, r.Yab, r.Yba, r.Xaa, r.Xab, r.Xba, r.Taa, r.Tab, r.Tba, r.eoa, r.eob, r.eva, r.evb, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &d[0],
          &d[1], oa, ob, va, vb);
  usd_E32(r.Ybb, r.Yba, r.Yab, r.Xbb, r.Xba, r.Xab, r.Tbb, r.Tba, r.Tab, r.eob, r.eoa, r.evb, r.eva, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &d[2],
          &d[3], ob, oa, vb, va);
  if (master) {
    EXPECT_NEAR(e[2] + e[3] + e[6] + e[7], et, 1e-13);
    EXPECT_NEAR(e[0] + e[1] + e[4] + e[5], est, 1e-13);
    EXPECT_NEAR(d[0] + d[1] + d[2] + d[3], et, 1e-13);
  }
}

// The derivatives of the triples (both parts, both directions) by every
// input record against central differences along the record itself (each
// block scaled by 1 + h): <out, X> w with w = 1/4 for the same-spin doubles
// (their outputs hold 4 times the plain derivative), 4 for the mixed vvoo
// blocks (a quarter), 1 elsewhere.
TEST_P(UnrestrictedResiduals, TriplesDerivativesAreTheEnergyDerivatives) {
  const System S(GetParam());
  const UsdRecords r = records(S);
  const int oa = S.No[0], ob = S.No[1], va = S.Nv[0], vb = S.Nv[1];
  usd_tpos(r.Tba, r.Tab, oa, ob, va, vb, 0.0, 1.0);
  usd_tpos(r.Kba, r.Kab, oa, ob, va, vb, 0.0, 1.0);
  struct Block {
    const char* in;
    sd_rec::SdName out;
    int d[4];  // record extents
    double w;
    int kind;  // 0 sliced, 1 singles, 2 orbital energies
  };
  std::vector<Block> b = {{r.Kaa, ci_name("Pvvoo", "aa"), {va, va, oa, oa}, 1.0, 0},
                          {r.Kbb, ci_name("Pvvoo", "bb"), {vb, vb, ob, ob}, 1.0, 0},
                          {r.Kab, ci_name("Pvvoo", "ab"), {va, vb, oa, ob}, 4.0, 0},
                          {r.Kba, ci_name("Pvvoo", "ba"), {vb, va, ob, oa}, 4.0, 0},
                          {r.Yaa, ci_name("Pvvvo", "aa"), {va, va, va, oa}, 1.0, 0},
                          {r.Ybb, ci_name("Pvvvo", "bb"), {vb, vb, vb, ob}, 1.0, 0},
                          {r.Yab, ci_name("Pvvvo", "ab"), {va, vb, va, ob}, 1.0, 0},
                          {r.Yba, ci_name("Pvvvo", "ba"), {vb, va, vb, oa}, 1.0, 0},
                          {r.Xaa, ci_name("Pvooo", "aa"), {va, oa, oa, oa}, 1.0, 0},
                          {r.Xbb, ci_name("Pvooo", "bb"), {vb, ob, ob, ob}, 1.0, 0},
                          {r.Xab, ci_name("Pvooo", "ab"), {va, ob, oa, ob}, 1.0, 0},
                          {r.Xba, ci_name("Pvooo", "ba"), {vb, oa, ob, oa}, 1.0, 0},
                          {r.Taa, ci_name("Yvvoo", "aa"), {va, va, oa, oa}, 0.25, 0},
                          {r.Tbb, ci_name("Yvvoo", "bb"), {vb, vb, ob, ob}, 0.25, 0},
                          {r.Tab, ci_name("Yvvoo", "ab"), {va, vb, oa, ob}, 1.0, 0},
                          {r.Tba, ci_name("Yvvoo", "ba"), {vb, va, ob, oa}, 1.0, 0},
                          {r.T1a, ci_name("Yvo", "a"), {va, oa, 0, 0}, 1.0, 1},
                          {r.T1b, ci_name("Yvo", "b"), {vb, ob, 0, 0}, 1.0, 1},
                          {r.eoa, ci_name("do", "a"), {1, oa, 0, 0}, 1.0, 2},
                          {r.eob, ci_name("do", "b"), {1, ob, 0, 0}, 1.0, 2},
                          {r.eva, ci_name("dv", "a"), {1, va, 0, 0}, 1.0, 2},
                          {r.evb, ci_name("dv", "b"), {1, vb, 0, 0}, 1.0, 2}};
  for (const Block& x : b) {
    rsd_alloc(x.out, x.d[0], x.d[1], x.d[2], x.d[3], 1);
    if (x.kind == 0) usd_add_vvoo(x.out, nullptr, nullptr, 0, 0, 0, 0.0, x.d[2], x.d[3], x.d[0], x.d[1]);
    if (x.kind == 1) rsd_add_vo(x.out, nullptr, nullptr, 0, 0, 0, 0.0, x.d[1], x.d[0]);
    if (x.kind == 2 && master) disk_write(x.out, 0, std::vector<double>(x.d[1], 0.0).data(), 8 * x.d[1]);
  }
  auto o = [&](int k) { return b[k].out.c_str(); };
  auto energy = [&](bool derivs) {
    double e[8] = {};
    auto q = [derivs, &o](int k) -> const char* { return derivs ? o(k) : nullptr; };
    usd_E321(UsdTriplesRecords{r.Kaa, r.Kab, r.Yaa, r.Yab, r.Yba, r.Xaa, r.Xab, r.Xba, r.T1a, r.T1b, r.Taa, r.Tab,
                               r.Tba, r.eoa, r.eob, r.eva, r.evb},
             UsdTriplesRecords{q(0), q(2), q(4), q(6), q(7), q(8), q(10), q(11), q(16), q(17), q(12), q(14), q(15),
                               q(18), q(19), q(20), q(21)},
             &e[0], &e[1], &e[2], &e[3], oa, ob, va, vb);
    usd_E321(UsdTriplesRecords{r.Kbb, r.Kba, r.Ybb, r.Yba, r.Yab, r.Xbb, r.Xba, r.Xab, r.T1b, r.T1a, r.Tbb, r.Tba, r.Tab, r.eob, r.eoa, r.evb, r.eva}, UsdTriplesRecords{q(1), q(3), q(5), q(7), q(6), q(9), q(11), q(10), q(17), q(16), q(13), q(15), q(14), q(19), q(18), q(21), q(20)}, &e[4], &e[5], &e[6], &e[7], ob, oa, vb, va);
    double E = e[0] + e[1] + e[2] + e[3] + e[4] + e[5] + e[6] + e[7];
    mpi_message(&E, 1, kMsgDouble, 0, 'b');
    return E;
  };
  auto scale_by = [&](const Block& x, double f) {
    if (x.kind == 0) usd_add_vvoo(x.in, nullptr, nullptr, 0, 0, 0, f, x.d[2], x.d[3], x.d[0], x.d[1]);
    if (x.kind == 1) rsd_add_vo(x.in, nullptr, nullptr, 0, 0, 0, f, x.d[1], x.d[0]);
    if (x.kind == 2 && master) {
      std::vector<double> v(x.d[1]);
      disk_read(x.in, 0, v.data(), 8 * x.d[1]);
      for (double& y : v) y *= f;
      disk_write(x.in, 0, v.data(), 8 * x.d[1]);
    }
  };
  energy(true);
  for (const Block& x : b) {
    double want = 0.0;
    if (x.kind == 0) usd_dot_vvoo(x.out, x.in, &want, 0, 0, 1, x.d[2], x.d[3], x.d[0], x.d[1]);
    if (x.kind == 1) {
      rsd_dot_vo(x.out, x.in, &want, 0, 0, 1, x.d[1], x.d[0]);
      want *= 0.5;  // the dot counts both spins
    }
    if (x.kind == 2 && master) {
      std::vector<double> u(x.d[1]), v(x.d[1]);
      disk_read(x.in, 0, u.data(), 8 * x.d[1]);
      disk_read(x.out, 0, v.data(), 8 * x.d[1]);
      for (int k = 0; k < x.d[1]; ++k) want += u[k] * v[k];
    }
    want *= x.w;
    const double h = 1e-4;
    scale_by(x, 1.0 + h);
    const double ep = energy(false);
    scale_by(x, (1.0 - h) / (1.0 + h));
    const double em = energy(false);
    scale_by(x, 1.0 / (1.0 - h));
    const double got = (ep - em) / (2.0 * h);
    if (master) {
      // With two occupied orbitals of each spin every block carries weight.
      if (oa >= 2 && ob >= 2) {
        EXPECT_GT(std::abs(want), 1e-7) << x.out.c_str();
      }
      EXPECT_NEAR(got, want, 1e-9) << x.out.c_str();
    }
  }
  for (auto x = b.rbegin(); x != b.rend(); ++x) disk_free(x->out);
}

// More alpha than beta, and more beta than alpha (n orbitals of each spin).
INSTANTIATE_TEST_SUITE_P(Spins, UnrestrictedResiduals, testing::Values(Case{{3, 2}, {2, 3}}, Case{{1, 3}, {4, 2}}));

}  // namespace
}  // namespace qv::unrestricted_residuals_test
