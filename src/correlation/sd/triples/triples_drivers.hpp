// The closed-shell perturbative triples energies over the sliced records.
#pragma once

namespace qv {

// Collective. Names: vvvo and vooo integrals, doubles amplitudes, eo, ev;
// the vvvo, vooo and doubles derivative outputs; "ci.do", "ci.dv". The
// master's *energy = sum over i > j and every k of the triple's doubles
// energy (E(4)3, Eh); do and dv are overwritten with dE/d(eo), dE/d(ev).
// The three sliced derivative outputs are not formed yet: pass null.
double rsd_E32(const char* vvvo, const char* vooo, const char* amplitudes, const char* eo, const char* ev,
               const char* out_vvvo, const char* out_vooo, const char* out_doubles, const char* do_, const char* dv,
               double* energy, int No, int Nv);
// As rsd_E32 with the singles part: *energy32 the doubles part (E(4)32),
// *energy31 the singles part (E(4)31); the sliced and singles derivative
// outputs are not formed yet: pass null.
double rsd_E321(const char* vvoo, const char* vvvo, const char* vooo, const char* singles, const char* amplitudes,
                const char* eo, const char* ev, const char* out_vvoo, const char* out_vvvo, const char* out_vooo,
                const char* out_singles, const char* out_doubles, const char* do_, const char* dv, double* energy32,
                double* energy31, int No, int Nv);

}  // namespace qv
