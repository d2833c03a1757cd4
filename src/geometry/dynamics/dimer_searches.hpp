// Searches on the rigid dimer (see dimer_energy.hpp), each on the state S of
// fragment 2 (7 doubles, changed in place), all processes together, the
// master stepping and printing. P holds the local coordinates of both
// fragments. Returns 0 converged, -1 not converged within the cap, -2 a
// configuration in contact (S keeps the last state written).
#pragma once

namespace qv {

struct MoleculeBlock;

// Along the line from the origin (the centroid of fragment 1) through the
// centroid of fragment 2: until dE/dr = -f (radial step h), or until E = Et
// (changes at most hmax); tol on the change of the distance.
int dimer_press(double* E, double* S, const double* P, MoleculeBlock* mol, int N1, int N2, double f, double h,
                double tol, int a, int b);
int dimer_econst(double* E, double* S, const double* P, MoleculeBlock* mol, int N1, int N2, double Et, double hmax,
                 double tol, int a, int b);
// Restricted-step minimisation of E (onF = 0) or of the force measure F
// (onF = 1) in the rigid-body parameters, trust radius trust, tol on the step;
// squared = 1: steps that minimise the predicted gradient norm.
int dimer_optim(double* E, double* S, const double* P, const double* delta, MoleculeBlock* mol, int N1, double trust,
                double tol, int N2, int a, int b, int analytic, int onF, int squared, int maxit);

// The extremal point: on the surface E = E0 (E on entry; 0: the first energy)
// the point where dF is parallel to g; Fv the last F. Returns 1 when F
// vanished (a stationary point of the dimer), -1 also for a contact.
int dimer_extrem(double* E, double* Fv, double* S, const double* P, const double* delta, MoleculeBlock* mol,
                 double trust, double tol, int N1, int N2, int a, int b, int analytic, int maxit);
// Unit tangent T (7 doubles, state space) of the curve of extremal points
// through S; rate (null: not wanted) the length of the Newton step to the
// minimum of F. Returns 1, else the return of dimer_energy (0 or -1).
int dimer_tangent(double* rate, double* T, double* S, const double* P, const double* delta, MoleculeBlock* mol, int N1,
                  int N2, int a, int b, int analytic);
// Check of dimer_tangent against the extremal points at S +- 0.001 T (prints only).
void dimer_tangent_test(double* S, const double* P, const double* delta, MoleculeBlock* mol, int N1, int N2, int a,
                        int b, int analytic);

}  // namespace qv
