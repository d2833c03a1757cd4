// The fitted exchange and the orbital-pair transform on 1 to 4 processes,
// water and H2 (on 3 and 4 processes some hold no atom and no block, and
// still take part in every sum and in the batch agreement): -K on the
// master and each process's (f | v k) blocks against the dense references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "scf/fitted/fit_metric.hpp"
#include "scf/fitted/fitted_exchange.hpp"
#include "scf/fitted/mo_transforms.hpp"
#include "fitted_fixture.hpp"

namespace qv {
namespace {

// Checks two results built from one half-transformed record, "H": the exchange matrix and the
// orbital-pair blocks. Inverse metric, orbitals and dense integrals are set up on every process,
// so each can check the pair blocks it holds, while the exchange matrix is compared on the master
// alone.
class FittedMpi : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(FittedMpi, ExchangeAndPairBlocksOnEveryProcess) {
  for (const auto& atoms : {jk_water(), jk_hydrogen()}) {
    // Closes the store left open by SetUp or by the previous molecule, since both passes use the
    // same record names; TearDown closes the last one.
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    const FitBases b = fit_bases(atoms);
    const int64_t n = b.basis->nbf, m = b.fit->nbf;
    disk_alloc("VMM", 8 * 3 * (m * (m + 1) / 2));
    if (master) testing::internal::CaptureStdout();
    riVmm("VMM", nullptr, nullptr, "Molecule", "Basis2", 0, 0.0, 0);
    riVinv("VMM", "VMM", 0, int(m), 0, 0.0);
    if (master) testing::internal::GetCapturedStdout();
    std::vector<double> Vp(m * (m + 1) / 2);
    if (master) disk_read("VMM", 0, Vp.data(), 8 * int64_t(Vp.size()));
    // Only the master has read the record, the others still hold zeros, so this broadcast from
    // process 0 must be reached by every process.
    mpi_message(Vp.data(), int64_t(Vp.size()), kMsgDouble, 0, 'b');
    const std::vector<double> Vinv = unpack(Vp, m);
    run_VfffI(b, 1e-13);
    const std::vector<double> eri = three_index_reference(b.basis, b.fit);
    std::vector<double> C(n * n);
    // A closed formula gives every process the same coefficients without a message. They need not
    // be orthonormal, because the references use the same ones.
    for (int64_t k = 0; k < n * n; ++k) C[k] = std::sin(0.3 * k + 0.2) / std::sqrt(double(n));
    if (master) disk_write("C", 0, C.data(), 8 * n * n);
    const int no = std::min<int>(3, int(n));
    riRmon("H", "IMNN", "VMNN", "C", 0, no, 1);
    riFKnn_mon("K", "H", "VMM", no, 0);
    if (master) {
      const std::vector<double> K = dense_minus_K(eri, Vinv, C, n, m, 0, no);
      const std::vector<double> Kp = read_doubles("K", 0, n * (n + 1) / 2);
      double d = 0.0;
      for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j <= i; ++j) d = std::max(d, std::fabs(Kp[packed(i, j)] - K[i * n + j]));
      EXPECT_LT(d, 1e-9) << n;
    }
    riRmvo("OO", "H", "C", 0, no, no);
    double d = 0.0;
    // Orbitals k are dealt out in turn and stored at slot k / Nproc. With no = 3 on 2 processes,
    // process 0 holds k = 0 and 2 in slots 0 and 1, process 1 holds k = 1 in slot 0. A process
    // without any k keeps d = 0.
    for (int k = Iproc; k < no; k += Nproc) {
      const std::vector<double> half = dense_half(eri, C, n, m, k);
      const std::vector<double> block = read_doubles("OO", int64_t{k / Nproc} * no * m, no * m);
      for (int v = 0; v < no; ++v)
        for (int64_t f = 0; f < m; ++f) {
          double s = 0.0;
          for (int64_t mu = 0; mu < n; ++mu) s += C[v * n + mu] * half[f * n + mu];
          d = std::max(d, std::fabs(block[v * m + f] - s));
        }
    }
    EXPECT_LT(d, 1e-9) << Iproc;
  }
}

}  // namespace
}  // namespace qv
