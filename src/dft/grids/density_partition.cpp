// Stockholder (Hirshfeld) partition of a fitted density: at a point of atom
// i's part of the fine grid, atom i's share is rho_i/S with rho_a the free-atom
// density carried by atom a's fit functions and S their sum over the point's
// neighbours; the point contributes W rho_i/S times the density to atom i's
// population (points where S <= 0 are skipped). charge = Z - a - b,
// spin = a - b.
// Tests: tests/dft/grids/grid_mpi_test.cpp.
#include <cmath>
#include <cstdio>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_analysis.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"

namespace qv {

// Each process handles its share of the angular points of every atom's shells and adds to its own
// Na and Nb; a closing sum gives the master the populations to print.
void Grid1q(const char* atd_name, const char* a_name, const char* b_name, int n) {
  timer("Numerical Integration", '-');
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  GridBlock* g = rdgrid(1, rec::kGridRecord);
  BasisBlock* fit = rdbas(1, basis_rec::kBasis2, mol);
  bfsiz(fit, g->cutoff[0]);
  const int natom = mol->natom;
  const int64_t nfit = fit->nbf;
  const int nv = n > 0 ? n : 0;
  // One block holds everything in a fixed order: atd, da and db touch, so one broadcast covers
  // them, and Na and Nb touch, so one clear and one sum do. With nfit = 100, nv = 2 and natom = 3
  // that is 500 coefficients and 12 populations. Any new array must not split these groups.
  double* atd = arena_alloc<double>(nfit * (1 + 2 * int64_t{nv}) + 2 * int64_t{nv} * natom + 4 * kLebedevMaxPoints +
                                    nfit + 1);
  double* da = atd + nfit;
  double* db = da + nv * nfit;
  double* Na = db + nv * nfit;
  double* Nb = Na + int64_t{nv} * natom;
  double* pts = Nb + int64_t{nv} * natom;
  double* wts = pts + 3 * kLebedevMaxPoints;
  double* values = wts + kLebedevMaxPoints;
  int32_t* list = arena_alloc<int32_t>(2 * (int64_t{natom} + 1) + nfit);
  int32_t* offs = list + natom + 1;
  int32_t* index = offs + natom + 1;
  if (master) {
    disk_read(atd_name, 0, atd, 8 * nfit);
    disk_read(a_name, 0, da, 8 * nv * nfit);
    disk_read(b_name, 0, db, 8 * nv * nfit);
  }
  mpi_message(atd, nfit * (1 + 2 * int64_t{nv}), kMsgDouble, 0, 'b');
  clear(Na, 2 * int64_t{nv} * natom, 0.0);
  for (int i = 0; i < natom; ++i)
    for (int j = 0; j < g->nr[i]; ++j) {
      double r, wr;
      radq(&r, &wr, g->nr[i], j, g->rscale[i]);
      // pos is the place of atom i in the neighbour list; the comparison with a below picks out
      // the atom's own density by it.
      int32_t pos = 0;
      const int nlist = grid_nadj(list, &pos, mol->xyz, fit->r2max, i, natom, r);
      const int npt = g->shell[i][2 * j];
      // The factor r * r * wr brings in the radial weight and the r^2 of the volume element, so
      // wts[k] is used below with no further factor.
      angq(pts, wts, mol->xyz + 3 * int64_t{i}, g->axes + 9 * int64_t{i}, npt, r, r * r * wr);
      // Points are dealt out in turn: with Nproc = 4, process 1 takes 1, 5, 9 and so on. Each
      // point belongs to exactly one process, which the sum after the loops relies on.
      for (int k = Iproc; k < npt; k += Nproc) {
        bfval0(fit, pts + 3 * k, list, values, index, offs);
        double S = 0.0, own = 0.0;
        for (int a = 0; a < nlist; ++a) {
          double rho = 0.0;
          for (int f = offs[a]; f < offs[a + 1]; ++f) rho += atd[index[f]] * values[f];
          S += rho;
          if (a == pos) own = rho;
        }
        // Written as a negated comparison so that a not-a-number S is skipped as well as zero and
        // negative ones.
        if (!(S > 0.0) || nv < 1) continue;
        // For example, weight 0.02, own = 0.3 and S = 0.4 give a share of 0.015.
        const double share = wts[k] * own / S;
        const int nf = offs[nlist];
        for (int l = 0; l < nv; ++l) {
          double a = 0.0, b = 0.0;
          for (int f = 0; f < nf; ++f) {
            a += da[l * nfit + index[f]] * values[f];
            b += db[l * nfit + index[f]] * values[f];
          }
          Na[int64_t{l} * natom + i] += share * a;
          Nb[int64_t{l} * natom + i] += share * b;
        }
      }
    }
  mpi_message(Na, 2 * int64_t{nv} * natom, kMsgDouble, 0, '+');
  if (master) {
    std::puts("\n Atomic partitions of the density:\n   atom    charge    spin");
    for (int i = 0; i < natom; ++i) {
      std::printf(" %3d %2s", i + 1, atsymb(std::abs(mol->z[i])));
      for (int l = 0; l < nv; ++l) {
        double a = Na[int64_t{l} * natom + i], b = Nb[int64_t{l} * natom + i];
        // Vectors after the first hold changes, so their populations are added to those of vector
        // 0. With 3.0 and 3.0 in vector 0 and changes of 0.1 and -0.1, a nuclear charge of 6
        // prints charge 0 and spin 0.2.
        if (l > 0) {
          a += Na[i];
          b += Nb[i];
        }
        std::printf("  %8.4lf  %8.4lf", mol->charge[i] - a - b, a - b);
      }
      std::printf("\n");
    }
    std::printf("  total");
    for (int l = 0; l < nv; ++l) {
      // The total row sums electrons, not charges, and for l > 0 it covers the change alone,
      // without vector 0.
      double sum = 0.0, spin = 0.0;
      for (int i = 0; i < natom; ++i) {
        sum += Na[int64_t{l} * natom + i] + Nb[int64_t{l} * natom + i];
        spin += Na[int64_t{l} * natom + i] - Nb[int64_t{l} * natom + i];
      }
      std::printf("  %8.4lf  %8.4lf", sum, spin);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  arena_free(mol);
  timer("Numerical Integration", '+');
}

}  // namespace qv
