// The local correlation potential (correlation_potential.hpp) over the
// fitted integrals: Coulomb matrices fitted from the stored three-index
// records, exchange from the occupied half transforms.
#pragma once

#include "scf/hartree_fock/correlation_potential.hpp"

namespace qv {

// Collective. index, values: this process's three-index records; metric:
// the inverse fit metric (slot 0); VmnA, VmnB: per-process half transforms,
// made on first use and freed before return (with X != 0; VmnB for an
// unrestricted run). Reference densities Da, Db; Ca, Cb, ea, eb rewritten.
// All nineteen it* records of r are created here and freed in reverse order.
// The Hessian products have no exchange part.
void itVcHFri(const char* H, const char* index, const char* values, const char* metric, const char* VmnA,
              const char* VmnB, double enuc, double w, double threshold, const PotentialRecords& r, int na, int nb,
              int n, int restricted, int X, int L, int M);

}  // namespace qv
