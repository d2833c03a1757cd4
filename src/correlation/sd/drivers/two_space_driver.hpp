// The driver of theory "CCD&MP2": CCD in the virtual orbitals spanned by a
// second, smaller basis, MP2 over all virtual orbitals of the working basis.
#pragma once

namespace qv {

// Collective. ints the AO integrals ("VNNNN", null when direct); sfp, spp the
// overlaps of the working basis with the second one ("proj_Sfp", N x N1) and
// of the second one ("proj_Spp", packed); fock "Fa"; cmo "Ca"; eref[0] the
// SCF energy; E[0] receives the total energy (master, Eh). N1 must exceed
// Nc + No (the caller checks). conv[1] the amplitude threshold. Then dens
// and wdens receive the relaxed AO density and energy-weighted density
// (packed; overlap "S", orben "ea"; the response equations to conv[0], at
// most 64 iterations). With gradient != 0 also wfp, wpp ("proj_Wfp" N x N1,
// "proj_Wpp" packed) <- the weights of the derivatives of sfp and spp, and
// ints <- the AO two-particle density. The other names (hcore, enuc,
// states) are taken for the caller's uniformity and not read.
void rsd2p_Energy(const char* ints, const char* hcore, const char* overlap, const char* sfp, const char* spp,
                  const char* fock, const char* dens, const char* wdens, const char* wfp, const char* wpp,
                  const char* cmo, const char* orben, const double* enuc, double* eref, double* E, const char* word,
                  int Nc, int No, int N, int N1, int nstates, int state, int gradient, int niter, int ndiis,
                  const double* conv);

}  // namespace qv
