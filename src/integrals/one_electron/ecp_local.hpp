// Local core-potential terms c r^(n-2) exp(-a r^2) (n = 2, 1 or 0) around an
// atom C on primitive-pair lists (McMurchie-Davidson, as the nuclear
// attraction): the integral of a term over a pair's Gaussian
// exp(-p |x - P|^2), differentiated by P, into the pair's Hermite vectors.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct EcpEntry;

// w[k] = (2 d/dR2)^k f(R2), k = 0 .. L, R2 = |P - C|^2, s = p + a,
// mu = p a/s; all zero when mu R2 >= 40.
//   f2ecp  f = (pi/s)^(3/2) exp(-mu R2)                  (n = 2)
//   f1ecp  f = (2 pi/s) exp(-mu R2) F_0(p^2 R2/s)        (n = 1)
//   f0ecp  f = (2 pi^(3/2)/sqrt(s)) int_0^1 exp(-R2 (p - p^2 u^2/s)) du  (n = 0)
void f2ecp(double* w, int L, double R2, double p, double a);
void f1ecp(double* w, int L, double R2, double p, double a);
void f0ecp(double* w, int L, double R2, double p, double a);
// The local terms of rec at C on npairs records (bare prefactors, Hermite
// vectors through the records' potential pointers). count = 0: added into
// vector `slot` of every record (cleared first when clear_first != 0);
// count > 0: out[k] = sum over records and terms of the derivatives
// contracted with vector slot + k (out cleared first, also on an early
// return). Nothing for an ECP entry (kind > 0) without core electrons.
void vlecp(PrimitivePair* pairs, double* out, const double* C, const EcpEntry* rec, int npairs, int count, int slot,
           int clear_first);

}  // namespace qv
