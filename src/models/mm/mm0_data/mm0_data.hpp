// What the model Hessian, the neighbour lists and the torsion term use of the
// MM0 parameter block: per atom type a row of named parameters and a cut-off
// radius, the bonded-pair index table, the block-wide offsets, and the
// radial factors of the MM0 terms.
#pragma once
#include <cstdint>

namespace qv {

// Columns of the 24-double atom rows (one row per atom type).
namespace mm0col {
inline constexpr int kE = 0, kCo = 1, kCq = 2, kC6 = 3, kQ0 = 4, kUq = 5, kVq = 6, kV3q = 7, kV4q = 8, kAvq = 9;
inline constexpr int kA0 = 10, kA1 = 11, kA2 = 12, kA3 = 13, kH11 = 14, kH22 = 15, kH33 = 16, kVh11 = 17;
inline constexpr int kVh22 = 18, kVh33 = 19, kOvh = 20, kAvh = 21, kRa = 22, kR0 = 23;
inline constexpr int kColumns = 24;
}  // namespace mm0col

struct Mm0Data {
  int32_t ntypes;         // T
  int32_t nkinds;         // K, bond kinds
  const double* atom;     // T rows of mm0col::kColumns doubles
  const double* radius;   // T cut-off radii (bohr)
  const int32_t* pair;    // T T K: ((type_i T + type_j) K + kind) -> bonded pair term, < 0 none
  double r0[3];           // the block's "r0" line: offsets of the pair, bend and four-atom cut distances
};

// Radial factor R(r) = (r/c)^(b c) exp(-b (r - c)), 1 at r = c; R' into *f1
// and R'' into *f2 when given (f2 only with f1). b <= 0: 1 and zero
// derivatives. A cut e > 0: 0 beyond e, the exponential smoothly switched
// off towards e (expz, flag 1) below it.
void mm0_fpe0(double* f, double* f1, double* f2, double r, double b, double c, double e);
// Fermi switch 1/(1 + exp(b (r - c))); with a cut e > 0 the switch
// A/(1 + A), A = (exp(-b (r - c)/4) - exp(-b (e - c)/4))^4, 0 at and beyond e.
// Derivatives as for mm0_fpe0.
void mm0_f1e0(double* f, double* f1, double* f2, double r, double b, double c, double e);
// Saturation 1 - exp(-t), t = exp(-b (r - c)); with a cut e > 0, t is the A
// of mm0_f1e0. Derivatives as for mm0_fpe0.
void mm0_f1ee0(double* f, double* f1, double* f2, double r, double b, double c, double e);
// Prints 18 points of one of the three (kind 0 mm0_fpe0, above 1 mm0_f1ee0,
// else mm0_f1e0) with the differences of the analytic derivatives from
// central differences (step 1e-4).
void mm0_fpe0_test(int kind, double b, double c, double e);

}  // namespace qv
