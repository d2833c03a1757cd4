// The one entry of the QM model: reads the geometry, the parameter block and
// the "scf" controls, runs the variant row's refusals, keeps the orbitals of
// the rows that ask between evaluations and in the saved-orbital file, runs
// the row's driver and writes the result records. Only the master reads and writes
// records; the single-process variant runs on one process alone.
//
// Tests: tests/decks/model_energies (theory QM, QM_N2, QM_N2F and the
// refusals).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/energy.hpp"
#include "models/qm/energy/pair_test_driver.hpp"
#include "models/qm/energy/variant_rows.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/records.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/run_end.hpp"
#include "runtime/timer.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

// Orbitals of the variants that keep them: the start of this evaluation
// from the last one, or at the first from the saved-orbital file.
double* load_orbitals(QmRun& r, const char* path) {
  const int sets = r.restricted ? 1 : 2;
  const int64_t nb = r.nb, nn = nb * nb;
  double* orbitals = arena_alloc<double>(sets * (nn + nb));
  // Nothing read leaves zeros: an all-zero start counts as absent.
  std::fill_n(orbitals, sets * (nn + nb), 0.0);
  const char* Cb = r.restricted ? hf::kCa : hf::kCb;
  const char* eb = r.restricted ? hf::kEa : hf::kEb;
  if (r.counter <= 0) {
    disk_write_int32(basis_rec::kNbasis, r.nb);
    disk_write_int32(hf::kClosed, r.restricted);
    disk_alloc(hf::kCa, sizeof(double) * nn);
    disk_alloc(hf::kEa, sizeof(double) * nb);
    if (!r.restricted) disk_alloc(hf::kCb, sizeof(double) * nn), disk_alloc(hf::kEb, sizeof(double) * nb);
    if (inpvec(path, hf::kCa, Cb, hf::kEa, eb, nullptr, nullptr, r.nb) == 0) {
      std::printf("\n read \"%s\"\n", path);
      r.haveC = 1;
    }
  }
  if (r.haveC) {
    disk_read(hf::kCa, 0, orbitals, sizeof(double) * nn);
    if (!r.restricted) disk_read(hf::kCb, 0, orbitals + nn, sizeof(double) * nn);
  }
  return orbitals;
}

void save_orbitals(const QmRun& r, const char* path) {
  const int64_t nb = r.nb, nn = nb * nb;
  const double* e = r.orbitals + (r.restricted ? nn : 2 * nn);
  disk_write(hf::kCa, 0, r.orbitals, sizeof(double) * nn);
  disk_write(hf::kEa, 0, e, sizeof(double) * nb);
  if (!r.restricted) {
    disk_write(hf::kCb, 0, r.orbitals + nn, sizeof(double) * nn);
    disk_write(hf::kEb, 0, e + nb, sizeof(double) * nb);
  }
  saveCnn(path, hf::kCa, r.restricted ? hf::kCa : hf::kCb, hf::kEa, r.restricted ? hf::kEa : hf::kEb, r.nb);
}

void write_results(const QmRun& r) {
  const int64_t n3 = 3 * int64_t{r.natm}, nhess = n3 * (n3 + 1) / 2;
  disk_write(rec::kEnergy, 0, r.E, sizeof(double));
  disk_write(rec::kGradient, 0, r.G, sizeof(double) * n3);
  disk_write(rec::kDipole, 0, r.M, sizeof(double) * 3);
  if (r.level >= 2) {
    disk_write(rec::kHessian, 0, r.G + n3, sizeof(double) * nhess);
    disk_write(rec::kDipoleX, 0, r.G + n3 + nhess, sizeof(double) * 9 * r.natm);
    disk_write(rec::kPolarizability, 0, r.A, sizeof(double) * 6);
  }
}

}  // namespace

void QMEnergy(int level, int counter, const QmVariant& v) {
  if (v.one_process && Nproc > 1) stop_together(" theory %s runs on one process; this run has %d\n", v.word, Nproc);
  if (level > v.max_level)
    stop_together(" theory %s: second derivatives are computed by theory QM only\n", v.word);

  timer("Energy", '-');
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  char* qd = nullptr;
  qm_pread(&qd, qm_rec::kQmData);
  QmRun r;
  r.ctrl = arena_alloc<qm_rec::QmControl>(1);
  double field[3] = {0.0, 0.0, 0.0};
  char path[rec::kNameBytes] = {};
  if (master) {
    disk_read(rec::kField, 0, field, sizeof field);
    *r.ctrl = qm_rec::read_qm_control();
    disk_read(rec::kScfSave, 0, path, rec::kNameBytes);
    path[rec::kNameBytes - 1] = '\0';
  }
  mpi_message(r.ctrl, sizeof *r.ctrl, kMsgChar, 0, 'b');

  double E = 0.0, M[3] = {}, A[6] = {};
  r.level = level, r.counter = counter;
  r.xyz = mol->xyz, r.Z = mol->z, r.frag = mol->frag;
  r.natm = mol->natom, r.charge = mol->fragcharge[0], r.mult = mol->fragmult[0];
  const int restrict_key = r.ctrl->restricted;
  r.restricted = restrict_key > 0 ? 1 : restrict_key == 0 ? 0 : (r.mult == 1 ? 1 : 0);
  r.qd = qd, r.field = field, r.E = &E, r.M = M, r.A = A;
  if (level == 0 && v.pair_test && r.ctrl->print == 101) {
    // The pair-machinery test in place of the evaluation ends the run normally.
    qm_n3_test0(r.xyz, r.Z, qd, r.natm, r.charge, r.mult);
    if (master) {
      std::printf("\n QM: pair-machinery test done (print 101 in $scf); no energy is given as a result\n");
      std::fflush(stdout);
    }
    finish(0);
  }
  if (r.ctrl->direct < 0) r.ctrl->direct = v.direct;
  if (v.check) v.check(r);
  if (level == 0 && v.test && r.ctrl->print == 7) v.test(r);

  const int64_t n3 = 3 * int64_t{r.natm}, nhess = n3 * (n3 + 1) / 2;
  r.haveC = counter > 0 ? 1 : 0;
  if (master) {
    r.G = arena_alloc<double>(level >= 2 ? n3 + nhess + 9 * int64_t{r.natm} : n3);
    if (level >= 2) r.H = r.G + n3, r.MX = r.G + n3 + nhess;
    r.nb = qm_num0(r.Z, qd, r.natm);
    if (v.keeps_orbitals) {
      r.orbitals = load_orbitals(r, path);
      r.e = r.orbitals + (r.restricted ? 1 : 2) * int64_t{r.nb} * r.nb;
    }
  }
  mpi_message(&r.haveC, 1, kMsgInt32, 0, 'b');
  v.run(r);
  if (master) {
    if (v.keeps_orbitals) {
      save_orbitals(r, path);
      arena_free(r.orbitals);
    }
    write_results(r);
  }
  arena_free(mol);
  timer("Energy", '+');
  timer("Energy", 'r');
}

}  // namespace qv
