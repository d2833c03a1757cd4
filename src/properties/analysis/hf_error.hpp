// The HF error profile (print key HFERROR): the occupied orbitals and the
// Fock operator applied to them on a grid of atom-centred spheres divided
// like Voronoi cells, with per orbital the norm, the energy as an
// expectation value and the squared residual of F phi - e phi.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

// Collective; nA, nB occupied orbitals; closed: restricted with nA = nB.
void HFError(const char* molecule, const char* basis, const char* Ca, const char* Cb, const char* ea, const char* eb,
             int nA, int nB, int closed);
// Shells r_i = 2^((b + i)/a), dr_i = r_i ln2 / a, Lebedev orders reduced
// inside r = 2^(c/a) from L; returns the total of their point counts.
int he_nsrp2(double* r, double* dr, int32_t* npts, int32_t* order, int a, int b, int c, int L, int Nr);
// Points x = R_A + r_i u that no other atom is strictly nearer than r_i:
// their count, and (arrays not null) coordinates, weights 4 pi r^2 dr v and
// labels (direction, shell, atom).
int he_xsrn(double* xyz, double* W, int32_t* labels, const double* coords, const double* r, const double* dr,
            const int32_t* npts, int Nr, int natoms);
// The shell report and the grid as a "$molecule cart" group of dummy atoms.
void he_nxprint(const int32_t* labels, const double* r, const double* dr, const int32_t* order, const int32_t* npts,
                int Nx, int Nr, int natoms);
void he_xprint(const double* xyz, const int32_t* labels, int Nx);
// f = phi_k, g = F phi_k at Nx points (Nx x orbitals, column by column, on
// the master); the points are divided over the processes (collective).
void he_fval(double* fa, double* fb, double* ga, double* gb, const double* xyz, const double* Ca, double cutoff,
             const double* Cb, const double* Da, const double* Db, const BasisBlock* basis,
             const MoleculeBlock* molecule, int Nx, int nA, int nB, int closed);
// The same at m local points, orbital-major per point (k + x norb).
void he_Hfval(double* fa, double* fb, double* ga, double* gb, const double* xyz, const double* Ca, double cutoff,
              const double* Cb, const double* Da, const double* Db, const BasisBlock* basis,
              const MoleculeBlock* molecule, int m, int nA, int nB, int closed);
// f = phi_k and t = -1/2 nabla^2 phi_k of the first norb orbitals at m points.
void he_Tfval(double* f, double* t, const double* xyz, const double* C, const BasisBlock* basis, int m,
              double cutoff, int norb);
// out[nu m + x] = sum_lambda D_nu,lambda chi_lambda(x) over the functions
// not negligible at x (0 elsewhere).
void he_fDval(double* out, const double* xyz, const double* D, const BasisBlock* basis, int m, double cutoff);
// v[x] = -sum_B Z_B / |x - R_B|.
void he_vq(double* v, const double* xyz, const double* coords, const double* Z, int m, int natoms);

}  // namespace qv
