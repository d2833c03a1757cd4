// The restricted density back-transformation inside a process group (1, 2,
// 3 and 5 processes). Water cc-pVDZ (frozen O 1s, 4 occupied, 19 virtual,
// level 4 with singles), orbitals and a Fock matrix without structure, MO
// densities without structure. E(C) = sum over the six blocks of <P, block>
// + <Doo, Foo> + <Dvv, Fvv> is a polynomial of degree 4 in the orbitals, so
// the five-point rule along a random direction gives its derivative up to
// rounding: it must equal sum W D. The three-index densities left in Rnnno
// and Rnnnv against the saved intermediates give the two-particle part of
// E back; the AO one-particle density against the AO Fock matrix the
// one-particle part; the frozen-core column of W is zero; the four-index AO
// density, summed with the integrals it replaces, the two-particle part.
// The same for the two-space form (outer 4 and 19, inner 3 and 12), whose
// energy adds <PVVOO, RVVOO> and takes the one-particle part over the outer
// ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "correlation/conventional/quadruple_stream.hpp"
#include "correlation/conventional/record_shells.hpp"
#include "correlation/sd/ao/density_back_transform.hpp"
#include "correlation/sd/ao/unrestricted_back_transform.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/spin_records.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/restricted_transform.hpp"
#include "correlation/sd/transform/two_space_transform.hpp"
#include "correlation/sd/transform/unrestricted_transform.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hf_fixture.hpp"

namespace qv {
namespace {

namespace dbt = sd_rec;

// A "ci." record of the singles-and-doubles methods from its letters and spin
// suffix: ("Rvvoo", "ab") is "ci.Rvvooab" (the tests' own tables name blocks by letters).
inline sd_rec::SdName ci_name(const char* letters, const char* spin = "") {
  // The joined string is a temporary that lives only until this full expression ends, so its
  // c_str() pointer must not be used after the call.
  return sd_rec::spin_name((std::string("ci.") + letters).c_str(), spin);
}


// The integrals under the first name stay unchanged through a test, because both the transforms
// and the final sum read them. The second name holds a byte copy in which the four-index density
// replaces the integrals.
constexpr char kStored[] = "VNNNNs";
constexpr char kDensity[] = "GNNNN";

// Depends on the global slice number s and never on a slot or a process, so the densities are the
// same numbers for every size of the process group. For example filler(1, 0, 0) = 0.3 sin(0.37) +
// 0.01, about 0.118.
double filler(int tag, int64_t s, int64_t x) { return 0.3 * std::sin(0.71 * x + 1.3 * s + 0.37 * tag) + 0.01 * tag; }

// Sum over slices of a dot product, the fastest np entries a packed pair
// counted in both orders when np > 0.
double dot(const char* A, const std::vector<double>* a_all, const char* B, int64_t S, int Ns, int64_t np) {
  // w holds the weight of each packed pair: 2 for p > q, which stands for both orders, and 1 on
  // the diagonal. With np = 0 it has one entry that is never read.
  std::vector<double> a(S), b(S), w(np > 0 ? np : 1, 2.0);
  // The diagonal pairs sit at 0, 2, 5, 9 and so on, so np = 6 gives the weights 1, 2, 1, 2, 2, 1.
  // The loop stops at the first diagonal position that is not below np.
  for (int64_t p = 0; p * (p + 1) / 2 + p < np; ++p) w[p * (p + 1) / 2 + p] = 1.0;
  double t = 0.0;
  for (int s = 0; s < Ns; ++s) {
    // Each process adds only the slices it owns, so the reduction below counts every slice once.
    if (!rsd_owns(s) || S == 0) continue;
    // a_all has the layout of the record itself: the local slices one after the other by slot, S
    // numbers each. When it is given, A is not read and may be null.
    if (a_all != nullptr)
      a.assign(a_all->begin() + rsd_slice_slot(s) * S, a_all->begin() + (rsd_slice_slot(s) + 1) * S);
    else
      disk_read(A, 8 * rsd_slice_slot(s) * S, a.data(), 8 * S);
    disk_read(B, 8 * rsd_slice_slot(s) * S, b.data(), 8 * S);
    // x % np is the pair index only if the packed pair runs fastest and S is a multiple of np.
    for (int64_t x = 0; x < S; ++x) t += a[x] * b[x] * (np > 0 ? w[x % np] : 1.0);
  }
  // The partial sums are added on process 0 and the total is then broadcast, so every process
  // returns the same value. Both steps are collective: all processes must call dot equally often
  // and in the same order, even those that own no slice.
  mpi_message(&t, 1, kMsgDouble, 0, '+');
  mpi_message(&t, 1, kMsgDouble, 0, 'b');
  return t;
}
// Fixture for the restricted forms. init allocates the records and fixes the densities, forward
// refills the integral and Fock blocks for given orbitals, and back turns the densities into W and
// the AO quantities. The records hold the state between these steps, so the result of one_particle
// or two_particle depends on which transform ran last.
class BackTransform : public HfRecords {
 protected:
  static constexpr int nc = 1;
  void SetUp() override {
    HfRecords::SetUp();
    load(water("cc-pVDZ"));
    prepare();
    write_record(kStored, b_, Writer::kGroups, 1e-14);
    // The 64-bit copy keeps products such as 8 * n * n and np * n out of int arithmetic.
    n = n_;
  }
  // The records of the one-space form (4 occupied, 19 virtual) or of the
  // two-space form (outer 4 and 19, inner 3 and 12).
  void init(bool two_space) {
    // Must run before anything else in the fixture, since every extent and the choice of form come
    // from here. NV = n_ - 5 leaves out the core orbital and the 4 occupied ones: 24 - 5 = 19. In
    // the one-space form the inner and outer ranges are equal, so code written with NO and NV
    // serves both forms.
    two = two_space;
    NO = 4;
    NV = n_ - 5;
    no = two ? 3 : NO;
    nv = two ? 12 : NV;
    C0.resize(n * n);
    D.resize(n * n);
    F.resize(n * (n + 1) / 2);
    // x % (n + 1) == 0 selects the diagonal of the n by n matrix, which gets 0.6 on top of the
    // small wave. The orbitals are not orthonormal and need not be, because E is treated simply as
    // a polynomial in C.
    for (int64_t x = 0; x < n * n; ++x) {
      C0[x] = 0.4 * std::sin(0.37 * x + 0.2) / std::sqrt(double(n)) + (x % (n + 1) == 0 ? 0.6 : 0.0);
      D[x] = 0.2 * std::cos(0.53 * x + 0.1);
    }
    // A packed lower triangle, n(n + 1)/2 = 300 numbers for n = 24, read later through
    // packed_index. All processes hold it in memory, but only the master writes the record.
    for (int64_t x = 0; x < n * (n + 1) / 2; ++x) F[x] = 0.5 * std::cos(0.23 * x + 0.4);
    if (master) disk_write(dbt::kFa, 0, F.data(), 8 * static_cast<int64_t>(F.size()));
    const int N = n_;
    if (two) {
      // The first entry fixes the tuple type that the braced entries after it convert to. Zeros
      // for the last two extents give a plain matrix without slices.
      for (const auto& [name, rows, cols] : {std::tuple{dbt::kFnO, N, NO},
                                             {dbt::kFnV, N, NV},
                                             {dbt::kFOO, NO, NO},
                                             {dbt::kFVV, NV, NV},
                                             {dbt::kFoo, no, no},
                                             {dbt::kFvo, nv, no},
                                             {dbt::kFvv, nv, nv},
                                             {dbt::kEo, 1, NO},
                                             {dbt::kEv, 1, NV}})
        rsd_alloc(name, rows, cols, 0, 0, 1);
      // A second extent of -1 packs the first two indices into a pair p >= q. One slice then has
      // n(n + 1)/2 * n numbers, 300 * 24 = 7200, which is the np * n that check passes to dot.
      rsd_alloc(dbt::kRnnnO, N, -1, N, NO, 1);
      rsd_alloc(dbt::kRnnOO, N, N, NO, NO, 1);
      rsd_alloc(dbt::kRnVOO, N, NV, NO, NO, 1);
    } else {
      for (const auto& [name, rows, cols] : {std::tuple{dbt::kFnc, N, nc},
                                             {dbt::kFno, N, no},
                                             {dbt::kFnv, N, nv},
                                             {dbt::kFcc, nc, nc},
                                             {dbt::kFoc, no, nc},
                                             {dbt::kFvc, nv, nc},
                                             {dbt::kFoo, no, no},
                                             {dbt::kFvo, nv, no},
                                             {dbt::kFvv, nv, nv},
                                             {dbt::kEc, 1, nc},
                                             {dbt::kEo, 1, no},
                                             {dbt::kEv, 1, nv}})
        rsd_alloc(name, rows, cols, 0, 0, 1);
      rsd_alloc(dbt::kRnnno, N, -1, N, no, 1);
    }
    // From here on the records are common to both forms and use the inner extents no and nv.
    rsd_alloc(dbt::kRnnnv, N, -1, N, nv, 1);
    rsd_alloc(dbt::kRnnoo, N, N, no, no, 1);
    rsd_alloc(dbt::kRnono, N, -1, no, no, 1);
    rsd_alloc(dbt::kRnvno, N, -1, nv, no, 1);
    rsd_alloc(dbt::kRnvnv, N, -1, nv, nv, 1);
    rsd_alloc(dbt::kRnooo, N, no, no, no, 1);
    rsd_alloc(dbt::kRnvoo, N, nv, no, no, 1);
    rsd_alloc(dbt::kRnovo, N, nv, no, no, 1);
    rsd_alloc(dbt::kRnvvo, N, nv, nv, no, 1);
    rsd_alloc(dbt::kRnvvv, N, nv, nv, nv, 1);
    // R and P share extents and slice distribution, which dot relies on when it reads both with
    // one S and one slot. P is written once here and stays fixed, while each forward call refills
    // R.
    for (const Block& b : blocks()) {
      rsd_alloc(b.R, b.d[0], b.d[1], b.d[2], b.d[3], 1);
      rsd_alloc(b.P, b.d[0], b.d[1], b.d[2], b.d[3], 1);
      std::vector<double> v(b.slice());
      for (int s = 0; s < b.d[3]; ++s)
        if (rsd_owns(s)) {
          // The value uses the global slice s, the file offset the local slot.
          for (int64_t x = 0; x < b.slice(); ++x) v[x] = filler(b.tag, s, x);
          disk_write(b.P, 8 * rsd_slice_slot(s) * b.slice(), v.data(), 8 * b.slice());
        }
    }
    // Symmetric one-particle densities (over the outer ranges).
    Doo.resize(NO * NO);
    Dvv.resize(NV * NV);
    // The arguments depend only on i + j and i * j, which makes the matrices symmetric: elements
    // (1, 2) and (2, 1) of Doo are both cos(0.9 + 0.2). Every process keeps them in memory for
    // one_particle.
    for (int i = 0; i < NO; ++i)
      for (int j = 0; j < NO; ++j) Doo[i + NO * j] = std::cos(0.3 * (i + j) + 0.1 * i * j);
    for (int a = 0; a < NV; ++a)
      for (int b = 0; b < NV; ++b) Dvv[a + NV * b] = std::sin(0.2 * (a + b) + 0.05 * a * b);
    rsd_alloc(kDoo, NO, NO, 0, 0, 1);
    rsd_alloc(kDvv, NV, NV, 0, 0, 1);
    rsd_alloc(dbt::kWno, N, N, 0, 0, 1);
    rsd_alloc(dbt::kD1nn, N, -1, 0, 0, 1);
    if (master) {
      disk_write(kDoo, 0, Doo.data(), 8 * NO * NO);
      disk_write(kDvv, 0, Dvv.data(), 8 * NV * NV);
    }
  }

  // One final block with its density. The slices run over the last extent d[3], and tag gives each
  // density different filler values.
  struct Block {
    const char* R;
    dbt::SdName P;
    int d[4];
    int tag;
    // Widening the first factor makes the whole product 64-bit; for vvvv with 19 virtuals a slice
    // has 19 * 19 * 19 = 6859 numbers.
    int64_t slice() const { return int64_t{d[0]} * d[1] * d[2]; }
  };
  // The order is a contract: back picks the densities by position. The extents follow the storage
  // and not always the letters: Rvovo is held as v, v, o, o.
  std::vector<Block> blocks() const {
    const int o = no, v = nv;
    std::vector<Block> b = {
        {dbt::kRoooo, ci_name("Poooo"), {o, o, o, o}, 1}, {dbt::kRvooo, ci_name("Pvooo"), {v, o, o, o}, 2},
        {dbt::kRvvoo, ci_name("Pvvoo"), {v, v, o, o}, 3}, {dbt::kRvovo, ci_name("Pvovo"), {v, v, o, o}, 4},
        {dbt::kRvvvo, ci_name("Pvvvo"), {v, v, v, o}, 5}, {dbt::kRvvvv, ci_name("Pvvvv"), {v, v, v, v}, 6}};
    // The outer block must stay last, at index 6, which back reads only in the two-space form.
    if (two) b.push_back({dbt::kRVVOO, ci_name("PVVOO"), {NV, NV, NO, NO}, 7});
    return b;
  }

  void forward(const std::vector<double>& C) {
    // The orbitals reach the transform through the record, so they must be written before it is
    // called. Each call overwrites the Fock and integral blocks of the call before.
    if (master) disk_write(dbt::kCa, 0, C.data(), 8 * n * n);
    if (two) {
      // googletest allows one stdout capture at a time, so each one started must be ended before
      // the next begins.
      if (master) testing::internal::CaptureStdout();
      rsd2_Rnnnn(kStored, dbt::kFa, dbt::kCa, dbt::kFnO, dbt::kFnV, dbt::kFOO, dbt::kFVV, dbt::kFoo, dbt::kFvo,
                 dbt::kFvv, dbt::kEo, dbt::kEv, dbt::kRnnnO, dbt::kRnnnv, dbt::kRnnOO, dbt::kRnnoo, dbt::kRnono,
                 dbt::kRnvno, dbt::kRnvnv, dbt::kRnVOO, dbt::kRnooo, dbt::kRnvoo, dbt::kRnovo, dbt::kRnvvo, dbt::kRnvvv,
                 dbt::kRVVOO, dbt::kRoooo, dbt::kRvooo, dbt::kRvvoo, dbt::kRvovo, dbt::kRvvvo, dbt::kRvvvv, n_, nc, no,
                 nv, NO, NV, 1, 4);
      if (master) testing::internal::GetCapturedStdout();
      return;
    }
    rsd_Rnnnn(kStored, dbt::kFa, dbt::kCa, dbt::kFnc, dbt::kFno, dbt::kFnv, dbt::kFcc, dbt::kFoc, dbt::kFvc, dbt::kFoo,
              dbt::kFvo, dbt::kFvv, dbt::kEc, dbt::kEo, dbt::kEv, dbt::kRnnno, dbt::kRnnnv, dbt::kRnnoo, dbt::kRnono,
              dbt::kRnvno, dbt::kRnvnv, dbt::kRnooo, dbt::kRnvoo, dbt::kRnovo, dbt::kRnvvo, dbt::kRnvvv, dbt::kRoooo,
              dbt::kRvooo, dbt::kRvvoo, dbt::kRvovo, dbt::kRvvvo, dbt::kRvvvv, n_, nc, no, nv, 1, 4, 0);
  }
  // The one-particle part of E from the Fock blocks of the last transform.
  double one_particle() const {
    std::vector<double> Foo(NO * NO), Fvv(NV * NV);
    double e = 0.0;
    // These matrices are stored whole and not by slices, so the master alone forms the sum. The
    // broadcast then gives all processes the same value, which they need for the checks that run
    // on every one.
    if (master) {
      disk_read(two ? dbt::kFOO : dbt::kFoo, 0, Foo.data(), 8 * NO * NO);
      disk_read(two ? dbt::kFVV : dbt::kFvv, 0, Fvv.data(), 8 * NV * NV);
      for (int x = 0; x < NO * NO; ++x) e += Doo[x] * Foo[x];
      for (int x = 0; x < NV * NV; ++x) e += Dvv[x] * Fvv[x];
    }
    mpi_message(&e, 1, kMsgDouble, 0, 'b');
    return e;
  }
  double two_particle() const {
    double e = 0.0;
    // np = 0 gives every element weight 1, since these blocks carry full, unpacked indices.
    for (const Block& b : blocks()) e += dot(b.P, nullptr, b.R, b.slice(), b.d[3], 0);
    return e;
  }
  // Leaves the records as they are for C0 + t D, so the last call decides what one_particle, local
  // and back find.
  double energy(double t) {
    std::vector<double> C = C0;
    for (int64_t x = 0; x < n * n; ++x) C[x] += t * D[x];
    forward(C);
    return one_particle() + two_particle();
  }
  // This process's slices of a record.
  static std::vector<double> local(const char* name, int64_t S, int Ns) {
    // The local slices lie one after the other from the start of the record, so one read fetches
    // them all. A process may own none, as at least one does when 5 processes share 4 occupied
    // slices; the vector is then empty and nothing is read.
    std::vector<double> v(S * rsd_local_slices(Ns));
    if (!v.empty()) disk_read(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
    return v;
  }

  // Every stored value of this process's block record, in stream order.
  std::vector<double> values(const char* name) const {
    // The shell starts come from the arena and must be given back by the caller, as is done after
    // the walk.
    RecordShells sh = read_record_shells(name, n_);
    std::vector<int32_t> sizes(sh.ns);
    for (int s = 0; s < sh.ns; ++s) sizes[s] = sh.starts[s + 1] - sh.starts[s];
    // The buffer is sized by the largest chunk in this record, so that any chunk fits.
    const int64_t W = block_record::chunk_words(sh.largest);
    std::vector<double> chunk(W), out;
    walk_quadruples(name, sh, sizes.data(), chunk.data(), W, false, [&](double* v, int i, int j, int k, int l) {
      // A shell quadruple contributes the product of its four sizes: shells of 5, 3, 1 and 1
      // functions add 15 values.
      out.insert(out.end(), v, v + int64_t{sizes[i]} * sizes[j] * sizes[k] * sizes[l]);
    });
    arena_free(sh.starts);
    return out;
  }

  // Runs the back-transformation of the form in use.
  void back() {
    // Kept in a local variable so that the names put into Pblocks stay alive through the call.
    const auto P = blocks();
    if (master) testing::internal::CaptureStdout();
    const SdDensityBlocks Pblocks{P[0].P, P[1].P, P[2].P, P[3].P, P[4].P, P[5].P};
    if (two) {
      const SdIntermediates inter{dbt::kRnnnO, dbt::kRnnnv, dbt::kRnnoo, dbt::kRnono, dbt::kRnvno, dbt::kRnvnv,
                                  dbt::kRnooo, dbt::kRnvoo, dbt::kRnovo, dbt::kRnvvo, dbt::kRnvvv};
      // inter, RnnOO and RnVOO are passed twice, once as the saved intermediates to read and once
      // as the place for the densities. The densities therefore replace the intermediates on disk.
      rsd2_Pnnno(kStored, nullptr, dbt::kCa, dbt::kWno, dbt::kFnO, dbt::kFnV, inter, dbt::kRnnOO, dbt::kRnVOO,
                 dbt::kD1nn, kDoo, kDvv, inter, dbt::kRnnOO, dbt::kRnVOO, P[6].P, Pblocks, n_, nc, no, nv, NO, NV, 1, 4);
    } else {
      const SdIntermediates inter{dbt::kRnnno, dbt::kRnnnv, dbt::kRnnoo, dbt::kRnono, dbt::kRnvno, dbt::kRnvnv,
                                  dbt::kRnooo, dbt::kRnvoo, dbt::kRnovo, dbt::kRnvvo, dbt::kRnvvv};
      // As in the two-space call, inter serves as input and output, so what the forward transform
      // saved is gone afterwards.
      rsd_Pnnno(kStored, dbt::kCa, dbt::kWno, dbt::kFno, dbt::kFnv, inter, dbt::kD1nn, kDoo, kDvv, inter, Pblocks, n_,
                nc, no, nv, 1, 4);
    }
    if (master) {
      // The capture ends before the expectations, so that their failure messages are not
      // swallowed.
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_NE(out.find("\n Density Matrix Transformation:\n"), std::string::npos) << out;
      EXPECT_NE(out.find("density matrix transformation"), std::string::npos) << out;
    }
  }
  void check();

  static constexpr char kDoo[] = "ci.Doo";
  static constexpr char kDvv[] = "ci.Dvv";
  int64_t n = 0;
  bool two = false;
  int NO = 0, NV = 0, no = 0, nv = 0;
  std::vector<double> C0, D, F, Doo, Dvv;
};

// The order of steps matters. The energies along the line come first, then the one at t = 0, then
// copies of the records that back overwrites, then back itself, and last the AO density built from
// what back left behind.
void BackTransform::check() {
  const double h = 0.01;
  const double em2 = energy(-2 * h), em1 = energy(-h), ep1 = energy(h), ep2 = energy(2 * h);
  // The rule is exact up to degree 4. For E = t the bracket is (-2 + 8 + 8 - 2) h = 12 h, giving
  // slope 1; for t cubed it is (-8 + 8 + 8 - 8) h^3 = 0, and even powers cancel in pairs.
  const double slope = (em2 - 8 * em1 + 8 * ep1 - ep2) / (12 * h);
  // energy(0.0) must be the last of the five calls: one_particle reads the Fock blocks it leaves,
  // and back needs the intermediates of C0 and not of a displaced point.
  const double e0 = energy(0.0), e1 = one_particle(), e2 = e0 - e1;
  const int64_t np = n * (n + 1) / 2;
  const char* first = two ? dbt::kRnnnO : dbt::kRnnno;
  // Copied into memory now because back writes the densities over these same records.
  const std::vector<double> nnno = local(first, np * n, NO), nnnv = local(dbt::kRnnnv, np * n, nv);
  // Must follow the copies above. The number declared next has the same name and hides the method
  // for the rest of this function.
  back();
  // The three-index densities against the saved intermediates.
  const double back = dot(nullptr, &nnno, first, np * n, NO, np) + dot(nullptr, &nnnv, dbt::kRnnnv, np * n, nv, np);
  // dot returns the broadcast total, so this check holds on every process and not only on the
  // master.
  EXPECT_NEAR(back, e2, 1e-10 * std::abs(e2));
  if (master) {
    std::vector<double> W(n * n), Dnn(np);
    disk_read(dbt::kWno, 0, W.data(), 8 * n * n);
    disk_read(dbt::kD1nn, 0, Dnn.data(), 8 * np);
    double wd = 0.0;
    // W and D share the layout of C, with one orbital after another in runs of n numbers.
    for (int64_t x = 0; x < n * n; ++x) wd += W[x] * D[x];
    // The tolerance is looser than for the other sums because the difference rule enlarges
    // rounding errors in the energies: a term is multiplied by up to 8 / (12 h), about 67.
    EXPECT_NEAR(wd, slope, 1e-8 * std::abs(slope)) << e0;
    // Orbital 0 is the core and fills the first n entries. They must be exactly zero, not just
    // small.
    for (int64_t p = 0; p < n; ++p) EXPECT_EQ(W[p], 0.0);  // frozen core
    // Only pairs q <= p are stored, so an off-diagonal pair counts twice to give the full trace.
    double fd = 0.0;
    for (int64_t p = 0; p < n; ++p)
      for (int64_t q = 0; q <= p; ++q) fd += (p == q ? 1.0 : 2.0) * Dnn[packed_index(p, q)] * F[packed_index(p, q)];
    EXPECT_NEAR(fd, e1, 1e-12 * std::abs(e1));
  }

  // The four-index AO density over a copy of the integral record, without
  // separable part (zero AO densities) and pair terms: summed with the
  // integrals it replaces, the two-particle energy again.
  {
    RecordShells sh = read_record_shells(kStored, n_);
    // The size is the header, one 8-byte word for each block and 8 bytes for each value. Copying
    // the raw bytes keeps the order of the quadruples, so the two records can later be compared
    // value by value.
    const int64_t bytes = block_record::header_bytes(sh.ns) + 8 * (sh.blocks + sh.values);
    arena_free(sh.starts);
    std::vector<unsigned char> raw(bytes);
    disk_read(kStored, 0, raw.data(), bytes);
    disk_write(kDensity, 0, raw.data(), bytes);
  }
  const std::vector<double> zero(np, 0.0);
  rsd_alloc(dbt::kD0nn, n_, -1, 0, 0, 1);
  if (master) {
    // This erases the AO density that back left in D1nn, so it has to come after the check of fd.
    disk_write(dbt::kD0nn, 0, zero.data(), 8 * np);
    disk_write(dbt::kD1nn, 0, zero.data(), 8 * np);
  }
  if (master) testing::internal::CaptureStdout();
  // first and Rnnnv now hold the three-index densities from back, not the intermediates, and these
  // are what the last quarter is built from.
  rsd_Pnnnn(kDensity, dbt::kCa, dbt::kD0nn, dbt::kD1nn, first, dbt::kRnnnv, nullptr, nullptr, nullptr, nullptr, n_, nc,
            NO, nv, 4, 0, 0);
  if (master) testing::internal::GetCapturedStdout();
  const std::vector<double> v = values(kStored), g = values(kDensity);
  double vg = 0.0;
  // Plain products without any weight for equal or exchanged indices: the values in the density
  // record must already account for the quadruples that are not stored.
  for (size_t x = 0; x < v.size(); ++x) vg += v[x] * g[x];
  // Only process 0 has the total here, as no broadcast follows, so the comparison is left to the
  // master.
  mpi_message(&vg, 1, kMsgDouble, 0, '+');
  if (master) {
    EXPECT_NEAR(vg, e2, 1e-10 * std::abs(e2));
  }
}

TEST_F(BackTransform, LagrangianIsTheDerivativeOfTheEnergy) {
  // Has to precede check, which takes the form and all extents from the members set here.
  init(false);
  check();
}

// The two-space form: the outer first quarter and the outer blocks.
TEST_F(BackTransform, TwoSpaceLagrangianIsTheDerivativeOfTheEnergy) {
  init(true);
  check();
}

// The unrestricted form: water with 4 alpha and 3 beta occupied orbitals
// (frozen O 1s), different orbitals and Fock matrices per spin, level 4 with
// singles. E = sum of w <P, block> over the 21 final blocks, w = 4 for the
// mixed oooo, vvoo, vvvv blocks and 1 else, the same-spin oooo, vvoo, vvvo,
// vvvv densities antisymmetric in their first two indices; W = 2 dE/dC per
// spin along a random direction; the three-index densities give E back, and
// so does the four-index AO density summed with the integrals it replaces.
class UnrestrictedBack : public HfRecords {
 protected:
  // One row of the allocation table: the two parts of the record name, then the four extents
  // handed to rsd_alloc. As in the restricted form, cols = -1 is a packed pair and m = ns = 0 a
  // plain matrix.
  struct Alloc {
    const char* letters;
    const char* spin;
    int rows, cols, m, ns;
  };
  void SetUp() override {
    HfRecords::SetUp();
    load(water("cc-pVDZ"));
    prepare();
    write_record(kStored, b_, Writer::kGroups, 1e-14);
    n = n_;
    const int N = n_;
    // One core orbital and 4 alpha or 3 beta occupied ones are taken off: 24 functions leave 19
    // alpha and 20 beta virtuals.
    va = N - 5;
    vb = N - 4;
    // The positions are used as fixed numbers elsewhere: 0 to 13 are Fock blocks and orbital
    // energies, 14 to 17 the three-index records (Rnnno a, b, then Rnnnv a, b), 18 to 41 the other
    // intermediates, 42 to 62 the final blocks. An entry added or moved shifts the meaning of all
    // these indices.
    allocs = {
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
    for (const Alloc& a : allocs) {
      names.push_back(ci_name(a.letters, a.spin));
      rsd_alloc(names.back(), a.rows, a.cols, a.m, a.ns, 1);
    }
    // The densities of the 21 final blocks, antisymmetric where the block is.
    for (int b = 0; b < 21; ++b) {
      const Alloc& a = allocs[42 + b];
      // Skipping the first letter turns the block name into that of its density: "Rvvoo" becomes
      // "Pvvoo".
      std::string letters = std::string("P") + (a.letters + 1);
      dnames.push_back(ci_name(letters.c_str(), a.spin));
      rsd_alloc(dnames.back(), a.rows, a.cols, a.m, a.ns, 1);
      const int64_t S = int64_t{a.rows} * a.cols * a.m;
      // Same-spin Rvooo and Rvovo are left out: in the first the leading extents differ, and in
      // the second the two leading indices are not antisymmetric.
      const bool anti = std::string(a.spin) != "ab" && std::string(a.spin) != "ba" &&
                        (std::string(a.letters) != "Rvooo" && std::string(a.letters) != "Rvovo");
      weight.push_back((std::string(a.spin) == "ab" &&
                        (std::string(a.letters) == "Roooo" || std::string(a.letters) == "Rvvoo" ||
                         std::string(a.letters) == "Rvvvv"))
                           ? 4.0
                           : 1.0);
      std::vector<double> v(S);
      for (int s = 0; s < a.ns; ++s) {
        if (!rsd_owns(s)) continue;
        for (int64_t x = 0; x < S; ++x) {
          // Splits x into the two leading indices and the remaining one.
          const int64_t i = x % a.rows, j = x / a.rows % a.cols, rest = x / (int64_t{a.rows} * a.cols);
          // The position of the same element with i and j exchanged. With 4 by 4 leading extents x
          // = 6 is i = 2, j = 1 and t = 9, and x = 9 leads back to 6. The difference below thus
          // changes sign under the exchange and is zero for i = j. Only antisymmetric blocks use
          // t, and their rows and cols are equal, so it stays inside the slice.
          const int64_t t = j + int64_t{a.cols} * (i + int64_t{a.rows} * rest);
          v[x] = anti ? filler(b, s, x) - filler(b, s, t) : filler(b, s, x);
        }
        disk_write(dnames.back(), 8 * rsd_slice_slot(s) * S, v.data(), 8 * S);
      }
    }
    Ca0.resize(n * n);
    Cb0.resize(n * n);
    Da.resize(n * n);
    Db.resize(n * n);
    // The beta orbitals and directions use other waves than the alpha ones, so that an exchange of
    // the two spins would change the result.
    for (int64_t x = 0; x < n * n; ++x) {
      Ca0[x] = 0.4 * std::sin(0.37 * x + 0.2) / std::sqrt(double(n)) + (x % (n + 1) == 0 ? 0.6 : 0.0);
      Cb0[x] = 0.4 * std::cos(0.29 * x + 0.5) / std::sqrt(double(n)) + (x % (n + 1) == 0 ? 0.6 : 0.0);
      Da[x] = 0.2 * std::cos(0.53 * x + 0.1);
      Db[x] = 0.2 * std::sin(0.41 * x + 0.3);
    }
    std::vector<double> F(n * (n + 1) / 2);
    for (int64_t x = 0; x < n * (n + 1) / 2; ++x) F[x] = 0.5 * std::cos(0.23 * x + 0.4);
    if (master) {
      disk_write(dbt::kFa, 0, F.data(), 8 * static_cast<int64_t>(F.size()));
      disk_write(kFb, 0, F.data(), 8 * static_cast<int64_t>(F.size()));
    }
    rsd_alloc(kWa, n_, n_, 0, 0, 1);
    rsd_alloc(kWb, n_, n_, 0, 0, 1);
  }
  const char* nm(int k) const { return names[k]; }
  // Moves both spins along their directions with the same t, so the slope is the sum of the alpha
  // and beta derivatives.
  double energy(double t) {
    std::vector<double> A = Ca0, B = Cb0;
    for (int64_t x = 0; x < n * n; ++x) {
      A[x] += t * Da[x];
      B[x] += t * Db[x];
    }
    if (master) {
      disk_write(dbt::kCa, 0, A.data(), 8 * n * n);
      disk_write(kCb, 0, B.data(), 8 * n * n);
      testing::internal::CaptureStdout();
    }
    // The 63 names are given by position, so the table in SetUp must have the same order as the
    // members of this structure.
    usd_Rnnnn(
        kStored, dbt::kFa, kFb, dbt::kCa, kCb,
        UsdTransformRecords{nm(0),  nm(1),  nm(2),  nm(3),  nm(4),  nm(5),  nm(6),  nm(7),  nm(8),  nm(9),  nm(10),
                            nm(11), nm(12), nm(13), nm(14), nm(15), nm(16), nm(17), nm(18), nm(19), nm(20), nm(21),
                            nm(22), nm(23), nm(24), nm(25), nm(26), nm(27), nm(28), nm(29), nm(30), nm(31), nm(32),
                            nm(33), nm(34), nm(35), nm(36), nm(37), nm(38), nm(39), nm(40), nm(41), nm(42), nm(43),
                            nm(44), nm(45), nm(46), nm(47), nm(48), nm(49), nm(50), nm(51), nm(52), nm(53), nm(54),
                            nm(55), nm(56), nm(57), nm(58), nm(59), nm(60), nm(61), nm(62)},
        n_, nc, oa, ob, va, vb, 4);
    if (master) testing::internal::GetCapturedStdout();
    double e = 0.0;
    for (int b = 0; b < 21; ++b) {
      const Alloc& a = allocs[42 + b];
      // Only the final blocks enter, with no Fock term, so here E is the two-particle part alone.
      e += weight[b] * dot(dnames[b], nullptr, names[42 + b], int64_t{a.rows} * a.cols * a.m, a.ns, 0);
    }
    return e;
  }
  static constexpr int nc = 1, oa = 4, ob = 3;
  static constexpr char kCb[] = "Cb";
  static constexpr char kFb[] = "Fb";
  static constexpr char kWa[] = "ci.Wnoa";
  static constexpr char kWb[] = "ci.Wnob";
  int64_t n = 0;
  int va = 0, vb = 0;
  std::vector<Alloc> allocs;
  std::vector<dbt::SdName> names, dnames;
  std::vector<double> weight, Ca0, Cb0, Da, Db;
};

TEST_F(UnrestrictedBack, LagrangiansAreTwiceTheDerivativeOfTheEnergy) {
  const double h = 0.01;
  const double em2 = energy(-2 * h), em1 = energy(-h), ep1 = energy(h), ep2 = energy(2 * h);
  const double slope = (em2 - 8 * em1 + 8 * ep1 - ep2) / (12 * h);
  // Evaluated last, so that the intermediates on disk belong to the undisplaced orbitals when the
  // back-transformation reads them.
  const double e0 = energy(0.0);
  const int64_t np = n * (n + 1) / 2;
  std::vector<std::vector<double>> first;
  // In-memory copies of records 14 to 17, needed because the call below overwrites them with
  // densities.
  for (int k = 14; k < 18; ++k) {
    const Alloc& a = allocs[k];
    std::vector<double> v(np * n * rsd_local_slices(a.ns));
    if (!v.empty()) disk_read(names[k], 0, v.data(), 8 * static_cast<int64_t>(v.size()));
    first.push_back(v);
  }
  std::vector<const char*> R, P;
  // 28 names, from the three-index records to the last intermediate. R and P hold pointers taken
  // from names and dnames, which must not change while these are in use.
  for (int k = 14; k < 42; ++k) R.push_back(names[k]);
  for (const dbt::SdName& d : dnames) P.push_back(d);
  if (master) testing::internal::CaptureStdout();
  // R is given as input and as output, so the densities take the place of the intermediates.
  usd_Pnnno(kStored, dbt::kCa, kCb, kWa, kWb, R.data(), R.data(), P.data(), n_, nc, oa, ob, va, vb, 1, 4);
  if (master) testing::internal::GetCapturedStdout();
  double back = 0.0;
  // The first two AO indices are a packed pair, so np is passed to count off-diagonal pairs in
  // both orders.
  for (int k = 0; k < 4; ++k) back += dot(nullptr, &first[k], names[14 + k], np * n, allocs[14 + k].ns, np);
  EXPECT_NEAR(back, e0, 1e-10 * std::abs(e0));
  if (master) {
    std::vector<double> Wa(n * n), Wb(n * n);
    disk_read(kWa, 0, Wa.data(), 8 * n * n);
    disk_read(kWb, 0, Wb.data(), 8 * n * n);
    double wd = 0.0;
    for (int64_t x = 0; x < n * n; ++x) wd += Wa[x] * Da[x] + Wb[x] * Db[x];
    // Both spins share one displacement t, so the sum over the two matrices is compared with twice
    // the single slope.
    EXPECT_NEAR(wd, 2.0 * slope, 1e-8 * std::abs(slope)) << e0;
    for (int64_t p = 0; p < n; ++p) EXPECT_EQ(Wa[p] + Wb[p], 0.0);  // frozen core
  }
  // The four-index AO density over a copy of the integrals, without the
  // separable part, summed with the integrals: E again.
  RecordShells sh = read_record_shells(kStored, n_);
  const int64_t bytes = block_record::header_bytes(sh.ns) + 8 * (sh.blocks + sh.values);
  std::vector<int32_t> sizes(sh.ns);
  for (int k = 0; k < sh.ns; ++k) sizes[k] = sh.starts[k + 1] - sh.starts[k];
  std::vector<unsigned char> raw(bytes);
  disk_read(kStored, 0, raw.data(), bytes);
  disk_write(kDensity, 0, raw.data(), bytes);
  const std::vector<double> zero(np, 0.0);
  // The first two names take the D0 densities of alpha and beta, the last two the D1 densities, in
  // the order the call below expects. All four are zero.
  const char* D0[4] = {"ci.D0nna", "ci.D0nnb", "ci.D1nna", "ci.D1nnb"};
  for (const char* d : D0) {
    rsd_alloc(d, n_, -1, 0, 0, 1);
    if (master) disk_write(d, 0, zero.data(), 8 * np);
  }
  // Records 14 to 17 hold the densities written by usd_Pnnno by now, so this call must follow it.
  usd_Pnnnn(kDensity, dbt::kCa, kCb, D0[0], D0[1], D0[2], D0[3], names[14], names[15], names[16], names[17], nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, n_, nc, oa, ob, va, vb, 0);
  const int64_t W = block_record::chunk_words(sh.largest);
  std::vector<double> chunk(W), v, g;
  // Both walks use the same shells and visit the quadruples in the same order, so v[x] and g[x]
  // belong to the same integral.
  for (auto [name, out] : {std::pair{kStored, &v}, {kDensity, &g}})
    walk_quadruples(name, sh, sizes.data(), chunk.data(), W, false, [&, out = out](double* x, int i, int j, int k, int l) {
      out->insert(out->end(), x, x + int64_t{sizes[i]} * sizes[j] * sizes[k] * sizes[l]);
    });
  arena_free(sh.starts);
  double vg = 0.0;
  for (size_t x = 0; x < v.size(); ++x) vg += v[x] * g[x];
  // Each process has summed its own part of the record, and the total exists only on process 0.
  mpi_message(&vg, 1, kMsgDouble, 0, '+');
  if (master) {
    EXPECT_NEAR(vg, e0, 1e-10 * std::abs(e0));
  }
}

}  // namespace
}  // namespace qv
