// The Cartesian Hessian of "Molecule": analytic second derivatives from the
// method, or differences of analytic gradients over displaced structures,
// with the Cartesian derivatives of the dipole and the polarisability
// tensors; a numerical Hessian may be split over several runs and assembled
// from the printed "num>" blocks.
//
// Displacement steps: 0 the reference; 1 .. n coordinate s-1 moved by +h;
// n+1 .. 2n coordinate s-n-1 moved by -h (central differences only).
// Row k of the gradient tables holds the gradient of the step that moved
// coordinate k. The Hessian is symmetrised while it is built:
//   H(i, j) = c (dG_j(step i) + dG_i(step j)), c = 1/(4h) central, 1/(2h) forward,
// dG the gradient difference of the two displaced structures (or displaced
// minus reference). A run that reads its steps back from the deck ("steps"
// first = -1) takes step s from the group "energy%03d" and stops naming any
// group that is missing, so that no step silently becomes a zero gradient.
// A partial run puts the reference structure back into "Molecule".
// Tested end to end by the decks tests/decks/geometry/hessian_*.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr int kProperties = 36;  // dipole (3) and the 33 polarisability values
constexpr int kPolariz = 33;

// The results of step s from the deck's group "energy%03d" (master).
void read_step(MoleculeBlock* mol, int s) {
  char group[32];
  std::snprintf(group, sizeof group, "energy%03d", s);
  std::rewind(stdin);
  if (keyword(stdin, group, 1) == 0) stopf(" $%s: the results of displacement step %d are missing\n", group, s);
  // The printed blocks are in the frame of "Molecule" already: no turn.
  double orient[9];
  std::memcpy(orient, mol->orient, sizeof orient);
  for (int k = 0; k < 9; ++k) mol->orient[k] = k % 4 == 0 ? 1.0 : 0.0;
  inpeng(group, mol, mol->natom, 0, 0);
  std::memcpy(mol->orient, orient, sizeof orient);
}

// Energy, gradient and property vector of the evaluation just made (master).
double take_results(double* g, double* p, int64_t n) {
  double e = 0.0;
  disk_read(rec::kEnergy, 0, &e, sizeof e);
  disk_read(rec::kGradient, 0, g, 8 * n);
  disk_read(rec::kDipole, 0, p, 24);
  disk_read(rec::kPolarizability, 0, p + 3, 8 * kPolariz);
  return e;
}

void print_block(int s, int32_t polariz, int natom) {
  preng(rec::kEnergy, rec::kGradient, nullptr, rec::kDipole, polariz != 0 ? rec::kPolarizability : nullptr, nullptr,
        nullptr, nullptr, natom, "num>", s);
}

}  // namespace

int NumHess() {
  int32_t have = 0;
  if (master) disk_read(rec::kHaveE, 8, &have, sizeof have);
  mpi_message(&have, 1, kMsgInt32, 0, 'b');
  if (have != 0) return 0;

  MoleculeBlock* mol = master ? rdmol(0, rec::kMolecule) : nullptr;
  int32_t head[5] = {0, 0, 0, -1, 0};  // n, nd, first, last, with reference
  double h = 0.0;
  if (master) {
    head[0] = 3 * mol->natom;
    head[1] = disk_read_int32(rec::kNumNd);
    disk_read(rec::kNumKd, 0, head + 2, 12);
    disk_read(rec::kNumDx, 0, &h, sizeof h);
    if (head[3] == -1) head[3] = head[1] * head[0];
    if (head[2] < -1) stopf(" $d2edr2 steps: first step %d (-1 or more allowed)\n", head[2]);
  }
  mpi_message(head, 5, kMsgInt32, 0, 'b');
  const int n = head[0];
  const int64_t nn = n;
  const int nd = head[1];
  const int first = head[2];
  const int last = head[3];
  const int withref = head[4];

  if (nd == 0) {
    if (master) std::printf("\n ANALYTICAL COMPUTATION OF SECOND DERIVATIVES\n");
    Energy(2);
    if (master) {
      double a[6];
      disk_read(rec::kPolarizability, 0, a, sizeof a);
      for (double& v : a) v = -v;
      std::printf(" Dipole Polarizability:\n %12.6lf\n %12.6lf %12.6lf\n %12.6lf %12.6lf %12.6lf\n", a[0], a[1], a[2],
                  a[3], a[4], a[5]);
      const int32_t one = 1;
      disk_write(rec::kHaveE, 8, &one, sizeof one);
      arena_free(mol);
    }
    return 0;
  }
  if (nd != 1 && nd != 2) {
    if (master) stopf(" $d2edr2 displace: %d (0, 1 or 2 allowed)\n", nd);
    return 0;
  }
  // A range outside the steps there are would compute nothing and pass as a partial run.
  if (first >= 0 && (first > last || last > nd * n)) {
    if (master) stopf(" $d2edr2 steps: %d %d (steps 0 to %d, first not above last)\n", first, last, nd * n);
    return 0;
  }

  // Master's arrays: reference structure, energies, one gradient and property row.
  double *x0 = nullptr, *ep = nullptr, *em = nullptr, *g = nullptr, *p = nullptr;
  double e0 = 0.0;
  int32_t polariz[2] = {0, 0};
  if (master) {
    x0 = arena_alloc<double>(4 * nn + kProperties);
    ep = x0 + nn;
    em = ep + nn;
    g = em + nn;
    p = g + nn;
    copy(x0, mol->xyz, nn);
    clear(ep, 2 * nn, 0.0);
    std::printf("\n NUMERICAL COMPUTATION OF SECOND DERIVATIVES\n");
    if (first > 0 || last < nd * n) std::printf(" steps %d to %d\n\n", first, last);
    disk_read(rec::kPolariz, 0, polariz, sizeof polariz);
    polariz[0] = polariz[1];
    disk_write(rec::kPolariz, 0, polariz, sizeof polariz);
    disk_write_int32(rec::kGridAdapt, 1);
    disk_write_int32(rec::kGridKept, 1);
    disk_alloc(numhess::kG0, 8 * nn);
    disk_alloc(numhess::kG1, 8 * nn * nn);
    disk_alloc(numhess::kG2, 8 * nn * nn);
    disk_alloc(numhess::kP0, 8 * kProperties);
    disk_alloc(numhess::kP1, 8 * kProperties * nn);
    disk_alloc(numhess::kP2, 8 * kProperties * nn);
  }

  // One displacement step: evaluate (or read back), store, print.
  auto evaluate = [&](int s) {
    if (first == -1) {
      if (master) read_step(mol, s);
    } else {
      Energy(1);
      if (master) print_block(s, polariz[0], n / 3);
    }
  };

  if (first == 0 || first == -1 || withref != 0) {
    if (master && first != -1) std::printf(" COmpute ENERGY at the reference geometry:\n");
    evaluate(0);
    if (master) {
      e0 = take_results(g, p, nn);
      disk_write(numhess::kG0, 0, g, 8 * nn);
      disk_write(numhess::kP0, 0, p, 8 * kProperties);
      disk_write_int32(rec::kGridAdapt, 0);
    }
  }
  for (int sign = 1; sign >= (nd == 2 ? -1 : 1); sign -= 2) {
    for (int k = 0; k < n; ++k) {
      const int s = sign > 0 ? k + 1 : n + k + 1;
      if (!(s >= first && (s <= last || first == -1))) continue;
      if (master) {
        std::printf(sign > 0 ? "\n Step %10.8lf au FORWARD  for coordinate %3d:\n"
                             : "\n Step %10.8lf au BACKWARD for coordinate %3d:\n",
                    h, k + 1);
        mol->xyz[k] = x0[k] + sign * h;
        wrmol(rec::kMolecule, mol);
      }
      evaluate(s);
      if (master) {
        double* e = sign > 0 ? ep : em;
        e[k] = take_results(g, p, nn);
        disk_write(sign > 0 ? numhess::kG1 : numhess::kG2, 8 * nn * k, g, 8 * nn);
        disk_write(sign > 0 ? numhess::kP1 : numhess::kP2, 8 * kProperties * k, p, 8 * kProperties);
        disk_write_int32(rec::kGridAdapt, 0);
        mol->xyz[k] = x0[k];
      }
    }
  }

  if (master) disk_write_int32(rec::kGridKept, 0);
  int32_t partial = first > 0 || last < nd * n ? 1 : 0;
  if (partial != 0 || !master) {
    if (master) {
      wrmol(rec::kMolecule, mol);
      arena_free(mol);
    }
    return partial;
  }

  // Assembly.
  wrmol(rec::kMolecule, mol);
  double* H = arena_alloc<double>(packed_size(nn) + 2 * nn + 2 * kProperties + 36 * nn);
  double* gp = H + packed_size(nn);
  double* gm = gp + nn;
  double* pp = gm + nn;
  double* pm = pp + kProperties;
  double* dx = pm + kProperties;    // 3 per coordinate
  double* ax = dx + 3 * nn;         // 33 per coordinate, in three blocks
  disk_read(numhess::kG0, 0, g, 8 * nn);
  disk_read(numhess::kP0, 0, p, 8 * kProperties);
  disk_write(rec::kEnergy, 0, &e0, sizeof e0);
  disk_write(rec::kGradient, 0, g, 8 * nn);
  disk_write(rec::kDipole, 0, p, 24);
  disk_write(rec::kPolarizability, 0, p + 3, 8 * kPolariz);

  std::printf("\n NUMERICAL AND ANALYTICAL GRADIENT");
  std::printf("\n");
  double dmax[2] = {0.0, 0.0};
  for (int k = 0; k < n; ++k) {
    const double f = (ep[k] - e0) / h;
    dmax[0] = std::fmax(dmax[0], std::fabs(f - g[k]));
    if (nd == 1) {
      std::printf(" %12.9lf (%12.9lf) %12.9lf\n", f, f - g[k], g[k]);
    } else {
      const double c = (ep[k] - em[k]) * 0.5 / h;
      dmax[1] = std::fmax(dmax[1], std::fabs(c - g[k]));
      std::printf(" %12.9lf (%12.9lf) %12.9lf (%12.9lf) %12.9lf\n", f, f - g[k], c, c - g[k], g[k]);
    }
  }
  if (nd == 1)
    std::printf(" gg=%12.9lf\n", dmax[0]);
  else
    std::printf(" gg=%12.9lf,%12.9lf\n", dmax[0], dmax[1]);

  const double c = nd == 2 ? 0.25 / h : 0.5 / h;
  for (int64_t i = 0; i < nn; ++i) {
    disk_read(numhess::kG1, 8 * nn * i, gp, 8 * nn);
    if (nd == 2)
      disk_read(numhess::kG2, 8 * nn * i, gm, 8 * nn);
    else
      copy(gm, g, nn);
    for (int64_t j = i; j < nn; ++j) H[packed_size(j) + i] = c * (gp[j] - gm[j]);
    for (int64_t j = 0; j <= i; ++j) H[packed_size(i) + j] += c * (gp[j] - gm[j]);

    disk_read(numhess::kP1, 8 * kProperties * i, pp, 8 * kProperties);
    if (nd == 2)
      disk_read(numhess::kP2, 8 * kProperties * i, pm, 8 * kProperties);
    else
      copy(pm, p, kProperties);
    const double f = nd == 2 ? 0.5 / h : 1.0 / h;
    for (int q = 0; q < 3; ++q) dx[3 * i + q] = f * (pp[q] - pm[q]);
    for (int q = 0; q < 6; ++q) ax[6 * i + q] = f * (pp[3 + q] - pm[3 + q]);
    for (int q = 0; q < 9; ++q) ax[6 * nn + 9 * i + q] = f * (pp[9 + q] - pm[9 + q]);
    for (int q = 0; q < 18; ++q) ax[15 * nn + 18 * i + q] = f * (pp[18 + q] - pm[18 + q]);
  }
  disk_write(rec::kHessian, 0, H, 8 * packed_size(nn));
  disk_write(rec::kDipoleX, 0, dx, 8 * 3 * nn);
  disk_write(rec::kPolarizX, 0, ax, 8 * 33 * nn);
  preng(rec::kEnergy, rec::kGradient, rec::kHessian, rec::kDipole, rec::kPolarizability, rec::kDipoleX,
        polariz[0] != 0 ? rec::kPolarizX : nullptr, nullptr, n / 3, "eng>", -1);
  const int32_t one = 1;
  disk_write(rec::kHaveE, 8, &one, sizeof one);
  arena_free(mol);
  return 0;
}

}  // namespace qv
