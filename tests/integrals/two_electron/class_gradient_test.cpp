// Gradient readers by shell-group classes against the quartet-by-quartet
// reader (itself checked against central differences of the two-electron
// energy in stored_gradient_test.cpp): the same two-particle entries, in
// the order of each writer, give the same gradient; chunk edges, an empty
// record and a record of another basis.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/stop_expect.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

constexpr double kTau = 1e-12;

using Reader = void (*)(const char*, double*, const BasisBlock*, double);

class ClassGradient : public TwoElectron {
 protected:
  // Entries Gamma of the test density over the quartets the writer stores, as record "G".
  void density_record(const std::vector<TestAtom>& atoms, Writer writer) {
    load(atoms);
    write_record("VNNNN", b_, writer, kTau);
    put_entries("G", b_, gamma_entries(read_record("VNNNN", b_), b_, test_density(n_)));
  }
  std::vector<double> gradient(Reader reader, double start = 0.0) {
    std::vector<double> g(3 * b_->natom, start);
    reader("G", g.data(), b_, kTau);
    return g;
  }
};

TEST_F(ClassGradient, EqualsTheQuartetReaderForEveryWriterOrder) {
  const struct {
    const char* set;
    Writer writer;
  } cases[] = {{"STO-3G", Writer::kClasses}, {"STO-3G", Writer::kGroups}, {"cc-pVDZ", Writer::kClasses},
               {"cc-pVDZ", Writer::kGroups}, {"cc-pVDZ", Writer::kShells}};
  for (const auto& c : cases) {
    density_record(water_b(c.set), c.writer);
    const std::vector<double> want = gradient([](const char* r, double* g, const BasisBlock* b, double t) {
      VbbbbxDI(r, g, b, t);
    });
    double scale = 0.0;
    for (double x : want) scale = std::fmax(scale, std::fabs(x));
    ASSERT_GT(scale, 1e-3);
    for (Reader r : {VffffxDI, VffffxDI_L1}) {
      const std::vector<double> got = gradient(r, 0.5);
      for (size_t x = 0; x < want.size(); ++x)
        EXPECT_NEAR(got[x] - 0.5, want[x], 1e-11 * scale) << c.set << " writer " << static_cast<int>(c.writer);
    }
  }
}

// Chunks from E + 2 words up put a code word last in a chunk and cut the
// entries at every place; the sums must not change at all.
TEST_F(ClassGradient, ChunkSizeChangesNothing) {
  density_record(water_b(), Writer::kGroups);
  const std::vector<double> want = gradient(VffffxDI_L1);
  for (int64_t W = 83; W <= 110; ++W) {
    block_record::set_chunk_words(W);
    EXPECT_EQ(gradient(VffffxDI_L1), want) << "W = " << W;
  }
  block_record::set_chunk_words(0);
}

// The shell-group reader keeps the lists it built while they fit in its
// share of the arena and builds the rest where used: none kept, some kept
// (the first few classes), all kept give the same sums to the bit.
TEST_F(ClassGradient, KeptListsDoNotChangeTheGradient) {
  density_record(water_b("cc-pVDZ"), Writer::kGroups);
  const std::vector<double> want = gradient(VffffxDI_L1);
  for (double share : {0.0, 1e-3, 2e-3, 1.0}) {
    set_gradient_list_share(share);
    EXPECT_EQ(gradient(VffffxDI_L1), want) << "share " << share;
  }
  set_gradient_list_share(-1.0);
}

// A class whose largest |f Gamma| Q_ij Q_kl is at or below the threshold is
// not differentiated: a density scaled down to 1e-30 adds exactly nothing
// at 1e-12 and something at 1e-40.
TEST_F(ClassGradient, ClassesBelowTheThresholdAreSkipped) {
  load(water_b());
  write_record("VNNNN", b_, Writer::kClasses, kTau);
  std::vector<double> D = test_density(n_);
  for (double& x : D) x *= 1e-15;
  put_entries("G", b_, gamma_entries(read_record("VNNNN", b_), b_, D));
  for (Reader reader : {VffffxDI, VffffxDI_L1}) {
    std::vector<double> g(9, 0.0);
    reader("G", g.data(), b_, kTau);
    EXPECT_EQ(g, std::vector<double>(9, 0.0));
    reader("G", g.data(), b_, 1e-40);
    double largest = 0.0;
    for (double x : g) largest = std::fmax(largest, std::fabs(x));
    EXPECT_GT(largest, 1e-33);
  }
}

TEST_F(ClassGradient, EmptyRecordAddsNothing) {
  load(water_b());
  put_entries("G", b_, {});
  EXPECT_EQ(gradient(VffffxDI, 0.25), std::vector<double>(9, 0.25));
  EXPECT_EQ(gradient(VffffxDI_L1, 0.25), std::vector<double>(9, 0.25));
}

using ClassGradientDeath = ClassGradient;

TEST_F(ClassGradientDeath, ForeignRecordStops) {
  density_record(water_b(), Writer::kClasses);
  const int64_t bytes = block_record::header_bytes(b_->nshell) + 8 * 4096;
  std::vector<unsigned char> raw(bytes);
  int64_t blocks = 0, values = 0;
  disk_read("G", 0, &blocks, 8);
  disk_read("G", 8, &values, 8);
  raw.resize(block_record::header_bytes(b_->nshell) + 8 * (blocks + values));
  disk_read("G", 0, raw.data(), static_cast<int64_t>(raw.size()));
  load(water_b("cc-pVDZ"));
  disk_write("G", 0, raw.data(), static_cast<int64_t>(raw.size()));
  QV_EXPECT_STOP(gradient(VffffxDI), "'G' \\(5 shells, largest 81\\) is not of this basis");
  QV_EXPECT_STOP(gradient(VffffxDI_L1), "'G' \\(5 shells, largest 81\\) is not of this basis");
  QV_EXPECT_STOP(gradient(V4ffffxDI), "'G' \\(5 shells, largest 81\\) is not of this basis");
  QV_EXPECT_STOP(gradient(V4ffffxDI_L1), "'G' \\(5 shells, largest 81\\) is not of this basis");
}

}  // namespace
}  // namespace qv
