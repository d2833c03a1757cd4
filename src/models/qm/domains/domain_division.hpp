// Division of atoms into spatially compact domains of nearly equal weight.
#pragma once
#include <cstdint>

namespace qv {

// Recursive bisection of n atoms (xyz, 3 doubles each, bohr; weights one
// int32 each, not negative) into ndomains domains, level by level: every run
// of domains that shares a range of order is cut in two, the range sorted
// along its principal axis (qm_mzsort) and an atom going to the lower half
// while the midpoint of its running-weight interval does not pass the lower
// half's share (ties stay low). Then each domain's atoms are sorted
// ascending, domain[atom] = firstDomain + d and offsets[d] (ndomains + 1
// entries) is the start of domain d in order, plus shift. keepOrder != 0
// divides the n atom numbers the caller put in order instead of 0 .. n-1;
// domain entries of other atoms are left alone.
void qm_mdiv(int32_t* domain, int32_t* order, int32_t* offsets, const int32_t* weights, const double* xyz, int n,
             int ndomains, int keepOrder, int firstDomain, int shift);

// Reorders the count atom numbers of list by ascending position v . r along
// the list's axis of largest spread v (unit weights about the centroid, v
// with its largest component positive).
void qm_mzsort(int32_t* list, const double* xyz, int count);

// Prints a division (offsets from 0) as a "$molecule" group in bohr, one
// fragment per domain: atomic number Z and x, y, z of each atom in order.
// The fifth argument is not read.
void qm_mdiv_prn(const double* xyz, const int32_t* Z, const int32_t* order, const int32_t* offsets,
                 const int32_t* unused, int ndomains);

}  // namespace qv
