// <S^2> of vectors over the complete layout, S^2 = S_z^2 + S_z + S-S+ with
// S-S+ = sum_pq a+pb a_pa a+qa a_qb. Diagonal: (na+nb)/2 + (na-nb)^2/4 - d
// (d doubly occupied orbitals); off the diagonal the spin exchange of an
// alpha electron in p and a beta electron in q (p != q, each orbital singly
// occupied), = -(a+qa a_pa)(a+pb a_qb). Each determinant K of this process
// (K mod Nproc) adds its row; the sums meet on the master. The product
// (S^2 - s) c walks the same rows, all on the master (a spin penalty of the
// iterative CI: its cost is a small part of an H c product). The same
// operator over the level layout (determinant_layouts.hpp) works on the
// layout's own strings, each placed by its holes and particles, so no
// complete-layout vector is built: the level layout of many orbitals is far
// smaller than the complete one (water cc-pVDZ, CAS(8,18) to doubles: 4341
// determinants of 9.4 million). A spin exchange that leaves the layout (a
// level above K, as where na != nb) is dropped: the operator is P S^2 P, the
// complete one's carried over and back.
#include <algorithm>
#include <vector>

#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/fci/full_space_strings.hpp"
#include "numlib/numerics/bit_count.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// The spin exchanges of determinant (ra, rb): alpha p -> q with beta q -> p,
// p only alpha, q only beta, in the order of the alpha singles (p, then q,
// ascending); f(J, sign) for each determinant J reached. A single's place
// in its string's list: the rank of the orbital emptied among the occupied
// ones, then that of the one filled among the empty ones.
template <class F>
void spin_exchanges(const fci::SpinStrings& A, const fci::SpinStrings& B, int32_t ra, int32_t rb, int na, int nb,
                    int n, F&& f) {
  const int64_t pa = n - na + 1, pb = n - nb + 1;
  const auto below = [](uint64_t m, int k) { return int64_t{bit_count(m & ((uint64_t{1} << k) - 1))}; };
  const uint64_t ma = A.mask[ra], mb = B.mask[rb];
  for (uint64_t ps = ma & ~mb; ps; ps &= ps - 1) {
    const int p = __builtin_ctzll(ps);
    const uint64_t xa = ma ^ (uint64_t{1} << p);
    const int64_t at = A.single_at[ra] + below(ma, p) * pa;
    for (uint64_t qs = mb & ~ma; qs; qs &= qs - 1) {
      const int q = __builtin_ctzll(qs);
      const fci::Single& sa = A.singles[at + q - below(xa, q)];
      const uint64_t y = mb ^ (uint64_t{1} << q);
      const fci::Single& sb = B.singles[B.single_at[rb] + below(mb, q) * pb + p - below(y, p)];
      f(int64_t{sb.to} * A.count + sa.to, -sa.sign * fci::parity_below(mb, q) * fci::parity_below(y, p));
    }
  }
}

// A string of the level layout's strings of N electrons in n orbitals: its
// level k (particles above the N reference orbitals), its place among the
// level's strings (holes outer, particles inner, each set in colex order)
// and the parity of its sort to the ascending product.
struct LevelPlace {
  int k = 0;
  int64_t at = 0;
  int parity = 0;
};
// Binomials C(m, k) for m, k <= 64 (a table: the places are taken for every
// spin exchange of every product).
struct Binomials {
  int64_t c[65][65] = {};
  Binomials() {
    for (int m = 0; m <= 64; ++m) {
      c[m][0] = 1;
      for (int k = 1; k <= m; ++k) c[m][k] = c[m - 1][k - 1] + (k < m ? c[m - 1][k] : 0);
    }
  }
};
const Binomials kBinomials;
int64_t binomial(int m, int k) { return k < 0 || k > m ? 0 : kBinomials.c[m][k]; }

LevelPlace level_place(uint64_t m, int N, int n) {
  LevelPlace s;
  int64_t holes = 0, particles = 0;
  int c = 0;
  for (int r = 0; r < N; ++r)
    if (!(m >> r & 1)) {
      holes += binomial(r, s.k + 1);
      c += N - 1 - r;
      ++s.k;
    }
  for (int r = N, j = 0; r < n; ++r)
    if (m >> r & 1) particles += binomial(r - N, ++j);
  s.at = particles + int64_t{binomial(n - N, s.k)} * holes;
  s.parity = (c - s.k * (s.k - 1) / 2) & 1;
  return s;
}

// The masks of the level-k strings, in their order.
std::vector<uint64_t> level_masks(int N, int n, int k) {
  std::vector<uint64_t> out;
  if (k > N || k > n - N) return out;
  const uint64_t reference = (uint64_t{1} << N) - 1;
  std::vector<int> h(k), p(k);
  for (int j = 0; j < k; ++j) h[j] = j;
  do {
    for (int j = 0; j < k; ++j) p[j] = j;
    do {
      uint64_t m = reference;
      for (int j = 0; j < k; ++j) m = (m & ~(uint64_t{1} << h[j])) | (uint64_t{1} << (N + p[j]));
      out.push_back(m);
    } while (next_colex(p.data(), k, n - N));
  } while (next_colex(h.data(), k, N));
  return out;
}

// The strings of one spin at levels 0 .. K, level by level: each one's
// level, place among its level's strings and sort parity, and for each
// single a+(q) a(p) (p the i-th occupied orbital, q the j-th empty one, at
// i (n - N) + j) the string reached, or -1 above level K.
SpinSide spin_side(int N, int n, int K) {
  SpinSide side;
  side.N = N;
  side.first.assign(K + 2, 0);
  for (int k = 0; k <= K; ++k) {
    const std::vector<uint64_t> m = level_masks(N, n, k);
    side.first[k + 1] = side.first[k] + static_cast<int32_t>(m.size());
    for (const uint64_t x : m) {
      const LevelPlace at = level_place(x, N, n);
      side.mask.push_back(x);
      side.place.push_back(at.at);
      side.parity.push_back(static_cast<int8_t>(at.parity));
    }
  }
  const int64_t count = static_cast<int64_t>(side.mask.size()), per = int64_t{N} * (n - N);
  side.single.assign(count * per, -1);
  for (int64_t r = 0; r < count; ++r) {
    const uint64_t m = side.mask[r];
    int i = 0;
    for (uint64_t ps = m; ps; ps &= ps - 1, ++i) {
      const int p = __builtin_ctzll(ps);
      int j = 0;
      for (int q = 0; q < n; ++q) {
        if (m >> q & 1) continue;
        const LevelPlace at = level_place(m ^ (uint64_t{1} << p) ^ (uint64_t{1} << q), N, n);
        if (at.k <= K) side.single[r * per + int64_t{i} * (n - N) + j] = side.first[at.k] + static_cast<int32_t>(at.at);
        ++j;
      }
    }
  }
  return side;
}

// Each row I of S^2 - s over the level layout: f(I, diagonal, exchanges),
// the exchanges as (J, element) pairs within the layout.
template <class F>
void level_spin_rows(const LevelSpin& L, double s, F&& f) {
  const int na = L.alpha.N, nb = L.beta.N, n = L.n, K = L.K;
  const double base = 0.5 * (na + nb) + 0.25 * (na - nb) * (na - nb) - s;
  const int64_t pa = n - na, pb = n - nb;
  const auto level = [](const SpinSide& x, int32_t r) {
    int k = 0;
    while (x.first[k + 1] <= r) ++k;
    return k;
  };
  // Position of determinant (alpha string ra, beta string rb) in its block
  // (ka, kb): beta holes, alpha holes, beta particles, alpha particles,
  // outer to inner (level_to_full's order).
  const auto index = [&](int32_t ra, int ka, int32_t rb, int kb) -> int64_t {
    const int64_t Pa = binomial(n - na, ka), Ha = binomial(na, ka), Pb = binomial(n - nb, kb);
    const int64_t a = L.alpha.place[ra], b = L.beta.place[rb];
    return L.at[ka + (K + 1) * kb] + ((b / Pb * Ha + a / Pa) * Pb + b % Pb) * Pa + a % Pa;
  };
  const auto below = [](uint64_t m, int k) { return bit_count(m & ((uint64_t{1} << k) - 1)); };
  std::vector<std::pair<int64_t, double>> row;
  for (int level_sum = 0; level_sum <= K; ++level_sum)
    for (int ib = 0; ib <= level_sum; ++ib) {
      const int ia = level_sum - ib;
      if (ia >= static_cast<int>(L.alpha.first.size()) - 1 || ib >= static_cast<int>(L.beta.first.size()) - 1) continue;
      const int64_t Ha = binomial(na, ia), Pa = binomial(n - na, ia), Hb = binomial(nb, ib), Pb = binomial(n - nb, ib);
      int64_t I = L.at[ia + (K + 1) * ib];
      for (int64_t bh = 0; bh < Hb; ++bh)
        for (int64_t ah = 0; ah < Ha; ++ah)
          for (int64_t bp = 0; bp < Pb; ++bp)
            for (int64_t ap = 0; ap < Pa; ++ap, ++I) {
              const int32_t ra = L.alpha.first[ia] + static_cast<int32_t>(ap + Pa * ah);
              const int32_t rb = L.beta.first[ib] + static_cast<int32_t>(bp + Pb * bh);
              const uint64_t ma = L.alpha.mask[ra], mb = L.beta.mask[rb];
              const int sI = L.alpha.parity[ra] + L.beta.parity[rb];
              row.clear();
              // Alpha p -> q with beta q -> p (p only alpha, q only beta):
              // -(a+qa a_pa)(a+pb a_qb), each single's sign the parity of
              // its string's electrons between p and q.
              for (uint64_t ps = ma & ~mb; ps; ps &= ps - 1) {
                const int p = __builtin_ctzll(ps);
                const int64_t at_a = (ra * int64_t{na} + below(ma, p)) * pa;
                for (uint64_t qs = mb & ~ma; qs; qs &= qs - 1) {
                  const int q = __builtin_ctzll(qs);
                  const int32_t xa = L.alpha.single[at_a + q - below(ma, q)];
                  const int32_t xb = L.beta.single[(rb * int64_t{nb} + below(mb, q)) * pb + p - below(mb, p)];
                  if (xa < 0 || xb < 0) continue;
                  const int ka = level(L.alpha, xa), kb = level(L.beta, xb);
                  if (ka + kb > K) continue;
                  const uint64_t between = ((uint64_t{1} << std::max(p, q)) - 1) & ~((uint64_t{2} << std::min(p, q)) - 1);
                  const int odd =
                      sI + L.alpha.parity[xa] + L.beta.parity[xb] + bit_count(ma & between) + bit_count(mb & between);
                  row.emplace_back(index(xa, ka, xb, kb), (odd & 1) ? 1.0 : -1.0);
                }
              }
              f(I, base - bit_count(ma & mb), row);
            }
    }
}

}  // namespace

LevelSpin level_spin(int na, int nb, int n, int K) {
  const CiBlockTable t = ciNT(na, nb, n, K);
  LevelSpin L;
  L.n = n;
  L.K = t.K;
  L.NT = t.NK;
  L.at.assign((t.K + 1) * (t.K + 1), 0);
  for (int kb = 0; kb <= t.K; ++kb)
    for (int ka = 0; ka + kb <= t.K; ++ka) L.at[ka + (t.K + 1) * kb] = t.at(ka, kb);
  arena_free(t.base);
  L.alpha = spin_side(na, n, std::min({L.K, na, n - na}));
  L.beta = spin_side(nb, n, std::min({L.K, nb, n - nb}));
  return L;
}

void ciLNNT(double* sigma, const double* c, double f, double s, const LevelSpin& L) {
  level_spin_rows(L, s, [&](int64_t I, double d, const std::vector<std::pair<int64_t, double>>& row) {
    double x = d * c[I];
    for (const auto& [J, v] : row) x += v * c[J];
    sigma[I] += f * x;
  });
}

void ciLNNTT(double* S2, const double* V, int na, int nb, int n, int K, int nvec) {
  std::vector<double> s(nvec, 0.0);
  if (master) {
    const LevelSpin L = level_spin(na, nb, n, K);
    level_spin_rows(L, 0.0, [&](int64_t I, double d, const std::vector<std::pair<int64_t, double>>& row) {
      for (int k = 0; k < nvec; ++k) {
        const double* v = V + k * L.NT;
        double x = d * v[I];
        for (const auto& [J, e] : row) x += e * v[J];
        s[k] += v[I] * x;
      }
    });
  }
  mpi_message(s.data(), nvec, kMsgDouble, 0, 'b');
  for (int k = 0; k < nvec; ++k) S2[k] = s[k];
}

void ciLMMTT(double* S2, const double* V, int na, int nb, int n, int nvec) {
  const fci::SpinStrings A = fci::spin_strings(na, n, false), B = fci::spin_strings(nb, n, false);
  const int64_t NA = A.count, NE = NA * B.count, total = NE * nvec;
  std::vector<double> own, s(nvec, 0.0);
  const double* v = V;
  if (!master) {
    own.assign(total, 0.0);
    v = own.data();
  }
  mpi_message(const_cast<double*>(v), total, kMsgDouble, 0, 'b');
  const double base = 0.5 * (na + nb) + 0.25 * (na - nb) * (na - nb);
  int64_t I = 0;
  for (int32_t rb = 0; rb < B.count; ++rb)
    for (int32_t ra = 0; ra < A.count; ++ra, ++I) {
      if (static_cast<uint64_t>(I) % static_cast<uint64_t>(Nproc) != static_cast<uint64_t>(Iproc)) continue;
      // A row whose coefficients are all zero (as symmetry makes many) adds
      // nothing: its terms are products with them.
      bool zero = true;
      for (int k = 0; k < nvec && zero; ++k) zero = v[k * NE + I] == 0.0;
      if (zero) continue;
      const uint64_t ma = A.mask[ra], mb = B.mask[rb];
      const double w = base - bit_count(ma & mb);
      for (int k = 0; k < nvec; ++k) s[k] += w * v[k * NE + I] * v[k * NE + I];
      spin_exchanges(A, B, ra, rb, na, nb, n, [&](int64_t J, double sign) {
        for (int k = 0; k < nvec; ++k) s[k] += sign * v[k * NE + J] * v[k * NE + I];
      });
    }
  mpi_message(s.data(), nvec, kMsgDouble, 0, '+');
  if (master)
    for (int k = 0; k < nvec; ++k) S2[k] = s[k];
}

void ciLMMT(double* sigma, const double* c, double f, double s, int na, int nb, int n) {
  const fci::SpinStrings A = fci::spin_strings(na, n, false), B = fci::spin_strings(nb, n, false);
  const double base = 0.5 * (na + nb) + 0.25 * (na - nb) * (na - nb) - s;
  // Each coupling as the rows of ciLMMTT give it, half to each side: the
  // symmetric matrix whose expectation values those are.
  const double half = 0.5 * f;
  int64_t I = 0;
  for (int32_t rb = 0; rb < B.count; ++rb)
    for (int32_t ra = 0; ra < A.count; ++ra, ++I) {
      const uint64_t ma = A.mask[ra], mb = B.mask[rb];
      sigma[I] += f * (base - bit_count(ma & mb)) * c[I];
      spin_exchanges(A, B, ra, rb, na, nb, n, [&](int64_t J, double sign) {
        sigma[I] += half * sign * c[J];
        sigma[J] += half * sign * c[I];
      });
    }
}

}  // namespace qv
