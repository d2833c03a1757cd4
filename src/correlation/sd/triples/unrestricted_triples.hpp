// The unrestricted perturbative triples energies over the sliced records.
#pragma once

namespace qv {

// Collective. One call covers the triples whose first two occupied
// orbitals have the first spin ("alpha"): aaa and aab; the caller calls
// again with every alpha and beta name and size exchanged (bbb, bba).
// Names: vvvo (aa, ab, ba), vooo (aa, ab, ba) integrals, doubles (aa, ab,
// ba), orbital energies eoa, eob, eva, evb. On the master *E_aaa, *E_aab
// are set to the doubles triples energies (Eh). Energies only: the
// derivatives with respect to the records are not formed.
void usd_E32(const char* vvvo_aa, const char* vvvo_ab, const char* vvvo_ba, const char* vooo_aa, const char* vooo_ab,
             const char* vooo_ba, const char* amp_aa, const char* amp_ab, const char* amp_ba, const char* eoa,
             const char* eob, const char* eva, const char* evb, double* E_aaa, double* E_aab, int Noa, int Nob, int Nva,
             int Nvb);
// As usd_E32 with the singles part, from the vvoo integrals (aa, ab) and the
// singles ta, tb: *A1, *A2 the singles parts of aaa, aab, *A3, *A4 the
// doubles parts.
void usd_E321(const char* vvoo_aa, const char* vvoo_ab, const char* vvvo_aa, const char* vvvo_ab, const char* vvvo_ba,
              const char* vooo_aa, const char* vooo_ab, const char* vooo_ba, const char* ta, const char* tb,
              const char* amp_aa, const char* amp_ab, const char* amp_ba, const char* eoa, const char* eob,
              const char* eva, const char* evb, double* A1, double* A2, double* A3, double* A4, int Noa, int Nob,
              int Nva, int Nvb);

}  // namespace qv
