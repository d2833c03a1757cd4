// CASSCF and the active-space full CI.
//
// The folder holds CASSCF: the active pair densities (`nnomat`), the inactive Fock matrix and active-index integrals
// (`FJKmcI`, its block kernel `mFJKmc`), the two-particle density over the integral record for the gradient
// (`DJKmcI`, its block kernel `mDJKmc`), the CI step on the explicit, string and iterative routes (`GCASSCF`),
// response terms with the CI relaxation of the explicit route (`YCASSCF`) and of the string CI (`string_ci_response`), the orbital rotation space, canonical
// orbitals and AO densities, the driver `ECASSCF` (with the response stage and gradient of a state of an average, the second start of orbitals that broke the symmetry of the structure, `cas_broken_symmetry`, the line of a density that breaks it, `state_broken_symmetry`, the states' <S^2>, and the line for a converged saddle point, a singly occupied pair or an Ms = 0 triplet), the spin of a CI vector,
// the two-configuration SCF (`ETCSCFI`, `tcFnn`, `tcHoo`, `CI2x2`, `tcXoo`), the checks against differences of the
// energy (`test_ECASSCF`, `test_GCASSCF`, `test_GvoCASSCF`).
#pragma once

#include "correlation/casscf/active_fock.hpp"          // FJKmcI, DJKmcI, mFJKmc, mDJKmc, nnomat: inactive Fock matrix and (mn|tu), (mu|nt); the two-particle density; their block kernels
#include "correlation/casscf/canonical_densities.hpp"  // mcCne, casDnn, mcPnnoo: canonical orbitals, AO densities
#include "correlation/casscf/ci_step.hpp"              // GCASSCF, mcHoo, mcRnooo, mcRoooo, mcFnnoo, mcGno, mcGnooo: the CI step
#include "correlation/fci/determinant_layouts.hpp"      // FullDetSpace, full_det_space, level_to_full: the two determinant layouts
#include "correlation/casscf/difference_checks.hpp"    // test_ECASSCF: "W" against differences of the energy in the overlap
#include "correlation/casscf/records.hpp"              // "ci.Da", "ci.Db" of the CI step
#include "correlation/casscf/response_terms.hpp"       // YCASSCF, mcD1nn, mcH1oo, mcR1nooo, mcR1oooo, mcG1no: first-order terms
#include "correlation/casscf/rotation_space.hpp"       // mcGvo, mcAvo, mcX1vo, mcXvo, movxoo: the orbital rotation vector
#include "correlation/casscf/string_response.hpp"      // string_ci_response: the string CI's first-order densities of an average
#include "correlation/casscf/state_spin.hpp"           // ci_spin_squared, spin_name, states_spin_line: <S^2> of a CI vector, the spin's name and the states' line
#include "correlation/casscf/symmetry_report.hpp"      // cas_broken_symmetry, state_broken_symmetry: orbitals or a density that broke the structure's symmetry, and the line that says so
#include "correlation/casscf/two_configuration.hpp"    // ETCSCFI, tcFnn, tcHoo, CI2x2, tcXoo: the two-configuration SCF

namespace qv {

// CASSCF over stored integrals (records: overlap, core Hamiltonian, integral
// block record, orbitals, orbital energies, density, energy-weighted density;
// nc inactive, no active orbitals with na + nb electrons, CI level K, m states
// with weights, target states sA, sB; iteration limit at least 1). With the
// gradient flag (a single state of weight 1) the integral record is
// replaced by the state's two-particle density (DJKmcI). second (or null):
// the ROHF orbitals (N x N, then N energies) an open-shell average also
// converges from, the lower average standing; with guess, the initial
// guess's orbitals a closed-shell average that started from the SCF
// orbitals also converges from.
void ECASSCF(const char* S, const char* H, const char* integrals, const char* Ca, const char* ea, const char* D,
             double Enuc, double conv, const char* W, double* energies, const double* weights, int N, int nc, int no,
             int na, int nb, int K, int m, int sA, int sB, int restricted, int explicit_ci, int gradient,
             int iterations, const char* second = nullptr, bool guess = false);

}  // namespace qv
