// Gradient densities of the fitted SCF energy, from the occupied (f|ik)
// records of mo_transforms.hpp (orbital k on process k mod Nproc, block
// k div Nproc of h x m, row i at i m) and the half-transformed records.
// With E = E_J + E_K the fitted Coulomb and exchange energies,
//   P(f|ik) = dE/d(f|ik),  PMM_fg = dE/dV_fg (packed, both triangles
//   implied), and the three-index density back in the integral layout,
// so that dE/dR = sum P (f|mu nu)' + sum PMM V' (orbital terms apart).
// Collective; energies and PMM on the master.
#pragma once
namespace qv {
// Coulomb part, one orbital set: orbitals 0 .. a-1 weight 2, a .. c-1
// weight 1. b = sum_i w_i (f|ii), d = V^-1 b, *EJ = b.d / 2, PMM = -d d^T / 2
// (overwritten); P created: c x m blocks, row j of block j = w_j d.
void riEJmoor(const char* moo, const char* metric, const char* P, const char* PMM, double* EJ, int c, int a, int m);
// Two spins, every orbital weight 1: b sums the diagonal rows of both.
void riEJmoou(const char* mooA, const char* mooB, const char* metric, const char* PA, const char* PB, const char* PMM,
              double* EJ, int na, int nb, int m);
// Exchange part over blocks k < K, rows i < g of blocks of h rows:
// *e += -(f/2) sum (f|ik) V^-1 (g|ik); P (+)= -f V^-1 (f|ik) (created at h
// rows per block without acc); PMM += f/2 sum X X^T with X = -V^-1 (f|ik)
// (form != 0) or -f/2 sum (f|ik)(g|ik) (form 0). PMM must exist.
void riEKmoo(const char* moo, const char* metric, const char* P, const char* PMM, double* e, int acc, double f,
             int form, int g, int K, int h, int m);
// Back transform: out(f; mu, nu) (+)= sum_o Y(f; nu, o) C(mu, first + o),
// written in the layout of the value record of `index` (which may be the
// value record itself); Y the half-transformed record `half` of no orbitals.
void riPmon(const char* half, const char* index, const char* out, const char* orbitals, int first, int no, int acc);
}  // namespace qv
