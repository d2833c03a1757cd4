// Occupied half transforms of the three-index records and the fitted
// exchange -K, K_mu,nu = sum_o sum_fg (f|mu o) V^-1_fg (g|nu o), over the
// half-transformed records of records.hpp. Collective; results written on
// the master: packed n x n, or "no" forms (a x n, orbital-major).
#pragma once

namespace qv {

// (f | nu o) for `count` orbitals from `first` of the orbital record, a
// components per function, from the stored records.
void riRmon(const char* out, const char* index, const char* values, const char* orbitals, int first, int count,
            int a);
// riRmon (one component) that also keeps its values for the exchange of
// the same pass, so that they are not read back from the record: an arena
// block of m L count doubles in the order of fit::fill_by_function, which
// the caller frees after the exchange; null (the record alone written) when
// the arena would not then hold the exchange's single batch of orbitals on
// every process. Collective.
double* riRmon_held(const char* out, const char* index, const char* values, const char* orbitals, int first,
                    int count);
// out = -K over the no orbitals of the half-transformed record (plus the old
// contents with acc != 0).
void riFKnn_mon(const char* out, const char* half, const char* metric, int no, int acc);
// alpha = -K over all no orbitals, beta = -K over the first nb (plus old contents with acc).
void riFKnn2_mon(const char* alpha, const char* beta, const char* half, const char* metric, int no, int nb, int acc);
// out(i, nu) = -(K C)(nu, i) for the first a orbitals of the orbital record, K over no orbitals.
// With a = no the orbital record must hold the orbitals of the half
// transform (as the SCF passes them): (f|io) = (f|oi) is then formed once.
// held: the values riRmon_held kept for this half transform, or null.
void riFKno_mon(const char* out, const char* orbitals, const char* half, const char* metric, int a, int no, int acc,
                const double* held = nullptr);
// The "no" forms of riFKnn2_mon over a = no orbitals (always overwritten);
// the orbital record as for riFKno_mon with a = no.
void riFKno2_mon(const char* alpha, const char* beta, const char* orbitals, const char* half, const char* metric,
                 int no, int nb, const double* held = nullptr);
// out (packed) = G' (SC)^T + SC G'^T with G' = G - (SC) (C^T G) / 2, G the
// "no" record: equals -K on the occupied-occupied and occupied-virtual
// blocks and is 0 between virtual orbitals.
void FnoSno(const char* out, const char* S, const char* no_form, const char* orbitals, int n, int no);

}  // namespace qv
