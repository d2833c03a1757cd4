// Argument types of the Coulomb kernels: the operator record, the quartet
// derivative accumulators, and wrappers that keep a threshold or an
// attenuation exponent from landing in a count argument (and back).
#pragma once

namespace qv {

// Integral threshold (dimensionless, compared with integral estimates).
struct Threshold {
  double value;
  constexpr explicit Threshold(double v) : value(v) {}
};

// omega^2 (bohr^-2) of the attenuated operator erf(omega r)/r or
// erfc(omega r)/r; 0 or less selects the plain 1/r where a kernel says so.
struct Omega2 {
  double value;
  constexpr explicit Omega2(double v) : value(v) {}
};

// Operator w_full/r + w_erf erf(omega r)/r; a null pointer is the plain 1/r.
struct CoulombAttenuation {
  double omega2;  // omega^2, bohr^-2
  double w_full;  // weight of 1/r
  double w_erf;   // weight of erf(omega r)/r
};

// First derivatives of a contracted quartet sum (hartree/bohr): bra first
// centre x, y, z; bra second centre; ket first centre; ket second centre.
struct QuartetGradient {
  double v[12];
};

// Second derivatives (hartree/bohr^2), A, B the bra's centres and C, D the
// ket's: 0-5 AA, 6-11 BB, 12-17 CC, 18-23 DD (xx, xy, yy, xz, yz, zz); then
// 3 x 3 blocks, first-named centre's direction fastest: 24 AB, 33 AC,
// 42 BC, 51 AD, 60 BD, 69 CD.
struct QuartetHessian {
  double v[78];
};

}  // namespace qv
