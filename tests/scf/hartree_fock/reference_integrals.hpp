// A slow, independent reference for the two-electron integrals of the SCF
// tests: McMurchie-Davidson integrals over Cartesian Gaussians (Hermite
// expansion coefficients by their recursion, Hermite Coulomb integrals from
// a Boys function by series or erf and upward recursion), turned into real
// solid harmonics (order m = 0, +1, -1, +2, -2 up to l = 2) and normalised
// numerically. The overlap it gives equals the program's SbbNN (checked in
// reference_integrals_test.cpp), which ties its conventions to the basis.
// writes_record writes the integrals as the integral block record the SCF
// reads, each unique shell quartet once with the coincidence halvings,
// quartets dealt round-robin over `parts` processes.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "molecule/molecule_basis/basis_input.hpp"
#include "runtime/record_store.hpp"

namespace qv::reference {

// F_m(T), m = 0 .. mmax.
inline void boys(double T, int mmax, double* F) {
  if (T < 35.0) {
    for (int m = 0; m <= mmax; ++m) {
      double term = 1.0 / (2 * m + 1), sum = term;
      for (int k = 1; k < 400; ++k) {
        term *= 2.0 * T / (2 * m + 2 * k + 1);
        sum += term;
        if (term < 1e-18 * sum) break;
      }
      F[m] = std::exp(-T) * sum;
    }
    return;
  }
  F[0] = 0.5 * std::sqrt(std::numbers::pi / T) * std::erf(std::sqrt(T));
  for (int m = 0; m < mmax; ++m) F[m + 1] = ((2 * m + 1) * F[m] - std::exp(-T)) / (2.0 * T);
}

// Hermite coefficients E^{ij}_t of one Cartesian direction, i <= la, j <= lb.
struct Hermite1 {
  int la, lb;
  std::vector<double> e;  // [(i (lb+1) + j) (la+lb+1) + t]
  double at(int i, int j, int t) const {
    if (t < 0 || t > i + j) return 0.0;
    return e[(i * (lb + 1) + j) * (la + lb + 1) + t];
  }
  Hermite1(int la_, int lb_, double a, double b, double A, double B) : la(la_), lb(lb_) {
    const int T = la + lb + 1;
    e.assign((la + 1) * (lb + 1) * T, 0.0);
    const double p = a + b, mu = a * b / p, X = A - B, P = (a * A + b * B) / p;
    auto ref = [&](int i, int j, int t) -> double& { return e[(i * (lb + 1) + j) * T + t]; };
    ref(0, 0, 0) = std::exp(-mu * X * X);
    for (int i = 0; i <= la; ++i)
      for (int j = 0; j <= lb; ++j) {
        if (i == 0 && j == 0) continue;
        for (int t = 0; t <= i + j; ++t) {
          if (i > 0)
            ref(i, j, t) = (t > 0 ? at(i - 1, j, t - 1) / (2 * p) : 0.0) + (P - A) * at(i - 1, j, t) +
                           (t + 1) * at(i - 1, j, t + 1);
          else
            ref(i, j, t) = (t > 0 ? at(i, j - 1, t - 1) / (2 * p) : 0.0) + (P - B) * at(i, j - 1, t) +
                           (t + 1) * at(i, j - 1, t + 1);
        }
      }
  }
};

// Cartesian monomial (i, j, k) and its weight in a real solid harmonic.
struct Term {
  int x, y, z;
  double c;
};

inline std::vector<Term> harmonic(int l, int k) {
  const double r3 = std::sqrt(3.0);
  if (l == 0) return {{0, 0, 0, 1.0}};
  if (l == 1) {
    const Term t[3] = {{0, 0, 1, 1.0}, {1, 0, 0, 1.0}, {0, 1, 0, 1.0}};
    return {t[k]};
  }
  switch (k) {  // l == 2
    case 0:
      return {{0, 0, 2, 1.0}, {2, 0, 0, -0.5}, {0, 2, 0, -0.5}};
    case 1:
      return {{1, 0, 1, r3}};
    case 2:
      return {{0, 1, 1, r3}};
    case 3:
      return {{2, 0, 0, 0.5 * r3}, {0, 2, 0, -0.5 * r3}};
    default:
      return {{1, 1, 0, r3}};
  }
}

// One basis function: centre, l, component k, primitives, normalisation.
struct Function {
  std::array<double, 3> R;
  int l, k;
  std::vector<double> a, c;  // exponents, coefficients of r^l exp(-a r^2)
  double norm = 1.0;
};

inline std::vector<Function> functions(const BasisBlock* b) {
  std::vector<Function> f;
  for (int A = 0; A < b->natom; ++A) {
    const AtomicBasisBlock* at = b->atoms[A];
    for (int s = 0; s < at->ns; ++s) {
      const int l = at->lshell[s];
      for (int k = 0; k < 2 * l + 1; ++k) {
        Function g;
        g.R = {b->xyz[3 * A], b->xyz[3 * A + 1], b->xyz[3 * A + 2]};
        g.l = l;
        g.k = k;
        for (int p = 0; p < at->np; ++p)
          if (at->c1[p * at->ns + s] != 0.0) {
            g.a.push_back(at->exps[p]);
            g.c.push_back(at->c1[p * at->ns + s]);
          }
        f.push_back(g);
      }
    }
  }
  return f;
}

// Overlap of two functions (without their norms).
inline double overlap_raw(const Function& f, const Function& g) {
  double s = 0.0;
  for (const Term& u : harmonic(f.l, f.k))
    for (const Term& v : harmonic(g.l, g.k))
      for (size_t p = 0; p < f.a.size(); ++p)
        for (size_t q = 0; q < g.a.size(); ++q) {
          const double a = f.a[p], b = g.a[q];
          const Hermite1 ex(u.x, v.x, a, b, f.R[0], g.R[0]), ey(u.y, v.y, a, b, f.R[1], g.R[1]),
              ez(u.z, v.z, a, b, f.R[2], g.R[2]);
          s += u.c * v.c * f.c[p] * g.c[q] * ex.at(u.x, v.x, 0) * ey.at(u.y, v.y, 0) * ez.at(u.z, v.z, 0) *
               std::pow(std::numbers::pi / (a + b), 1.5);
        }
  return s;
}

inline void normalise(std::vector<Function>& f) {
  for (Function& g : f) g.norm = 1.0 / std::sqrt(overlap_raw(g, g));
}

// Hermite Coulomb integrals R_{tuv} (n = 0) for alpha and P - Q.
struct HermiteR {
  int L;
  std::vector<double> r;  // [t][u][v] with t + u + v <= L, stored in a cube
  double at(int t, int u, int v) const { return r[(t * (L + 1) + u) * (L + 1) + v]; }
  HermiteR(int L_, double alpha, double X, double Y, double Z) : L(L_) {
    const int S = L + 1;
    // Level n reads only what levels n + 1 and the Boys start wrote, so the
    // scratch cube is left unset (clearing it was most of the time).
    std::vector<double> F(L + 1);
    const std::unique_ptr<double[]> cur(new double[static_cast<size_t>(S) * S * S * (L + 1)]);
    boys(alpha * (X * X + Y * Y + Z * Z), L, F.data());
    auto idx = [&](int n, int t, int u, int v) { return ((static_cast<size_t>(n) * S + t) * S + u) * S + v; };
    for (int n = 0; n <= L; ++n) cur[idx(n, 0, 0, 0)] = std::pow(-2.0 * alpha, n) * F[n];
    for (int n = L - 1; n >= 0; --n)
      for (int t = 0; t <= L - n; ++t)
        for (int u = 0; u <= L - n - t; ++u)
          for (int v = 0; v <= L - n - t - u; ++v) {
            if (t + u + v == 0) continue;
            double x;
            if (t > 0)
              x = (t > 1 ? (t - 1) * cur[idx(n + 1, t - 2, u, v)] : 0.0) + X * cur[idx(n + 1, t - 1, u, v)];
            else if (u > 0)
              x = (u > 1 ? (u - 1) * cur[idx(n + 1, t, u - 2, v)] : 0.0) + Y * cur[idx(n + 1, t, u - 1, v)];
            else
              x = (v > 1 ? (v - 1) * cur[idx(n + 1, t, u, v - 2)] : 0.0) + Z * cur[idx(n + 1, t, u, v - 1)];
            cur[idx(n, t, u, v)] = x;
          }
    r.assign(static_cast<size_t>(S) * S * S, 0.0);
    for (int t = 0; t <= L; ++t)
      for (int u = 0; u <= L - t; ++u)
        for (int v = 0; v <= L - t - u; ++v) r[(t * S + u) * S + v] = cur[idx(0, t, u, v)];
  }
};

// (fg|hk) over normalised functions. Every Cartesian term of a real solid
// harmonic of order l has degree l, so one set of Hermite coefficients per
// primitive pair and one R per primitive quartet serve all the terms.
inline double eri(const Function& f, const Function& g, const Function& h, const Function& k) {
  const std::vector<Term> hf = harmonic(f.l, f.k), hg = harmonic(g.l, g.k), hh = harmonic(h.l, h.k),
                          hk = harmonic(k.l, k.k);
  const int L = f.l + g.l + h.l + k.l;
  // The ket pairs' Hermite sets, made once for every bra pair.
  std::vector<std::array<Hermite1, 3>> ket;
  for (size_t p3 = 0; p3 < h.a.size(); ++p3)
    for (size_t p4 = 0; p4 < k.a.size(); ++p4) {
      const double c = h.a[p3], d = k.a[p4];
      ket.push_back({Hermite1(h.l, k.l, c, d, h.R[0], k.R[0]), Hermite1(h.l, k.l, c, d, h.R[1], k.R[1]),
                     Hermite1(h.l, k.l, c, d, h.R[2], k.R[2])});
    }
  double sum = 0.0;
  for (size_t p1 = 0; p1 < f.a.size(); ++p1)
    for (size_t p2 = 0; p2 < g.a.size(); ++p2) {
      const double a = f.a[p1], b = g.a[p2], p = a + b;
      const Hermite1 ex(f.l, g.l, a, b, f.R[0], g.R[0]), ey(f.l, g.l, a, b, f.R[1], g.R[1]),
          ez(f.l, g.l, a, b, f.R[2], g.R[2]);
      const double P[3] = {(a * f.R[0] + b * g.R[0]) / p, (a * f.R[1] + b * g.R[1]) / p,
                           (a * f.R[2] + b * g.R[2]) / p};
      for (size_t p3 = 0; p3 < h.a.size(); ++p3)
        for (size_t p4 = 0; p4 < k.a.size(); ++p4) {
          const double c = h.a[p3], d = k.a[p4], q = c + d;
          const auto& [fx, fy, fz] = ket[p3 * k.a.size() + p4];
          const double Q[3] = {(c * h.R[0] + d * k.R[0]) / q, (c * h.R[1] + d * k.R[1]) / q,
                               (c * h.R[2] + d * k.R[2]) / q};
          const double alpha = p * q / (p + q);
          const HermiteR R(L, alpha, P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]);
          double s = 0.0;
          for (const Term& tf : hf)
            for (const Term& tg : hg)
              for (const Term& th : hh)
                for (const Term& tk : hk) {
                  double st = 0.0;
                  for (int t = 0; t <= tf.x + tg.x; ++t)
                    for (int u = 0; u <= tf.y + tg.y; ++u)
                      for (int v = 0; v <= tf.z + tg.z; ++v) {
                        const double e1 = ex.at(tf.x, tg.x, t) * ey.at(tf.y, tg.y, u) * ez.at(tf.z, tg.z, v);
                        if (e1 == 0.0) continue;
                        for (int tau = 0; tau <= th.x + tk.x; ++tau)
                          for (int nu = 0; nu <= th.y + tk.y; ++nu)
                            for (int phi = 0; phi <= th.z + tk.z; ++phi) {
                              const double e2 = fx.at(th.x, tk.x, tau) * fy.at(th.y, tk.y, nu) *
                                                fz.at(th.z, tk.z, phi);
                              st += e1 * e2 * ((tau + nu + phi) % 2 ? -1.0 : 1.0) * R.at(t + tau, u + nu, v + phi);
                            }
                      }
                  s += tf.c * tg.c * th.c * tk.c * st;
                }
          sum += f.c[p1] * g.c[p2] * h.c[p3] * k.c[p4] * s * 2.0 * std::pow(std::numbers::pi, 2.5) /
                 (p * q * std::sqrt(p + q));
        }
    }
  return sum * f.norm * g.norm * h.norm * k.norm;
}

// Same centres, shells, exponents and coefficients (the norms follow from them).
inline bool same_functions(const std::vector<Function>& f, const std::vector<Function>& g) {
  if (f.size() != g.size()) return false;
  for (size_t i = 0; i < f.size(); ++i)
    if (f[i].R != g[i].R || f[i].l != g[i].l || f[i].k != g[i].k || f[i].a != g[i].a || f[i].c != g[i].c) return false;
  return true;
}

// Every (pq|rs) of the basis, n^4 values at ((p n + q) n + r) n + s, filled
// by the eight-fold symmetry. The last basis's values are kept for the next
// call: the fixtures of a program set up the same basis for every test, and
// this slow sum was most of their time (each process of an MPI program forms
// the whole array).
inline std::vector<double> all_integrals(const BasisBlock* b) {
  static std::vector<Function> last;
  static std::vector<double> last_values;
  std::vector<Function> f = functions(b);
  if (!last_values.empty() && same_functions(f, last)) return last_values;
  last = f;
  normalise(f);
  const int64_t n = static_cast<int64_t>(f.size());
  std::vector<double> g(n * n * n * n);
  auto put = [&](int64_t p, int64_t q, int64_t r, int64_t s, double v) {
    for (int w = 0; w < 2; ++w) {
      g[((p * n + q) * n + r) * n + s] = v;
      g[((q * n + p) * n + r) * n + s] = v;
      g[((p * n + q) * n + s) * n + r] = v;
      g[((q * n + p) * n + s) * n + r] = v;
      std::swap(p, r);
      std::swap(q, s);
    }
  };
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q <= p; ++q)
      for (int64_t r = 0; r <= p; ++r)
        for (int64_t s = 0; s <= (r == p ? q : r); ++s) put(p, q, r, s, eri(f[p], f[q], f[r], f[s]));
  last_values = g;
  return g;
}

// The integral block record of `shells` shells with first functions off[]
// from the full tensor g; this process takes the quartets k with k mod parts
// == part. Returns the number of blocks written.
inline int64_t write_record(const char* name, const std::vector<double>& g, const int32_t* off, int nsh, int parts,
                            int part) {
  const int64_t n = off[nsh];
  std::vector<double> words;  // entries: code word then values
  int64_t blocks = 0, values = 0, counter = 0;
  int32_t largest = 0;
  for (int i = 0; i < nsh; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l) {
          if (counter++ % parts != part) continue;
          double f = 1.0;
          if (i == j) f *= 0.5;
          if (k == l) f *= 0.5;
          if (i == k && j == l) f *= 0.5;
          int32_t code[2] = {i + (j << 16), k + (l << 16)};
          double word;
          std::memcpy(&word, code, 8);
          words.push_back(word);
          int32_t size = 0;
          for (int s = off[l]; s < off[l + 1]; ++s)
            for (int r = off[k]; r < off[k + 1]; ++r)
              for (int q = off[j]; q < off[j + 1]; ++q)
                for (int p = off[i]; p < off[i + 1]; ++p, ++size) words.push_back(f * g[((p * n + q) * n + r) * n + s]);
          largest = std::max(largest, size);
          values += size;
          ++blocks;
        }
  disk_alloc(name, 28 + 4 * int64_t{nsh} + 8 * static_cast<int64_t>(words.size()));
  disk_write(name, 0, &blocks, 8);
  disk_write(name, 8, &values, 8);
  disk_write(name, 16, &largest, 4);
  disk_write(name, 20, &nsh, 4);
  disk_write(name, 24, off, 4 * (int64_t{nsh} + 1));
  disk_write(name, 28 + 4 * int64_t{nsh}, words.data(), 8 * static_cast<int64_t>(words.size()));
  return blocks;
}

}  // namespace qv::reference
