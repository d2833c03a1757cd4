// The task dispatcher: reads "control", takes the task word and calls the
// driver it names. Tasks that need no molecule run at once; all others run
// after the theory input; a word that names no task is refused before it,
// and so is a task over gradients on a theory word that has none.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/drivers.hpp"
#include "control/startup.hpp"
#include "control/theory_words.hpp"
#include "correlation/in_memory/in_memory.hpp"
#include "correlation/kernels/kernels.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/dynamics/dynamics.hpp"
#include "geometry/structures/structures.hpp"
#include "models/am/am.hpp"
#include "models/mm/mm.hpp"
#include "molbf/molbf.hpp"
#include "molecule/atomic/atomic.hpp"
#include "molecule/molecule_basis/molecule_basis.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/numerics.hpp"
#include "param/param.hpp"
#include "properties/analysis/analysis.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/strings.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"
#include "scf/hartree_fock/records.hpp"

namespace qv {

namespace {

struct WordAction {
  const char* word;
  void (*run)();
  bool gradients = false;  // it evaluates nuclear gradients (or Hessians)
};

// Tasks without a molecule.
constexpr WordAction kNoMolecule[] = {
    {"MPITEST", mpitest},
    {"MULTIPLY", test_multiply},
    {"AM_INTEGRAL", am_Integral},
    {"QM", [] { Parametrize(8); }},
    {"DM", [] { Parametrize(6); }},
    {"BM", [] { Parametrize(5); }},
    {"IM", [] { Parametrize(3); }},
    {"MM", [] { Parametrize(2); }},
    {"MM0", [] { Parametrize(1); }},
    {"NQ", [] { Parametrize(-4); }},
    {"ABT", [] { Parametrize(-5); }},
    {"DMTYPE", DMType},
    {"MOLBF", MolBFn},
    {"MOLDF", MolDF},
    {"UNIQ", Uniq},
    {"ORIENT", Orient},
};

// POLARIZABILITY and NMR are the closed-shell response of the
// non-relativistic Kohn-Sham SCF of theories DFT and TDDFT (the
// polarisabilities without core potentials); the closed-shell HF and RIHF
// roads give the first-order magnetic matrices of NMR and say so. Any other
// case would compute nothing, so it stops before any work.
void response_task(const char* task, const char* flag) {
  char line[256] = {};
  int32_t fault = 0;
  if (master) {
    char theory[rec::kWordBytes] = {};
    disk_read(rec::kTheory, 0, theory, rec::kWordBytes);
    theory[rec::kWordBytes - 1] = '\0';
    const rec::ScfSettings scf = rec::read_scf_settings();
    const int na = scf.na, nb = scf.nb;
    const bool closed = scf.restricted != 0 && na == nb;
    const bool polariz = std::strcmp(task, "POLARIZABILITY") == 0;
    const bool hf_stage = !polariz && (std::strcmp(theory, "HF") == 0 || std::strcmp(theory, "RIHF") == 0) && closed &&
                          scf.hamiltonian == 0;
    fault = 1;
    if (hf_stage) {
      std::printf("\n task NMR: theory %s gives the first-order magnetic matrices only; the shieldings are those of"
                  " theory DFT\n",
                  theory);
      fault = 0;
    } else if (std::strcmp(theory, "DFT") != 0 && std::strcmp(theory, "TDDFT") != 0)
      std::snprintf(line, sizeof line, " task %s: theory %s computes no %s; use theory DFT\n", task, theory,
                    polariz ? "polarisabilities" : "shieldings");
    else if (scf.hamiltonian != 0)
      std::snprintf(line, sizeof line, " task %s: theory %s with \"four\"=%d computes none; use \"four\"=0\n", task,
                    theory, scf.hamiltonian);
    else if (!closed)
      std::snprintf(line, sizeof line,
                    " task %s: theory %s computes it for a restricted closed shell only, not %d alpha and %d beta"
                    " electrons%s\n",
                    task, theory, na, nb, na == nb ? " with \"$scf restrict=0\"" : "");
    else if (polariz && scf.necp != 0)
      std::snprintf(line, sizeof line, " task %s: theory %s computes none with core potentials\n", task, theory);
    else
      fault = 0;
  }
  mpi_message(&fault, 1, kMsgInt32, 0, 'b');
  if (fault != 0) stop_together("%s", line);
  disk_write_int32(flag, 1);
  Energy(0);
}

void numhess_then_vibran() {
  if (NumHess() == 0) vibran();
}

// A driver that did not reach its goal has said so; the run ends after the
// usage report with status 1, and no later task takes its result. The line
// that said so is seen where the report is not.
void unless_failed(int status) {
  if (status == 0) return;
  echo_limit_line(report_in_file());
  finish(1);
}

// Tasks after the theory input, in order of comparison. Every word is
// distinct, so the first match is the only one.
constexpr WordAction kWithMolecule[] = {
    {"ENERGY", [] { Energy(0); }},
    {"GUESS", Guess},
    {"FRAGMENT_GUESS", [] { atwfn(0); frag_guess(); }},
    {"GRADIENT", [] { Energy(1); }, true},
    {"OPTIMIZE", [] { unless_failed(Optimize()); }, true},
    {"HESSIAN", [] { check_thermo(); numhess_then_vibran(); }, true},
    {"OPTIMIZE+HESSIAN",
     [] {
       check_thermo();
       unless_failed(Optimize());
       numhess_then_vibran();
     },
     true},
    {"CONICAL", Conical, true},
    {"LOOP", Loop, true},
    {"ANHARMONIC", [] { NumHess(); Anharmonic(); }, true},
    {"DIPOLE", [] { Dipole(1, 1); }, true},
    {"DIPOLE1X", [] { Dipole(1, 0); }, true},
    {"DIPOLE1", [] { Dipole(0, 0); }},
    {"DIPOLE2", [] { Dipole(0, 1); }},
    {"POLARIZABILITY", [] { response_task("POLARIZABILITY", rec::kPolariz); }},
    {"NMR", [] { response_task("NMR", rec::kMagnetic); }},
    {"NSS_NUM", NSS_num},
    {"SCAN", [] { unless_failed(Scan()); }, true},
    {"STRETCH", [] { unless_failed(Stretch()); }, true},
    {"OPT_N1", Optim1, true},
    {"THERMOSTAT", Thermostat, true},
    {"DYNAMIC", Dynamic, true},
    {"WALK", Walk, true},
    {"DYNAMICN2", DynamicN2, true},
    {"DYNAMIC1P", Dynamic1p},
    {"MM0DIMER", MMDimer},
    {"SADDLE", Saddle, true},
    {"IRC", IRCX, true},
    {"IRC4", IRCX4, true},
    {"EXTREMAL", Extremal1, true},
    {"EXTREMAL2", Extremal, true},
    {"CHAIN", [] { unless_failed(Chain()); }, true},
    {"PATH0", Path0},
    {"PATH", PathN1, true},
    {"PATHR", [] { unless_failed(PathR()); }, true},
    {"PATHX", [] { unless_failed(PathX()); }, true},
    {"TRANSIT", TransitR, true},
    {"PRESS", Press, true},
    {"FORCECONST", ForceConst},
    {"POTENTIAL", Potential},
    {"R_N", mol_r_n},
    {"ETEST", [] { Energy(-255); }},
    {"VC", [] { Energy(-5); }},
    {"VXC", [] { Energy(-4); vxc_param(); }},
    {"MBF", [] { Energy(-1); }},
    {"MBF2", [] { Energy(-2); }},
    {"DF1_N4", [] { Energy(-8); }},
    {"DF2_N4", [] { Energy(-9); }},
    {"DF2_E_N4", [] { Energy(-9); Energy(0); }},
    {"D1FIT", D1fit},
    {"FUNCTIONAL", DFunc},
    {"ISOGRID", [] { Energy(0); IsoGrid(); }},
    {"STERIC", Steric, true},
    {"DIMER", Dimer, true},
    {"COMPARE",
     [] {
       if (master) {
         inp_Dnn(hf::kDa0, hf::kDb0, "matrix", "da", "db", "n");
         inp_Dnn(hf::kDa1, hf::kDb1, "matrix1", "da", "db", "n");
       }
       Dnn_compare(rec::kMolecule, basis_rec::kBasis, "Da_0", "Db_0", "Da_1", "Db_1", nullptr);
     }},
    {"FMTEST", FmTest},
    {"NUMERIC", [] { Energy(0); Numeric(); }},
    {"RITEST", RITest},
    {"RIOPT", RIOpt},
    {"TEST_V", [] { test_v_lineq(rec::kMolecule, basis_rec::kBasis2); }},
};

// Task words of other programs' decks and the task that does their work.
struct OtherTask {
  const char* word;
  const char* is;
};
constexpr OtherTask kOtherTasks[] = {
    {"FREQ", "the vibrational frequencies follow task HESSIAN"},
    {"FREQS", "the vibrational frequencies follow task HESSIAN"},
    {"FREQUENCY", "the vibrational frequencies follow task HESSIAN"},
    {"FREQUENCIES", "the vibrational frequencies follow task HESSIAN"},
    {"VIBRATIONS", "the vibrational frequencies follow task HESSIAN"},
    {"OPT", "the task word is OPTIMIZE"},
    {"OPTIMISATION", "the task word is OPTIMIZE"},
    {"OPTIMIZATION", "the task word is OPTIMIZE"},
    {"SP", "the task word is ENERGY"},
    {"SINGLEPOINT", "the task word is ENERGY"},
    {"SINGLE_POINT", "the task word is ENERGY"},
    {"GRAD", "the task word is GRADIENT"},
    {"FORCE", "the task word is GRADIENT"},
    {"FORCES", "the task word is GRADIENT"},
    {"TS", "a transition state is task SADDLE"},
};

// What follows "task=W names no task (...)": the task of another program's
// word, else the nearest task words (the test tasks left out), else nothing.
std::string task_advice(const char* task) {
  for (const OtherTask& t : kOtherTasks)
    if (std::strcmp(task, t.word) == 0) return std::string("; ") + t.is;
  std::vector<const char*> words;
  for (const auto& t : kWithMolecule)
    if (std::strncmp(t.word, "TEST", 4) != 0) words.push_back(t.word);
  for (const auto& t : kNoMolecule) words.push_back(t.word);
  const std::string near = nearest_names(task, words);
  return near.empty() ? "" : "; the nearest task word is " + near;
}

}  // namespace

void Task() {
  register_method_rows();
  set_energy_method(energy_dispatch);
  Input0();
  char task[rec::kWordBytes] = {};
  if (master) disk_read(rec::kTask, 0, task, rec::kWordBytes);
  mpi_message(task, rec::kWordBytes, kMsgChar, 0, 'b');
  task[rec::kWordBytes - 1] = '\0';

  for (const auto& t : kNoMolecule) {
    if (std::strcmp(task, t.word) == 0) {
      t.run();
      return;
    }
  }

  // A word no table holds is refused before the molecule is read: a task
  // that runs nothing must not end as if it had done its work.
  bool known = std::strncmp(task, "TEST_VINV", 9) == 0 || std::strcmp(task, "TEST_V44BBA") == 0;
  for (const auto& t : kWithMolecule) known = known || std::strcmp(task, t.word) == 0;
  if (!known)
    stop_together(" $control task=%s names no task (ENERGY, GRADIENT, OPTIMIZE, HESSIAN and the others of the"
                  " README)%s\n",
                  task, task_advice(task).c_str());

  // A word without a gradient would hand zeros (or the SCF's) to a task
  // over gradients, which would end as if it had its result.
  char theory[rec::kWordBytes] = {};
  if (master) disk_read(rec::kTheory, 0, theory, rec::kWordBytes);
  mpi_message(theory, rec::kWordBytes, kMsgChar, 0, 'b');
  theory[rec::kWordBytes - 1] = '\0';
  for (const auto& t : kWithMolecule)
    if (t.gradients && std::strcmp(task, t.word) == 0 && !theory_has_gradient(theory))
      stop_together(" $control task=%s needs the nuclear gradient: theory %s has none (task energy only)\n", task,
                    theory);

  Input1();
  for (const auto& t : kWithMolecule) {
    if (std::strcmp(task, t.word) == 0) {
      t.run();
      return;
    }
  }
  if (std::strncmp(task, "TEST_VINV", 9) == 0) {
    test_Vinv(rec::kMolecule, basis_rec::kBasis2, std::atoi(task + 9));
    return;
  }
  Test(task);
}

}  // namespace qv
