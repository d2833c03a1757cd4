// Atomic and pair energy terms: reference energies, the anharmonic charge
// energy, and per bonded or near pair core-core screening, directional
// core-charge terms, the bond shape of its "eb" row and the coupling to the
// overlap sums.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// E += "ea" e less the charge energy u1 q0 + u2 q0^2/2 (+ F(q0)) at the
// type's reference charge q0 ("qa" q), per atom.
void mm_E0a(double* E, const int32_t* atom_type, const MmData* block, int N);
// F(q) = (u2/k^2)(exp(k q) - 1 - k q - k^2 q^2/2), k = u3/u2, with F', F''
// (set, as order asks).
void mm_f3q(double* out, int order, double q, double u2, double u3);
// Per atom with "qa" u3 != 0: E += F(q), v += F'(q), h += F''(q)/2.
void mm_Eq(double* E, double* v, double* h, const double* q, const int32_t* atom_type, const MmData* block, int N);
// Serial pair terms at the overlap sums n: E, g, H (order by what is given);
// gn += the n-derivatives and Xn (3N x N) += the mixed ones, for pairs with an
// "eb" row.
void mm_E0b(double* E, double* g, double* H, double* gn, double* Xn, const double* n, const MmSystem& s);
// The terms of one pair (B < A, variant v) as mm_E0b adds them; without
// coupling, the terms that do not read n.
void mm_pair_terms(double* E, double* g, double* H, double* gn, double* Xn, const double* n, const MmSystem& s, int A,
                   int B, int v, bool coupling);
// The distributed atomic, pair and three-body terms of this process's atoms
// at first order: E and g; the coefficients of the charges (v) and of the
// overlap sums (gn) of the charge- and overlap-linear terms, their
// gradients at fixed q and n added to g.
void mm_E0(double* E, double* g, double* gn, double* v, const double* n, const double* q, const MmSystem& s);

}  // namespace qv
