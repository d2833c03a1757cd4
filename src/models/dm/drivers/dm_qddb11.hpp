// The pair multipoles of a DDb1 pair of two four-orbital atoms from its
// three-vector v (orbital order z, x, y): the tensor T = v_perp v_perp^T +
// a^2 (I - u u^T), a = v.u, u the unit vector from rB to rA, with its trace
// tau, quadrupole q2 (dm_d211) and octupole q3 = C(u)^T q2 (dm_q32); v does
// not turn with the bond. Potentials u0 (tau), u5 (q2), u7 (q3). Coordinate
// forms over rA (rB the negative): rows x, y, z; Hessians packed (xx, xy,
// yy, xz, yz, zz); v-gradients in v's order; Y9 row k = d/drA_k of the
// v-gradient. Forms named "adds" add; the others write.
#pragma once

namespace qv {

void dm_q2ddb11(double* tau, double* q2, const double* v, const double* rA, const double* rB);
void dm_qddb11(double* tau, double* q2, double* q3, const double* v, const double* rA, const double* rB);
// Derivatives along dv.
void dm_q2dxb11(double* dtau, double* dq2, const double* v, const double* dv, const double* rA, const double* rB);
void dm_qdxb11(double* dtau, double* dq2, double* dq3, const double* v, const double* dv, const double* rA,
               const double* rB);
// Adds the v-gradient of u0 tau + u5 . q2 (+ u7 . q3), and its derivative
// along dv (v not read).
void dm_u2ddb11(const double* u0, const double* u5, double* g3, const double* v, const double* rA, const double* rB);
void dm_uddb11(const double* u0, const double* u5, const double* u7, double* g3, const double* v, const double* rA,
               const double* rB);
void dm_u2dxb11(const double* u0, const double* u5, double* g3, const double* v, const double* dv, const double* rA,
                const double* rB);
void dm_udxb11(const double* u0, const double* u5, const double* u7, double* g3, const double* v, const double* dv,
               const double* rA, const double* rB);
// The rA-derivatives of tau (3), q2 (3 x 5) and q3 (3 x 7), written.
void dm_q2ddb11x(double* dtau, double* dq2, const double* v, const double* rA, const double* rB);
void dm_qddb11x(double* dtau, double* dq2, double* dq3, const double* v, const double* rA, const double* rB);
// Adds the rA-derivatives of the v-gradients.
void dm_u2ddb11x(const double* u0, const double* u5, double* Y9, const double* v, const double* rA, const double* rB);
void dm_uddb11x(const double* u0, const double* u5, const double* u7, double* Y9, const double* v, const double* rA,
                const double* rB);
// Adds the rA-gradient and -Hessian of the contraction at fixed v.
void dm_q2ddb11g(double* g3, const double* u0, const double* u5, const double* v, const double* rA, const double* rB);
void dm_qddb11g(double* g3, const double* u0, const double* u5, const double* u7, const double* v, const double* rA,
                const double* rB);
void dm_q2ddb11h(double* h6, const double* u0, const double* u5, const double* v, const double* rA, const double* rB);
void dm_qddb11h(double* h6, const double* u0, const double* u5, const double* u7, const double* v, const double* rA,
                const double* rB);
// Prints dm_qddb11g and dm_uddb11x beside central differences in rA (step
// 2^-16, restored); U points to the trace potential.
void dm_qddb11g_test(const double* U, const double* u5, const double* u7, const double* v, double* rA,
                     const double* rB);

}  // namespace qv
