// The unrestricted MP3, CID, CCD, CISD and CCSD energies. First-order
// amplitudes t1 = -F/d, t2 = -K/D per block; the iteration is that of the
// closed-shell methods over up to five blocks, each block product weighted
// as the spin-orbital sum counts it: singles 1, same-spin doubles 1/4 (the
// records hold every a, b, i, j of an antisymmetric block), opposite-spin
// doubles 1. Ec = (TF + TK + TG) / (1 + TT): the Rayleigh quotient of
// 1 + T for CI, and for CC, whose residual carries Ec T, the projected
// energy at convergence. MP3 takes one residual of the CID terms on the
// first-order doubles: G = K + D t + L t = L t, so E(3) = <t|G>. The
// fourth-order singles of CCD are the singles residual of its doubles.
//
// Tests: the decks tests/decks/correlation/usd_* (triplet CH2 against psi4
// and the closed shell with "restrict=0" against the restricted words).
#include "correlation/sd/methods/unrestricted_methods.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "correlation/sd/ao/unrestricted_ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/spin_records.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using sd_rec::spin_name;

constexpr char kLine[] = " it.%3d: E = %14.10lf, T = %10.8lf, G = %12.10lf\n";
// Depth of the DIIS ring for each block. RingNames has ten entries and set_rings an offset of 5
// because there are up to five blocks, so changing this depth leaves those numbers alone.
constexpr int kSlots = 5;
// Unit weight for axpy: with a factor of 0 on the target the call becomes a plain copy, which is
// how vectors enter a ring slot and how the source X enters G.
const double kOne[1] = {1.0};

// One block of the iterated vector: amplitudes, residual, their rings, the
// source (F or K) and the orbital energies of its indices.
struct Block {
  // Record names, not data; the block does not own them. TK and GK stay null until set_rings fills
  // them in.
  const char *T, *G, *TK, *GK, *src;
  const char *eoI, *eoJ, *evA, *evB;
  int NoI, NoJ, NvA, NvB;
  bool singles;
  double w;  // of the block's plain products
};

// <X|Y> of one block without its weight w; callers multiply by w themselves. The fixed vector is
// slice ky of Y, and out[k] belongs to slice kx + k of X. The result is meant for the master,
// which is why only the master halves the singles value.
void dot(const Block& b, const char* X, const char* Y, double* out, int kx, int ky, int K) {
  if (b.singles) {
    rsd_dot_vo(X, Y, out, kx, ky, K, b.NoI, b.NvA);
    if (master)
      for (int k = 0; k < K; ++k) out[k] *= 0.5;  // rsd_dot_vo sums both spins
  } else {
    usd_dot_vvoo(X, Y, out, kx, ky, K, b.NoI, b.NoJ, b.NvA, b.NvB);
  }
}

// Y(kY) = e Y(kY) + the sum of w[k] X(kX + k) over K slices. The iteration uses it in three ways:
// e = 0 with one slice copies, e = 0 with L slices forms the DIIS combination, and e = 1 adds to
// what is there.
void axpy(const Block& b, const char* Y, const char* X, const double* w, int kY, int kX, int K, double e) {
  if (b.singles)
    rsd_add_vo(Y, X, w, kY, kX, K, e, b.NoI, b.NvA);
  else
    usd_add_vvoo(Y, X, w, kY, kX, K, e, b.NoI, b.NoJ, b.NvA, b.NvB);
}

// The weighted sum over the blocks of <X|Y> (X, Y picked per block), on the master.
double total(const std::vector<Block>& bs, const char* Block::*X, const char* Block::*Y) {
  // Every process has to come through here, since dot is called outside any master test. The
  // member pointers let one routine serve <T|G>, <G|G> and <T|src>.
  double s = 0.0;
  for (const Block& b : bs) {
    double x = 0.0;
    dot(b, b.*X, b.*Y, &x, 0, 0, 1);
    s += b.w * x;
  }
  return s;
}

// TT1 and TT2 are squared norms, so a caller printing amplitudes takes the root. The fields are
// filled on the master and stay 0 elsewhere.
struct Result {
  double Ec = 0, TT1 = 0, TT2 = 0;
};

// The blocks in the order a, b, aa, bb, ab (singles only with F); the
// rings are named when the iteration starts.
std::vector<Block> blocks(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, bool singles) {
  // Other code relies on this order: five blocks mean singles are present, the last block is ab,
  // and without singles indices 0, 1, 2 are aa, bb, ab. The weight 0.25 undoes multiple storage:
  // an amplitude of 0.1 sits in a same-spin record four times up to sign, giving 0.04 in the plain
  // product and 0.01 after weighting.
  std::vector<Block> bs;
  if (singles) {
    bs.push_back({r.T1a, r.G1a, nullptr, nullptr, r.Fva, r.eoa, r.eoa, r.eva, r.eva, Noa, Noa, Nva, Nva, true, 1.0});
    bs.push_back({r.T1b, r.G1b, nullptr, nullptr, r.Fvb, r.eob, r.eob, r.evb, r.evb, Nob, Nob, Nvb, Nvb, true, 1.0});
  }
  bs.push_back({r.Taa, r.Gaa, nullptr, nullptr, r.Kaa, r.eoa, r.eoa, r.eva, r.eva, Noa, Noa, Nva, Nva, false, 0.25});
  bs.push_back({r.Tbb, r.Gbb, nullptr, nullptr, r.Kbb, r.eob, r.eob, r.evb, r.evb, Nob, Nob, Nvb, Nvb, false, 0.25});
  bs.push_back({r.Tab, r.Gab, nullptr, nullptr, r.Kab, r.eoa, r.eob, r.eva, r.evb, Noa, Nob, Nva, Nvb, false, 1.0});
  return bs;
}

// The DIIS rings, 5 stacked vectors per block.
struct RingNames {
  sd_rec::SdName n[10] = {spin_name(sd_rec::kT1, "a"),  spin_name(sd_rec::kT1, "b"),  spin_name(sd_rec::kT2, "aa"),
                          spin_name(sd_rec::kT2, "bb"), spin_name(sd_rec::kT2, "ab"), spin_name(sd_rec::kG1, "a"),
                          spin_name(sd_rec::kG1, "b"),  spin_name(sd_rec::kG2, "aa"), spin_name(sd_rec::kG2, "bb"),
                          spin_name(sd_rec::kG2, "ab")};
};
// Built on first use and kept for the whole run, so the name pointers that set_rings puts into the
// blocks stay valid.
const RingNames& ring_names() {
  static const RingNames names;
  return names;
}

void set_rings(std::vector<Block>& bs) {
  const RingNames& n = ring_names();
  const bool singles = bs.size() == 5;
  for (size_t k = 0; k < bs.size(); ++k) {
    // Without singles the first block is aa, whose names start at index 2: k = 0 gives T ring 2
    // and G ring 7, both aa. With singles k = 0 gives 0 and 5, both a.
    const size_t x = singles ? k : k + 2;
    bs[k].TK = n.n[x];
    bs[k].GK = n.n[x + 5];
  }
}

// The factor 0.0 discards whatever the amplitude records held, so every iteration starts from
// first order and never from earlier amplitudes. diis_update makes the same calls with 1.0 to add
// the step instead.
void first_order(const std::vector<Block>& bs) {
  for (const Block& b : bs) {
    if (b.singles)
      rsd_evo(b.T, b.src, b.eoI, b.evA, b.NoI, b.NvA, 0.0, -1.0, -1);
    else
      usd_evvoo(b.T, b.src, b.eoI, b.eoJ, b.evA, b.evB, 0.0, -1.0, b.NoI, b.NoJ, b.NvA, b.NvB, -1);
  }
}

// The block energies <T|src> (weighted), printed with the labels, and their sum.
void second_order_lines(const std::vector<Block>& bs, const char* const* labels, const char* format) {
  // Room for five blocks, the most blocks() makes. labels needs one entry more than there are
  // blocks, the last one for the sum, and format must take a string and then a double.
  double e[5] = {}, sum = 0.0;
  for (size_t k = 0; k < bs.size(); ++k) {
    dot(bs[k], bs[k].T, bs[k].src, e + k, 0, 0, 1);
    e[k] *= bs[k].w;
  }
  // The products above run on every process; only the printing is left to the master, so this
  // return must not move ahead of them.
  if (!master) return;
  for (size_t k = 0; k < bs.size(); ++k) {
    std::printf(format, labels[k], e[k]);
    sum += e[k];
  }
  std::printf(format, labels[bs.size()], sum);
  std::fflush(stdout);
}

// One DIIS step over the blocks' rings (slot s, L of them filled) and the
// Jacobi update T -= G / D of every block.
void diis_update(const std::vector<Block>& bs, double* B, int& s, int& L) {
  // s is the slot to write and L the number filled; both carry over between calls. The first call
  // takes s = 0 and leaves s = 1, L = 1; the fifth fills slot 4 and wraps s to 0; the sixth
  // overwrites slot 0 with L still 5.
  double c[kSlots] = {}, q[kSlots] = {};
  // T and its residual must go into the ring before anything else, because both records are
  // overwritten by the combination further down.
  for (const Block& b : bs) axpy(b, b.TK, b.T, kOne, s, 0, 1, 0.0);
  for (const Block& b : bs) axpy(b, b.GK, b.G, kOne, s, 0, 1, 0.0);
  // Raised before the overlaps are taken, so that the new slot is part of its own row and of the
  // combination.
  L = L + 1 < kSlots ? L + 1 : kSlots;
  // Row s of the DIIS matrix: the opposite-spin overlaps first, then the rest.
  for (size_t k = bs.size(); k-- > 0;) {
    // q[j] is the overlap of stored residual j with the new one for this block alone. c gathers
    // the weighted sum over the blocks; the last block is visited first and resets it, so nothing
    // is left from an earlier pass.
    dot(bs[k], bs[k].GK, bs[k].GK, q, 0, s, L);
    if (master)
      for (int j = 0; j < L; ++j) c[j] = (k + 1 == bs.size() ? 0.0 : c[j]) + bs[k].w * q[j];
  }
  // c goes in as the new row of overlaps and comes out as the combination coefficients, which the
  // next two loops use as weights. Only row s has changed since the previous step, so the rest of
  // B is reused.
  if (master) sd_diis_step(B, c, L, s);
  // T and G are combined with the same coefficients, so that G remains the matching residual
  // estimate for the Jacobi step below.
  for (const Block& b : bs) axpy(b, b.T, b.TK, c, 0, 0, L, 0.0);
  for (const Block& b : bs) axpy(b, b.G, b.GK, c, 0, 0, L, 0.0);
  s = s + 1 == kSlots ? 0 : s + 1;
  // The factor 1.0 keeps the combined T and the step subtracts the combined G over the orbital
  // energy differences. Blocks are coupled only through the shared coefficients and the next
  // residual.
  for (const Block& b : bs) {
    if (b.singles)
      rsd_evo(b.T, b.G, b.eoI, b.evA, b.NoI, b.NvA, 1.0, -1.0, -1);
    else
      usd_evvoo(b.T, b.G, b.eoI, b.eoJ, b.evA, b.evB, 1.0, -1.0, b.NoI, b.NoJ, b.NvA, b.NvB, -1);
  }
}

// A singles ring has the shape Nv x No with the last two dimensions 0, a doubles ring Nv x Nv x No
// x No; each holds kSlots vectors one after another.
void alloc_rings(const std::vector<Block>& bs) {
  for (const Block& b : bs)
    rsd_alloc(b.TK, b.NvA, b.singles ? b.NoI : b.NvB, b.singles ? 0 : b.NoI, b.singles ? 0 : b.NoJ, kSlots);
  for (const Block& b : bs)
    rsd_alloc(b.GK, b.NvA, b.singles ? b.NoI : b.NvB, b.singles ? 0 : b.NoI, b.singles ? 0 : b.NoJ, kSlots);
}

// bs is a copy, so the ring names set here do not reach the caller's blocks. The amplitude records
// must already hold a starting vector, and residual must write G from the current T without help
// from outside.
Result iterate(std::vector<Block> bs, const std::function<void()>& residual, const double* Eref, double* E, int maxit,
               double thr, const char* method) {
  set_rings(bs);
  alloc_rings(bs);
  // The symmetric DIIS matrix as a packed triangle: 5 slots need 5 * 6 / 2 = 15 numbers. It must
  // live across iterations, as diis_update renews one row at a time.
  double B[kSlots * (kSlots + 1) / 2] = {};
  Result res;
  bool converged = false;
  int s = 0, L = 0;
  for (int it = 0;; ++it) {
    double TT1 = 0.0, TT2 = 0.0, TS = 0.0;
    for (const Block& b : bs) {
      double x = 0.0, y = 0.0;
      dot(b, b.T, b.T, &x, 0, 0, 1);
      dot(b, b.T, b.src, &y, 0, 0, 1);
      (b.singles ? TT1 : TT2) += b.w * x;
      TS += b.w * y;
    }
    // G must be formed from the same T that gave TT and TS above; an update in between would mix
    // two vectors in one energy.
    residual();
    const double TG = total(bs, &Block::T, &Block::G);
    double w = 0.0;
    if (master) {
      // The source enters twice, once in TS and once inside G, as the quotient needs. For CC take
      // TS = -0.30 and TT = 0.10: at convergence G = Ec T gives TG = -0.03, and -0.33 / 1.10 =
      // -0.30, which is TS alone.
      res.Ec = (TS + TG) / (1.0 + TT1 + TT2);
      res.TT1 = TT1;
      res.TT2 = TT2;
      w = -res.Ec;
    }
    // Takes Ec T out of G, leaving the vector that vanishes at the solution. It has to follow TG,
    // which needs the energy term still in, and precede GG, which measures convergence. w is
    // computed on the master; the other processes pass 0.
    for (const Block& b : bs) axpy(b, b.G, b.T, &w, 0, 0, 1, 1.0);
    const double GG = total(bs, &Block::G, &Block::G);
    int32_t flag = 0;
    if (master) {
      *E = res.Ec + *Eref;
      const double g = std::sqrt(GG);
      std::printf(kLine, it, res.Ec, std::sqrt(TT1 + TT2), g);
      std::fflush(stdout);
      flag = thr >= g ? 1 : 0;  // a NaN norm is not converged
    }
    // Only the master knows the norm. Every process must leave the loop in the same pass, since
    // the calls in diis_update are made by all of them, so the decision is sent round before it is
    // used.
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    // Leaving before the update means T, G, Ec and the printed line belong together on return.
    // With maxit = 1 the residual is formed once and T stays at first order; a smaller maxit also
    // gives one pass.
    if (converged || it >= maxit - 1) break;
    diis_update(bs, B, s, L);
  }
  if (!converged) stop_at_limit(method, maxit, "iterations", "iterations", "ci");
  // The rings go in the reverse of the order alloc_rings made them: all G rings, then all T rings.
  for (auto b = bs.rbegin(); b != bs.rend(); ++b) disk_free(b->GK);
  for (auto b = bs.rbegin(); b != bs.rend(); ++b) disk_free(b->TK);
  return res;
}

// The ladder through the AO basis after a residual formed without it.
void ao_ladder(const UsdRecords& r, const UsdLadder* ao, int Noa, int Nob, int Nva, int Nvb) {
  // A null ao means the residual was asked to include the ladder itself. The callers derive the
  // flag they pass to the residual from this same test, so the ladder is counted exactly once; the
  // two tests must stay in step.
  if (ao == nullptr) return;
  u_H22nn(ao->ints, ao->Ca, ao->Cb, ao->Taa, ao->Tbb, ao->Tab, ao->Gaa, ao->Gbb, ao->Gab, r.Taa, r.Tbb, r.Tab, r.Gaa,
          r.Gbb, r.Gab, ao->N, ao->Nc, Noa, Nob, Nva, Nvb);
}

// The multiplier equations X + Z A = 0 at fixed amplitudes: the blocks of
// bs hold Z in place of T and the source X in place of F or K; the left-hand
// residual adds Z (A + Ec) to G = X, so the energy term comes off after it.
// Start Z = -X / D.
void iterate_multipliers(std::vector<Block> bs, const std::function<void()>& residual, double Ec, int maxit, double thr,
                         const char* method) {
  // Unlike iterate, this fills the starting vector itself, and it prints no energy because Ec is
  // fixed by the amplitudes. The amplitude records are only read by the routines shown here; the
  // iterated vector is in the Z records.
  set_rings(bs);
  alloc_rings(bs);
  first_order(bs);
  double B[kSlots * (kSlots + 1) / 2] = {};
  bool converged = false;
  int s = 0, L = 0;
  for (int it = 0;; ++it) {
    // G is reset to X in every pass because the residual adds to it. Without the copy the previous
    // pass's G would be counted again.
    for (const Block& b : bs) axpy(b, b.G, b.src, kOne, 0, 0, 1, 0.0);
    residual();
    const double w = -Ec;
    // Ec is the same in all iterations, so this only cancels the Ec Z that the residual brought in
    // and leaves X + Z A.
    for (const Block& b : bs) axpy(b, b.G, b.T, &w, 0, 0, 1, 1.0);
    const double GG = total(bs, &Block::G, &Block::G);
    int32_t flag = 0;
    if (master) {
      const double g = std::sqrt(GG);
      std::printf(" it.%3d: G = %12.10lf\n", it, g);
      std::fflush(stdout);
      // Written as thr >= g so that a NaN norm compares false and the loop does not take it for
      // converged.
      flag = thr >= g ? 1 : 0;
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged || it >= maxit - 1) break;
    diis_update(bs, B, s, L);
  }
  if (!converged) stop_at_limit(method, maxit, "iterations", "iterations", "ci");
  for (auto b = bs.rbegin(); b != bs.rend(); ++b) disk_free(b->GK);
  for (auto b = bs.rbegin(); b != bs.rend(); ++b) disk_free(b->TK);
}

// The amplitude blocks turned into multiplier blocks over the sources X
// (singles a, b first when there are five).
std::vector<Block> multiplier_blocks(const UsdRecords& r, const std::vector<Block>& amplitudes, const char* const* X) {
  // Sizes, orbital energies, weights and the G records are taken over from the amplitude blocks;
  // only T and src change. X must have one entry per block in the order of blocks().
  std::vector<Block> bs = amplitudes;
  const char* Z[5] = {r.Z1a, r.Z1b, r.Zaa, r.Zbb, r.Zab};
  // With three blocks the singles names are skipped: k = 0 then picks Zaa.
  const size_t first = bs.size() == 5 ? 0 : 2;
  for (size_t k = 0; k < bs.size(); ++k) {
    bs[k].T = Z[first + k];
    bs[k].src = X[k];
  }
  return bs;
}

// The AO ladder of the multipliers, on the amplitudes' AO work records.
void ao_ladder_multipliers(const UsdRecords& r, const UsdLadder* ao, int Noa, int Nob, int Nva, int Nvb) {
  // Uses the same switch and AO work records as ao_ladder, but reads Z in place of T and adds to
  // the same G records, so it must run after the residual.
  if (ao == nullptr) return;
  u_H22nn(ao->ints, ao->Ca, ao->Cb, ao->Taa, ao->Tbb, ao->Tab, ao->Gaa, ao->Gbb, ao->Gab, r.Zaa, r.Zbb, r.Zab, r.Gaa,
          r.Gbb, r.Gab, ao->N, ao->Nc, Noa, Nob, Nva, Nvb);
}

void header(const char* method, int Noa, int Nob, int Nva, int Nvb) {
  if (!master) return;
  std::printf("\n\n %s:\n No=%2d,%2d, Nv=%3d,%3d\n", method, Noa, Nob, Nva, Nvb);
  std::fflush(stdout);
}

void alloc_doubles_residual(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb) {
  rsd_alloc(r.Gaa, Nva, Nva, Noa, Noa, 1);
  rsd_alloc(r.Gbb, Nvb, Nvb, Nob, Nob, 1);
  rsd_alloc(r.Gab, Nva, Nvb, Noa, Nob, 1);
}

// The CCD intermediates: Q4 oooo, Q2 vovo, Qo, Qv (the last four whole).
std::vector<const char*> alloc_ccd_intermediates(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb) {
  // The returned list repeats the order of the allocations, which free_reverse depends on; a
  // record added here but not to the list would stay allocated.
  rsd_alloc(r.Q4aa, Noa, Noa, Noa, Noa, 1);
  rsd_alloc(r.Q4bb, Nob, Nob, Nob, Nob, 1);
  rsd_alloc(r.Q4ab, Noa, Nob, Noa, Nob, 1);
  rsd_alloc(r.Q2aaaa, Nva, Nva, Noa, Noa, 1);
  rsd_alloc(r.Q2bbbb, Nvb, Nvb, Nob, Nob, 1);
  rsd_alloc(r.Q2aabb, Nva, Nvb, Noa, Nob, 1);
  rsd_alloc(r.Q2bbaa, Nvb, Nva, Nob, Noa, 1);
  // The letters do not follow the dimensions one by one: abab has two alpha virtuals and two beta
  // occupied orbitals, baba the reverse, while aabb and bbaa mix the spins within each pair.
  rsd_alloc(r.Q2abab, Nva, Nva, Nob, Nob, 1);
  rsd_alloc(r.Q2baba, Nvb, Nvb, Noa, Noa, 1);
  rsd_alloc(r.Qoa, Noa, Noa, 0, 0, 1);
  rsd_alloc(r.Qob, Nob, Nob, 0, 0, 1);
  rsd_alloc(r.Qva, Nva, Nva, 0, 0, 1);
  rsd_alloc(r.Qvb, Nvb, Nvb, 0, 0, 1);
  return {r.Q4aa,   r.Q4bb,   r.Q4ab, r.Q2aaaa, r.Q2bbbb, r.Q2aabb, r.Q2bbaa,
          r.Q2abab, r.Q2baba, r.Qoa,  r.Qob,    r.Qva,    r.Qvb};
}

// The CCSD work records (A, with U for the multiplier equations, the CCD
// intermediates, Q3, Q1 and the residuals), in the order they are freed back.
std::vector<const char*> alloc_ccsd_work(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, bool with_U) {
  rsd_alloc(r.Aaa, Nva, Nva, Noa, Noa, 1);
  rsd_alloc(r.Abb, Nvb, Nvb, Nob, Nob, 1);
  rsd_alloc(r.Aab, Nva, Nvb, Noa, Nob, 1);
  rsd_alloc(r.Aba, Nvb, Nva, Nob, Noa, 1);
  std::vector<const char*> made = {r.Aaa, r.Abb, r.Aab, r.Aba};
  // Pushed at the point of allocation, so the list stays in allocation order with or without U.
  if (with_U) {
    rsd_alloc(r.Uaa, Nva, Nva, Noa, Noa, 1);
    rsd_alloc(r.Ubb, Nvb, Nvb, Nob, Nob, 1);
    rsd_alloc(r.Uab, Nva, Nvb, Noa, Nob, 1);
    for (const char* x : {r.Uaa, r.Ubb, r.Uab}) made.push_back(x);
  }
  for (const char* x : alloc_ccd_intermediates(r, Noa, Nob, Nva, Nvb)) made.push_back(x);
  rsd_alloc(r.Q3aa, Nva, Noa, Noa, Noa, 1);
  rsd_alloc(r.Q3bb, Nvb, Nob, Nob, Nob, 1);
  rsd_alloc(r.Q3ab, Nva, Nob, Noa, Nob, 1);
  rsd_alloc(r.Q3ba, Nvb, Noa, Nob, Noa, 1);
  rsd_alloc(r.Q1a, Nva, Noa, 0, 0, 1);
  rsd_alloc(r.Q1b, Nvb, Nob, 0, 0, 1);
  rsd_alloc(r.G1a, Nva, Noa, 0, 0, 1);
  rsd_alloc(r.G1b, Nvb, Nob, 0, 0, 1);
  alloc_doubles_residual(r, Noa, Nob, Nva, Nvb);
  // These eleven names follow the order of the allocations just above, including the three made by
  // alloc_doubles_residual.
  for (const char* x : {r.Q3aa, r.Q3bb, r.Q3ab, r.Q3ba, r.Q1a, r.Q1b, r.G1a, r.G1b, r.Gaa, r.Gbb, r.Gab})
    made.push_back(x);
  return made;
}

// Takes names in allocation order and frees the last one first.
void free_reverse(const std::vector<const char*>& names) {
  for (auto x = names.rbegin(); x != names.rend(); ++x) disk_free(*x);
}

// One label per block in the order of blocks(), then one for the sum.
constexpr const char* kDoublesLabels[] = {"aa", "bb", "ab", ""};
constexpr const char* kSinglesLabels[] = {"a", "b", "aa", "bb", "ab", ""};

}  // namespace

// The returned struct holds bare pointers into a table built once and kept for the whole run, so
// it can be copied freely and called for repeatedly.
UsdRecords usd_records() {
  struct Names {
    sd_rec::SdName n[71];
  };
  static const Names names = [] {
    Names x;
    struct Row {
      const char* record;
      sd_rec::Spin spin;
    };
    // The position in this table is the meaning: entry k initialises member k of UsdRecords. For
    // example entry 4 is the aa block of Roooo, and entry 70, the last, the ab block of Uvvoo. A
    // new record needs its row and its member at the same place.
    const Row list[] = {
        {sd_rec::kEo, "a"},       {sd_rec::kEo, "b"},       {sd_rec::kEv, "a"},       {sd_rec::kEv, "b"},
        {sd_rec::kRoooo, "aa"},   {sd_rec::kRoooo, "bb"},   {sd_rec::kRoooo, "ab"},   {sd_rec::kRvvoo, "aa"},
        {sd_rec::kRvvoo, "bb"},   {sd_rec::kRvvoo, "ab"},   {sd_rec::kRvvoo, "ba"},   {sd_rec::kRvovo, "aa"},
        {sd_rec::kRvovo, "bb"},   {sd_rec::kRvovo, "ba"},   {sd_rec::kRvovo, "ab"},   {sd_rec::kRvvvv, "aa"},
        {sd_rec::kRvvvv, "bb"},   {sd_rec::kRvvvv, "ab"},   {sd_rec::kTvvoo, "aa"},   {sd_rec::kTvvoo, "bb"},
        {sd_rec::kTvvoo, "ab"},   {sd_rec::kTvvoo, "ba"},   {sd_rec::kZvvoo, "aa"},   {sd_rec::kZvvoo, "bb"},
        {sd_rec::kZvvoo, "ab"},   {sd_rec::kZvvoo, "ba"},   {sd_rec::kGvvoo, "aa"},   {sd_rec::kGvvoo, "bb"},
        {sd_rec::kGvvoo, "ab"},   {sd_rec::kQoooo, "aa"},   {sd_rec::kQoooo, "bb"},   {sd_rec::kQoooo, "ab"},
        {sd_rec::kQvovo, "aaaa"}, {sd_rec::kQvovo, "bbbb"}, {sd_rec::kQvovo, "aabb"}, {sd_rec::kQvovo, "bbaa"},
        {sd_rec::kQvovo, "abab"}, {sd_rec::kQvovo, "baba"}, {sd_rec::kQoo, "a"},      {sd_rec::kQoo, "b"},
        {sd_rec::kQvv, "a"},      {sd_rec::kQvv, "b"},      {sd_rec::kFvo, "a"},      {sd_rec::kFvo, "b"},
        {sd_rec::kRvooo, "aa"},   {sd_rec::kRvooo, "bb"},   {sd_rec::kRvooo, "ab"},   {sd_rec::kRvooo, "ba"},
        {sd_rec::kRvvvo, "aa"},   {sd_rec::kRvvvo, "bb"},   {sd_rec::kRvvvo, "ab"},   {sd_rec::kRvvvo, "ba"},
        {sd_rec::kTvo, "a"},      {sd_rec::kTvo, "b"},      {sd_rec::kGvo, "a"},      {sd_rec::kGvo, "b"},
        {sd_rec::kAvvoo, "aa"},   {sd_rec::kAvvoo, "bb"},   {sd_rec::kAvvoo, "ab"},   {sd_rec::kAvvoo, "ba"},
        {sd_rec::kQvooo, "aa"},   {sd_rec::kQvooo, "bb"},   {sd_rec::kQvooo, "ab"},   {sd_rec::kQvooo, "ba"},
        {sd_rec::kQvo, "a"},      {sd_rec::kQvo, "b"},      {sd_rec::kZvo, "a"},      {sd_rec::kZvo, "b"},
        {sd_rec::kUvvoo, "aa"},   {sd_rec::kUvvoo, "bb"},   {sd_rec::kUvvoo, "ab"}};
    // Catches a missing or extra row, but not two rows exchanged, which would compile and silently
    // swap records.
    static_assert(sizeof list / sizeof list[0] == 71);
    for (int k = 0; k < 71; ++k) x.n[k] = spin_name(list[k].record, list[k].spin);
    return x;
  }();
  const sd_rec::SdName* n = names.n;
  return UsdRecords{n[0],  n[1],  n[2],  n[3],  n[4],  n[5],  n[6],  n[7],  n[8],  n[9],  n[10], n[11], n[12], n[13],
                    n[14], n[15], n[16], n[17], n[18], n[19], n[20], n[21], n[22], n[23], n[24], n[25], n[26], n[27],
                    n[28], n[29], n[30], n[31], n[32], n[33], n[34], n[35], n[36], n[37], n[38], n[39], n[40], n[41],
                    n[42], n[43], n[44], n[45], n[46], n[47], n[48], n[49], n[50], n[51], n[52], n[53], n[54], n[55],
                    n[56], n[57], n[58], n[59], n[60], n[61], n[62], n[63], n[64], n[65], n[66], n[67], n[68], n[69],
                    n[70]};
}

// The MP3 density: with the second-order doubles Z = -G/D the vvoo block
// (T + Z) / 2 (in the records' weights), then Z + T/2 with T for the
// one-particle blocks and T with T for the oooo, vovo, vvoo and vvvv ones.
// P: Dooa, Doob, Dvva, Dvvb; oooo aa, bb, ab; vvoo aa, bb, ab; vovo aa, bb,
// ba, ab; vvvv aa, bb, ab.
void mp3_density(const UsdRecords& r, const std::vector<Block>& bs, const char* const* P, int Noa, int Nob, int Nva,
                 int Nvb) {
  // Expects G to hold the residual of the first-order doubles and T those doubles. G, the Z blocks
  // and Tba are overwritten. Only aa and bb pass through usd_Xbaji, since the two electrons of ab
  // differ in spin.
  usd_Xbaji(r.Gaa, Noa, Nva);
  usd_Xbaji(r.Gbb, Nob, Nvb);
  const char* const Z[3] = {r.Zaa, r.Zbb, r.Zab};
  const double half = 0.5;
  for (int k = 0; k < 3; ++k) {
    const Block& b = bs[k];
    usd_evvoo(Z[k], b.G, b.eoI, b.eoJ, b.evA, b.evB, 0.0, -1.0, b.NoI, b.NoJ, b.NvA, b.NvB, -1);
  }
  // Tab with its spins exchanged, needed by the vovo products below that take Tba.
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  for (int k = 0; k < 3; ++k) {
    const Block& b = bs[k];
    // Order matters: P must receive T/2 and Z/2 before Z itself becomes Z + T/2. The other way
    // round P would hold 3T/4 + Z/2.
    usd_add_vvoo(P[7 + k], b.T, &half, 0, 0, 1, 0.0, b.NoI, b.NoJ, b.NvA, b.NvB);
    usd_add_vvoo(P[7 + k], Z[k], &half, 0, 0, 1, 1.0, b.NoI, b.NoJ, b.NvA, b.NvB);
    usd_add_vvoo(Z[k], b.T, &half, 0, 0, 1, 1.0, b.NoI, b.NoJ, b.NvA, b.NvB);
  }
  // For each of the four blocks the first product has factor 0.0 and clears the record, the second
  // has 1.0 and adds the mixed-spin part. The mixed products weigh twice the same-spin ones, whose
  // sums over all index pairs count each pair twice.
  usd_XabikYabjk(r.Zaa, r.Taa, P[0], Noa, Noa, Nva, -1.0, 0.0, Nva);
  usd_XabikYabjk(r.Zab, r.Tab, P[0], Noa, Nob, Nva, -2.0, 1.0, Nvb);
  usd_XabikYabjk(r.Zbb, r.Tbb, P[1], Nob, Nob, Nvb, -1.0, 0.0, Nvb);
  usd_XabkiYabkj(r.Zab, r.Tab, P[1], Noa, Nob, Nva, -2.0, 1.0, Nvb);
  // The virtual blocks take the same products with the opposite sign, so for each spin what leaves
  // the occupied orbitals appears in the virtual ones and the traces cancel.
  usd_XacijYbcij(r.Zaa, r.Taa, P[2], Noa, Noa, Nva, 1.0, 0.0, Nva, 1);
  usd_XacijYbcij(r.Zab, r.Tab, P[2], Noa, Nob, Nva, 2.0, 1.0, Nvb, 1);
  usd_XacijYbcij(r.Zbb, r.Tbb, P[3], Nob, Nob, Nvb, 1.0, 0.0, Nvb, 1);
  // The beta virtual is the second index of the ab records, so Nvb and Nva change places and the
  // last argument becomes -1.
  usd_XacijYbcij(r.Zab, r.Tab, P[3], Noa, Nob, Nvb, 2.0, 1.0, Nva, -1);
  // A product of Z with T is not symmetric in its two outer indices, so each block passes through
  // rsd_Xji once both its spin parts are in.
  rsd_Xji(P[0], Noa);
  rsd_Xji(P[1], Nob);
  rsd_Xji(P[2], Nva);
  rsd_Xji(P[3], Nvb);
  usd_XabklYabij(P[4], r.Taa, r.Taa, Noa, Noa, Nva, 0.125, 0.0, Nva);
  usd_XabklYabij(P[5], r.Tbb, r.Tbb, Nob, Nob, Nvb, 0.125, 0.0, Nvb);
  usd_XabklYabij(P[6], r.Tab, r.Tab, Noa, Nob, Nva, 0.25, 0.0, Nvb);
  usd_XacikYcbkj(P[10], r.Taa, r.Taa, Noa, Noa, Noa, -1.0, 0.0, Nva, Nva, Nva, 1, 1, -1);
  usd_XacikYcbkj(P[10], r.Tab, r.Tba, Noa, Noa, Nob, -1.0, 1.0, Nva, Nva, Nvb, 1, 1, -1);
  usd_XacikYcbkj(P[11], r.Tbb, r.Tbb, Nob, Nob, Nob, -1.0, 0.0, Nvb, Nvb, Nvb, 1, 1, -1);
  usd_XcakiYcbkj(P[11], r.Tab, r.Tab, Nob, Nob, Noa, -1.0, 1.0, Nvb, Nvb, Nva, 1, 1, -1);
  // P[13] is the ab block, with alpha virtuals and beta occupied orbitals, and P[12] the ba block;
  // each has a single contribution, so both clear their record.
  usd_XcakiYcbkj(P[13], r.Tab, r.Tab, Nob, Nob, Noa, -1.0, 0.0, Nva, Nva, Nvb, -1, -1, 1);
  usd_XacikYcbkj(P[12], r.Tab, r.Tba, Noa, Noa, Nob, -1.0, 0.0, Nvb, Nvb, Nva, -1, -1, 1);
  // Both calls add (factor 1.0) to the (T + Z) / 2 already in the mixed vvoo block, so they must
  // come after the loop that wrote it.
  usd_XacikYcbkj(P[9], r.Tab, r.Tbb, Noa, Nob, Nob, 0.5, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYcbkj(P[9], r.Taa, r.Tab, Noa, Nob, Noa, 0.5, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XabijYcdij(P[14], r.Taa, r.Taa, Noa, Noa, Nva, 0.125, 0.0, Nva);
  usd_XabijYcdij(P[15], r.Tbb, r.Tbb, Nob, Nob, Nvb, 0.125, 0.0, Nvb);
  usd_XabijYcdij(P[16], r.Tab, r.Tab, Noa, Nob, Nva, 0.25, 0.0, Nvb);
}

void u_E_MP3(const UsdRecords& r, const double* Eref, double* E, int Noa, int Nob, int Nva, int Nvb,
             const char* const* P) {
  header("MP3", Noa, Nob, Nva, Nvb);
  alloc_doubles_residual(r, Noa, Nob, Nva, Nvb);
  const std::vector<Block> bs = blocks(r, Noa, Nob, Nva, Nvb, false);
  first_order(bs);
  second_order_lines(bs, kDoublesLabels, " E(2)%-2s = %15.10lf\n");
  const double e2 = total(bs, &Block::T, &Block::src);
  double e3 = 0.0;
  // The flag is fixed at 1: this method has no AO ladder, so the residual has to contain it.
  u_HT_cid(r, Noa, Nob, Nva, Nvb, 1);
  double e[3] = {};
  for (int k = 0; k < 3; ++k) {
    dot(bs[k], bs[k].T, bs[k].G, e + k, 0, 0, 1);
    e[k] *= bs[k].w;
  }
  if (master) {
    e3 = e[0] + e[1] + e[2];
    std::printf(" E(3)aa = %15.10lf\n E(3)bb = %15.10lf\n E(3)ab = %15.10lf\n E(3)   = %15.10lf\n", e[0], e[1], e[2],
                e3);
    *E = *Eref + e2 + e3;
    std::printf(" E(c)   = %15.10lf\n E      = %15.10lf\n", e2 + e3, *E);
    std::fflush(stdout);
  }
  // Must follow the energy and precede the freeing of G, because the density reads G and then
  // changes it.
  if (P != nullptr) mp3_density(r, bs, P, Noa, Nob, Nva, Nvb);
  free_reverse({r.Gaa, r.Gbb, r.Gab});
}

void u_E_cid(const UsdRecords& r, const UsdLadder* ao, const double* Eref, double* E, int Noa, int Nob, int Nva,
             int Nvb, int maxit, double thr) {
  header("CID", Noa, Nob, Nva, Nvb);
  alloc_doubles_residual(r, Noa, Nob, Nva, Nvb);
  const std::vector<Block> bs = blocks(r, Noa, Nob, Nva, Nvb, false);
  first_order(bs);
  second_order_lines(bs, kDoublesLabels, "     E(2)%-2s= %14.10lf\n");
  iterate(
      bs,
      [&] {
        // The flag leaves the ladder out when ao is given, and ao_ladder then adds it to the
        // finished G.
        u_HT_cid(r, Noa, Nob, Nva, Nvb, ao == nullptr ? 1 : 0);
        ao_ladder(r, ao, Noa, Nob, Nva, Nvb);
      },
      Eref, E, maxit, thr, "CID");
  free_reverse({r.Gaa, r.Gbb, r.Gab});
}

void u_E_CCD(const UsdRecords& r, const UsdLadder* ao, const double* Eref, double* E, int Noa, int Nob, int Nva,
             int Nvb, int maxit, double thr) {
  header("CCD", Noa, Nob, Nva, Nvb);
  std::vector<const char*> made = alloc_ccd_intermediates(r, Noa, Nob, Nva, Nvb);
  alloc_doubles_residual(r, Noa, Nob, Nva, Nvb);
  for (const char* x : {r.Gaa, r.Gbb, r.Gab}) made.push_back(x);
  const std::vector<Block> bs = blocks(r, Noa, Nob, Nva, Nvb, false);
  first_order(bs);
  second_order_lines(bs, kDoublesLabels, " E(2)%-2s    = %14.10lf\n");
  iterate(
      bs,
      [&] {
        u_HT_ccd(r, Noa, Nob, Nva, Nvb, ao == nullptr ? 1 : 0);
        ao_ladder(r, ao, Noa, Nob, Nva, Nvb);
      },
      Eref, E, maxit, thr, "CCD");
  free_reverse(made);
}

void u_E_cisd(const UsdRecords& r, const double* Eref, double* E, int Noa, int Nob, int Nva, int Nvb, int maxit,
              double thr) {
  header("CISD", Noa, Nob, Nva, Nvb);
  rsd_alloc(r.G1a, Nva, Noa, 0, 0, 1);
  rsd_alloc(r.G1b, Nvb, Nob, 0, 0, 1);
  alloc_doubles_residual(r, Noa, Nob, Nva, Nvb);
  const std::vector<Block> bs = blocks(r, Noa, Nob, Nva, Nvb, true);
  first_order(bs);
  second_order_lines(bs, kSinglesLabels, "     E(2)%-2s= %14.10lf\n");
  iterate(
      bs, [&] { u_HT_cisd(r, Noa, Nob, Nva, Nvb); }, Eref, E, maxit, thr, "CISD");
  free_reverse({r.G1a, r.G1b, r.Gaa, r.Gbb, r.Gab});
}

void u_E_CCSD(const UsdRecords& r, const UsdLadder* ao, const double* Eref, double* E, int Noa, int Nob, int Nva,
              int Nvb, int maxit, double thr) {
  header("CCSD", Noa, Nob, Nva, Nvb);
  timer("CCSD Energy", '0');
  timer("CCSD Energy", '-');
  const std::vector<const char*> made = alloc_ccsd_work(r, Noa, Nob, Nva, Nvb, false);
  const std::vector<Block> bs = blocks(r, Noa, Nob, Nva, Nvb, true);
  first_order(bs);
  second_order_lines(bs, kSinglesLabels, "    E(2)%-2s = %14.10lf\n");
  const Result res = iterate(
      bs,
      [&] {
        u_HT_ccsd(r, Noa, Nob, Nva, Nvb, ao == nullptr ? 1 : 0);
        ao_ladder(r, ao, Noa, Nob, Nva, Nvb);
      },
      Eref, E, maxit, thr, "CCSD");
  // Taken with the amplitudes of the last iteration, as iterate stops before updating them. Their
  // sum equals the projected energy, which meets the quotient Ec only at convergence, so with a
  // loose thr the lines need not add up to E(c) exactly.
  double e[5] = {};
  for (size_t k = 0; k < bs.size(); ++k) {
    dot(bs[k], bs[k].T, bs[k].src, e + k, 0, 0, 1);
    e[k] *= bs[k].w;
  }
  if (master) {
    std::printf(" E(CCSD) = %17.10lf\n", *E);
    std::printf(" E(c)   = %13.10lf\n", res.Ec);
    std::printf(" E(c)a  = %13.10lf\n E(c)b  = %13.10lf\n", e[0], e[1]);
    std::printf(" E(c)aa = %13.10lf\n E(c)bb = %13.10lf\n E(c)ab = %13.10lf\n", e[2], e[3], e[4]);
    std::printf(" T1 = %12.10lf, T2 = %12.10lf\n", std::sqrt(res.TT1), std::sqrt(res.TT2));
    std::fflush(stdout);
  }
  free_reverse(made);
  timer("CCSD Energy", '+');
  timer("CCSD Energy", 'r');
}

void u_E_4S(const UsdRecords& r, double* E4, const char* const* Y, int Noa, int Nob, int Nva, int Nvb) {
  rsd_alloc(r.G1a, Nva, Noa, 0, 0, 1);
  rsd_alloc(r.G1b, Nvb, Nob, 0, 0, 1);
  // Tba must be made first; the products with Xba and Yba below read it.
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  // The first product into G1a and the first into G1b have factor 0.0 and clear the record; all
  // later ones have 1.0, so these two must stay ahead of the rest.
  usd_XbijkYbajk(r.Xaa, r.Taa, r.G1a, Noa, Noa, Nva, -0.5, 0.0, Nva);
  usd_XbijkYbajk(r.Xbb, r.Tbb, r.G1b, Nob, Nob, Nvb, -0.5, 0.0, Nvb);
  usd_XbijkYbajk(r.Xab, r.Tab, r.G1b, Noa, Nob, Nva, -1.0, 1.0, Nvb);
  usd_XbijkYbajk(r.Xba, r.Tba, r.G1a, Nob, Noa, Nvb, -1.0, 1.0, Nva);
  usd_XbcajYbcij(r.Yaa, r.Taa, r.G1a, Noa, Noa, Nva, 0.5, 1.0, Nva);
  usd_XbcajYbcij(r.Ybb, r.Tbb, r.G1b, Nob, Nob, Nvb, 0.5, 1.0, Nvb);
  usd_XbcajYbcij(r.Yab, r.Tab, r.G1a, Noa, Nob, Nva, 1.0, 1.0, Nvb);
  usd_XbcajYbcij(r.Yba, r.Tba, r.G1b, Nob, Noa, Nvb, 1.0, 1.0, Nva);
  // The singles records are overwritten with t1 = -G1 / d, and their product with G1 is then the
  // energy. The derivative below reuses them, so they are not scratch until the end.
  rsd_evo(r.T1a, r.G1a, r.eoa, r.eva, Noa, Nva, 0.0, -1.0, -1);
  rsd_evo(r.T1b, r.G1b, r.eob, r.evb, Nob, Nvb, 0.0, -1.0, -1);
  double ea = 0.0, eb = 0.0;
  rsd_dot_vo(r.T1a, r.G1a, &ea, 0, 0, 1, Noa, Nva);
  rsd_dot_vo(r.T1b, r.G1b, &eb, 0, 0, 1, Nob, Nvb);
  if (master) *E4 = 0.5 * ea + 0.5 * eb;  // rsd_dot_vo sums both spins
  if (Y != nullptr) {
    // E4 = -sum G1^2 / d: dE4/dT2 = 2 t1 dG1/dT2, the adjoints of the G1
    // products above on t1, over the block weights (1/4 same-spin, 1
    // mixed) and antisymmetrised in the same-spin blocks.
    usd_add_vvoo(Y[0], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Noa, Nva, Nva);
    // No vectors and a factor of 0 clear the record; the products below carry no such factor and
    // only add.
    usd_add_vvoo(Y[1], nullptr, nullptr, 0, 0, 0, 0.0, Nob, Nob, Nvb, Nvb);
    usd_add_vvoo(Y[2], nullptr, nullptr, 0, 0, 0, 0.0, Noa, Nob, Nva, Nvb);
    // The factor is 2 from the square, times 0.5 of the matching G1 product, over the block weight
    // 1/4: 2 * 0.5 / 0.25 = 4. The occupied-index product has -0.5 and so gives -4.
    usd_XabcjYci(Y[0], r.Yaa, r.T1a, Noa, Noa, Nva, 4.0, Nva);
    usd_XakijYbk(Y[0], r.Xaa, r.T1a, Noa, Noa, Nva, -4.0, Nva);
    // Comes after both contributions, so that their sum is antisymmetrised together.
    usd_Xbaji(Y[0], Noa, Nva);
    usd_XabcjYci(Y[1], r.Ybb, r.T1b, Nob, Nob, Nvb, 4.0, Nvb);
    usd_XakijYbk(Y[1], r.Xbb, r.T1b, Nob, Nob, Nvb, -4.0, Nvb);
    usd_Xbaji(Y[1], Nob, Nvb);
    // Mixed block: 2 * 1 / 1 = 2. All four mixed G1 products contribute, two through t1 of alpha
    // and two through t1 of beta.
    usd_XabcjYci(Y[2], r.Yab, r.T1a, Noa, Nob, Nva, 2.0, Nvb);
    usd_XbkjiYak(Y[2], r.Xba, r.T1a, Noa, Nob, Nva, -2.0, Nvb);
    usd_XakijYbk(Y[2], r.Xab, r.T1b, Noa, Nob, Nva, -2.0, Nvb);
    usd_XbaciYcj(Y[2], r.Yba, r.T1b, Noa, Nob, Nva, 2.0, Nvb);
  }
  disk_free(r.G1b);
  disk_free(r.G1a);
}

void u_E1_CCD(const UsdRecords& r, const UsdLadder* ao, const char* const X[3], int Noa, int Nob, int Nva, int Nvb,
              int maxit, double thr) {
  header("E1(CCD)", Noa, Nob, Nva, Nvb);
  std::vector<const char*> made = alloc_ccd_intermediates(r, Noa, Nob, Nva, Nvb);
  alloc_doubles_residual(r, Noa, Nob, Nva, Nvb);
  for (const char* x : {r.Gaa, r.Gbb, r.Gab}) made.push_back(x);
  const std::vector<Block> amplitudes = blocks(r, Noa, Nob, Nva, Nvb, false);
  // Needs the converged amplitudes still in the T records: at convergence <T|K> is the correlation
  // energy, and the multiplier equations subtract exactly that value.
  const double Ec = total(amplitudes, &Block::T, &Block::src);
  iterate_multipliers(
      multiplier_blocks(r, amplitudes, X),
      [&] {
        u_TH_ccd(r, Noa, Nob, Nva, Nvb, ao == nullptr ? 1 : 0);
        ao_ladder_multipliers(r, ao, Noa, Nob, Nva, Nvb);
      },
      Ec, maxit, thr, "E1(CCD)");
  free_reverse(made);
}

void u_E1_CCSD(const UsdRecords& r, const UsdLadder* ao, const char* const X[5], int Noa, int Nob, int Nva, int Nvb,
               int maxit, double thr) {
  header("E1(CCSD)", Noa, Nob, Nva, Nvb);
  timer("CCSD Response", '0');
  timer("CCSD Response", '-');
  // The work records are allocated anew, now with U, and freed together at the end; T, Z and the
  // sources X are the caller's.
  const std::vector<const char*> made = alloc_ccsd_work(r, Noa, Nob, Nva, Nvb, true);
  const std::vector<Block> amplitudes = blocks(r, Noa, Nob, Nva, Nvb, true);
  // Runs over all five blocks, so the energy includes the <T1|F> part of the singles.
  const double Ec = total(amplitudes, &Block::T, &Block::src);
  iterate_multipliers(
      multiplier_blocks(r, amplitudes, X),
      [&] {
        u_TH_ccsd(r, Noa, Nob, Nva, Nvb, ao == nullptr ? 1 : 0);
        ao_ladder_multipliers(r, ao, Noa, Nob, Nva, Nvb);
      },
      Ec, maxit, thr, "E1(CCSD)");
  free_reverse(made);
  timer("CCSD Response", '+');
  timer("CCSD Response", 'r');
}

}  // namespace qv
