// Steps shared by the chain drivers PATHX and PATHR (master only).
#pragma once
#include <cstdint>

namespace qv {

struct MoleculeBlock;

// Splits one arena block into count arrays: *slots[i] gets sizes[i] doubles.
// Returns the block (for arena_free).
double* carve_block(double** const* slots, const int64_t* sizes, int count);

// h = H v for the packed H of order n.
void chain_packed_times(double* h, const double* H, const double* v, int n);

// The P structures (n = 3N coordinates each) of the starting chain into X:
// the input chain laid onto itself point by point when it has P structures,
// else the chain built between its ends (PathInit with weights w; the
// coordinate list of "Opt.K", or when there is none PathInit's own
// (cap = 0) or one of CoordSet2 with room for cap). Written to "Path.X" and
// printed.
void start_chain(double* X, const double* w, MoleculeBlock* mol, int n, int P, int cap);

// The structures of X as the "mol>"/"path>" groups of a new chain.
void print_new_chain(const double* X, MoleculeBlock* mol, int n, int P);
// The final chain: energies from "Path.E" (into E), "PATH>" groups and, for
// a Z-matrix molecule, "MOL>" groups.
void print_final_chain(const double* X, double* E, MoleculeBlock* mol, int n, int P);

}  // namespace qv
