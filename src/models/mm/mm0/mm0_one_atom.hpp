// MM0 one-atom charge terms: per atom E_i(q) = c_i + u q + h q^2/2 + F(q),
// with c_i fixing E_i(q0) = e. F by the atom row: v4q != 0 the damped
// polynomial (v3q q^3 + v4q q^4) exp(-avq q^2); else v3q != 0 the
// exponential form (vq/k^2)(exp(k q) - 1 - k q - k^2 q^2/2), k = 6 v3q/vq;
// else 0. Atom rows are those of the block (mm0col columns).
#pragma once
#include <cstdint>

namespace qv {

// (c q^3 + d q^4) exp(-a q^2) with its q-derivatives (F2 only with F1).
void mm0_f4q(double* F, double* F1, double* F2, double q, double a, double c, double d);
// The exponential form with s = 6 v3q, h = vq: out[0 .. order]; s = 0 zeros.
void mm0_f3q(double* out, int order, double q, double u, double h, double s);
// Q_i = q0 + the sub-index, U_i = uq, V_i = vq (V optional).
void mm0_Q0r1(double* Q, double* U, double* V, const int32_t* types, const int32_t* sub, const double* atom_rows,
              int n);
// E = sum of e; U_i = uq, V_i = vq.
void mm_U0r1(double* E, double* U, double* V, const int32_t* types, const double* atom_rows, int n);
// E += sum of e - uq q0 - vq q0^2/2 - F(q0).
void mm0_E0r1(double* E, const int32_t* types, const double* atom_rows, int n);
// E += sum F(q_i); g_i += F'(q_i); the diagonal of the packed Hq += F''(q_i).
void mm0_Eq(double* E, double* g, double* Hq, const double* q, const int32_t* types, const double* atom_rows, int n);
// Prints count + 1 points of the exponential form on [a, b] with its
// derivatives' differences from central differences (step 1e-4).
void mm0_f3q_test(int count, double a, double b, double u, double h, double s);

}  // namespace qv
