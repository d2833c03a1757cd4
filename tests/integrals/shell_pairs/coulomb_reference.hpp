// Slow reference of the Coulomb tests, independent of the Hermite kernels:
// real solid harmonics expanded into monomials from their recurrences
// (Racah normalisation times sqrt(2l + 1), order m = 0, +1, -1, +2, -2, ...),
// Cartesian primitive integrals by the Obara-Saika recursion in the form of
// Head-Gordon and Pople (J. Chem. Phys. 89, 5777 (1988)): vertical steps on
// the first centre of each side, then horizontal transfer, with a Boys
// function in long double (series below T = 30, upward recursion above).
#pragma once
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv::ref {

// Values of the recursion by their indices packed into one word: an
// open-addressing table, since a tree of nodes keyed by arrays costs most of
// the reference's time (two thirds under the sanitizers). It only stores; the
// values are the recursion's whatever holds them.
class Memo {
 public:
  bool find(uint64_t key, double* v) const {
    if (keys_.empty()) return false;
    for (size_t k = slot(key);; k = (k + 1) & (keys_.size() - 1)) {
      if (keys_[k] == 0) return false;
      if (keys_[k] == key + 1) {
        *v = values_[k];
        return true;
      }
    }
  }
  void put(uint64_t key, double v) {
    if (2 * (count_ + 1) > keys_.size()) grow();
    size_t k = slot(key);
    while (keys_[k] != 0) k = (k + 1) & (keys_.size() - 1);
    keys_[k] = key + 1;  // 0 marks an empty slot
    values_[k] = v;
    ++count_;
  }
  // n fields of 5 bits each, every one in 0 .. 31.
  template <size_t N>
  static uint64_t pack(const std::array<int, N>& x) {
    static_assert(5 * N < 64);
    uint64_t key = 0;
    for (int v : x) {
      assert(v >= 0 && v < 32);
      key = key << 5 | static_cast<uint64_t>(v);
    }
    return key;
  }

 private:
  size_t slot(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull >> 20) & (keys_.size() - 1); }
  void grow() {
    std::vector<uint64_t> keys = std::move(keys_);
    std::vector<double> values = std::move(values_);
    keys_.assign(keys.empty() ? 256 : 2 * keys.size(), 0);
    values_.assign(keys_.size(), 0.0);
    count_ = 0;
    for (size_t k = 0; k < keys.size(); ++k)
      if (keys[k] != 0) put(keys[k] - 1, values[k]);
  }
  std::vector<uint64_t> keys_;
  std::vector<double> values_;
  size_t count_ = 0;
};

// Boys function F_m(T), m = 0..mmax.
inline std::vector<double> boys(int mmax, double T) {
  std::vector<double> F(mmax + 1);
  if (T < 30.0) {
    for (int m = 0; m <= mmax; ++m) {
      long double term = 1.0L / (2 * m + 1), sum = term;
      for (int k = 1; k < 400; ++k) {
        term *= 2.0L * T / (2 * m + 2 * k + 1);
        sum += term;
        if (term < 1e-22L * sum) break;
      }
      F[m] = static_cast<double>(sum * std::exp(-static_cast<long double>(T)));
    }
  } else {
    long double f = 0.5L * std::sqrt(static_cast<long double>(M_PI) / T) * std::erf(std::sqrt(static_cast<long double>(T)));
    const long double e = std::exp(-static_cast<long double>(T));
    for (int m = 0; m <= mmax; ++m) {
      F[m] = static_cast<double>(f);
      f = ((2 * m + 1) * f - e) / (2.0L * T);
    }
  }
  return F;
}

// Monomial expansion of a harmonic: (a, b, c) exponents and coefficient.
struct Term {
  int a, b, c;
  double w;
};
using Poly = std::vector<Term>;

inline Poly times(const Poly& p, int axis, double f) {
  Poly r;
  for (const Term& t : p) r.push_back({t.a + (axis == 0), t.b + (axis == 1), t.c + (axis == 2), t.w * f});
  return r;
}
inline Poly plus(Poly a, const Poly& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The 2l + 1 harmonics S_lm = sqrt(2l+1) C_lm of degree l, in component order.
inline std::vector<Poly> harmonics(int l) {
  // C[l][m + l] by the recurrences of the Racah-normalised solid harmonics.
  std::vector<std::vector<Poly>> C(l + 1);
  C[0] = {Poly{{0, 0, 0, 1.0}}};
  for (int k = 0; k < l; ++k) {  // degree k -> k + 1
    std::vector<Poly> next(2 * k + 3);
    const double d0 = k == 0 ? 1.0 : 0.0;
    const double f = std::sqrt(std::pow(2.0, d0) * (2 * k + 1) / (2.0 * k + 2));
    const Poly& cp = C[k][2 * k];  // m = +k
    const Poly& cm = C[k][0];      // m = -k
    next[2 * k + 2] = plus(times(cp, 0, f), k == 0 ? Poly{} : times(cm, 1, -f));
    next[0] = plus(times(cp, 1, f), k == 0 ? Poly{} : times(cm, 0, f));
    for (int m = -k; m <= k; ++m) {
      const double den = std::sqrt(double(k + m + 1) * (k - m + 1));
      Poly p = times(C[k][m + k], 2, (2 * k + 1) / den);
      if (std::abs(m) < k) {
        const double g = -std::sqrt(double(k + m) * (k - m)) / den;
        const Poly& lower = C[k - 1][m + k - 1];
        for (int ax = 0; ax < 3; ++ax) p = plus(p, times(times(lower, ax, 1.0), ax, g));
      }
      next[m + k + 1] = p;
    }
    C[k + 1] = next;
  }
  std::vector<Poly> S(2 * l + 1);
  const double n = std::sqrt(2.0 * l + 1);
  for (int m = 0; m <= l; ++m) {
    for (int sgn : {1, -1}) {
      if (m == 0 && sgn < 0) continue;
      const int comp = m == 0 ? 0 : (sgn > 0 ? 2 * m - 1 : 2 * m);
      Poly p = C[l][sgn * m + l];
      for (Term& t : p) t.w *= n;
      S[comp] = p;
    }
  }
  return S;
}

// A contracted shell: centre, l, exponents and coefficients of the
// primitives S_lm(r - A) exp(-a |r - A|^2).
struct Shell {
  std::array<double, 3> A;
  int l;
  std::vector<double> exps, coefs;
};

// Cartesian integrals of one primitive quartet by Obara-Saika/Head-Gordon-Pople.
class Quartet {
 public:
  Quartet(const double* A, double a, const double* B, double b, const double* C, double c, const double* D,
          double d, double omega2)
      : a_(a), b_(b), c_(c), d_(d) {
    p_ = a + b;
    q_ = c + d;
    rho_ = p_ * q_ / (p_ + q_);
    double PQ2 = 0.0, AB2 = 0.0, CD2 = 0.0;
    for (int k = 0; k < 3; ++k) {
      A_[k] = A[k];
      B_[k] = B[k];
      C_[k] = C[k];
      D_[k] = D[k];
      P_[k] = (a * A[k] + b * B[k]) / p_;
      Q_[k] = (c * C[k] + d * D[k]) / q_;
      W_[k] = (p_ * P_[k] + q_ * Q_[k]) / (p_ + q_);
      PQ2 += (P_[k] - Q_[k]) * (P_[k] - Q_[k]);
      AB2 += (A[k] - B[k]) * (A[k] - B[k]);
      CD2 += (C[k] - D[k]) * (C[k] - D[k]);
    }
    // erf(omega r)/r: the Boys argument and prefactor of rho omega2/(rho + omega2).
    double rho = rho_, scale = 1.0;
    if (omega2 > 0.0) {
      scale = std::sqrt(omega2 / (rho_ + omega2));
      rho = rho_ * omega2 / (rho_ + omega2);
    }
    weight_ = rho / rho_;
    pre_ = 2.0 * std::pow(M_PI, 2.5) / (p_ * q_ * std::sqrt(p_ + q_)) * std::exp(-a * b / p_ * AB2) *
           std::exp(-c * d / q_ * CD2) * scale;
    F_ = boys(40, rho * PQ2);
  }
  // (ax ay az, bx by bz | cx cy cz, dx dy dz)
  double eri(std::array<int, 12> n) {
    const uint64_t key = Memo::pack(n);
    double v;
    if (memo_.find(key, &v)) return v;
    // Horizontal transfer b -> a, d -> c.
    int i = first_nonzero(n, 3);
    if (i >= 0) {
      std::array<int, 12> x = n, y = n;
      x[3 + i]--;
      x[i]++;
      y[3 + i]--;
      v = eri(x) + (A_[i] - B_[i]) * eri(y);
    } else if ((i = first_nonzero(n, 9)) >= 0) {
      std::array<int, 12> x = n, y = n;
      x[9 + i]--;
      x[6 + i]++;
      y[9 + i]--;
      v = eri(x) + (C_[i] - D_[i]) * eri(y);
    } else {
      v = vrr({n[0], n[1], n[2]}, {n[6], n[7], n[8]}, 0);
    }
    memo_.put(key, v);
    return v;
  }

 private:
  static int first_nonzero(const std::array<int, 12>& n, int at) {
    for (int k = 0; k < 3; ++k)
      if (n[at + k] > 0) return k;
    return -1;
  }
  // (e0|f0)^(m). With attenuation the auxiliary index m carries
  // (rho_w/rho)^m through the recursion's W and rho terms (weight_).
  double vrr(std::array<int, 3> e, std::array<int, 3> f, int m) {
    assert(m < 64);
    const uint64_t key = Memo::pack(std::array<int, 6>{e[0], e[1], e[2], f[0], f[1], f[2]}) << 6 | m;
    double v;
    if (vmemo_.find(key, &v)) return v;
    int i = -1;
    for (int k = 0; k < 3; ++k)
      if (e[k] > 0) {
        i = k;
        break;
      }
    const double s = weight_;
    if (i >= 0) {
      std::array<int, 3> e1 = e;
      e1[i]--;
      v = (P_[i] - A_[i]) * vrr(e1, f, m) + s * (W_[i] - P_[i]) * vrr(e1, f, m + 1);
      if (e1[i] > 0) {
        std::array<int, 3> e2 = e1;
        e2[i]--;
        v += e1[i] / (2 * p_) * (vrr(e2, f, m) - s * rho_ / p_ * vrr(e2, f, m + 1));
      }
      if (f[i] > 0) {
        std::array<int, 3> f1 = f;
        f1[i]--;
        v += s * f[i] / (2 * (p_ + q_)) * vrr(e1, f1, m + 1);
      }
    } else {
      for (int k = 0; k < 3; ++k)
        if (f[k] > 0) {
          i = k;
          break;
        }
      if (i < 0) {
        v = pre_ * F_[m];
      } else {
        std::array<int, 3> f1 = f;
        f1[i]--;
        v = (Q_[i] - C_[i]) * vrr(e, f1, m) + s * (W_[i] - Q_[i]) * vrr(e, f1, m + 1);
        if (f1[i] > 0) {
          std::array<int, 3> f2 = f1;
          f2[i]--;
          v += f1[i] / (2 * q_) * (vrr(e, f2, m) - s * rho_ / q_ * vrr(e, f2, m + 1));
        }
      }
    }
    vmemo_.put(key, v);
    return v;
  }
  double a_, b_, c_, d_, p_, q_, rho_, weight_, pre_;
  double A_[3], B_[3], C_[3], D_[3], P_[3], Q_[3], W_[3];
  std::vector<double> F_;
  Memo memo_;   // (a b | c d) by the twelve exponents
  Memo vmemo_;  // (e 0 | f 0)^(m) by the six exponents and m < 64
};

// Contracted block (ab|cd) over real solid harmonics: element
// ia + (2la+1) ib + nbra (ic + (2lc+1) id), nbra = (2la+1)(2lb+1).
// omega2 > 0: the operator erf(sqrt(omega2) r)/r.
inline std::vector<double> eri(const Shell& sa, const Shell& sb, const Shell& sc, const Shell& sd,
                               double omega2 = 0.0) {
  const auto Ha = harmonics(sa.l), Hb = harmonics(sb.l), Hc = harmonics(sc.l), Hd = harmonics(sd.l);
  const int na = 2 * sa.l + 1, nb = 2 * sb.l + 1, nc = 2 * sc.l + 1, nd = 2 * sd.l + 1;
  std::vector<double> out(size_t(na) * nb * nc * nd, 0.0);
  for (size_t pa = 0; pa < sa.exps.size(); ++pa)
    for (size_t pb = 0; pb < sb.exps.size(); ++pb)
      for (size_t pc = 0; pc < sc.exps.size(); ++pc)
        for (size_t pd = 0; pd < sd.exps.size(); ++pd) {
          const double w = sa.coefs[pa] * sb.coefs[pb] * sc.coefs[pc] * sd.coefs[pd];
          if (w == 0.0) continue;
          Quartet Q(sa.A.data(), sa.exps[pa], sb.A.data(), sb.exps[pb], sc.A.data(), sc.exps[pc], sd.A.data(),
                    sd.exps[pd], omega2);
          for (int id = 0; id < nd; ++id)
            for (int ic = 0; ic < nc; ++ic)
              for (int ib = 0; ib < nb; ++ib)
                for (int ia = 0; ia < na; ++ia) {
                  double v = 0.0;
                  for (const Term& ta : Ha[ia])
                    for (const Term& tb : Hb[ib])
                      for (const Term& tc : Hc[ic])
                        for (const Term& td : Hd[id])
                          v += ta.w * tb.w * tc.w * td.w *
                               Q.eri({ta.a, ta.b, ta.c, tb.a, tb.b, tb.c, tc.a, tc.b, tc.c, td.a, td.b, td.c});
                  out[ia + na * ib + size_t(na) * nb * (ic + nc * id)] += w * v;
                }
        }
  return out;
}

}  // namespace qv::ref
