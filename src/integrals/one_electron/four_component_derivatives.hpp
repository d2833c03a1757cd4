// Nuclear derivatives of the scalar four-component one-electron matrices
// (four_component_matrices.hpp): derivative matrices, and gradients G (3
// doubles per atom) and Hessians H (packed lower triangle over the 3 atoms
// coordinates) of traces with packed symmetric densities. The metric and
// kinetic drivers compute on the master (the others pass the timers "One-
// Electron 1st Derivatives", "One-Electron Gradient", "One-Electron 2nd
// Derivatives"); V4bbqxDNN shares atom rows over all processes, which call
// together, and adds on the master. thr as in four_component_matrices.hpp.
// Bohr, hartree.
#pragma once

namespace qv {

struct BasisBlock;
struct MoleculeBlock;

// flag 1: G += d/dR sum D S4; else D^L, D^S (two packed matrices): d/dR of
// sum D^L S^LL + 1/2 sum D^S T^SS.
void S4bbxDNN(double* G, const double* D, const BasisBlock* basis, int flag, double thr);
// flag 1: G += d/dR sum D T4; else P full N x N (the layout of T4bbNN flag 2):
// d/dR of 2c sum P[mu + N nu] <mu^L|-1/2 nabla^2|nu^S>.
void T4bbxDNN(double* G, const double* D, const BasisBlock* basis, int flag, double thr);
// 3 count packed matrices, cleared: matrix 3(A - first) + k = dS4/dR_A,k,
// dT4/dR_A,k for the atoms A = first .. first + count - 1.
void S4bbxNN(double* out, const BasisBlock* basis, int first, int count, double thr);
void T4bbxNN(double* out, const BasisBlock* basis, int first, int count, double thr);
// H += the second derivatives of the S4bbxDNN and T4bbxDNN traces (same
// flags and densities).
void S4bbxyDNN(double* H, const double* D, const BasisBlock* basis, int flag, double thr);
void T4bbxyDNN(double* H, const double* D, const BasisBlock* basis, int flag, double thr);
// out (9 atoms doubles, overwritten): out[c 3 atoms + 3A + k] = d/dR_A,k
// of sum D <mu|r_c|nu>_S4 (the S4 metric's dipole about the origin).
void S4bbxrDNN(double* out, const double* D, const BasisBlock* basis, double thr);
// count 1: G += d/dR sum D V4; count 2: D^L with V^LL and D^S with 1/4 W0.
// Any other count stops on every process with one line.
void V4bbqxDNN(double* G, const double* D, const BasisBlock* basis, const MoleculeBlock* molecule, int count,
               double thr);
// H += the second derivatives of the V4bbqxDNN trace (same counts); every
// process calls, H is written on the master.
void V4bbqxyDNN(double* H, const double* D, const BasisBlock* basis, const MoleculeBlock* molecule, int count,
                double thr);
// out += 3 count packed matrices, 3k + d = dV4/dR_first+k,d (V4 = V^LL +
// 1/4 W0); every process calls (timer "One-Electron 1st Derivatives").
void V4bbqxNN(double* out, const BasisBlock* basis, const MoleculeBlock* molecule, int first, int count, double thr);
// The spinor forms, P a complex Hermitian packed density over the 2N spinors
// (the layout of S44bbNN), on the master: G += d/dR of Re tr(P S44), of Re
// tr(P T44) and of Re tr(P V44) (V44 = V^LL + 1/4 W, V44bbqNN's matrix).
void S44bbxDNN(double* G, const double* P, const BasisBlock* basis, double thr);
void T44bbxDNN(double* G, const double* P, const BasisBlock* basis, double thr);
void V44bbqxDNN(double* G, const double* P, const BasisBlock* basis, const MoleculeBlock* molecule, double thr);

}  // namespace qv
