// The closed-shell perturbative triples energies over the sliced records.
#pragma once

namespace qv {

// Collective. Names: vvvo and vooo integrals, doubles amplitudes, eo, ev;
// the vvvo, vooo and doubles derivative outputs; "ci.do", "ci.dv". The
// master's *energy = sum over i > j and every k of the triple's doubles
// energy (E(4)3, Eh); do and dv are overwritten with dE/d(eo), dE/d(ev).
// The three sliced derivative outputs (or null, all three, for the energy
// alone) are overwritten: dE/dR and dE/dS exactly, the amplitude derivative
// g as (2 g + g~)/3 (g~: the virtual pair exchanged).
double rsd_E32(const char* vvvo, const char* vooo, const char* amplitudes, const char* eo, const char* ev,
               const char* out_vvvo, const char* out_vooo, const char* out_doubles, const char* do_, const char* dv,
               double* energy, int No, int Nv);
// As rsd_E32 with the singles part: *energy32 the doubles part (E(4)32),
// *energy31 the singles part (E(4)31); the derivatives are those of the sum,
// the vvoo output exact, the singles output half of dE/dt (all five
// outputs, or none).
double rsd_E321(const char* vvoo, const char* vvvo, const char* vooo, const char* singles, const char* amplitudes,
                const char* eo, const char* ev, const char* out_vvoo, const char* out_vvvo, const char* out_vooo,
                const char* out_singles, const char* out_doubles, const char* do_, const char* dv, double* energy32,
                double* energy31, int No, int Nv);

}  // namespace qv
