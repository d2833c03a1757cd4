// QM and its variants over the "qmdata" and "qmctrl" groups; QM prints its
// result block unless the "ENERGY" print key turns it off.
#include "models/qm/energy/model_rows.hpp"

#include <cstring>

#include "control/runtime/model_rows.hpp"
#include "control/runtime/namelist.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "models/qm/energy/energy.hpp"
#include "models/qm/parameters/parameters.hpp"
#include "models/qm/parameters/records.hpp"

namespace qv {

namespace {

template <int variant>
void energy(const ModelCall& c) {
  QMEnergy(c.level, variant, c.counter);
}

void input(const ModelInput& in) { inpqm(in.library, qm_rec::kQmData, qm_rec::kQmCtrl, 0); }

// QM_N2 divides the functions into domains of "mc", runs at least one
// energy evaluation, keeps the pairs closer than the density range and
// each atom's own block whole (the switching zone lies inside the range),
// and has a minimum only with a positive idempotency penalty and a
// truncation penalty that does not reward density in the zone: refused
// here, before any work, otherwise.
void n2_input(const ModelInput& in) {
  input(in);
  char ctrl[qmc::kBytes];
  disk_read(qm_rec::kQmCtrl, 0, ctrl, qmc::kBytes);
  int32_t mc, iterations;
  double distance[2], penalty[2];
  std::memcpy(&mc, ctrl + qmc::kMc, sizeof mc);
  std::memcpy(&iterations, ctrl + qmc::kIterations, sizeof iterations);
  std::memcpy(distance, ctrl + qmc::kDistance, sizeof distance);
  std::memcpy(penalty, ctrl + qmc::kPenalty, sizeof penalty);
  if (mc < 1) refuse_in("scf", "mc = %d: theory QM_N2 needs at least 1 basis function per domain", mc);
  if (iterations < 1)
    refuse_in("scf", "iterations = %d: theory QM_N2 needs at least 1 energy evaluation", iterations);
  if (!(distance[0] > 0))
    refuse_in("scf", "distance(1) = %g: theory QM_N2 needs a density range above 0 bohr", distance[0]);
  if (!(distance[1] >= 0 && distance[1] <= distance[0]))
    refuse_in("scf", "distance(2) = %g: theory QM_N2 needs a switching width from 0 to the density range, %g bohr",
              distance[1], distance[0]);
  if (!(penalty[0] > 0))
    refuse_in("scf", "penalty(1) = %g: theory QM_N2 needs an idempotency penalty above 0", penalty[0]);
  if (!(penalty[1] >= 0))
    refuse_in("scf", "penalty(2) = %g: theory QM_N2 needs a truncation penalty of 0 or more", penalty[1]);
}

// QM_N2D gives a result only from a converged SCF: no iteration, no result.
void n2d_input(const ModelInput& in) {
  input(in);
  char ctrl[qmc::kBytes];
  disk_read(qm_rec::kQmCtrl, 0, ctrl, qmc::kBytes);
  int32_t iterations;
  std::memcpy(&iterations, ctrl + qmc::kIterations, sizeof iterations);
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

constexpr ModelRow kRows[] = {
    {.word = "QM", .energy = energy<0>, .print = ModelPrint::kUnlessOff, .master_input = input, .input = one_process, .analytic = true},
    {.word = "QM_N3", .energy = energy<3>, .master_input = input},
    {.word = "QM_N2", .energy = energy<2>, .master_input = n2_input},
    {.word = "QM_N2D", .energy = energy<6>, .master_input = n2d_input},
    {.word = "QM_N2B", .energy = energy<8>, .master_input = input},
    {.word = "QM_N2B3", .energy = energy<9>, .master_input = input},
    {.word = "QM_N2C", .energy = energy<4>, .master_input = input},
    {.word = "QM_N2C0", .energy = energy<5>, .master_input = input, .input = orbital_task},
    {.word = "QM_N2F", .energy = energy<16>, .master_input = input, .input = fragment_count_task},
};

}  // namespace

void register_qm_rows() { add_model_rows(kRows); }

}  // namespace qv
