// The ionised-state product of the CCSD-transformed Hamiltonian on a vector
// of one-hole (X1_i, master) and two-hole-one-particle (X2_aij, voo, sliced
// over j) parts.
#pragma once
#include <vector>

namespace qv {

// The parts of the transformed Hamiltonian the product reads, in spin
// orbitals (occupied 2i + spin, virtual 2a + spin): the amplitudes, the
// antisymmetrised ooov, oovv, ovvo and ovvv integrals, the one- and
// two-body elements and the correlation energy dE of T. Whole on every
// process.
struct CcsdiHbar {
  int No, Nv;
  double dE;
  std::vector<double> t1, t2, tau, gooov, goovv, govvo, govvv, Fme, Fmi, Fae, Wmnij, Wmnie, Wmbej;
};

// Builds them from the records of r_HT_CCSDI below. Collective.
CcsdiHbar ccsdi_hbar(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                     const char* J, const char* Rv, const char* T1, const char* T2, int No, int Nv);

// (G1, G2) = the product of X1, X2 with the elements built once. Collective.
void r_HT_CCSDI(const CcsdiHbar& hb, const char* X1, const char* X2, const char* G1, const char* G2);

// (G1, G2) = P exp(-T) (H - E_ref) exp(T) X at the amplitudes T1 (vo) and
// T2 (vvoo, holding t_abij + t_ai t_bj as the CCSD iteration leaves it), P
// the projection on the one-hole and two-hole-one-particle space, less the
// term of the vo block of the transformed Hamiltonian (the singles residual,
// zero where T solves the CCSD equations). Integrals as r_HT_CISDI with the
// vvvo block Rv; G1 and G2 are overwritten. Every process forms the whole
// product in memory (ccsdi_hbar, then the product); collective.
void r_HT_CCSDI(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                const char* J, const char* Rv, const char* T1, const char* T2, const char* X1, const char* X2,
                const char* G1, const char* G2, int No, int Nv);

}  // namespace qv
