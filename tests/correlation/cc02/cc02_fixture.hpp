// A random real Hamiltonian in an orthonormal basis (symmetric h, integrals
// (pq|rs) with the eightfold symmetry), random orthonormal orbitals and the
// MO blocks of the CC02 kernels cut from it: first index fastest, orbitals
// ordered core, active occupied, virtual. Spin-orbital blocks hold
// <pq||rs> = (pr|qs) - (ps|qr), restricted blocks <pq|rs> = (pr|qs).
// Rotations C' = C exp(e K) with K(q,p) = x(q,p), K(p,q) = -x(q,p) for q in
// the later block, as the kernels define them.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qv::test::cc02 {

using Vec = std::vector<double>;
using I = int64_t;

inline Vec random_vec(I n, std::mt19937_64& rng, double scale) {
  std::uniform_real_distribution<double> u(-scale, scale);
  Vec x(n);
  for (double& e : x) e = u(rng);
  return x;
}

inline double dot(const Vec& a, const Vec& b) {
  double s = 0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

inline double max_abs(const Vec& a) {
  double m = 0;
  for (double e : a) m = std::max(m, std::fabs(e));
  return m;
}

inline double max_diff(const Vec& a, const Vec& b) {
  double m = 0;
  for (size_t k = 0; k < a.size(); ++k) m = std::max(m, std::fabs(a[k] - b[k]));
  return a.size() == b.size() ? m : 1e300;
}

// h (n x n) and (pq|rs) at p + n (q + n (r + n s)).
struct Hamiltonian {
  I n;
  Vec h, g;
  double chem(I p, I q, I r, I s) const { return g[p + n * (q + n * (r + n * s))]; }
};

inline Hamiltonian random_hamiltonian(I n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Hamiltonian H{n, Vec(n * n), Vec(n * n * n * n)};
  const Vec a = random_vec(n * n, rng, 1.0);
  for (I q = 0; q < n; ++q)
    for (I p = 0; p < n; ++p) H.h[p + n * q] = 0.5 * (a[p + n * q] + a[q + n * p]);
  const Vec b = random_vec(n * n * n * n, rng, 0.3);
  auto at = [n](I p, I q, I r, I s) { return p + n * (q + n * (r + n * s)); };
  for (I s = 0; s < n; ++s)
    for (I r = 0; r < n; ++r)
      for (I q = 0; q < n; ++q)
        for (I p = 0; p < n; ++p)
          H.g[at(p, q, r, s)] = (b[at(p, q, r, s)] + b[at(q, p, r, s)] + b[at(p, q, s, r)] + b[at(q, p, s, r)] +
                                 b[at(r, s, p, q)] + b[at(s, r, p, q)] + b[at(r, s, q, p)] + b[at(s, r, q, p)]) /
                                8;
  return H;
}

// Orthonormal n x n matrix (columns) by Gram-Schmidt of a random matrix.
inline Vec random_orthonormal(I n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Vec C = random_vec(n * n, rng, 1.0);
  for (I j = 0; j < n; ++j) {
    for (I k = 0; k < j; ++k) {
      double s = 0;
      for (I p = 0; p < n; ++p) s += C[p + n * k] * C[p + n * j];
      for (I p = 0; p < n; ++p) C[p + n * j] -= s * C[p + n * k];
    }
    double s = 0;
    for (I p = 0; p < n; ++p) s += C[p + n * j] * C[p + n * j];
    for (I p = 0; p < n; ++p) C[p + n * j] /= std::sqrt(s);
  }
  return C;
}

inline Vec matmul(const Vec& A, const Vec& B, I n) {
  Vec R(n * n, 0.0);
  for (I j = 0; j < n; ++j)
    for (I k = 0; k < n; ++k)
      for (I i = 0; i < n; ++i) R[i + n * j] += A[i + n * k] * B[k + n * j];
  return R;
}

// exp(K) by scaling, Taylor series and squaring.
inline Vec expm(const Vec& K, I n) {
  double norm = max_abs(K) * n;
  int squarings = 0;
  while (norm > 0.1) {
    norm /= 2;
    ++squarings;
  }
  Vec A = K;
  for (double& e : A) e = std::ldexp(e, -squarings);
  Vec U(n * n, 0.0), term(n * n, 0.0);
  for (I p = 0; p < n; ++p) U[p + n * p] = term[p + n * p] = 1;
  for (int k = 1; k <= 20; ++k) {
    term = matmul(term, A, n);
    for (double& e : term) e /= k;
    for (I p = 0; p < n * n; ++p) U[p] += term[p];
  }
  for (int k = 0; k < squarings; ++k) U = matmul(U, U, n);
  return U;
}

// The Hamiltonian over the orbitals C (columns).
inline Hamiltonian transform(const Hamiltonian& H, const Vec& C) {
  const I n = H.n;
  Hamiltonian M{n, Vec(n * n, 0.0), Vec(n * n * n * n, 0.0)};
  for (I q = 0; q < n; ++q)
    for (I p = 0; p < n; ++p) {
      double s = 0;
      for (I v = 0; v < n; ++v)
        for (I u = 0; u < n; ++u) s += C[u + n * p] * H.h[u + n * v] * C[v + n * q];
      M.h[p + n * q] = s;
    }
  Vec a = H.g, b(a.size());
  // Four quarter transformations, each over the slowest index, cycling it to the front.
  for (int quarter = 0; quarter < 4; ++quarter) {
    for (I s = 0; s < n; ++s)
      for (I r = 0; r < n; ++r)
        for (I q = 0; q < n; ++q)
          for (I p = 0; p < n; ++p) {
            double x = 0;
            for (I u = 0; u < n; ++u) x += a[q + n * (r + n * (s + n * u))] * C[u + n * p];
            b[p + n * (q + n * (r + n * s))] = x;
          }
    a.swap(b);
  }
  M.g = a;
  return M;
}

// Orbital classes: c core, o active occupied, v virtual.
struct Classes {
  I c, o, v;
  I n() const { return c + o + v; }
  I count(char k) const { return k == 'c' ? c : k == 'o' ? o : v; }
  I first(char k) const { return k == 'c' ? 0 : k == 'o' ? c : c + o; }
};

// One-electron block of classes "vo" ...
inline Vec h_block(const Hamiltonian& M, const Classes& k, const std::string& cls) {
  const I n0 = k.count(cls[0]), n1 = k.count(cls[1]), f0 = k.first(cls[0]), f1 = k.first(cls[1]);
  Vec b(n0 * n1);
  for (I q = 0; q < n1; ++q)
    for (I p = 0; p < n0; ++p) b[p + n0 * q] = M.h[f0 + p + M.n * (f1 + q)];
  return b;
}

// Two-electron block of classes "vooo" ...: <pq||rs> when anti, else <pq|rs>.
inline Vec v_block(const Hamiltonian& M, const Classes& k, const std::string& cls, bool anti) {
  I d[4], f[4];
  for (int x = 0; x < 4; ++x) d[x] = k.count(cls[x]), f[x] = k.first(cls[x]);
  Vec b(d[0] * d[1] * d[2] * d[3]);
  for (I s = 0; s < d[3]; ++s)
    for (I r = 0; r < d[2]; ++r)
      for (I q = 0; q < d[1]; ++q)
        for (I p = 0; p < d[0]; ++p) {
          const I P = f[0] + p, Q = f[1] + q, R = f[2] + r, S = f[3] + s;
          double x = M.chem(P, R, Q, S);
          if (anti) x -= M.chem(P, S, Q, R);
          b[p + d[0] * (q + d[1] * (r + d[2] * s))] = x;
        }
  return b;
}

// Every block the kernels read, by its class letters.
struct Blocks {
  std::map<std::string, Vec> b;
  const double* operator()(const std::string& k) const { return b.at(k).data(); }
  const Vec& at(const std::string& k) const { return b.at(k); }
};

inline Blocks cut(const Hamiltonian& M, const Classes& k, bool anti) {
  Blocks B;
  for (const char* h : {"cc", "oc", "vc", "oo", "vo", "vv"}) B.b[h] = h_block(M, k, h);
  for (const char* v : {"cccc", "occc", "vccc", "ococ", "oocc", "vcoc", "vocc", "vcvc", "vvcc", "oooc", "vooc",
                        "oovc", "ovoc", "vovc", "vvoc", "vvvc", "oooo", "vooo", "vovo", "vvoo", "vvvo", "vvvv"})
    B.b[v] = v_block(M, k, v, anti);
  return B;
}

// Rotation generator over all orbitals from the parameters of the three blocks.
inline Vec generator(const Classes& k, const Vec& x_oc, const Vec& x_vc, const Vec& x_vo) {
  const I n = k.n();
  Vec K(n * n, 0.0);
  auto put = [&](char later, char earlier, const Vec& x) {
    const I n0 = k.count(later), n1 = k.count(earlier);
    for (I q = 0; q < n1; ++q)
      for (I p = 0; p < n0; ++p) {
        const I P = k.first(later) + p, Q = k.first(earlier) + q;
        K[P + n * Q] = x[p + n0 * q];
        K[Q + n * P] = -x[p + n0 * q];
      }
  };
  put('o', 'c', x_oc);
  put('v', 'c', x_vc);
  put('v', 'o', x_vo);
  return K;
}

// Antisymmetric doubles: y(a,b,i,j) - y(b,a,i,j) - y(a,b,j,i) + y(b,a,j,i).
inline Vec antisymmetric(const Vec& y, I v, I o) {
  Vec x(y.size());
  auto at = [v, o](I a, I b, I i, I j) { return a + v * (b + v * (i + o * j)); };
  for (I j = 0; j < o; ++j)
    for (I i = 0; i < o; ++i)
      for (I b = 0; b < v; ++b)
        for (I a = 0; a < v; ++a)
          x[at(a, b, i, j)] = y[at(a, b, i, j)] - y[at(b, a, i, j)] - y[at(a, b, j, i)] + y[at(b, a, j, i)];
  return x;
}

// Pair-symmetric doubles: y(a,b,i,j) + y(b,a,j,i).
inline Vec pair_symmetric(const Vec& y, I v, I o) {
  Vec x(y.size());
  auto at = [v, o](I a, I b, I i, I j) { return a + v * (b + v * (i + o * j)); };
  for (I j = 0; j < o; ++j)
    for (I i = 0; i < o; ++i)
      for (I b = 0; b < v; ++b)
        for (I a = 0; a < v; ++a) x[at(a, b, i, j)] = y[at(a, b, i, j)] + y[at(b, a, j, i)];
  return x;
}

}  // namespace qv::test::cc02
