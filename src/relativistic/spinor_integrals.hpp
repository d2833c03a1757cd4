// The integral steps of the four-component drivers: the one-electron spinor
// matrices and the stored two-electron spinor integrals.
#pragma once

namespace qv {

// Master: the packed overlap to S, the kinetic part of the Dirac operator
// to T and T + nuclear attraction to H; *enn the nuclear repulsion (hartree).
void int4STV(const char* molecule, const char* basis, const char* S, const char* H, const char* T, double* enn,
             double cut);
// The shell-pair estimates (master, record estimates) and this process's
// spinor integral record, with its counts and sparsity printed.
void int4VI(const char* molecule, const char* basis, const char* estimates, const char* integrals, double cut);
// The shell-pair estimates (master, record estimates) and this process's
// three-index index and value records over the fit basis (V44fffI), with
// the counts and sparsity printed.
void int4riV(const char* molecule, const char* basis, const char* fit_basis, const char* estimates,
             const char* index, const char* values, double cut);

// Master: the gradient (3 doubles an atom, hartree/bohr) of the nuclear
// repulsion and the one-electron terms, d/dR of Re tr(W S) + Re tr(D H).
void int4STVxD(const char* molecule, const char* basis, const char* D, const char* W, const char* gradient,
               double cut);
// Adds the two-electron term of the two-particle density the integral
// record now holds.
void int4VxDI(const char* molecule, const char* basis, const char* density, const char* gradient, double cut);

}  // namespace qv
