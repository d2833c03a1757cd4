// The second-order coupling kernels over 1, 2 and 3 processes against their
// dense single-process twins: four atoms (row space 1, 4, 1, 4 functions
// in shells of 1 and 3; column space 4, 1, 4, 1), a coupling V with two
// blocks absent, a random symmetric R; V, G, H by the rows of the owned
// domains, F and R by half. F, G (on G's pattern) and H for the plain and
// the weighted member, and the first-order change of the weighted one.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_coupling.hpp"
#include "models/qm/single_process/f11_coupling.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;
// Rows and columns have different block sizes on the same atom, so a mix-up of the two offset
// lists cannot pass unnoticed. The shell sizes 1, 1, 3, 1, 1, 3 add up to the 10 row functions,
// and the closing 0 ends the list.
constexpr int kN = 4;
const Ints kRow{0, 1, 5, 6, 10}, kCol{0, 4, 5, 9, 10}, kShells{1, 1, 3, 1, 1, 3, 0};
constexpr int kNr = 10, kNc = 10;

// Arguments are the row atom and the column atom. Block (0, 3) is 1 by 1 and block (3, 1) is 4 by
// 1.
bool absent(int i, int k) { return (i == 0 && k == 3) || (i == 3 && k == 1); }

// V-type (row by column, rows of the owned domains) or by half (row by row).
SparseBlockMatrix* make(const Vec& D, bool half) {
  // By half, the columns are row functions too, so both the offsets and the dense width switch
  // together.
  const Ints& co = half ? kRow : kCol;
  const int Nc = half ? kNr : kNc;
  // The matrix is built in stages: row starts first, whose last entry is the block count, then the
  // column list, then the tables, whose block sizes depend on both. Each stage returns the pointer
  // to go on with.
  SparseBlockMatrix* M = mi_ma0(kN);
  Ints cols;
  M->row_start[0] = 0;
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k) {
      // Each block lands on exactly one process, which dense() relies on when it sums. With 2
      // processes, block (2, 1) by half goes to process 1 since 3 % 2 = 1, while a V-type row 2
      // goes whole to process 0.
      const bool mine = half ? k <= i && (i + k) % Nproc == Iproc : i % Nproc == Iproc && !absent(i, k);
      if (mine) cols.push_back(k);
    }
    M->row_start[i + 1] = static_cast<int32_t>(cols.size());
  }
  M = mi_ma1(M, kN);
  std::copy(cols.begin(), cols.end(), M->col_list);
  M = mi_ma(M, co.data(), kRow.data(), kN, 0);
  for (int i = 0; i < kN; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      // Blocks are stored row by row, nk entries wide. In V's block (1, 2), entry r = 2, c = 3 is
      // table entry 2 * 4 + 3 = 11 and dense entry (1 + 2) * 10 + 5 + 3 = 38.
      const int k = M->col_list[e], nk = co[k + 1] - co[k];
      for (int r = 0; r < kRow[i + 1] - kRow[i]; ++r)
        for (int c = 0; c < nk; ++c) M->table[e][r * nk + c] = D[(kRow[i] + r) * Nc + co[k] + c];
    }
  return M;
}

// Dense (summed over the processes); by half: both triangles.
Vec dense(const SparseBlockMatrix* M, bool half) {
  const Ints& co = half ? kRow : kCol;
  const int Nc = half ? kNr : kNc;
  // Blocks held elsewhere must stay zero here, or the sum over the processes would count them
  // wrongly.
  Vec D(kNr * Nc, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], nk = co[k + 1] - co[k];
      for (int r = 0; r < kRow[i + 1] - kRow[i]; ++r)
        for (int c = 0; c < nk; ++c) {
          const double x = M->table[e][r * nk + c];
          D[(kRow[i] + r) * Nc + co[k] + c] = x;
          // Diagonal blocks are stored as full squares and are taken as they are; mirroring them
          // would overwrite entries already read and could hide an asymmetry.
          if (half && k != i) D[(co[k] + c) * Nc + kRow[i] + r] = x;
        }
    }
  // Summed on process 0, then sent back to all. Every process has to make this call, so dense()
  // must stay outside any branch taken by the master alone.
  mpi_message(D.data(), static_cast<int64_t>(D.size()), kMsgDouble, 0, '+');
  mpi_message(D.data(), static_cast<int64_t>(D.size()), kMsgDouble, 0, 'b');
  return D;
}

struct Data {
  // The twins take e as one array, while the distributed kernels take two pointers, e and e + kNr.
  Vec V, V1, R, R1, e;  // e: the row energies, then the column ones
  Data() {
    // Each test builds its own Data, but the arena may be set up only once per process.
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{16} << 20, 0), made = true;
    // The fixed seed gives every process the same dense matrices without a message; a seed that
    // depends on the process would break the comparisons.
    std::mt19937 g(43);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    for (Vec* v : {&V, &V1}) {
      v->assign(kNr * kNc, 0.0);
      for (int r = 0; r < kNr; ++r)
        for (int c = 0; c < kNc; ++c) {
          // Finds the atoms that hold function r and function c: for r = 7 the row offsets 1, 5
          // and 6 are passed, which gives i = 3.
          int i = 0, k = 0;
          while (kRow[i + 1] <= r) ++i;
          while (kCol[k + 1] <= c) ++k;
          if (!absent(i, k)) (*v)[r * kNc + c] = u(g);
        }
    }
    for (Vec* v : {&R, &R1}) {
      v->assign(kNr * kNr, 0.0);
      for (int r = 0; r < kNr; ++r)
        for (int c = 0; c <= r; ++c) (*v)[r * kNr + c] = (*v)[c * kNr + r] = u(g);
    }
    // Row energies run from -0.9 to -0.45 and column energies from 0.6 to 1.5, so the differences
    // used as denominators lie between 1.05 and 2.4 and never vanish.
    for (int r = 0; r < kNr; ++r) e.push_back(-0.9 + 0.05 * r);
    for (int c = 0; c < kNc; ++c) e.push_back(0.6 + 0.1 * c);
  }
  Vec packed(const Vec& A) const {
    Vec P(kNr * (kNr + 1) / 2);
    // Lower triangle row by row: entry (3, 1) is stored at 3 * 4 / 2 + 1 = 7.
    for (int r = 0; r < kNr; ++r)
      for (int c = 0; c <= r; ++c) P[r * (r + 1) / 2 + c] = A[r * kNr + c];
    return P;
  }
  Vec unpacked(const Vec& P) const {
    Vec A(kNr * kNr);
    for (int r = 0; r < kNr; ++r)
      for (int c = 0; c < kNr; ++c) A[r * kNr + c] = r >= c ? P[r * (r + 1) / 2 + c] : P[c * (c + 1) / 2 + r];
    return A;
  }
};

double maxdiff(const Vec& a, const Vec& b, bool onV) {
  double d = 0.0;
  for (size_t x = 0; x < a.size(); ++x) {
    // A matrix on V's pattern has no room for the absent blocks, though the dense twin may have
    // values there, so onV leaves them out. Index 9 is row 0, column 9, in block (0, 3), and is
    // skipped.
    if (onV) {
      int i = 0, k = 0;
      while (kRow[i + 1] <= static_cast<int>(x) / kNc) ++i;
      while (kCol[k + 1] <= static_cast<int>(x) % kNc) ++k;
      if (absent(i, k)) continue;
    }
    d = std::max(d, std::fabs(a[x] - b[x]));
  }
  return d;
}

const Ints kDomain{0, 1, 2, 3};
// The same rule, i % Nproc, by which make() places V-type rows; the two must change together.
Ints owners() { return {0, 1 % Nproc, 2 % Nproc, 3 % Nproc}; }

TEST(QmN2bCouplingMpi, PlainAndWeightedEqualTheirTwins) {
  const Data d;
  const Ints own = owners();
  for (int weighted = 0; weighted < 2; ++weighted) {
    SparseBlockMatrix* V = make(d.V, false);
    SparseBlockMatrix* R = make(d.R, true);
    // The outputs start at 7.0, so a kernel that added to them instead of overwriting them would
    // fail.
    SparseBlockMatrix* F = make(Vec(kNr * kNr, 7.0), true);
    SparseBlockMatrix* G = make(Vec(kNr * kNc, 7.0), false);
    SparseBlockMatrix* H = make(Vec(kNr * kNc, 7.0), false);
    if (weighted)
      qm_n1_F2w(F, G, H, V, R, d.e.data(), d.e.data() + kNr, kShells.data(), kRow.data(), kCol.data(), kDomain.data(),
                own.data(), kN, kN, 0.0);
    else
      qm_n1_F2(F, G, V, R, d.e.data(), d.e.data() + kNr, kRow.data(), kCol.data(), kDomain.data(), own.data(), kN, kN,
               0.0);
    Vec Fp(kNr * (kNr + 1) / 2), v(kNr * kNc), T(kNr * kNc), Q(kNr * kNc);
    const Vec Rp = d.packed(d.R);
    if (weighted)
      qm_F11w(Fp.data(), v.data(), T.data(), Q.data(), Rp.data(), d.V.data(), 0.0, kShells.data(), d.e.data(), kNr,
              kNc);
    else
      qm_F11(Fp.data(), v.data(), T.data(), Rp.data(), d.V.data(), d.e.data(), 0.0, kNr, kNc);
    EXPECT_LT(maxdiff(dense(F, true), d.unpacked(Fp), false), 1e-14) << weighted;
    EXPECT_LT(maxdiff(dense(G, false), v, true), 1e-14) << weighted;
    if (weighted) {  // H = -1/2 R V / De, the twin's Q / De
      Vec h = Q;
      for (int r = 0; r < kNr; ++r)
        for (int c = 0; c < kNc; ++c) h[r * kNc + c] /= d.e[kNr + c] - d.e[r];
      EXPECT_LT(maxdiff(dense(H, false), h, true), 1e-14);
    }
    // Guards against a trivial pass in which both results are zero.
    EXPECT_GT(maxdiff(v, Vec(v.size(), 0.0), true), 1e-3);
    // V was the first matrix of this pass on the arena; releasing it also releases R, F, G and H,
    // made after it.
    arena_free(V);
  }
}

TEST(QmN2bCouplingMpi, FirstOrderChangeEqualsItsTwin) {
  const Data d;
  const Ints own = owners();
  SparseBlockMatrix* V = make(d.V, false);
  SparseBlockMatrix* V1 = make(d.V1, false);
  SparseBlockMatrix* R = make(d.R, true);
  SparseBlockMatrix* R1 = make(d.R1, true);
  SparseBlockMatrix* F = make(Vec(kNr * kNr, 0.0), true);
  SparseBlockMatrix* G = make(Vec(kNr * kNc, 0.0), false);
  SparseBlockMatrix* H = make(Vec(kNr * kNc, 0.0), false);
  SparseBlockMatrix* F1 = make(Vec(kNr * kNr, 7.0), true);
  SparseBlockMatrix* G1 = make(Vec(kNr * kNc, 7.0), false);
  // This call must come first: it fills H, which the first-order kernel below takes as input. In
  // the same way qm_F11w fills the T and Q handed on to qm_F11wx.
  qm_n1_F2w(F, G, H, V, R, d.e.data(), d.e.data() + kNr, kShells.data(), kRow.data(), kCol.data(), kDomain.data(),
            own.data(), kN, kN, 0.0);
  qm_n1_F2wx(F1, G1, V1, V, H, R1, R, d.e.data(), d.e.data() + kNr, kShells.data(), kRow.data(), kCol.data(),
             kDomain.data(), own.data(), kN, kN, 0.0);
  Vec Fp(kNr * (kNr + 1) / 2), v(kNr * kNc), T(kNr * kNc), Q(kNr * kNc), dF(Fp.size()), dv(v.size());
  const Vec Rp = d.packed(d.R), R1p = d.packed(d.R1);
  qm_F11w(Fp.data(), v.data(), T.data(), Q.data(), Rp.data(), d.V.data(), 0.0, kShells.data(), d.e.data(), kNr, kNc);
  qm_F11wx(dF.data(), dv.data(), T.data(), Q.data(), Rp.data(), R1p.data(), 0.0, d.V.data(), d.V1.data(),
           kShells.data(), d.e.data(), kNr, kNc);
  EXPECT_LT(maxdiff(dense(F1, true), d.unpacked(dF), false), 1e-14);
  EXPECT_LT(maxdiff(dense(G1, false), dv, true), 1e-14);
  EXPECT_GT(maxdiff(dv, Vec(dv.size(), 0.0), true), 1e-3);
  arena_free(V);
}

// Built patterns: the same results as the twins with nothing dropped, the
// outputs left on the arena in the order F, G, H; a large drop threshold
// keeps only the diagonal blocks of F; the check's differences are small.
TEST(QmN2bCouplingMpi, BuiltPatterns) {
  const Data d;
  const Ints own = owners();
  SparseBlockMatrix* V = make(d.V, false);
  SparseBlockMatrix* V1 = make(d.V1, false);
  SparseBlockMatrix* R = make(d.R, true);
  SparseBlockMatrix* R1 = make(d.R1, true);
  const Vec Rp = d.packed(d.R), R1p = d.packed(d.R1);
  Vec Fp(kNr * (kNr + 1) / 2), v(kNr * kNc), T(kNr * kNc), Q(kNr * kNc), dF(Fp.size()), dv(v.size());
  // Plain.
  SparseBlockMatrix *F = nullptr, *G = nullptr, *H = nullptr;
  // The kernel makes F and G itself and returns them through the pointers; -1.0 is the drop
  // threshold at which nothing is dropped.
  qm_n1_F2a(&F, &G, V, R, d.e.data(), d.e.data() + kNr, kRow.data(), kCol.data(), kDomain.data(), own.data(), kN, kN,
            -1.0, 0.0);
  qm_F11(Fp.data(), v.data(), T.data(), Rp.data(), d.V.data(), d.e.data(), 0.0, kNr, kNc);
  EXPECT_LT(maxdiff(dense(F, true), d.unpacked(Fp), false), 1e-14);
  // Here the whole matrix is compared, the blocks absent from V included, because the built
  // pattern has to cover them.
  EXPECT_LT(maxdiff(dense(G, false), v, false), 1e-14);
  arena_free(F);
  // Weighted, and its change.
  qm_n1_F2wa(&F, &G, &H, V, R, d.e.data(), d.e.data() + kNr, kShells.data(), kRow.data(), kCol.data(), kDomain.data(),
             own.data(), kN, kN, -1.0, 0.0);
  // The order of addresses matters to the callers: releasing F frees G and H only if they lie
  // above it.
  EXPECT_LT(reinterpret_cast<char*>(F), reinterpret_cast<char*>(G));
  EXPECT_LT(reinterpret_cast<char*>(G), reinterpret_cast<char*>(H));
  qm_F11w(Fp.data(), v.data(), T.data(), Q.data(), Rp.data(), d.V.data(), 0.0, kShells.data(), d.e.data(), kNr, kNc);
  EXPECT_LT(maxdiff(dense(F, true), d.unpacked(Fp), false), 1e-14);
  EXPECT_LT(maxdiff(dense(G, false), v, false), 1e-14);
  Vec h = Q;  // H = -1/2 R V / De
  for (int r = 0; r < kNr; ++r)
    for (int c = 0; c < kNc; ++c) h[r * kNc + c] /= d.e[kNr + c] - d.e[r];
  // R fills in blocks that V lacks: block (0, 3) of R V receives R(0, 1) V(1, 3), so H must hold
  // it.
  EXPECT_LT(maxdiff(dense(H, false), h, false), 1e-14);
  SparseBlockMatrix *F1 = nullptr, *G1 = nullptr;
  qm_n1_F2wxa(&F1, &G1, V1, V, H, R1, R, d.e.data(), d.e.data() + kNr, kShells.data(), kRow.data(), kCol.data(),
              kDomain.data(), own.data(), kN, kN, -1.0, 0.0);
  qm_F11wx(dF.data(), dv.data(), T.data(), Q.data(), Rp.data(), R1p.data(), 0.0, d.V.data(), d.V1.data(),
           kShells.data(), d.e.data(), kNr, kNc);
  EXPECT_LT(maxdiff(dense(F1, true), d.unpacked(dF), false), 1e-14);
  EXPECT_LT(maxdiff(dense(G1, false), dv, false), 1e-14);
  // Not earlier, since the change above still reads H; this also releases F1 and G1, made later.
  arena_free(F);
  // A drop threshold above every block: no off-diagonal block of F left.
  qm_n1_F2wa(&F, nullptr, nullptr, V, R, d.e.data(), d.e.data() + kNr, kShells.data(), kRow.data(), kCol.data(),
             kDomain.data(), own.data(), kN, kN, 1e3, 0.0);
  // Counted on each process over its own blocks, so no message is needed.
  int off = 0;
  for (int i = 0; i < kN; ++i)
    for (int e = F->row_start[i]; e < F->row_start[i + 1]; ++e) off += F->col_list[e] != i;
  EXPECT_EQ(off, 0);
  arena_free(F);
  // The check: central differences against the change.
  testing::internal::CaptureStdout();
  qm_n1_F2xa_test(V1, V, R1, R, d.e.data(), d.e.data() + kNr, kShells.data(), kRow.data(), kCol.data(), kDomain.data(),
                  own.data(), kN, kN, -1.0, 0.0);
  const std::string out = testing::internal::GetCapturedStdout();
  if (master) {
    int found = 0;
    // Reads the number after each "max=", four characters long. The bound is looser than 1e-14
    // because central differences carry their own error.
    for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1), ++found)
      EXPECT_LT(std::stod(out.substr(at + 4)), 1e-7) << out.substr(at, 12);
    // Without this count, output with no "max=" at all would pass the loop unchecked.
    EXPECT_EQ(found, 2) << out;
    EXPECT_NE(out.find("D1x:"), std::string::npos);
  }
  arena_free(V);
}

}  // namespace
}  // namespace qv
