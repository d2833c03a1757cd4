// The ionised-state vector arithmetic inside a process group (ctest runs 1,
// 2 and 3 processes) against direct sums: the denominators of the one-hole
// (-eo_i) and two-hole-one-particle (ev_a - eo_i - eo_j) parts in both
// modes, the spin-adapted voo product (its occupied exchange crosses the
// slices) and the accumulation of both products into the caller's sums.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/ionised_vector_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "kernel_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::ionised_vector_ops_test {
namespace {

namespace r = sd_rec;
using test::Dense;

constexpr int No = 3, Nv = 2;

double eo(int i) { return -1.3 + 0.4 * i; }
double ev(int a) { return 0.7 + 0.3 * a; }

class IonisedVectorOps : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    char path[] = "";
    disk_open(path, -64);
    std::vector<double> o(No), v(Nv);
    for (int i = 0; i < No; ++i) o[i] = eo(i);
    for (int a = 0; a < Nv; ++a) v[a] = ev(a);
    rsd_alloc(r::kEo, 1, No, 0, 0, 1);
    rsd_alloc(r::kEv, 1, Nv, 0, 0, 1);
    if (master) {
      disk_write(r::kEo, 0, o.data(), 8 * No);
      disk_write(r::kEv, 0, v.data(), 8 * Nv);
    }
  }
  void TearDown() override { disk_close(); }
};

TEST_F(IonisedVectorOps, OneHoleDenominatorsAndProducts) {
  const std::vector<double> x = {0.3, -0.2, 0.5}, y = {1.1, 0.4, -0.7};
  rsd_alloc(r::kUvo, No, 1, 0, 0, 1);
  rsd_alloc(r::kVvo, No, 1, 0, 0, 2);
  if (master) {
    disk_write(r::kUvo, 0, x.data(), 8 * No);
    disk_write(r::kVvo, 0, y.data(), 8 * No);
    disk_write(r::kVvo, 8 * No, x.data(), 8 * No);
  }
  if (!master) return;
  // U = 0.5 U / (-eo), then U = 2 U + 3 (-eo) U in place.
  std::vector<double> got(No);
  rsd_eo(r::kUvo, r::kUvo, r::kEo, No, -1, 0.0, 0.5);
  disk_read(r::kUvo, 0, got.data(), 8 * No);
  for (int i = 0; i < No; ++i) {
    EXPECT_NEAR(got[i], 0.5 * x[i] / -eo(i), 1e-15) << i;
  }
  rsd_eo(r::kUvo, r::kUvo, r::kEo, No, 1, 2.0, 3.0);
  disk_read(r::kUvo, 0, got.data(), 8 * No);
  for (int i = 0; i < No; ++i) {
    EXPECT_NEAR(got[i], 2.0 * 0.5 * x[i] / -eo(i) + 3.0 * -eo(i) * 0.5 * x[i] / -eo(i), 1e-15);
  }
  // The products add to what the caller holds.
  double out[2] = {10.0, 20.0};
  rsd_dot_o(r::kVvo, r::kVvo, out, 0, 1, 2, No);
  double yx = 0.0, xx = 0.0;
  for (int i = 0; i < No; ++i) yx += y[i] * x[i], xx += x[i] * x[i];
  EXPECT_NEAR(out[0], 10.0 + yx, 1e-15);
  EXPECT_NEAR(out[1], 20.0 + xx, 1e-15);
}

TEST_F(IonisedVectorOps, TwoHoleOneParticleDenominatorsAndAdaptedProduct) {
  const Dense x = test::dense(1, Nv, No, 1, No), y = test::dense(2, Nv, No, 1, No);
  test::put(r::kUvvoo, x);
  test::put(r::kVvvoo, y);
  rsd_evoo(r::kVvvoo, r::kUvvoo, r::kEo, r::kEv, No, Nv, 0.5, 2.0, -1);
  const Dense got = test::gather(r::kVvvoo, Nv, No, 1, No);
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j) {
        EXPECT_NEAR(got.at(a, i, 0, j), 0.5 * y.at(a, i, 0, j) + 2.0 * x.at(a, i, 0, j) / (ev(a) - eo(i) - eo(j)),
                    1e-15);
      }
  rsd_evoo(r::kVvvoo, r::kUvvoo, r::kEo, r::kEv, No, Nv, 0.0, -1.0, 1);
  const Dense times = test::gather(r::kVvvoo, Nv, No, 1, No);
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j) {
        EXPECT_NEAR(times.at(a, i, 0, j), -(ev(a) - eo(i) - eo(j)) * x.at(a, i, 0, j), 1e-15);
      }
  // sum_aij X_aij (2 Y_aij - Y_aji), run twice into the same sums.
  test::overwrite(r::kVvvoo, y);
  double want = 0.0;
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j) want += x.at(a, i, 0, j) * (2.0 * y.at(a, i, 0, j) - y.at(a, j, 0, i));
  double out[1] = {0.0};
  rsd_dot_voo(r::kUvvoo, r::kVvvoo, out, 0, 0, 1, No, Nv);
  rsd_dot_voo(r::kUvvoo, r::kVvvoo, out, 0, 0, 1, No, Nv);
  if (master) {
    EXPECT_NEAR(out[0], 2.0 * want, 1e-13);
  }
}

}  // namespace
}  // namespace qv::ionised_vector_ops_test
