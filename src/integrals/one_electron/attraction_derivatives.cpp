// Nuclear derivatives of the nuclear attraction. A term <chi_i|V_A|chi_e>
// depends on three centres; the kernels give the derivatives with respect
// to the two basis centres (the derivative densities of ijDbbx/ijDbbxy,
// contracted with the nucleus's potential by Vqij), and translational
// invariance gives the nucleus's own: d/dR_A = -(d/dR_i + d/dR_e).
//
// The lists are screened as the attraction matrix screens them (at
// kAttractionScreen of the threshold), so that the derivatives are those of
// the matrix the energy holds; at the threshold itself HNO/6-31G's were
// 2.7e-7 off the differences of that matrix.
//
// Every process, the master included, accumulates into private buffers
// which are summed onto the master and added once to the caller's arrays.
//
// Tests: tests/integrals/one_electron/finite_difference_test.cpp (finite
// differences), tests/integrals/one_electron/one_electron_mpi_test.cpp.
#include "integrals/one_electron/attraction_derivatives.hpp"

#include <algorithm>

#include "integrals/one_electron/atom_row_sweeps.hpp"
#include "integrals/one_electron/nuclear_attraction.hpp"
#include "integrals/one_electron/packed_blocks.hpp"
#include "integrals/one_electron/window_derivatives.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/hessian_blocks.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/point_charges.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

const double* xyz(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
const AtomicBasisBlock* atb(const BasisBlock* b, int a) { return b->atoms[a]; }

// Density block of pair (i, e) from the strip of row e, doubled off the
// diagonal, i's functions fastest.
void strip_block(double* D, const double* strip, const BasisBlock* b, int i, int e) {
  const int nfi = atb(b, i)->nf, nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
  const double f = i != e ? 2.0 : 1.0;
  for (int r = 0; r < nfe; ++r)
    for (int c = 0; c < nfi; ++c) D[int64_t{r} * nfi + c] = f * strip[int64_t{r} * cols + b->fatom[i] + c];
}

// Contracted drivers: order 1 (gradient, 6 slots) or 2 (Hessian, 21).
// use(values, i, e, A) per pair and nucleus.
template <class Use>
void contracted(const char* who, const char* timer_name, int order, const double* P, const BasisBlock* b,
                const MoleculeBlock* m, double thr, Use use) {
  const int slots = order == 1 ? 6 : 21;
  timer(timer_name, '-');
  packed::check_limits(who, b, order);
  double* D = arena_alloc<double>(std::max<int64_t>(int64_t{b->nfmax} * b->nfmax, 1));
  sweeps::densities(P, b, 1, false, [&](const double* strip, int e) {
    for (int i = 0; i <= e; ++i) {
      PrimitivePair* list;
      int32_t n;
      ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), kAttractionScreen * thr, order, slots, 0, i - e);
      if (n == 0) continue;
      strip_block(D, strip, b, i, e);
      if (order == 1)
        ijDbbx(list, nullptr, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), D, n, 1, 0);
      else
        ijDbbxy(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), D, n, 1, 0);
      double v[21];
      for (int A = 0; A < m->natom; ++A) {
        if (m->charge[A] == 0.0) continue;
        Vqij(v, m->xyz + 3 * A, list, n, slots, m->nucexp[A], -m->charge[A]);
        use(v, i, e, A);
      }
      arena_free(list);
    }
  });
  arena_free(D);
  timer(timer_name, '+');
}

}  // namespace

void VbbqxDNN(double* gradient, double* nuclear_gradient, const double* P, const BasisBlock* b,
              const MoleculeBlock* m, double thr) {
  const int64_t n3 = 3 * int64_t{b->natom};
  double* buf = arena_alloc<double>(2 * n3);
  clear(buf, 2 * n3, 0.0);
  double* g = buf;
  double* gn = buf + n3;
  contracted("VbbqxDNN", "One-Electron Gradient", 1, P, b, m, thr, [&](const double* t, int i, int e, int A) {
    for (int d = 0; d < 3; ++d) {
      g[3 * i + d] += t[d];
      g[3 * e + d] += t[3 + d];
      g[3 * A + d] -= t[d] + t[3 + d];
      gn[3 * A + d] -= t[d] + t[3 + d];
    }
  });
  mpi_message(buf, 2 * n3, kMsgDouble, 0, '+');
  if (master) {
    add(gradient, g, n3, 1.0);
    add(nuclear_gradient, gn, n3, 1.0);
  }
  arena_free(buf);
}

void VbbqxyDNN(double* hessian, const double* P, const BasisBlock* b, const MoleculeBlock* m, double thr) {
  const int64_t n3 = 3 * int64_t{b->natom}, nh = packed_size(n3);
  double* H = arena_alloc<double>(std::max<int64_t>(nh, 1));
  clear(H, nh, 0.0);
  contracted("VbbqxyDNN", "One-Electron 2nd Derivatives", 2, P, b, m, thr,
             [&](const double* v, int i, int e, int A) { ijkhxy(H, v, 3 * i, 3 * e, 3 * A); });
  mpi_message(H, nh, kMsgDouble, 0, '+');
  if (master) add(hessian, H, nh, 1.0);
  arena_free(H);
}

void VbbqxNN(double* out, const BasisBlock* b, const MoleculeBlock* m, int first, int count, double thr) {
  timer("One-Electron 1st Derivatives", '-');
  packed::check_limits("VbbqxNN", b, 1);
  sweeps::window_derivatives(
      out, b, first, count, m->natom, kAttractionScreen * thr, [&](int A) { return m->charge[A] != 0.0; },
      [&](PrimitivePair* list, int n, int A, int alone) {
        Vijq(list, m->xyz + 3 * A, m->nucexp + A, m->charge + A, n, 1, alone);
      });
  timer("One-Electron 1st Derivatives", '+');
}

}  // namespace qv
