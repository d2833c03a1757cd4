// Start orbitals from hybrid clusters over 1, 2 and 3 processes: four
// atoms (1, 4, 1, 4 functions), a random symmetric Heff, four electron
// pairs; in both layouts the ten rows are orthonormal over the basis, four
// of them occupied, and the printed occupied energy sum is the trace of
// Heff over the occupied rows.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_start_orbitals.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;
constexpr int kN = 4, kNf = 10, kNo = 4;
// Block i covers functions kOff[i] to kOff[i + 1] - 1, so block 1 holds 1 to 4; the last offset
// has to equal kNf.
const Ints kOff{0, 1, 5, 6, 10}, kDomain{0, 1, 2, 3};

// Keeps blocks with k <= i, and gives block (i, k) to process (i + k) % Nproc, so exactly one
// process holds it: with two processes, (2, 1) goes to process 1.
SparseBlockMatrix* by_half(const Vec& D) {
  SparseBlockMatrix* M = mi_ma0(kN);
  Ints cols;
  M->row_start[0] = 0;
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k <= i; ++k)
      if ((i + k) % Nproc == Iproc) cols.push_back(k);
    M->row_start[i + 1] = static_cast<int32_t>(cols.size());
  }
  // Both calls return the pointer to use from here on; col_list is filled only after the first,
  // table only after the second.
  M = mi_ma1(M, kN);
  std::copy(cols.begin(), cols.end(), M->col_list);
  M = mi_ma(M, kOff.data(), kOff.data(), kN, 0);
  for (int i = 0; i < kN; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      const int k = M->col_list[e], nk = kOff[k + 1] - kOff[k];
      for (int r = 0; r < kOff[i + 1] - kOff[i]; ++r)
        for (int c = 0; c < nk; ++c) M->table[e][r * nk + c] = D[(kOff[i] + r) * kNf + kOff[k] + c];
    }
  return M;
}

// Dense rows of a coefficient matrix (row offsets ro), summed over processes.
Vec rows_of(const SparseBlockMatrix* C, const Ints& ro, int R) {
  // Blocks held elsewhere stay zero here, so the sum below gives the full matrix as long as no two
  // processes hold the same block.
  Vec D(ro[R] * kNf, 0.0);
  for (int i = 0; i < R; ++i)
    for (int e = C->row_start[i]; e < C->row_start[i + 1]; ++e) {
      const int k = C->col_list[e], nk = kOff[k + 1] - kOff[k];
      for (int r = 0; r < ro[i + 1] - ro[i]; ++r)
        for (int c = 0; c < nk; ++c) D[(ro[i] + r) * kNf + kOff[k] + c] = C->table[e][r * nk + c];
    }
  mpi_message(D.data(), static_cast<int64_t>(D.size()), kMsgDouble, 0, '+');
  mpi_message(D.data(), static_cast<int64_t>(D.size()), kMsgDouble, 0, 'b');
  return D;
}

TEST(QmN2bStartOrbitalsMpi, OrthonormalRowsAndTheOccupiedSum) {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0), made = true;
  // The fixed seed gives every process the same H without a message.
  std::mt19937 g(107);
  std::uniform_real_distribution<double> u(-0.2, 0.2);
  Vec H(kNf * kNf, 0.0);
  for (int r = 0; r < kNf; ++r) {
    for (int c = 0; c < r; ++c) H[r * kNf + c] = H[c * kNf + r] = u(g);
    // The diagonal rises from -1.0 to 0.8 in steps of 0.2.
    H[r * kNf + r] = -1.0 + 0.2 * r;
  }
  const Ints domainOwner{0, 1 % Nproc, 2 % Nproc, 3 % Nproc};
  for (int mode : {1, 0}) {
    SparseBlockMatrix* Hm = by_half(H);
    SparseBlockMatrix *Co = nullptr, *Cv = nullptr;
    Ints oo(kN + 1), vo(kN + 1);
    testing::internal::CaptureStdout();
    qm_n1_C0(&Co, &Cv, oo.data(), vo.data(), Hm->table, kOff.data(), 0.5, 1.0 / 64.0, 1.0 / 65536.0, Hm->col_list,
             Hm->row_start, domainOwner.data(), kDomain.data(), domainOwner.data(), 1, kNo, kN, kN, 16, 256, mode);
    const std::string out = testing::internal::GetCapturedStdout();
    Ints ro(kNo + 1), rv(kNf - kNo + 1);
    // With mode 0 each orbital is a row block of its own, so the offsets are simply 0, 1, 2 and so
    // on; with mode 1 the rows are grouped by the offsets the call wrote to oo and vo.
    for (size_t k = 0; k < ro.size(); ++k) ro[k] = static_cast<int32_t>(k);
    for (size_t k = 0; k < rv.size(); ++k) rv[k] = static_cast<int32_t>(k);
    const Vec O = mode ? rows_of(Co, oo, kN) : rows_of(Co, ro, kNo);
    const Vec V = mode ? rows_of(Cv, vo, kN) : rows_of(Cv, rv, kNf - kNo);
    Vec all = O;
    all.insert(all.end(), V.begin(), V.end());
    // Ten rows of ten values; the loops below index all 100.
    ASSERT_EQ(all.size(), static_cast<size_t>(kNf * kNf)) << out;
    for (int p = 0; p < kNf; ++p)
      for (int q = 0; q < kNf; ++q) {
        double s = 0.0;
        for (int c = 0; c < kNf; ++c) s += all[p * kNf + c] * all[q * kNf + c];
        EXPECT_NEAR(s, p == q ? 1.0 : 0.0, 1e-12) << mode << " " << p << " " << q;
      }
    // This trace does not change when the occupied rows are rotated among themselves, so it needs
    // no particular choice of orbitals.
    double Eo = 0.0;
    for (int p = 0; p < kNo; ++p)
      for (int r = 0; r < kNf; ++r)
        for (int c = 0; c < kNf; ++c) Eo += O[p * kNf + r] * H[r * kNf + c] * O[p * kNf + c];
    if (master) {
      // Only the master checks the printed text; at + 6 skips the six characters of the label.
      const size_t at = out.find(" Eo = ");
      ASSERT_NE(at, std::string::npos) << out;
      EXPECT_NEAR(std::stod(out.substr(at + 6)), Eo, 1e-9) << out;
      EXPECT_NE(out.find(" nmax = "), std::string::npos);
    }
    arena_free(Hm);
  }
}

}  // namespace
}  // namespace qv
