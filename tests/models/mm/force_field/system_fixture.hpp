// A distorted ethane with test-only parameters (test values, not physical)
// for the force-field kernels: bonds listed from both ends, geminal and
// vicinal near pairs inside their cut-offs.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/mm_fixture.hpp"
#include "models/mm/force_field/molecule_setup.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "models/mm/force_field/parameter_text.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"

namespace qv::test {

struct MmAtom {
  int z;
  double x, y, zc;  // bohr
  const char* type;
  std::vector<int> bonds;  // 0-based, multiplicity 1
};

// Ethane, C-C 2.9, C-H 2.06 bohr, every atom moved off its ideal place.
inline std::vector<MmAtom> ethane() {
  return {{6, 0.02, -0.01, 0.03, "C", {1, 2, 3, 4}},
          {6, 2.91, 0.04, -0.02, "C", {0, 5, 6, 7}},
          {1, -0.70, 1.95, 0.08, "H", {0}},
          {1, -0.66, -0.93, 1.71, "H", {0}},
          {1, -0.71, -1.02, -1.65, "H", {0}},
          {1, 3.63, 1.01, 1.64, "H", {1}},
          {1, 3.58, 0.90, -1.73, "H", {1}},
          {1, 3.62, -1.96, 0.05, "H", {1}}};
}

inline MoleculeBlock* mm_molecule(const std::vector<MmAtom>& atoms) {
  const int n = static_cast<int>(atoms.size());
  AtomEntry* e = arena_alloc<AtomEntry>(n);
  std::memset(static_cast<void*>(e), 0, sizeof(AtomEntry) * n);
  for (int i = 0; i < n; ++i) {
    e[i].xyz[0] = atoms[i].x;
    e[i].xyz[1] = atoms[i].y;
    e[i].xyz[2] = atoms[i].zc;
    e[i].z = atoms[i].z;
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    for (size_t s = 0; s < atoms[i].bonds.size(); ++s) {
      e[i].bonds[s] = atoms[i].bonds[s];
      e[i].bondorder[s] = 1;
    }
    std::snprintf(e[i].atomtype, sizeof e[i].atomtype, "%s", atoms[i].type);
  }
  return mol_conv(e, n, n);
}

inline MmData* mm_block(const std::string& text) {
  FILE* f = text_stream(text.c_str());
  testing::internal::CaptureStdout();
  MmData* b = mm_input(f, "mmdata");
  std::fclose(f);
  if (b) b = mm_index(b);
  testing::internal::GetCapturedStdout();
  return b;
}

// One test's arena mark, parameter block, molecule and force-field setup;
// everything goes back to the arena at the end of the test.
class MmSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_arena();
    mark_ = arena_alloc<char>(1);
  }
  void TearDown() override { arena_free(mark_); }
  // A parse failure fails the test (the test body is then skipped).
  void build(const std::string& text, const std::vector<MmAtom>& atoms = ethane()) {
    block_ = mm_block(text);
    ASSERT_NE(block_, nullptr);
    mol_ = mm_molecule(atoms);
    mm_setup(&m_, mol_, block_, 0);
    N_ = m_.system.N;
  }
  // The system with its coordinates at x (its own where x is null).
  MmSystem at(const double* x) const {
    MmSystem s = m_.system;
    if (x) s.coordinates = x;
    return s;
  }
  // A pair-matrix kernel kernel(P, g, H, D, w, s) gives the packed N x N
  // matrix P, or the gradient g, packed Hessian H and Jacobian D (3N x N) of
  // (P w)^T w / 2 with D the derivatives of P w: all against central
  // differences of P w and of g at the molecule's coordinates.
  using PairMatrixKernel = void (*)(double*, double*, double*, double*, const double*, const MmSystem&);
  void check_pair_matrix(PairMatrixKernel kernel, const std::vector<double>& w) {
    const int K = 3 * N_;
    std::vector<double> x(mol_->xyz, mol_->xyz + K), g(K, 0.0), H(K * (K + 1) / 2, 0.0), D(K * N_, 0.0);
    kernel(nullptr, g.data(), H.data(), D.data(), w.data(), m_.system);
    auto product = [&](const double* y) {
      std::vector<double> P(N_ * (N_ + 1) / 2), out(N_, 0.0);
      kernel(P.data(), nullptr, nullptr, nullptr, w.data(), at(y));
      for (int i = 0; i < N_; ++i)
        for (int j = 0; j < N_; ++j) out[i] += P[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * w[j];
      return out;
    };
    auto gradient = [&](const double* y) {
      std::vector<double> out(K, 0.0);
      kernel(nullptr, out.data(), nullptr, nullptr, w.data(), at(y));
      return out;
    };
    const double h = 2e-5;
    for (int k = 0; k < K; ++k) {
      std::vector<double> p = x, m = x;
      p[k] += h;
      m[k] -= h;
      const std::vector<double> Pp = product(p.data()), Pm = product(m.data());
      double e = 0;
      for (int i = 0; i < N_; ++i) {
        EXPECT_NEAR(D[k * N_ + i], (Pp[i] - Pm[i]) / (2 * h), 1e-8) << k << " " << i;
        e += 0.5 * w[i] * (Pp[i] - Pm[i]) / (2 * h);
      }
      EXPECT_NEAR(g[k], e, 1e-8) << k;
      const std::vector<double> gp = gradient(p.data()), gm = gradient(m.data());
      expect_hessian_row(H.data(), k, gp.data(), gm.data(), K, h, 1e-6);
    }
  }
  char* mark_ = nullptr;
  MmData* block_ = nullptr;
  MoleculeBlock* mol_ = nullptr;
  MmMolecule m_{};
  int N_ = 0;
};

}  // namespace qv::test
