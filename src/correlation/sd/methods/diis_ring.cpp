// The doubles-only loops whose energy or residual is not that of the shared
// iteration (amplitude_iteration.hpp): CCD with an MP2 outer space (the
// plain energy <T|K>), CCD in an inner space of localised orbitals, and the
// multipliers of localised CCD.
//
// Tests: the decks tests/decks/correlation/ccdmp2_*, lccd_*.
#include "correlation/sd/methods/diis_ring.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "numlib/numerics/residual_stall.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The one-element coefficient list that makes the rsd_add calls below plain copies of one vector:
// weight 1 on the source, 0.0 on what the target slot held.
const double kOne[1] = {1.0};

}  // namespace

void sd_ring_step(const char* T1, const char* G1, const char* T1K, const char* G1K, const char* T2, const char* G2,
                  const char* T2K, const char* G2K, const char* eo, const char* ev, double* B, double* q, double* r,
                  int slots, int* s, int* L, int No, int Nv) {
  // Null T1 selects the doubles alone; q and the singles records are then untouched, so the
  // shorter overload passes null for them.
  const bool singles = T1 != nullptr;
  if (singles) {
    rsd_add_vo(T1K, T1, kOne, *s, 0, 1, 0.0, No, Nv);
    rsd_add_vo(G1K, G1, kOne, *s, 0, 1, 0.0, No, Nv);
  }
  // Stored before the Jacobi update, so that a slot pairs each T with the residual computed from
  // it.
  rsd_add_vvoo(T2K, T2, kOne, *s, 0, 1, 0.0, No, Nv, 0);
  rsd_add_vvoo(G2K, G2, kOne, *s, 0, 1, 0.0, No, Nv, 0);
  *L = *L + 1 < slots ? *L + 1 : slots;
  // The new pair already sits in slot *s and is counted in *L, so the overlaps include its own
  // norm.
  if (singles) rsd_dot_vo(G1K, G1K, q, 0, *s, *L, No, Nv);
  rsd_dot_vvoo(G2K, G2K, r, 0, *s, *L, No, Nv);
  // r arrives here holding overlaps and leaves sd_diis_step holding the coefficients that the sums
  // below use.
  if (master) {
    if (singles) add(r, q, *L, 1.0);
    sd_diis_step(B, r, *L, *s);
  }
  if (singles) {
    rsd_add_vo(T1, T1K, r, 0, 0, *L, 0.0, No, Nv);
    rsd_add_vo(G1, G1K, r, 0, 0, *L, 0.0, No, Nv);
  }
  // T and G take the same coefficients, so the update below divides the residual that belongs to
  // the extrapolated T.
  rsd_add_vvoo(T2, T2K, r, 0, 0, *L, 0.0, No, Nv, 0);
  rsd_add_vvoo(G2, G2K, r, 0, 0, *L, 0.0, No, Nv, 0);
  *s = *s + 1 == slots ? 0 : *s + 1;
  if (singles) rsd_evo(T1, G1, eo, ev, No, Nv, 1.0, -1.0, -1);
  rsd_evvoo(T2, G2, eo, ev, No, Nv, 1.0, -1.0, -1);
}

void sd_ring_step(const char* T, const char* G, const char* T2K, const char* G2K, const char* eo, const char* ev,
                  double* B, double* r, int slots, int* s, int* L, int No, int Nv) {
  sd_ring_step(nullptr, nullptr, nullptr, nullptr, T, G, T2K, G2K, eo, ev, B, nullptr, r, slots, s, L, No, Nv);
}

void sd_doubles_loop(const std::function<void()>& residual, const std::function<double()>& energy, const char* X,
                     const char* G, const char* T2K, const char* G2K, const char* eo, const char* ev, double thr,
                     int slots, int No, int Nv, int maxit, const double* Eref, double* E, const char* line,
                     const char* what) {
  // The packed DIIS matrix and the coefficient row, on the master.
  double* B = master ? arena_alloc<double>(int64_t{slots} * (slots + 1) / 2 + slots) : nullptr;
  // r is the tail of B's allocation: with 5 slots the triangle takes 15 doubles, r starts at B +
  // 15, and freeing B releases both.
  double* r = master ? B + int64_t{slots} * (slots + 1) / 2 : nullptr;
  bool converged = false;
  for (int it = 0, s = 0, L = 0; it < maxit; ++it) {
    // Runs first, so that the energy and both norms printed belong to the same X.
    residual();
    const double e = energy ? energy() : 0.0;
    double XX = 0.0, GG = 0.0;
    // Whether energy is set decides if this overlap is taken, so it must be the same on every
    // process.
    if (energy) rsd_dot_vvoo(X, X, &XX, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(G, G, &GG, 0, 0, 1, No, Nv);
    int32_t flag = 0;
    if (master) {
      const double g = std::sqrt(GG);
      // line is the caller's printf format and must match the branch: an int and three doubles
      // with an energy, an int and one double without. Eref and E are read just in the first case.
      if (energy) {
        *E = *Eref + e;
        std::printf(line, it, e, std::sqrt(XX), g);
      } else {
        std::printf(line, it, g);
      }
      std::fflush(stdout);
      flag = thr >= g ? 1 : 0;  // a NaN norm is not converged
    }
    // The master alone has judged convergence; sharing its flag makes all processes leave at the
    // same iteration.
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    // The last permitted iteration also leaves before the ring step, so X stays the vector whose
    // residual and energy were just printed.
    if (converged || it == maxit - 1) break;
    sd_ring_step(X, G, T2K, G2K, eo, ev, B, r, slots, &s, &L, No, Nv);
  }
  if (!converged) stop_at_limit(what, maxit, "iterations", "iterations", "ci");
  if (master) arena_free(B);
}

// B and r are not resized here: a caller that passes g.slots on to sd_ring_step needs room for
// kRingWide from the start, 24 * 25 / 2 = 300 doubles in B and 24 in r.
void sd_ring_widen(SdRing& g, const double* r, double norm, int* s, int L, int No, int Nv) {
  using namespace sd_rec;
  // 1: a weight past kRingStall; 2: |G| down by less than kRingSlow over
  // kRingWindow rings of iterations.
  int32_t widen = 0;
  if (master) g.norms.push_back(norm);
  // Until the ring is full r is not read, so the first call, with L = 0, needs no coefficients
  // yet.
  if (master && !g.wide && L == g.slots && g.slots < kRingWide) {
    for (int k = 0; k < L; ++k)
      if (std::abs(r[k]) > kRingStall) widen = 1;
    // With 5 slots the norm is compared over 2 * 5 = 10 iterations.
    const int64_t n = static_cast<int64_t>(g.norms.size()), back = int64_t{kRingWindow} * g.slots;
    if (widen == 0 && residual_stalls(g.norms.data(), n, back, kRingSlow)) widen = 2;
  }
  // The allocations, copies and changes to g below must happen on all processes or none, while the
  // test ran on the master.
  mpi_message(&widen, 1, kMsgInt32, 0, 'b');
  if (widen == 0) return;
  const bool singles = g.T1K != nullptr;
  if (singles) {
    rsd_alloc(kT1W, Nv, No, 0, 0, kRingWide);
    rsd_alloc(kG1W, Nv, No, 0, 0, kRingWide);
  }
  rsd_alloc(kT2W, Nv, Nv, No, No, kRingWide);
  rsd_alloc(kG2W, Nv, Nv, No, No, kRingWide);
  // Vector k keeps slot k, so the rows of B already formed still describe the same vectors.
  for (int k = 0; k < L; ++k) {
    if (singles) {
      rsd_add_vo(kT1W, g.T1K, kOne, k, k, 1, 0.0, No, Nv);
      rsd_add_vo(kG1W, g.G1K, kOne, k, k, 1, 0.0, No, Nv);
    }
    rsd_add_vvoo(kT2W, g.T2K, kOne, k, k, 1, 0.0, No, Nv, 0);
    rsd_add_vvoo(kG2W, g.G2K, kOne, k, k, 1, 0.0, No, Nv, 0);
  }
  if (singles) {
    // The narrow records are neither freed nor reused; they stay with the caller that allocated
    // them.
    g.T1K = kT1W;
    g.G1K = kG1W;
  }
  g.T2K = kT2W;
  g.G2K = kG2W;
  // Blocks a second widening and tells sd_ring_close that there are wide records to free.
  g.wide = true;
  *s = L;
  if (master) {
    if (widen == 1)
      std::printf(" DIIS weights past %.0lf: the ring widens from %d to %d slots\n", kRingStall, g.slots, kRingWide);
    else
      std::printf(" |G| down by less than %.1lf in %d iterations: the ring widens from %d to %d slots\n",
                  1.0 / kRingSlow, kRingWindow * g.slots, g.slots, kRingWide);
    std::fflush(stdout);
  }
  // Changed last, since the messages above print the old count. L is now below slots, so the next
  // steps fill the empty slots before any vector is overwritten.
  g.slots = kRingWide;
}

void sd_ring_close(const SdRing& g) {
  using namespace sd_rec;
  if (!g.wide) return;
  disk_free(kG2W);
  disk_free(kT2W);
  // After a widening T1K is non-null exactly where the singles records were made.
  if (g.T1K == nullptr) return;
  disk_free(kG1W);
  disk_free(kT1W);
}

void sd_alloc_singles_doubles_work(const SdWork& w, int No, int Nv, int slots) {
  using namespace sd_rec;
  rsd_alloc(w.G1, Nv, No, 0, 0, 1);
  // G2, A and B may be null and are skipped; the other names in w must be set.
  for (const char* x : {w.G2, w.A, w.B})
    if (x != nullptr) rsd_alloc(x, Nv, Nv, No, No, 1);
  rsd_alloc(w.Qoo, No, No, 0, 0, 1);
  rsd_alloc(w.Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(w.Qvo, Nv, No, 0, 0, 1);
  rsd_alloc(w.Qoooo, No, No, No, No, 1);
  rsd_alloc(w.Qvooo, Nv, No, No, No, 1);
  rsd_alloc(w.Qvvoo, Nv, Nv, No, No, 1);
  rsd_alloc(kT1K, Nv, No, 0, 0, slots);
  rsd_alloc(kG1K, Nv, No, 0, 0, slots);
  rsd_alloc(kT2K, Nv, Nv, No, No, slots);
  rsd_alloc(kG2K, Nv, Nv, No, No, slots);
}

void sd_free_singles_doubles_work(const SdWork& w) {
  using namespace sd_rec;
  // The allocation order read backwards, with the same null test: a record added there belongs at
  // the mirrored place here, and w must carry the same names.
  for (const char* x : {kG2K, kT2K, kG1K, kT1K, w.Qvvoo, w.Qvooo, w.Qoooo, w.Qvo, w.Qvv, w.Qoo, w.B, w.A, w.G2, w.G1})
    if (x != nullptr) disk_free(x);
}

}  // namespace qv
