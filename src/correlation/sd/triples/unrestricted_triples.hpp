// The unrestricted perturbative triples energies over the sliced records.
#pragma once

namespace qv {

// The records of one pass of usd_E321 by shape: vvoo (aa, ab), vvvo (aa, ab,
// ba), vooo (aa, ab, ba) integrals, singles ta, tb, doubles amp (aa, ab, ba),
// orbital energies eoa, eob, eva, evb; as its outputs, the record that takes
// the derivative by each (null for the energies alone).
struct UsdTriplesRecords {
  const char *vvoo_aa, *vvoo_ab, *vvvo_aa, *vvvo_ab, *vvvo_ba, *vooo_aa, *vooo_ab, *vooo_ba;
  const char *ta, *tb, *amp_aa, *amp_ab, *amp_ba, *eoa, *eob, *eva, *evb;
};
// Collective. One call covers the triples whose first two occupied
// orbitals have the first spin ("alpha"): aaa and aab; the caller calls
// again with every alpha and beta name and size exchanged (bbb, bba).
// Names: vvvo (aa, ab, ba), vooo (aa, ab, ba) integrals, doubles (aa, ab,
// ba), orbital energies eoa, eob, eva, evb. On the master *E_aaa, *E_aab
// are set to the doubles triples energies (Eh). With output names (null
// for the energies alone) the derivatives of the energy by each input
// record are added to the record of its shape (same-spin doubles 4 times
// theirs before the caller's antisymmetrisation), by the orbital energies
// to doa, dob, dva, dvb.
void usd_E32(const char* vvvo_aa, const char* vvvo_ab, const char* vvvo_ba, const char* vooo_aa, const char* vooo_ab,
             const char* vooo_ba, const char* amp_aa, const char* amp_ab, const char* amp_ba, const char* eoa,
             const char* eob, const char* eva, const char* evb, const char* out_vvvo_aa, const char* out_vvvo_ab,
             const char* out_vvvo_ba, const char* out_vooo_aa, const char* out_vooo_ab, const char* out_vooo_ba,
             const char* out_amp_aa, const char* out_amp_ab, const char* out_amp_ba, const char* doa, const char* dob,
             const char* dva, const char* dvb, double* E_aaa, double* E_aab, int Noa, int Nob, int Nva, int Nvb);
// As usd_E32 with the singles part, from the vvoo integrals (aa, ab) and the
// singles ta, tb: *A1, *A2 the singles parts of aaa, aab, *A3, *A4 the
// doubles parts; the mixed vvoo output takes a quarter of its derivative.
void usd_E321(const UsdTriplesRecords& in, const UsdTriplesRecords& out, double* A1, double* A2, double* A3, double* A4,
              int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
