// The local correlation potential (correlation_potential.hpp) over the
// fitted integrals: Coulomb matrices fitted from the stored three-index
// records, exchange from the occupied half transforms.
#pragma once

namespace qv {

// Collective. index, values: this process's three-index records; metric:
// the inverse fit metric (slot 0); VmnA, VmnB: per-process half transforms,
// made on first use and freed before return (with X != 0; VmnB for an
// unrestricted run). Reference densities Da, Db; Ca, Cb, ea, eb rewritten.
// All nineteen it* records are created here and freed in reverse order.
// The Hessian products have no exchange part.
void itVcHFri(const char* H, const char* index, const char* values, const char* metric, const char* VmnA,
              const char* VmnB, double enuc, double w, double threshold, const char* Da, const char* Db,
              const char* Ca, const char* Cb, const char* ea, const char* eb, const char* itFa, const char* itFb,
              const char* itVa, const char* itVb, const char* itUa, const char* itUb, const char* itDa,
              const char* itDb, const char* itHa, const char* itHb, const char* itXa, const char* itXb,
              const char* itYa, const char* itYb, const char* itC0a, const char* itC0b, const char* itG,
              const char* itX, const char* itY, int na, int nb, int n, int restricted, int X, int L, int M);

}  // namespace qv
