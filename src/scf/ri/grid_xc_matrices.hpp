// Exchange-correlation matrices on the molecular grid for densities other
// methods supply (orbital basis, packed lower triangles, hartree). Collective:
// the master reads and writes the records and prints; restricted != 0 reads
// only the first density name (used for both spins) and writes only the
// first result name.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

// Fa (Fb) = the matrices of the functional given, E3 = its exchange,
// correlation and VV terms; rebuild: the grid is first made from these
// densities; newweights: the point weights are computed and stored, else read.
void df_Fnn(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* molecule, const char* basis,
            const char* grid, const char* weights, const FunctionalDescriptor& functional, double* E3,
            int restricted, int rebuild, int newweights);
// Slots 0 and 1 of Va (Vb): the matrices of the two basis terms p[2], p[3] of
// the parametrised form (n = 1, 1, 2; p[0] = 0.5, p[1] = 2), on a grid built
// afresh on Slater exchange of these densities (its size printed, weights
// stored).
void df_Vnn(const char* molecule, const char* basis, const char* grid, const char* weights, const char* Da,
            const char* Db, const char* Va, const char* Vb, int restricted);
// Fa (Fb) = the matrices of the parametrised form of record functional;
// rebuild: the grid is made afresh (adapted on Slater exchange) with new
// weights, else the stored weights are used.
void df_F0nn(const char* molecule, const char* basis, const char* functional, const char* grid, const char* weights,
             const char* Da, const char* Db, const char* Fa, const char* Fb, int restricted, int rebuild);
// out (the form's parameter count) = d/dp_k sum_s tr(P_s F_s(p)) on the
// stored grid and weights.
void df_F0nn_g(const char* molecule, const char* basis, const char* functional, const char* grid,
               const char* weights, const char* out, const char* Da, const char* Db, const char* Pa, const char* Pb,
               int restricted);

}  // namespace qv
