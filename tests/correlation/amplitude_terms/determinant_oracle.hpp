// A brute-force oracle for the excitation-space blocks of the Hamiltonian:
// determinants over n spin orbitals as bit strings, creation and
// annihilation operators with their signs, and H = h_pq a+_p a_q
// + 1/4 <pq||rs> a+_p a+_q a_s a_r applied term by term. For excitations
// |X> = a+_A a+_B ... a_J a_I |0> of the reference |0> (the first no
// orbitals filled, virtual orbital a at no + a) the blocks of the kernels
// are <X| H - E0 |Y>, with one-body part h chosen so that the Fock matrix
// h_pq + sum_i <pi||qi> is the given one.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "correlation/amplitude_terms/spin_hamiltonian.hpp"

namespace qv::test {

using Bits = std::uint64_t;
using State = std::map<Bits, double>;

// a_p (create = false) or a+_p on one determinant: false when it vanishes.
inline bool apply(bool create, int p, Bits& d, double& phase) {
  const Bits bit = Bits{1} << p;
  if (((d & bit) != 0) == create) return false;
  if (__builtin_popcountll(d & (bit - 1)) % 2) phase = -phase;
  d ^= bit;
  return true;
}

struct DeterminantOracle {
  int n, no;
  std::vector<double> h, g;  // h(p,q) at p + n q; <pq||rs> at p + n (q + n (r + n s))
  double e0 = 0;

  DeterminantOracle(const SpinSystem& s) : n(static_cast<int>(s.no() + s.nv())), no(static_cast<int>(s.no())) {
    auto orb = [&](int p) { return p < no ? s.occ(p) : s.vir(p - no); };
    g.resize(static_cast<std::size_t>(n) * n * n * n);
    for (int t = 0; t < n; ++t)
      for (int r = 0; r < n; ++r)
        for (int q = 0; q < n; ++q)
          for (int p = 0; p < n; ++p) g[p + n * (q + n * (r + n * t))] = s.anti(orb(p), orb(q), orb(r), orb(t));
    h.resize(static_cast<std::size_t>(n) * n);
    for (int q = 0; q < n; ++q)
      for (int p = 0; p < n; ++p) {
        double x = s.f(orb(p), orb(q));
        for (int i = 0; i < no; ++i) x -= g[p + n * (i + n * (q + n * i))];
        h[p + n * q] = x;
      }
    for (int i = 0; i < no; ++i) {
      e0 += h[i + n * i];
      for (int j = 0; j < no; ++j) e0 += 0.5 * g[i + n * (j + n * (i + n * j))];
    }
  }

  Bits reference() const { return (Bits{1} << no) - 1; }

  // a+_(virtuals, last applied first written) a_(occupied) |0>: virtual
  // indices a, b, ... (relative), occupied i, j, ...; annihilations applied
  // i first, creations the last virtual first, as in a+_a a+_b a_j a_i.
  State excitation(const std::vector<int>& vir, const std::vector<int>& occ) const {
    Bits d = reference();
    double phase = 1;
    for (int i : occ)
      if (!apply(false, i, d, phase)) return {};
    for (int k = static_cast<int>(vir.size()) - 1; k >= 0; --k)
      if (!apply(true, no + vir[k], d, phase)) return {};
    return {{d, phase}};
  }

  State hamiltonian(const State& in) const {
    State out;
    for (const auto& [d0, c] : in) {
      for (int q = 0; q < n; ++q)
        for (int p = 0; p < n; ++p) {
          const double x = h[p + n * q];
          if (x == 0) continue;
          Bits d = d0;
          double ph = c;
          if (apply(false, q, d, ph) && apply(true, p, d, ph)) out[d] += x * ph;
        }
      for (int t = 0; t < n; ++t)
        for (int r = 0; r < n; ++r)
          for (int q = 0; q < n; ++q)
            for (int p = 0; p < n; ++p) {
              const double x = g[p + n * (q + n * (r + n * t))];
              if (x == 0) continue;
              Bits d = d0;
              double ph = c;
              if (apply(false, r, d, ph) && apply(false, t, d, ph) && apply(true, q, d, ph) && apply(true, p, d, ph))
                out[d] += 0.25 * x * ph;
            }
    }
    return out;
  }

  // sum t(a,i) a+_a a_i on a state (t: Nv x No over the excitation range).
  State singles(const std::vector<double>& t, const State& in) const {
    const int nv = n - no;
    State out;
    for (const auto& [d0, c] : in)
      for (int i = 0; i < no; ++i)
        for (int a = 0; a < nv; ++a) {
          Bits d = d0;
          double ph = c;
          if (apply(false, i, d, ph) && apply(true, no + a, d, ph)) out[d] += t[a + nv * i] * ph;
        }
    return out;
  }

  // 1/4 sum t(a,b,i,j) a+_a a+_b a_j a_i on a state, t antisymmetric.
  State doubles(const std::vector<double>& t, const State& in) const {
    const int nv = n - no;
    State out;
    for (const auto& [d0, c] : in)
      for (int j = 0; j < no; ++j)
        for (int i = 0; i < j; ++i)
          for (int b = 0; b < nv; ++b)
            for (int a = 0; a < b; ++a) {
              Bits d = d0;
              double ph = c;
              if (apply(false, i, d, ph) && apply(false, j, d, ph) && apply(true, no + b, d, ph) &&
                  apply(true, no + a, d, ph))
                out[d] += t[a + nv * (b + nv * (i + no * j))] * ph;
            }
    return out;
  }

  // 1/36 sum t(a,b,c,i,j,k) a+_a a+_b a+_c a_k a_j a_i on a state, t antisymmetric.
  State triples(const std::vector<double>& t, const State& in) const {
    const int nv = n - no;
    State out;
    for (const auto& [d0, c0] : in)
      for (int k = 0; k < no; ++k)
        for (int j = 0; j < k; ++j)
          for (int i = 0; i < j; ++i)
            for (int c = 0; c < nv; ++c)
              for (int b = 0; b < c; ++b)
                for (int a = 0; a < b; ++a) {
                  Bits d = d0;
                  double ph = c0;
                  if (apply(false, i, d, ph) && apply(false, j, d, ph) && apply(false, k, d, ph) &&
                      apply(true, no + c, d, ph) && apply(true, no + b, d, ph) && apply(true, no + a, d, ph))
                    out[d] += t[a + nv * (b + nv * (c + nv * (i + no * (j + no * k))))] * ph;
                }
    return out;
  }

  // <X| H - E0 |Y>, with H|Y> given.
  double element(const State& x, const State& y, const State& hy) const {
    double s = 0;
    for (const auto& [d, c] : x) {
      auto it = hy.find(d);
      if (it != hy.end()) s += c * it->second;
      auto jt = y.find(d);
      if (jt != y.end()) s -= e0 * c * jt->second;
    }
    return s;
  }
};

// Position of an excitation (virtual indices, then occupied ones, first
// fastest) in an amplitude array of its level, and that array's size.
inline I position(const std::vector<I>& t, int level, I no, I nv) {
  I at = 0, scale = 1;
  for (int q = 0; q < level; ++q) at += t[q] * scale, scale *= nv;
  for (int q = 0; q < level; ++q) at += t[level + q] * scale, scale *= no;
  return at;
}

inline I excitation_size(int level, I no, I nv) {
  I n = 1;
  for (int q = 0; q < level; ++q) n *= no * nv;
  return n;
}

// The unit amplitude on every signed copy of the canonical excitation t
// (virtual indices, then occupied ones) of the given level.
inline Vec unit_excitation(const std::vector<I>& t, int level, I no, I nv) {
  Vec u(excitation_size(level, no, nv), 0.0);
  std::vector<int> pv(level), po(level);
  for (int q = 0; q < level; ++q) pv[q] = po[q] = q;
  auto parity = [](const std::vector<int>& p) {
    int s = 1;
    for (std::size_t a = 0; a < p.size(); ++a)
      for (std::size_t b = a + 1; b < p.size(); ++b) s *= p[a] > p[b] ? -1 : 1;
    return s;
  };
  do {
    std::fill(po.begin(), po.end(), 0);
    for (int q = 0; q < level; ++q) po[q] = q;
    do {
      std::vector<I> x(2 * level);
      for (int q = 0; q < level; ++q) x[q] = t[pv[q]], x[level + q] = t[level + po[q]];
      u[position(x, level, no, nv)] = parity(pv) * parity(po);
    } while (std::next_permutation(po.begin(), po.end()));
  } while (std::next_permutation(pv.begin(), pv.end()));
  return u;
}

}  // namespace qv::test
