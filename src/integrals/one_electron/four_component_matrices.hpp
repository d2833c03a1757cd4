// Scalar four-component one-electron matrices over the N contracted
// functions of a basis whose atomic blocks carry large (first) and small
// (second, divided by c) coefficient sets; c is the basis's speed of light.
//   S4 = S^LL + 1/2 T^SS                 (metric)
//   T4 = c (T^LS + T^SL) - c^2 T^SS       (free-particle operator)
//   V4 = V^LL + 1/4 W0, W0 = <grad mu^S . V grad nu^S> (nuclear attraction)
// T^XY = <mu^X|-1/2 nabla^2|nu^Y>. Packed matrices of N(N+1)/2 doubles;
// flag 1 the combined form, any other flag the separate parts. The S and T
// drivers compute on the master (the others only pass the timer "One-
// Electron Integrals"); V4bbqNN shares atom rows over all processes, which
// call together, and writes on the master. thr: the primitive-pair
// threshold (ab R^2/p > -ln thr skipped, 50 for thr <= 0). Bohr, hartree.
#pragma once

namespace qv {

struct BasisBlock;
struct MoleculeBlock;

// flag 1: S4; else S^LL, then 1/2 T^SS (two packed matrices). Overwrites.
void S4bbNN(double* out, const BasisBlock* basis, int flag, double thr);
// S4 between the functions mu of basis A and nu of basis B (both over one
// molecule; B's centres are used), full: out[mu + N_A nu]; flag other than
// 1: S^LL, then 1/2 T^SS (two N_A x N_B matrices). Overwrites.
void S4abNN(const BasisBlock* basisA, const BasisBlock* basisB, double* out, int flag, double thr);
// flag 1: T4 packed; else c T^LS as one full N x N matrix,
// out[mu + N nu] = c <mu^L|-1/2 nabla^2|nu^S>. Overwrites.
void T4bbNN(double* out, const BasisBlock* basis, int flag, double thr);
// Dipoles about the origin. flag 1: x, y, z of the S4 metric (three packed
// matrices); else the large-component x, y, z, then the halved
// small-component x, y, z (six). Overwrites.
void S4bbrNN(double* out, const BasisBlock* basis, int flag, double thr);
// The spin-dependent metric S^LL + 1/2 T^SS and kinetic matrix c (T^LS +
// T^SL) - c^2 T^SS over the 2N two-spinor functions (an atom's spinors
// follow its shells, 4l + 2 per shell, j = l - 1/2 first): complex
// Hermitian packed, (2N)(2N + 1)/2 complex numbers, slot nu(nu + 1)/2 + mu
// holding <mu|O|nu> for mu <= nu. Overwrites (master).
void S44bbNN(const BasisBlock* basis, double* out, double thr);
void T44bbNN(const BasisBlock* basis, double* out, double thr);
// The spinor metric between the atoms' spinor orbitals, C_j^T (S^LL + 1/2
// T^SS) C_i per atom pair: complex Hermitian packed over the 2 nmin spinor
// orbitals of the basis, atom a's from 2 fmin[a]; atom a holds 2 nmin_a
// real orbitals of 2 nf_a coefficients each in its orb array (orbital k at
// orb + 2 nf_a k). Overwrites (master); nothing when the basis has none.
void S44ooNN(const BasisBlock* basis, double* out, double thr);
// out += V^LL + 1/4 W over the spinors (W the potential between the
// small-component gradients with its spin-dependent part), the layout of
// S44bbNN; computed on the master.
void V44bbqNN(double* out, const BasisBlock* basis, const MoleculeBlock* molecule, double thr);
// count 1: out += V^LL + 1/4 W0; count 2: out = V^LL, then 1/4 W0 (two
// matrices); count 5: out = V^LL, 1/4 W0, then 1/4 of the z, x, y
// components of <grad mu^S x V grad nu^S> (antisymmetric: the lower
// triangle, row >= column, is stored). Any other count stops on every
// process with one line.
void V4bbqNN(double* out, const BasisBlock* basis, const MoleculeBlock* molecule, int count, double thr);

}  // namespace qv
