// Record names of the CASSCF driver and its CI step. Doubles, made and freed
// by the master (the driver's own in creation order; freed in reverse).
#pragma once

namespace qv::rec::mc {

// Made and freed by GCASSCF around the string CI (no x no each): the alpha
// and beta one-particle densities the CI writes beside the total.
inline constexpr const char* kCiDa = "ci.Da";
inline constexpr const char* kCiDb = "ci.Db";
// Made and freed there by the check that an average holds the lowest roots:
// the densities (Y, Y(Y+1)/2), vectors (m NT) and energies (m) of the CI from
// its own start vectors.
inline constexpr const char* kCheckD = "ci.check.D";
inline constexpr const char* kCheckP = "ci.check.P";
inline constexpr const char* kCheckTCI = "ci.check.TCI";
inline constexpr const char* kCheckECI = "ci.check.ECI";
// Made and freed by ECASSCF for a string-CI average, written and read by the
// check before the last orbitals: the energies of the roots of its last
// check from the start vectors (n, check_roots), then the vectors of the
// roots of its last check (n NT), from which the next one restarts.
inline constexpr const char* kCheckCarry = "ci.check.carry";
// Made and freed by string_ci_response: two vectors (2 NT: the first-order
// vector and its state), one sigma vector (NT) and the alpha and beta
// densities its transition densities write beside the total (Y each).
inline constexpr const char* kRespV = "ci.resp.V";
inline constexpr const char* kRespS = "ci.resp.S";
inline constexpr const char* kRespDa = "ci.resp.Da";
inline constexpr const char* kRespDb = "ci.resp.Db";

// ECASSCF's records (M = N(N+1)/2, Y = no(no+1)/2, nx the rotation length).
inline constexpr const char* kDnnc = "mc.Dnnc";      // 2M: inactive density; final: two AO densities
inline constexpr const char* kDnno = "mc.Dnno";      // 2M: final-stage AO densities
inline constexpr const char* kFnnc = "mc.Fnnc";      // M: inactive Fock matrix
inline constexpr const char* kFnno = "mc.Fnno";      // M: Fock matrix of the target state's densities
inline constexpr const char* kF0nno = "mc.F0nno";    // M: active plus inactive Fock matrix
inline constexpr const char* kC1 = "mc.C1";          // N N: first-order orbitals
inline constexpr const char* kC0 = "mc.C0";          // N N: the start orbitals, for a second start
inline constexpr const char* kD1nn = "mc.D1nn";      // 2M: first-order AO densities
inline constexpr const char* kF1nn = "mc.F1nn";      // 2M: their two-electron Fock matrices
inline constexpr const char* kFnn1 = "mc.Fnn1";      // 2M: active Fock matrix of the CI-response density
inline constexpr const char* kRnnoo = "mc.Rnnoo";    // M Y: (mn|tu)
inline constexpr const char* kPnnoo = "mc.Pnnoo";    // M Y: back-transformed two-particle density
inline constexpr const char* kRnono = "mc.Rnono";    // Y N N: (mu|nt)
inline constexpr const char* kRnooo = "mc.Rnooo";    // no Y N: (mv|tu)
inline constexpr const char* kR1nooo = "mc.R1nooo";  // no Y N: first-order (mv|tu)
inline constexpr const char* kHoo = "mc.Hoo";        // Y: active one-electron matrix
inline constexpr const char* kRoooo = "mc.Roooo";    // Y(Y+1)/2: (tu|vw)
inline constexpr const char* kDoo = "mc.Doo";        // Y m: target-state one-particle density
inline constexpr const char* kPoooo = "mc.Poooo";    // Y(Y+1)/2 m: target-state two-particle density
inline constexpr const char* kH1oo = "mc.H1oo";      // Y: first-order Hoo
inline constexpr const char* kR1oooo = "mc.R1oooo";  // Y(Y+1)/2: first-order (tu|vw)
inline constexpr const char* kD0oo = "mc.D0oo";      // Y: averaged one-particle density
inline constexpr const char* kP0oooo = "mc.P0oooo";  // Y(Y+1)/2: averaged two-particle density
inline constexpr const char* kD1oo = "mc.D1oo";      // Y: CI-response one-particle density
inline constexpr const char* kP1oooo = "mc.P1oooo";  // Y(Y+1)/2: CI-response two-particle density
inline constexpr const char* kTCI = "mc.TCI";        // m NT: CI vectors
inline constexpr const char* kECI = "mc.ECI";        // m: state energies with the nuclear repulsion
inline constexpr const char* kGno = "mc.Gno";        // N (nc+no): G of the target state
inline constexpr const char* kG0no = "mc.G0no";      // N (nc+no): G of the averaged densities
inline constexpr const char* kG1no = "mc.G1no";      // N (nc+no): its first-order change
inline constexpr const char* kGvo = "mc.Gvo";        // nx: orbital gradient
inline constexpr const char* kXvo = "mc.Xvo";        // nx: orbital step
inline constexpr const char* kAvo = "mc.Avo";        // nx: preconditioner
inline constexpr const char* kXK = "mc.XK";          // nx (nxs+1): trial vectors
inline constexpr const char* kYK = "mc.YK";          // nx (nxs+1): Hessian times trial vectors
inline constexpr const char* kXY = "mc.XY";          // (nxs+1)^2: subspace matrix
inline constexpr const char* kXG = "mc.XG";          // nxs+1: subspace right side

}  // namespace qv::rec::mc

namespace qv::rec::mc {

// test_GvoCASSCF: the unit trial vectors and the Hessian columns (nx x nx each).
inline constexpr const char* kTestX = "testX";
inline constexpr const char* kTestY = "testY";

}  // namespace qv::rec::mc

namespace qv::rec::mc {

// The active space of "$mcscf", one int each: written by the input reader
// (control/input_groups.cpp), read by the Hartree-Fock energy driver before
// it calls ECASSCF.
inline constexpr const char* kMcscfNc = "MCSCF.Nc";        // frozen core orbitals
inline constexpr const char* kMcscfNd = "MCSCF.Nd";        // further inactive orbitals
inline constexpr const char* kMcscfNa = "MCSCF.Na";        // active alpha electrons
inline constexpr const char* kMcscfNb = "MCSCF.Nb";        // active beta electrons
inline constexpr const char* kMcscfNo = "MCSCF.No";        // active orbitals
inline constexpr const char* kMcscfNCI = "MCSCF.NCI";      // CI excitation level
inline constexpr const char* kMcscfProg = "MCSCF.prog";    // 1: the string CI to that level
inline constexpr const char* kMcscfDiag = "MCSCF.diag";    // 1: the explicit CI matrix
inline constexpr const char* kMcscfNiter = "MCSCF.Niter";  // iteration limit

}  // namespace qv::rec::mc
