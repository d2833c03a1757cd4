// The QM model's single-process energy terms: the entry points of the folder
// (none built yet): one-electron Hamiltonian, dipole and derivative matrices,
// the packed two-electron tensor stores, the zeroth-order energy, the charge
// model and the two-electron gradients and Hessians. The hybrid-orbital
// variant and the single-process energy both build on them.
#pragma once
