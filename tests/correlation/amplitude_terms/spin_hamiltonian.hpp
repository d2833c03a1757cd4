// A small random Hamiltonian in spin orbitals for the H-times-T tests, from
// which every block of the three storages is cut: spin-orbital blocks of
// antisymmetrised <pq||rs>, unrestricted same-spin blocks antisymmetrised and
// mixed blocks plain <pq|rs> with the spins of their suffix (first letter:
// indices 1 and 3), restricted blocks plain spatial <pq|rs>.
//
// Each spin has n spatial orbitals, its first no occupied. Spin orbitals:
// occupied alpha then beta, virtual alpha then beta.
#pragma once
#include <string>

#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv::test {

struct Orbital {
  int spin;  // 0 alpha, 1 beta
  I p;       // spatial orbital of that spin
};

struct SpinSystem {
  I n, noa, nob;
  Vec fock[2];  // n x n symmetric per spin
  Vec g[3];     // chemists' (pr|qs): aa, bb, ab (p, r of the first spin)

  I nva() const { return n - noa; }
  I nvb() const { return n - nob; }
  I no() const { return noa + nob; }
  I nv() const { return nva() + nvb(); }

  // Spin orbital of occupied index i and virtual index a.
  Orbital occ(I i) const { return i < noa ? Orbital{0, i} : Orbital{1, i - noa}; }
  Orbital vir(I a) const { return a < nva() ? Orbital{0, noa + a} : Orbital{1, nob + a - nva()}; }
  // Orbital of class 'o' or 'v' and spin 'a' or 'b', index within its spin block.
  Orbital of(char cls, char spin, I x) const {
    const int s = spin == 'a' ? 0 : 1;
    return {s, cls == 'o' ? x : (s == 0 ? noa : nob) + x};
  }
  I count(char cls, char spin) const {
    const I no_s = spin == 'a' ? noa : nob;
    return cls == 'o' ? no_s : n - no_s;
  }

  double chem(int s1, int s2, I p, I r, I q, I s) const {
    const I at = p + n * (r + n * (q + n * s));
    if (s1 == s2) return g[s1][at];
    if (s1 == 0) return g[2][at];
    return g[2][q + n * (s + n * (p + n * r))];
  }
  // <PQ|RS> over spin orbitals.
  double plain(Orbital P, Orbital Q, Orbital R, Orbital S) const {
    if (P.spin != R.spin || Q.spin != S.spin) return 0;
    return chem(P.spin, Q.spin, P.p, R.p, Q.p, S.p);
  }
  double anti(Orbital P, Orbital Q, Orbital R, Orbital S) const { return plain(P, Q, R, S) - plain(P, Q, S, R); }
  double f(Orbital P, Orbital Q) const { return P.spin == Q.spin ? fock[P.spin][P.p + n * Q.p] : 0; }

  // Spin-orbital block of the classes given ("vovo" ...): <pq||rs>.
  Vec so_block(const std::string& cls) const {
    const I d[4] = {cls[0] == 'o' ? no() : nv(), cls[1] == 'o' ? no() : nv(), cls[2] == 'o' ? no() : nv(),
                    cls[3] == 'o' ? no() : nv()};
    Vec x(d[0] * d[1] * d[2] * d[3]);
    auto orb = [&](char c, I k) { return c == 'o' ? occ(k) : vir(k); };
    for (I s = 0; s < d[3]; ++s)
      for (I r = 0; r < d[2]; ++r)
        for (I q = 0; q < d[1]; ++q)
          for (I p = 0; p < d[0]; ++p)
            x[p + d[0] * (q + d[1] * (r + d[2] * s))] =
                anti(orb(cls[0], p), orb(cls[1], q), orb(cls[2], r), orb(cls[3], s));
    return x;
  }
  Vec so_fock(const std::string& cls) const {
    const I d0 = cls[0] == 'o' ? no() : nv(), d1 = cls[1] == 'o' ? no() : nv();
    Vec x(d0 * d1);
    for (I q = 0; q < d1; ++q)
      for (I p = 0; p < d0; ++p)
        x[p + d0 * q] = f(cls[0] == 'o' ? occ(p) : vir(p), cls[1] == 'o' ? occ(q) : vir(q));
    return x;
  }
  // Unrestricted block: classes and a two-letter spin suffix; same spins
  // antisymmetrised, mixed spins plain.
  Vec u_block(const std::string& cls, const std::string& spins) const {
    const char sp[4] = {spins[0], spins[1], spins[0], spins[1]};
    I d[4];
    for (int k = 0; k < 4; ++k) d[k] = count(cls[k], sp[k]);
    Vec x(d[0] * d[1] * d[2] * d[3]);
    for (I s = 0; s < d[3]; ++s)
      for (I r = 0; r < d[2]; ++r)
        for (I q = 0; q < d[1]; ++q)
          for (I p = 0; p < d[0]; ++p) {
            const Orbital P = of(cls[0], sp[0], p), Q = of(cls[1], sp[1], q), R = of(cls[2], sp[2], r),
                          S = of(cls[3], sp[3], s);
            x[p + d[0] * (q + d[1] * (r + d[2] * s))] = spins[0] == spins[1] ? anti(P, Q, R, S) : plain(P, Q, R, S);
          }
    return x;
  }
  Vec u_fock(const std::string& cls, char spin) const {
    const I d0 = count(cls[0], spin), d1 = count(cls[1], spin);
    Vec x(d0 * d1);
    for (I q = 0; q < d1; ++q)
      for (I p = 0; p < d0; ++p) x[p + d0 * q] = f(of(cls[0], spin, p), of(cls[1], spin, q));
    return x;
  }
  // Restricted block: the alpha-beta plain integrals.
  Vec r_block(const std::string& cls) const { return u_block(cls, "ab"); }
};

// Chemists' integrals over n orbitals: symmetric in p <-> r and in q <-> s,
// and under the exchange of the pairs when full is set.
inline Vec chemists(I n, bool full, unsigned seed) {
  const Vec r = random_vec(n * n * n * n, seed);
  Vec g(r.size());
  auto at = [n](I p, I q, I r, I s) { return p + n * (q + n * (r + n * s)); };
  for (I s = 0; s < n; ++s)
    for (I q = 0; q < n; ++q)
      for (I rr = 0; rr < n; ++rr)
        for (I p = 0; p < n; ++p) {
          double x = r[at(p, rr, q, s)] + r[at(rr, p, q, s)] + r[at(p, rr, s, q)] + r[at(rr, p, s, q)];
          if (full)
            x += r[at(q, s, p, rr)] + r[at(s, q, p, rr)] + r[at(q, s, rr, p)] + r[at(s, q, rr, p)];
          g[at(p, rr, q, s)] = x / 8;
        }
  return g;
}

// An open-shell system (alpha and beta orbitals and counts differ).
inline SpinSystem open_system(I n, I noa, I nob, unsigned seed) {
  SpinSystem s{n, noa, nob, {symmetric_matrix(n, seed), symmetric_matrix(n, seed + 1)},
               {chemists(n, true, seed + 2), chemists(n, true, seed + 3), chemists(n, false, seed + 4)}};
  return s;
}

// A closed-shell system: the same orbitals, Fock matrix and integrals for both spins.
inline SpinSystem closed_system(I n, I no, unsigned seed) {
  const Vec f = symmetric_matrix(n, seed), g = chemists(n, true, seed + 1);
  return SpinSystem{n, no, no, {f, f}, {g, g, g}};
}

// Spin-orbital doubles from the unrestricted blocks (aa, bb antisymmetric).
inline Vec so_from_u_doubles(const SpinSystem& s, const Vec& taa, const Vec& tbb, const Vec& tab) {
  const I no = s.no(), nv = s.nv(), oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb();
  Vec t(nv * nv * no * no, 0.0);
  for (I J = 0; J < no; ++J)
    for (I II = 0; II < no; ++II)
      for (I B = 0; B < nv; ++B)
        for (I A = 0; A < nv; ++A) {
          const int sa = A >= va, sb = B >= va, si = II >= oa, sj = J >= oa;
          const I a = sa ? A - va : A, b = sb ? B - va : B, i = si ? II - oa : II, j = sj ? J - oa : J;
          double x = 0;
          if (!sa && !sb && !si && !sj) x = taa[at4(a, b, i, j, va, va, oa)];
          if (sa && sb && si && sj) x = tbb[at4(a, b, i, j, vb, vb, ob)];
          if (!sa && sb && !si && sj) x = tab[at4(a, b, i, j, va, vb, oa)];
          if (sa && !sb && si && !sj) x = tab[at4(b, a, j, i, va, vb, oa)];
          if (sa && !sb && !si && sj) x = -tab[at4(b, a, i, j, va, vb, oa)];
          if (!sa && sb && si && !sj) x = -tab[at4(a, b, j, i, va, vb, oa)];
          t[at4(A, B, II, J, nv, nv, no)] = x;
        }
  return t;
}

// The unrestricted blocks of a spin-orbital doubles array: aa, bb, ab.
inline void u_from_so_doubles(const SpinSystem& s, const Vec& t, Vec& taa, Vec& tbb, Vec& tab) {
  const I no = s.no(), nv = s.nv(), oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb();
  taa.assign(va * va * oa * oa, 0.0);
  tbb.assign(vb * vb * ob * ob, 0.0);
  tab.assign(va * vb * oa * ob, 0.0);
  for (I j = 0; j < oa; ++j)
    for (I i = 0; i < oa; ++i)
      for (I b = 0; b < va; ++b)
        for (I a = 0; a < va; ++a) taa[at4(a, b, i, j, va, va, oa)] = t[at4(a, b, i, j, nv, nv, no)];
  for (I j = 0; j < ob; ++j)
    for (I i = 0; i < ob; ++i)
      for (I b = 0; b < vb; ++b)
        for (I a = 0; a < vb; ++a)
          tbb[at4(a, b, i, j, vb, vb, ob)] = t[at4(va + a, va + b, oa + i, oa + j, nv, nv, no)];
  for (I j = 0; j < ob; ++j)
    for (I i = 0; i < oa; ++i)
      for (I b = 0; b < vb; ++b)
        for (I a = 0; a < va; ++a) tab[at4(a, b, i, j, va, vb, oa)] = t[at4(a, va + b, i, oa + j, nv, nv, no)];
}

}  // namespace qv::test
