// The distributed MM0 three- and four-centre terms. Each tuple is the
// serial term's factor (mm0_fijk, mm0_fijkl, mm_fiklj) over arms whose rows
// give aoo and roo, cut at the mean r0 of an arm's two atoms. Triples: two
// bonded arms, or one bonded and one neighbour arm (never two neighbour
// arms); stars: three bonded arms; chains: a central pair and two ends with
// at most one link from the neighbour rows, each chain found once per
// choice of its ends.
//
// Tests: tests/models/mm/mm0/mm0_n2_tuples_test.cpp.
#include "models/mm/mm0/mm0_n2_tuples.hpp"

#include "geometry/model_hessian/torsion_term.hpp"
#include "models/mm/mm0/mm0_angular.hpp"
#include "models/mm/mm0/mm0_n2_pairs.hpp"
#include "models/mm/mm0/mm0_three_body_charges.hpp"
#include "models/mm/mm0/mm0_tuples.hpp"

namespace qv {

namespace {

// Looks up a parameter row by number, in rows of row_bytes starting table bytes into the block:
// number 2 with 80-byte rows lies 160 bytes past the table start. A negative number and a row
// whose flag is 0 both give null, so callers need one test to skip a tuple.
const double* flagged(const unsigned char* b, int64_t table, int64_t row_bytes, int64_t flag, int number) {
  if (number < 0) return nullptr;
  const unsigned char* row = b + table + int64_t{number} * row_bytes;
  if (*reinterpret_cast<const int32_t*>(row + flag) == 0) return nullptr;
  return reinterpret_cast<const double*>(row);
}

// A link of a vertex: partner and kind (0 for a neighbour).
struct Link {
  int atom, kind;
};

// Borrowed pointers to the caller's arrays, bundled so that the tuple loops can name atoms and
// links briefly. It owns nothing, and near() may be used only when the neighbour arrays were
// given, which mm_n1_Q0r3 does not do.
struct Tuples {
  const unsigned char* b;
  const double* rows;
  const double* xyz;
  const int32_t* types;
  const int32_t *bond_atom, *bond_kind, *bond_start, *near_atom, *near_start;
  double r0(int a) const { return rows[int64_t{types[a]} * mm0col::kColumns + mm0col::kR0]; }
  const double* x(int a) const { return xyz + 3 * a; }
  // The arm is looked up from vertex c towards its partner, so the order of the two types matters;
  // the kind tells a bonded arm from a neighbour arm.
  Mm0Arm arm(int c, Link p) const { return mm0_arm(b, types[c], types[p.atom], p.kind); }
  Link bond(int s) const { return {bond_atom[s], bond_kind[s]}; }
  Link near(int s) const { return {near_atom[s], 0}; }
};

// Block a of gb goes to atoms[a], so the atom list must follow the order in which the factor wrote
// its gradient blocks. With g null, gb is ignored.
void add_blocks(double* g, const double* gb, const int* atoms, int m) {
  if (g == nullptr) return;
  for (int a = 0; a < m; ++a)
    for (int k = 0; k < 3; ++k) g[3 * atoms[a] + k] += gb[3 * a + k];
}

// The angular factor of the triple (first end k, second end j, vertex i)
// with the row t; gradient blocks in the order k, j, i.
double triple(const Tuples& T, double* gb, int i, Link k, Link j, const Mm0Arm& ak, const Mm0Arm& aj,
              const double* t) {
  // B only supplies the factor's remaining output arguments; no Hessian is requested and nothing
  // in B is read afterwards.
  double e, B[5][9];
  // A null gb asks for the value alone, and the offsets are formed only when it is given. Each arm
  // is cut at the mean r0 of its own two atoms: 3 and 4 give 3.5.
  mm0_fijk(&e, gb, gb != nullptr ? gb + 3 : nullptr, gb != nullptr ? gb + 6 : nullptr, nullptr, B[0], ak.row[mm0bond::kAoo], aj.row[mm0bond::kAoo],
           ak.row[mm0bond::kRoo], aj.row[mm0bond::kRoo], 0.5 * (T.r0(i) + T.r0(k.atom)),
           0.5 * (T.r0(j.atom) + T.r0(i)), B[1], B[2], B[3], B[4], T.x(k.atom), T.x(j.atom), T.x(i), t);
  return e;
}

Tuples tuples(const unsigned char* b, const double* xyz, const int32_t* types, const int32_t* bond_atom,
              const int32_t* bond_kind, const int32_t* bond_start, const int32_t* near_atom,
              const int32_t* near_start) {
  // Filled by position, so this order must match the member order of Tuples; several neighbours
  // share a type, and a swap would compile silently.
  return {b, mm0_atom_rows(b), xyz, types, bond_atom, bond_kind, bond_start, near_atom, near_start};
}

}  // namespace

void mm_n1_E0r3(double* E, double* g, const double* xyz, const int32_t* types, const int32_t* bond_atom,
                const int32_t* bond_kind, double, const int32_t* bond_start, const int32_t* near_atom,
                const int32_t* near_start, const unsigned char* block, int n) {
  const Tuples T = tuples(block, xyz, types, bond_atom, bond_kind, bond_start, near_atom, near_start);
  double e = 0, gb[9];
  auto visit = [&](int i, Link k, Link j) {
    const Mm0Arm ak = T.arm(i, k), aj = T.arm(i, j);
    if (!ak.usable() || !aj.usable()) return;
    // Table 0 holds the energy rows; mm_n1_Q0r3 asks for table 3 with the same slots.
    const double* t = mm0_triple_row(block, 0, types[i], ak.slot, aj.slot);
    if (t == nullptr) return;
    e += triple(T, gb, i, k, j, ak, aj, t);
    const int atoms[3] = {k.atom, j.atom, i};
    add_blocks(g, gb, atoms, 3);
  };
  for (int i = 0; i < n; ++i) {
    // The vertex decides the owner. The ends may belong to other processes, which is why the
    // gradient has full length and is summed by the caller.
    if (!mm0_mine(i)) continue;
    for (int pj = bond_start[i]; pj < bond_start[i + 1]; ++pj) {
      // pk < pj takes each pair of bonded arms once. Three bonds and two neighbours give 3 bonded
      // triples and, from the next loop, 3 x 2 = 6 mixed ones.
      for (int pk = bond_start[i]; pk < pj; ++pk) visit(i, T.bond(pk), T.bond(pj));
      // No index test is needed here: with i and its neighbour exchanged, the vertex is another
      // atom and the triple a different one.
      for (int pk = near_start[i]; pk < near_start[i + 1]; ++pk) visit(i, T.near(pk), T.bond(pj));
    }
  }
  *E += e;
}

void mm_n1_Q0r3(double* Q, double* g, const double* xyz, const int32_t* types, const int32_t* bond_atom,
                const int32_t* bond_kind, const int32_t* bond_start, const int32_t*, const int32_t*,
                const unsigned char* block, int n) {
  // Only bonded arms carry charge, so the neighbour pointers stay null and T.near must not be
  // called.
  const Tuples T = tuples(block, xyz, types, bond_atom, bond_kind, bond_start, nullptr, nullptr);
  double gb[9];
  for (int i = 0; i < n; ++i) {
    if (!mm0_mine(i)) continue;
    for (int pj = bond_start[i]; pj < bond_start[i + 1]; ++pj)
      for (int pk = bond_start[i]; pk < pj; ++pk) {
        const Link k = T.bond(pk), j = T.bond(pj);
        const Mm0Arm ak = T.arm(i, k), aj = T.arm(i, j);
        if (!ak.usable() || !aj.usable()) continue;
        const double* t = mm0_triple_row(block, 3, types[i], ak.slot, aj.slot);
        if (t == nullptr) continue;
        // The end of the lower (type, kind) takes the first weight.
        const bool reversed = types[k.atom] > types[j.atom] || (types[k.atom] == types[j.atom] && k.kind >= j.kind);
        double w[3];
        // The sign of t[8] follows the order of the ends, since the bond list may name them either
        // way round. With k of type 5 and j of type 3 it is negated; equal type and kind also
        // count as reversed.
        mm_w0ijk(&w[0], &w[1], &w[2], reversed ? -t[8] : t[8]);
        const double f = triple(T, g != nullptr ? gb : nullptr, i, k, j, ak, aj, t);
        const int atoms[3] = {k.atom, j.atom, i};
        if (g == nullptr) {
          for (int a = 0; a < 3; ++a) Q[atoms[a]] += w[a] * f;
        } else {
          // The weights w do not depend on the geometry, so the gradient of the sum of s_a w_a f
          // is one number m times that of f. With s = 0.2, 0.1, -0.3 and w = 1, 0, -1, m is 0.5. Q
          // is only read on this path.
          const double m = Q[k.atom] * w[0] + Q[j.atom] * w[1] + Q[i] * w[2];
          for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c) g[3 * atoms[a] + c] += m * gb[3 * a + c];
        }
      }
  }
}

void mm_n1_E0r4(double* E, double* g, const double* xyz, const int32_t* types, const int32_t* bond_atom,
                const int32_t* bond_kind, double, const int32_t* bond_start, const int32_t* near_atom,
                const int32_t* near_start, const unsigned char* block, int n) {
  using namespace mm0b;
  const Tuples T = tuples(block, xyz, types, bond_atom, bond_kind, bond_start, near_atom, near_start);
  const int32_t* stars = mm0_at<int32_t>(block, kStarIndex);
  const int32_t* chains = mm0_at<int32_t>(block, kTorsionIndex);
  double e = 0, gb[12], B[10][9];
  // Chain v - u - i - w (far end v at u, near end w at i) with the central
  // link c of i towards u and the end links of w and v.
  auto chain = [&](int i, Link c, Link w, int u, Link v) {
    // Drops degenerate chains: w equal to u, v leading back to i, and v equal to w, which closes a
    // three-membered ring. The bond row of u also lists i, so the second case does occur.
    if (w.atom == c.atom || v.atom == i || v.atom == w.atom) return;
    // The central arm and the arm to w are seen from i, the far arm from u, since the slots depend
    // on the vertex type.
    const Mm0Arm aiu = T.arm(i, c), aiw = T.arm(i, w), auv = T.arm(u, v);
    if (!aiu.usable() || !aiw.usable() || !auv.usable()) return;
    // The far arm's slot runs fastest and the type of i slowest. If kSlots were 10, slots 2, 3, 4
    // for v, w, u and type 1 would give 2 + 10 (3 + 10 (4 + 10)) = 1432. The type is multiplied in
    // 64 bits.
    const double* t = flagged(block, kTorsion[0], kTorsionRow, kTorsionFlag,
                              chains[auv.slot + kSlots * (aiw.slot + kSlots * (aiu.slot + int64_t{kSlots} * types[i]))]);
    if (t == nullptr) return;
    double f;
    mm_fiklj(&f, gb, gb + 3, gb + 6, gb + 9, nullptr, auv.row[mm0bond::kAoo], aiw.row[mm0bond::kAoo],
             aiu.row[mm0bond::kAoo], auv.row[mm0bond::kRoo], aiw.row[mm0bond::kRoo], aiu.row[mm0bond::kRoo],
             0.5 * (T.r0(v.atom) + T.r0(u)), 0.5 * (T.r0(w.atom) + T.r0(i)), B[1], B[2], B[3], B[4], B[5], B[6], B[7],
             B[8], B[9], T.x(v.atom), T.x(w.atom), T.x(u), T.x(i), t, 0.5 * (T.r0(u) + T.r0(i)));
    e += f;
    // Same order as the gradient blocks above: far end, near end, then the two central atoms.
    const int atoms[4] = {v.atom, w.atom, u, i};
    add_blocks(g, gb, atoms, 4);
  };
  for (int i = 0; i < n; ++i) {
    if (!mm0_mine(i)) continue;
    const int b0 = bond_start[i], b1 = bond_start[i + 1];
    // p1 < p2 < p3 visits each set of three bonds once, so four bonds give 4 stars. Testing an arm
    // as soon as it is formed spares the inner loops for one that cannot be used.
    for (int p3 = b0; p3 < b1; ++p3) {
      const Mm0Arm a3 = T.arm(i, T.bond(p3));
      if (!a3.usable()) continue;
      for (int p2 = b0; p2 < p3; ++p2) {
        const Mm0Arm a2 = T.arm(i, T.bond(p2));
        if (!a2.usable()) continue;
        for (int p1 = b0; p1 < p2; ++p1) {
          const Mm0Arm a1 = T.arm(i, T.bond(p1));
          if (!a1.usable()) continue;
          const double* p = flagged(block, kStar[0], kStarRow, kStarFlag,
                                    stars[a1.slot + kSlots * (a2.slot + kSlots * (a3.slot + int64_t{kSlots} * types[i]))]);
          if (p == nullptr) continue;
          const int L = bond_atom[p1], J = bond_atom[p2], K = bond_atom[p3];
          double f;
          mm0_fijkl(&f, gb, gb + 3, gb + 6, gb + 9, nullptr, a1.row[mm0bond::kAoo], a2.row[mm0bond::kAoo],
                    a3.row[mm0bond::kAoo], a1.row[mm0bond::kRoo], a2.row[mm0bond::kRoo], a3.row[mm0bond::kRoo],
                    0.5 * (T.r0(L) + T.r0(i)), 0.5 * (T.r0(J) + T.r0(i)), B[1], B[2], B[3], B[4], B[5], B[6], B[7],
                    B[8], B[9], T.x(L), T.x(J), T.x(K), T.x(i), p, 0.5 * (T.r0(i) + T.r0(K)));
          e += f;
          const int atoms[4] = {L, J, K, i};
          add_blocks(g, gb, atoms, 4);
        }
      }
    }
    for (int pu = b0; pu < b1; ++pu) {
      const Link c = T.bond(pu);
      const int u = c.atom;
      for (int pw = b0; pw < b1; ++pw) {
        const Link w = T.bond(pw);
        // A chain with three bonded links reads the same from both central atoms, so only the one
        // with the larger index counts it.
        if (u < i)
          for (int pv = bond_start[u]; pv < bond_start[u + 1]; ++pv) chain(i, c, w, u, T.bond(pv));
        // No index test here: the neighbour link is always at the end of u, and the chain with it
        // at the other end is found when u is the vertex. For a bond 2-7, atom 7 finds the
        // neighbours of 2, and atom 2 those of 7. The rows of u are needed even when another
        // process owns it.
        for (int pv = near_start[u]; pv < near_start[u + 1]; ++pv) chain(i, c, w, u, T.near(pv));
      }
    }
    for (int pu = near_start[i]; pu < near_start[i + 1]; ++pu) {
      const Link c = T.near(pu);
      const int u = c.atom;
      // With the neighbour link in the centre both ends must be bonded, so the chain is symmetric
      // again and u < i keeps one of its two readings.
      if (u >= i) continue;
      for (int pw = b0; pw < b1; ++pw)
        for (int pv = bond_start[u]; pv < bond_start[u + 1]; ++pv) chain(i, c, T.bond(pw), u, T.bond(pv));
    }
  }
  *E += e;
}

}  // namespace qv
