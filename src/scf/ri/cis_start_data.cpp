// Start data of density-fitted CIS. The records are created and freed in
// stack order; the run says in one line what was built.
// Tests: the decks tests/decks/ricis_*.in.
#include "scf/ri/cis_start_data.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "correlation/kernels/cis_start_vectors.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/mo_transforms.hpp"

namespace qv {

// Sizes and builds the start data of a CIS run, then releases it. The excitation count fixes the
// record lengths and bounds the number of states; the transforms then go from half-transformed to
// occupied-pair integrals, one spin at a time. With N = 10, nc = 1, oa = 4, ob = 3 the count is
// 5·4 + 6·3 = 38 unrestricted.
long long cis_excitations(int nc, int oa, int ob, int N, int restricted) {
  const long long va = N - nc - oa, vb = N - nc - ob;
  return va * oa + (restricted != 0 ? 0 : vb * ob);
}

void EriCIS(const char* index, const char* values, const char* /*metric*/, const char* /*PMM*/, const char* Ca,
            const char* Cb, double /*convergence*/, const char* ea, const char* eb, const char* E0, const char* X,
            const char* Y, const char* half_a, const char* half_b, const char* oo_a, const char* oo_b,
            double* /*energy*/, int nc, int oa, int ob, int N, int /*M*/, int restricted, int K, int iterations) {
  // The restricted branch counts and transforms the alpha orbitals only, so it needs equal
  // occupations.
  if (restricted != 0 && oa != ob) stopf(" RICIS needs a closed-shell or unrestricted reference (restrict=0)\n");
  const int64_t v = cis_excitations(nc, oa, ob, N, restricted);
  if (K > v) stopf(" RICIS: %d states asked for, but there are only %lld single excitations\n", K, (long long)v);
  // At most K vectors per iteration plus the K start vectors, capped at v: K = 3 with 5 iterations
  // gives 18, while 20 iterations would give 63 and is cut to 38.
  const int64_t B = std::min<int64_t>(v, int64_t{K} * (int64_t{iterations} + 1));
  if (master) {
    disk_alloc(E0, 8 * std::max<int64_t>(v, 1));
    disk_alloc(X, 8 * std::max<int64_t>(B * v, 1));
    disk_alloc(Y, 8 * std::max<int64_t>(B * v, 1));
  }
  E0CIS(E0, ea, eb, nc, oa, ob, N, restricted);
  T0CI(X, E0, int(v), K);
  riRmon(half_a, index, values, Ca, nc, oa, 1);
  if (restricted != 0) {
    // Reads half_a, which must therefore exist until this returns.
    riRmvo(oo_a, half_a, Ca, nc, oa, oa);
    disk_free(oo_a);
    disk_free(half_a);
  } else {
    riRmon(half_b, index, values, Cb, nc, ob, 1);
    riRmvo(oo_a, half_a, Ca, nc, oa, oa);
    riRmvo(oo_b, half_b, Cb, nc, ob, ob);
    disk_free(oo_b);
    disk_free(oo_a);
    disk_free(half_b);
    disk_free(half_a);
  }
  // Only the master allocated these three, so only it frees them, last created first.
  if (master) {
    disk_free(Y);
    disk_free(X);
    disk_free(E0);
    std::printf(" RICIS: only the start data were built (%lld single excitations, %d start vector%s, the (m|ji)"
                " integrals); no excitation energies\n",
                static_cast<long long>(v), K, K == 1 ? "" : "s");
    std::fflush(stdout);
  }
}

}  // namespace qv
