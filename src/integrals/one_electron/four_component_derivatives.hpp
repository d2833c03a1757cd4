// Nuclear derivatives of the scalar four-component one-electron matrices
// (four_component_matrices.hpp), contracted with packed symmetric densities:
// gradient G (3 doubles per atom, bohr) += d/dR of a trace. The metric and
// kinetic drivers compute on the master (the others pass the timer "One-
// Electron Gradient"); V4bbqxDNN shares atom rows over all processes, which
// call together, and adds on the master. thr as in four_component_matrices.hpp.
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
// count 1: G += d/dR sum D V4; count 2: D^L with V^LL and D^S with 1/4 W0.
// Any other count stops on every process with one line.
void V4bbqxDNN(double* G, const double* D, const BasisBlock* basis, const MoleculeBlock* molecule, int count,
               double thr);

}  // namespace qv
