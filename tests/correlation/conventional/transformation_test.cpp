// The transformations over stored integrals against the full four-index
// array transformed directly (from the slow Obara-Saika integrals for
// STO-3G water and a one-shell atom, from the record's own values expanded
// over all permutations for cc-pVDZ water); the batch of orbitals and the
// stream chunks must not change a bit of the first quarter; the
// back-transformation against its contraction written out per stored value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "correlation/conventional/conventional.hpp"
#include "correlation/conventional/transform_reference.hpp"

namespace qv::transformation_test {
namespace {

using test::Tensor;

// Fixture for the tests below: setup leaves the integrals in record VNNNN and the same orbitals
// both in record C, which the transformations read by name, and in C_, which the slow references
// use. The two copies of the orbitals must stay equal, or every comparison fails.
class Transformation : public TwoElectron {
 protected:
  void TearDown() override {
    // The limits outlive a single call, so a test that narrows them would pass them on to the next
    // test without this reset.
    set_transform_limits(0, 0);
    TwoElectron::TearDown();
  }
  void setup(const std::vector<TestAtom>& atoms, Writer w = Writer::kGroups) {
    load(atoms);
    write_record("VNNNN", b_, w, 1e-12);
    C_ = test::test_orbitals(n_);
    disk_write("C", 0, C_.data(), 8 * static_cast<int64_t>(C_.size()));
  }
  // Largest |got - direct| over every block of a first-quarter record.
  double first_quarter_error(const char* name, const Tensor& X, int first, int count) const {
    const int64_t N = n_, np = N * (N + 1) / 2;
    double worst = 0.0;
    // Visits every slice, which is right for one process only: read_slice looks at position g /
    // Nproc, so with two processes slices 0 and 1 would both be read from position 0.
    for (int g = 0; g < count; ++g) {
      const std::vector<double> got = test::read_slice(name, g, N * np);
      const std::vector<double> want = test::first_quarter_all(X, C_, N, first + g);
      // The record packs the symmetric pair mu >= nu, while the reference holds the full square,
      // so only nu <= mu is compared. With N = 7, np = 28 and mu = 2, nu = 1, la = 3, the record
      // element is 3 * 28 + 3 + 1 = 88 and the reference element (2 * 7 + 1) * 7 + 3 = 108.
      for (int64_t la = 0; la < N; ++la)
        for (int64_t mu = 0; mu < N; ++mu)
          for (int64_t nu = 0; nu <= mu; ++nu)
            worst = std::max(worst, std::abs(got[la * np + mu * (mu + 1) / 2 + nu] - want[(mu * N + nu) * N + la]));
    }
    return worst;
  }
  std::vector<double> C_;
};

struct Case {
  const char* set;
  // The independent reference also checks the stored integrals, so its tolerance takes in the
  // difference between two integral methods; a reference from the record tests the transformation
  // alone and can be held tighter.
  bool obara_saika;  // reference from independent integrals, else from the record
  int first, count;
  double tol;
};

TEST_F(Transformation, FirstQuarterEqualsTheDirectTransform) {
  // The ranges start both at orbital 0 and above it; {0, 7} covers all seven functions of STO-3G
  // water.
  for (const Case& c : {Case{"STO-3G", true, 1, 4, 1e-10}, Case{"STO-3G", true, 0, 7, 1e-10},
                        Case{"cc-pVDZ", false, 1, 4, 1e-12}, Case{"cc-pVDZ", false, 5, 19, 1e-12}}) {
    SCOPED_TRACE(testing::Message() << c.set << " first " << c.first << " count " << c.count);
    setup(water_a(c.set));
    const Tensor X = c.obara_saika ? reference_eri(b_) : test::gathered_integrals("VNNNN", b_);
    RnnnoI("Rnnno", "VNNNN", "C", n_, c.first, c.count);
    EXPECT_LT(first_quarter_error("Rnnno", X, c.first, c.count), c.tol);
    // The next case makes a record of the same name with another size.
    disk_free("Rnnno");
  }
}

// One s shell: a single stored value (00|00)/8 makes (00|00) C_0i.
TEST_F(Transformation, OneShellAtom) {
  setup({{2, 0.0, 0.0, 0.0, "STO-3G"}});
  ASSERT_EQ(n_, 1);
  const Tensor X = reference_eri(b_);
  RnnnoI("Rnnno", "VNNNN", "C", 1, 0, 1);
  const std::vector<double> got = test::read_slice("Rnnno", 0, 1);
  // With N = 1 the test orbital is 0.4 sin(0) + 0.6 = 0.6, so the result must be 0.6 (00|00). All
  // eight permutations fall on this one element, and a wrong permutation weight shows up directly
  // as a wrong factor.
  EXPECT_NEAR(got[0], X[0] * C_[0], 1e-13);
  EXPECT_GT(X[0], 1.0);  // the He 1s Coulomb integral, about 1.05
}

TEST_F(Transformation, BatchesAndChunksChangeNoBit) {
  setup(water_a("cc-pVDZ"), Writer::kShells);
  const int64_t N = n_, S = N * N * (N + 1) / 2, count = 6;
  // The baseline is taken before this test sets any limit.
  RnnnoI("R0", "VNNNN", "C", n_, 2, count);
  std::vector<double> want(count * S);
  disk_read("R0", 0, want.data(), 8 * count * S);
  const int64_t E = block_record::largest_block(b_);
  // Six orbitals are no multiple of 4 or 5, so those batches end with a shorter one (4 + 2, 5 +
  // 1). The chunk sizes are offset from multiples of the largest block, which moves the places
  // where the stream is cut.
  for (const auto& [batch, chunk] : {std::pair<int, int64_t>{1, 0}, {4, 0}, {0, E + 2}, {1, E + 3}, {5, 2 * E + 7}}) {
    SCOPED_TRACE(testing::Message() << "batch " << batch << " chunk " << chunk);
    set_transform_limits(batch, 0);
    block_record::set_chunk_words(chunk);
    RnnnoI("R1", "VNNNN", "C", n_, 2, count);
    std::vector<double> got(count * S);
    disk_read("R1", 0, got.data(), 8 * count * S);
    // Compares bytes, not values: a changed order of summation would already show in the last
    // bits.
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), 8 * count * S));
    disk_free("R1");
  }
}

TEST_F(Transformation, SecondQuarterEqualsTheDirectTransform) {
  setup(water_a("cc-pVDZ"));
  const int64_t N = n_, np = N * (N + 1) / 2;
  const int first = 1, count = 4;
  const Tensor X = test::gathered_integrals("VNNNN", b_);
  RnnnoI("Rnnno", "VNNNN", "C", n_, first, count);
  RnnooI("Rnono", "Rnnoo", "Rnnno", "C", n_, first, count);
  double worst_nono = 0.0, worst_nnoo = 0.0;
  for (int g = 0; g < count; ++g) {
    // Taken from X rather than from Rnnno, so an error of the first quarter is not carried into
    // the reference.
    const std::vector<double> q = test::first_quarter_all(X, C_, N, first + g);  // (mu nu|la i)
    // (mu k|la i) has no symmetry between mu and la and is stored as a full N x N square for each
    // k; (mu nu|k i) keeps the symmetry of mu and nu and is stored packed, np values for each k.
    const std::vector<double> nono = test::read_slice("Rnono", g, N * N * count);
    const std::vector<double> nnoo = test::read_slice("Rnnoo", g, np * count);
    for (int k = 0; k < count; ++k) {
      const double* Ck = C_.data() + N * (first + k);
      for (int64_t mu = 0; mu < N; ++mu)
        for (int64_t la = 0; la < N; ++la) {
          double s = 0.0;  // (mu k|la i)
          for (int64_t nu = 0; nu < N; ++nu) s += q[(mu * N + nu) * N + la] * Ck[nu];
          worst_nono = std::max(worst_nono, std::abs(nono[mu + N * la + N * N * k] - s));
        }
      for (int64_t mu = 0; mu < N; ++mu)
        for (int64_t nu = 0; nu <= mu; ++nu) {
          double s = 0.0;  // (mu nu|k i)
          for (int64_t la = 0; la < N; ++la) s += q[(mu * N + nu) * N + la] * Ck[la];
          worst_nnoo = std::max(worst_nnoo, std::abs(nnoo[mu * (mu + 1) / 2 + nu + np * k] - s));
        }
    }
  }
  EXPECT_LT(worst_nono, 1e-12);
  EXPECT_LT(worst_nnoo, 1e-12);
  // Both records must be gone before the calls with null names, or the inquiries at the end would
  // find these old ones.
  disk_free("Rnnoo");
  disk_free("Rnono");
  RnnooI(nullptr, nullptr, "Rnnno", "C", n_, first, count);  // reads, writes nothing
  RnnooI(nullptr, "Rnnoo", "Rnnno", "C", n_, first, count);
  EXPECT_FALSE(disk_inquire("Rnono"));
  EXPECT_TRUE(disk_inquire("Rnnoo"));
}

TEST_F(Transformation, NoOrbitalsMakeEmptyRecordsAndChangeNothing) {
  setup(water_a("STO-3G"));
  const std::vector<Entry> before = read_record("VNNNN", b_);
  RnnnoI("Rnnno", "VNNNN", "C", n_, 3, 0);
  RnnooI("Rnono", "Rnnoo", "Rnnno", "C", n_, 3, 0);
  for (const char* name : {"Rnnno", "Rnono", "Rnnoo"}) EXPECT_TRUE(disk_inquire(name)) << name;
  // The empty first-quarter record serves as input here: zero slices must be accepted and add
  // nothing.
  PnnnoI("Rnnno", "VNNNN", "C", n_, 3, 0);
  const std::vector<Entry> after = read_record("VNNNN", b_);
  ASSERT_EQ(after.size(), before.size());
  // Exact equality, since without a slice not even a rounding change is allowed.
  for (size_t e = 0; e < after.size(); ++e) EXPECT_EQ(after[e].v, before[e].v);
}

// For record entry (p q|r s) (record order, s fastest) the increment is
// 2 sum_m [X_m(pq, s) C_rm + X_m(pq, r) C_sm + X_m(rs, q) C_pm + X_m(rs, p) C_qm].
std::vector<Entry> back_transformed(const std::vector<Entry>& before, const BasisBlock* b,
                                    const std::vector<std::vector<double>>& X, const std::vector<double>& C,
                                    int first) {
  const int64_t N = b->nbf;
  const int32_t* f = b->fshell;
  std::vector<Entry> out = before;
  // Starts from a copy of the old values because the transformation adds to the record instead of
  // replacing it.
  for (Entry& e : out) {
    const int nj = f[e.j + 1] - f[e.j], nk = f[e.k + 1] - f[e.k], nl = f[e.l + 1] - f[e.l];
    for (int64_t p = f[e.i]; p < f[e.i + 1]; ++p)
      for (int64_t q = f[e.j]; q < f[e.j + 1]; ++q)
        for (int64_t r = f[e.k]; r < f[e.k + 1]; ++r)
          for (int64_t s = f[e.l]; s < f[e.l + 1]; ++s) {
            // Each term puts the orbital in place of one of the four indices in turn. With a
            // single basis function all four terms are X C, so the value grows by 2 * 4 X C = 8 X
            // C.
            double sum = 0.0;
            for (size_t m = 0; m < X.size(); ++m) {
              const double* Cm = C.data() + N * (first + static_cast<int64_t>(m));
              sum += test::packed_at(X[m], N, p, q, s) * Cm[r] + test::packed_at(X[m], N, p, q, r) * Cm[s] +
                     test::packed_at(X[m], N, r, s, q) * Cm[p] + test::packed_at(X[m], N, r, s, p) * Cm[q];
            }
            e.v[block_record::block_value_index(int(p - f[e.i]), int(q - f[e.j]), int(r - f[e.k]), int(s - f[e.l]), nj,
                                                nk, nl)] += 2.0 * sum;
          }
  }
  return out;
}

// The size checks are EXPECT because ASSERT needs a function returning void. The loops therefore
// go on after a mismatch and must stop at the shorter length.
double entries_difference(const std::vector<Entry>& got, const std::vector<Entry>& want) {
  EXPECT_EQ(got.size(), want.size());
  double worst = 0.0;
  for (size_t e = 0; e < std::min(got.size(), want.size()); ++e) {
    EXPECT_TRUE(got[e].i == want[e].i && got[e].j == want[e].j && got[e].k == want[e].k && got[e].l == want[e].l);
    EXPECT_EQ(got[e].v.size(), want[e].v.size());
    for (size_t x = 0; x < std::min(got[e].v.size(), want[e].v.size()); ++x)
      worst = std::max(worst, std::abs(got[e].v[x] - want[e].v[x]));
  }
  return worst;
}

TEST_F(Transformation, BackTransformationAddsTheContraction) {
  setup(water_a("cc-pVDZ"), Writer::kShells);
  const int64_t N = n_, S = N * N * (N + 1) / 2;
  const int first = 2, count = 3;
  std::vector<std::vector<double>> X;
  disk_alloc("Pnnno", 8 * count * S);
  for (int g = 0; g < count; ++g) {
    X.push_back(test::test_slice(N, g));
    disk_write("Pnnno", 8 * g * S, X.back().data(), 8 * S);
  }
  // Must be read before PnnnoI, which updates VNNNN in place.
  const std::vector<Entry> before = read_record("VNNNN", b_);
  const std::vector<Entry> want = back_transformed(before, b_, X, C_, first);
  PnnnoI("Pnnno", "VNNNN", "C", n_, first, count);
  EXPECT_LT(entries_difference(read_record("VNNNN", b_), want), 1e-12);

  const int64_t E = block_record::largest_block(b_);
  int copy = 0;
  for (const auto& [batch, chunk] : {std::pair<int, int64_t>{1, 0}, {2, E + 2}, {0, E + 3}, {1, 3 * E + 1}}) {
    SCOPED_TRACE(testing::Message() << "batch " << batch << " chunk " << chunk);
    set_transform_limits(batch, chunk);
    const std::string name = "V" + std::to_string(copy++);
    // Every setting gets its own record filled with the old values; a reused one would already
    // hold the increment of the run before.
    put_entries(name.c_str(), b_, before);
    PnnnoI("Pnnno", name.c_str(), "C", n_, first, count);
    EXPECT_LT(entries_difference(read_record(name.c_str(), b_), want), 1e-12);
  }

  // Zeros leave every value as it was.
  std::vector<double> zero(count * S, 0.0);
  disk_write("Pnnno", 0, zero.data(), 8 * count * S);
  put_entries("Vz", b_, before);
  PnnnoI("Pnnno", "Vz", "C", n_, first, count);
  // Exact again, though through abs of the difference, so a zero that changed its sign would still
  // pass.
  EXPECT_EQ(entries_difference(read_record("Vz", b_), before), 0.0);
}

TEST(RecordNames, FamilyLettersAndSpinCutAtSixteen) {
  EXPECT_STREQ(conv_rec::record_name("R", "vovo", "pq").c_str(), "Rvovopq");
  EXPECT_STREQ(conv_rec::record_name("T", "vovo", "pqK").c_str(), "TvovopqK");
  // One family letter, fourteen index letters and two spin letters make 17 characters; the cut at
  // 16 drops the final q, so names that differ only beyond that point coincide.
  EXPECT_STREQ(conv_rec::record_name("R", "nnnnnnnnnnnnnn", "pq").c_str(), "Rnnnnnnnnnnnnnnp");
}

}  // namespace
}  // namespace qv::transformation_test
