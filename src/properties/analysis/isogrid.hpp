// The ISOGRID task: n points spread evenly over the isodensity surface (or
// the level surface of the pair-repulsion model, theory FREP) by
// minimising sum |r_i - r_j|^p on it (tangent-plane Newton steps with the
// surface curvatures, optional simulated annealing, optional point-group
// symmetry), printed as an "$isogrid" group, a frame block and "$molx".
// Records "iso_r" (14n: positions, frames t1 t2 n, curvatures) and "iso_c"
// (3m: the unique centres).
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

void IsoGrid();
void ig_opt(const char* molecule, const char* basis, const char* density, const char* points, const char* centres,
            const double* fa, double p, double e, double tol, double cut, int kind, int n, int m, int iterations,
            int steps, int cycles);
// Projects count points onto the surface (with site types 1 and 2 along
// their axis or within their plane); frames and curvatures of the surface
// there. Collective; returns the number that failed.
int ig_dens(double* pos, double* frame, double* curv, const double* elem, const int32_t* type, const double* D,
            double tol, const BasisBlock* basis, const double* fa, int count, int maxit, bool sites);
// The same on the level surface f of the pair-repulsion model (element
// table), searched on the master. Collective; returns the number that failed.
int ig_dens0(double* pos, double* frame, double* curv, const double* elem, const int32_t* type, const double* table,
             const MoleculeBlock* mol, double tol, double f, int count, int maxit, bool sites);
// U += sum over pairs |d|^p; gradient and Hessian (packed) in the tangent
// coordinates (free and offset null: two per point).
void ig_rep(double* U, double* g, double* H, const double* pos, const double* frame, const double* curv, double p,
            const int32_t* free, const int32_t* offset, int n, int V);
// Moves points (type null) or centres by a tangent step with the curvature term.
void ig_step(double* pos, const double* frame, const double* curv, const double* step, const int32_t* type,
             int count);
// Distances to the other points, nearest-neighbour order, and their range.
void ig_dist(const double* pos, int n);
void ig_print(const char* molecule, const char* energy, const char* points, const char* centres, const char* pre1,
              const char* pre2, double p, const char* pre3, const double* fa, int n, int m);

}  // namespace qv
