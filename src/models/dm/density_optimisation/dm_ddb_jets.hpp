// The hybrid projector U = u u^T of a DDb1 pair block, u = (c, sign s e), with
// its first and second angle derivatives U_th = u' u^T + u u'^T and U_thth =
// 2 (u' u'^T - u u^T) (u'' = -u, so U_ththth = -4 U_th), every element with
// its gradient and Hessian over R1 (e = (R1 - R2)/r); and the symmetric
// bilinear pi form Q(a, b) = (a.e)(b.e) (I - e e^T) + (a_perp b_perp^T +
// b_perp a_perp^T)/2 on the p-p elements, P(w) = Q(w, w). Internal to the
// DDb1 pair kernels of this folder.
#pragma once

#include <cmath>

#include "models/dm/dd1/dm_pair_jets.hpp"

namespace qv::ddb_jets {

using namespace dd1_jets;

struct Hybrid {
  Jet U[10], Ut[10], Utt[10];
};

inline Hybrid hybrid(const double* cs, const Jet* e, double sign) {
  const double s = sign * cs[1], c = sign * cs[0];
  const Jet u[4] = {constant(cs[0]), s * e[2], s * e[0], s * e[1]};
  const Jet v[4] = {constant(-cs[1]), c * e[2], c * e[0], c * e[1]};
  Hybrid y;
  for (int k = 0; k < 10; ++k) {
    const int i = kRow[k], j = kCol[k];
    y.U[k] = u[i] * u[j];
    y.Ut[k] = v[i] * u[j] + u[i] * v[j];
    y.Utt[k] = 2.0 * (v[i] * v[j] - y.U[k]);
  }
  return y;
}

// The same projector and its angle derivatives as plain values, for the
// forms that need no coordinate derivative (the functional, its gradient,
// its products and line models): the jets' derivative parts cost most of a
// pair block there.
struct HybridValue {
  double U[10], Ut[10], Utt[10];
};

// The unit bond vector e = (R1 - R2)/r.
inline void bond_value(double* e, const double* R1, const double* R2) {
  const double d[3] = {R1[0] - R2[0], R1[1] - R2[1], R1[2] - R2[2]};
  const double ir = 1 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k) e[k] = d[k] * ir;
}

inline HybridValue hybrid_value(const double* cs, const double* e, double sign) {
  const double s = sign * cs[1], c = sign * cs[0];
  const double u[4] = {cs[0], s * e[2], s * e[0], s * e[1]};
  const double v[4] = {-cs[1], c * e[2], c * e[0], c * e[1]};
  HybridValue y;
  for (int k = 0; k < 10; ++k) {
    const int i = kRow[k], j = kCol[k];
    y.U[k] = u[i] * u[j];
    y.Ut[k] = v[i] * u[j] + u[i] * v[j];
    y.Utt[k] = 2.0 * (v[i] * v[j] - y.U[k]);
  }
  return y;
}

inline HybridValue hybrid_value(const double* cs, const double* R1, const double* R2, double sign) {
  double e[3];
  bond_value(e, R1, R2);
  return hybrid_value(cs, e, sign);
}

inline double mix(const HybridValue& y, int k, double a, double b, double c) {
  return a * y.U[k] + b * y.Ut[k] + c * y.Utt[k];
}

inline double contract_mix(const double* W, const HybridValue& y, double a, double b, double c, int first) {
  double s = 0;
  for (int k = first; k < 10; ++k) s += (kW[k] * W[k]) * mix(y, k, a, b, c);
  return s;
}

// a U + b U_th + c U_thth, element k.
inline Jet mix(const Hybrid& y, int k, double a, double b, double c) { return a * y.U[k] + b * y.Ut[k] + c * y.Utt[k]; }

// <W, a U + b U_th + c U_thth> from element first on.
inline Jet contract_mix(const double* W, const Hybrid& y, double a, double b, double c, int first) {
  Jet s;
  for (int k = first; k < 10; ++k) s = s + (kW[k] * W[k]) * mix(y, k, a, b, c);
  return s;
}

// Q(a, b) (orbital-order a, b) into the 10 packed elements, s row zero.
inline void pi_form(Jet* Q, const double* a, const double* b, const Jet* e) {
  const Jet eo[3] = {e[2], e[0], e[1]};
  const Jet ta = a[0] * eo[0] + a[1] * eo[1] + a[2] * eo[2];
  const Jet tb = b[0] * eo[0] + b[1] * eo[1] + b[2] * eo[2];
  Jet ap[3], bp[3];
  for (int i = 0; i < 3; ++i) {
    ap[i] = constant(a[i]) - ta * eo[i];
    bp[i] = constant(b[i]) - tb * eo[i];
  }
  const Jet tt = ta * tb;
  for (int k = 0; k < 10; ++k) {
    if (kCol[k] == 0) {
      Q[k] = constant(0);
      continue;
    }
    const int i = kRow[k] - 1, j = kCol[k] - 1;
    const Jet ortho = i == j ? constant(1) - eo[i] * eo[j] : -1.0 * (eo[i] * eo[j]);
    Q[k] = tt * ortho + 0.5 * (ap[i] * bp[j] + bp[i] * ap[j]);
  }
}

// <W, Q> over the p-p elements.
inline Jet contract_pi(const double* W, const Jet* Q) {
  Jet s;
  for (int k = 2; k < 10; ++k)
    if (kCol[k] != 0) s = s + (kW[k] * W[k]) * Q[k];
  return s;
}

// pi_form and contract_pi on plain values.
inline void pi_form(double* Q, const double* a, const double* b, const double* e) {
  const double eo[3] = {e[2], e[0], e[1]};
  const double ta = a[0] * eo[0] + a[1] * eo[1] + a[2] * eo[2];
  const double tb = b[0] * eo[0] + b[1] * eo[1] + b[2] * eo[2];
  double ap[3], bp[3];
  for (int i = 0; i < 3; ++i) {
    ap[i] = a[i] - ta * eo[i];
    bp[i] = b[i] - tb * eo[i];
  }
  const double tt = ta * tb;
  for (int k = 0; k < 10; ++k) {
    if (kCol[k] == 0) {
      Q[k] = 0;
      continue;
    }
    const int i = kRow[k] - 1, j = kCol[k] - 1;
    const double ortho = i == j ? 1 - eo[i] * eo[j] : -1.0 * (eo[i] * eo[j]);
    Q[k] = tt * ortho + 0.5 * (ap[i] * bp[j] + bp[i] * ap[j]);
  }
}

inline double contract_pi(const double* W, const double* Q) {
  double s = 0;
  for (int k = 2; k < 10; ++k)
    if (kCol[k] != 0) s += (kW[k] * W[k]) * Q[k];
  return s;
}

}  // namespace qv::ddb_jets
