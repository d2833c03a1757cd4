// Listing of the significant elements of one spin-orbital level block.
#pragma once

namespace qv {

// Level-k block of C(No,k) C(Nv,k) doubles (hole-string rank times C(Nv,k)
// plus particle-string rank): one line " |holes particles|  value" for every
// element above threshold in magnitude; holes show '0' at the emptied
// occupied spin orbitals, particles '1' at the filled virtual ones.
// Nothing for k > min(No, Nv).
void prToovv(const double* X, int No, int Nv, int k, double threshold);

}  // namespace qv
