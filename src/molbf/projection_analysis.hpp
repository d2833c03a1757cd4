// Projection of the SCF orbitals onto the atoms' minimal molecular basis
// functions, with its energies, populations and bond orders. Every process
// calls it; the master reads the records, prints and writes.
#pragma once

namespace qv {

// Records written when named (master): Ca_out, Cb_out the final function
// sets (M x N, function after function), Fa_out, Fb_out the Fock matrices in
// them (packed M), BO_out the bond orders; a restricted run writes the alpha
// data into both. S_rec the overlap, X_rec the multipoles (9 packed blocks
// from level 2, else 3), Ca_rec .. eb_rec the orbitals and energies, oa_rec
// and ob_rec the occupation numbers (absent: 1 for the first Na, Nb), ecp_rec
// absent without effective core potentials. shift the virtual shift of the
// projected set, w the weight of the atomic-energy term. Mode 0 (MBF0): one
// evaluation from the basis's own radial functions of a generally contracted
// set; -1 (MBF1): one evaluation; 1 (MBF): up to 32 optimisation steps; -2
// (MBF2) from an "at_c" group. Nc_out, No_out (may be null) the counts.
void mbf_projCnn(const char* Ca_out, const char* Cb_out, const char* Fa_out, const char* Fb_out, const char* BO_out,
                 const char* S_rec, double shift, double w, const char* X_rec, const char* Ca_rec, const char* Cb_rec,
                 const char* ea_rec, const char* eb_rec, const char* oa_rec, const char* ob_rec, const char* mol_rec,
                 const char* basis_rec, const char* ecp_rec, int* Nc_out, int* No_out, int Na, int Nb, int restricted,
                 int mode, int level, int print);

}  // namespace qv
