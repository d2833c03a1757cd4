// Quorvel: quantum chemistry and molecular modelling.
#include "control/control.hpp"

int main(int argc, char** argv) {
  qv::beginp(&argc, &argv);
  qv::setsig();
  qv::setfio(argv + 1, argc - 1);
  qv::banner();
  qv::hostnam();
  qv::prepare();
  qv::Task();
  qv::used();
  qv::endp();
  return 0;
}
