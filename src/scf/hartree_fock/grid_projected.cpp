// Grid-projected Coulomb and exchange energies (grid_projected.hpp). The grid
// is divided by whole radial shells; each process integrates its own points
// and the partial matrices are summed on the master.
// Tests: tests/scf/hartree_fock/grid_projected_test.cpp, scf_mpi_test.cpp.
#include "scf/hartree_fock/grid_projected.hpp"

#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/pseudo_spectral.hpp"
#include "dft/grids/sgrid.hpp"
#include "dft/grids/sgrid_points.hpp"
#include "integrals/one_electron/pseudo_spectral.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/hartree_fock/scf_controls.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

// This process's points and weights (n of them) from its own records.
void own_points(double* xyz, double* w, const char* points, const char* weights, int n) {
  // The counts here are in doubles, while ps_grid gives its sizes in bytes. n must be the value
  // ps_grid returned on this same process.
  hf::get(points, 0, xyz, 3 * int64_t{n});
  hf::get(weights, 0, w, n);
}

}  // namespace

// Sizes {50, 10, 30, 30} on two processes: 50 goes to process 0, both 30s to process 1, and 10
// back to process 0, which gives loads of 60 and 60.
void grid_np(int32_t* owner, int32_t* load, const int32_t* sizes, int S, int Np) {
  int32_t* idx = arena_alloc<int32_t>(2 * int64_t{S} + 1);
  iisort(sizes, idx, idx + S, S);
  for (int p = 0; p < Np; ++p) load[p] = 0;
  // The sort is ascending, so the walk runs from the end to place the large shells first and let
  // the small ones even out the loads.
  for (int k = S - 1; k >= 0; --k) {
    const int s = idx[k];
    const int p = static_cast<int>(iimin(load, Np));
    owner[s] = p;
    load[p] += sizes[s];
  }
  arena_free(idx);
}

int ps_grid(const char* points, const char* weights, const char* owners, const char* molecule, const char* sgrid) {
  MoleculeBlock* m = rdmol(1, molecule);
  SGrid* g = sgrid_s(master ? sgrid_r(sgrid) : nullptr);
  const int S = g->nshell, natom = g->natom;
  int32_t* owner = arena_alloc<int32_t>(int64_t{S} + Nproc);
  int32_t* load = owner + S;
  // Only the master deals the shells and builds the atoms' axes. Both are broadcast, so all
  // processes agree on who owns a shell, and shells of one atom keep the same orientation wherever
  // they are integrated.
  if (master) {
    grid_np(owner, load, g->nang, S, Nproc);
    std::printf("n:\n");
    for (int p = 0; p < Nproc; ++p) std::printf(" %6d\n", load[p]);
    std::fflush(stdout);
    for (int a = 0; a < natom; ++a) grid_axes(g->axes + 9 * int64_t{a}, m->xyz, a, natom, 0.0);
  }
  mpi_message(load, Nproc, kMsgInt32, 0, 'b');
  mpi_message(owner, S, kMsgInt32, 0, 'b');
  mpi_message(g->axes, 9 * int64_t{natom}, kMsgDouble, 0, 'b');
  // With more processes than shells some get n = 0; the extra element in the allocation keeps the
  // request above zero.
  const int n = load[Iproc];
  double* w = arena_alloc<double>(4 * int64_t{n} + 1);
  double* xyz = w + n;
  // Fills only the shells whose owner is Iproc, so the points written must match the load counted
  // for this process.
  sgrid_W(w, xyz, m->xyz, g, owner, Iproc);
  disk_write(owners, 0, owner, 4 * int64_t{S});
  disk_write(points, 0, xyz, 24 * int64_t{n});
  disk_write(weights, 0, w, 8 * int64_t{n});
  arena_free(m);  // the grid copy and the tables came after the molecule
  return n;
}

void ps_FJ(const char* J, const char* D, const char* points, const char* weights, double cut, int n) {
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  BasisBlock* b = rdbas(1, basis_rec::kBasis, m);
  const int N = b->nbf;
  const int64_t P = packed_size(N);
  double* F = arena_alloc<double>(2 * P + 5 * int64_t{n} + 1);
  double* Dp = F + P;
  double* xyz = Dp + P;
  double* w = xyz + 3 * int64_t{n};
  double* v = w + n;
  if (master) hf::get(D, 0, Dp, P);
  mpi_message(Dp, P, kMsgDouble, 0, 'b');
  own_points(xyz, w, points, weights, n);
  clear(v, n, 0.0);
  // v becomes the potential of the whole density at each local point and is then multiplied by the
  // weight, so grid_Fnn needs no weights of its own.
  V0bbDNN(v, Dp, xyz, b, n, 1, cut);
  muln(v, v, w, n);
  clear(F, P, 0.0);
  grid_Fnn(F, xyz, v, b, n, cut);
  // Until this sum each process holds only the share of its own points; afterwards the complete J
  // is on the master, which alone writes it.
  mpi_message(F, P, kMsgDouble, 0, '+');
  if (master) {
    hf::put(J, 0, F, P);
    // The half keeps each electron pair from being counted twice.
    std::printf("EJ=%18.12lf\n", 0.5 * trace(F, Dp, N, kStorePacked, kStorePacked));
    std::fflush(stdout);
  }
  arena_free(m);
}

void ps_FK(const char* K, const char* D, const char* points, const char* weights, double cut, int n, int blocks) {
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  BasisBlock* b = rdbas(1, basis_rec::kBasis, m);
  const int N = b->nbf, s = blocks;
  const int64_t P = packed_size(N), NN = int64_t{N} * N, nN = int64_t{n} * N;
  // Per block: two full N x N matrices, two n x N tables over the points and two packed matrices;
  // the points and weights at the end are shared by all blocks.
  double* Kf = arena_alloc<double>(2 * s * NN + 2 * s * nN + 2 * s * P + 4 * int64_t{n} + 1);
  double* Df = Kf + s * NN;
  double* B = Df + s * NN;
  double* C = B + s * nN;
  double* Dp = C + s * nN;
  double* Kp = Dp + s * P;
  double* xyz = Kp + s * P;
  double* w = xyz + 3 * int64_t{n};
  own_points(xyz, w, points, weights, n);
  if (master) hf::get(D, 0, Dp, s * P);
  mpi_message(Dp, s * P, kMsgDouble, 0, 'b');
  // B_k holds the functions at the points multiplied by the density of block k. It needs the full
  // square matrix, hence the unpacking.
  for (int k = 0; k < s; ++k) {
    submat(Dp + k * P, Df + k * NN, N, N, kStorePacked, 0, 0, N, N, 1);
    grid_Drn(B + k * nN, Df + k * NN, xyz, b, n, cut);
  }
  clear(C, s * nN, 0.0);
  // All blocks go through one call, so the potentials of the function products can serve both
  // spins. C is cleared beforehand and then holds their contraction with B.
  V0bbD0N(C, B, xyz, b, n, s, cut, 0);
  clear(Kf, s * NN, 0.0);
  for (int k = 0; k < s; ++k) {
    double* Kk = Kf + k * NN;
    grid_Frn(Kk, C + k * nN, xyz, w, b, n, cut);
    // Only one of the two electrons is on the grid, so the quadrature need not give a symmetric K;
    // averaging with the transpose restores that before one triangle is kept.
    tposm(Kk, Kk, N, 0.5, 0.5);
    // Element (i, j) with j <= i lands at i(i+1)/2 + j, so (3, 1) goes to 6 + 1 = 7. Every packed
    // element is assigned, so Kp needs no clearing before the sum.
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j) Kp[k * P + packed_size(i) + j] = Kk[int64_t{j} * N + i];
  }
  mpi_message(Kp, s * P, kMsgDouble, 0, '+');
  if (master) {
    hf::put(K, 0, Kp, s * P);
    hf::get(D, 0, Dp, s * P);
    hf::get(K, 0, Kp, s * P);
    for (int k = 0; k < s; ++k)
      std::printf("EK=%18.12lf\n", 0.5 * trace(Kp + k * P, Dp + k * P, N, kStorePacked, kStorePacked));
    std::fflush(stdout);
  }
  arena_free(m);
}

void ps_EHF(const char* S, const char* points, const char* weights, double cut, const char* Ca, const char* Cb,
            const char* Da, const char* Db, const char* DJ, const char* FJ, const char* DK, const char* FK, int Na,
            int Nb, int restricted, int N, int n) {
  const int64_t P = packed_size(N);
  // The densities below are built from the orbital record, so it has to be orthonormal in S first.
  orthCnn(S, Ca, N);
  // Equal occupations alone are not enough: an unrestricted run with Na == Nb still has separate
  // beta orbitals and takes the two-density path.
  const bool closed = restricted != 0 && Na == Nb;
  if (closed) {
    scfDnn(Da, nullptr, Ca, N, Na);
  } else {
    if (restricted == 0) orthCnn(S, Cb, N);
    scfDnn(Da, nullptr, Ca, N, Na);
    scfDnn(Db, nullptr, restricted != 0 ? Ca : Cb, N, Nb);
  }
  // After the densities, which may be new records, so that the work records
  // made here are the newest; one the caller holds already (an SCF's
  // Coulomb record "FJ") stays.
  const char* work[4] = {DJ, FJ, DK, FK};
  bool made[4] = {false, false, false, false};
  if (master) {
    for (int k = 0; k < 4; ++k) {
      // Remembers which records did not exist before, since only those may be freed at the end.
      made[k] = disk_inquire(work[k]) == 0;
      // The Coulomb pair holds one packed matrix each, the exchange pair room for two spins: with
      // N = 10, P = 55, that is 440 and 880 bytes.
      disk_alloc(work[k], (k < 2 ? 8 : 16) * P);
    }
    double* d = arena_alloc<double>(3 * P + 1);
    double* a = d + P;
    double* e = a + P;
    hf::get(Da, 0, a, P);
    // Coulomb needs the total density, twice alpha for a closed shell and alpha plus beta
    // otherwise. Exchange acts within one spin, so DK keeps alpha at 0 and beta at P, the
    // consecutive blocks ps_FK reads.
    if (closed) {
      copy(d, a, P);
      scale(d, P, 2.0);
    } else {
      hf::get(Db, 0, e, P);
      copy(d, a, P);
      add(d, e, P, 1.0);
      hf::put(DK, P, e, P);
    }
    hf::put(DJ, 0, d, P);
    hf::put(DK, 0, a, P);
    arena_free(d);
  }
  ps_FJ(FJ, DJ, points, weights, cut, n);
  ps_FK(FK, DK, points, weights, cut, n, closed ? 1 : 2);
  // Runs backwards through the creation order, so the newest record goes first.
  if (master)
    for (int k = 3; k >= 0; --k)
      if (made[k]) disk_free(work[k]);
}

void Energy_ps(const char*, const char*, int hamiltonian, int) {
  ScfControl c{};
  const ScfData d = read_scf_controls(c);
  double enn = 0.0, nuclear[9] = {};
  // Must come before ps_EHF, which orthonormalises the orbitals in the overlap record named here.
  intSTV(d.cut, rec::kMolecule, nullptr, basis_rec::kBasis, hf::kS, hf::kH, hf::kT, hf::kSx, nullptr, nullptr, nullptr,
         nullptr, &enn, c.field, nuclear, hamiltonian);
  // n differs between processes and describes the point records just written, so it is passed on
  // unchanged and not broadcast.
  const int n = ps_grid(hf::kPsXg, hf::kPsWg, hf::kPsNg, rec::kMolecule, rec::kSGrid);
  ps_EHF(hf::kS, hf::kPsXg, hf::kPsWg, d.cut, hf::kCa, hf::kCb, hf::kDa, hf::kDb, hf::kDJ, hf::kFJ, hf::kDK, hf::kFK,
         d.na, d.nb, d.restricted, d.n, n);
}

}  // namespace qv
