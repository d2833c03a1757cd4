// The one entry of the QM model: reads the geometry, the parameter block and
// the "scf" controls, keeps the orbitals of the single-process road between
// evaluations and in the saved-orbital file, dispatches to the variant's
// driver and writes the result records. Only the master reads and writes
// records; the single-process variant runs on one process alone.
//
// Tests: tests/decks/model_energies (theory QM, QM_N2, QM_N2F and the
// refusals).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "control/runtime/arena.hpp"
#include "control/runtime/iteration_limit.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "control/runtime/run_end.hpp"
#include "control/runtime/timer.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/energy.hpp"
#include "models/qm/energy/n2b3_energy.hpp"
#include "models/qm/energy/n2c_driver.hpp"
#include "models/qm/energy/n2c0_driver.hpp"
#include "models/qm/energy/n2d_driver.hpp"
#include "models/qm/energy/n3_driver.hpp"
#include "models/qm/energy/n3b_driver.hpp"
#include "models/qm/energy/pair_test_driver.hpp"
#include "models/qm/energy/records.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/single_process/single_process.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

void qm_n2f_energy(double* E, double* G, double* M, const double*, const int32_t*, const int32_t* frag, const char*,
                   const char*, int natm, int, int mult) {
  if (mult != 1) stop_together(" QM_N2F: multiplicity %d; the fragment count needs 1\n", mult);
  if (!master) return;
  // It counts the fragments and computes nothing: zeros, said so.
  if (E) *E = 0.0;
  if (G) std::fill_n(G, 3 * int64_t{natm}, 0.0);
  if (M) std::fill_n(M, 3, 0.0);
  std::printf(" M = %d\n", natm > 0 ? frag[natm - 1] + 1 : 0);
  std::printf(" QM_N2F: fragment count only, no energy\n");
  std::fflush(stdout);
}

namespace {

const char* word_of(int variant) {
  switch (variant) {
    case 0: return "QM";
    case 2: return "QM_N2";
    case 3: return "QM_N3";
    case 4: return "QM_N2C";
    case 5: return "QM_N2C0";
    case 6: return "QM_N2D";
    case 8: return "QM_N2B";
    case 9: return "QM_N2B3";
    case 16: return "QM_N2F";
    default: return nullptr;
  }
}

int32_t ctrl_int(const char* q, int at) {
  int32_t v;
  std::memcpy(&v, q + at, sizeof v);
  return v;
}

}  // namespace

void QMEnergy(int level, int variant, int neval) {
  const char* word = word_of(variant);
  if (!word) stop_together(" QM: variant %d is not a QM variant\n", variant);
  if (variant == 0 && Nproc > 1) stop_together(" theory QM runs on one process; this run has %d\n", Nproc);
  if (variant != 0 && level > 1)
    stop_together(" theory %s: second derivatives are computed by theory QM only\n", word);

  timer("Energy", '-');
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  char* qd = nullptr;
  qm_pread(&qd, qm_rec::kQmData);
  char* ctrl = arena_alloc<char>(qmc::kBytes);
  double field[3] = {0.0, 0.0, 0.0};
  char path[rec::kNameBytes] = {};
  if (master) {
    disk_read(rec::kField, 0, field, sizeof field);
    disk_read(qm_rec::kQmCtrl, 0, ctrl, qmc::kBytes);
    disk_read(rec::kScfSave, 0, path, rec::kNameBytes);
    path[rec::kNameBytes - 1] = '\0';
  }
  mpi_message(ctrl, qmc::kBytes, kMsgChar, 0, 'b');

  const int N = mol->natom, charge = mol->fragcharge[0], mult = mol->fragmult[0];
  const int32_t* Z = mol->z;
  const double* X = mol->xyz;
  const int restrict_key = ctrl_int(ctrl, qmc::kRestrict), print = ctrl_int(ctrl, qmc::kPrint);
  const int restricted = restrict_key > 0 ? 1 : restrict_key == 0 ? 0 : (mult == 1 ? 1 : 0);
  if (level == 0 && variant != 0 && print == 101) {
    // The pair-machinery test in place of the evaluation ends the run normally.
    qm_n3_test0(X, Z, qd, N, charge, mult);
    if (master) {
      std::printf("\n QM: pair-machinery test done (print 101 in $scf); no energy is given as a result\n");
      std::fflush(stdout);
    }
    finish(0);
  }
  if (variant == 2 && restricted && mult != 1)
    stop_together(" theory QM_N2: restricted with multiplicity %d; set \"restrict=0\" in $scf\n", mult);
  if (variant == 2 && mult != 1)
    stop_together(" theory QM_N2: multiplicity %d; only the closed-shell form (multiplicity 1) is built\n", mult);
  if (variant == 2) {
    // QM_N2 applies no field and gives no dipole: the finite-field tasks
    // would read zeros as their results.
    char task[rec::kWordBytes] = {};
    int32_t refuse = 0;
    if (master) {
      disk_read(rec::kTask, 0, task, rec::kWordBytes);
      task[rec::kWordBytes - 1] = '\0';
      if (std::strncmp(task, "DIPOLE", 6) == 0 || std::strcmp(task, "POLARIZABILITY") == 0)
        refuse = 1;
      else if (field[0] != 0.0 || field[1] != 0.0 || field[2] != 0.0)
        refuse = 2;
    }
    mpi_message(&refuse, 1, kMsgInt32, 0, 'b');
    if (refuse == 1) stop_together(" theory QM_N2 computes no dipole, which task %s needs\n", task);
    if (refuse == 2)
      stop_together(" theory QM_N2 applies no external field: $control field = %g %g %g\n", field[0], field[1],
                    field[2]);
  }
  if (variant == 3 && level >= 1 && ctrl_int(ctrl, qmc::kIterations) == 0)
    stop_together(" theory QM_N3: \"iterations\" 0 in $scf evaluates the start orbitals, which give no gradient;"
                  " this task needs one\n");
  if (ctrl_int(ctrl, qmc::kDirect) < 0) {
    // QM_N3 stores its tensors by default, QM_N2 recomputes its far pairs.
    const int32_t direct = variant == 3 ? 0 : 1;
    std::memcpy(ctrl + qmc::kDirect, &direct, sizeof direct);
  }
  if (variant == 0) {
    // The bond-index kinds have no energy to differentiate; their zeros must not pass for forces or a dipole.
    const int kind = qmp::geti(qd, qmp::kModelKind);
    if ((kind == -32 || kind == -36) && level >= 1)
      stop_together(" QM: model kind %d gives bond indices only (no gradient, no second derivatives)\n", kind);
    if ((kind == -32 || kind == -36) && (field[0] != 0.0 || field[1] != 0.0 || field[2] != 0.0))
      stop_together(" QM: model kind %d applies no external field: $control field = %g %g %g\n", kind, field[0],
                    field[1], field[2]);
  }
  const int64_t n3 = 3 * int64_t{N}, nhess = n3 * (n3 + 1) / 2;

  double E = 0.0, M[3] = {}, A[6] = {};
  if (level == 0 && variant == 0 && print == 7) {
    // The finite-difference check in place of the evaluation ends the run:
    // no result block of zeros follows it.
    qm_test_E_1p(Z, X, M, qd, ctrl, N, charge, mult, restricted, 1);
    stop_together(" QM: finite-difference check done (print 7 in $scf); no energy is given as a result\n");
  }

  int32_t haveC = neval > 0 ? 1 : 0;
  double* results = nullptr;
  double* orbitals = nullptr;
  int nb = 0;
  const bool keeps_orbitals = variant == 0 || variant == 3;
  if (master) {
    results = arena_alloc<double>(level >= 2 ? n3 + nhess + 9 * int64_t{N} : n3);
    nb = qm_num0(Z, qd, N);
    if (keeps_orbitals) {
      const int sets = restricted ? 1 : 2;
      const int64_t nn = int64_t{nb} * nb;
      orbitals = arena_alloc<double>(sets * (nn + nb));
      // Nothing read leaves zeros: an all-zero start counts as absent.
      std::fill_n(orbitals, sets * (nn + nb), 0.0);
      const char* Cb = restricted ? hf::kCa : hf::kCb;
      const char* eb = restricted ? hf::kEa : hf::kEb;
      if (neval <= 0) {
        disk_write_int32(basis_rec::kNbasis, nb);
        disk_write_int32(hf::kClosed, restricted);
        disk_alloc(hf::kCa, sizeof(double) * nn);
        disk_alloc(hf::kEa, sizeof(double) * nb);
        if (!restricted) disk_alloc(hf::kCb, sizeof(double) * nn), disk_alloc(hf::kEb, sizeof(double) * nb);
        if (inpvec(path, hf::kCa, Cb, hf::kEa, eb, nullptr, nullptr, nb) == 0) {
          std::printf("\n read \"%s\"\n", path);
          haveC = 1;
        }
      }
      if (haveC) {
        disk_read(hf::kCa, 0, orbitals, sizeof(double) * nn);
        if (!restricted) disk_read(hf::kCb, 0, orbitals + nn, sizeof(double) * nn);
      }
    }
  }
  mpi_message(&haveC, 1, kMsgInt32, 0, 'b');

  double* G = results;
  switch (variant) {
    case 0: {
      int notconv = 0;
      Qm1pCall c;
      c.Eout = &E, c.Gout = level >= 1 ? G : nullptr, c.Mout = M;
      if (level < 1) std::fill_n(G, n3, 0.0);
      if (level >= 2) c.Hout = G + n3, c.MXout = G + n3 + nhess, c.Aout = A;
      c.Cstart = haveC ? orbitals : nullptr, c.Cout = orbitals, c.notconv = &notconv;
      c.eout = orbitals + (restricted ? 1 : 2) * int64_t{nb} * nb;
      c.xyz = X, c.field = field, c.Zat = Z, c.qd = qd, c.ctrl = ctrl;
      c.natm = N, c.charge = charge, c.mult = mult, c.restricted = restricted, c.iprint = print;
      qm_energy_1p(c);
      if (notconv == 2)
        stop_together(" QM response not converged in %d products: no Hessian is given as a result; raise the"
                      " second \"convergence\" value in $scf\n", kQmResponseProducts);
      if (notconv) stop_at_limit("QM SCF", qm_limits_1p(ctrl).maxit, "iterations", "iterations", "scf");
      break;
    }
    case 2:
      if (master) std::fill_n(G, n3, 0.0);
      qm_n2_energy(&E, G, M, X, Z, qd, ctrl, N, charge, mult, level, neval > 0 ? 1 : 0);
      break;
    case 3: {
      double* e = orbitals ? orbitals + (restricted ? 1 : 2) * int64_t{nb} * nb : nullptr;
      // Model kind 4 has a driver of its own.
      if (qmp::geti(qd, qmp::kModelKind) == 4) {
        qm_n3_energy2(&E, G, M, orbitals, master ? e : nullptr, X, field, Z, qd, ctrl, N, charge, mult, restricted,
                      haveC);
        break;
      }
      mpi_message(field, 3, kMsgDouble, 0, 'b');
      qm_n3_energy(&E, G, M, orbitals, e, X, field, Z, mol->frag, qd, ctrl, N, charge, mult, restricted, haveC);
      break;
    }
    case 8:
      qm_n2b_energy(&E, G, M, field, X, Z, qd, ctrl, N, charge, mult);
      break;
    case 9:
      qm_n2b3_energy(&E, G, M, field, X, Z, qd, ctrl, N, charge, mult);
      break;
    case 4:
      qm_n2c_energy(&E, G, M, field, X, Z, qd, ctrl, N, charge, mult);
      break;
    case 5:
      // The orbitals are its product: zeros, said so.
      if (level >= 1) stop_together(" theory QM_N2C0 builds localised orbitals only: no gradient\n");
      qm_n2c0_energy(&E, G, M, X, Z, qd, ctrl, N, charge, mult);
      if (master) {
        std::fill_n(G, n3, 0.0);
        std::printf(" QM_N2C0: localised orbitals only, no energy\n");
        std::fflush(stdout);
      }
      break;
    case 6:
      qm_n2d_energy(&E, G, M, field, X, Z, qd, ctrl, qm_n2_rec::kDensity, N, charge, mult, neval > 0 ? 1 : 0);
      break;
    case 16:
      qm_n2f_energy(&E, G, M, X, Z, mol->frag, qd, ctrl, N, charge, mult);
      break;
    default:
      stop_together(" QMEnergy: no driver for theory %s\n", word);  // every word above has one
  }

  if (master) {
    if (keeps_orbitals) {
      const int64_t nn = int64_t{nb} * nb;
      const double* e = orbitals + (restricted ? nn : 2 * nn);
      disk_write(hf::kCa, 0, orbitals, sizeof(double) * nn);
      disk_write(hf::kEa, 0, e, sizeof(double) * nb);
      if (!restricted) {
        disk_write(hf::kCb, 0, orbitals + nn, sizeof(double) * nn);
        disk_write(hf::kEb, 0, e + nb, sizeof(double) * nb);
      }
      saveCnn(path, hf::kCa, restricted ? hf::kCa : hf::kCb, hf::kEa, restricted ? hf::kEa : hf::kEb, nb);
      arena_free(orbitals);
    }
    disk_write(rec::kEnergy, 0, &E, sizeof E);
    disk_write(rec::kGradient, 0, G, sizeof(double) * n3);
    disk_write(rec::kDipole, 0, M, sizeof M);
    if (level >= 2) {
      disk_write(rec::kHessian, 0, G + n3, sizeof(double) * nhess);
      disk_write(rec::kDipoleX, 0, G + n3 + nhess, sizeof(double) * 9 * N);
      disk_write(rec::kPolarizability, 0, A, sizeof A);
    }
  }
  arena_free(mol);
  timer("Energy", '+');
  timer("Energy", 'r');
}

}  // namespace qv
