// Energy of a rigid dimer in the rigid-body parameters of its second
// fragment: fragment 1 (N1 atoms) fixed at its local coordinates, fragment 2
// (N2 atoms, kinds a, b, n = a + b parameters v with basis U) placed by
// rigid_coord. The energy comes from Energy on every process (reverse
// communication through "Molecule"); the master turns the Cartesian results
// into the parameter gradient g and packed Hessian H, and the force measure
// F = p.p / 2, p the projections of the gradient on the twelve rigid-body
// modes of the two fragments, with its gradient dF and packed Hessian d2F.
// Results hold on the master only. Return: -1 when two atoms are not farther
// apart than the contact distance (no energy computed), 0 when the finite
// difference along the force vector was not made, 1 when it was.
#pragma once

namespace qv {

struct MoleculeBlock;

// The entry of the searches: analytic != 0 from Cartesian Hessians, else by
// differences of gradients; delta = (Cartesian step, parameter step), null
// when no difference is wanted. Any output may be null.
int dimer_energy(double* E, double* g, double* H, double* F, double* dF, double* d2F, double* v, double* U,
                 const double* P, const double* delta, MoleculeBlock* mol, int N1, int N2, int a, int b, int analytic);
// E, g, F and dF (dF by one difference of gradients, step h, along the force).
int dimer_energy1(double* E, double* g, double* F, double* dF, double* v, double* U, double thr, double h, double rmin,
                  const double* P, MoleculeBlock* mol, int N1, int N2, int a, int b);
// Adds H and d2F by central differences of dimer_energy1, parameter step delta2.
int dimer_energy11(double* E, double* g, double* H, double* F, double* dF, double* d2F, double thr, double h,
                   double delta2, double rmin, double* v, double* U, const double* P, MoleculeBlock* mol, int N1,
                   int N2, int a, int b);
// Everything from Cartesian gradients and Hessians; the third-derivative term
// of d2F by one difference of Hessians, step h, along the force.
int dimer_energy2(double* E, double* g, double* H, double* F, double* dF, double* d2F, double thr, double h,
                  double rmin, double* v, double* U, const double* P, MoleculeBlock* mol, int N1, int N2, int a, int b);
// Smallest distance between any two of the N atoms of X (0 when N < 2).
double dist_check(const double* X, int N);
// Central-difference check of the parameter derivatives (step 1e-5): of E, g
// and H for which = 0, of F, dF and d2F otherwise (prints only).
void dimer_energy_test(double* v, double* U, const double* P, const double* delta, MoleculeBlock* mol, int N1, int N2,
                       int a, int b, int analytic, int which);

}  // namespace qv
