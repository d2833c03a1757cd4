// Coulomb matrices from fit coefficients: J_s,mu nu = sum_a (mu nu|a) c_s,a
// over the orbital basis for n coefficient vectors (N_f values each), and
// derivatives. Outputs are packed and added to on the master, never
// cleared. thr: as for the fit vectors (fit_vectors.hpp). Collective; c
// needed on the master only. Each returns the CPU time of its timer.
#pragma once

namespace qv {

struct BasisBlock;

// J (n packed symmetric matrices) += sum (mu nu|a) c_s; w as VabbNN.
double VbbaNN(double* J, const double* c, const BasisBlock* basis, const BasisBlock* fit, int n, double w, double thr);
// The scalar four-component matrices (1/r): kinds 1: J_s += J^LL_s + 1/4 W_s
// (n matrices); kinds 2: J overwritten with J^LL_s, then 1/4 W_s for each
// s (2n matrices); kinds 5: J^LL_s, 1/4 W_s, then 1/4 of the z, x, y
// components of (grad mu^S x grad nu^S|a) c_s,a (5n; antisymmetric, the
// lower triangle stored); W_s = sum_a (grad mu^S . grad nu^S|a) c_s,a.
// Other kinds stop on every process with one line.
double V4bbaNN(double* J, const double* c, const BasisBlock* basis, const BasisBlock* fit, int n, int kinds,
               double thr);
// The spin-dependent form: J (n complex Hermitian packed matrices over the
// 2N spinors, the layout of S44bbNN) += J^LL_s + 1/4 W_s over spinors, W
// with its spin-dependent parts (1/r).
double V44bbaNN(const BasisBlock* basis, const BasisBlock* fit, double* J, const double* c, int n, double thr);
// Jh (3n packed antisymmetric matrices, matrix 3s + k) += dJ_s/dB_k over
// London orbitals; every diagonal slot ends at 0.
double VbbahNN(double* Jh, const double* c, const BasisBlock* basis, const BasisBlock* fit, int n, double thr);
// Jx (3 cnt n packed symmetric matrices, matrix s 3cnt + 3(A - first) + k)
// += dJ_s/dR_A,k for the atoms A = first .. first + cnt - 1.
double VbbaxNN(double* Jx, const double* c, const BasisBlock* basis, const BasisBlock* fit, int first, int cnt,
               double thr, int n);
// The scalar four-component form of VbbaxNN: the derivatives of J^LL_s +
// 1/4 W_s (V4bbaNN kinds 1).
double V4bbaxNN(double* Jx, const double* c, const BasisBlock* basis, const BasisBlock* fit, int first, int cnt,
                double thr, int n);

}  // namespace qv
