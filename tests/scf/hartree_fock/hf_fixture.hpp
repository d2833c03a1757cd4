// Fixture of the SCF tests: an arena, a memory record store, molecules with
// their library basis, and the records an SCF starts from (one-electron
// matrices, the reference two-electron integrals as an integral block
// record, the screened-nuclei guess).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reference_integrals.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"
#include "scf/kernels/kernels.hpp"
#include "support/basis_support.hpp"

namespace qv {

// Water, bohr: the reference water geometry A.
inline std::vector<TestAtom> water(const char* set = "STO-3G") {
  return {{8, 0.0, -0.143225816552, 0.0, set},
          {1, 1.638036840407, 1.136548822547, 0.0, set},
          {1, -1.638036840407, 1.136548822547, 0.0, set}};
}

// Atomic-function data of water in STO-3G set by hand: O has one core
// function, a valence shell 2s 2p (count 5, L = 1) stored as p, p, p, s, and
// no functions beyond; each H one valence s function.
inline void fake_atomic_sets(BasisBlock* b) {
  AtomicBasisBlock* o = b->atoms[0];
  o->ncore = 1;
  o->nmin = 5;
  o->lval = 1;
  const double e[5] = {-20.0, -0.6, -0.6, -0.6, -1.2};
  for (int i = 0; i < 25; ++i) o->orb[i] = (i % 6 == 0) ? 1.0 : 0.0;
  for (int i = 0; i < 5; ++i) o->eorb[i] = e[i];
  for (int a = 1; a < 3; ++a) {
    AtomicBasisBlock* h = b->atoms[a];
    h->ncore = 0;
    h->nmin = 1;
    h->lval = 0;
    h->orb[0] = 1.0;
    h->eorb[0] = -0.5;
  }
}

// Element (p, q) of a packed symmetric matrix.
inline double packed(const std::vector<double>& A, int p, int q) {
  return A[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p];
}
// a^T A b over n coefficients, A packed.
inline double sandwich(const std::vector<double>& A, const double* a, const double* b, int n) {
  double x = 0.0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) x += a[p] * packed(A, p, q) * b[q];
  return x;
}

class HfRecords : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -256);
  }
  void TearDown() override { disk_close(); }

  // Molecule and library basis on every process; "Molecule", "Basis" and
  // "Nbasis" records. The basis reader prints on the master only.
  void load(const std::vector<TestAtom>& atoms) {
    m_ = test_molecule(atoms);
    if (master) {
      testing::internal::CaptureStdout();
      int32_t nucleus = -1;
      inpbas(QV_DATA_DIR "/basis.lib", "basis", "Basis", "Molecule", "Nbasis", nullptr, 137.0359895, &nucleus, 0, 0,
             0, -1);
      testing::internal::GetCapturedStdout();
    }
    b_ = rdbas(1, "Basis", m_);
    n_ = b_->nbf;
  }
  int64_t npk() const { return int64_t{n_} * (n_ + 1) / 2; }

  // One-electron records, overlap roots, the reference integrals (dealt over
  // the processes; not for a case that only runs the direct solver, which
  // forms its own) and the guess orbitals; returns the nuclear repulsion.
  double prepare(std::vector<double>* nuclear = nullptr, bool stored = true) {
    double enn = 0.0, field[3] = {0, 0, 0}, mom[9] = {};
    if (master) testing::internal::CaptureStdout();
    intSTV(1e-15, "Molecule", nullptr, "Basis", "S", "H", "T", "Sxyz", nullptr, nullptr, nullptr, nullptr, &enn,
           field, mom, 0);
    diagSnn("S", "S12", n_);
    if (master) testing::internal::GetCapturedStdout();
    if (nuclear != nullptr) nuclear->assign(mom, mom + 9);
    if (stored) {
      integrals_ = reference::all_integrals(b_);
      reference::write_record("VNNNN", integrals_, b_->fshell, b_->nshell, Nproc, Iproc);
    }
    guess();
    return enn;
  }

  // Screened-nuclei guess orbitals in "Ca", "Cb", "ea", "eb" (field: au, or null).
  void guess(const double* field = nullptr) {
    std::vector<int32_t> order(2 * n_);
    for (int i = 0; i < 2 * n_; ++i) order[i] = i;
    if (master) {
      disk_write("guess_na", 0, order.data(), 4 * int64_t{2 * n_});
      disk_write("guess_nb", 0, order.data(), 4 * int64_t{2 * n_});
      for (const char* r : {"Ca", "Cb"}) disk_alloc(r, 8 * int64_t{n_} * n_);
      for (const char* r : {"ea", "eb"}) disk_alloc(r, 8 * int64_t{n_});
      for (const char* r : {"Da", "Db", "D", "W", "Fa", "Fb", "FJ"}) disk_alloc(r, 8 * npk());
    }
    double a[102];
    for (double& x : a) x = 1.0 / 32.0;
    a[0] = a[7] = 1.0 / 3.0;
    a[1] = 1.0 / 3.0;
    guessVnn("Ca", "Cb", "ea", "eb", "guess_na", "guess_nb", "Molecule", "Basis", nullptr, a, 0, 0, 1e-15, field);
  }

  // The SCF; returns its standard output.
  struct Result {
    double e = 0, e1 = 0, ej = 0, ex = 0;
    std::string out;
  };
  Result scf(double enn, int na, int nb, int restricted, int iterations, double threshold = 1e-8, int keep = 0) {
    Result r;
    if (master) testing::internal::CaptureStdout();
    EHFI("S", "H", nullptr, "VNNNN", "Ca", "Cb", threshold, "ea", "eb", "Da", "Db", "Fa", "Fb", "D", "W", "FJ",
         "scfG", "scfX", "scfZ", &r.e, &r.e1, &r.ej, &r.ex, &enn, na, nb, n_, keep, restricted, iterations);
    if (master) r.out = testing::internal::GetCapturedStdout();
    return r;
  }
  // The same by DIIS with 8 stored vectors.
  Result diis(double enn, int na, int nb, int restricted, int iterations, double threshold = 1e-8) {
    Result r;
    if (master) testing::internal::CaptureStdout();
    EHFI_diis("S", "H", nullptr, "VNNNN", "Ca", "Cb", threshold, "ea", "eb", "Da", "Db", "Fa", "Fb", "D", "W", "FJ",
              "diisFa", "diisFb", "diisGa", "diisGb", "diisCa", "diisCb", &r.e, &r.e1, &r.ej, &r.ex, &enn, na, nb, n_,
              restricted, 8, iterations);
    if (master) r.out = testing::internal::GetCapturedStdout();
    return r;
  }

  // Shell-pair estimates "QNN" as the integral step writes them.
  void estimates(double cut) {
    if (master) testing::internal::CaptureStdout();
    intVI(cut, "Molecule", "Basis", "QNN", nullptr, nullptr, 0, 1, 1);
    if (master) testing::internal::GetCapturedStdout();
  }
  // The direct solver with integral cut-off cut (estimates written first).
  Result direct(double enn, int na, int nb, int restricted, int iterations, double threshold = 1e-8,
                double cut = 1e-12) {
    estimates(cut);
    Result r;
    if (master) testing::internal::CaptureStdout();
    EHF("Molecule", "Basis", "S", "H", "QNN", "Ca", cut, threshold, "Cb", "ea", "eb", "Da", "Db", "Fa", "Fb", "D",
        "W", "FJ", "FKa", "FKb", "scfG", "scfX", "scfZ", &r.e, &r.e1, &r.ej, &r.ex, &enn, na, nb, n_, restricted,
        iterations);
    if (master) r.out = testing::internal::GetCapturedStdout();
    return r;
  }

  std::vector<double> record(const char* name, int64_t count) const {
    std::vector<double> v(count);
    if (master) disk_read(name, 0, v.data(), 8 * count);
    return v;
  }

  MoleculeBlock* m_ = nullptr;
  BasisBlock* b_ = nullptr;
  int n_ = 0;
  std::vector<double> integrals_;
};

}  // namespace qv
