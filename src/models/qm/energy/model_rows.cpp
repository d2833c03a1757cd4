// QM and its variants over the "qmdata" and "qmctrl" groups, one row each:
// what the word refuses, its driver, what the frame keeps for it. QM prints
// its result block unless the "ENERGY" print key turns it off.
#include "models/qm/energy/model_rows.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/model_rows.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "models/qm/energy/energy.hpp"
#include "models/qm/energy/n2/n2_driver.hpp"
#include "models/qm/energy/n2b/n2b3_energy.hpp"
#include "models/qm/energy/n2b/n2b_scf_driver.hpp"
#include "models/qm/energy/n2c/n2c0_driver.hpp"
#include "models/qm/energy/n2c/n2c_driver.hpp"
#include "models/qm/energy/n2d/n2d_driver.hpp"
#include "models/qm/energy/n2f_driver.hpp"
#include "models/qm/energy/n3/n3_driver.hpp"
#include "models/qm/energy/n3/n3b_driver.hpp"
#include "models/qm/energy/n2/records.hpp"
#include "models/qm/energy/variant_rows.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameters.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/single_process/single_process.hpp"

namespace qv {

namespace {

bool field_on(const double* f) { return f[0] != 0.0 || f[1] != 0.0 || f[2] != 0.0; }

// --- Input readers: the groups, and what the words refuse in them.

// Master: the parameter set and the control group; an element of the
// molecule the set lacks is refused here, naming the file as well (the
// atom counts, later, know the block only).
void input(const ModelInput& in) {
  inpqm(in.library, qm_rec::kQmData, qm_rec::kQmCtrl, 0);
  int32_t bytes = 0;
  disk_read(qm_rec::kQmData, 0, &bytes, 4);
  std::vector<char> block(static_cast<size_t>(bytes > 0 ? bytes : 1));
  disk_read(qm_rec::kQmData, -1, block.data(), bytes);
  MoleculeBlock* m = rdmol(0, rec::kMolecule);
  if (m == nullptr) return;
  for (int a = 0; a < m->natom; ++a) {
    const int z = m->z[a];
    if (qmp::type_of(block.data(), z) >= 0) continue;
    std::string have;
    for (int e = 0; e <= qmp::kMaxZ; ++e)
      if (qmp::type_of(block.data(), e) >= 0) have += (have.empty() ? "" : ", ") + std::string(atsymb(e));
    stopf(" $qmdata of '%s' has no element %s (Z = %d) for atom %d: its elements are %s\n",
          in.library[0] != '\0' ? in.library : "the input file", atsymb(z), z, a + 1,
          have.empty() ? "none" : have.c_str());
  }
  arena_free(m);
}

// The largest QM_N2 penalty (hartree).
constexpr double kMaxPenalty = 1e6;

// QM_N2 divides the functions into domains of "mc", runs at least one
// energy evaluation, keeps the pairs closer than the density range and
// each atom's own block whole (the switching zone lies inside the range),
// and has a minimum only with a positive idempotency penalty and a
// truncation penalty that does not reward density in the zone: refused
// here, before any work, otherwise.
void n2_input(const ModelInput& in) {
  input(in);
  const qm_rec::QmControl ctrl = qm_rec::read_qm_control();
  const int32_t mc = ctrl.mc, iterations = ctrl.iterations[0];
  const double* distance = ctrl.distance;
  const double* penalty = ctrl.penalty;
  if (mc < 1) refuse_in("scf", "mc = %d: theory QM_N2 needs at least 1 basis function per domain", mc);
  if (iterations < 1)
    refuse_in("scf", "iterations = %d: theory QM_N2 needs at least 1 energy evaluation", iterations);
  if (!(distance[0] > 0))
    refuse_in("scf", "distance(1) = %g: theory QM_N2 needs a density range above 0 bohr", distance[0]);
  if (!(distance[1] >= 0 && distance[1] <= distance[0]))
    refuse_in("scf", "distance(2) = %g: theory QM_N2 needs a switching width from 0 to the density range, %g bohr",
              distance[1], distance[0]);
  // Beyond kMaxPenalty hartree the penalty terms swamp the energy and their
  // Newton steps overflow (1e300 gave a NaN SCF); no density needs more.
  if (!(penalty[0] > 0 && penalty[0] <= kMaxPenalty))
    refuse_in("scf", "penalty(1) = %g: theory QM_N2 needs an idempotency penalty above 0 and at most %g hartree",
              penalty[0], kMaxPenalty);
  if (!(penalty[1] >= 0 && penalty[1] <= kMaxPenalty))
    refuse_in("scf", "penalty(2) = %g: theory QM_N2 needs a truncation penalty from 0 to %g hartree", penalty[1],
              kMaxPenalty);
}

// QM_N2D gives a result only from a converged SCF: no iteration, no result.
void n2d_input(const ModelInput& in) {
  input(in);
  const int32_t iterations = qm_rec::read_qm_control().iterations[0];
  if (iterations < 1) refuse_in("scf", "iterations = %d: theory QM_N2D needs at least 1 SCF iteration", iterations);
}

// Theory QM never communicates: refused with more processes before any work,
// except by DYNAMIC1P, whose processes run a trajectory each.
void one_process(const ModelInput& in) {
  if (in.task != nullptr && std::strcmp(in.task, "DYNAMIC1P") == 0) return;
  if (Nproc > 1) stop_together(" theory QM runs on one process; this run has %d\n", Nproc);
}

// QM_N2F only counts the fragments: every task but ENERGY would take its
// zeros for an energy, a gradient, a Hessian or a dipole.
void fragment_count_task(const ModelInput& in) {
  if (in.task != nullptr && std::strcmp(in.task, "ENERGY") != 0)
    stop_together(
        " theory QM_N2F counts the fragments only (no energy, gradient, Hessian or dipole): task %s is refused; use"
        " task=ENERGY\n",
        in.task);
}

// QM_N2C0 builds localised orbitals and computes no energy: every task but
// ENERGY would take its zeros for a result.
void orbital_task(const ModelInput& in) {
  if (in.task != nullptr && std::strcmp(in.task, "ENERGY") != 0)
    stop_together(
        " theory QM_N2C0 builds localised orbitals only (no energy, gradient, Hessian or dipole): task %s is"
        " refused; use task=ENERGY\n",
        in.task);
}

// --- Checks once the groups are read, before any work.

// The bond-index kinds have no energy to differentiate; their zeros must not pass for forces or a dipole.
void qm_check(const QmRun& r) {
  const int kind = qmp::geti(r.qd, qmp::kModelKind);
  if ((kind == -32 || kind == -36) && r.level >= 1)
    stop_together(" QM: model kind %d gives bond indices only (no gradient, no second derivatives)\n", kind);
  if ((kind == -32 || kind == -36) && field_on(r.field))
    stop_together(" QM: model kind %d applies no external field: $control field = %g %g %g\n", kind, r.field[0],
                  r.field[1], r.field[2]);
}

// QM_N2 is built for closed shells only, applies no field and gives no
// dipole: the finite-field tasks would read zeros as their results.
void n2_check(const QmRun& r) {
  if (r.restricted && r.mult != 1)
    stop_together(" theory QM_N2: restricted with multiplicity %d; set \"restrict=0\" in $scf\n", r.mult);
  if (r.mult != 1)
    stop_together(" theory QM_N2: multiplicity %d; only the closed-shell form (multiplicity 1) is built\n", r.mult);
  char task[rec::kWordBytes] = {};
  int32_t refuse = 0;
  if (master) {
    disk_read(rec::kTask, 0, task, rec::kWordBytes);
    task[rec::kWordBytes - 1] = '\0';
    if (std::strncmp(task, "DIPOLE", 6) == 0 || std::strcmp(task, "POLARIZABILITY") == 0)
      refuse = 1;
    else if (field_on(r.field))
      refuse = 2;
  }
  mpi_message(&refuse, 1, kMsgInt32, 0, 'b');
  if (refuse == 1) stop_together(" theory QM_N2 computes no dipole, which task %s needs\n", task);
  if (refuse == 2)
    stop_together(" theory QM_N2 applies no external field: $control field = %g %g %g\n", r.field[0], r.field[1],
                  r.field[2]);
}

void n3_check(const QmRun& r) {
  if (r.level >= 1 && r.ctrl->iterations[0] == 0)
    stop_together(" theory QM_N3: \"iterations\" 0 in $scf evaluates the start orbitals, which give no gradient;"
                  " this task needs one\n");
}

// The orbitals are its product.
void n2c0_check(const QmRun& r) {
  if (r.level >= 1) stop_together(" theory QM_N2C0 builds localised orbitals only: no gradient\n");
}

// The finite-difference check in place of the evaluation ends the run: no
// result block of zeros follows it.
void qm_test(QmRun& r) {
  qm_test_E_1p(r.Z, r.xyz, r.M, r.qd, *r.ctrl, r.natm, r.charge, r.mult, r.restricted, 1);
  stop_together(" QM: finite-difference check done (print 7 in $scf); no energy is given as a result\n");
}

// --- Drivers.

void qm_run(QmRun& r) {
  const int64_t n3 = 3 * int64_t{r.natm};
  int notconv = 0;
  Qm1pCall c;
  c.Eout = r.E, c.Gout = r.level >= 1 ? r.G : nullptr, c.Mout = r.M;
  if (r.level < 1) std::fill_n(r.G, n3, 0.0);
  if (r.level >= 2) c.Hout = r.H, c.MXout = r.MX, c.Aout = r.A;
  c.Cstart = r.haveC ? r.orbitals : nullptr, c.Cout = r.orbitals, c.notconv = &notconv;
  c.eout = r.e;
  c.xyz = r.xyz, c.field = r.field, c.Zat = r.Z, c.qd = r.qd, c.ctrl = r.ctrl;
  c.natm = r.natm, c.charge = r.charge, c.mult = r.mult, c.restricted = r.restricted, c.iprint = r.ctrl->print;
  qm_energy_1p(c);
  if (notconv == 2)
    stop_together(" QM response not converged in %d products: no Hessian is given as a result; raise the"
                  " second \"convergence\" value in $scf\n", kQmResponseProducts);
  if (notconv == 3)
    stop_together(" QM SCF: still a saddle point of the orbital rotations after its restarts: no energy is given as"
                  " a result\n");
  if (notconv) stop_at_limit("QM SCF", qm_limits_1p(r.ctrl).maxit, "iterations", "iterations", "scf");
}

void n2_run(QmRun& r) {
  if (master) std::fill_n(r.G, 3 * int64_t{r.natm}, 0.0);
  qm_n2_energy(r.E, r.G, r.M, r.xyz, r.Z, r.qd, *r.ctrl, r.natm, r.charge, r.mult, r.level, r.counter > 0 ? 1 : 0);
}

void n3_run(QmRun& r) {
  // Model kind 4 has a driver of its own.
  if (qmp::geti(r.qd, qmp::kModelKind) == 4) {
    qm_n3_energy2(r.E, r.G, r.M, r.orbitals, master ? r.e : nullptr, r.xyz, r.field, r.Z, r.qd, *r.ctrl, r.natm,
                  r.charge, r.mult, r.restricted, r.haveC);
    return;
  }
  mpi_message(r.field, 3, kMsgDouble, 0, 'b');
  qm_n3_energy(r.E, r.G, r.M, r.orbitals, r.e, r.xyz, r.field, r.Z, r.frag, r.qd, *r.ctrl, r.natm, r.charge, r.mult,
               r.restricted, r.haveC);
}

void n2b_run(QmRun& r) { qm_n2b_energy(r.E, r.G, r.M, r.field, r.xyz, r.Z, r.qd, *r.ctrl, r.natm, r.charge, r.mult); }

void n2b3_run(QmRun& r) { qm_n2b3_energy(r.E, r.G, r.M, r.field, r.xyz, r.Z, r.qd, *r.ctrl, r.natm, r.charge, r.mult); }

void n2c_run(QmRun& r) { qm_n2c_energy(r.E, r.G, r.M, r.field, r.xyz, r.Z, r.qd, *r.ctrl, r.natm, r.charge, r.mult); }

// The orbitals are its product: zeros, said so.
void n2c0_run(QmRun& r) {
  qm_n2c0_energy(r.E, r.G, r.M, r.xyz, r.Z, r.qd, *r.ctrl, r.natm, r.charge, r.mult);
  if (master) {
    std::fill_n(r.G, 3 * int64_t{r.natm}, 0.0);
    std::printf(" QM_N2C0: localised orbitals only, no energy\n");
    std::fflush(stdout);
  }
}

void n2d_run(QmRun& r) {
  qm_n2d_energy(r.E, r.G, r.M, r.field, r.xyz, r.Z, r.qd, *r.ctrl, qm_n2_rec::kDensity, r.natm, r.charge, r.mult,
                r.counter > 0 ? 1 : 0);
}

// The rows. QM_N3 stores its tensors by default, QM_N2 recomputes its far pairs.
constexpr QmVariant kVariants[] = {
    {.word = "QM", .run = qm_run, .check = qm_check, .test = qm_test, .max_level = 2, .one_process = true,
     .pair_test = false, .keeps_orbitals = true, .master_input = input, .input = one_process,
     .print = ModelPrint::kUnlessOff, .analytic = true},
    {.word = "QM_N3", .run = n3_run, .check = n3_check, .keeps_orbitals = true, .direct = 0, .master_input = input},
    {.word = "QM_N2", .run = n2_run, .check = n2_check, .master_input = n2_input},
    {.word = "QM_N2D", .run = n2d_run, .master_input = n2d_input},
    {.word = "QM_N2B", .run = n2b_run, .master_input = input},
    {.word = "QM_N2B3", .run = n2b3_run, .master_input = input},
    {.word = "QM_N2C", .run = n2c_run, .master_input = input},
    {.word = "QM_N2C0", .run = n2c0_run, .check = n2c0_check, .master_input = input, .input = orbital_task,
     .gradient = false, .field = false},
    {.word = "QM_N2F", .run = qm_n2f_energy, .master_input = input, .input = fragment_count_task, .gradient = false,
     .field = false},
};

template <size_t i>
void energy(const ModelCall& c) {
  QMEnergy(c.level, c.counter, kVariants[i]);
}

template <size_t... i>
constexpr std::array<ModelRow, sizeof...(i)> model_rows_of(std::index_sequence<i...>) {
  return {ModelRow{.word = kVariants[i].word,
                   .energy = energy<i>,
                   .print = kVariants[i].print,
                   .master_input = kVariants[i].master_input,
                   .input = kVariants[i].input,
                   .analytic = kVariants[i].analytic,
                   .gradient = kVariants[i].gradient,
                   .field = kVariants[i].field}...};
}

constexpr auto kRows = model_rows_of(std::make_index_sequence<std::size(kVariants)>{});

}  // namespace

std::span<const QmVariant> qm_variants() { return kVariants; }

void register_qm_rows() { add_model_rows(kRows); }

}  // namespace qv
