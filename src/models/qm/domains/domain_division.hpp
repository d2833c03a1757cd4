// Division of atoms into spatially compact domains of nearly equal weight.
#pragma once
#include <cstdint>

namespace qv {

// Recursive bisection of n atoms (xyz, 3 doubles each; weights one int32
// each) into ndomains domains: every run of domains that shares a range of
// order is split at its middle domain, the range sorted along its principal
// axis (largest spread) and cut where the running weight best matches the
// lower domains' share. Then each domain's atoms are sorted ascending,
// domain[atom] = firstDomain + d and offsets[d] (ndomains + 1 entries) is the
// start of domain d in order, plus shift. keepOrder != 0 starts from the
// caller's order instead of 0 .. n-1.
void qm_mdiv(int32_t* domain, int32_t* order, int32_t* offsets, const int32_t* weights, const double* xyz, int n,
             int ndomains, int keepOrder, int firstDomain, int shift);

}  // namespace qv
