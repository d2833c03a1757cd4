// The polarizable gas model (print key PGMODEL): -1/2 |E|^2 of the
// molecular field integrated over the space outside the molecule's
// density, on a cubic grid, inner shells that take over where it is
// switched off, and outer shells to infinity.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

void PGModel(const char* molecule, const char* basis, const char* D, int four, double eps);
// Points of one cubic block of nd^3 (x fastest) inside rb, weights dx^3
// switched off between ro and rb; returns their count.
int pgm_cube(double* points, double* weights, const double* centre, const double* corner, int nd, double ro,
             double rb, double dx);
// Densities of the packed D at the points (atoms screened by extent).
void pgm_Dbb(double* rho, const double* points, const double* D, const BasisBlock* basis, int count);
// Drops the points with rho >= c and scales the others by exp(-a rho c / (c - rho))
// (a: steepness, b: smallest weight kept); returns the count kept, compacted.
int pgm_wdens(double* rho, double* weights, double* points, int count, double a, double b, double c);
// Shell b of c between e and f (inner zone) or beyond e (f <= 0: the outer
// zone): Ns Lebedev points about the centre with their weights; 0 when the
// shell carries no weight.
int pgm_ball(double* points, double* weights, const double* centre, int Ns, int b, int c, double e, double f);
// The electric field (3 per point) of the nuclei and the electrons.
void pgm_gesp(double* field, const double* points, const double* D, const BasisBlock* basis,
              const MoleculeBlock* molecule, int count, double eps, int four);
// The radial map t(x) = 1 - exp(-x/(1-x)) and the switching function s(x),
// with their derivatives when dx is not null.
double fexp1lim(double* dx, double x);
double fexpstep(double* dx, double x);

}  // namespace qv
