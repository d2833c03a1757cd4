// The fitted builders of the local correlation potential
// (fitted_correlation_potential.hpp); the solver is the stored-integral one.
// Tests: tests/scf/ri/fitted_correlation_potential_test.cpp, deck
// tests/decks/scf/rihf_vc_ladder.in.
#include "scf/ri/fitted_correlation_potential.hpp"

#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/hartree_fock/correlation_potential.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fitted_exchange.hpp"

namespace qv {

void itVcHFri(const char* H, const char* index, const char* values, const char* metric, const char* VmnA,
              const char* VmnB, double enuc, double w, double threshold, const PotentialRecords& r, int na, int nb,
              int n, int restricted, int X, int L, int M) {
  const char* made[] = {r.itFa, r.itFb, r.itVa, r.itVb, r.itUa, r.itUb, r.itHa,
                        r.itHb, r.itDa, r.itDb, r.itXa, r.itXb, r.itYa, r.itYb};
  // Three cases follow: restricted with na = nb = 5 is closed, restricted with 5 and 4 is rohf,
  // and restricted = 0 is neither, even when na equals nb, so both spins are then built.
  const bool closed = restricted != 0 && na == nb;
  const bool rohf = restricted != 0 && na != nb;
  // Fitted J of each spin's density, as the stored builder gives it: J of
  // twice that density.
  const auto coulomb = [&](const char* Ja, const char* Pa, const char* Jb, const char* Pb) {
    timer("Coulomb Matrix", '-');
    riFJmnn(Ja, Pa, Pa, index, values, metric, nullptr);
    if (!closed) riFJmnn(Jb, Pb, Pb, index, values, metric, nullptr);
    timer("Coulomb Matrix", '+');
  };
  PotentialBuilders b;
  b.reference = [&] { coulomb(r.itUa, r.Da, r.itUb, r.Db); };
  b.current = [&] {
    coulomb(r.itVa, r.itDa, r.itVb, r.itDb);
    // With X = 0 no half transform is made, and release has to skip its frees on the same test.
    if (X == 0) return;
    timer("Transformation (m|nn) -> (m|no)", '-');
    // Rebuilt on each call because the orbitals in r.Ca change between steps; the exchange below
    // reads this record.
    riRmon(VmnA, index, values, r.Ca, 0, na, 1);
    if (restricted == 0) riRmon(VmnB, index, values, r.Cb, 0, nb, 1);
    timer("Transformation (m|nn) -> (m|no)", '+');
    timer("Exchange Matrix", '-');
    if (rohf) {
      // Both spins' exchange comes from VmnA with the two occupations na and nb, so VmnB exists
      // only for restricted = 0.
      riFKnn2_mon(r.itFa, r.itFb, VmnA, metric, na, nb, 0);
    } else {
      riFKnn_mon(r.itFa, VmnA, metric, na, 0);
      if (restricted == 0) riFKnn_mon(r.itFb, VmnB, metric, nb, 0);
    }
    timer("Exchange Matrix", '+');
  };
  b.response = [&] {
    coulomb(r.itVa, r.itXa, r.itVb, r.itXb);
    // The Coulomb step above runs on every process, so this return must stay after it.
    if (!master) return;
    const int64_t np = packed_size(n);
    double* zero = arena_alloc<double>(np + 1);
    clear(zero, np, 0.0);
    // Zeros stand for the absent exchange part; n = 3 gives 6 packed values, 48 bytes.
    disk_write(r.itYa, 0, zero, 8 * np);
    if (!closed) disk_write(r.itYb, 0, zero, 8 * np);
    arena_free(zero);
  };
  b.release = [&] {
    if (X == 0) return;
    // The store frees only its newest record, so VmnB, made after VmnA, goes first.
    if (restricted == 0) disk_free(VmnB);
    disk_free(VmnA);
  };
  // The builders capture this call's arguments and locals by reference, so they are valid only
  // until it returns.
  correlation_potential(H, r, made, 0, b, enuc, w, threshold, na, nb, n, restricted, X, L, M);
}

}  // namespace qv
