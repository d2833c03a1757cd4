// The unrestricted triples of one occupied triple, in spin orbitals
//   W_abc = P(i/jk) P(a/bc) [sum_d <bc||dk> t_adij - sum_l <lc||jk> t_abil]
// written over the stored blocks (first index fastest, slice index last):
//   T_j [x, y, l]  same-spin doubles t_xy,lj        (va, va, oa)
//   U_k [x, y, l]  mixed doubles, beta slice        (va, vb, oa)
//   Ub_j [x, y, l] mixed doubles, alpha slice       (vb, va, ob)
//   R_j [x, y, z], Rab_k, Rba_j  vvvo integrals     (va va va / va vb va / vb va vb)
//   S_n [x, l, m], Sab_n, Sba_n  vooo integrals     (va oa oa / va ob oa / vb oa ob)
//   B_j, Bab_k                   vvoo integrals     (va va oa / va vb oa)
// Plain loops over the stored index orders. Energies: aaa counts each triple i > j > k once over every
// ordered virtual triple (hence 1/6), aab each (i > j, k) over ordered
// (a, b) (hence 1/2).
//
// Tests: tests/correlation/sd/unrestricted_residuals_test.cpp (against the
// spin-orbital sums with unequal alpha and beta counts, the derivative
// kernels against differences of the energy, 1 to 3 processes);
// the decks tests/decks/correlation/usd_*_ccsd_t* (psi4 CCSD(T) and
// CCSD[T] of triplet CH2; water with "restrict=0" against the restricted
// triples).
#include "correlation/sd/triples/unrestricted_triples_kernels.hpp"

#include <cstdint>
#include <vector>

namespace qv {

namespace {

inline int64_t at3(int64_t x, int64_t y, int64_t z, int64_t nx, int64_t ny) { return x + nx * (y + ny * z); }

}  // namespace

void uG32aaa(double* W, const double* Sj, const double* Si, const double* Sk, const double* Rj, const double* Ri,
             const double* Rk, const double* Tj, const double* Ti, const double* Tk, int j, int i, int k, int Noa,
             int Nva) {
  const int64_t v = Nva, o = Noa;
  std::vector<double> raw(v * v * v);
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        double x = 0.0;
        for (int64_t d = 0; d < v; ++d)
          x += Rj[at3(b, a, d, v, v)] * Tk[at3(d, c, i, v, v)] + Ri[at3(b, a, d, v, v)] * Tj[at3(d, c, k, v, v)] +
               Rk[at3(b, a, d, v, v)] * Ti[at3(d, c, j, v, v)];
        for (int64_t l = 0; l < o; ++l)
          x -= Si[at3(a, l, j, v, o)] * Tk[at3(b, c, l, v, v)] + Sk[at3(a, l, i, v, o)] * Tj[at3(b, c, l, v, v)] +
               Sj[at3(a, l, k, v, o)] * Ti[at3(b, c, l, v, v)];
        raw[at3(a, b, c, v, v)] = x;
      }
  auto r = [&](int64_t a, int64_t b, int64_t c) { return raw[at3(a, b, c, v, v)]; };
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a)
        W[at3(a, b, c, v, v)] = 0.5 * (r(a, b, c) + r(b, c, a) + r(c, a, b) - r(b, a, c) - r(a, c, b) - r(c, b, a));
}

void uG32aab(double* W, const double* Si, const double* Sbaj, const double* Sbai, const double* Sabk, const double* Rj,
             const double* Ri, const double* Rbaj, const double* Rbai, const double* Rabk, const double* Tj,
             const double* Ti, const double* Ubaj, const double* Ubai, const double* Uk, int j, int i, int k, int Noa,
             int Nob, int Nva, int Nvb) {
  const int64_t va = Nva, vb = Nvb, oa = Noa, ob = Nob;
  std::vector<double> Y(va * va * vb);
  for (int64_t c = 0; c < vb; ++c)
    for (int64_t b = 0; b < va; ++b)
      for (int64_t a = 0; a < va; ++a) {
        double x = 0.0, y = 0.0;
        for (int64_t d = 0; d < va; ++d) {
          x +=
              Rj[at3(b, a, d, va, va)] * Uk[at3(d, c, i, va, vb)] - Ri[at3(b, a, d, va, va)] * Uk[at3(d, c, j, va, vb)];
          y += Rabk[at3(a, c, d, va, vb)] * Ti[at3(d, b, j, va, va)];
        }
        for (int64_t l = 0; l < oa; ++l) {
          x += Tj[at3(a, b, l, va, va)] * Sbai[at3(c, l, k, vb, oa)] -
               Ti[at3(a, b, l, va, va)] * Sbaj[at3(c, l, k, vb, oa)];
          y -= Si[at3(a, l, j, va, oa)] * Uk[at3(b, c, l, va, vb)];
        }
        for (int64_t e = 0; e < vb; ++e)
          y += Rbaj[at3(c, a, e, vb, va)] * Uk[at3(b, e, i, va, vb)] -
               Rbai[at3(c, a, e, vb, va)] * Uk[at3(b, e, j, va, vb)];
        for (int64_t l = 0; l < ob; ++l)
          y += Sabk[at3(a, l, i, va, ob)] * Ubaj[at3(c, b, l, vb, va)] -
               Sabk[at3(a, l, j, va, ob)] * Ubai[at3(c, b, l, vb, va)];
        W[at3(a, b, c, va, va)] = x;
        Y[at3(a, b, c, va, va)] = y;
      }
  for (int64_t c = 0; c < vb; ++c)
    for (int64_t b = 0; b < va; ++b)
      for (int64_t a = 0; a < va; ++a) W[at3(a, b, c, va, va)] += Y[at3(a, b, c, va, va)] - Y[at3(b, a, c, va, va)];
}

void uG31aaa(double* W1, const double* Bj, const double* Bi, const double* Bk, const double* ta, int j, int i, int k,
             int Nva) {
  const int64_t v = Nva;
  auto part = [&](int64_t x, int64_t y, int64_t z) {
    return Bi[at3(x, y, j, v, v)] * ta[z + v * k] + Bk[at3(x, y, i, v, v)] * ta[z + v * j] +
           Bj[at3(x, y, k, v, v)] * ta[z + v * i];
  };
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) W1[at3(a, b, c, v, v)] = part(a, b, c) + part(b, c, a) + part(c, a, b);
}

void uG31aab(double* W1, const double* Bj, const double* Bi, const double* Babk, const double* ta, const double* tb,
             int j, int i, int k, int Nva, int Nvb) {
  (void)Bj;
  const int64_t va = Nva, vb = Nvb;
  for (int64_t c = 0; c < vb; ++c)
    for (int64_t b = 0; b < va; ++b)
      for (int64_t a = 0; a < va; ++a)
        W1[at3(a, b, c, va, va)] =
            Bi[at3(a, b, j, va, va)] * tb[c + vb * k] + Babk[at3(b, c, i, va, vb)] * ta[a + va * j] -
            Babk[at3(a, c, i, va, vb)] * ta[b + va * j] + Babk[at3(a, c, j, va, vb)] * ta[b + va * i] -
            Babk[at3(b, c, j, va, vb)] * ta[a + va * i];
}

namespace {

// One pass over the elements of W (and W1): energies, derivatives. f the
// case's weight (1/6 or 1/2), z the orbital-energy entries of (i, j, k)
// and of the virtual spin of c.
struct Case {
  const double *eoI, *eoK, *evA, *evC;
  double *doI, *doK, *dvA, *dvC;
  int64_t nA, nC;
  double f;
};

void energy_pass(const Case& s, const double* W, const double* W1, double* V, double* V1, double* E32, double* E31,
                 int j, int i, int k) {
  const double eijk = s.eoI[i] + s.eoI[j] + s.eoK[k];
  double e32 = 0.0, e31 = 0.0, dijk = 0.0;
  for (int64_t c = 0; c < s.nC; ++c)
    for (int64_t b = 0; b < s.nA; ++b)
      for (int64_t a = 0; a < s.nA; ++a) {
        const int64_t x = at3(a, b, c, s.nA, s.nA);
        const double D = eijk - s.evA[a] - s.evA[b] - s.evC[c];
        const double t = W[x] / D, t1 = W1 != nullptr ? W1[x] / D : 0.0;
        e32 += s.f * W[x] * t;
        e31 += s.f * W[x] * t1;
        const double g = s.f * (t * t + t * t1);
        dijk += g;
        s.dvA[a] += g;
        s.dvA[b] += g;
        s.dvC[c] += g;
        V[x] = s.f * (2.0 * t + t1);
        if (V1 != nullptr) V1[x] = s.f * t;
      }
  s.doI[i] -= dijk;
  s.doI[j] -= dijk;
  s.doK[k] -= dijk;
  *E32 += e32;
  if (E31 != nullptr) *E31 += e31;
}

}  // namespace

void uE32aaa(const double* W, double* V, const double* eo, const double* ev, double* do_, double* dv, double* E, int j,
             int i, int k, int Nva) {
  energy_pass(Case{eo, eo, ev, ev, do_, do_, dv, dv, Nva, Nva, 1.0 / 6.0}, W, nullptr, V, nullptr, E, nullptr, j, i, k);
}

void uE32aab(const double* W, double* V, const double* eoa, const double* eob, const double* eva, const double* evb,
             double* doa, double* dob, double* dva, double* dvb, double* E, int j, int i, int k, int Nva, int Nvb) {
  energy_pass(Case{eoa, eob, eva, evb, doa, dob, dva, dvb, Nva, Nvb, 0.5}, W, nullptr, V, nullptr, E, nullptr, j, i, k);
}

void uE321aaa(const double* W, const double* W1, double* V, double* V1, const double* eo, const double* ev, double* do_,
              double* dv, double* E32, double* E31, int j, int i, int k, int Nva) {
  energy_pass(Case{eo, eo, ev, ev, do_, do_, dv, dv, Nva, Nva, 1.0 / 6.0}, W, W1, V, V1, E32, E31, j, i, k);
}

void uE321aab(const double* W, const double* W1, double* V, double* V1, const double* eoa, const double* eob,
              const double* eva, const double* evb, double* doa, double* dob, double* dva, double* dvb, double* E32,
              double* E31, int j, int i, int k, int Nva, int Nvb) {
  energy_pass(Case{eoa, eob, eva, evb, doa, dob, dva, dvb, Nva, Nvb, 0.5}, W, W1, V, V1, E32, E31, j, i, k);
}

// The derivative kernels run the builders backwards: G = dE/d(raw) for
// aaa (the antisymmetriser's transpose), dE/dX = V and dE/dY = V - V^T (a, b)
// for aab. Same-spin doubles take 4 times their plain derivative (the
// caller's antisymmetrisation spreads it over the four places of an
// amplitude); the mixed vvoo block a quarter, the weight of the density
// records it joins.
void uP32aaa(const double* V, const double* Sj, const double* Si, const double* Sk, const double* Rj, const double* Ri,
             const double* Rk, const double* Tj, const double* Ti, const double* Tk, double* dSj, double* dSi,
             double* dSk, double* dRj, double* dRi, double* dRk, double* dTj, double* dTi, double* dTk, int j, int i,
             int k, int Noa, int Nva) {
  const int64_t v = Nva, o = Noa;
  auto w = [&](int64_t a, int64_t b, int64_t c) { return V[at3(a, b, c, v, v)]; };
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        const double g = 0.5 * (w(a, b, c) + w(c, a, b) + w(b, c, a) - w(b, a, c) - w(a, c, b) - w(c, b, a));
        if (g == 0.0) continue;
        for (int64_t d = 0; d < v; ++d) {
          const int64_t r = at3(b, a, d, v, v);
          dRj[r] += g * Tk[at3(d, c, i, v, v)];
          dTk[at3(d, c, i, v, v)] += 4.0 * g * Rj[r];
          dRi[r] += g * Tj[at3(d, c, k, v, v)];
          dTj[at3(d, c, k, v, v)] += 4.0 * g * Ri[r];
          dRk[r] += g * Ti[at3(d, c, j, v, v)];
          dTi[at3(d, c, j, v, v)] += 4.0 * g * Rk[r];
        }
        for (int64_t l = 0; l < o; ++l) {
          const int64_t t = at3(b, c, l, v, v);
          dSi[at3(a, l, j, v, o)] -= g * Tk[t];
          dTk[t] -= 4.0 * g * Si[at3(a, l, j, v, o)];
          dSk[at3(a, l, i, v, o)] -= g * Tj[t];
          dTj[t] -= 4.0 * g * Sk[at3(a, l, i, v, o)];
          dSj[at3(a, l, k, v, o)] -= g * Ti[t];
          dTi[t] -= 4.0 * g * Sj[at3(a, l, k, v, o)];
        }
      }
}

void uP32aab(const double* V, const double* Si, const double* Sbaj, const double* Sbai, const double* Sabk,
             const double* Rj, const double* Ri, const double* Rbaj, const double* Rbai, const double* Rabk,
             const double* Tj, const double* Ti, const double* Ubaj, const double* Ubai, const double* Uk, double* dSi,
             double* dSbaj, double* dSbai, double* dSabk, double* dRj, double* dRi, double* dRbaj, double* dRbai,
             double* dRabk, double* dTj, double* dTi, double* dUbaj, double* dUbai, double* dUk, int j, int i, int k,
             int Noa, int Nob, int Nva, int Nvb) {
  const int64_t va = Nva, vb = Nvb, oa = Noa, ob = Nob;
  for (int64_t c = 0; c < vb; ++c)
    for (int64_t b = 0; b < va; ++b)
      for (int64_t a = 0; a < va; ++a) {
        const double x = V[at3(a, b, c, va, va)], y = x - V[at3(b, a, c, va, va)];
        for (int64_t d = 0; d < va; ++d) {
          const int64_t r = at3(b, a, d, va, va);
          dRj[r] += x * Uk[at3(d, c, i, va, vb)];
          dUk[at3(d, c, i, va, vb)] += x * Rj[r];
          dRi[r] -= x * Uk[at3(d, c, j, va, vb)];
          dUk[at3(d, c, j, va, vb)] -= x * Ri[r];
          dRabk[at3(a, c, d, va, vb)] += y * Ti[at3(d, b, j, va, va)];
          dTi[at3(d, b, j, va, va)] += 4.0 * y * Rabk[at3(a, c, d, va, vb)];
        }
        for (int64_t l = 0; l < oa; ++l) {
          const int64_t t = at3(a, b, l, va, va);
          dTj[t] += 4.0 * x * Sbai[at3(c, l, k, vb, oa)];
          dSbai[at3(c, l, k, vb, oa)] += x * Tj[t];
          dTi[t] -= 4.0 * x * Sbaj[at3(c, l, k, vb, oa)];
          dSbaj[at3(c, l, k, vb, oa)] -= x * Ti[t];
          dSi[at3(a, l, j, va, oa)] -= y * Uk[at3(b, c, l, va, vb)];
          dUk[at3(b, c, l, va, vb)] -= y * Si[at3(a, l, j, va, oa)];
        }
        for (int64_t e = 0; e < vb; ++e) {
          dRbaj[at3(c, a, e, vb, va)] += y * Uk[at3(b, e, i, va, vb)];
          dUk[at3(b, e, i, va, vb)] += y * Rbaj[at3(c, a, e, vb, va)];
          dRbai[at3(c, a, e, vb, va)] -= y * Uk[at3(b, e, j, va, vb)];
          dUk[at3(b, e, j, va, vb)] -= y * Rbai[at3(c, a, e, vb, va)];
        }
        for (int64_t l = 0; l < ob; ++l) {
          dSabk[at3(a, l, i, va, ob)] += y * Ubaj[at3(c, b, l, vb, va)];
          dUbaj[at3(c, b, l, vb, va)] += y * Sabk[at3(a, l, i, va, ob)];
          dSabk[at3(a, l, j, va, ob)] -= y * Ubai[at3(c, b, l, vb, va)];
          dUbai[at3(c, b, l, vb, va)] -= y * Sabk[at3(a, l, j, va, ob)];
        }
      }
}

void uP31aaa(const double* V1, const double* Bj, const double* Bi, const double* Bk, const double* ta, double* dBj,
             double* dBi, double* dBk, double* dta, int j, int i, int k, int Nva) {
  const int64_t v = Nva;
  auto part = [&](double g, int64_t x, int64_t y, int64_t z) {
    const int64_t p = x + v * y;
    dBi[p + v * v * j] += g * ta[z + v * k];
    dta[z + v * k] += g * Bi[p + v * v * j];
    dBk[p + v * v * i] += g * ta[z + v * j];
    dta[z + v * j] += g * Bk[p + v * v * i];
    dBj[p + v * v * k] += g * ta[z + v * i];
    dta[z + v * i] += g * Bj[p + v * v * k];
  };
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        const double g = V1[at3(a, b, c, v, v)];
        part(g, a, b, c);
        part(g, b, c, a);
        part(g, c, a, b);
      }
}

void uP31aab(const double* V1, const double* Bj, const double* Bi, const double* Babk, const double* ta,
             const double* tb, double* dBj, double* dBi, double* dBabk, double* dta, double* dtb, int j, int i, int k,
             int Nva, int Nvb) {
  (void)Bj;
  (void)dBj;
  const int64_t va = Nva, vb = Nvb;
  for (int64_t c = 0; c < vb; ++c)
    for (int64_t b = 0; b < va; ++b)
      for (int64_t a = 0; a < va; ++a) {
        const double g = V1[at3(a, b, c, va, va)], q = 0.25 * g;
        dBi[at3(a, b, j, va, va)] += g * tb[c + vb * k];
        dtb[c + vb * k] += g * Bi[at3(a, b, j, va, va)];
        dBabk[at3(b, c, i, va, vb)] += q * ta[a + va * j];
        dta[a + va * j] += g * Babk[at3(b, c, i, va, vb)];
        dBabk[at3(a, c, i, va, vb)] -= q * ta[b + va * j];
        dta[b + va * j] -= g * Babk[at3(a, c, i, va, vb)];
        dBabk[at3(a, c, j, va, vb)] += q * ta[b + va * i];
        dta[b + va * i] += g * Babk[at3(a, c, j, va, vb)];
        dBabk[at3(b, c, j, va, vb)] -= q * ta[a + va * i];
        dta[a + va * i] -= g * Babk[at3(b, c, j, va, vb)];
      }
}

}  // namespace qv
