// The cubic-singles terms of the singles equations. With X2, Y2
// antisymmetric (spin orbitals) or pair-symmetric (restricted) and
// W1 = U1, the call with (X2, Y2) and the one with (Y2, X2) add
// 3 x dH/dU1 of the quartic form H that the four singles factors of the
// quadruples make between X2 and Y2 (spin orbitals: H = 1/8 X2 Y2 det(U1)
// over four virtual and four occupied indices). Each partial sum is scaled
// by x and added to R1 when complete.
//
// Tests: tests/correlation/amplitude_terms/cubic_singles_terms_test.cpp.
#include "correlation/amplitude_terms/cubic_singles_terms.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

struct Scratch {
  double *P, *Q, *work;
  explicit Scratch(Index no, Index nv) {
    P = arena_alloc<double>(no * no * no * no + no * no + no * nv);
    Q = P + no * no * no * no;
    work = Q + no * no;
  }
  ~Scratch() { arena_free(P); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// work(a,l) = sum_b X2(a,b,i,j) s(b,l), for one occupied pair.
void half_contract(double* work, const double* X2, const double* s, Index i, Index j, Index no, Index nv) {
  for (Index l = 0; l < no; ++l)
    for (Index a = 0; a < nv; ++a) {
      double t = 0;
      for (Index b = 0; b < nv; ++b) t += X2[at4(a, b, i, j, nv, nv, no)] * s[at2(b, l, nv)];
      work[at2(a, l, nv)] = t;
    }
}

// P(k,l,i,j) (+)= sum_a s(a,k) work(a,l).
void finish_pair(double* P, const double* work, const double* s, Index i, Index j, Index no, Index nv, bool add) {
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k) {
      double t = 0;
      for (Index a = 0; a < nv; ++a) t += s[at2(a, k, nv)] * work[at2(a, l, nv)];
      double& p = P[at4(k, l, i, j, no, no, no)];
      p = add ? p + t : t;
    }
}

// Steps with the outer vector w of the spin-orbital form: Q, sigma, M, N and
// the pair-by-pair contraction of P with Y2 w.
void spin_orbital_outer(double* R1, const Scratch& s, const double* w, const double* Y2, double x, Index no, Index nv) {
  double* P = s.P;
  double* Q = s.Q;
  double* work = s.work;
  auto y2 = [&](Index a, Index b, Index i, Index j) { return Y2[at4(a, b, i, j, nv, nv, no)]; };
  double sigma = 0;
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k) {
      double t = 0;
      for (Index m = 0; m < no; ++m) t += P[at4(k, m, i, m, no, no, no)];
      Q[at2(k, i, no)] = t;
    }
  for (Index k = 0; k < no; ++k) sigma += Q[at2(k, k, no)];
  for (Index k = 0; k < no; ++k)
    for (Index b = 0; b < nv; ++b) {
      double t = 0;
      for (Index m = 0; m < no; ++m) t += w[at2(b, m, nv)] * Q[at2(k, m, no)];
      work[at2(b, k, nv)] = -2 * t + sigma * w[at2(b, k, nv)];
    }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double t = 0;
      for (Index k = 0; k < no; ++k)
        for (Index b = 0; b < nv; ++b) t += y2(a, b, i, k) * work[at2(b, k, nv)];
      R1[at2(a, i, nv)] += x * t;
    }
  for (Index k = 0; k < no; ++k)
    for (Index a = 0; a < nv; ++a) {
      double t = 0;
      for (Index m = 0; m < no; ++m)
        for (Index b = 0; b < nv; ++b) t += y2(a, b, k, m) * w[at2(b, m, nv)];
      work[at2(a, k, nv)] = -2 * t;
    }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double t = 0;
      for (Index k = 0; k < no; ++k) t += work[at2(a, k, nv)] * Q[at2(k, i, no)];
      R1[at2(a, i, nv)] += x * t;
    }
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k) {
      for (Index m = 0; m < no; ++m)
        for (Index a = 0; a < nv; ++a) {
          double t = 0;
          for (Index b = 0; b < nv; ++b) t += y2(a, b, k, l) * w[at2(b, m, nv)];
          work[at2(a, m, nv)] = t;
        }
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double t = 0;
          for (Index m = 0; m < no; ++m) t += P[at4(k, l, i, m, no, no, no)] * work[at2(a, m, nv)];
          R1[at2(a, i, nv)] += x * t;
        }
    }
}

}  // namespace

void sci_H1111T2(double* R1, const double* U1, const double* W1, const double* X2, const double* Y2, int No, double x,
                 int Nv) {
  const Index no = No, nv = Nv;
  const Scratch s(no, nv);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      half_contract(s.work, X2, U1, i, j, no, nv);
      finish_pair(s.P, s.work, U1, i, j, no, nv, false);
    }
  spin_orbital_outer(R1, s, W1, Y2, x, no, nv);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      half_contract(s.work, X2, W1, i, j, no, nv);
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k) s.P[at4(k, l, i, j, no, no, no)] = 0;
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k) {
          double t = 0;
          for (Index a = 0; a < nv; ++a) t += U1[at2(a, k, nv)] * s.work[at2(a, l, nv)];
          s.P[at4(k, l, i, j, no, no, no)] += t;
          s.P[at4(l, k, i, j, no, no, no)] -= t;
        }
    }
  spin_orbital_outer(R1, s, U1, Y2, x, no, nv);
}

namespace {

// Q(k,i) = sum_m [2 P(k,m,i,m) - P(k,m,m,i)], sigma = 2 sum_k Q(k,k), then
// the M and N contractions with Yt and the outer vector w (steps common to
// both stages of the restricted form).
void restricted_outer(double* R1, const Scratch& s, const double* w, const double* Y2, double x, Index no, Index nv) {
  double* P = s.P;
  double* Q = s.Q;
  double* work = s.work;
  auto yt = [&](Index a, Index b, Index i, Index j) {
    return 2 * Y2[at4(a, b, i, j, nv, nv, no)] - Y2[at4(b, a, i, j, nv, nv, no)];
  };
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k) {
      double t = 0;
      for (Index m = 0; m < no; ++m) t += 2 * P[at4(k, m, i, m, no, no, no)] - P[at4(k, m, m, i, no, no, no)];
      Q[at2(k, i, no)] = t;
    }
  double sigma = 0;
  for (Index k = 0; k < no; ++k) sigma += Q[at2(k, k, no)];
  sigma *= 2;
  for (Index k = 0; k < no; ++k)
    for (Index b = 0; b < nv; ++b) {
      double t = 0;
      for (Index m = 0; m < no; ++m) t += Q[at2(k, m, no)] * w[at2(b, m, nv)];
      work[at2(b, k, nv)] = sigma * w[at2(b, k, nv)] - 2 * t;
    }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double t = 0;
      for (Index k = 0; k < no; ++k)
        for (Index b = 0; b < nv; ++b) t += yt(a, b, i, k) * work[at2(b, k, nv)];
      R1[at2(a, i, nv)] += x * t;
    }
  for (Index k = 0; k < no; ++k)
    for (Index a = 0; a < nv; ++a) {
      double t = 0;
      for (Index m = 0; m < no; ++m)
        for (Index b = 0; b < nv; ++b) t += yt(a, b, k, m) * w[at2(b, m, nv)];
      work[at2(a, k, nv)] = -2 * t;
    }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double t = 0;
      for (Index k = 0; k < no; ++k) t += work[at2(a, k, nv)] * Q[at2(k, i, no)];
      R1[at2(a, i, nv)] += x * t;
    }
}

// R1(a,i) += f sum_{k,l,m} A(k,l,i,m) sum_b y(a,b,k,l) w(b,m), pair by pair;
// A(k,l,i,m) read through a.
template <typename Doubles, typename Oooo>
void pair_contraction(double* R1, double* work, Oooo A, Doubles y, const double* w, double f, Index no, Index nv) {
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k) {
      for (Index m = 0; m < no; ++m)
        for (Index a = 0; a < nv; ++a) {
          double t = 0;
          for (Index b = 0; b < nv; ++b) t += y(a, b, k, l) * w[at2(b, m, nv)];
          work[at2(a, m, nv)] = t;
        }
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double t = 0;
          for (Index m = 0; m < no; ++m) t += A(k, l, i, m) * work[at2(a, m, nv)];
          R1[at2(a, i, nv)] += f * t;
        }
    }
}

}  // namespace

void rci_H1111T2(double* R1, const double* U1, const double* W1, const double* X2, const double* Y2, int No, double x,
                 int Nv) {
  const Index no = No, nv = Nv;
  const Scratch s(no, nv);
  auto y = [&](Index a, Index b, Index i, Index j) { return Y2[at4(a, b, i, j, nv, nv, no)]; };
  auto yt = [&](Index a, Index b, Index i, Index j) { return 2 * y(a, b, i, j) - y(b, a, i, j); };
  auto ya = [&](Index a, Index b, Index i, Index j) { return y(a, b, i, j) - y(b, a, i, j); };
  auto p = [&](Index k, Index l, Index i, Index m) { return s.P[at4(k, l, i, m, no, no, no)]; };
  auto pa = [&](Index k, Index l, Index i, Index m) { return p(k, l, i, m) - p(k, l, m, i); };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      half_contract(s.work, X2, U1, i, j, no, nv);
      finish_pair(s.P, s.work, U1, i, j, no, nv, false);
    }
  restricted_outer(R1, s, W1, Y2, x, no, nv);
  pair_contraction(R1, s.work, p, yt, W1, 2 * x, no, nv);
  // P'(k,l,i,j) = sum_ab X2(a,b,i,j) [W1(a,k) U1(b,l) + U1(a,k) W1(b,l)],
  // the two halves in turn through the one work array.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      half_contract(s.work, X2, U1, i, j, no, nv);
      finish_pair(s.P, s.work, W1, i, j, no, nv, false);
      half_contract(s.work, X2, W1, i, j, no, nv);
      finish_pair(s.P, s.work, U1, i, j, no, nv, true);
    }
  restricted_outer(R1, s, U1, Y2, x, no, nv);
  pair_contraction(R1, s.work, pa, ya, U1, x, no, nv);
  pair_contraction(R1, s.work, p, y, U1, 2 * x, no, nv);
}

}  // namespace qv
