// Local MP2 by conjugate gradients: X = -G / D, made A-conjugate to the
// previous direction (X += w Z, w = -<X|A Z> / <Z|A Z>), the step
// w = -<X|G> / <X|A X>, T += w X, G += w A X, every vector kept inside the
// pair domains. The residual G = K + A T is the gradient of the Hylleraas
// functional 2<T|K> + <T|A T>, whose value at each step is <T|K> + <T|G>.
// In canonical orbitals A is the denominator and the first step exact.
// r_E_LMP2_n5 runs the same iteration over the whole doubles space (every
// pair's domain all virtuals, work Nv^2 No^2 (Nv + No) per step) and ends
// with the pair energies instead of the densities.
//
// Tests: the decks tests/decks/correlation/lmp2_* (domains over every
// orbital give the canonical MP2 energy); tests/correlation/sd/
// local_mp2_test.cpp (the full-space amplitudes and pair energies against
// the exact solution in the orbitals that make the Fock blocks diagonal).
#include "correlation/sd/methods/local_mp2.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr const char* kG = "Gvvoo_tmp";  // residual
constexpr const char* kX = "Xvvoo_tmp";  // search direction
constexpr const char* kY = "Yvvoo_tmp";  // A times the direction
constexpr const char* kZ = "Zvvoo_tmp";  // the previous direction
constexpr int kFullIterations = 32;      // the full-space solve's limit
const double kOne[1] = {1.0};

// Zeroes, in every owned slice j and block k, the elements whose a or b lies
// outside the domain of the pair (k, j); pairs holds the mask on every process.
void keep_domains(const char* X, const std::vector<int32_t>& pairs, int No, int Nv) {
  const int64_t block = int64_t{Nv} * Nv, S = block * No;
  double* x = arena_alloc<double>(S + 1);
  std::vector<char> in(static_cast<size_t>(Nv));
  for (int64_t j = 0; j < No; ++j) {
    if (!rsd_owns(j)) continue;
    const int64_t at = 8 * rsd_slice_slot(j) * S;
    disk_read(X, at, x, 8 * S);
    for (int64_t k = 0; k < No; ++k) {
      const int64_t pair = j * No + k;
      const int32_t n = pairs[static_cast<size_t>(pair)];
      const int32_t* list = pairs.data() + int64_t{No} * No + pair * Nv;
      for (int a = 0; a < Nv; ++a) in[static_cast<size_t>(a)] = 0;
      for (int32_t m = 0; m < n; ++m) in[static_cast<size_t>(list[m])] = 1;
      double* xb = x + k * block;
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a)
          if (in[static_cast<size_t>(a)] == 0 || in[static_cast<size_t>(b)] == 0) xb[a + int64_t{Nv} * b] = 0.0;
    }
    disk_write(X, at, x, 8 * S);
  }
  arena_free(x);
}

// Y = A X = P[2 Fvv X - 2 X Foo], inside the domains (pairs given).
void apply_fock(const char* Y, const char* X, const char* Foo, const char* Fvv, const std::vector<int32_t>* pairs,
                int No, int Nv) {
  rsd_add_vvoo(Y, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv, 0);
  rsd_XcbijYca(Y, X, Fvv, No, Nv, 1, 2.0, 1.0);
  rsd_XabkjYki(Y, X, Foo, No, Nv, 1, -2.0, 1.0);
  rsd_Xbaji(Y, No, Nv, 0);
  if (pairs != nullptr) keep_domains(Y, *pairs, No, Nv);
}

}  // namespace

namespace {

// The work records of one solve: residual, direction, A times it, the
// previous direction.
struct Work {
  const char *G, *X, *Y, *Z;
};
constexpr Work kLocalWork{kG, kX, kY, kZ};
constexpr Work kFullWork{sd_rec::kGvvooTmp, sd_rec::kXvvooTmp, sd_rec::kYvvooTmp, sd_rec::kZvvooTmp};

// The iteration of both entry points; pairs null: the full doubles space.
// Eref, E null: no energy written. Returns whether it converged.
bool solve(const Work& v, const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* K,
           const char* T, double thr, const std::vector<int32_t>* pairs, const double* Eref, double* E, int No,
           int Nv, int maxit) {
  const double zero[1] = {0.0};
  rsd_add_vvoo(v.G, K, kOne, 0, 0, 1, 0.0, No, Nv, 0);
  if (pairs != nullptr) keep_domains(v.G, *pairs, No, Nv);
  rsd_add_vvoo(T, K, zero, 0, 0, 1, 0.0, No, Nv, 0);
  double pAp = 0.0;
  bool converged = false;
  for (int it = 0; it < maxit; ++it) {
    rsd_evvoo(v.X, v.G, eo, ev, No, Nv, 0.0, -1.0, -1);
    if (it > 0) {
      double q = 0.0, w = 0.0;
      rsd_dot_vvoo(v.X, v.Y, &q, 0, 0, 1, No, Nv);
      if (master) w = -q / pAp;
      rsd_add_vvoo(v.X, v.Z, &w, 0, 0, 1, 1.0, No, Nv, 0);
    }
    apply_fock(v.Y, v.X, Foo, Fvv, pairs, No, Nv);
    double pr = 0.0, w = 0.0;
    rsd_dot_vvoo(v.X, v.Y, &pAp, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(v.X, v.G, &pr, 0, 0, 1, No, Nv);
    // A zero curvature along X means a zero direction: T is already exact.
    int32_t flat = 0;
    if (master) {
      flat = pAp == 0.0 ? 1 : 0;
      w = flat != 0 ? 0.0 : -pr / pAp;
    }
    mpi_message(&flat, 1, kMsgInt32, 0, 'b');
    rsd_add_vvoo(T, v.X, &w, 0, 0, 1, 1.0, No, Nv, 0);
    rsd_add_vvoo(v.G, v.Y, &w, 0, 0, 1, 1.0, No, Nv, 0);
    double TK = 0.0, TG = 0.0, GG = 0.0;
    rsd_dot_vvoo(T, K, &TK, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(T, v.G, &TG, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(v.G, v.G, &GG, 0, 0, 1, No, Nv);
    int32_t flag = 0;
    if (master) {
      const double e = TK + TG, g = std::sqrt(GG);
      if (E != nullptr) *E = *Eref + e;
      std::printf(" It=%2d: E=%16.12lf g=%7.1e\n", it, e, g);
      flag = thr >= g || flat != 0 ? 1 : 0;  // a NaN norm is not converged
      if (flag != 0) std::printf(" converged.\n");
      std::fflush(stdout);
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged) break;
    rsd_add_vvoo(v.Z, v.X, kOne, 0, 0, 1, 0.0, No, Nv, 0);
  }
  if (!converged) stop_at_limit("local MP2", maxit, "iterations", "iterations", "ci");
  return converged;
}

}  // namespace

void r_E_LMP2(const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* K, const char* T,
              double thr, const char* Doo, const char* Dvv, const char* Ktilde, const char* mask, const double* Eref,
              double* E, int No, int Nv, int maxit) {
  const int64_t nmask = int64_t{No} * No * (1 + Nv);
  std::vector<int32_t> pairs(static_cast<size_t>(nmask));
  if (master) disk_read(mask, 0, pairs.data(), 4 * nmask);
  mpi_message(pairs.data(), nmask, kMsgInt32, 0, 'b');
  const Work& v = kLocalWork;
  for (const char* x : {v.G, v.X, v.Y, v.Z}) rsd_alloc(x, Nv, Nv, No, No, 1);
  solve(v, Foo, Fvv, eo, ev, K, T, thr, &pairs, Eref, E, No, Nv, maxit);
  const double two[1] = {2.0};
  rsd_add_vvoo(Ktilde, T, two, 0, 0, 1, 0.0, No, Nv, 1);
  rsd_XabikYabjk(T, T, Doo, No, Nv, -2.0, 0.0);
  rsd_XacijYbcij(T, T, Dvv, No, Nv, 2.0, 0.0);
  rsd_Xji(Doo, No);
  rsd_Xji(Dvv, Nv);
  for (const char* x : {v.Z, v.Y, v.X, v.G}) disk_free(x);
}

void r_E_LMP2_n5(const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* K, const char* T,
                 double thr, const char* Eoo, double* /*E: not written*/, int No, int Nv) {
  const Work& v = kFullWork;
  for (const char* x : {v.G, v.X, v.Y, v.Z}) rsd_alloc(x, Nv, Nv, No, No, 1);
  rsd_Xaaii(K, "Rvo", No, Nv);
  solve(v, Foo, Fvv, eo, ev, K, T, thr, nullptr, nullptr, nullptr, No, Nv, kFullIterations);
  rsd_Eoo(K, T, Eoo, No, Nv);
  for (const char* x : {v.Z, v.Y, v.X, v.G}) disk_free(x);
}

}  // namespace qv
