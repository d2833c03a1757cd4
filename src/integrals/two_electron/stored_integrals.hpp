// Stored four-index integrals over contracted shell quartets: every process
// writes the quartets of the bra atom pairs the pair table gives it into
// its integral block record (integral_block_record.hpp). tau: block
// threshold (blocks with largest |value| below it are dropped), pair_tau:
// threshold of the primitive-pair lists, tau / (8 Qmax). values and blocks
// (Nproc + 1 entries) hold the plan on entry; on return, on the master,
// what each process stored and the total; elsewhere this process's entry
// and the total entry hold its own counts. Collective; each returns the
// CPU time of "Two-Electron Integrals" summed over the processes.
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;

// Each unique quartet once (ket pair not after the bra pair), stored when
// its largest |value| >= tau.
double VbbbbI(const char* record, const BasisBlock* basis, const double* estimates, const int32_t* pair_table,
              int64_t* values, int64_t* blocks, double tau, double pair_tau);
// Every ordered pair of shell pairs, each copy with a further factor 1/2,
// stored when its largest |value| > tau; the lists of all atom pairs are
// built once. Plan with the triangular switch 0.
double Vbbbb2I(const char* record, const BasisBlock* basis, const double* estimates, const int32_t* pair_table,
               int64_t* values, int64_t* blocks, double tau, double pair_tau);
// One process only: out (P(P+1)/2 doubles, P = N(N+1)/2) = (mu nu|la si)
// packed over packed function pairs, unscaled, unscreened.
double VbbbbN4(const BasisBlock* basis, double* out, double tau);

}  // namespace qv
