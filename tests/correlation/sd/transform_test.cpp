// The restricted transformation inside a process group (ctest runs 1, 2, 3
// and 5 processes; with 5, processes own no slice of the occupied-sliced
// blocks of water). References: each slice kernel against its formula in
// dense loops on slices without structure; for water cc-pVDZ (geometry A,
// converged RHF) every molecular-orbital block against the full four-index
// integrals transformed directly, the Fock blocks against the orbital
// energies, the frozen-core MP2 energy of a peer (psi4 1.3.2 conventional,
// -0.2122299599) and, with all electrons, the SCF energy rebuilt from the
// occupied blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/spin_records.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/transform.hpp"
#include "correlation/sd/transform/unrestricted_transform.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hf_fixture.hpp"

namespace qv {
namespace {

namespace tfr = sd_rec;

// A "ci." record of the singles-and-doubles methods from its letters and spin
// suffix: ("Rvvoo", "ab") is "ci.Rvvooab" (the tests' own tables name blocks by letters).
inline sd_rec::SdName transform_ci_name(const char* letters, const char* spin = "") {
  // The joined string is a temporary that lives until the end of the full expression, so its
  // characters stay valid for the whole call of spin_name.
  return sd_rec::spin_name((std::string("ci.") + letters).c_str(), spin);
}


// The program's own integral record of the basis (the SCF here runs on the
// reference integrals of its fixture).
constexpr char kStoredName[] = "VNNNNs";

// Test values without structure: element x of slice s of a record tag.
double stored_filler(int tag, int64_t s, int64_t x) {
  // The value depends on record tag, slice and element together, so a kernel that reads the wrong
  // slice or transposes two indices gets a different sum. For tag 1, slice 0, element 0 it is 0.3
  // * sin(0.37) + 0.01, about 0.1185.
  return 0.3 * std::sin(0.71 * x + 1.3 * s + 0.37 * tag) + 0.01 * tag;
}

// Writes the owned slices of a record of Ns slices of S doubles.
void fill_slices(const char* name, int tag, int64_t S, int Ns) {
  // One buffer of S doubles is refilled for each owned slice. The filler takes the global slice
  // number s, while the file offset takes the local slot: process 0 of 3 owns slices 0 and 3 out
  // of 4, and its record has room for just those two.
  std::vector<double> v(S);
  for (int s = 0; s < Ns; ++s) {
    if (!rsd_owns(s)) continue;
    for (int64_t x = 0; x < S; ++x) v[x] = stored_filler(tag, s, x);
    disk_write(name, 8 * rsd_slice_slot(s) * S, v.data(), 8 * S);
  }
}

// Largest |record - want(s, x)| over this process's slices, maximum over all.
double worst_slice_error(const char* name, int64_t S, int Ns, const std::function<double(int64_t, int64_t)>& want) {
  // A process that owns no slice keeps 0.0, which cannot raise the maximum. It still has to reach
  // the two messages at the end, since the whole group takes part in them.
  double worst = 0.0;
  std::vector<double> v(S);
  for (int s = 0; s < Ns; ++s) {
    if (!rsd_owns(s)) continue;
    disk_read(name, 8 * rsd_slice_slot(s) * S, v.data(), 8 * S);
    for (int64_t x = 0; x < S; ++x) {
      const double d = std::abs(v[x] - want(s, x));
      // std::max(worst, NaN) would return worst and hide the failure, because comparisons with NaN
      // are false. The NaN is therefore turned into 1e300, which survives later slices and the
      // maximum over the processes and fails any tolerance used here.
      worst = std::isnan(d) ? 1e300 : std::max(worst, d);
      if (std::isnan(d)) break;
    }
  }
  // The maximum is first collected on process 0 and then broadcast, so every process asserts on
  // the same number and they pass or fail together.
  mpi_message(&worst, 1, kMsgDouble, 0, '>');
  mpi_message(&worst, 1, kMsgDouble, 0, 'b');
  return worst;
}

// Index of a symmetric pair in packed lower-triangle storage; the order of the arguments does not
// matter. pk(3, 1) = 3 * 4 / 2 + 1 = 7 and pk(1, 3) gives the same 7. For n orbitals the results
// run from 0 to n(n+1)/2 - 1.
int64_t pk(int64_t p, int64_t q) { return p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p; }

// Runs single slice kernels on a small artificial coefficient matrix. c() is public because the
// formulas of the cases receive a plain SliceKernels reference, through which the derived test
// class could not call a protected member.
class SliceKernels : public HfRecords {
 public:
  // Coefficient of basis function p in the x-th orbital of the transformed range. Storage is by
  // columns and the range begins at column first, so c(2, 0) is C_[2 + 5 * 1] = C_[7].
  double c(int64_t p, int64_t x) const { return C_[p + N * (first + x)]; }

 protected:
  // The extents differ from one another, so a mixed-up pair shows in the result. Columns 1 to 3
  // are transformed, leaving columns 0 and 4 outside to expose a wrong offset. Being static
  // constants, they can be used in the capture-free run lambdas.
  static constexpr int N = 5, first = 1, count = 3, m = 2, slices = 4;
  void SetUp() override {
    // The base SetUp has to come first: this class writes kCa below without allocating it.
    HfRecords::SetUp();
    C_.resize(N * N);
    // x % (N + 1) == 0 picks the diagonal, x = 0, 6, 12, 18 and 24, and adds 0.5 there. The
    // columns are not orthonormal, and need not be, since each kernel is a plain linear sum over
    // them.
    for (int64_t x = 0; x < N * N; ++x) C_[x] = 0.5 * std::cos(0.9 * x + 0.2) + (x % (N + 1) == 0 ? 0.5 : 0.0);
    // The record is written on the master alone, but C_ is filled on every process, because each
    // one evaluates the reference formula for the slices it owns.
    if (master) disk_write(tfr::kCa, 0, C_.data(), 8 * N * N);
  }
  std::vector<double> C_;
};

struct TransformCase {
  const char* name;
  // Doubles in one slice of the input and of the output record. Each case sets them from its own
  // index shape, and they size both the records and the comparison.
  int64_t in_size, out_size;
  std::function<void()> run;
  // The wanted output element x of slice s from the input filler.
  std::function<double(const SliceKernels&, int64_t, int64_t)> want;
};

TEST_F(SliceKernels, EachKernelIsItsFormula) {
  constexpr int64_t n = N, np = n * (n + 1) / 2;
  // Rebuilds an input element from the filler instead of reading the record. The tag 1 must match
  // the tag given to fill_slices below.
  auto in = [](int64_t s, int64_t x) { return stored_filler(1, s, x); };
  const TransformCase cases[] = {
      {"RnmnjCmi", np * n, n * n * count,
       [] { rsd_RnmnjCmi(tfr::kRnnoo, tfr::kRnnno, tfr::kCa, N, first, count, slices); },
       [&](const SliceKernels& k, int64_t s, int64_t x) {  // [p, r, x] = sum_q in[(pq), r] C_qx
         // Undoes x = p + n * r + n * n * y, with p running fastest. For x = 37 and n = 5 this
         // gives p = 2, r = 2, y = 1, and back again 2 + 10 + 25 = 37.
         const int64_t p = x % n, rr = x / n % n, y = x / (n * n);
         double t = 0.0;
         for (int64_t q = 0; q < n; ++q) t += in(s, pk(p, q) + np * rr) * k.c(q, y);
         return t;
       }},
      {"RnnmjCmi", np * n, np * count,
       [] { rsd_RnnmjCmi(tfr::kRnnoo, tfr::kRnnno, tfr::kCa, N, first, count, slices); },
       [&](const SliceKernels& k, int64_t s, int64_t x) {  // [(pq), x] = sum_r in[(pq), r] C_rx
         // The packed pair passes through unchanged and the third index is contracted. With np =
         // 15, output element x = 32 is pair 2 of new orbital 2.
         const int64_t pq = x % np, y = x / np;
         double t = 0.0;
         for (int64_t rr = 0; rr < n; ++rr) t += in(s, pq + np * rr) * k.c(rr, y);
         return t;
       }},
      {"RnjmkCmi", n * n * m, n * count * m,
       [] { rsd_RnjmkCmi(tfr::kRnnoo, tfr::kRnnno, tfr::kCa, N, first, count, m, slices); },
       [&](const SliceKernels& k, int64_t s, int64_t x) {  // [p, x, k] = sum_r in[p, r, k] C_rx
         // This input holds full n * n squares rather than packed pairs, so elements are addressed
         // by p + n * r without pk. The new index lands in the middle: x = 22 splits into p = 2, y
         // = 1, k = 1.
         const int64_t p = x % n, y = x / n % count, kk = x / (n * count);
         double t = 0.0;
         for (int64_t rr = 0; rr < n; ++rr) t += in(s, p + n * rr + n * n * kk) * k.c(rr, y);
         return t;
       }},
      {"RnmikCmj", np * m, n * m * count,
       [] { rsd_RnmikCmj(tfr::kRnnoo, tfr::kRnnno, tfr::kCa, N, first, m, count, slices); },
       [&](const SliceKernels& k, int64_t s, int64_t x) {  // [p, k, x] = sum_q in[(pq), k] C_qx
         // The sum is the same as in the next case, but the new index goes last instead of second.
         // Here x = 22 means p = 2, k = 0, y = 2; there it means p = 2, y = 1, k = 1. The two
         // kernels also take m and count in opposite order.
         const int64_t p = x % n, kk = x / n % m, y = x / (n * m);
         double t = 0.0;
         for (int64_t q = 0; q < n; ++q) t += in(s, pk(p, q) + np * kk) * k.c(q, y);
         return t;
       }},
      {"RnmjkCmi", np * m, n * count * m,
       [] { rsd_RnmjkCmi(tfr::kRnnoo, tfr::kRnnno, tfr::kCa, N, first, count, m, slices); },
       [&](const SliceKernels& k, int64_t s, int64_t x) {  // [p, x, k] = sum_q in[(pq), k] C_qx
         const int64_t p = x % n, y = x / n % count, kk = x / (n * count);
         double t = 0.0;
         for (int64_t q = 0; q < n; ++q) t += in(s, pk(p, q) + np * kk) * k.c(q, y);
         return t;
       }},
      {"RmjklCmi", n * m * 3, count * m * 3,
       [] { rsd_RmjklCmi(tfr::kRnnoo, tfr::kRnnno, tfr::kCa, N, first, count, m, 3, slices); },
       [&](const SliceKernels& k, int64_t s, int64_t x) {  // [x, y, z] = sum_r C_rx in[r, y, z]
         // The leading index is the one transformed, so the two behind it can be treated as a
         // single combined index yz of extent m * 3 = 6. Output element x = 7 is new orbital 1 of
         // combined index 2, summed over input elements 10 to 14.
         const int64_t y = x % count, yz = x / count;
         double t = 0.0;
         for (int64_t rr = 0; rr < n; ++rr) t += k.c(rr, y) * in(s, rr + n * yz);
         return t;
       }},
  };
  for (const TransformCase& kc : cases) {
    SCOPED_TRACE(kc.name);
    // Both records are declared as in_size or out_size rows by 1 by 1, since the kernels are given
    // their index extents as arguments and the records need just the right number of doubles per
    // slice.
    rsd_alloc(tfr::kRnnno, static_cast<int>(kc.in_size), 1, 1, slices, 1);
    rsd_alloc(tfr::kRnnoo, static_cast<int>(kc.out_size), 1, 1, slices, 1);
    fill_slices(tfr::kRnnno, 1, kc.in_size, slices);
    kc.run();
    EXPECT_LT(worst_slice_error(tfr::kRnnoo, kc.out_size, slices,
                                [&](int64_t s, int64_t x) { return kc.want(*this, s, x); }),
              1e-14);
    // The next case allocates the same two names with other sizes, and an existing record accepts
    // its old size alone. They are released newest first, the reverse of their allocation.
    disk_free(tfr::kRnnoo);
    disk_free(tfr::kRnnno);
  }
}

// Water cc-pVDZ, converged RHF; the orbitals and the full integral array on
// every process.
class WaterBlocks : public HfRecords {
 protected:
  // Runs the SCF and leaves the energies, coefficients and orbital energies on every process, plus
  // the stored integral record that the transformation under test reads. The other helpers of this
  // class depend on n, C_ and e_, so each test calls it first.
  void converge() {
    load(water("cc-pVDZ"));
    enn_ = prepare();
    const Result res = scf(enn_, 5, 5, 1, 64, 1e-10);
    e_scf_ = res.e;
    mpi_message(&e_scf_, 1, kMsgDouble, 0, 'b');
    mpi_message(&enn_, 1, kMsgDouble, 0, 'b');
    // A 64-bit copy of the basis size, so that products such as n * n * n * n are formed in 64
    // bits.
    n = n_;
    // The arrays get their full size on every process before the broadcast, which fills them in
    // place on those that skip the read.
    C_.assign(n * n, 0.0);
    e_.assign(n, 0.0);
    if (master) {
      disk_read(tfr::kCa, 0, C_.data(), 8 * n * n);
      disk_read(tfr::kEa, 0, e_.data(), 8 * n);
    }
    mpi_message(C_.data(), n * n, kMsgDouble, 0, 'b');
    mpi_message(e_.data(), n, kMsgDouble, 0, 'b');
    // The transformation reads the integrals from this record, while mo_integrals starts from the
    // fixture's array, so the two sides of each comparison share the orbitals but not the integral
    // source.
    write_record(kStoredName, b_, Writer::kGroups, 1e-14);
  }
  // All (pq|rs) over the molecular orbitals, ((p N + q) N + r) N + s.
  void mo_integrals() {
    // Reference transform with no use of packing, slices or symmetry. Each of the four passes
    // costs n^5 multiplications, about 8 million for n = 24, and every process repeats them for
    // itself.
    std::vector<double> a(n * n * n * n), b(n * n * n * n);
    mo_.assign(n * n * n * n, 0.0);
    auto quarter = [&](const std::vector<double>& from, std::vector<double>& to) {
      // to[(s, p, q, r)] = sum_t from[(p, q, r, t)] C_t,s: each pass moves the
      // transformed index to the front.
      const int64_t n3 = n * n * n;
      // The last index of the source is summed and the new one becomes the first of the target.
      // After four passes each index has been transformed once and the order is back at the
      // original (pq|rs).
      for (int64_t s = 0; s < n; ++s)
        for (int64_t x = 0; x < n3; ++x) {
          double t = 0.0;
          for (int64_t u = 0; u < n; ++u) t += from[x * n + u] * C_[u + n * s];
          to[s * n3 + x] = t;
        }
    };
    // Source and target must be different arrays in each pass, because a pass still reads elements
    // after writing others. The scratch arrays a and b therefore alternate until the last pass
    // fills mo_.
    quarter(integrals_, a);
    quarter(a, b);
    quarter(b, a);
    quarter(a, mo_);
  }
  double mo(int64_t p, int64_t q, int64_t rr, int64_t s) const { return mo_[((p * n + q) * n + rr) * n + s]; }

  // Allocates every block for Nc, No, Nv and runs the transformation.
  void transform(int nc, int no, int nv, int singles, int level) {
    const int N = n_;
    // Extents m = 0 and Ns = 0 make these whole records on the master instead of sliced ones. With
    // nc = 0 the core records simply have no elements.
    for (const auto& [name, rows, cols] : {std::tuple{tfr::kFnc, N, nc},
                                           {tfr::kFno, N, no},
                                           {tfr::kFnv, N, nv},
                                           {tfr::kFcc, nc, nc},
                                           {tfr::kFoc, no, nc},
                                           {tfr::kFvc, nv, nc},
                                           {tfr::kFoo, no, no},
                                           {tfr::kFvo, nv, no},
                                           {tfr::kFvv, nv, nv},
                                           {tfr::kEc, 1, nc},
                                           {tfr::kEo, 1, no},
                                           {tfr::kEv, 1, nv}})
      rsd_alloc(name, rows, cols, 0, 0, 1);
    // A column count of -1 stores the first two indices as a packed pair. For N = 24 that is 300
    // pairs, so a slice of this record has 300 * 24 = 7200 doubles. The last extent is the number
    // of slices dealt out to the processes.
    rsd_alloc(tfr::kRnnno, N, -1, N, no, 1);
    rsd_alloc(tfr::kRnnnv, N, -1, N, nv, 1);
    rsd_alloc(tfr::kRnnoo, N, N, no, no, 1);
    rsd_alloc(tfr::kRnono, N, -1, no, no, 1);
    rsd_alloc(tfr::kRnvno, N, -1, nv, no, 1);
    rsd_alloc(tfr::kRnvnv, N, -1, nv, nv, 1);
    rsd_alloc(tfr::kRnooo, N, no, no, no, 1);
    rsd_alloc(tfr::kRnvoo, N, nv, no, no, 1);
    rsd_alloc(tfr::kRnovo, N, nv, no, no, 1);
    rsd_alloc(tfr::kRnvvo, N, nv, nv, no, 1);
    rsd_alloc(tfr::kRnvvv, N, nv, nv, nv, 1);
    rsd_alloc(tfr::kRoooo, no, no, no, no, 1);
    rsd_alloc(tfr::kRvooo, nv, no, no, no, 1);
    rsd_alloc(tfr::kRvvoo, nv, nv, no, no, 1);
    rsd_alloc(tfr::kRvovo, nv, nv, no, no, 1);
    rsd_alloc(tfr::kRvvvo, nv, nv, nv, no, 1);
    rsd_alloc(tfr::kRvvvv, nv, nv, nv, nv, 1);
    // The printed text is examined on the master alone, so capture starts and ends there. The
    // tests find it in out_ afterwards; on other processes out_ stays empty.
    if (master) testing::internal::CaptureStdout();
    rsd_Rnnnn(kStoredName, tfr::kFa, tfr::kCa, tfr::kFnc, tfr::kFno, tfr::kFnv, tfr::kFcc, tfr::kFoc, tfr::kFvc,
              tfr::kFoo, tfr::kFvo, tfr::kFvv, tfr::kEc, tfr::kEo, tfr::kEv, tfr::kRnnno, tfr::kRnnnv, tfr::kRnnoo,
              tfr::kRnono, tfr::kRnvno, tfr::kRnvnv, tfr::kRnooo, tfr::kRnvoo, tfr::kRnovo, tfr::kRnvvo, tfr::kRnvvv,
              tfr::kRoooo, tfr::kRvooo, tfr::kRvvoo, tfr::kRvovo, tfr::kRvvvo, tfr::kRvvvv, n_, nc, no, nv, singles,
              level, 2);
    if (master) out_ = testing::internal::GetCapturedStdout();
  }
  // A whole record of the master, given to all.
  std::vector<double> whole(const char* name, int64_t count) const {
    // The vector has its full length on every process so that the broadcast can fill it. An empty
    // block skips the read and comes back as an empty vector.
    std::vector<double> v(count);
    if (master && count > 0) disk_read(name, 0, v.data(), 8 * count);
    mpi_message(v.data(), count, kMsgDouble, 0, 'b');
    return v;
  }
  // Every element of the local slices of a four-index block of extents
  // d[0..3] against mo(index map).
  double block_error(const char* name, const int64_t d[4], const std::function<double(const int64_t*)>& want) {
    const int64_t S = d[0] * d[1] * d[2];
    return worst_slice_error(name, S, static_cast<int>(d[3]), [&](int64_t s, int64_t x) {
      // Splits the position in a slice into its first three indices; the slice number is the
      // fourth. For extents 19, 19, 4 the element x = 400 is [1, 2, 1], since 1 + 19 * 2 + 361 =
      // 400.
      const int64_t ix[4] = {x % d[0], x / d[0] % d[1], x / (d[0] * d[1]), s};
      return want(ix);
    });
  }

  int64_t n = 0;
  double enn_ = 0.0, e_scf_ = 0.0;
  std::vector<double> C_, e_, mo_;
  std::string out_;
};

// Frozen O 1s, every block at level 4 with singles.
TEST_F(WaterBlocks, FrozenCoreBlocksAndThePeerMp2Energy) {
  converge();
  // The orbitals are checked first, because every later reference in this test is built from them.
  EXPECT_NEAR(e_scf_, -75.9897958199, 1e-9);
  mo_integrals();
  const int nc = 1, no = 4, nv = static_cast<int>(n) - 5;
  transform(nc, no, nv, 1, 4);
  if (master) {
    EXPECT_NE(out_.find(" Integral Transformation:\n N= 24, Nc= 1, No= 4, Nv= 19\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find(" time: integral transformation (vv|vv)"), std::string::npos) << out_;
  }
  // First occupied and first virtual column among all orbitals: with one frozen core and four
  // occupied orbitals, columns 1 to 4 are occupied and 5 to 23 virtual.
  const int o0 = nc, v0 = nc + no;
  // Fock blocks: diagonal with the orbital energies, off-diagonal zero.
  const auto Foo = whole(tfr::kFoo, no * no), Fvv = whole(tfr::kFvv, nv * nv), Fvo = whole(tfr::kFvo, nv * no);
  const auto Fcc = whole(tfr::kFcc, 1), Foc = whole(tfr::kFoc, no), Fvc = whole(tfr::kFvc, nv);
  const auto eo = whole(tfr::kEo, no), ev = whole(tfr::kEv, nv), ec = whole(tfr::kEc, 1);
  // The tolerance is 1e-8 here but 1e-11 for the integral blocks. The Fock matrix is diagonal only
  // as far as the SCF has converged, whereas both integral routes use the same coefficients,
  // converged or not.
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j) EXPECT_NEAR(Foo[i + no * j], i == j ? e_[o0 + i] : 0.0, 1e-8);
  for (int a = 0; a < nv; ++a)
    for (int b = 0; b < nv; ++b) EXPECT_NEAR(Fvv[a + nv * b], a == b ? e_[v0 + a] : 0.0, 1e-8);
  for (double f : Fvo) EXPECT_NEAR(f, 0.0, 1e-8);
  for (double f : Foc) EXPECT_NEAR(f, 0.0, 1e-8);
  for (double f : Fvc) EXPECT_NEAR(f, 0.0, 1e-8);
  EXPECT_NEAR(Fcc[0], e_[0], 1e-8);
  EXPECT_NEAR(ec[0], e_[0], 1e-8);
  // The energies must equal the diagonal of the transformed block itself, not just the SCF values,
  // hence the much tighter comparison.
  for (int i = 0; i < no; ++i) EXPECT_DOUBLE_EQ(eo[i], Foo[i + no * i]);
  for (int a = 0; a < nv; ++a) EXPECT_DOUBLE_EQ(ev[a], Fvv[a + nv * a]);

  // Molecular-orbital blocks against the direct transform ((13|24) naming).
  const int64_t O = no, V = nv;
  struct Block {
    const char* name;
    int64_t d[4];
    std::function<double(const int64_t*)> want;
  };
  // Stored indices 0 and 2 belong to the first electron and 1 and 3 to the second, so element [a,
  // b, i, j] of Rvvoo is (ai|bj). Rvovo is the exception: its indices are already in the order
  // (ab|ij).
  const Block blocks[] = {
      {tfr::kRoooo, {O, O, O, O}, [&](const int64_t* x) { return mo(o0 + x[0], o0 + x[2], o0 + x[1], o0 + x[3]); }},
      {tfr::kRvooo, {V, O, O, O}, [&](const int64_t* x) { return mo(v0 + x[0], o0 + x[2], o0 + x[1], o0 + x[3]); }},
      {tfr::kRvvoo, {V, V, O, O}, [&](const int64_t* x) { return mo(v0 + x[0], o0 + x[2], v0 + x[1], o0 + x[3]); }},
      {tfr::kRvovo, {V, V, O, O}, [&](const int64_t* x) { return mo(v0 + x[0], v0 + x[1], o0 + x[2], o0 + x[3]); }},
      {tfr::kRvvvo, {V, V, V, O}, [&](const int64_t* x) { return mo(v0 + x[0], v0 + x[2], v0 + x[1], o0 + x[3]); }},
      {tfr::kRvvvv, {V, V, V, V}, [&](const int64_t* x) { return mo(v0 + x[0], v0 + x[2], v0 + x[1], v0 + x[3]); }},
  };
  for (const Block& b : blocks) EXPECT_LT(block_error(b.name, b.d, b.want), 1e-11) << b.name;

  // The MP2 energy from "ci.Rvvoo" on the owned slices j, summed.
  double e2 = 0.0;
  // Holds one slice, the V * V * O = 19 * 19 * 4 = 1444 doubles that share the index j.
  std::vector<double> R(V * V * O);
  for (int j = 0; j < no; ++j) {
    if (!rsd_owns(j)) continue;
    disk_read(tfr::kRvvoo, 8 * rsd_slice_slot(j) * V * V * O, R.data(), 8 * V * V * O);
    for (int64_t i = 0; i < O; ++i)
      for (int64_t a = 0; a < V; ++a)
        for (int64_t b = 0; b < V; ++b) {
          // Swapping a and b within the slice turns (ai|bj) into (bi|aj), which is the exchange
          // integral (aj|bi). Both therefore come from the same slice j and no data from another
          // process is needed.
          const double aibj = R[a + V * b + V * V * i], ajbi = R[b + V * a + V * V * i];
          e2 += aibj * (2.0 * aibj - ajbi) / (eo[i] + eo[j] - ev[a] - ev[b]);
        }
  }
  // Each process has summed over its own j alone. The parts are added on process 0 and the total
  // is sent back, so the check below holds on every process.
  mpi_message(&e2, 1, kMsgDouble, 0, '+');
  mpi_message(&e2, 1, kMsgDouble, 0, 'b');
  EXPECT_NEAR(e2, -0.2122299599, 1e-9);
  arena_free(m_);
}

// All electrons, level 2 without singles: the occupied blocks give the SCF
// energy back; the three-virtual blocks are not made.
TEST_F(WaterBlocks, AllElectronBlocksGiveTheScfEnergy) {
  converge();
  const int no = 5, nv = static_cast<int>(n) - 5;
  // With nc = 0 all five occupied orbitals take part. This is needed here, since the energy sum
  // below has to cover every electron.
  transform(0, no, nv, 0, 2);
  if (master) {
    EXPECT_EQ(out_.find("(vv|vo)"), std::string::npos) << out_;
    EXPECT_EQ(out_.find("(nn|nv)"), std::string::npos) << out_;
  }
  const auto eo = whole(tfr::kEo, no);
  const int64_t O = no;
  double two = 0.0;  // sum_ij 2 (ii|jj) - (ij|ij); Roooo [i, j, k, l] = (ik|jl)
  std::vector<double> R(O * O * O);
  for (int l = 0; l < no; ++l) {
    if (!rsd_owns(l)) continue;
    disk_read(tfr::kRoooo, 8 * rsd_slice_slot(l) * O * O * O, R.data(), 8 * O * O * O);
    const int64_t j = l;  // (ii|jj) at [i, j, i] and (ij|ij) at [i, i, j] of slice j
    // Slice l fixes j, so the loop needs just two elements per i: [i, j, i] is (ii|jj), the
    // Coulomb term, and [i, i, j] is (ij|ij), the exchange term. Adding the slices gives the
    // double sum over i and j.
    for (int64_t i = 0; i < O; ++i) two += 2.0 * R[i + O * j + O * O * i] - R[i + O * i + O * O * j];
  }
  mpi_message(&two, 1, kMsgDouble, 0, '+');
  mpi_message(&two, 1, kMsgDouble, 0, 'b');
  double sum_e = 0.0;
  for (double x : eo) sum_e += x;
  // Twice the sum of the orbital energies counts the repulsion between electrons two times, so it
  // is subtracted once before the nuclear repulsion is added.
  EXPECT_NEAR(enn_ + 2.0 * sum_e - two, -75.9897958199, 1e-9);
  arena_free(m_);
}

// The unrestricted transformation of the closed shell with fewer beta
// occupied orbitals taken (the same orbitals for both spins: alpha occupied
// columns 1-4, beta 1-3, virtuals from 5 and 4): every final block against
// the direct transform, same-spin blocks antisymmetrised.
TEST_F(WaterBlocks, UnrestrictedBlocksAgainstTheDirectTransform) {
  converge();
  mo_integrals();
  // The two spins get different extents, 4 + 19 against 3 + 20 orbitals, so a block made with the
  // ranges of the wrong spin does not fit its reference even though both spins use the same
  // coefficients.
  const int N = n_, nc = 1, oa = 4, ob = 3, va = N - 5, vb = N - 4;
  struct Alloc {
    const char* letters;
    const char* spin;
    int rows, cols, m, ns;
  };
  // The order of the rows matters: row k is passed as the k-th field of UsdTransformRecords, and
  // the tables further down refer to rows by number counted from 1. A row inserted or moved here
  // shifts both.
  const Alloc allocs[] = {
      {"Fno", "a", N, oa, 0, 0},       {"Fno", "b", N, ob, 0, 0},       {"Fnv", "a", N, va, 0, 0},
      {"Fnv", "b", N, vb, 0, 0},       {"Foo", "a", oa, oa, 0, 0},      {"Foo", "b", ob, ob, 0, 0},
      {"Fvo", "a", va, oa, 0, 0},      {"Fvo", "b", vb, ob, 0, 0},      {"Fvv", "a", va, va, 0, 0},
      {"Fvv", "b", vb, vb, 0, 0},      {"eo", "a", 1, oa, 0, 0},        {"eo", "b", 1, ob, 0, 0},
      {"ev", "a", 1, va, 0, 0},        {"ev", "b", 1, vb, 0, 0},        {"Rnnno", "a", N, -1, N, oa},
      {"Rnnno", "b", N, -1, N, ob},    {"Rnnnv", "a", N, -1, N, va},    {"Rnnnv", "b", N, -1, N, vb},
      {"Rnono", "a", N, -1, oa, oa},   {"Rnono", "b", N, -1, ob, ob},   {"Rnvno", "a", N, -1, va, oa},
      {"Rnvno", "b", N, -1, vb, ob},   {"Rnvnv", "a", N, -1, va, va},   {"Rnvnv", "b", N, -1, vb, vb},
      {"Rnooo", "aa", N, oa, oa, oa},  {"Rnooo", "bb", N, ob, ob, ob},  {"Rnooo", "ab", N, ob, oa, ob},
      {"Rnooo", "ba", N, oa, ob, oa},  {"Rnvoo", "aa", N, va, oa, oa},  {"Rnvoo", "bb", N, vb, ob, ob},
      {"Rnvoo", "ab", N, vb, oa, ob},  {"Rnovo", "aa", N, va, oa, oa},  {"Rnovo", "bb", N, vb, ob, ob},
      {"Rnovo", "ab", N, va, ob, ob},  {"Rnovo", "ba", N, vb, oa, oa},  {"Rnvvo", "aa", N, va, va, oa},
      {"Rnvvo", "bb", N, vb, vb, ob},  {"Rnvvo", "ab", N, vb, va, ob},  {"Rnvvo", "ba", N, va, vb, oa},
      {"Rnvvv", "aa", N, va, va, va},  {"Rnvvv", "bb", N, vb, vb, vb},  {"Rnvvv", "ab", N, vb, va, vb},
      {"Roooo", "aa", oa, oa, oa, oa}, {"Roooo", "bb", ob, ob, ob, ob}, {"Roooo", "ab", oa, ob, oa, ob},
      {"Rvooo", "aa", va, oa, oa, oa}, {"Rvooo", "bb", vb, ob, ob, ob}, {"Rvooo", "ab", va, ob, oa, ob},
      {"Rvooo", "ba", vb, oa, ob, oa}, {"Rvvoo", "aa", va, va, oa, oa}, {"Rvvoo", "bb", vb, vb, ob, ob},
      {"Rvvoo", "ab", va, vb, oa, ob}, {"Rvovo", "aa", va, va, oa, oa}, {"Rvovo", "bb", vb, vb, ob, ob},
      {"Rvovo", "ab", va, va, ob, ob}, {"Rvovo", "ba", vb, vb, oa, oa}, {"Rvvvo", "aa", va, va, va, oa},
      {"Rvvvo", "bb", vb, vb, vb, ob}, {"Rvvvo", "ab", va, vb, va, ob}, {"Rvvvo", "ba", vb, va, vb, oa},
      {"Rvvvv", "aa", va, va, va, va}, {"Rvvvv", "bb", vb, vb, vb, vb}, {"Rvvvv", "ab", va, vb, va, vb},
  };
  std::vector<tfr::SdName> names;
  for (const Alloc& a : allocs) {
    names.push_back(transform_ci_name(a.letters, a.spin));
    rsd_alloc(names.back(), a.rows, a.cols, a.m, a.ns, 1);
  }
  // The pointers are taken after the loop above has filled the vector, because a growing vector
  // moves its elements. The vector must also outlive the call that uses them.
  const auto nm = [&](int k) -> const char* { return names[k]; };
  if (master) testing::internal::CaptureStdout();
  usd_Rnnnn(kStoredName, tfr::kFa, tfr::kFa, tfr::kCa, tfr::kCa,
            UsdTransformRecords{nm(0),  nm(1),  nm(2),  nm(3),  nm(4),  nm(5),  nm(6),  nm(7),  nm(8),  nm(9),  nm(10),
                                nm(11), nm(12), nm(13), nm(14), nm(15), nm(16), nm(17), nm(18), nm(19), nm(20), nm(21),
                                nm(22), nm(23), nm(24), nm(25), nm(26), nm(27), nm(28), nm(29), nm(30), nm(31), nm(32),
                                nm(33), nm(34), nm(35), nm(36), nm(37), nm(38), nm(39), nm(40), nm(41), nm(42), nm(43),
                                nm(44), nm(45), nm(46), nm(47), nm(48), nm(49), nm(50), nm(51), nm(52), nm(53), nm(54),
                                nm(55), nm(56), nm(57), nm(58), nm(59), nm(60), nm(61), nm(62)},
            N, nc, oa, ob, va, vb, 4);
  if (master) {
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" N= 24, Nc= 1, No= 4, 3, Nv= 19, 20\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" time: integral transformation (vv|vv)"), std::string::npos) << out;
  }
  // Orbital column of an index of class A (alpha occupied), B (beta
  // occupied), a (alpha virtual), b (beta virtual).
  auto col = [&](char cls, int64_t x) {
    // The classes start at columns 1 (A and B), 5 (a) and 4 (b). Column 4 is thus both the last
    // alpha occupied orbital, col('A', 3), and the first beta virtual one, col('b', 0).
    return cls == 'A' || cls == 'B' ? nc + x : cls == 'a' ? nc + oa + x : nc + ob + x;
  };
  struct Final {
    // Row in allocs and names counted from 1, which is why each use subtracts 1; 43 is Roooo "aa".
    int record;
    const char* classes;  // of the four stored indices
    bool anti;            // minus the exchange (indices 0 and 1 swapped in the bra)
  };
  // Stored [w, x, y, z] holds (w y|x z) (minus (x y|w z) when antisymmetrised).
  const Final finals[] = {{43, "AAAA", true}, {44, "BBBB", true}, {45, "ABAB", false}, {46, "aAAA", true},
                          {47, "bBBB", true}, {48, "aBAB", false}, {49, "bABA", false}, {50, "aaAA", true},
                          {51, "bbBB", true}, {52, "abAB", false}, {57, "aaaA", true}, {58, "bbbB", true},
                          {59, "abaB", false}, {60, "babA", false}, {61, "aaaa", true}, {62, "bbbb", true},
                          {63, "abab", false}};
  for (const Final& f : finals) {
    const Alloc& a = allocs[f.record - 1];
    // The expected extents come from the allocation row itself, so the comparison unpacks each
    // slice with the shape the record was given.
    const int64_t d[4] = {a.rows, a.cols, a.m, a.ns};
    const std::string name = names[f.record - 1].c_str();
    EXPECT_LT(block_error(names[f.record - 1], d,
                          [&](const int64_t* x) {
                            const int64_t w = col(f.classes[0], x[0]), y = col(f.classes[1], x[1]),
                                          u = col(f.classes[2], x[2]), z = col(f.classes[3], x[3]);
                            // When antisymmetrised, an element whose first two indices are equal
                            // must vanish: for "aaAA" and x = [0, 0, 1, 2] both terms are (52|53).
                            // Mixed-spin blocks have no exchange term, since orbitals of opposite
                            // spin do not mix.
                            return mo(w, u, y, z) - (f.anti ? mo(y, u, w, z) : 0.0);
                          }),
              1e-11)
        << name;
  }
  // "(ab|ij) - (bi|aj)" of the same-spin vovo blocks, plain mixed ones.
  const struct {
    int record;
    const char* classes;
    bool anti;
  } vovo[] = {{53, "aaAA", true}, {54, "bbBB", true}, {55, "aaBB", false}, {56, "bbAA", false}};
  for (const auto& f : vovo) {
    const Alloc& a = allocs[f.record - 1];
    const int64_t d[4] = {a.rows, a.cols, a.m, a.ns};
    EXPECT_LT(block_error(names[f.record - 1], d,
                          [&](const int64_t* x) {
                            const int64_t A = col(f.classes[0], x[0]), B = col(f.classes[1], x[1]),
                                          I = col(f.classes[2], x[2]), J = col(f.classes[3], x[3]);
                            // The direct part keeps the stored order (ab|ij), and the exchange
                            // part pairs b with i and a with j. In the mixed blocks a and b share
                            // one spin and i and j the other, so the direct part stands alone.
                            return mo(A, B, I, J) - (f.anti ? mo(B, I, A, J) : 0.0);
                          }),
              1e-11)
        << names[f.record - 1].c_str();
  }
  arena_free(m_);
}

// The two-space form: frozen O 1s, outer 4 occupied and 19 virtual, inner 3
// and 12, level 4 with singles. The outer blocks and every inner block
// against the direct transform over their columns; the orbital energies
// run over the outer ranges.
TEST_F(WaterBlocks, TwoSpaceBlocksAgainstTheDirectTransform) {
  converge();
  mo_integrals();
  // Upper case is the outer space, lower case the inner one. The inner ranges are the leading
  // orbitals of the outer ones: occupied columns 1 to 3 of 1 to 4 and virtual columns 5 to 16 of 5
  // to 23.
  const int N = n_, nc = 1, NO = 4, NV = N - 5, no = 3, nv = 12;
  for (const auto& [name, rows, cols] : {std::tuple{tfr::kFnO, N, NO},
                                         {tfr::kFnV, N, NV},
                                         {tfr::kFOO, NO, NO},
                                         {tfr::kFVV, NV, NV},
                                         {tfr::kFoo, no, no},
                                         {tfr::kFvo, nv, no},
                                         {tfr::kFvv, nv, nv},
                                         {tfr::kEo, 1, NO},
                                         {tfr::kEv, 1, NV}})
    rsd_alloc(name, rows, cols, 0, 0, 1);
  rsd_alloc(tfr::kRnnnO, N, -1, N, NO, 1);
  rsd_alloc(tfr::kRnnnv, N, -1, N, nv, 1);
  // Both spaces get their own half-transformed pair block, with 4 by 4 and 3 by 3 occupied pairs.
  // The names differ in case alone, so the two are easily confused in the long argument list
  // below.
  rsd_alloc(tfr::kRnnOO, N, N, NO, NO, 1);
  rsd_alloc(tfr::kRnnoo, N, N, no, no, 1);
  rsd_alloc(tfr::kRnono, N, -1, no, no, 1);
  rsd_alloc(tfr::kRnvno, N, -1, nv, no, 1);
  rsd_alloc(tfr::kRnvnv, N, -1, nv, nv, 1);
  rsd_alloc(tfr::kRnVOO, N, NV, NO, NO, 1);
  rsd_alloc(tfr::kRnooo, N, no, no, no, 1);
  rsd_alloc(tfr::kRnvoo, N, nv, no, no, 1);
  rsd_alloc(tfr::kRnovo, N, nv, no, no, 1);
  rsd_alloc(tfr::kRnvvo, N, nv, nv, no, 1);
  rsd_alloc(tfr::kRnvvv, N, nv, nv, nv, 1);
  rsd_alloc(tfr::kRVVOO, NV, NV, NO, NO, 1);
  rsd_alloc(tfr::kRoooo, no, no, no, no, 1);
  rsd_alloc(tfr::kRvooo, nv, no, no, no, 1);
  rsd_alloc(tfr::kRvvoo, nv, nv, no, no, 1);
  rsd_alloc(tfr::kRvovo, nv, nv, no, no, 1);
  rsd_alloc(tfr::kRvvvo, nv, nv, nv, no, 1);
  rsd_alloc(tfr::kRvvvv, nv, nv, nv, nv, 1);
  if (master) testing::internal::CaptureStdout();
  rsd2_Rnnnn(kStoredName, tfr::kFa, tfr::kCa, tfr::kFnO, tfr::kFnV, tfr::kFOO, tfr::kFVV, tfr::kFoo, tfr::kFvo,
             tfr::kFvv, tfr::kEo, tfr::kEv, tfr::kRnnnO, tfr::kRnnnv, tfr::kRnnOO, tfr::kRnnoo, tfr::kRnono,
             tfr::kRnvno, tfr::kRnvnv, tfr::kRnVOO, tfr::kRnooo, tfr::kRnvoo, tfr::kRnovo, tfr::kRnvvo, tfr::kRnvvv,
             tfr::kRVVOO, tfr::kRoooo, tfr::kRvooo, tfr::kRvvoo, tfr::kRvovo, tfr::kRvvvo, tfr::kRvvvv, N, nc, no, nv,
             NO, NV, 1, 4);
  if (master) {
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" Integral Transformation:\n N= 24, Nc= 1, No= 3, Nv= 12, NO= 4, NV= 19\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(" time: Integral Transformation"), std::string::npos) << out;
    EXPECT_NE(out.find(" time: integral transformation (vv|vv)"), std::string::npos) << out;
  }
  // The virtual offset uses the outer NO, not the inner no, for the inner blocks as well. Column 4
  // is occupied in the outer space and belongs to neither inner range.
  const int o0 = nc, v0 = nc + NO;
  const auto FOO = whole(tfr::kFOO, NO * NO), Foo = whole(tfr::kFoo, no * no), Fvv = whole(tfr::kFvv, nv * nv);
  const auto FVV = whole(tfr::kFVV, NV * NV), Fvo = whole(tfr::kFvo, nv * no);
  const auto eo = whole(tfr::kEo, NO), ev = whole(tfr::kEv, NV);
  for (int i = 0; i < NO; ++i) EXPECT_NEAR(eo[i], e_[o0 + i], 1e-8);
  for (int a = 0; a < NV; ++a) EXPECT_NEAR(ev[a], e_[v0 + a], 1e-8);
  // The inner block must be an exact copy of the corner, so the test asks for equality without a
  // tolerance. The column lengths differ: element (1, 2) is Foo[1 + 3 * 2] but FOO[1 + 4 * 2].
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j) EXPECT_EQ(Foo[i + no * j], FOO[i + NO * j]);
  for (int a = 0; a < nv; ++a)
    for (int b = 0; b < nv; ++b) EXPECT_EQ(Fvv[a + nv * b], FVV[a + NV * b]);
  for (double f : Fvo) EXPECT_NEAR(f, 0.0, 1e-8);

  const int64_t O = no, V = nv, OO = NO, VV = NV;
  struct Block {
    const char* name;
    int64_t d[4];
    std::function<double(const int64_t*)> want;
  };
  const Block blocks[] = {
      {tfr::kRVVOO, {VV, VV, OO, OO}, [&](const int64_t* x) { return mo(v0 + x[0], o0 + x[2], v0 + x[1], o0 + x[3]); }},
      {tfr::kRoooo, {O, O, O, O}, [&](const int64_t* x) { return mo(o0 + x[0], o0 + x[2], o0 + x[1], o0 + x[3]); }},
      {tfr::kRvooo, {V, O, O, O}, [&](const int64_t* x) { return mo(v0 + x[0], o0 + x[2], o0 + x[1], o0 + x[3]); }},
      {tfr::kRvvoo, {V, V, O, O}, [&](const int64_t* x) { return mo(v0 + x[0], o0 + x[2], v0 + x[1], o0 + x[3]); }},
      {tfr::kRvovo, {V, V, O, O}, [&](const int64_t* x) { return mo(v0 + x[0], v0 + x[1], o0 + x[2], o0 + x[3]); }},
      {tfr::kRvvvo, {V, V, V, O}, [&](const int64_t* x) { return mo(v0 + x[0], v0 + x[2], v0 + x[1], o0 + x[3]); }},
      {tfr::kRvvvv, {V, V, V, V}, [&](const int64_t* x) { return mo(v0 + x[0], v0 + x[2], v0 + x[1], v0 + x[3]); }},
  };
  for (const Block& b : blocks) EXPECT_LT(block_error(b.name, b.d, b.want), 1e-11) << b.name;
  arena_free(m_);
}

// The two-virtual-range form: frozen O 1s, 4 occupied, all 19 virtuals of
// which the first 12 are the v range. Ruuoo over the whole range, the v
// blocks, and Rvvoo its leading corner, against the direct transform.
TEST_F(WaterBlocks, TwoVirtualRangeBlocksAgainstTheDirectTransform) {
  converge();
  mo_integrals();
  // Here the occupied range is single and the virtual one double: nu covers all 19 virtuals, and
  // nv = 12 is its leading part. The printed header gives 12 and the remaining 19 - 12 = 7.
  const int N = n_, nc = 1, no = 4, nu = N - 5, nv = 12;
  for (const auto& [name, rows, cols] : {std::tuple{tfr::kFno, N, no},
                                         {tfr::kFnu, N, nu},
                                         {tfr::kFoo, no, no},
                                         {tfr::kFuu, nu, nu},
                                         {tfr::kEo, 1, no},
                                         {tfr::kEu, 1, nu}})
    rsd_alloc(name, rows, cols, 0, 0, 1);
  rsd_alloc(tfr::kRnnno, N, -1, N, no, 1);
  rsd_alloc(tfr::kRnnnv, N, -1, N, nv, 1);
  rsd_alloc(tfr::kRnnoo, N, N, no, no, 1);
  rsd_alloc(tfr::kRnono, N, -1, no, no, 1);
  rsd_alloc(tfr::kRnvno, N, -1, nv, no, 1);
  rsd_alloc(tfr::kRnvnv, N, -1, nv, nv, 1);
  rsd_alloc(tfr::kRnooo, N, no, no, no, 1);
  // The step towards the (vo|vo) type blocks is allocated over the whole u range, with no separate
  // v record. The final Rvvoo and Ruuoo are both still allocated in full below.
  rsd_alloc(tfr::kRnuoo, N, nu, no, no, 1);
  rsd_alloc(tfr::kRnovo, N, nv, no, no, 1);
  rsd_alloc(tfr::kRnvvo, N, nv, nv, no, 1);
  rsd_alloc(tfr::kRnvvv, N, nv, nv, nv, 1);
  rsd_alloc(tfr::kRoooo, no, no, no, no, 1);
  rsd_alloc(tfr::kRvooo, nv, no, no, no, 1);
  rsd_alloc(tfr::kRvvoo, nv, nv, no, no, 1);
  rsd_alloc(tfr::kRuuoo, nu, nu, no, no, 1);
  rsd_alloc(tfr::kRvovo, nv, nv, no, no, 1);
  rsd_alloc(tfr::kRvvvo, nv, nv, nv, no, 1);
  rsd_alloc(tfr::kRvvvv, nv, nv, nv, nv, 1);
  if (master) testing::internal::CaptureStdout();
  rsd2p_Rnnnn(kStoredName, tfr::kFa, tfr::kCa, tfr::kFno, tfr::kFnu, tfr::kFoo, tfr::kFuu, tfr::kEo, tfr::kEu,
              tfr::kRnnno, tfr::kRnnnv, tfr::kRnnoo, tfr::kRnono, tfr::kRnvno, tfr::kRnvnv, tfr::kRnooo, tfr::kRnuoo,
              tfr::kRnovo, tfr::kRnvvo, tfr::kRnvvv, tfr::kRoooo, tfr::kRvooo, tfr::kRvvoo, tfr::kRuuoo, tfr::kRvovo,
              tfr::kRvvvo, tfr::kRvvvv, N, nc, no, nv, nu);
  if (master) {
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\n integral transformation: N= 24, Nc= 1, No= 4, Nv= 12,  7\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" time: Integral Transformation"), std::string::npos) << out;
  }
  const int o0 = nc, v0 = nc + no;
  const auto Fuu = whole(tfr::kFuu, nu * nu), eu = whole(tfr::kEu, nu), eo = whole(tfr::kEo, no);
  for (int a = 0; a < nu; ++a)
    for (int b = 0; b < nu; ++b) EXPECT_NEAR(Fuu[a + nu * b], a == b ? e_[v0 + a] : 0.0, 1e-8);
  // As in the frozen-core test, the energies have to be the diagonal of the transformed block,
  // here over the whole u range.
  for (int a = 0; a < nu; ++a) EXPECT_DOUBLE_EQ(eu[a], Fuu[a + nu * a]);
  for (int i = 0; i < no; ++i) EXPECT_NEAR(eo[i], e_[o0 + i], 1e-8);
  const int64_t O = no, V = nv, U = nu;
  struct Block {
    const char* name;
    int64_t d[4];
    std::function<double(const int64_t*)> want;
  };
  // The u and v ranges start at the same column v0, so Ruuoo and Rvvoo share one index map and
  // differ in their extents alone. This also verifies that Rvvoo is the leading corner of Ruuoo.
  const Block blocks[] = {
      {tfr::kRuuoo, {U, U, O, O}, [&](const int64_t* x) { return mo(v0 + x[0], o0 + x[2], v0 + x[1], o0 + x[3]); }},
      {tfr::kRvvoo, {V, V, O, O}, [&](const int64_t* x) { return mo(v0 + x[0], o0 + x[2], v0 + x[1], o0 + x[3]); }},
      {tfr::kRoooo, {O, O, O, O}, [&](const int64_t* x) { return mo(o0 + x[0], o0 + x[2], o0 + x[1], o0 + x[3]); }},
      {tfr::kRvooo, {V, O, O, O}, [&](const int64_t* x) { return mo(v0 + x[0], o0 + x[2], o0 + x[1], o0 + x[3]); }},
      {tfr::kRvovo, {V, V, O, O}, [&](const int64_t* x) { return mo(v0 + x[0], v0 + x[1], o0 + x[2], o0 + x[3]); }},
      {tfr::kRvvvo, {V, V, V, O}, [&](const int64_t* x) { return mo(v0 + x[0], v0 + x[2], v0 + x[1], o0 + x[3]); }},
      {tfr::kRvvvv, {V, V, V, V}, [&](const int64_t* x) { return mo(v0 + x[0], v0 + x[2], v0 + x[1], v0 + x[3]); }},
  };
  for (const Block& b : blocks) EXPECT_LT(block_error(b.name, b.d, b.want), 1e-11) << b.name;
  arena_free(m_);
}

}  // namespace
}  // namespace qv
