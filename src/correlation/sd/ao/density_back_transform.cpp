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

#include "correlation/conventional/second_quarter.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "correlation/sd/ao/pair_exchange.hpp"
#include "correlation/sd/ao/three_index_density.hpp"
#include "correlation/sd/transform/back_transforms.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr char kTimer[] = "density matrix transformation";

// The names and counts of one back-transformation; the outer ones (RnnOO,
// RnVOO, PVVOO and NO, NV) only in the two-space form.
struct Back {
  const char *ints, *C, *W, *Fno, *Fnv, *Dnn, *Doo, *Dvv;
  const char *Rnnno, *Rnnnv, *Rnnoo, *Rnono, *Rnvno, *Rnvnv, *Rnooo, *Rnvoo, *Rnovo, *Rnvvo, *Rnvvv;
  const char *Gnnno, *Gnnnv, *Gnnoo, *Gnono, *Gnvno, *Gnvnv, *Gnooo, *Gnvoo, *Gnovo, *Gnvvo, *Gnvvv;
  const char *Poooo, *Pvooo, *Pvvoo, *Pvovo, *Pvvvo, *Pvvvv;
  const char *RnnOO, *RnVOO, *GnnOO, *GnVOO, *PVVOO;
  int n, c, o, v, O, V, singles, level;
};

void back_transform(const Back& b) {
  const int n = b.n, c = b.c, o = b.o, v = b.v, O = b.O, V = b.V, vf = c + O;
  const bool triples = b.singles != 0 && b.level > 2, four = b.level == 4, outer = b.PVVOO != nullptr;
  const char* W = b.W;
  const char* C = b.C;
  if (master) {
    std::printf("\n Density Matrix Transformation:\n");
    std::fflush(stdout);
    const std::vector<double> zero(int64_t{n} * n, 0.0);
    disk_write(W, 0, zero.data(), 8 * int64_t{n} * n);
  }
  timer(kTimer, '0');
  timer(kTimer, '-');

  // One-particle part (over the outer ranges in the two-space form).
  if (b.Doo != nullptr) {
    rsd_FnjDji(W, b.Fno, b.Doo, n, c, O, 2.0);
    rsd_FnjDji(W, b.Fnv, b.Dvv, n, vf, V, 2.0);
    rsd_CniDijCnj(b.Dnn, C, b.Doo, n, c, c, 1.0, 0, O, O);
    rsd_CniDijCnj(b.Dnn, C, b.Dvv, n, vf, vf, 1.0, 1, V, V);
  }

  // Level 1: the last orbital index of every block.
  if (outer) rsd_RmjklPijkl(b.PVVOO, b.RnVOO, W, n, vf, V, V, O, O);
  if (four) rsd_RmjklPijkl(b.Pvvvv, b.Rnvvv, W, n, vf, v, v, v, v);
  if (triples) rsd_RmjklPijkl(b.Pvvvo, b.Rnvvo, W, n, vf, v, v, v, o);
  rsd_RmjklPijkl(b.Pvovo, b.Rnovo, W, n, vf, v, v, o, o);
  rsd_RmjklPijkl(b.Pvvoo, b.Rnvoo, W, n, vf, v, v, o, o);
  if (b.singles != 0) rsd_RmjklPijkl(b.Pvooo, b.Rnooo, W, n, vf, v, o, o, o);
  rsd_RmjklPijkl(b.Poooo, b.Rnooo, W, n, c, o, o, o, o);
  if (outer) rsd_CmiPijkl(b.PVVOO, b.GnVOO, C, n, vf, V, V, O, O, 0);
  if (four) rsd_CmiPijkl(b.Pvvvv, b.Gnvvv, C, n, vf, v, v, v, v, 0);
  if (triples) rsd_CmiPijkl(b.Pvvvo, b.Gnvvo, C, n, vf, v, v, v, o, 0);
  rsd_CmiPijkl(b.Pvovo, b.Gnovo, C, n, vf, v, v, o, o, 0);
  rsd_CmiPijkl(b.Pvvoo, b.Gnvoo, C, n, vf, v, v, o, o, 0);
  rsd_CmiPijkl(b.Poooo, b.Gnooo, C, n, c, o, o, o, o, 0);
  if (b.singles != 0) rsd_CmiPijkl(b.Pvooo, b.Gnooo, C, n, vf, v, o, o, o, 1);

  // Level 2.
  if (outer) rsd_RnjmkPnijk(b.GnVOO, b.RnnOO, W, n, vf, V, O, O);
  if (four) rsd_RnmikPnijk(b.Gnvvv, b.Rnvnv, W, n, vf, v, v, v);
  if (triples) rsd_RnmikPnijk(b.Gnvvo, b.Rnvno, W, n, vf, v, v, o);
  rsd_RnmjkPnijk(b.Gnovo, b.Rnono, W, n, vf, v, o, o);
  rsd_RnjmkPnijk(b.Gnooo, b.Rnnoo, W, n, c, o, o, o);
  rsd_RnjmkPnijk(b.Gnvoo, b.Rnnoo, W, n, vf, v, o, o);
  if (outer) rsd_CmiPnjik(b.GnVOO, b.GnnOO, C, n, vf, V, O, O, 0);
  if (four) rsd_CmjPnijk(b.Gnvvv, b.Gnvnv, C, n, vf, v, v, v, 0);
  if (triples) rsd_CmjPnijk(b.Gnvvo, b.Gnvno, C, n, vf, v, v, o, 0);
  rsd_CmiPnijk(b.Gnovo, b.Gnono, C, n, vf, v, o, o, 0);
  rsd_CmiPnjik(b.Gnvoo, b.Gnnoo, C, n, vf, v, o, o, 0);
  rsd_CmiPnjik(b.Gnooo, b.Gnnoo, C, n, c, o, o, o, 1);

  // Level 3 (the inner slices of the outer first quarter have the same
  // owners and slots as the inner records).
  if (outer) rsd_RnmnjPnnij(b.GnnOO, b.Rnnno, W, n, c, O, O);
  if (four) rsd_RnnmjPnnij(b.Gnvnv, b.Rnnnv, W, n, vf, v, v);
  rsd_RnnmjPnnij(b.Gnono, b.Rnnno, W, n, c, o, o);
  if (triples) rsd_RnnmjPnnij(b.Gnvno, b.Rnnno, W, n, vf, v, o);
  rsd_RnmnjPnnij(b.Gnnoo, b.Rnnno, W, n, c, o, o);
  if (outer) rsd_CmiPninj(b.GnnOO, b.Gnnno, C, n, c, O, O, 0);
  if (four) rsd_CmiPnnij(b.Gnvnv, b.Gnnnv, C, n, vf, v, v, 0);
  rsd_CmiPnnij(b.Gnono, b.Gnnno, C, n, c, o, o, outer ? 1 : 0);
  if (triples) rsd_CmiPnnij(b.Gnvno, b.Gnnno, C, n, vf, v, o, 1);
  rsd_CmiPninj(b.Gnnoo, b.Gnnno, C, n, c, o, o, 1);

  // Level 4: the stored integrals against the three-index densities.
  if (four) YnnnoI(b.Gnnnv, b.ints, W, n, vf, v);
  YnnnoI(b.Gnnno, b.ints, W, n, c, O);

  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace

void rsd_Pnnno(const char* integrals, const char* orbitals, const char* W, const char* Fno, const char* Fnv,
               const SdIntermediates& R, const char* Dnn, const char* Doo, const char* Dvv, const SdIntermediates& G,
               const SdDensityBlocks& P, unsigned N, unsigned Nc, unsigned No, unsigned Nv, int singles, int level) {
  const int o = static_cast<int>(No), v = static_cast<int>(Nv);
  const Back b{integrals, orbitals, W, Fno, Fnv, Dnn, Doo, Dvv, R.Rnnno, R.Rnnnv, R.Rnnoo, R.Rnono, R.Rnvno, R.Rnvnv,
               R.Rnooo, R.Rnvoo, R.Rnovo, R.Rnvvo, R.Rnvvv, G.Rnnno, G.Rnnnv, G.Rnnoo, G.Rnono, G.Rnvno, G.Rnvnv,
               G.Rnooo, G.Rnvoo, G.Rnovo, G.Rnvvo, G.Rnvvv, P.Poooo, P.Pvooo, P.Pvvoo, P.Pvovo, P.Pvvvo, P.Pvvvv,
               nullptr, nullptr, nullptr, nullptr, nullptr, static_cast<int>(N), static_cast<int>(Nc), o, v, o, v,
               singles, level};
  back_transform(b);
}

void rsd2_Pnnno(const char* integrals, const char* /*unused*/, const char* orbitals, const char* W,
                const char* FnO, const char* FnV, const SdIntermediates& R, const char* RnnOO, const char* RnVOO,
                const char* Dnn, const char* DOO, const char* DVV, const SdIntermediates& G, const char* GnnOO,
                const char* GnVOO, const char* PVVOO, const SdDensityBlocks& P, unsigned N, unsigned Nc,
                unsigned No, unsigned Nv, unsigned NO, unsigned NV, int singles, int level) {
  const Back b{integrals, orbitals, W, FnO, FnV, Dnn, DOO, DVV, R.Rnnno, R.Rnnnv, R.Rnnoo, R.Rnono, R.Rnvno, R.Rnvnv,
               R.Rnooo, R.Rnvoo, R.Rnovo, R.Rnvvo, R.Rnvvv, G.Rnnno, G.Rnnnv, G.Rnnoo, G.Rnono, G.Rnvno, G.Rnvnv,
               G.Rnooo, G.Rnvoo, G.Rnovo, G.Rnvvo, G.Rnvvv, P.Poooo, P.Pvooo, P.Pvvoo, P.Pvovo, P.Pvvvo, P.Pvvvv, RnnOO,
               RnVOO, GnnOO, GnVOO, PVVOO, static_cast<int>(N), static_cast<int>(Nc), static_cast<int>(No),
               static_cast<int>(Nv), static_cast<int>(NO), static_cast<int>(NV), singles, level};
  back_transform(b);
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
