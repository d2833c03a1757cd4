// An explicit determinant CI for the tests: the determinants of a string
// space as bit patterns over 2n spin orbitals (alpha 0 .. n-1, beta n .. 2n-1),
// each with the phase of the CI's convention, found by applying its operator
// string a+(q1)..a+(qk) a(hk)..a(h1) to the reference; the Hamiltonian and the
// densities by applying a+ a and a+ a+ a a to each pattern. Nothing here is
// shared with the library but the storage order of a CI vector.
#pragma once
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace qv::test {

struct Op {
  bool ok;
  double sign;
  uint64_t bits;
};

// a+(m) or a(m) on a pattern; ok false when it gives zero.
inline Op apply(bool create, int m, uint64_t bits, double sign) {
  const uint64_t b = uint64_t{1} << m;
  if (create == ((bits & b) != 0)) return {false, 0, 0};
  const int below = __builtin_popcountll(bits & (b - 1));
  return {true, (below & 1) ? -sign : sign, bits ^ b};
}

inline int64_t pk(int p, int q) { return p >= q ? int64_t{p} * (p + 1) / 2 + q : int64_t{q} * (q + 1) / 2 + p; }
inline int64_t vk(int p, int q, int r, int s) {
  const int64_t P = pk(p, q), R = pk(r, s);
  return P >= R ? P * (P + 1) / 2 + R : R * (R + 1) / 2 + P;
}

struct ExplicitCi {
  int Na, Nb, n, K;
  std::vector<uint64_t> bits;   // per determinant, in vector order
  std::vector<double> phase;    // convention phase against the ascending product
  std::map<uint64_t, int64_t> index;
};

// Subsets of {0..m-1} of size k in colex order.
inline std::vector<std::vector<int>> colex(int m, int k) {
  std::vector<std::vector<int>> out;
  if (k > m || k < 0) return out;
  std::vector<int> c(k);
  for (int j = 0; j < k; ++j) c[j] = j;
  for (;;) {
    out.push_back(c);
    int j = 0;
    while (j < k && c[j] + 1 >= (j + 1 < k ? c[j + 1] : m)) ++j;
    if (j >= k) break;
    ++c[j];
    for (int i = 0; i < j; ++i) c[i] = i;
  }
  return out;
}

inline ExplicitCi make_space(int Na, int Nb, int n, int K) {
  ExplicitCi e{Na, Nb, n, K, {}, {}, {}};
  uint64_t ref = 0;
  double s = 1;
  for (int p = 0; p < Na; ++p) ref |= uint64_t{1} << p;
  for (int p = 0; p < Nb; ++p) ref |= uint64_t{1} << (n + p);
  // The string operator of one spin on the pattern: annihilators h_k .. h_1
  // first (rightmost acts first: h_1), then creators q_k .. q_1 (q_k first).
  auto string_op = [&](const std::vector<int>& h, const std::vector<int>& p, int N, int shift, uint64_t b, double sg) {
    Op o{true, sg, b};
    for (size_t j = 0; j < h.size() && o.ok; ++j) o = apply(false, shift + h[j], o.bits, o.sign);
    for (size_t j = p.size(); j-- > 0 && o.ok;) o = apply(true, shift + N + p[j], o.bits, o.sign);
    return o;
  };
  for (int L = 0; L <= K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int ia = L - ib;
      const auto Ha = colex(Na, ia), Pa = colex(n - Na, ia), Hb = colex(Nb, ib), Pb = colex(n - Nb, ib);
      for (const auto& bh : Hb)
        for (const auto& ah : Ha)
          for (const auto& bp : Pb)
            for (const auto& ap : Pa) {
              // Alpha string operators stand left of the beta ones; both are
              // even, so the order of application does not change the sign.
              Op o = string_op(bh, bp, Nb, n, ref, s);
              o = string_op(ah, ap, Na, 0, o.bits, o.sign);
              e.index[o.bits] = static_cast<int64_t>(e.bits.size());
              e.bits.push_back(o.bits);
              e.phase.push_back(o.sign);
            }
    }
  return e;
}

// The complete layout as bit patterns, each with phase +1: alpha rank fastest.
inline ExplicitCi full_space(int Na, int Nb, int n) {
  ExplicitCi e{Na, Nb, n, -1, {}, {}, {}};
  for (const auto& b : colex(n, Nb))
    for (const auto& a : colex(n, Na)) {
      uint64_t bits = 0;
      for (int x : a) bits |= uint64_t{1} << x;
      for (int x : b) bits |= uint64_t{1} << (n + x);
      e.index[bits] = static_cast<int64_t>(e.bits.size());
      e.bits.push_back(bits);
      e.phase.push_back(1.0);
    }
  return e;
}

// <I|H|J> over the space, row-major Ndet x Ndet.
inline std::vector<double> hamiltonian(const ExplicitCi& e, const std::vector<double>& h, const std::vector<double>& V) {
  const int64_t N = static_cast<int64_t>(e.bits.size());
  const int n = e.n;
  std::vector<double> H(N * N, 0.0);
  for (int64_t J = 0; J < N; ++J) {
    auto add = [&](const Op& o, double x) {
      if (!o.ok) return;
      auto it = e.index.find(o.bits);
      if (it == e.index.end()) return;
      const int64_t I = it->second;
      H[I * N + J] += x * o.sign * e.phase[I] * e.phase[J];
    };
    for (int sg = 0; sg < 2; ++sg)
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
          Op o = apply(false, sg * n + q, e.bits[J], 1.0);
          if (o.ok) o = apply(true, sg * n + p, o.bits, o.sign);
          add(o, h[pk(p, q)]);
        }
    for (int sg = 0; sg < 2; ++sg)
      for (int tg = 0; tg < 2; ++tg)
        for (int p = 0; p < n; ++p)
          for (int q = 0; q < n; ++q)
            for (int r = 0; r < n; ++r)
              for (int s = 0; s < n; ++s) {
                Op o = apply(false, sg * n + q, e.bits[J], 1.0);
                if (o.ok) o = apply(false, tg * n + s, o.bits, o.sign);
                if (o.ok) o = apply(true, tg * n + r, o.bits, o.sign);
                if (o.ok) o = apply(true, sg * n + p, o.bits, o.sign);
                add(o, 0.5 * V[vk(p, q, r, s)]);
              }
  }
  return H;
}

// Ordinary densities of <c| .. |b>: alpha and beta gamma (n x n) and
// pi_pqrs = 1/2 sum <c|a+ps a+rt a_st a_qs|b> (n^4).
struct ExplicitDensity {
  std::vector<double> ga, gb, pi;
};
inline ExplicitDensity densities(const ExplicitCi& e, const std::vector<double>& c, const std::vector<double>& b) {
  const int n = e.n;
  ExplicitDensity d{std::vector<double>(n * n), std::vector<double>(n * n), std::vector<double>(n * n * n * n)};
  const int64_t N = static_cast<int64_t>(e.bits.size());
  for (int64_t J = 0; J < N; ++J) {
    auto value = [&](const Op& o) {
      if (!o.ok) return 0.0;
      auto it = e.index.find(o.bits);
      if (it == e.index.end()) return 0.0;
      return c[it->second] * b[J] * o.sign * e.phase[it->second] * e.phase[J];
    };
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q)
        for (int sg = 0; sg < 2; ++sg) {
          Op o = apply(false, sg * n + q, e.bits[J], 1.0);
          if (o.ok) o = apply(true, sg * n + p, o.bits, o.sign);
          (sg ? d.gb : d.ga)[p * n + q] += value(o);
        }
    for (int sg = 0; sg < 2; ++sg)
      for (int tg = 0; tg < 2; ++tg)
        for (int p = 0; p < n; ++p)
          for (int q = 0; q < n; ++q)
            for (int r = 0; r < n; ++r)
              for (int s = 0; s < n; ++s) {
                Op o = apply(false, sg * n + q, e.bits[J], 1.0);
                if (o.ok) o = apply(false, tg * n + s, o.bits, o.sign);
                if (o.ok) o = apply(true, tg * n + r, o.bits, o.sign);
                if (o.ok) o = apply(true, sg * n + p, o.bits, o.sign);
                d.pi[((p * n + q) * n + r) * n + s] += 0.5 * value(o);
              }
  }
  return d;
}

// Random integrals of a well-ordered model: h_pp rising, small couplings,
// V with 8-fold symmetry (any packed array has it).
inline void model_integrals(int n, unsigned seed, std::vector<double>* h, std::vector<double>* V) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int64_t np = int64_t{n} * (n + 1) / 2;
  h->assign(np, 0.0);
  V->assign(np * (np + 1) / 2, 0.0);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) (*h)[pk(p, q)] = p == q ? -2.0 + 0.8 * p : 0.08 * u(g);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q)
      for (int r = 0; r < n; ++r)
        for (int s = 0; s <= r; ++s) {
          const double x = (p == q && r == s) ? 0.45 + 0.05 * u(g) : 0.04 * u(g);
          (*V)[vk(p, q, r, s)] = x;
        }
}

}  // namespace qv::test
