// The reference determinant of the active space: its energy and Fock
// matrices, and the completion of densities accumulated relative to it.
#pragma once
#include <cstdint>

namespace qv {

// E0 and the alpha and beta Fock matrices (packed, n(n+1)/2) of the reference
// from h (packed) and V (pairs of pairs); master only, elsewhere it returns at once.
void ciF0(double* Fa, double* Fb, double* E0, const double* h, const double* V, int Na, int Nb, int n);
// The master's work block of a pass over the CI blocks: `chunks` vectors of
// MT doubles, then h and V read from their records and Fa and Fb made from
// them with E0 (ciF0; every process calls, the pointers are the master's).
// Freed by the caller with arena_free(block), on the master.
struct CiPassBlock {
  double* block = nullptr;
  double* chunk[2] = {nullptr, nullptr};
  double *h = nullptr, *Fa = nullptr, *Fb = nullptr, *V = nullptr;
};
CiPassBlock ci_pass_block(const char* one, const char* two, int64_t MT, int chunks, double* E0, int Na, int Nb, int n);
// Adds the reference cross terms (and, with full, the reference's own terms)
// to densities summed relative to the reference, then turns the sums into
// averages (the stored form); master only.
void ciD0(double* Da, double* Db, double* D2, int Na, int Nb, int n, int full);
// ciD0 with the reference's own terms weighted by w (the overlap of the two
// vectors of a transition density; 1 for a state).
void ciD0w(double* Da, double* Db, double* D2, int Na, int Nb, int n, double w);

namespace ci {
// The inverse of ciD0's first two steps on summed densities of one block
// pair whose overlap is w: what a density kernel adds after forming the
// plain expectation values of the pair. Runs where it is called.
void remove_reference_terms(double* Da, double* Db, double* D2, int Na, int Nb, int n, double w);
}  // namespace ci

}  // namespace qv
