// The quadratic closed-shell CCD terms on 1, 2 and 3 processes against the
// spin-orbital quadratic terms of the doubles equations, built from a
// generic integral array of eight-fold symmetry and generic pair-symmetric
// spatial amplitudes: the alpha-beta block of
//   1/4 <mn||ef> t(ij,ef) t(mn,ab) + 1/2 P(ij) P(ab) <mn||ef> t(im,ae) t(jn,bf)
//   - 1/2 P(ij) <mn||ef> t(im,ab) t(jn,ef) - 1/2 P(ab) <mn||ef> t(ij,ae) t(mn,bf)
// plus E_c t(ij,ab), E_c = 1/4 <ij||ab> t(ij,ab).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/conventional/quadratic_terms.hpp"
#include "correlation/conventional/slices.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

class QuadraticTermsFixture : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

template <class F>
void put(const char* name, int64_t P, int64_t Q, int64_t R, int64_t ns, F f) {
  const int64_t S = P * Q * R;
  disk_alloc(name, 8 * S * local_slices(ns));
  std::vector<double> x(S);
  for (int64_t g = Iproc, pos = 0; g < ns; g += Nproc, ++pos) {
    for (int64_t r = 0; r < R; ++r)
      for (int64_t q = 0; q < Q; ++q)
        for (int64_t p = 0; p < P; ++p) x[p + P * (q + Q * r)] = f(p, q, r, g);
    disk_write(name, 8 * pos * S, x.data(), 8 * S);
  }
}

using QuadraticTerms = QuadraticTermsFixture;

TEST_F(QuadraticTerms, MatchTheSpinOrbitalQuadraticTerms) {
  const int no = 3, nv = 2;
  SCOPED_TRACE(testing::Message() << "on " << Nproc);
  // Spatial orbitals: occupied 0 .. no-1, virtual no .. no+nv-1.
  auto pair = [](int p, int q) { return p > q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p; };
  auto w = [](int x, int y) { return std::sin(0.3 + 0.41 * x + 0.77 * y + 0.021 * x * y); };
  auto g = [&](int p, int q, int r, int s) {
    const int x = pair(p, q), y = pair(r, s);
    return w(x, y) + w(y, x);
  };
  auto u = [](int a, int b, int j, int i) { return 0.1 * std::cos(0.5 + 0.9 * a - 0.6 * b + 1.2 * j + 0.4 * i); };
  // T(a, b, j; i): j excited to a, i to b; pair-symmetric.
  auto T = [&](int a, int b, int j, int i) { return u(a, b, j, i) + u(b, a, i, j); };
  auto R = [&](int a, int b, int j, int i) { return g(no + a, j, no + b, i); };
  // Spin-orbitals: spatial p, spin s at 2p + s; occupied first.
  const int O = 2 * no, V = 2 * nv;
  auto sp = [](int P) { return P % 2; };
  auto ix = [](int P) { return P / 2; };
  // <PQ||RS> over spin-orbitals, P, Q occupied and R, S virtual (virtual labels from 0).
  auto anti = [&](int M, int N, int E, int F) {
    double x = 0.0;
    if (sp(M) == sp(E) && sp(N) == sp(F)) x += g(ix(M), no + ix(E), ix(N), no + ix(F));
    if (sp(M) == sp(F) && sp(N) == sp(E)) x -= g(ix(M), no + ix(F), ix(N), no + ix(E));
    return x;
  };
  // t(IJ, AB): I excited to A, J to B.
  auto t = [&](int I, int J, int A, int B) {
    double x = 0.0;
    if (sp(A) == sp(I) && sp(B) == sp(J)) x += T(ix(A), ix(B), ix(I), ix(J));
    if (sp(A) == sp(J) && sp(B) == sp(I)) x -= T(ix(A), ix(B), ix(J), ix(I));
    return x;
  };
  double Ec = 0.0;
  for (int I = 0; I < O; ++I)
    for (int J = 0; J < O; ++J)
      for (int A = 0; A < V; ++A)
        for (int B = 0; B < V; ++B) Ec += 0.25 * anti(I, J, A, B) * t(I, J, A, B);
  auto q1 = [&](int I, int J, int A, int B) {
    double x = 0.0;
    for (int M = 0; M < O; ++M)
      for (int N = 0; N < O; ++N)
        for (int E = 0; E < V; ++E)
          for (int F = 0; F < V; ++F) {
            const double v = anti(M, N, E, F);
            if (v == 0.0) continue;
            x += 0.25 * v * t(I, J, E, F) * t(M, N, A, B);
            x += 0.5 * v * (t(I, M, A, E) * t(J, N, B, F) - t(J, M, A, E) * t(I, N, B, F) -
                            t(I, M, B, E) * t(J, N, A, F) + t(J, M, B, E) * t(I, N, A, F));
            x -= 0.5 * v * (t(I, M, A, B) * t(J, N, E, F) - t(J, M, A, B) * t(I, N, E, F));
            x -= 0.5 * v * (t(I, J, A, E) * t(M, N, B, F) - t(I, J, B, E) * t(M, N, A, F));
          }
    return x;
  };
  auto G0 = [](int a, int b, int j, int i) { return std::sin(1.1 * a + 0.3 * b - 0.7 * j + 0.2 * i); };
  put("R", nv, nv, no, no, R);
  put("T", nv, nv, no, no, T);
  put("G", nv, nv, no, no, G0);
  if (master) {
    disk_alloc("O", 8 * no * no);
    disk_alloc("V", 8 * nv * nv);
  }
  for (int pass = 0; pass < 2; ++pass) {
    Qooooc("Q", "R", "T", no, nv);
    Qvvooc("R", "T", "W", "U", "O", "V", no, nv);
    TQooooc("G", "T", "Q", no, nv);
    TQvvooc("G", "T", "W", "U", "O", "V", no, nv);
  }
  // Two passes: the intermediates are rebuilt, the residual receives the terms twice.
  const int64_t S = int64_t{nv} * nv * no;
  std::vector<double> x(S);
  double worst = 0.0;
  for (int64_t i = Iproc, pos = 0; i < no; i += Nproc, ++pos) {
    disk_read("G", 8 * pos * S, x.data(), 8 * S);
    for (int j = 0; j < no; ++j)
      for (int b = 0; b < nv; ++b)
        for (int a = 0; a < nv; ++a) {
          // Alpha j, a and beta i, b.
          const int I = 2 * j, J = 2 * static_cast<int>(i) + 1, A = 2 * a, B = 2 * b + 1;
          const double want = G0(a, b, j, static_cast<int>(i)) + 2.0 * (q1(I, J, A, B) + Ec * t(I, J, A, B));
          worst = std::max(worst, std::abs(x[a + nv * b + nv * nv * j] - want));
        }
  }
  EXPECT_LT(worst, 1e-12);
  for (const char* r : {"U", "W", "Q"}) disk_free(r);
  if (master) {
    disk_free("V");
    disk_free("O");
  }
  for (const char* r : {"G", "T", "R"}) disk_free(r);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The unrestricted three-record form against the same spin-orbital sums over
// alpha and beta orbitals of different counts (either spin the larger), with
// generic integrals and generic antisymmetric amplitudes. Every process
// compares the slices it holds.
struct OpenCase {
  int noa, nob, nva, nvb;
};

class OpenQuadratic : public QuadraticTermsFixture {};

// Spin-orbital model: occupied (spin, orbital) then virtual; labels for the
// integrals distinct per spin, occupied first.
struct OpenModel {
  OpenCase c;
  int O() const { return c.noa + c.nob; }
  int V() const { return c.nva + c.nvb; }
  // Occupied spin-orbital I: alpha 0 .. noa-1, then beta.
  int so(int I) const { return I < c.noa ? 0 : 1; }
  int io(int I) const { return I < c.noa ? I : I - c.noa; }
  int sv(int A) const { return A < c.nva ? 0 : 1; }
  int iv(int A) const { return A < c.nva ? A : A - c.nva; }
  int lo(int I) const { return so(I) == 0 ? io(I) : 40 + io(I); }
  int lv(int A) const { return sv(A) == 0 ? c.noa + iv(A) : 40 + c.nob + iv(A); }
  static double w(int x, int y) { return std::sin(0.3 + 0.41 * x + 0.77 * y + 0.021 * x * y); }
  static int pair(int p, int q) { return p > q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p; }
  static double g(int p, int q, int r, int s) {
    const int x = pair(p, q), y = pair(r, s);
    return w(x, y) + w(y, x);
  }
  double anti(int M, int N, int E, int F) const {
    double x = 0.0;
    if (so(M) == sv(E) && so(N) == sv(F)) x += g(lo(M), lv(E), lo(N), lv(F));
    if (so(M) == sv(F) && so(N) == sv(E)) x -= g(lo(M), lv(F), lo(N), lv(E));
    return x;
  }
  double v(int I, int J, int A, int B) const {
    if (so(I) != sv(A) || so(J) != sv(B)) return 0.0;
    return 0.1 * std::cos(0.5 + 0.9 * lv(A) - 0.6 * lv(B) + 1.2 * lo(I) + 0.4 * lo(J) + 0.05 * lo(I) * lv(B));
  }
  double t(int I, int J, int A, int B) const { return v(I, J, A, B) - v(J, I, A, B) - v(I, J, B, A) + v(J, I, B, A); }
  double Ec() const {
    double x = 0.0;
    for (int I = 0; I < O(); ++I)
      for (int J = 0; J < O(); ++J)
        for (int A = 0; A < V(); ++A)
          for (int B = 0; B < V(); ++B) x += 0.25 * anti(I, J, A, B) * t(I, J, A, B);
    return x;
  }
  // The oooo term alone (full = false) or every quadratic term with E_c t (full = true).
  double q(int I, int J, int A, int B, bool full, double ec) const {
    double x = full ? ec * t(I, J, A, B) : 0.0;
    for (int M = 0; M < O(); ++M)
      for (int N = 0; N < O(); ++N)
        for (int E = 0; E < V(); ++E)
          for (int F = 0; F < V(); ++F) {
            const double a = anti(M, N, E, F);
            if (a == 0.0) continue;
            x += 0.25 * a * t(I, J, E, F) * t(M, N, A, B);
            if (!full) continue;
            x += 0.5 * a * (t(I, M, A, E) * t(J, N, B, F) - t(J, M, A, E) * t(I, N, B, F) -
                            t(I, M, B, E) * t(J, N, A, F) + t(J, M, B, E) * t(I, N, A, F));
            x -= 0.5 * a * (t(I, M, A, B) * t(J, N, E, F) - t(J, M, A, B) * t(I, N, E, F));
            x -= 0.5 * a * (t(I, J, A, E) * t(M, N, B, F) - t(I, J, B, E) * t(M, N, A, F));
          }
    return x;
  }
};

// The three records of X from x(I, J, A, B): pp(a, b, j; i) = x(j, i, a, b)
// over alpha, qq over beta, pq(a, e, l; i) = x(l alpha, i beta, a alpha, e beta).
template <class F>
void put_open(const OpenModel& m, const char* pp, const char* qq, const char* pq, F x) {
  const OpenCase& c = m.c;
  put(pp, c.nva, c.nva, c.noa, c.noa, [&](int64_t a, int64_t b, int64_t j, int64_t i) {
    return x(int(j), int(i), int(a), int(b));
  });
  put(qq, c.nvb, c.nvb, c.nob, c.nob, [&](int64_t a, int64_t b, int64_t j, int64_t i) {
    return x(c.noa + int(j), c.noa + int(i), c.nva + int(a), c.nva + int(b));
  });
  put(pq, c.nva, c.nvb, c.noa, c.nob, [&](int64_t a, int64_t e, int64_t l, int64_t i) {
    return x(int(l), c.noa + int(i), int(a), c.nva + int(e));
  });
}

// Largest deviation of the local slices of the three records from x.
template <class F>
double worst_open(const OpenModel& m, const char* pp, const char* qq, const char* pq, F x) {
  const OpenCase& c = m.c;
  double worst = 0.0;
  auto scan = [&](const char* name, int P, int Q, int R, int ns, auto f) {
    const int64_t S = int64_t{P} * Q * R;
    std::vector<double> y(S);
    for (int64_t i = Iproc, pos = 0; i < ns; i += Nproc, ++pos) {
      disk_read(name, 8 * pos * S, y.data(), 8 * S);
      for (int r = 0; r < R; ++r)
        for (int q = 0; q < Q; ++q)
          for (int p = 0; p < P; ++p)
            worst = std::max(worst, std::abs(y[p + P * (q + int64_t{Q} * r)] - f(p, q, r, int(i))));
    }
  };
  scan(pp, c.nva, c.nva, c.noa, c.noa, [&](int a, int b, int j, int i) { return x(j, i, a, b); });
  scan(qq, c.nvb, c.nvb, c.nob, c.nob,
       [&](int a, int b, int j, int i) { return x(c.noa + j, c.noa + i, c.nva + a, c.nva + b); });
  scan(pq, c.nva, c.nvb, c.noa, c.nob,
       [&](int a, int e, int l, int i) { return x(l, c.noa + i, a, c.nva + e); });
  return worst;
}

TEST_F(OpenQuadratic, OoooTermMatchesTheSpinOrbitalSum) {
  for (const OpenCase c : {OpenCase{3, 2, 2, 3}, OpenCase{2, 3, 3, 1}, OpenCase{1, 1, 2, 2}}) {
    SCOPED_TRACE(testing::Message() << "noa " << c.noa << " nob " << c.nob << " on " << Nproc);
    const OpenModel m{c};
    auto g0 = [](int I, int J, int A, int B) { return std::sin(1.1 * A + 0.3 * B - 0.7 * I + 0.2 * J); };
    put_open(m, "Rpp", "Rqq", "Rpq", [&](int I, int J, int A, int B) { return m.anti(I, J, A, B); });
    put_open(m, "Tpp", "Tqq", "Tpq", [&](int I, int J, int A, int B) { return m.t(I, J, A, B); });
    put_open(m, "Gpp", "Gqq", "Gpq", g0);
    // Two passes: Q is rewritten, the residual receives the term twice.
    for (int pass = 0; pass < 2; ++pass) {
      QoooouI("Qpp", "Qqq", "Qpq", "Rpp", "Rqq", "Rpq", "Tpp", "Tqq", "Tpq", c.noa, c.nob, c.nva, c.nvb);
      TQoooouI("Gpp", "Gqq", "Gpq", "Tpp", "Tqq", "Tpq", "Qpp", "Qqq", "Qpq", c.noa, c.nob, c.nva, c.nvb);
    }
    const double worst = worst_open(m, "Gpp", "Gqq", "Gpq", [&](int I, int J, int A, int B) {
      return g0(I, J, A, B) + 2.0 * m.q(I, J, A, B, false, 0.0);
    });
    EXPECT_LT(worst, 1e-12);
    for (const char* r : {"Qpq", "Qqq", "Qpp", "Gpq", "Gqq", "Gpp", "Tpq", "Tqq", "Tpp", "Rpq", "Rqq", "Rpp"})
      disk_free(r);
  }
}

TEST_F(OpenQuadratic, WholeQuadraticResidualMatchesTheSpinOrbitalTerms) {
  for (const OpenCase c : {OpenCase{3, 2, 2, 3}, OpenCase{2, 3, 3, 1}, OpenCase{1, 1, 2, 2}}) {
    SCOPED_TRACE(testing::Message() << "noa " << c.noa << " nob " << c.nob << " on " << Nproc);
    const OpenModel m{c};
    const double ec = m.Ec();
    auto g0 = [](int I, int J, int A, int B) { return std::sin(1.1 * A + 0.3 * B - 0.7 * I + 0.2 * J); };
    put_open(m, "Rpp", "Rqq", "Rpq", [&](int I, int J, int A, int B) { return m.anti(I, J, A, B); });
    put_open(m, "Tpp", "Tqq", "Tpq", [&](int I, int J, int A, int B) { return m.t(I, J, A, B); });
    put_open(m, "Gpp", "Gqq", "Gpq", g0);
    for (int pass = 0; pass < 2; ++pass) {
      QoooouI("Qpp", "Qqq", "Qpq", "Rpp", "Rqq", "Rpq", "Tpp", "Tqq", "Tpq", c.noa, c.nob, c.nva, c.nvb);
      QvvoouI("Wpp", "Wqq", "Wpq", "Wqp", "Up", "Uq", "Rpp", "Rqq", "Rpq", "Tpp", "Tqq", "Tpq", c.noa, c.nob, c.nva,
              c.nvb);
      TQoooouI("Gpp", "Gqq", "Gpq", "Tpp", "Tqq", "Tpq", "Qpp", "Qqq", "Qpq", c.noa, c.nob, c.nva, c.nvb);
      TQvvoouI("Gpp", "Gqq", "Gpq", "Tpp", "Tqq", "Tpq", "Wpp", "Wqq", "Wpq", "Wqp", "Up", "Uq", c.noa, c.nob, c.nva,
               c.nvb);
    }
    const double worst = worst_open(m, "Gpp", "Gqq", "Gpq", [&](int I, int J, int A, int B) {
      return g0(I, J, A, B) + 2.0 * m.q(I, J, A, B, true, ec);
    });
    EXPECT_LT(worst, 1e-12);
    for (const char* r : {"Uq", "Up", "Wqp", "Wpq", "Wqq", "Wpp", "Qpq", "Qqq", "Qpp", "Gpq", "Gqq", "Gpp", "Tpq",
                          "Tqq", "Tpp", "Rpq", "Rqq", "Rpp"})
      disk_free(r);
  }
}

}  // namespace
}  // namespace qv
