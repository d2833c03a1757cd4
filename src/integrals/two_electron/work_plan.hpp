// Distribution of four-index work over the processes. A pair table holds
// one int32 per unordered pair of units (u >= w at u(u+1)/2 + w): the
// process that computes every quartet whose bra pair is that pair, or -1
// when the pair carries no planned integral. Units are atoms, or whatever a
// first-shell table groups (the shell groups of bfNl). Filled on the master
// and broadcast: identical everywhere. Counts are int64 throughout.
#pragma once
#include <cstdint>

namespace qv {

// Plans the quartets of shell pairs with Q_st Qmax > tau and Q_st Q_uv >
// tau (triangular 1: ket pair not after the bra pair; 0: every ket pair).
// blocks and values: Nproc + 1 entries, the planned quartets and integrals
// of each process and their total. Collective. More than 65536 shells stop
// the run before any message.
void Nbbbb(const double* estimates, const int32_t* shell_functions, const int32_t* unit_shells, int32_t* pair_table,
           int64_t* blocks, int64_t* values, double tau, int nsh, int nunits, int triangular);
// Plans the half-transformed integrals (s x|t y) with E[s O + x] E[t O + y]
// > tau over shells s, t of each atom pair and occupied x, y; blocks and
// values: Nproc entries, no total. Collective.
void Nbobo(const double* estimates, const int32_t* shell_functions, const int32_t* atom_shells, int32_t* pair_table,
           int64_t* blocks, int64_t* values, double tau, int occupied, int natom);

// The pair threshold of the writers, tau / (8 Qmax) over the n estimates;
// with all estimates zero the plan holds nothing and tau is returned.
double pair_threshold(const double* estimates, int64_t n, double tau);

}  // namespace qv
