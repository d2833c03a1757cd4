// The configuration-list CI driver of the theory words GCI, GCI1, GCI2,
// GCI_DISK, CCI1 and CCI2 after the active-space SCF.
#pragma once
#include <cstdint>

namespace qv {

// Refuses, on every process with one line, a space that cannot run: negative
// counts, electrons that do not fit the f space, more roots than the
// reference space holds, a configuration count beyond 31 bits.
void gci_space_check(int Nc, int No, int Nf, int Na, int Nb, int N, int nroots, int level);
// The same for the spin-orbital lists of theory GSCI.
void gsci_space_check(int Nc, int No, int Nf, int Na, int Nb, int N, int nroots);

// CI over the configuration lists of (No, Nf, Na, Nb, Nv = N - Nc - No - Nf)
// to level 1, 2 or 4 (7, 26 or 36 classes) with the orbitals of record C, the
// core Hamiltonian H and the stored integrals V; mode 0 the in-core solver,
// 1 the stored matrix, -1 the contracted iteration. Prints the classes, E0,
// the iterations and the dominant configurations; the master's energies
// (nroots doubles, E0 included) receive the roots. weights and niter are
// not used. Collective.
void EGCI(const char* H, const char* V, const char* C, const double* enuc, const double* weights, int Nc, double conv,
          int No, int Nf, int Na, int Nb, int N, int nroots, int niter, int mode, int level, double* energies);

}  // namespace qv

namespace qv {

// Spin-orbital integrals over 2m spin orbitals (2p + s) from the packed
// active ones: records Hname, Rname from Hm, Rm. Master.
void gsci_Hs(const char* Hname, const char* Rname, const char* Hm, const char* Rm, int m);
// The spin-orbital configuration-list CI of theory GSCI (level 2, nine
// classes): roots, their contracted fits and both vector sets printed; the
// master's energies (nroots doubles) receive the roots. Collective.
void EGSCI(const char* H, const char* V, const char* C, const double* enuc, const double* weights, int Nc, double conv,
           int No, int Nf, int Na, int Nb, int N, int nroots, int niter, double* energies);

}  // namespace qv
