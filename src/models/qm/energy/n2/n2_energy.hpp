// The energy and Fock matrix of one QM_N2 evaluation (closed shell).
#pragma once

#include <cstdint>

namespace qv {

struct QmN2Coupling;
struct QmN2Setup;
struct SparseBlockMatrix;

// What an evaluation reads: the stored two-electron blocks (set 0, set 0
// with set 1, r^-6) on v and, for direct 0, on u (direct 1 takes the far
// pairs' Coulomb terms from the atoms' multipoles); the core Fock matrix F0
// (d lower) and core energy E0; the set-0 x set-1 one-electron blocks H1
// (h full); nref, e0, e1 and the set-0 shell sizes.
// The far-pair tensors of one geometry on u and, with direct 2, on v
// (qm_UVn of orders L0 with L0 and L1 with L0; qm_U6Vn).
struct QmN2Far {
  const double* u0[2];
  const double* u1[2];
  const double* u6[2];
};

struct QmN2Terms {
  double* const* v0;
  double* const* v1;
  double* const* v6;
  double* const* u0;
  double* const* u1;
  double* const* u6;
  SparseBlockMatrix* F0;
  SparseBlockMatrix* H1;
  double E0;
  const double* nref;
  const double* e0;
  const double* e1;
  const int32_t* shells;
  // For the multipole form of the far pairs (direct 1): the atoms and the
  // multipole orders of shell sets 0 and 1 (qm_Ldn).
  const double* xyz = nullptr;
  const int32_t* Z = nullptr;
  const char* qmdata = nullptr;
  const int32_t* L0 = nullptr;
  const int32_t* L1 = nullptr;
  // Direct 2: v0, v1, v6 hold the near blocks without their multipole part
  // (for the Coulomb terms, whose multipole part is then taken on v as on
  // u) and these the whole blocks (for exchange); null: v0, v1, v6.
  double* const* k0 = nullptr;
  double* const* k1 = nullptr;
  double* const* k6 = nullptr;
  // Null: the far-pair tensors are formed in every Fock build.
  const QmN2Far* far = nullptr;
};

// The near blocks the exchange terms read.
inline double* const* exchange0(const QmN2Terms& t) { return t.k0 ? t.k0 : t.v0; }
inline double* const* exchange1(const QmN2Terms& t) { return t.k1 ? t.k1 : t.v1; }
inline double* const* exchange6(const QmN2Terms& t) { return t.k6 ? t.k6 : t.v6; }

// For the purified density R (d lower, one spin): F (d lower) = the Fock
// matrix, half the derivative of the energy by R, cut by the distance
// switch; F1, T2, A (f full) the coupling to set 1, its density and
// amplitude. Returns (on the master) E' = E0 + EH + EJ + EK + Ev + a Q;
// prints the terms. R is left as it came. Collective.
double qm_n2_EF(SparseBlockMatrix* F, SparseBlockMatrix* F1, SparseBlockMatrix* T2, SparseBlockMatrix* A,
                SparseBlockMatrix* R, const QmN2Terms& t, const QmN2Setup& s, const double* xyz, double a, double Q);

// The change of F along dR (d lower) at the R of the last qm_n2_EF, whose
// F1 and A it takes: dF (d lower), dF1 and dT2 (f full) written. Linear in
// dR; cut by the distance switch; the coupling's products as kc keeps them
// (null: prepared here). Collective.
void qm_n2_Fx(SparseBlockMatrix* dF, SparseBlockMatrix* dF1, SparseBlockMatrix* dT2, SparseBlockMatrix* R,
              SparseBlockMatrix* dR, SparseBlockMatrix* F1, SparseBlockMatrix* A, const QmN2Terms& t,
              const QmN2Setup& s, const double* xyz, QmN2Coupling* kc = nullptr);

}  // namespace qv
