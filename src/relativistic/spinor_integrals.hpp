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

}  // namespace qv
