// Atomic terms Ep and Es of the BM model.
//   P(x) = ea[1] x / (1 + exp(-ea[3] x))
//   B0(x) = 1/(1 + ea[8] exp(ea[9] x)), B1(x) = 1/(1 + ea[10] exp(ea[11] x))
//   E1(x) = x/(k3 + x) / (1 + exp(-ea[5] x))
//   E2(x) = ea[4] (exp(ea[6] x) - 1) / (1 + exp(ea[5] x))
// Checked against central differences in tests/models/bm/bond_terms_test.cpp.
#include "models/bm/bm_atom_terms.hpp"

#include <cmath>

#include "models/bm/bm_jet.hpp"
#include "models/bm/bm_sums.hpp"

namespace qv {

namespace {

using namespace bm_jet;
using J1 = Jet<1>;

// Entries above the requested order are left untouched, so an order 1 caller needs room for only
// two doubles.
void out1(double* out, const J1& f, int order) {
  out[0] = f.v;
  if (order >= 1) out[1] = f.g[0];
  if (order >= 2) out[2] = f.h[0][0];
}

// 1/(1 + c exp(k x)).
J1 logistic(const J1& x, double c, double k) {
  J1 d = scale(c, jexp(scale(k, x)));
  // Shifting the value alone is enough, since a constant leaves slope and curvature unchanged.
  // With c = 1 at x = 0, d is 2 and the result is 1/2 with slope -k/4.
  d.v += 1;
  return inverse(d);
}

}  // namespace

void bm_fepi(double* out, const double* ea, int order, double x) {
  const J1 t = variable<1>(0, x);
  out1(out, scale(ea[1], t * logistic(t, 1, -ea[3])), order);
}

void bm_fbsi(double* out, const double* ea, int which, int order, double x) {
  const J1 t = variable<1>(0, x);
  out1(out, which == 0 ? logistic(t, ea[8], ea[9]) : logistic(t, ea[10], ea[11]), order);
}

void bm_fe1si(double* out, const double* ea, const int32_t* nrow, int order, double x) {
  const J1 t = variable<1>(0, x);
  J1 d = t;
  d.v += nrow[3];
  out1(out, t * inverse(d) * logistic(t, 1, -ea[5]), order);
}

void bm_fe2si(double* out, const double* ea, int order, double x) {
  const J1 t = variable<1>(0, x);
  const J1 y = scale(ea[6], t);
  const double e = std::exp(y.v);
  // expm1 keeps the digits that exp(y) - 1 would lose near y = 0; e serves as both its first and
  // second derivative.
  out1(out, scale(ea[4], chain(y, std::expm1(y.v), e, e) * logistic(t, 1, ea[5])), order);
}

// Each atom adds P(S(so)), S being the order-0 value of bm_fasi, with derivatives by the chain
// rule. *E is overwritten while gso and hso accumulate, so the caller sets their starting values.
// A null dso skips the second-order part, and hso is then not touched.
void bm_Ep(double* E, double* gso, double* hso, const double* so, const double* dso, const int32_t* el, const BmData* B,
           int n) {
  const int order = dso != nullptr ? 2 : 1;
  double e = 0;
  for (int i = 0; i < n; ++i) {
    const double* ea = bm_ea(B, el[i]);
    double sn[3] = {}, P[3] = {};
    bm_fasi(sn, ea, bm_nrow(B, el[i]), 0, order, so[i]);
    bm_fepi(P, ea, order, sn[0]);
    e += P[0];
    gso[i] += P[1] * sn[1];
    if (dso != nullptr) bm_col_axpy(hso, n, i, (P[2] * sn[1] * sn[1] + P[1] * sn[2]) / 2, dso, i);
  }
  *E = e;
}

void bm_Es(double* E, double* gsb, double* gsc, double* gso, double* hsb, double* hsc, double* hso, const double* sb,
           const double* sc, const double* so, const double* dsb, const double* dsc, const double* dso,
           const int32_t* el, const BmData* B, int n) {
  const int order = dso != nullptr ? 2 : 1;
  double e = 0;
  for (int i = 0; i < n; ++i) {
    const double* ea = bm_ea(B, el[i]);
    const int32_t* nr = bm_nrow(B, el[i]);
    double sn[3] = {}, b0[3] = {}, b1[3] = {}, e1[3] = {}, e2[3] = {};
    bm_fasi(sn, ea, nr, 0, order, so[i]);
    bm_fbsi(b0, ea, 0, order, sc[i]);
    bm_fbsi(b1, ea, 1, order, sc[i]);
    // Both energy factors E1 and E2 take this one argument: so = 5, nr[3] = 4, sn[0] = 0.8 and
    // b0[0] = 0.5 give o = 0.6.
    const double o = so[i] - nr[3] - sn[0] * b0[0];
    bm_fe1si(e1, ea, nr, order, o);
    bm_fe2si(e2, ea, order, o);
    e += sb[i] * e1[0] + b1[0] * e2[0];
    // Slope of the atom's energy along o at fixed sb and sc; the so and sc gradients reach it
    // through o_so and o_sc.
    const double t = sb[i] * e1[1] + b1[0] * e2[1];
    const double o_so = 1 - b0[0] * sn[1], o_sc = -sn[0] * b0[1];
    gsb[i] += e1[0];
    gsc[i] += e2[0] * b1[1] + o_sc * t;
    gso[i] += o_so * t;
    if (dso == nullptr) continue;
    const double o_soso = -b0[0] * sn[2], o_scsc = -sn[0] * b0[2], o_sosc = -sn[1] * b0[1];
    const double Eoo = sb[i] * e1[2] + b1[0] * e2[2];
    const double Qsoso = o_so * o_so * Eoo + t * o_soso;
    const double Qsosc = o_so * e2[1] * b1[1] + o_so * o_sc * Eoo + t * o_sosc;
    const double Qscsc = 2 * o_sc * e2[1] * b1[1] + e2[0] * b1[2] + o_sc * o_sc * Eoo + t * o_scsc;
    // The energy is linear in sb, so there is no sb-sb coefficient.
    const double Qsbso = o_so * e1[1], Qsbsc = o_sc * e1[1];
    // Each mixed coefficient goes to both of its partners, Qsosc to hso with dsc and to hsc with
    // dso, so the halves must stay matched for the second-derivative form to be symmetric.
    bm_col_axpy(hso, n, i, Qsoso / 2, dso, i);
    bm_col_axpy(hso, n, i, Qsosc / 2, dsc, i);
    bm_col_axpy(hso, n, i, Qsbso / 2, dsb, i);
    bm_col_axpy(hsc, n, i, Qsosc / 2, dso, i);
    bm_col_axpy(hsc, n, i, Qscsc / 2, dsc, i);
    bm_col_axpy(hsc, n, i, Qsbsc / 2, dsb, i);
    bm_col_axpy(hsb, n, i, Qsbso / 2, dso, i);
    bm_col_axpy(hsb, n, i, Qsbsc / 2, dsc, i);
  }
  *E = e;
}

}  // namespace qv
