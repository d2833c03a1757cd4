// Implementation of atom_row_sweeps.hpp (templates).
#pragma once
#include <algorithm>

#include "integrals/one_electron/packed_blocks.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::sweeps {

// Rows of atom e times the columns of atoms 0 to e: with atoms of 2 and 3 functions, atom 1 needs
// 3 * 5 = 15 values.
inline int64_t strip_size(const BasisBlock* b, int e) { return int64_t{b->atoms[e]->nf} * b->fatom[e + 1]; }

// All processes must call this together; out is touched on the master only, and row fills ncomp
// consecutive strips for one atom.
template <class Row>
void matrices(double* out, const BasisBlock* b, int ncomp, bool anti, bool add, Row row) {
  const int n = b->natom;
  const int64_t N = b->nbf, npk = packed_size(N);
  const int64_t most = std::max<int64_t>(int64_t{ncomp} * b->nfmax * N, 1);
  double* strips = arena_alloc<double>(most);
  for (int e0 = 0; e0 < n; e0 += Nproc) {
    const int e = e0 + Iproc;
    // With 5 atoms on 4 processes the second round has work for process 0 alone; the master's loop
    // has the same bound, so sends and receives pair up.
    if (e < n) {
      // Callers' row functions skip screened-out pairs, whose columns must then read as zero.
      clear(strips, ncomp * strip_size(b, e), 0.0);
      row(strips, e);
      if (!master) mpi_message(strips, ncomp * strip_size(b, e), kMsgDouble, 0, 's');
    }
    if (!master) continue;
    // The master's own strips are stored first, at w = 0, because the receives that follow
    // overwrite the same buffer.
    for (int w = 0; w < Nproc && e0 + w < n; ++w) {
      const int ew = e0 + w;
      if (w != 0) mpi_message(strips, ncomp * strip_size(b, ew), kMsgDouble, w, 'r');
      const int nf = b->atoms[ew]->nf, cols = b->fatom[ew + 1];
      for (int c = 0; c < ncomp; ++c)
        packed::put(out + c * npk, strips + c * strip_size(b, ew), b->fatom[ew], nf, 0, cols, anti, add);
    }
  }
  arena_free(strips);
}

template <class Row>
void densities(const double* dens, const BasisBlock* b, int ndens, bool anti, Row row) {
  const int n = b->natom;
  const int64_t N = b->nbf, npk = packed_size(N);
  double* strips = arena_alloc<double>(std::max<int64_t>(int64_t{ndens} * b->nfmax * N, 1));
  for (int e0 = 0; e0 < n; e0 += Nproc) {
    if (master) {
      // Counting down leaves the master's own strips, w = 0, in the buffer for the row call below.
      for (int w = std::min(Nproc, n - e0) - 1; w >= 0; --w) {
        const int ew = e0 + w;
        const int nf = b->atoms[ew]->nf, cols = b->fatom[ew + 1];
        for (int d = 0; d < ndens; ++d)
          packed::take(dens + d * npk, strips + d * strip_size(b, ew), b->fatom[ew], nf, 0, cols, anti);
        if (w != 0) mpi_message(strips, ndens * strip_size(b, ew), kMsgDouble, w, 's');
      }
    } else if (e0 + Iproc < n) {
      mpi_message(strips, ndens * strip_size(b, e0 + Iproc), kMsgDouble, 0, 'r');
    }
    if (e0 + Iproc < n) row(strips, e0 + Iproc);
  }
  arena_free(strips);
}

}  // namespace qv::sweeps
