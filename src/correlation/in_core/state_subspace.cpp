// A Davidson-type iteration for one root of a non-symmetric matrix, the
// root followed by its overlap with the start vector rather than by its
// place in energy order: where the one-hole and 2h1p parts mix strongly, a
// Rayleigh-quotient step with DIIS over the unshifted diagonal wanders
// among the satellites (CH3F's seventh hole heads for one of hole weight
// 0.04) or creeps (LiF's fifth, g 3e-3 at 128 passes); the shifted
// correction -r / (D - E) over a subspace of up to kMaxSubspace vectors
// reaches the root the full diagonalisation gives. The small projected
// matrix G takes the eigenvalues of the Hessenberg QR and its eigenvectors
// by inverse iteration, so a complex pair of the non-symmetric G stands by
// its real part and one real vector of its plane until the space grows
// past it: the steps of r_E_CCSDI's iteration (ccsdi_states.cpp) over the
// in-core drivers' vectors and products. The states found may be held in
// the space, deflated (their block of G apart): the spin-orbital and
// unrestricted CCSDSD(I) states where DIIS stalls (state_settled), whose
// start may lead back to a state found or to its degenerate partner. The
// lowest roots of one space over many starts together (lowest_subspace)
// serve the lowest-states check of CCSDSD: a state of mostly doubles holds
// little of any one start.
// Tests: tests/correlation/in_core/iteration_passes_test.cpp (a root of a
// non-symmetric matrix of known spectrum reached from its start, the
// start's weights; the lowest three from a start that holds almost none of
// them), tests/decks/correlation/bench_lowest_roots.py (the R_CCSDSDI
// states of inner-valence holes against a full diagonalisation, the hole
// whose weight several roots share; the CCSDSD states of C2 against full
// diagonalisations).
#include "correlation/in_core/state_subspace.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/general_eigen.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Vectors kept before a restart from the followed vector alone: the
// inner-valence states converge within them (CH3F's seventh hole in 120
// passes).
constexpr int kMaxSubspace = 160;
// |D - E| below this is held there (a diagonal element at the root).
constexpr double kSmallDenominator = 1e-4;
// A held state whose part outside those before it is smaller than this is
// one of them again (two start roots that led to one state).
constexpr double kHeldDependent = 1e-4;
// A correction whose part outside V is smaller than this adds nothing.
constexpr double kLinearlyDependent = 1e-12;
// Below this |r| the vector taken is the refined one at the Ritz value E
// (the y of least |(W - E V) y|), not the Ritz vector: where H is far from
// normal the Ritz vector of a settled E need not settle (N2+ at 1.80 A, its
// 61st root, E within 1e-9 of the full diagonalisation from pass 40 on,
// |r| jittering between 2e-7 and 8e-6 for 128 passes; refined: |r| 1e-7 at
// pass 89). Above it E is not yet settled enough to refine at.
constexpr double kRefinedBelow = 1e-5;
// Below this |r| the Ritz vector again: the refined one comes from the
// squares P - E (G + G^T) + E^2, which resolve |r| only to about 1e-8 |W|
// (planar HNO's fifth state on the restricted bench, at 1e-10: 103 passes
// more with the refined vector down to its threshold).
constexpr double kRefinedFloor = 1e-7;
// A refined vector whose overlap with the Ritz vector is below this is
// another root's of a level (C2's degenerate pairs), not taken.
constexpr double kRefinedNear = 0.9;
// lowest_subspace: roots of G whose real parts lie closer than this form
// one level (a degenerate pair splits by about this much in a space not yet
// converged), the inverse iterations per level, and the part of a start or
// correction outside V below which it adds nothing (relative).
constexpr double kLevelSpread = 1e-3;
constexpr int kInverseSteps = 4;
constexpr double kJointDependent = 1e-3;

// The right eigenvector y of G (m x m) of the target root: the one whose
// vector V y overlaps most with the start (h_k = <v_k|start>); returns its
// eigenvalue, and in rival the largest overlap of another root's. A complex
// pair stands by its real part and a real vector of its plane: the
// subspace grows until the root is real.
double followed_eigenpair(const std::vector<double>& G, const std::vector<double>& h, int m, std::vector<double>& y,
                          double* rival) {
  std::vector<double> wr, wi;
  general_eigenvalues(G, m, wr, wi);
  // G = Q H Q^T by Householder reflections (H upper Hessenberg, Q orthogonal):
  // each eigenvector by inverse iteration on H, O(m^2) a root.
  std::vector<double> H = G, Q(static_cast<size_t>(m) * m, 0.0), u(m);
  auto at = [m](std::vector<double>& A, int i, int j) -> double& { return A[i + static_cast<size_t>(m) * j]; };
  for (int k = 0; k < m; ++k) at(Q, k, k) = 1.0;
  for (int k = 0; k + 2 < m; ++k) {
    double alpha = 0.0;
    for (int i = k + 1; i < m; ++i) alpha += at(H, i, k) * at(H, i, k);
    alpha = std::sqrt(alpha);
    if (alpha == 0.0) continue;
    if (at(H, k + 1, k) > 0.0) alpha = -alpha;
    std::fill(u.begin(), u.end(), 0.0);
    for (int i = k + 1; i < m; ++i) u[i] = at(H, i, k);
    u[k + 1] -= alpha;
    double uu = 0.0;
    for (int i = k + 1; i < m; ++i) uu += u[i] * u[i];
    if (uu == 0.0) continue;
    // H = P H P, Q = Q P with P = 1 - 2 u u^T / u^T u.
    for (int j = 0; j < m; ++j) {
      double d = 0.0;
      for (int i = k + 1; i < m; ++i) d += u[i] * at(H, i, j);
      d *= 2.0 / uu;
      for (int i = k + 1; i < m; ++i) at(H, i, j) -= d * u[i];
    }
    for (int i = 0; i < m; ++i) {
      double d = 0.0;
      for (int j = k + 1; j < m; ++j) d += at(H, i, j) * u[j];
      d *= 2.0 / uu;
      for (int j = k + 1; j < m; ++j) at(H, i, j) -= d * u[j];
      double e = 0.0;
      for (int j = k + 1; j < m; ++j) e += at(Q, i, j) * u[j];
      e *= 2.0 / uu;
      for (int j = k + 1; j < m; ++j) at(Q, i, j) -= e * u[j];
    }
  }
  std::vector<double> qh(m, 0.0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) qh[j] += at(Q, i, j) * h[i];
  double scale = 0.0;
  for (const double v : H) scale = std::max(scale, std::abs(v));
  const double tiny = 1e-15 * std::max(scale, 1.0);
  // (H - lambda) z = b by elimination between neighbouring rows.
  auto solve = [&](double lambda, std::vector<double>& z) {
    std::vector<double> A = H;
    for (int k = 0; k < m; ++k) at(A, k, k) -= lambda;
    for (int k = 0; k + 1 < m; ++k) {
      if (std::abs(at(A, k + 1, k)) > std::abs(at(A, k, k))) {
        for (int c = k; c < m; ++c) std::swap(at(A, k, c), at(A, k + 1, c));
        std::swap(z[k], z[k + 1]);
      }
      if (std::abs(at(A, k, k)) < tiny) at(A, k, k) = at(A, k, k) < 0.0 ? -tiny : tiny;
      const double f = at(A, k + 1, k) / at(A, k, k);
      if (f == 0.0) continue;
      for (int c = k + 1; c < m; ++c) at(A, k + 1, c) -= f * at(A, k, c);
      z[k + 1] -= f * z[k];
    }
    if (std::abs(at(A, m - 1, m - 1)) < tiny) at(A, m - 1, m - 1) = at(A, m - 1, m - 1) < 0.0 ? -tiny : tiny;
    for (int k = m - 1; k >= 0; --k) {
      double v = z[k];
      for (int c = k + 1; c < m; ++c) v -= at(A, k, c) * z[c];
      z[k] = v / at(A, k, k);
    }
  };
  double lambda = 0.0, best = -1.0;
  *rival = 0.0;
  std::vector<double> z, zb;
  for (int k = 0; k < m; ++k) {
    if (wi[k] < 0.0) continue;  // one of each pair
    z.assign(m, 1.0 / std::sqrt(static_cast<double>(m)));
    for (int it = 0; it < 3; ++it) {
      solve(wr[k], z);
      double ss = 0.0;
      for (const double v : z) ss += v * v;
      const double f = 1.0 / std::sqrt(ss);
      for (double& v : z) v *= f;
    }
    double o = 0.0;
    for (int l = 0; l < m; ++l) o += z[l] * qh[l];
    if (std::abs(o) > best) {
      *rival = best;
      best = std::abs(o);
      lambda = wr[k];
      zb = z;
    } else {
      *rival = std::max(*rival, std::abs(o));
    }
  }
  y.assign(m, 0.0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) y[i] += at(Q, i, j) * zb[j];
  int big = 0;
  for (int k = 0; k < m; ++k)
    if (std::abs(y[k]) > std::abs(y[big])) big = k;
  if (y[big] < 0.0)
    for (double& v : y) v = -v;
  return lambda;
}

// As followed_eigenpair with the first nh vectors of V spanning converged
// states, H on them nearly inside their span (G's block below them near
// zero): the new roots are those of the block G22 of the other vectors, the
// root followed among them by the start's overlap, with no held root to
// pass over (a degenerate partner of a held state mixes with it in G's
// eigenvectors, not in G22's). Its part in the held span, y1 of
// (E - G11) y1 = G12 y2, by damped least squares: at a partner's E the
// matrix is singular along the held partner, whose share stays out.
// y (m) = (y1, y2) with y1 the part in the held span of the root E of
// G22 whose vector is y2 (n = m - nh).
void with_held_part(const std::vector<double>& G, int m, int nh, double E, const std::vector<double>& y2,
                    std::vector<double>& y) {
  const int n = m - nh;
  // A = E - G11, b = G12 y2; (A^T A + damping) y1 = A^T b.
  std::vector<double> A(static_cast<size_t>(nh) * nh), b(nh, 0.0), N(static_cast<size_t>(nh) * nh, 0.0), c(nh, 0.0);
  double scale = 0.0;
  for (int l = 0; l < nh; ++l)
    for (int k = 0; k < nh; ++k) {
      A[k + nh * l] = (k == l ? E : 0.0) - G[k + m * l];
      scale = std::max(scale, std::abs(A[k + nh * l]));
    }
  for (int k = 0; k < nh; ++k)
    for (int l = 0; l < n; ++l) b[k] += G[k + m * (nh + l)] * y2[l];
  for (int i = 0; i < nh; ++i) {
    for (int k = 0; k < nh; ++k) c[i] += A[k + nh * i] * b[k];
    for (int j = 0; j < nh; ++j)
      for (int k = 0; k < nh; ++k) N[i + nh * j] += A[k + nh * i] * A[k + nh * j];
  }
  const double damping = 1e-16 * std::max(scale * scale, 1.0);
  for (int i = 0; i < nh; ++i) N[i + nh * i] += damping;
  // N is symmetric positive definite: elimination without pivots.
  for (int k = 0; k < nh; ++k)
    for (int i = k + 1; i < nh; ++i) {
      const double f = N[i + nh * k] / N[k + nh * k];
      for (int j = k; j < nh; ++j) N[i + nh * j] -= f * N[k + nh * j];
      c[i] -= f * c[k];
    }
  y.assign(m, 0.0);
  for (int k = nh - 1; k >= 0; --k) {
    double v = c[k];
    for (int j = k + 1; j < nh; ++j) v -= N[k + nh * j] * y[j];
    y[k] = v / N[k + nh * k];
  }
  for (int l = 0; l < n; ++l) y[nh + l] = y2[l];
}

double deflated_eigenpair(const std::vector<double>& G, const std::vector<double>& h, int m, int nh,
                          std::vector<double>& y, double* rival) {
  const int n = m - nh;
  std::vector<double> G22(static_cast<size_t>(n) * n), h2(h.begin() + nh, h.end()), y2;
  for (int l = 0; l < n; ++l)
    for (int k = 0; k < n; ++k) G22[k + n * l] = G[nh + k + m * (nh + l)];
  const double E = followed_eigenpair(G22, h2, n, y2, rival);
  with_held_part(G, m, nh, E, y2, y);
  return E;
}

// The refined vector at E: of the vectors y = T z that the deflation
// allows (z over the nh + 1 .. m-th vectors of V, their held part as the
// Ritz vector's, with_held_part, linear in z), the one that makes |(W - E
// V) y| / |y| least (V orthonormal, P_kl = <w_k|w_l>): the lowest root of
// T^T M T z = mu T^T T z, M = P - E (G + G^T) + E^2. y the Ritz vector on
// entry; false, y kept, where the refined vector lies far from it: E is
// then a level of several roots (a degenerate set), of which the least
// |r| picks any.
bool refined_vector(const std::vector<double>& G, const std::vector<double>& P, int m, int nh, double E,
                    std::vector<double>& y) {
  const size_t M = m, n = m - nh;
  std::vector<double> T(M * n, 0.0), e(n, 0.0), col;
  for (size_t j = 0; j < n; ++j) {
    if (nh == 0) {
      T[j + M * j] = 1.0;
      continue;
    }
    e.assign(n, 0.0);
    e[j] = 1.0;
    with_held_part(G, m, nh, E, e, col);
    std::copy(col.begin(), col.end(), T.begin() + static_cast<std::ptrdiff_t>(M * j));
  }
  std::vector<double> A(n * n, 0.0), B(n * n, 0.0);
  const auto at = [&](size_t i, size_t l) {
    return P[i + M * l] - E * (G[i + M * l] + G[l + M * i]) + (i == l ? E * E : 0.0);
  };
  if (nh == 0) {  // T = 1
    for (size_t j = 0; j < n; ++j) {
      B[j + n * j] = 1.0;
      for (size_t i = 0; i < n; ++i) A[i + n * j] = at(i, j);
    }
  } else {
    std::vector<double> MT(M * n, 0.0);
    for (size_t j = 0; j < n; ++j)
      for (size_t l = 0; l < M; ++l) {
        const double t = T[l + M * j];
        if (t == 0.0) continue;
        for (size_t i = 0; i < M; ++i) MT[i + M * j] += at(i, l) * t;
      }
    for (size_t j = 0; j < n; ++j)
      for (size_t i = 0; i < n; ++i)
        for (size_t l = 0; l < M; ++l) {
          A[i + n * j] += T[l + M * i] * MT[l + M * j];
          B[i + n * j] += T[l + M * i] * T[l + M * j];
        }
  }
  // B = C C^T (C lower), then C^-1 A C^-T by rows and columns.
  for (size_t k = 0; k < n; ++k) {
    double d = B[k + n * k];
    for (size_t l = 0; l < k; ++l) d -= B[k + n * l] * B[k + n * l];
    if (!(d > 0.0)) return false;
    B[k + n * k] = std::sqrt(d);
    for (size_t i = k + 1; i < n; ++i) {
      double v = B[i + n * k];
      for (size_t l = 0; l < k; ++l) v -= B[i + n * l] * B[k + n * l];
      B[i + n * k] = v / B[k + n * k];
    }
  }
  for (size_t j = 0; j < n; ++j)  // A = C^-1 A: each column forward
    for (size_t i = 0; i < n; ++i) {
      double v = A[i + n * j];
      for (size_t l = 0; l < i; ++l) v -= B[i + n * l] * A[l + n * j];
      A[i + n * j] = v / B[i + n * i];
    }
  for (size_t i = 0; i < n; ++i)  // A = A C^-T: each row forward
    for (size_t j = 0; j < n; ++j) {
      double v = A[i + n * j];
      for (size_t l = 0; l < j; ++l) v -= A[i + n * l] * B[j + n * l];
      A[i + n * j] = v / B[j + n * j];
    }
  std::vector<double> S(n * (n + 1) / 2), Z(n * n), w(n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j <= i; ++j) S[i * (i + 1) / 2 + j] = 0.5 * (A[i + n * j] + A[j + n * i]);
  diagm(S.data(), Z.data(), w.data(), static_cast<int>(n));
  // z = C^-T u, y = T z.
  std::vector<double> z(Z.begin(), Z.begin() + static_cast<std::ptrdiff_t>(n)), yr(M, 0.0);
  for (size_t k = n; k-- > 0;) {
    double v = z[k];
    for (size_t l = k + 1; l < n; ++l) v -= B[l + n * k] * z[l];
    z[k] = v / B[k + n * k];
  }
  for (size_t j = 0; j < n; ++j)
    for (size_t i = 0; i < M; ++i) yr[i] += T[i + M * j] * z[j];
  const double o = dot(yr.data(), y.data(), m) / std::sqrt(dot(yr.data(), yr.data(), m) * dot(y.data(), y.data(), m));
  if (std::abs(o) < kRefinedNear) return false;
  if (o < 0.0)
    for (double& v : yr) v = -v;
  y = yr;
  return true;
}

// The LU factors of A - shift (m x m, column-major) with row pivots, tiny
// pivots held at 1e-15 of the largest element: inverse iteration at an
// eigenvalue itself.
struct ShiftedLu {
  int m;
  std::vector<double> A;
  std::vector<int> pivot;
  ShiftedLu(const std::vector<double>& G, int m_, double shift) : m(m_), A(G), pivot(m_) {
    double big = 0.0;
    for (const double v : A) big = std::max(big, std::abs(v));
    const double tiny = 1e-15 * std::max(big, 1.0);
    for (int k = 0; k < m; ++k) A[k + static_cast<size_t>(m) * k] -= shift;
    for (int k = 0; k < m; ++k) {
      int p = k;
      for (int i = k + 1; i < m; ++i)
        if (std::abs(at(i, k)) > std::abs(at(p, k))) p = i;
      pivot[k] = p;
      if (p != k)
        for (int c = 0; c < m; ++c) std::swap(at(k, c), at(p, c));
      if (std::abs(at(k, k)) < tiny) at(k, k) = at(k, k) < 0.0 ? -tiny : tiny;
      for (int i = k + 1; i < m; ++i) {
        const double f = at(i, k) /= at(k, k);
        if (f == 0.0) continue;
        for (int c = k + 1; c < m; ++c) at(i, c) -= f * at(k, c);
      }
    }
  }
  double& at(int i, int j) { return A[i + static_cast<size_t>(m) * j]; }
  void solve(double* z) {
    for (int k = 0; k < m; ++k) {
      std::swap(z[k], z[pivot[k]]);
      for (int i = k + 1; i < m; ++i) z[i] -= at(i, k) * z[k];
    }
    for (int k = m - 1; k >= 0; --k) {
      double v = z[k];
      for (int c = k + 1; c < m; ++c) v -= at(k, c) * z[c];
      z[k] = v / at(k, k);
    }
  }
};

// The columns of Y (m x k) made orthonormal in place; false when one is
// left with too little.
bool orthonormal_columns(std::vector<double>& Y, int m, int k) {
  for (int j = 0; j < k; ++j) {
    double* y = Y.data() + static_cast<size_t>(m) * j;
    const double before = std::sqrt(dot(y, y, m));
    for (int twice = 0; twice < 2; ++twice)
      for (int l = 0; l < j; ++l) {
        const double* u = Y.data() + static_cast<size_t>(m) * l;
        add(y, u, m, -dot(u, y, m));
      }
    const double n = std::sqrt(dot(y, y, m));
    if (!(n > 1e-10 * before)) return false;
    scale(y, m, 1.0 / n);
  }
  return true;
}

}  // namespace

double state_subspace(const StateDiis& s, double* x, double* g, const double* D, double weight[2],
                      const std::vector<FoundState>* held) {
  const int64_t L = s.L;
  std::vector<std::vector<double>> V, W;
  std::vector<double> start(x, x + L), t(x, x + L), hx(L, 0.0), xr(L, 0.0), G, Gn, h, xs;
  // P_kl = <w_k|w_l>: |(W - E V) y|^2 = y^T (P - E (G + G^T) + E^2) y for the refined vector.
  std::vector<double> P, Pn;
  // Over the vectors c the sigma returns, where they are not x itself.
  auto mapped = [&](const double* y, std::vector<double>& c) {
    if (s.unmap) {
      xs.assign(y, y + L);
      const double* m = s.sigma(xs.data(), g);
      c.assign(m, m + L);
    } else {
      c.assign(y, y + L);
    }
  };
  auto apply = [&](const double* c) {
    if (s.unmap) {
      xs.resize(L);
      s.unmap(c, xs.data());
      s.sigma(xs.data(), g);
    } else {
      s.sigma(c, g);
    }
  };
  auto result = [&] {
    if (!s.unmap) {
      copy(x, xr.data(), L);
      return;
    }
    s.unmap(xr.data(), x);
    scale(x, L, 1.0 / std::sqrt(s.product(x, x)));
  };
  if (s.unmap) mapped(x, start);
  scale(start.data(), L, 1.0 / std::sqrt(s.product(start.data(), start.data())));
  t = start;
  // u made orthogonal to V; its norm returned.
  auto orthogonal = [&](std::vector<double>& u) {
    for (int twice = 0; twice < 2; ++twice)
      for (const std::vector<double>& v : V) add(u.data(), v.data(), L, -s.product(v.data(), u.data()));
    return std::sqrt(s.product(u.data(), u.data()));
  };
  // V and W grow by t and H t, G by a row and a column; h_k = <v_k|start>.
  auto grow = [&](const std::vector<double>& u) {
    V.push_back(u);
    apply(u.data());
    W.emplace_back(g, g + L);
    const int m = static_cast<int>(V.size());
    Gn.assign(static_cast<size_t>(m) * m, 0.0);
    for (int l = 0; l + 1 < m; ++l)
      for (int k = 0; k + 1 < m; ++k) Gn[k + m * l] = G[k + (m - 1) * l];
    for (int k = 0; k < m; ++k) {
      Gn[k + m * (m - 1)] = s.product(V[k].data(), W[m - 1].data());
      Gn[m - 1 + m * k] = s.product(V[m - 1].data(), W[k].data());
    }
    G.swap(Gn);
    Pn.assign(static_cast<size_t>(m) * m, 0.0);
    for (int l = 0; l + 1 < m; ++l)
      for (int k = 0; k + 1 < m; ++k) Pn[k + m * l] = P[k + (m - 1) * l];
    for (int k = 0; k < m; ++k) Pn[k + m * (m - 1)] = Pn[m - 1 + m * k] = s.product(W[k].data(), W[m - 1].data());
    P.swap(Pn);
    h.push_back(s.product(V[m - 1].data(), start.data()));
  };
  // The states held stay in V through every restart, deflated: the root
  // followed is a new one, not a state found before.
  if (held != nullptr)
    for (const FoundState& f : *held) {
      std::vector<double> u;
      mapped(f.x.data(), u);
      const double before = std::sqrt(s.product(u.data(), u.data()));
      const double n = orthogonal(u);
      if (!(n > kHeldDependent * before)) continue;
      scale(u.data(), L, 1.0 / n);
      grow(u);
    }
  const int nh = static_cast<int>(V.size());
  if (nh > 0) {
    const double n = orthogonal(t);
    if (!(n > kLinearlyDependent)) {
      if (s.quiet) return std::nan("");
      ic_not_converged(s.driver);
    }
    scale(t.data(), L, 1.0 / n);
  }
  // From the held and x (xr, hx = H xr) alone.
  auto restart = [&] {
    if (nh > 0) {
      V.resize(nh);
      W.resize(nh);
      for (int k = 0; k < nh; ++k) {
        const double c = s.product(V[k].data(), xr.data());
        add(xr.data(), V[k].data(), L, -c);
        add(hx.data(), W[k].data(), L, -c);
      }
      const double f = 1.0 / std::sqrt(s.product(xr.data(), xr.data()));
      scale(xr.data(), L, f);
      scale(hx.data(), L, f);
      const int m = nh + 1;
      V.push_back(xr);
      W.push_back(hx);
      G.assign(static_cast<size_t>(m) * m, 0.0);
      P.assign(static_cast<size_t>(m) * m, 0.0);
      h.assign(m, 0.0);
      for (int l = 0; l < m; ++l) {
        for (int k = 0; k < m; ++k) {
          G[k + m * l] = s.product(V[k].data(), W[l].data());
          P[k + m * l] = s.product(W[k].data(), W[l].data());
        }
        h[l] = s.product(V[l].data(), start.data());
      }
      return;
    }
    V.assign(1, xr);
    W.assign(1, hx);
    G.assign(1, s.product(xr.data(), hx.data()));
    P.assign(1, s.product(hx.data(), hx.data()));
    h.assign(1, s.product(xr.data(), start.data()));
  };
  double last = std::nan(""), left = INFINITY;  // E and |r| of the last pass
  for (int pass = 0; pass < s.passes; ++pass) {
    if (static_cast<int>(V.size()) == kMaxSubspace + nh) restart();
    grow(t);
    const int m = static_cast<int>(V.size());
    std::vector<double> y;
    double rival = 0.0;
    const double E = nh == 0 ? followed_eigenpair(G, h, m, y, &rival) : deflated_eigenpair(G, h, m, nh, y, &rival);
    const auto residual = [&] {
      clear(xr.data(), L, 0.0);
      clear(hx.data(), L, 0.0);
      for (int k = 0; k < m; ++k) {
        add(xr.data(), V[k].data(), L, y[k]);
        add(hx.data(), W[k].data(), L, y[k]);
      }
      const double f = 1.0 / std::sqrt(s.product(xr.data(), xr.data()));
      scale(xr.data(), L, f);
      scale(hx.data(), L, f);
      for (int64_t p = 0; p < L; ++p) t[p] = hx[p] - E * xr[p];
      return std::sqrt(s.product(t.data(), t.data()));
    };
    double rho = residual();
    if (rho < kRefinedBelow && rho > std::max(s.converged, kRefinedFloor) && refined_vector(G, P, m, nh, E, y))
      rho = residual();
    if (!s.quiet) {
      std::printf(" iter=%2d: E=%12.9lf, g=%10.8lf\n", pass, E, rho);
      std::fflush(stdout);
    }
    last = E;
    left = rho;
    if (rho <= s.converged) {
      result();
      copy(g, t.data(), L);
      const double o = s.product(xr.data(), start.data());
      weight[0] = o * o;
      weight[1] = rival * rival;
      if (s.open != nullptr) *s.open = 0.0;
      return E;
    }
    for (int64_t p = 0; p < L; ++p) {
      double d = D[p] - E;
      if (std::abs(d) < kSmallDenominator) d = d < 0.0 ? -kSmallDenominator : kSmallDenominator;
      t[p] = -t[p] / d;
    }
    if (s.physical) s.physical(t.data());
    const double t0 = std::sqrt(s.product(t.data(), t.data()));
    double tn = orthogonal(t);
    if (tn <= kLinearlyDependent * t0 || tn == 0.0) {
      // The correction lies in V: the space starts again from x, and the
      // residual's part outside it goes on.
      restart();
      for (int64_t p = 0; p < L; ++p) t[p] = hx[p] - E * xr[p];
      if (s.physical) s.physical(t.data());
      for (const std::vector<double>& v : V) add(t.data(), v.data(), L, -s.product(v.data(), t.data()));
      tn = std::sqrt(s.product(t.data(), t.data()));
      if (tn == 0.0) break;
    }
    scale(t.data(), L, 1.0 / tn);
  }
  result();
  if (s.open != nullptr) {
    *s.open = left;
    return last;
  }
  if (s.quiet) return std::nan("");
  ic_not_converged(s.driver);
}

double state_settled(const StateDiis& s, const DiisRing& ring, double* x, double* g, const double* v, int64_t n1,
                     const std::vector<FoundState>* off, const std::vector<FoundState>& held) {
  if (s.diagonal == nullptr) return state_from(s, ring, x, g, v, n1, off);
  StateDiis diis = s;
  double left = 0.0;
  diis.open = &left;
  const double E = state_from(diis, ring, x, g, v, n1, off);
  if (std::isnan(E)) return E;
  const bool again = off != nullptr && left == 0.0 && seen_state(s.product, x, *off);
  if (left == 0.0 && !again) return E;
  // The DIIS steps over the unshifted diagonal drift among near states (a
  // hole inside the 2h1p satellites) or fall onto a lower one: the
  // shifted correction of the subspace, the root followed by its start.
  if (!s.quiet) {
    std::printf(
        " %s: the DIIS steps stall at g=%10.8lf after %d passes: the subspace iteration from the "
        "same start, %d states found held\n",
        s.driver, left, s.passes, static_cast<int>(held.size()));
    std::fflush(stdout);
  }
  clear(x, s.L, 0.0);
  copy(x, v, n1);
  if (off != nullptr) start_off(x, n1, *off);
  double weight[2];
  return state_subspace(s, x, g, s.diagonal, weight, held.empty() ? nullptr : &held);
}

std::vector<FoundState> lowest_subspace(const StateDiis& s, const std::vector<std::vector<double>>& starts, int roots,
                                        int passes, double loose, const std::vector<int>& hold, int more) {
  const int64_t L = s.L;
  std::vector<std::vector<double>> V, W;
  std::vector<double> g(L), xs(L), c(L);
  // u (c form) and its image hu made orthogonal to V (W alike) and
  // normalised into V, W; false when too little of u is left.
  auto take = [&](std::vector<double>& u, std::vector<double>& hu) {
    const double before = std::sqrt(s.product(u.data(), u.data()));
    for (int twice = 0; twice < 2; ++twice)
      for (size_t k = 0; k < V.size(); ++k) {
        const double p = s.product(V[k].data(), u.data());
        add(u.data(), V[k].data(), L, -p);
        add(hu.data(), W[k].data(), L, -p);
      }
    const double n = std::sqrt(s.product(u.data(), u.data()));
    if (!(n > kJointDependent * before)) return false;
    scale(u.data(), L, 1.0 / n);
    scale(hu.data(), L, 1.0 / n);
    V.push_back(u);
    W.push_back(hu);
    return true;
  };
  // A start x: its c and H c from one sigma; the c of those to hold kept.
  std::vector<std::vector<double>> held;
  for (size_t k = 0; k < starts.size(); ++k) {
    xs = starts[k];
    const double* m = s.sigma(xs.data(), g.data());
    std::vector<double> u(m, m + L), hu(g);
    if (std::find(hold.begin(), hold.end(), static_cast<int>(k)) != hold.end()) held.push_back(u);
    take(u, hu);
  }
  // A correction t (c form): made orthogonal to V first, then H on it.
  auto correction = [&](std::vector<double>& t) {
    const double before = std::sqrt(s.product(t.data(), t.data()));
    for (int twice = 0; twice < 2; ++twice)
      for (const std::vector<double>& v : V) add(t.data(), v.data(), L, -s.product(v.data(), t.data()));
    const double n = std::sqrt(s.product(t.data(), t.data()));
    if (!(n > kJointDependent * before)) return false;
    scale(t.data(), L, 1.0 / n);
    if (s.unmap) {
      s.unmap(t.data(), xs.data());
      s.sigma(xs.data(), g.data());
    } else {
      s.sigma(t.data(), g.data());
    }
    V.push_back(t);
    W.push_back(g);
    return true;
  };
  std::vector<FoundState> kept;
  const int most = std::max(kMaxSubspace, 4 * roots);
  for (int pass = 0; pass < passes && !V.empty(); ++pass) {
    const int m = static_cast<int>(V.size());
    const size_t M = m;
    std::vector<double> G(M * M), wr, wi;
    for (int l = 0; l < m; ++l)
      for (int k = 0; k < m; ++k) G[k + M * l] = s.product(V[k].data(), W[l].data());
    general_eigenvalues(G, m, wr, wi);
    std::vector<int> order(m);
    for (int k = 0; k < m; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return wr[a] < wr[b]; });
    // The roots solved: the lowest `roots` (a complex pair whole), then
    // the next levels while a start to hold has less than kGuardHeld of
    // its weight in the space of their vectors (at most `more` roots).
    auto whole_pairs = [&](int n) {
      if (n < m && wi[order[n - 1]] != 0.0 && wr[order[n]] == wr[order[n - 1]]) ++n;
      return n;
    };
    int count = whole_pairs(std::min(roots, m));
    // The starts to hold in the coordinates of V, each of unit norm, and
    // the space of the roots' vectors so far (Q, orthonormal columns).
    std::vector<std::vector<double>> hv;
    for (const std::vector<double>& u : held) {
      std::vector<double> y(M);
      for (int k = 0; k < m; ++k) y[k] = s.product(V[k].data(), u.data());
      const double n = std::sqrt(s.product(u.data(), u.data()));
      for (double& e : y) e /= n;
      hv.push_back(std::move(y));
    }
    std::vector<std::vector<double>> Q;
    auto unheld = [&] {
      for (const std::vector<double>& y : hv) {
        double w = 0.0;
        for (const std::vector<double>& q : Q) w += std::pow(dot(q.data(), y.data(), m), 2);
        if (w < kGuardHeld) return true;
      }
      return false;
    };
    // Each level's invariant space of G (Y, its block Gk = Y^T G Y), the
    // vectors V Y, their residuals W Y - V Y Gk.
    kept.clear();
    std::vector<std::vector<double>> fix;
    for (int first = 0; first < count || (first < std::min(m, roots + more) && unheld());) {
      if (first >= count) {
        count = whole_pairs(first + 1);
        while (count < m && wr[order[count]] - wr[order[count - 1]] < kLevelSpread) count = whole_pairs(count + 1);
      }
      int end = first + 1;
      while (end < count && wr[order[end]] - wr[order[end - 1]] < kLevelSpread) ++end;
      const int k = end - first;
      const size_t K = k;
      double shift = 0.0;
      for (int j = first; j < end; ++j) shift += wr[order[j]] / k;
      ShiftedLu lu(G, m, shift);
      std::vector<double> Y(M * k);
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < m; ++i) Y[i + M * j] = std::cos(0.7 * (i + 1) * (j + 1) + j);
      bool whole = orthonormal_columns(Y, m, k);
      for (int step = 0; step < kInverseSteps && whole; ++step) {
        for (int j = 0; j < k; ++j) lu.solve(Y.data() + M * j);
        whole = orthonormal_columns(Y, m, k);
      }
      first = end;
      if (!whole) continue;
      std::vector<double> GY(M * k, 0.0), Gk(size_t{K} * K, 0.0);
      for (int j = 0; j < k; ++j)
        for (int l = 0; l < m; ++l)
          for (int i = 0; i < m; ++i) GY[i + M * j] += G[i + M * l] * Y[l + M * j];
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) Gk[i + K * j] = dot(Y.data() + M * i, GY.data() + M * j, m);
      for (int j = 0; j < k && !hv.empty(); ++j) {
        std::vector<double> q(Y.begin() + M * j, Y.begin() + M * (j + 1));
        for (int twice = 0; twice < 2; ++twice)
          for (const std::vector<double>& e : Q) add(q.data(), e.data(), m, -dot(e.data(), q.data(), m));
        const double n = std::sqrt(dot(q.data(), q.data(), m));
        if (n > kJointDependent) {
          scale(q.data(), m, 1.0 / n);
          Q.push_back(std::move(q));
        }
      }
      for (int j = 0; j < k; ++j) {
        std::vector<double> x(L, 0.0), r(L, 0.0);
        for (int l = 0; l < m; ++l) {
          const double y = Y[l + M * j], gy = GY[l + M * j];
          add(x.data(), V[l].data(), L, y);
          add(r.data(), W[l].data(), L, y);
          add(r.data(), V[l].data(), L, -gy);
        }
        const double E = Gk[j + K * j];
        if (std::sqrt(s.product(r.data(), r.data())) > loose) {
          for (int64_t p = 0; p < L; ++p) {
            double d = s.diagonal[p] - E;
            if (std::abs(d) < kSmallDenominator) d = d < 0.0 ? -kSmallDenominator : kSmallDenominator;
            r[p] = -r[p] / d;
          }
          if (s.physical) s.physical(r.data());
          fix.push_back(std::move(r));
        }
        kept.push_back(FoundState{E, 0.0, 0.0, std::move(x)});
      }
    }
    if (fix.empty() || pass + 1 == passes) break;
    // A restart from the vectors kept, their images formed again.
    if (m + static_cast<int>(fix.size()) > most) {
      std::vector<std::vector<double>> from;
      for (const FoundState& f : kept) from.push_back(f.x);
      V.clear();
      W.clear();
      for (std::vector<double>& u : from) correction(u);
    }
    bool grew = false;
    for (std::vector<double>& t : fix) grew = correction(t) || grew;
    if (!grew) break;
  }
  // The vectors in x form, of unit norm.
  for (FoundState& f : kept) {
    if (s.unmap) {
      c = f.x;
      s.unmap(c.data(), f.x.data());
    }
    scale(f.x.data(), L, 1.0 / std::sqrt(s.product(f.x.data(), f.x.data())));
  }
  return kept;
}

}  // namespace qv
