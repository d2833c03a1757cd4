// Every process of the group reaches the same refusal at once, as a theory
// check does after the controls are broadcast. stop_together_check.cmake runs
// it under mpiexec and asks for the line exactly once, code 1 and no hang.
#include "runtime/process.hpp"

int main(int argc, char** argv) {
  qv::beginp(&argc, &argv);
  qv::stop_together(" theory %s is refused on %d processes\n", "XYZ", qv::Nproc);
}
