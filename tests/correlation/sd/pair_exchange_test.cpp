// The AO exchange-type contractions of pair matrices inside a process group
// (1, 2, 3 and 5 processes; with 5 some own no slice). Water cc-pVDZ, the
// reference integrals dealt over the processes as the integral step deals
// them, pair matrices without structure. References: R_kl = sum (mu la|nu
// si) X_kl(la, si) over the full four-index array, in the symmetric form
// also R_lk = R_kl^T (on the diagonal only that, written last); the density update against the energy it is the
// derivative of, sum over stored values v dG = sum_kl <P'_kl, R(Q'_kl)>
// (exact, the energy being linear in the integrals); in batches of one pair
// the same results. The three-index density contraction against R_mu,p =
// sum (mu nu|la si) G_nu,la si over the full array, for two adjacent
// orbital ranges added to a matrix that is not zero, one slot per batch.
#include "correlation/sd/ao/pair_exchange.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/quadruple_stream.hpp"
#include "correlation/conventional/record_shells.hpp"
#include "correlation/conventional/shell_quadruples.hpp"
#include "correlation/sd/ao/three_index_density.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hf_fixture.hpp"

namespace qv::pair_exchange_test {
namespace {

namespace r = sd_rec;

// The program's own integral record of the basis (the fixture's "VNNNN"
// holds the reference integrals in its own layout).
constexpr char kV[] = "VNNNNs";
constexpr char kG[] = "GNNNN";
constexpr char kFkIn[] = "fk22.in";  // the pair matrices of one list, matrix t = k + nk l
constexpr char kFkOut[] = "fk22.out";

class PairExchange : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    load(water("cc-pVDZ"));
    prepare();
    write_record(kV, b_, Writer::kGroups, 1e-14);
    n = n_;
    nn = n * n;
  }
  // Pair matrix of (k, l) for a tag, without structure.
  std::vector<double> matrix(int tag, int k, int l) const {
    std::vector<double> M(nn);
    for (int64_t x = 0; x < nn; ++x) M[x] = std::sin(0.37 * x + 1.1 * k + 0.7 * l + 0.3 * tag) * 0.2;
    return M;
  }
  // A pair-matrix record of nk x nl pairs, sliced over l.
  void put_pairs(const char* name, int tag, int nk, int nl) {
    rsd_alloc(name, static_cast<int>(n), static_cast<int>(n), nk, nl, 1);
    for (int l = 0; l < nl; ++l)
      if (rsd_owns(l))
        for (int k = 0; k < nk; ++k)
          disk_write(name, 8 * (rsd_slice_slot(l) * nk + k) * nn, matrix(tag, k, l).data(), 8 * nn);
  }
  std::vector<double> pair(const char* name, int k, int l, int nk) const {
    std::vector<double> M(nn, 0.0);
    if (rsd_owns(l)) disk_read(name, 8 * (rsd_slice_slot(l) * nk + k) * nn, M.data(), 8 * nn);
    mpi_message(M.data(), nn, kMsgDouble, rsd_slice_owner(l), 'b');
    return M;
  }
  // R(mu, nu) = sum (mu la|nu si) X(la, si).
  std::vector<double> contract(const std::vector<double>& X) const {
    std::vector<double> R(nn, 0.0);
    for (int64_t mu = 0; mu < n; ++mu)
      for (int64_t nu = 0; nu < n; ++nu) {
        double s = 0.0;
        for (int64_t la = 0; la < n; ++la)
          for (int64_t si = 0; si < n; ++si) s += integrals_[((mu * n + la) * n + nu) * n + si] * X[la + n * si];
        R[mu + n * nu] = s;
      }
    return R;
  }
  // Every stored value of this process's record, in stream order.
  std::vector<double> values(const char* name) const {
    RecordShells sh = read_record_shells(name, static_cast<int>(n));
    std::vector<int32_t> sizes(sh.ns);
    for (int s = 0; s < sh.ns; ++s) sizes[s] = sh.starts[s + 1] - sh.starts[s];
    const int64_t W = block_record::chunk_words(sh.largest);
    std::vector<double> chunk(W), out;
    walk_quadruples(name, sh, sizes.data(), chunk.data(), W, false, [&](double* v, int i, int j, int k, int l) {
      out.insert(out.end(), v, v + int64_t{sizes[i]} * sizes[j] * sizes[k] * sizes[l]);
    });
    arena_free(sh.starts);
    return out;
  }
  // Leaves the arena room beyond the chunk of the walk for `room` doubles
  // (and the small tables): one pair or one slot per batch.
  double* squeeze(int64_t room) const {
    RecordShells sh = read_record_shells(kV, static_cast<int>(n));
    const int64_t W = block_record::chunk_words(sh.largest);
    arena_free(sh.starts);
    uint64_t free = 0;
    memm(&free, 0, 'm');
    return arena_alloc<double>(static_cast<int64_t>(free / 8) - (W + room + 512));
  }
  int64_t n = 0, nn = 0;
};

double worst(const std::vector<double>& a, const std::vector<double>& b) {
  double w = 0.0;
  for (size_t x = 0; x < a.size(); ++x) w = std::max(w, std::abs(a[x] - b[x]));
  return w;
}

TEST_F(PairExchange, ContractionIsTheFourIndexSum) {
  struct Case {
    int nk, nl, sym;
    bool squeezed;
  };
  for (const Case c : {Case{3, 3, 1, false}, Case{2, 3, 0, false}, Case{3, 3, 1, true}, Case{1, 1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.nk << " x " << c.nl << " sym " << c.sym << " squeezed " << c.squeezed);
    const int nl = c.sym ? c.nk : c.nl;
    put_pairs(r::kTvvoo, 1, c.nk, nl);
    put_pairs(r::kGvvoo, 2, c.nk, nl);  // every slot overwritten
    double* block = c.squeezed ? squeeze(3 * nn) : nullptr;
    FKnnooI(r::kGvvoo, r::kTvvoo, kV, c.nk, c.nl, c.sym);
    if (block != nullptr) arena_free(block);
    double w = 0.0;
    for (int l = 0; l < nl; ++l)
      for (int k = 0; k < c.nk; ++k) {
        if (c.sym && k > l) continue;
        const std::vector<double> want = contract(matrix(1, k, l));
        // On the diagonal of the symmetric list the transpose is written last.
        if (!c.sym || k != l) w = std::max(w, worst(pair(r::kGvvoo, k, l, c.nk), want));
        if (c.sym) {
          std::vector<double> t(nn);
          for (int64_t p = 0; p < n; ++p)
            for (int64_t q = 0; q < n; ++q) t[q + n * p] = want[p + n * q];
          w = std::max(w, worst(pair(r::kGvvoo, l, k, c.nk), t));
        }
      }
    EXPECT_LT(w, 1e-9);
    disk_free(r::kGvvoo);
    disk_free(r::kTvvoo);
  }
}

// The same contraction by the MP2 gradient's Fock build over the stored
// shell quadruples, all pairs in one batch on the master (its own batching
// and reduction; both skip the values below 1e-10 alike).
TEST_F(PairExchange, ContractionIsTheShellQuadrupleBuild) {
  const int nk = 2, nl = 3, m = nk * nl;
  put_pairs(r::kTvvoo, 1, nk, nl);
  put_pairs(r::kGvvoo, 2, nk, nl);
  FKnnooI(r::kGvvoo, r::kTvvoo, kV, nk, nl, 0);
  if (master) {
    disk_alloc(kFkIn, 8 * m * nn);
    for (int l = 0; l < nl; ++l)
      for (int k = 0; k < nk; ++k) disk_write(kFkIn, 8 * (k + nk * l) * nn, matrix(1, k, l).data(), 8 * nn);
  }
  FK22I(kFkOut, kFkIn, kV, nullptr, m);
  double w = 0.0, big = 0.0;
  std::vector<double> F(nn);
  for (int l = 0; l < nl; ++l)
    for (int k = 0; k < nk; ++k) {
      const std::vector<double> R = pair(r::kGvvoo, k, l, nk);
      if (!master) continue;
      disk_read(kFkOut, 8 * (k + nk * l) * nn, F.data(), 8 * nn);
      w = std::max(w, worst(R, F));
      for (const double x : R) big = std::max(big, std::abs(x));
    }
  if (master) {
    EXPECT_GT(big, 0.1);
    EXPECT_LE(w, 1e-12 * big);
    disk_free(kFkOut);
    disk_free(kFkIn);
  }
  disk_free(r::kGvvoo);
  disk_free(r::kTvvoo);
}

TEST_F(PairExchange, DensityIsTheDerivativeOfTheContractedEnergy) {
  struct Case {
    int nk, nl, mode;
    double f;
  };
  const std::vector<double> v = values(kV);
  for (const Case c : {Case{3, 3, 2, 1.0}, Case{3, 3, 1, 0.25}, Case{2, 3, 0, 1.0}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    const int nl = c.mode != 0 ? c.nk : c.nl;
    put_pairs(r::kTvvoo, 3, c.nk, nl);  // P
    put_pairs(r::kGvvoo, 4, c.nk, nl);  // Q
    // G starts as a copy of the integral record.
    RecordShells sh = read_record_shells(kV, static_cast<int>(n));
    const int64_t bytes = block_record::header_bytes(sh.ns) + 8 * (sh.blocks + sh.values);
    arena_free(sh.starts);
    std::vector<unsigned char> raw(bytes);
    disk_read(kV, 0, raw.data(), bytes);
    disk_write(kG, 0, raw.data(), bytes);
    DKnnooI(r::kTvvoo, r::kGvvoo, kG, c.nk, c.nl, c.mode, c.f);
    const std::vector<double> g = values(kG);
    double e = 0.0;
    for (size_t x = 0; x < v.size(); ++x) e += v[x] * (g[x] - v[x]);
    mpi_message(&e, 1, kMsgDouble, 0, '+');
    double want = 0.0;
    for (int l = 0; l < nl; ++l)
      for (int k = 0; k < c.nk; ++k) {
        if (c.mode != 0 && k > l) continue;
        std::vector<double> P = matrix(3, k, l), Q = matrix(4, k, l), Pp(nn);
        for (double& x : Q) x *= (c.mode != 0 && k != l) ? 2.0 : 1.0;
        for (int64_t p = 0; p < n; ++p)
          for (int64_t q = 0; q < n; ++q)
            Pp[p + n * q] = c.f * (c.mode == 2 ? 2.0 * P[p + n * q] - P[q + n * p] : P[p + n * q]);
        const std::vector<double> R = contract(Q);
        for (int64_t x = 0; x < nn; ++x) want += Pp[x] * R[x];
      }
    if (master) {
      EXPECT_NEAR(e, want, 1e-9 * std::abs(want)) << want;
    }
    disk_free(kG);
    disk_free(r::kGvvoo);
    disk_free(r::kTvvoo);
  }
}

// The symmetric list by the pair combinations against the stored-quadruple
// route (FKnnooI, the eight images of every value) and the four-index sum:
// all pairs in one batch, batches of one pair, one occupied orbital; with
// less than twice the combinations free there are none.
TEST_F(PairExchange, PairCombinationsGiveTheStoredQuadrupleRoute) {
  struct Case {
    int nk;
    bool squeezed;
  };
  const int64_t P = n * (n + 1) / 2, Q = n * (n - 1) / 2;
  for (const Case c : {Case{4, false}, Case{3, true}, Case{1, false}}) {
    SCOPED_TRACE(testing::Message() << c.nk << " squeezed " << c.squeezed);
    put_pairs(r::kTvvoo, 5, c.nk, c.nk);
    put_pairs(r::kGvvoo, 2, c.nk, c.nk);
    put_pairs(r::kAvvoo, 2, c.nk, c.nk);
    FKnnooI(r::kAvvoo, r::kTvvoo, kV, c.nk, c.nk, 1);
    PairCombinations W = VnnPMI(kV, static_cast<int>(n));
    ASSERT_TRUE(W.ready());
    double* block = nullptr;
    if (c.squeezed) {
      uint64_t free = 0;
      memm(&free, 0, 'm');
      block = arena_alloc<double>(static_cast<int64_t>(free / 8) - (nn + 3 * (P + Q) + 64));
    }
    FKnnooPM(r::kGvvoo, r::kTvvoo, W, c.nk);
    if (block != nullptr) arena_free(block);
    pair_combinations_close(W);
    double w = 0.0, wf = 0.0, big = 0.0;
    for (int l = 0; l < c.nk; ++l)
      for (int k = 0; k < c.nk; ++k) {
        const std::vector<double> got = pair(r::kGvvoo, k, l, c.nk), old = pair(r::kAvvoo, k, l, c.nk);
        w = std::max(w, worst(got, old));
        std::vector<double> want = contract(matrix(5, std::min(k, l), std::max(k, l)));
        // The transpose below the diagonal, and on it (written last).
        if (k >= l)
          for (int64_t p = 0; p < n; ++p)
            for (int64_t q = p + 1; q < n; ++q) std::swap(want[p + n * q], want[q + n * p]);
        wf = std::max(wf, worst(got, want));
        for (const double x : old) big = std::max(big, std::abs(x));
      }
    EXPECT_GT(big, 0.1);
    EXPECT_LE(w, 1e-13 * big);
    EXPECT_LT(wf, 1e-9);
    for (const char* x : {r::kAvvoo, r::kGvvoo, r::kTvvoo}) disk_free(x);
  }
  const int64_t need = P * (P + 1) / 2 + Q * (Q + 1) / 2;
  uint64_t free = 0;
  memm(&free, 0, 'm');
  double* block = arena_alloc<double>(static_cast<int64_t>(free / 8) - (2 * need - 64));
  PairCombinations none = VnnPMI(kV, static_cast<int>(n));
  EXPECT_FALSE(none.ready());
  pair_combinations_close(none);
  arena_free(block);
}

// No pair: nothing read beyond the header, nothing written.
TEST_F(PairExchange, NoPairsLeaveTheRecordsAlone) {
  const std::vector<double> before = values(kV);
  FKnnooI(r::kGvvoo, r::kTvvoo, kV, 0, 0, 1);
  DKnnooI(r::kTvvoo, r::kGvvoo, kV, 0, 0, 2, 1.0);
  EXPECT_EQ(values(kV), before);
}

// Slices of the three-index densities: orbital s, matrix nu, packed (la si).
double gamma(int s, int64_t nu, int64_t lasi) { return 0.3 * std::cos(0.41 * lasi + 0.9 * nu + 1.7 * s); }

TEST_F(PairExchange, ThreeIndexDensityContractionIsTheFourIndexSum) {
  const int64_t npk = n * (n + 1) / 2;
  const int M = 9;
  // R starts at 0.5 everywhere; columns 1-3 and 4-8 receive two ranges.
  std::vector<double> R0(n * M, 0.5);
  if (master) disk_write(r::kCa, 0, R0.data(), 8 * n * M);
  struct Range {
    int off, ns;
    bool squeezed;
  };
  const Range ranges[] = {{1, 3, false}, {4, 5, true}};
  for (const Range& g : ranges) {
    rsd_alloc(r::kTvvoo, static_cast<int>(npk), 1, static_cast<int>(n), g.ns, 1);
    std::vector<double> slice(n * npk);
    for (int s = 0; s < g.ns; ++s)
      if (rsd_owns(s)) {
        for (int64_t nu = 0; nu < n; ++nu)
          for (int64_t x = 0; x < npk; ++x) slice[nu * npk + x] = gamma(g.off + s, nu, x);
        disk_write(r::kTvvoo, 8 * rsd_slice_slot(s) * n * npk, slice.data(), 8 * n * npk);
      }
    // One slot of the blocked batch, then the fixed part, with half a slot spare.
    RecordShells sh = read_record_shells(kV, static_cast<int>(n));
    std::vector<int32_t> sizes(sh.ns);
    std::vector<int64_t> T(int64_t{sh.ns} * sh.ns * (sh.ns + 1) / 2 + 1);
    nnnind(T.data(), sizes.data(), sh.starts, sh.ns);
    arena_free(sh.starts);
    const int64_t slot = T.back(), fixed = n * g.ns + std::max<int64_t>(n * g.ns, npk);
    double* block = g.squeezed ? squeeze(slot * 3 / 2 + fixed + n * g.ns) : nullptr;
    YnnnoI(r::kTvvoo, kV, r::kCa, static_cast<int>(n), g.off, g.ns);
    if (block != nullptr) arena_free(block);
    disk_free(r::kTvvoo);
  }
  YnnnoI(r::kTvvoo, kV, r::kCa, static_cast<int>(n), 0, 0);  // no orbital: nothing happens
  std::vector<double> got(n * M);
  if (master) disk_read(r::kCa, 0, got.data(), 8 * n * M);
  mpi_message(got.data(), n * M, kMsgDouble, 0, 'b');
  double w = 0.0;
  for (int p = 0; p < M; ++p)
    for (int64_t mu = 0; mu < n; ++mu) {
      double want = 0.5;
      if (p >= 1)
        for (int64_t nu = 0; nu < n; ++nu)
          for (int64_t la = 0; la < n; ++la)
            for (int64_t si = 0; si < n; ++si)
              want += integrals_[((mu * n + nu) * n + la) * n + si] *
                      gamma(p, nu, la >= si ? la * (la + 1) / 2 + si : si * (si + 1) / 2 + la);
      w = std::max(w, std::abs(got[mu + n * p] - want));
    }
  EXPECT_LT(w, 1e-9);
}

}  // namespace
}  // namespace qv::pair_exchange_test
