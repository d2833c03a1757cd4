// Closed-shell local MP2 with density fitting over localised orbitals
// (theory RILMP2): the active occupied and the virtual orbitals localised,
// each occupied orbital's virtual domain the local virtuals whose
// pair-energy estimate K_ia^2 / (f_aa - f_ii) reaches ecut, the pair
// integrals over the unions of two domains, and the amplitudes by
// preconditioned steepest descent on the Hylleraas functional. Collective;
// the correlation energy (hartree) on the master.
#pragma once
#include <functional>

namespace qv {

struct LocalMp2 {
  const char *Fa, *Sxyz, *Ca, *index, *values, *metric;
  double ecut, conv, thr;
  double* ec;  // the correlation energy (master)
  int nc, no, n, iterations;
};

// The amplitude iteration on the pair records of records.hpp (K given; T,
// G, X, Y made here): from T = 0, G = K, X = precondition(G) into X, Y =
// hessian_product(X) into Y, the exact line step, E = <T|K> + <T|G> into
// ec (master) and printed; converged when conv^2 > |<X|G>|. Returns 1
// when converged (a line says when not).
int local_amplitudes(const std::function<void()>& precondition, const std::function<void()>& hessian_product,
                     double conv, int iterations, double* ec);
// Returns 1 when the amplitude iteration converged.
int ri_ELMP2r(const LocalMp2& m);

}  // namespace qv
