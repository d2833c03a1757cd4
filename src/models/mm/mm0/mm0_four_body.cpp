// The MM0 four-body energy. Arms X-Y are taken from X's side (the slot of Y
// in X's list with Y's code in X's row). A star row is found under the slots
// of its three arms in any order; a chain row under (type J; slots of J-F,
// J-M, F-H), registered from both ends so each chain is found once per
// central pair (seen from its higher-numbered atom). The code-0 limits of
// the block are a shortcut of the lookups and are not needed for the result.
//
// Tests: tests/models/mm/mm0/mm0_four_body_test.cpp.
#include "models/mm/mm0/mm0_four_body.hpp"

#include "geometry/model_hessian/torsion_term.hpp"
#include "models/mm/mm0/mm0_angular.hpp"
#include "models/mm/mm0/mm0_tuples.hpp"

namespace qv {

namespace {

// Turns a number read from an index table into its parameter row. A negative number and a row
// whose int32 at byte offset flag is zero both give null, so the callers treat them alike and
// leave the tuple out.
const double* flagged(const unsigned char* b, int64_t table, int64_t row_bytes, int64_t flag, int number) {
  if (number < 0) return nullptr;
  const unsigned char* row = b + table + int64_t{number} * row_bytes;
  if (*reinterpret_cast<const int32_t*>(row + flag) == 0) return nullptr;
  return reinterpret_cast<const double*>(row);
}

// Adds one tuple to the totals. gb holds four xyz triples and B the ten 3x3 blocks of four atoms
// (4*5/2), both in the order of atoms, so that order must match the positions handed to the
// kernel. g and H may be null, E may not.
void add_tuple(double* E, double* g, double* H, double e, const double* gb, double (*B)[9], const int* atoms) {
  *E += e;
  if (g != nullptr)
    for (int a = 0; a < 4; ++a)
      for (int k = 0; k < 3; ++k) g[3 * atoms[a] + k] += gb[3 * a + k];
  if (H != nullptr) {
    const double* blocks[10];
    for (int k = 0; k < 10; ++k) blocks[k] = B[k];
    mm0_scatter(H, blocks, atoms, 4, 1.0);
  }
}

}  // namespace

void mm0_E0r4(double* E, double* g, double* H, const double* xyz, const int32_t* types, const int32_t* partners,
              const int32_t* codes, const unsigned char* block, int W, int N) {
  if (N < 1 || W < 1) return;
  using namespace mm0b;
  const double* rows = mm0_atom_rows(block);
  auto r0 = [&](int a) { return rows[int64_t{types[a]} * mm0col::kColumns + mm0col::kR0]; };
  auto x = [&](int a) { return xyz + 3 * a; };
  const int32_t* stars = mm0_at<int32_t>(block, kStarIndex);
  const int32_t* chains = mm0_at<int32_t>(block, kTorsionIndex);
  const bool second = H != nullptr;
  // Scratch space reused by every tuple. The kernel gets a null first block when no Hessian is
  // asked, and add_tuple then skips B under the same condition.
  double gb[12], B[10][9];
  for (int I = 0; I < N; ++I) {
    const int32_t* row = partners + int64_t{I} * W;
    const int32_t* code = codes + int64_t{I} * W;
    // A neighbour row ends at its first negative entry or, when full, at W.
    int n = 0;
    while (n < W && row[n] >= 0) ++n;
    // The positions satisfy pL < pJ < pK, so each unordered triple of arms is visited once: four
    // partners give 4 triples, fewer than three give none. Unusable arms are dropped as early as
    // possible, before the inner loops start.
    for (int pK = 2; pK < n; ++pK) {
      const int K = row[pK];
      const Mm0Arm aK = mm0_arm(block, types[I], types[K], code[pK]);
      if (!aK.usable()) continue;
      for (int pJ = 1; pJ < pK; ++pJ) {
        const int J = row[pJ];
        const Mm0Arm aJ = mm0_arm(block, types[I], types[J], code[pJ]);
        if (!aJ.usable()) continue;
        for (int pL = 0; pL < pJ; ++pL) {
          const int L = row[pL];
          const Mm0Arm aL = mm0_arm(block, types[I], types[L], code[pL]);
          if (!aL.usable()) continue;
          // The index is a mixed-radix number with the centre's type as the leading digit and the
          // slots of K, J and L below it. Each slot belongs to the list of the centre's type,
          // which is why all three arms are looked up from types[I].
          const double* p = flagged(block, kStar[0], kStarRow, kStarFlag,
                                    stars[aL.slot + kSlots * (aJ.slot + kSlots * (aK.slot + int64_t{kSlots} * types[I]))]);
          if (p == nullptr) continue;
          double e;
          mm0_fijkl(&e, gb, gb + 3, gb + 6, gb + 9, second ? B[0] : nullptr, aL.row[mm0bond::kAoo],
                    aJ.row[mm0bond::kAoo], aK.row[mm0bond::kAoo], aL.row[mm0bond::kRoo], aJ.row[mm0bond::kRoo],
                    aK.row[mm0bond::kRoo], 0.5 * (r0(L) + r0(I)), 0.5 * (r0(J) + r0(I)), B[1], B[2], B[3], B[4], B[5],
                    B[6], B[7], B[8], B[9], x(L), x(J), x(K), x(I), p, 0.5 * (r0(I) + r0(K)));
          const int atoms[4] = {L, J, K, I};
          add_tuple(E, g, H, e, gb, B, atoms);
        }
      }
    }
  }
  for (int J = 0; J < N; ++J) {
    const int32_t* rowJ = partners + int64_t{J} * W;
    const int32_t* codeJ = codes + int64_t{J} * W;
    for (int pF = 0; pF < W && rowJ[pF] >= 0; ++pF) {
      const int F = rowJ[pF];
      // The central pair is handled only from its higher atom: with atoms 5 and 2 it is taken at J
      // = 5, F = 2 and skipped at J = 2, F = 5.
      if (F >= J) continue;
      const Mm0Arm aJF = mm0_arm(block, types[J], types[F], codeJ[pF]);
      if (!aJF.usable()) continue;
      const int32_t* rowF = partners + int64_t{F} * W;
      const int32_t* codeF = codes + int64_t{F} * W;
      for (int pM = 0; pM < W && rowJ[pM] >= 0; ++pM) {
        const int M = rowJ[pM];
        if (M == F) continue;
        const Mm0Arm aJM = mm0_arm(block, types[J], types[M], codeJ[pM]);
        if (!aJM.usable()) continue;
        for (int pH = 0; pH < W && rowF[pH] >= 0; ++pH) {
          const int Hh = rowF[pH];
          // H may not step back to J, nor coincide with M. The latter happens in a three-membered
          // ring, where the chain would use one atom twice.
          if (Hh == J || Hh == M) continue;
          const Mm0Arm aFH = mm0_arm(block, types[F], types[Hh], codeF[pH]);
          if (!aFH.usable()) continue;
          // Here the slots mix two lists: J-F and J-M are slots of J's type, while F-H is a slot
          // of F's type, taken with F's own code row.
          const double* t = flagged(block, kTorsion[0], kTorsionRow, kTorsionFlag,
                                    chains[aFH.slot + kSlots * (aJM.slot + kSlots * (aJF.slot + int64_t{kSlots} * types[J]))]);
          if (t == nullptr) continue;
          double e;
          mm_fiklj(&e, gb, gb + 3, gb + 6, gb + 9, second ? B[0] : nullptr, aFH.row[mm0bond::kAoo],
                   aJM.row[mm0bond::kAoo], aJF.row[mm0bond::kAoo], aFH.row[mm0bond::kRoo], aJM.row[mm0bond::kRoo],
                   aJF.row[mm0bond::kRoo], 0.5 * (r0(Hh) + r0(F)), 0.5 * (r0(M) + r0(J)), B[1], B[2], B[3], B[4], B[5],
                   B[6], B[7], B[8], B[9], x(Hh), x(M), x(F), x(J), t, 0.5 * (r0(F) + r0(J)));
          const int atoms[4] = {Hh, M, F, J};
          add_tuple(E, g, H, e, gb, B, atoms);
        }
      }
    }
  }
}

}  // namespace qv
