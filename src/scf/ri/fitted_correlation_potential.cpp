// The fitted builders of the local correlation potential
// (fitted_correlation_potential.hpp); the solver is the stored-integral one.
// Tests: tests/scf/ri/fitted_correlation_potential_test.cpp, deck
// tests/decks/scf/rihf_vc_ladder.in.
#include "scf/ri/fitted_correlation_potential.hpp"

#include <cstdint>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/hartree_fock/correlation_potential.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fitted_exchange.hpp"

namespace qv {

void itVcHFri(const char* H, const char* index, const char* values, const char* metric, const char* VmnA,
              const char* VmnB, double enuc, double w, double threshold, const char* Da, const char* Db,
              const char* Ca, const char* Cb, const char* ea, const char* eb, const char* itFa, const char* itFb,
              const char* itVa, const char* itVb, const char* itUa, const char* itUb, const char* itDa,
              const char* itDb, const char* itHa, const char* itHb, const char* itXa, const char* itXb,
              const char* itYa, const char* itYb, const char* itC0a, const char* itC0b, const char* itG,
              const char* itX, const char* itY, int na, int nb, int n, int restricted, int X, int L, int M) {
  const PotentialRecords r{Da,   Db,   Ca,   Cb,   ea,   eb,   itDa, itDb,  itFa,  itFb, itVa, itVb, itUa,
                           itUb, itHa, itHb, itXa, itXb, itYa, itYb, itC0a, itC0b, itG,  itX,  itY};
  const char* made[] = {itFa, itFb, itVa, itVb, itUa, itUb, itHa, itHb, itDa, itDb, itXa, itXb, itYa, itYb};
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
  b.reference = [&] { coulomb(itUa, Da, itUb, Db); };
  b.current = [&] {
    coulomb(itVa, itDa, itVb, itDb);
    if (X == 0) return;
    timer("Transformation (m|nn) -> (m|no)", '-');
    riRmon(VmnA, index, values, Ca, 0, na, 1);
    if (restricted == 0) riRmon(VmnB, index, values, Cb, 0, nb, 1);
    timer("Transformation (m|nn) -> (m|no)", '+');
    timer("Exchange Matrix", '-');
    if (rohf) {
      riFKnn2_mon(itFa, itFb, VmnA, metric, na, nb, 0);
    } else {
      riFKnn_mon(itFa, VmnA, metric, na, 0);
      if (restricted == 0) riFKnn_mon(itFb, VmnB, metric, nb, 0);
    }
    timer("Exchange Matrix", '+');
  };
  b.response = [&] {
    coulomb(itVa, itXa, itVb, itXb);
    if (!master) return;
    const int64_t np = packed_size(n);
    double* zero = arena_alloc<double>(np + 1);
    clear(zero, np, 0.0);
    disk_write(itYa, 0, zero, 8 * np);
    if (!closed) disk_write(itYb, 0, zero, 8 * np);
    arena_free(zero);
  };
  b.release = [&] {
    if (X == 0) return;
    if (restricted == 0) disk_free(VmnB);
    disk_free(VmnA);
  };
  correlation_potential(H, r, made, 0, b, enuc, w, threshold, na, nb, n, restricted, X, L, M);
}

}  // namespace qv
