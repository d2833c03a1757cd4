// The guarded divisions of the orbital response: a core and a correlated
// occupied orbital, or an occupied and a virtual one, of equal energy stop
// the run with one line naming the two orbitals (the closed-form core
// response and the preconditioner would divide by zero), in the
// closed-shell and the unrestricted response.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "correlation/sd/densities/densities.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv::orbital_response_stop_test {
namespace {

namespace r = sd_rec;

// N = 4 orbitals: Nc = 1 core, No = 1 occupied, Nv = 2 virtuals.
void put_records(const std::vector<double>& e) {
  constexpr int N = 4;
  std::vector<double> C(N * N, 0.0), W(N * N, 0.1);
  for (int p = 0; p < N; ++p) C[p + N * p] = 1.0;
  for (const auto& [name, rows, cols, x] :
       {std::tuple{r::kCa, N, N, C}, std::tuple{r::kWno, N, N, W}, std::tuple{r::kDoo, 1, 1, std::vector<double>{0.0}},
        std::tuple{r::kDvv, 2, 2, std::vector<double>(4, 0.0)}, std::tuple{r::kEa, 1, N, e}}) {
    rsd_alloc(name, rows, cols, 0, 0, 1);
    disk_write(name, 0, x.data(), 8 * x.size());
  }
  for (const char* x : {r::kD0nn, r::kD1nn, r::kF1nn}) rsd_alloc(x, N, -1, 0, 0, 1);
  rsd_alloc(r::kXvo, N, N, 0, 0, 2);
  rsd_alloc(r::kWvo, N, N, 0, 0, 3);
  rsd_alloc(r::kQoo, N, -1, 0, 0, 1);  // the relaxed density (the SCF record in a run)
  rsd_alloc(r::kQvv, N, -1, 0, 0, 1);  // the energy-weighted density
}

void response() {
  r_D_HF(r::kQoo, r::kQvv, r::kDoo, r::kDvv, r::kEa, r::kXvo, 1e-8, r::kWvo, r::kWno, r::kCa, r::kD0nn, r::kD1nn,
         r::kF1nn, r::kVNNNN, 4, 1, 1, 2, 1, 10);
}

class OrbitalResponseStops : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 20, 0);
    char path[] = "";
    disk_open(path, -1);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(OrbitalResponseStops, CoreAndOccupiedOfEqualEnergy) {
  put_records({-1.0, -1.0, 0.5, 0.7});
  QV_EXPECT_STOP(response(), "HF response: core and occupied orbitals 1 and 2 have equal energies");
}

TEST_F(OrbitalResponseStops, OccupiedAndVirtualOfEqualEnergy) {
  put_records({-20.0, 0.5, 0.5, 0.7});
  QV_EXPECT_STOP(response(), "HF response: occupied and virtual orbitals 2 and 3 have equal energies");
}

// The unrestricted response checks each spin's energies: alpha well apart,
// the beta core and occupied orbitals equal (their records the alpha ones
// but for the energies).
TEST_F(OrbitalResponseStops, UnrestrictedBetaCoreAndOccupiedOfEqualEnergy) {
  put_records({-20.0, -1.0, 0.5, 0.7});
  const std::vector<double> eb{-1.0, -1.0, 0.5, 0.7};
  rsd_alloc(r::kEo, 1, 4, 0, 0, 1);
  disk_write(r::kEo, 0, eb.data(), 8 * eb.size());
  const UsdResponse n{r::kQoo,  r::kQoo,  r::kQvv,  r::kQvv,  r::kQvv,  r::kQvv,  r::kDoo,   r::kDoo,   r::kDvv,
                      r::kDvv,  r::kEa,   r::kEo,   r::kXvo,  r::kXvo,  r::kWvo,  r::kWvo,   r::kWno,   r::kWno,
                      r::kCa,   r::kCa,   r::kD0nn, r::kD0nn, r::kD1nn, r::kD1nn, r::kF1nn,  r::kF1nn,  r::kVNNNN};
  QV_EXPECT_STOP(u_D_HF(n, 1e-8, 4, 1, 1, 1, 2, 2, 10),
                 "HF response: core and occupied orbitals 1 and 2 have equal energies");
}

}  // namespace
}  // namespace qv::orbital_response_stop_test
