// Orbital-basis potential kernels, the transpose of the density kernels: at
// one point they add w (v_rho phi_mu phi_nu + sum_c v_c d_c(phi_mu phi_nu)
// + v_tau sum_c d_c phi_mu d_c phi_nu) to a packed symmetric matrix (lower
// triangle by rows), each element of the listed block once.
#pragma once
#include <cstdint>

namespace qv {

void grid_V0bbNN(double* F, const double* v, const double* values, const int32_t* index, int ncomp, int n, double w);
void grid_V1bbNN(double* F, const double* v, const double* values, const int32_t* index, int ncomp, int n, double w);
void grid_VtbbNN(double* F, const double* v, const double* values, const int32_t* index, int ncomp, int n, double w);
// Nuclear derivatives of the V0/V1 contribution into Fx (3 natom packed
// matrices, matrix 3a + d for atom a of the molecule, direction d); the point
// moves with the atom at list position own, atoms[j] is the atom of list
// position j. ncomp at least 4 (V0) or 10 (V1).
void grid_V0bbxNN(double* Fx, const double* v, const double* values, const int32_t* index, const int32_t* offsets,
                  const int32_t* atoms, double w, int nbf, int ncomp, int n, int own, int L);
void grid_V1bbxNN(double* Fx, const double* v, const double* values, const int32_t* index, const int32_t* offsets,
                  const int32_t* atoms, double w, int nbf, int ncomp, int n, int own, int L);
// a[index[k]] += b[k] x + c[k] y.
void addi2(double* a, const double* b, const double* c, const int32_t* index, int n, double x, double y);
// a[index[k]] += b1[k] x1 + b2[k] x2 + b3[k] x3 + b4[k] x4 + b5[k] x5.
void addi5(const int32_t* index, double* a, const double* b1, const double* b2, const double* b3, const double* b4,
           double x1, double x2, double x3, double x4, double x5, const double* b5, int n);

}  // namespace qv
