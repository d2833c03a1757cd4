// Exchange-correlation terms of a density fitted in the auxiliary basis
// (rho_s = sum_mu c_s,mu chi_mu, nfit coefficients per spin), integrated with
// stored point weights: the energy and the potential vectors
// V_mu = sum_p w (df/drho chi_mu + df/d(grad rho) . grad chi_mu), the
// expanded functionals, the kernel applied to first-order densities once and
// the third derivative twice, and the kernel as a matrix over the fit
// functions. Collective: inputs on the master (broadcast), results complete on
// the master (other processes may pass null). closed != 0: ca is each spin's
// density and the beta results equal the alpha ones.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_record.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

// nvec density sets (set v at v nfit): va, vb potentials, ee[3v + t] the
// exchange, correlation and nonlocal energies. W: weights of the grid fine
// selects.
void gridVa(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* W,
            const double* ca, const double* cb, double* va, double* vb, double* ee, FunctionalDescriptor functional,
            int nvec, int closed, int fine);
// Functional expanded to the descriptor's order (1 or 2) about the reference
// c0 (each spin), for the deviations ca, cb: e0 the energy at the reference,
// e2 the expansion term, va, vb the expanded potentials.
void gridVD2a(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* W,
              const double* ca, const double* cb, const double* c0, double* va, double* vb, double* e0, double* e2,
              FunctionalDescriptor functional, int closed, int fine);
// First-order potentials of npert first-order densities x1 per density set
// (x1 (v npert + u) nfit); outA, outB in the same layout.
void gridV1a(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* W,
             const double* ca, const double* cb, const double* x1a, const double* x1b, double* outA, double* outB,
             FunctionalDescriptor functional, int nset, int npert, int closed, int fine);
// The same with the third derivatives applied twice to each first-order density.
void gridU1a(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* W,
             const double* ca, const double* cb, const double* x1a, const double* x1b, double* outA, double* outB,
             FunctionalDescriptor functional, int nset, int npert, int closed, int fine);
// The kernel over pairs of fit functions on the fine grid, partition weights
// computed here (atd: free-atom densities for the fitted-atom partition).
// block: -1 alpha-alpha, 1 beta-beta (packed lower triangle), 0 alpha-beta
// (full, column mu at mu nfit) when closed = 0; closed != 0: packed. Columns
// are divided among the processes (mu mod Nproc) and gathered on the master.
void gridV2a(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
             const double* cb, const double* atd, double* K, FunctionalDescriptor functional, int block, int closed);

}  // namespace qv
