// Task and method dispatch, the input readers of the control area and the
// test tasks.
#pragma once
#include <cstdio>

#include "geometry/energy/energy.hpp"  // Energy, Script, inpeng, preng, restraints

namespace qv {

struct MoleculeBlock;

// The job: reads "control", then runs the driver the task word names.
void Task();
// The method of the theory word behind Energy (geometry/energy/energy.hpp),
// registered there by Task.
int energy_dispatch(int level);
// Reads the group "control" (and "d2edr2") on the master and writes the
// control records; other processes return at once.
void Input0();
void input0_from(FILE* deck);
// Reads the molecule, the basis sets and the theory's groups into records.
void Input1();
// True when the (upper-case) task's run reads "$optimize": by the optimiser
// input of Input1, or by the task's own driver (OPT_N1, the parameter fits).
bool task_reads_optimize(const char* task);
// Reads a molecule into the record; -1 when the group is absent.
int inpmol(const char* record, const char* file, const char* group, int option_a, int option_b);
// A deck without a "$molecule" group (or without atoms in it): one line
// saying where the atoms go, then the stop.
[[noreturn]] void stop_no_molecule();

// Test tasks.
void mpitest();
void Test(const char* task);
void TestSbbb();     // check of the pair fit kernels over the atoms of "Molecule"
void test_reordm();  // check of reordm on the neighbour matrix of a 5 x 5 x 5 grid

// Readers and methods of this area that later work completes.
void inpscf();
void inpgrid(const char* theory);
void inpci();
void inpesp();
void inpmcscf();
void inppath();
// The task UNIQ: the deck's structures sorted into classes of equal ones.
void Uniq();

}  // namespace qv
