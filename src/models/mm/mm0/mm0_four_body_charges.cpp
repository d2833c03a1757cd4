// Four-atom electronegativity shifts. Stars: E = mm0_fijkl of the centre and
// three partners with the ut row, weights (cos tau at the centre, sin tau at
// each partner), tau = 2 pi cut. Chains D-B-A-C (seen from the higher middle
// atom A): E = the torsion factor with the uz row, weights w_B, w_A =
// cos beta (cos gamma +- sin gamma)/2 and w_D, w_C = sin beta (cos delta +-
// sin delta)/2, gamma and delta negated when A's side has the smaller key
// (type of middle atom, type of end, bond order of the end link), so the
// weights do not depend on the numbering.
//
// Tests: tests/models/mm/mm0/mm0_four_body_charges_test.cpp.
#include "models/mm/mm0/mm0_four_body_charges.hpp"

#include <cmath>

#include "geometry/model_hessian/torsion_term.hpp"
#include "models/mm/mm0/mm0_angular.hpp"
#include "models/mm/mm0/mm0_tuples.hpp"

namespace qv {

namespace {

// The angles in the rows are stored as fractions of a full turn; this factor makes them radians.
constexpr double kTwoPi = 6.283185307179586;

// Adds one tuple's value, derivatives and weights to the outputs.
void share(double* G, double* H, const double* q, double* u, double* D, double e, const double* g, double (*B)[9],
           const int* atoms, const double* w, int n) {
  if (u != nullptr)
    for (int a = 0; a < 4; ++a) u[atoms[a]] += w[a] * e;
  // All 16 pairs are needed: the shift of each atom a depends on the coordinates of each atom y of
  // the tuple, and w[a] scales the whole gradient.
  if (D != nullptr)
    for (int a = 0; a < 4; ++a)
      for (int y = 0; y < 4; ++y) mm_addV0x(D, g + 3 * y, atoms[a], atoms[y], n, w[a]);
  if (q == nullptr) return;
  // The tuple adds sum w[a] q[a] times e to the charge-weighted energy. The weights do not depend
  // on the coordinates, so its first and second derivatives are just s times those of e, with no
  // cross terms.
  double s = 0;
  for (int a = 0; a < 4; ++a) s += w[a] * q[atoms[a]];
  if (G != nullptr)
    for (int a = 0; a < 4; ++a)
      for (int k = 0; k < 3; ++k) G[3 * atoms[a] + k] += s * g[3 * a + k];
  if (H != nullptr) {
    const double* blocks[10];
    for (int k = 0; k < 10; ++k) blocks[k] = B[k];
    mm0_scatter(H, blocks, atoms, 4, s);
  }
}

// Gives null both for an index entry without a row (negative number) and for a row whose flag is
// zero; either way the tuple contributes nothing.
const double* flagged(const unsigned char* b, int64_t table, int64_t row_bytes, int64_t flag, int number) {
  if (number < 0) return nullptr;
  const unsigned char* row = b + table + int64_t{number} * row_bytes;
  if (*reinterpret_cast<const int32_t*>(row + flag) == 0) return nullptr;
  return reinterpret_cast<const double*>(row);
}

// Lexicographic order of two integer triples: a later entry counts only when those before it
// agree. (1, 6, 1) is less than (1, 6, 2), and equal triples give false.
bool less(int a0, int a1, int a2, int b0, int b1, int b2) {
  if (a0 != b0) return a0 < b0;
  if (a1 != b1) return a1 < b1;
  return a2 < b2;
}

}  // namespace

// The arguments run tB, k, tA, the reverse of mm0_arm's order; the link is looked up from tA's
// side.
const double* mm_pij(const unsigned char* block, int tB, int k, int tA) { return mm0_arm(block, tA, tB, k).row; }

// The coordinate selects the row and the shifted atom the column, with n entries per row. For n =
// 4, X = 1, Y = 2, c = 0 the element is 6 * 4 + 1 = 25.
void mm_addV0x(double* D, const double* g, int X, int Y, int n, double w) {
  for (int c = 0; c < 3; ++c) D[(3 * int64_t{Y} + c) * n + X] += w * g[c];
}

void mm0_U0r4(double* G, double* H, const double* q, double* u, double* D, const double* x, const int32_t* types,
              const int32_t* partners, const int32_t* kinds, const unsigned char* block, int width, int n) {
  if (n < 1 || width < 1) return;
  using namespace mm0b;
  const Mm0Header* h = mm0_header(block);
  const double* rows = mm0_atom_rows(block);
  auto r0 = [&](int a) { return rows[int64_t{types[a]} * mm0col::kColumns + mm0col::kR0]; };
  auto at = [&](int a) { return x + 3 * a; };
  // The Hessian is weighted by the charges and share returns before it when q is null, so the
  // second derivatives are formed only when both are present.
  const bool second = H != nullptr && q != nullptr;
  double g[12], B[10][9], e;
  if (h->given[1] > 0) {
    const int32_t* stars = mm0_at<int32_t>(block, kStarIndex);
    for (int I = 0; I < n; ++I) {
      const int32_t* row = partners + int64_t{I} * width;
      const int32_t* kind = kinds + int64_t{I} * width;
      int m = 0;
      while (m < width && row[m] >= 0) ++m;
      // Ascending positions a < bb < c take each set of three partners once, so no tuple is
      // counted again under a permutation of its arms.
      for (int a = 0; a < m; ++a)
        for (int bb = a + 1; bb < m; ++bb)
          for (int c = bb + 1; c < m; ++c) {
            const int Q = row[a], O = row[bb], K = row[c];
            const Mm0Arm aQ = mm0_arm(block, types[I], types[Q], kind[a]);
            const Mm0Arm aO = mm0_arm(block, types[I], types[O], kind[bb]);
            const Mm0Arm aK = mm0_arm(block, types[I], types[K], kind[c]);
            if (!aQ.usable() || !aO.usable() || !aK.usable()) continue;
            const double* p =
                flagged(block, kStar[1], kStarRow, kStarFlag,
                        stars[aQ.slot + kSlots * (aO.slot + kSlots * (aK.slot + int64_t{kSlots} * types[I]))]);
            if (p == nullptr) continue;
            // Arms Q (as L), O (as J), K; centre I.
            mm0_fijkl(&e, g, g + 3, g + 6, g + 9, second ? B[0] : nullptr, aQ.row[mm0bond::kAoo],
                      aO.row[mm0bond::kAoo], aK.row[mm0bond::kAoo], aQ.row[mm0bond::kRoo], aO.row[mm0bond::kRoo],
                      aK.row[mm0bond::kRoo], 0.5 * (r0(I) + r0(Q)), 0.5 * (r0(I) + r0(O)), B[1], B[2], B[3], B[4],
                      B[5], B[6], B[7], B[8], B[9], at(Q), at(O), at(K), at(I), p, 0.5 * (r0(I) + r0(K)));
            // p[2] is the cut in turns. At 0 the whole value goes to the centre; at 0.125 tau is
            // pi/4 and all four atoms get 0.7071 of it. The weights need not add up to one.
            const double tau = kTwoPi * p[2], sp = std::sin(tau);
            const int atoms[4] = {Q, O, K, I};
            const double w[4] = {sp, sp, sp, std::cos(tau)};
            share(G, H, q, u, D, e, g, B, atoms, w, n);
          }
    }
  }
  if (h->given[3] > 0) {
    const int32_t* chains = mm0_at<int32_t>(block, kTorsionIndex);
    for (int A = 0; A < n; ++A) {
      const int32_t* rowA = partners + int64_t{A} * width;
      const int32_t* kindA = kinds + int64_t{A} * width;
      for (int pB = 0; pB < width && rowA[pB] >= 0; ++pB) {
        const int Bm = rowA[pB];
        // The link A-B is walked only from its higher-numbered atom, which keeps a chain from
        // being added once from each end.
        if (Bm >= A) continue;
        const Mm0Arm aAB = mm0_arm(block, types[A], types[Bm], kindA[pB]);
        if (!aAB.usable()) continue;
        const int32_t* rowB = partners + int64_t{Bm} * width;
        const int32_t* kindB = kinds + int64_t{Bm} * width;
        for (int pC = 0; pC < width && rowA[pC] >= 0; ++pC) {
          const int C = rowA[pC];
          if (C == Bm) continue;
          const Mm0Arm aAC = mm0_arm(block, types[A], types[C], kindA[pC]);
          if (!aAC.usable()) continue;
          for (int pD = 0; pD < width && rowB[pD] >= 0; ++pD) {
            const int Dd = rowB[pD];
            // Excludes stepping back to A and the three-membered ring in which both ends are the
            // same atom.
            if (Dd == A || Dd == C) continue;
            const Mm0Arm aBD = mm0_arm(block, types[Bm], types[Dd], kindB[pD]);
            if (!aBD.usable()) continue;
            const double* t =
                flagged(block, kTorsion[1], kTorsionRow, kTorsionFlag,
                        chains[aBD.slot + kSlots * (aAC.slot + kSlots * (aAB.slot + int64_t{kSlots} * types[A]))]);
            if (t == nullptr) continue;
            mm_fiklj(&e, g, g + 3, g + 6, g + 9, second ? B[0] : nullptr, aBD.row[mm0bond::kAoo],
                     aAC.row[mm0bond::kAoo], aAB.row[mm0bond::kAoo], aBD.row[mm0bond::kRoo], aAC.row[mm0bond::kRoo],
                     aAB.row[mm0bond::kRoo], 0.5 * (r0(Bm) + r0(Dd)), 0.5 * (r0(A) + r0(C)), B[1], B[2], B[3], B[4],
                     B[5], B[6], B[7], B[8], B[9], at(Dd), at(C), at(Bm), at(A), t, 0.5 * (r0(A) + r0(Bm)));
            // Which middle atom is called A depends on the numbering, so the sign is fixed by
            // types and bond orders instead. Exchanging the two ends reverses the outcome for
            // unequal keys, and negating gamma and delta exchanges the weights within each pair,
            // so each atom keeps its share.
            const bool reversed =
                less(types[A], types[C], kindA[pC], types[Bm], types[Dd], kindB[pD]);
            // t[8] divides the value between the middle pair and the end pair, t[9] within the
            // middle pair and t[10] within the end pair.
            const double beta = kTwoPi * t[8], gamma = (reversed ? -1 : 1) * kTwoPi * t[9],
                         delta = (reversed ? -1 : 1) * kTwoPi * t[10];
            const double cb = std::cos(beta), sb = std::sin(beta), cg = std::cos(gamma), sg = std::sin(gamma),
                         cd = std::cos(delta), sd = std::sin(delta);
            // Kernel order D, C, B, A.
            const int atoms[4] = {Dd, C, Bm, A};
            // With beta = 0 and gamma = 0.125 turns, cos and sin of gamma are both 0.7071, so B
            // gets 0.7071 and A, C and D get nothing; the reversed sign gives that 0.7071 to A.
            // The middle weights add up to cos beta cos gamma, the end weights to sin beta cos
            // delta.
            const double w[4] = {0.5 * sb * (cd + sd), 0.5 * sb * (cd - sd), 0.5 * cb * (cg + sg), 0.5 * cb * (cg - sg)};
            share(G, H, q, u, D, e, g, B, atoms, w, n);
          }
        }
      }
    }
  }
}

}  // namespace qv
