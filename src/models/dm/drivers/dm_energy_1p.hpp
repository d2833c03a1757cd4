// The one evaluation of the DM model, on the calling process alone: the
// dispatch on the model code of the block, and the finite-difference check.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// Status words of an evaluation.
inline constexpr int kDmGood = 0;
inline constexpr int kDmUnconverged = 1;  // a charge or response matrix not positive, or a solver at its limit
inline constexpr int kDmUntyped = 3;      // an atom's bond pattern has no type: no results

// One evaluation by the variant of the block's model code. Null optional
// outputs are not formed. Units: bohr, hartree, atomic units of field.
//   energy, gradient (3n), dipole (3), hessian (packed 3n), dipolex (3n x 3,
//   per coordinate the three components), fieldfield (packed 3 x 3),
//   potential at the points (default variant), charges (n), multipoles
//   (atom-major up to ranks), response (packed over them, default variant),
//   pair values (n(n-1)/2), density (packed over the orbitals), field (3 or
//   null), xyz, Z, ranks, status, block, molecular charge, n, points, flags
//   (density post-processing), print level.
void dm_energy_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex,
                  double* fieldfield, double* potential, const double* points, double* charges, double* multipoles,
                  double* response, double* pairs, double* density, const double* field, const double* xyz,
                  const int32_t* Z, const int32_t* ranks, int32_t* status, DmData* b, int charge, int n, int npoints,
                  int flags, int print);
// Gradient and Hessian over the coordinates and the field against central
// differences of step 2^-13; prints the comparisons, gmax and hmax.
void dm_test_E_1p(const double* field, const double* xyz, const int32_t* Z, DmData* b, int charge, int n);

// The default variant: the polarisable classical model of charges and
// multipoles relaxed in one linear step (every code outside the table).
void dm_E_0_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex, double* fieldfield,
               double* potential, const double* points, double* charges, double* multipoles, double* response,
               const double* field, const double* xyz, const int32_t* Z, const int32_t* ranks, int32_t* status,
               DmData* b, int charge, int n, int npoints, int print);

// The dd1 variant (model code 1): charges of the linear charge model, the
// dd1 pair vector at the fixed point of its map, the multipoles of the
// solved state; energy, dipole, gradient, Hessian and dipole derivatives (the
// field-field block is not formed), density matrix (flags: 8 one
// purification step, low bits 2 and 3 the block forms) and pair values.
void dm_EBfQ_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex,
                double* fieldfield, double* density, double* charges, double* pairs, double* multipoles,
                const double* field, const double* xyz, const int32_t* Z, const int32_t* ranks, int32_t* status,
                DmData* b, int charge, int n, int flags, int print);

// The DDb1 variant (model code -8): the charge model of the dd1 variant,
// the electronic state as the minimum of the DDb1 functional, the
// multipoles of that state; energy, dipole, gradient, Hessian, dipole
// derivatives (the field-field block is left alone), charges (q + qc),
// density matrix (flags: low bits 2 and 3 the block forms) and pair values.
void dm_EBQ_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex,
               double* fieldfield, double* density, double* charges, double* pairs, double* multipoles,
               const double* field, const double* xyz, const int32_t* Z, const int32_t* ranks, int32_t* status,
               DmData* b, int charge, int n, int flags, int print);

// The reduced variants (no energy; the energy, gradient and dipole are not
// touched): what a reduced model code computes ("charges", ...), null for
// the full variants.
const char* dm_reduced_code(int code);
// -32: the bare pair values (n(n-1)/2; nothing for n <= 1).
void dm_B0_1p(double* pairs, const double* xyz, const int32_t* Z, const DmData* b, int n, int print);
// -16: charges qc + q of the simple charge model; -17: -qn.
void dm_Q0_1p(double* charges, const double* xyz, const int32_t* Z, int32_t* status, const DmData* b, int charge, int n,
              int print);
// -9: the simple charges, then the DDb1 state under them: density (flags:
// low bits 3 the block form), charges, pair values.
void dm_BQ_1p(double* density, double* charges, double* pairs, const double* xyz, const int32_t* Z, int32_t* status,
              const DmData* b, int charge, int n, int flags, int print);
// -2 (form 0), -3 (form 1): the DDb1 state under the core charges; density
// (flags: bit 2 the block form) and pair values.
void dm_B1_1p(double* density, double* pairs, const double* xyz, const int32_t* Z, int32_t* status, const DmData* b,
              int n, int form, int flags, int print);
// -10: the DDb1 state under the core charges, Gauss-Newton line model last.
void dm_Bf2_1p(double* pairs, const double* xyz, const int32_t* Z, int32_t* status, const DmData* b, int n, int print);
// -7: the dd1 fixed point under the core charges; its pair values.
void dm_Bf_1p(double* pairs, const double* xyz, const int32_t* Z, int32_t* status, const DmData* b, int n, int print);

// Stops with one line when two atoms are closer than 1e-3 bohr (the pair
// forms divide by r^2).
void dm_refuse_coincident(const double* xyz, int n);

}  // namespace qv
