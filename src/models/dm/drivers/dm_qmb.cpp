// The pair part of the DDb1 multipoles, one walk over the pairs in row order
// with the running pair position and the atoms' multipole offsets; each bond
// column is formed once per pair and serves the amplitude and the scalar
// terms. Tested by tests/models/dm/ddb1_pair_multipoles_test.cpp.
#include "models/dm/drivers/dm_qmb.hpp"

#include <vector>

#include "models/dm/drivers/dm_cmb1.hpp"
#include "models/dm/drivers/dm_qddb11.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {

namespace {

int width(int l) { return (l + 1) * (l + 1) - 1; }

// One pair: atoms j < i, their multipole offsets, the pair's position and
// the bond columns T_J = T(R_j - R_i), T_I = T(R_i - R_j).
struct Pair {
  int i, j, qi, qj, k;
  bool eleven;
  double TJ[15], TI[15];
  const double *J, *I;  // qb records of (el_j, el_i) and (el_i, el_j)
};

template <class F>
void walk(const double* R, const int32_t* oc, const int32_t* L, const int32_t* el, const DmData* P, int n, F&& f) {
  if (n < 2) return;
  std::vector<int> off(n + 1, 0);
  for (int a = 0; a < n; ++a) off[a + 1] = off[a] + width(L[a]);
  int k = dm_n1(oc, n);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      Pair p{i, j, off[i], off[j], k, oc[i] && oc[j], {}, {}, dm_qb(P, el[j], el[i]), dm_qb(P, el[i], el[j])};
      if (L[j] > 0) dm_qmij(p.TJ, R + 3 * j, R + 3 * i, L[j], 0);
      if (L[i] > 0) dm_qmij(p.TI, R + 3 * i, R + 3 * j, L[i], 0);
      f(p);
      k += p.eleven ? 4 : 1;
    }
}

// Q_a += s c_l T_l over the orders of the atom, c at record + slot.
void add_columns(double* Q, const double* T, int La, const double* rec, int slot, double s) {
  for (int l = 1; l <= La; ++l)
    for (int m = 0; m < 2 * l + 1; ++m) Q[l * l - 1 + m] += s * rec[slot + l - 1] * T[l * l - 1 + m];
}

double dot_columns(const double* U, const double* T, int La, const double* rec, int slot) {
  double s = 0;
  for (int l = 1; l <= La; ++l)
    for (int m = 0; m < 2 * l + 1; ++m) s += rec[slot + l - 1] * U[l * l - 1 + m] * T[l * l - 1 + m];
  return s;
}

// The moments (z, q5, o7) of a four-orbital pair placed on its atoms.
void add_moments(double* Q, const Pair& p, const int32_t* L, double z, const double* q5, const double* o7) {
  add_columns(Q + p.qj, p.TJ, L[p.j], p.J, dm_slot::qb_c1, z);
  add_columns(Q + p.qi, p.TI, L[p.i], p.I, dm_slot::qb_c1, z);
  for (int r = 0; r < 5; ++r) {
    if (L[p.j] >= 2) Q[p.qj + 3 + r] += p.J[dm_slot::qb_c2] * q5[r];
    if (L[p.i] >= 2) Q[p.qi + 3 + r] += p.I[dm_slot::qb_c2] * q5[r];
  }
  for (int m = 0; m < 7; ++m) {
    if (L[p.j] >= 3) Q[p.qj + 8 + m] += p.J[dm_slot::qb_c2 + 1] * o7[m];
    if (L[p.i] >= 3) Q[p.qi + 8 + m] -= p.I[dm_slot::qb_c2 + 1] * o7[m];
  }
}

// The potentials (a, zbar, qbar, obar) of a pair.
struct Bar {
  double a, z, q[5], o[7];
};

Bar bars(const double* U, const Pair& p, const int32_t* L) {
  Bar b{};
  b.a = dot_columns(U + p.qj, p.TJ, L[p.j], p.J, dm_slot::qb_c0) + dot_columns(U + p.qi, p.TI, L[p.i], p.I, dm_slot::qb_c0);
  if (!p.eleven) return b;
  b.z = dot_columns(U + p.qj, p.TJ, L[p.j], p.J, dm_slot::qb_c1) + dot_columns(U + p.qi, p.TI, L[p.i], p.I, dm_slot::qb_c1);
  for (int r = 0; r < 5; ++r)
    b.q[r] = (L[p.j] >= 2 ? p.J[dm_slot::qb_c2] * U[p.qj + 3 + r] : 0) +
             (L[p.i] >= 2 ? p.I[dm_slot::qb_c2] * U[p.qi + 3 + r] : 0);
  for (int m = 0; m < 7; ++m)
    b.o[m] = (L[p.j] >= 3 ? p.J[dm_slot::qb_c2 + 1] * U[p.qj + 8 + m] : 0) -
             (L[p.i] >= 3 ? p.I[dm_slot::qb_c2 + 1] * U[p.qi + 8 + m] : 0);
  return b;
}

}  // namespace

void dm_qmb(double* Q, const double* X, const double* R, const int32_t* oc, const int32_t* L, const int32_t* el,
            const DmData* P, int n) {
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const double s = X[p.k] * X[p.k];
    add_columns(Q + p.qj, p.TJ, L[p.j], p.J, dm_slot::qb_c0, s);
    add_columns(Q + p.qi, p.TI, L[p.i], p.I, dm_slot::qb_c0, s);
    if (!p.eleven) return;
    double z, q5[5], o7[7];
    dm_qddb11(&z, q5, o7, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
    add_moments(Q, p, L, z, q5, o7);
  });
}

void dm_umb(const double* U, double* Gx, const double* X, const double* R, const int32_t* oc, const int32_t* L,
            const int32_t* el, const DmData* P, int n) {
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const Bar b = bars(U, p, L);
    Gx[p.k] += 2 * X[p.k] * b.a;
    if (p.eleven) dm_uddb11(&b.z, b.q, b.o, Gx + p.k + 1, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
  });
}

void dm_qmxb(double* Qd, const double* X, const double* Xd, const double* R, const int32_t* oc, const int32_t* L,
             const int32_t* el, const DmData* P, int n) {
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const double s = 2 * X[p.k] * Xd[p.k];
    add_columns(Qd + p.qj, p.TJ, L[p.j], p.J, dm_slot::qb_c0, s);
    add_columns(Qd + p.qi, p.TI, L[p.i], p.I, dm_slot::qb_c0, s);
    if (!p.eleven) return;
    double z, q5[5], o7[7];
    dm_qdxb11(&z, q5, o7, X + p.k + 1, Xd + p.k + 1, R + 3 * p.j, R + 3 * p.i);
    add_moments(Qd, p, L, z, q5, o7);
  });
}

void dm_umxb(const double* U, double* Gx, const double* X, const double* Xd, const double* R, const int32_t* oc,
             const int32_t* L, const int32_t* el, const DmData* P, int n) {
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const Bar b = bars(U, p, L);
    Gx[p.k] += 2 * Xd[p.k] * b.a;
    if (p.eleven) dm_udxb11(&b.z, b.q, b.o, Gx + p.k + 1, X + p.k + 1, Xd + p.k + 1, R + 3 * p.j, R + 3 * p.i);
  });
}

}  // namespace qv
