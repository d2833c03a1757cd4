// The AM model's local-frame blocks: the entry points of the folder (none
// built yet). Two-, three-, four- and six-index blocks of shells on one
// axis built from their values and projected back (`am_vmmij`, `am_vmmiij`,
// `am_vmimj`, `am_vmmijk`, `am_vmmiijk` and their derivatives, `am_vmmmmi`,
// `am_vmmimmj`, `am_vmmijmmjj`, `am_vmmiimmiij`, `am_vmmmmmmi`, the u-forms and
// the containers over shell sets), over the coupling tensors and rotations
// of integrals/auxiliary (`C0LLL`, `R0MLL`, `rotCll`, `Axyz2c`). The fitted
// AM matrices and the QM model's block kernels (`qm_Hij`, `qm_Uij_cl`) call
// them.
#pragma once
