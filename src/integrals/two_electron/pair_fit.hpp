// Pair-atomic (two-centre) fit: every product ab of an orbital function a
// on atom j and b on atom i is fitted by the fit functions of j and i (of i
// alone when j = i), minimising the Coulomb norm of the residual under exact
// constraints. Records: pair_fit_records.hpp. Bohr, hartree.
#pragma once
#include <cstdint>

namespace qv {

struct AtomicBasisBlock;
struct BasisBlock;

// Constraints (per product / per fit function): 0 none; 1 the charge; 3 the
// charge and the potentials at R_j and R_i (only R_j when j = i); 4 the
// charge and the first moments about R_j.
enum FitConstraintMode : int { kFitFree = 0, kFitCharge = 1, kFitChargePotentials = 3, kFitChargeMoments = 4 };

// Both records of this process for the atoms owner gives it (partners and
// owner from vrrmap1nn); screening at 0.001 tau, metric eigenvalues below
// eps dropped. four 1: the scalar four-component products, their charges
// and moments in the metric S^LL + 1/2 T^SS and their potentials V^LL +
// 1/4 W0 (every mode; the derivatives refused). Other modes and codes
// refused with one line.
// No messages. Returns the reading of timer "Two-Center Fit".
double CfffI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
             const int32_t* owner, const int32_t* partners, double tau, double eps, int mode, int four);
// One pair (j, i): block_a (n_f(j) u) and, when Rj != Ri (pointers: the
// same atom is the same entry), block_b (n_f(i) u), layouts of the value
// record.
void add_Cfff(double* block_a, double* block_b, const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi,
              const AtomicBasisBlock* Fj, const AtomicBasisBlock* Fi, double threshold, double eps, const double* Rj,
              const double* Ri, int mode, int four);
// X (r x u) = M+ (W + C L), L chosen so that C^T X = P^T where the kept
// spaces allow: M (packed r x r) pseudo-inverted over its eigenvalues >= eps,
// likewise A = C^T M+ C (t x t). W r x u, C r x t (column-major), P t rows
// of u. M and the other inputs are not changed.
void leCfff(double* X, const double* W, const double* M, const double* P, const double* C, int r, double eps, int u,
            int t);

// Gradient term sum w dX/dR of the fit, the value record of CfffI holding
// the weights w in place of the coefficients (records, bases, mode and four
// those of CfffI on this process): gradient (3 per atom) on the master +=
// the sum over all processes. Collective; returns the reading of timer
// "Two-Center Fit Gradient".
double CfffxDI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
               double* gradient, int mode, double tau, double eps, int four);
// dX/dR_j (R_i fixed; d/dR_i is its negative) of one pair j != i: component
// c of product q and fit function k at (c u + q) n_f + k of each block. An
// atom with itself: block A (3 n_f(j) u) cleared.
void add_Cfffx(double* dblock_a, double* dblock_b, const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi,
               const AtomicBasisBlock* Fj, const AtomicBasisBlock* Fi, double threshold, double eps,
               const double* Rj, const double* Ri, int mode, int four);
// dX (ncomp r x u) of leCfff's X for inputs moving by dW (ncomp r x u), dM
// (ncomp packed), dP (ncomp t x u), dC (ncomp r x t): exact while no
// eigenvalue of M or A crosses eps, the kept eigenvectors' turning towards
// the dropped ones included.
void leCfffx(double* dX, const double* W, const double* dW, const double* M, const double* dM, const double* P,
             double eps, const double* dP, const double* C, const double* dC, int r, int u, int t, int ncomp);

}  // namespace qv
