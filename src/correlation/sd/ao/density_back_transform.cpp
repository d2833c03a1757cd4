// rsd_Pnnno: four levels, each the adjoint of one quarter of rsd_Rnnnn;
// every intermediate is read for its contraction before the
// back-transformation of its level writes over it. The last level contracts
// the three-index density with the stored AO integrals (YnnnoI). The kernels
// are those of correlation/sd/transform/back_transforms.hpp; this driver
// sits here, beside YnnnoI, since it calls it.
//
// rsd_Pnnnn then writes the four-index AO density over the integral record.
//
// Tests: tests/correlation/sd/density_back_transform_test.cpp (water: W
// against the derivative of the energy functional along a random direction
// of the orbitals, by a five-point rule exact for its degree; the final
// three-index density and the four-index AO density, summed with the
// integrals they replace, against the same energy; 1, 2, 3 and 5 processes).
#include "correlation/sd/ao/density_back_transform.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "correlation/sd/ao/pair_exchange.hpp"
#include "correlation/sd/ao/three_index_density.hpp"
#include "correlation/sd/transform/back_transforms.hpp"

namespace qv {

namespace {

constexpr char kTimer[] = "density matrix transformation";

}  // namespace

void rsd_Pnnno(const char* integrals, const char* orbitals, const char* W, const char* Fno, const char* Fnv,
               const char* Rnnno, const char* Rnnnv, const char* Rnnoo, const char* Rnono, const char* Rnvno,
               const char* Rnvnv, const char* Rnooo, const char* Rnvoo, const char* Rnovo, const char* Rnvvo,
               const char* Rnvvv, const char* Dnn, const char* Doo, const char* Dvv, const char* Gnnno,
               const char* Gnnnv, const char* Gnnoo, const char* Gnono, const char* Gnvno, const char* Gnvnv,
               const char* Gnooo, const char* Gnvoo, const char* Gnovo, const char* Gnvvo, const char* Gnvvv,
               const char* Poooo, const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo,
               const char* Pvvvv, unsigned N, unsigned Nc, unsigned No, unsigned Nv, int singles, int level) {
  const int n = static_cast<int>(N), c = static_cast<int>(Nc), o = static_cast<int>(No), v = static_cast<int>(Nv);
  const int vf = c + o;
  const bool triples = singles != 0 && level > 2, four = level == 4;
  if (master) {
    std::printf("\n Density Matrix Transformation:\n");
    std::fflush(stdout);
    const std::vector<double> zero(int64_t{n} * n, 0.0);
    disk_write(W, 0, zero.data(), 8 * int64_t{n} * n);
  }
  timer(kTimer, '0');
  timer(kTimer, '-');

  // One-particle part.
  if (Doo != nullptr) {
    rsd_FnjDji(W, Fno, Doo, n, c, o, 2.0);
    rsd_FnjDji(W, Fnv, Dvv, n, vf, v, 2.0);
    rsd_CniDijCnj(Dnn, orbitals, Doo, n, c, c, 1.0, 0, o, o);
    rsd_CniDijCnj(Dnn, orbitals, Dvv, n, vf, vf, 1.0, 1, v, v);
  }

  // Level 1: the last orbital index of every block.
  if (four) rsd_RmjklPijkl(Pvvvv, Rnvvv, W, n, vf, v, v, v, v);
  if (triples) rsd_RmjklPijkl(Pvvvo, Rnvvo, W, n, vf, v, v, v, o);
  rsd_RmjklPijkl(Pvovo, Rnovo, W, n, vf, v, v, o, o);
  rsd_RmjklPijkl(Pvvoo, Rnvoo, W, n, vf, v, v, o, o);
  if (singles != 0) rsd_RmjklPijkl(Pvooo, Rnooo, W, n, vf, v, o, o, o);
  rsd_RmjklPijkl(Poooo, Rnooo, W, n, c, o, o, o, o);
  if (four) rsd_CmiPijkl(Pvvvv, Gnvvv, orbitals, n, vf, v, v, v, v, 0);
  if (triples) rsd_CmiPijkl(Pvvvo, Gnvvo, orbitals, n, vf, v, v, v, o, 0);
  rsd_CmiPijkl(Pvovo, Gnovo, orbitals, n, vf, v, v, o, o, 0);
  rsd_CmiPijkl(Pvvoo, Gnvoo, orbitals, n, vf, v, v, o, o, 0);
  rsd_CmiPijkl(Poooo, Gnooo, orbitals, n, c, o, o, o, o, 0);
  if (singles != 0) rsd_CmiPijkl(Pvooo, Gnooo, orbitals, n, vf, v, o, o, o, 1);

  // Level 2.
  if (four) rsd_RnmikPnijk(Gnvvv, Rnvnv, W, n, vf, v, v, v);
  if (triples) rsd_RnmikPnijk(Gnvvo, Rnvno, W, n, vf, v, v, o);
  rsd_RnmjkPnijk(Gnovo, Rnono, W, n, vf, v, o, o);
  rsd_RnjmkPnijk(Gnooo, Rnnoo, W, n, c, o, o, o);
  rsd_RnjmkPnijk(Gnvoo, Rnnoo, W, n, vf, v, o, o);
  if (four) rsd_CmjPnijk(Gnvvv, Gnvnv, orbitals, n, vf, v, v, v, 0);
  if (triples) rsd_CmjPnijk(Gnvvo, Gnvno, orbitals, n, vf, v, v, o, 0);
  rsd_CmiPnijk(Gnovo, Gnono, orbitals, n, vf, v, o, o, 0);
  rsd_CmiPnjik(Gnvoo, Gnnoo, orbitals, n, vf, v, o, o, 0);
  rsd_CmiPnjik(Gnooo, Gnnoo, orbitals, n, c, o, o, o, 1);

  // Level 3.
  if (four) rsd_RnnmjPnnij(Gnvnv, Rnnnv, W, n, vf, v, v);
  rsd_RnnmjPnnij(Gnono, Rnnno, W, n, c, o, o);
  if (triples) rsd_RnnmjPnnij(Gnvno, Rnnno, W, n, vf, v, o);
  rsd_RnmnjPnnij(Gnnoo, Rnnno, W, n, c, o, o);
  if (four) rsd_CmiPnnij(Gnvnv, Gnnnv, orbitals, n, vf, v, v, 0);
  rsd_CmiPnnij(Gnono, Gnnno, orbitals, n, c, o, o, 0);
  if (triples) rsd_CmiPnnij(Gnvno, Gnnno, orbitals, n, vf, v, o, 1);
  rsd_CmiPninj(Gnnoo, Gnnno, orbitals, n, c, o, o, 1);

  // Level 4: the stored integrals against the three-index densities.
  if (four) YnnnoI(Gnnnv, integrals, W, n, vf, v);
  YnnnoI(Gnnno, integrals, W, n, c, o);

  timer(kTimer, '+');
  timer(kTimer, 'r');
}

void rsd_Pnnnn(const char* integrals, const char* orbitals, const char* D0, const char* D1, const char* Rnnno,
               const char* Rnnnv, const char* T1, const char* Z1, const char* T2, const char* Z2, unsigned N,
               unsigned Nc, unsigned No, unsigned Nv, int level, int use1, int use2) {
  const int n = static_cast<int>(N), c = static_cast<int>(Nc), o = static_cast<int>(No), v = static_cast<int>(Nv);
  timer(kTimer, '0');
  timer(kTimer, '-');
  DJKrI(integrals, D0, D1, n);
  PnnnoI(Rnnno, integrals, orbitals, n, c, o);
  if (level == 4) PnnnoI(Rnnnv, integrals, orbitals, n, c + o, v);
  if (use1 != 0) DKnnooI(Z1, T1, integrals, o, o, 2, 1.0);
  if (use2 != 0) DKnnooI(Z2, T2, integrals, o, o, 2, 1.0);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace qv
