// Unrestricted Fock-like blocks of the CC02 kernels (internal to the folder).
#pragma once

namespace qv {

// Fcc, Foo, Fvv, Foc, Fvc, Fvo of each spin (all written): h plus the
// antisymmetrised integrals over the core and active occupied orbitals of the
// same spin plus the Coulomb integrals over those of the other spin.
void uci_fock_CC02(double* Fcc_a, double* Fcc_b, double* Foo_a, double* Foo_b, double* Fvv_a, double* Fvv_b,
                   double* Foc_a, double* Foc_b, double* Fvc_a, double* Fvc_b, double* Fvo_a, double* Fvo_b,
                   const double* hcc_a, const double* hcc_b, const double* hoc_a, const double* hoc_b,
                   const double* hvc_a, const double* hvc_b, const double* hoo_a, const double* hoo_b,
                   const double* hvo_a, const double* hvo_b, const double* hvv_a, const double* hvv_b,
                   const double* A_cccc_a, const double* A_cccc_b, const double* I_cccc_ab, const double* A_occc_a,
                   const double* A_occc_b, const double* I_occc_ab, const double* I_occc_ba,
                   const double* A_vccc_a, const double* A_vccc_b, const double* I_vccc_ab,
                   const double* I_vccc_ba, const double* A_ococ_a, const double* A_ococ_b,
                   const double* I_ococ_ab, const double* I_ococ_ba, const double* A_vcoc_a,
                   const double* A_vcoc_b, const double* I_vcoc_ab, const double* I_vcoc_ba,
                   const double* A_vcvc_a, const double* A_vcvc_b, const double* I_vcvc_ab,
                   const double* I_vcvc_ba, const double* A_oooc_a, const double* A_oooc_b,
                   const double* I_oooc_ab, const double* I_oooc_ba, const double* A_vooc_a,
                   const double* A_vooc_b, const double* I_voco_ab, const double* I_voco_ba,
                   const double* A_oooo_a, const double* A_oooo_b, const double* I_oooo_ab,
                   const double* A_vooo_a, const double* A_vooo_b, const double* I_vooo_ab,
                   const double* I_vooo_ba, const double* A_vovo_a, const double* A_vovo_b,
                   const double* I_vovo_ab, const double* I_vovo_ba, int Nc, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
