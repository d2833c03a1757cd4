// Distance functions of the QM model with their first and second
// derivatives in the distance (bohr): the pair functions of one distance
// over a 48-byte pair record of the parameter block, and the three-centre
// functions of three distances over a 296-byte three-centre record. Range
// sign: > 0 the full function, < 0 the function minus its bare point tail
// (the short-range part), 0 (qm_evij) without the point part.
#pragma once

namespace qv {

// r = |v|; with order >= 1 the unit vector u (3), with order 2 the second
// derivatives d2r/dv_a dv_b in the order xx, xy, yy, xz, yz, zz.
void qm_rxx(double* r, double* u, double* h, const double* v, int order);
// The switched exponential of alpha r' (form 0) or its x/(1 + x^2) form,
// with derivatives in r' up to order, cut-off z' (out: 3 doubles).
void qm_fea(double* out, int form, int order, double r, double alpha, double z);
// One-electron pair function: record p, exponent scale a, multiplier s,
// cut-off z > 0. The order follows from the outputs given (df, d2f).
void qm_fbij(double* f, double* df, double* d2f, const char* p, double a, double s, double r, double z);
// Monopole repulsion function.
void qm_evij(double* f, double* df, double* d2f, const char* p, int range, int order, double a, double r, double z);
void qm_ev0ij(double* f, double* df, double* d2f, double r);
// Damped multipole repulsion of total order n with coefficient q.
void qm_fvij(double* f, double* df, double* d2f, const char* p, int n, int range, double a, double q, double r,
             double z, int order);
void qm_fv0ij(double* f, double* df, double* d2f, int n, double r, double q);
// Damped dispersion C6 / r^6 D_9(beta r).
void qm_f6ij(double* f, double* df, double* d2f, int range, int order, double beta, double c6, double r, double z);
// Fermi-type switch of the charge model (out: 3 doubles).
void qm_fdij(double* out, const char* p, int order, double a, double s, double r, double z);
// Three-centre functions of the distances c, e, f: value in *v; with g the
// first derivatives (d/dc, d/de, d/df); with h also the second (cc, ce, ee,
// cf, ef, ff).
void qm_fcmijk(double* v, double* g, double* h, double c, double e, double f, const char* p);
void qm_fcijk(double* v, double* g, double* h, double c, double e, double f, const char* p);
void qm_frijk(double* v, double* g, double* h, double c, double e, double f, const char* p);
void qm_fsijk(double* v, double* g, double* h, double c, double e, double f, const char* p);
// Central differences (step 1e-4) of qm_fcijk against its derivatives, printed.
void qm_fcijk_test(const char* p, double c, double e, double f);

}  // namespace qv
