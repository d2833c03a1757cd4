// The per-fit-atom data and the row passes of the fitted-Coulomb drivers.
#include "integrals/two_electron/fit_support.hpp"

#include "integrals/shell_pairs/fit_transforms.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::two_electron {

FitAtoms fit_atoms(const BasisBlock* fit, const double* coef, int nvec, double* scratch) {
  FitAtoms f;
  f.natom = fit->natom;
  // One allocation holds both pointer tables, far being its second half.
  f.prims = arena_alloc<PrimitivePair*>(2 * int64_t{f.natom} + 1);
  f.far = f.prims + f.natom;
  f.count = arena_alloc<int32_t>(f.natom + 1);
  const int64_t Nf = fit->nbf;
  for (int k = 0; k < f.natom; ++k) {
    const int nf = fit->fatom[k + 1] - fit->fatom[k];
    f.prims[k] = f.far[k] = nullptr;
    f.count[k] = 0;
    if (nf == 0) continue;
    // Packs the atom's slice of every vector densely. With nf 3, Nf 10 and fatom[k] 4, vector 0
    // gives elements 4 to 6 and vector 1 elements 14 to 16, stored at scratch 0 to 2 and 3 to 5.
    if (coef != nullptr)
      for (int v = 0; v < nvec; ++v) copy(scratch + int64_t{v} * nf, coef + v * Nf + fit->fatom[k], nf);
    kDb(&f.prims[k], &f.far[k], &f.count[k], centre(fit, k), atom_block(fit, k), coef != nullptr ? scratch : nullptr,
        nvec);
  }
  return f;
}

void free_fit_atoms(FitAtoms& f) {
  // The lists were taken after the tables: one release frees all.
  arena_free(f.prims);
  f.prims = f.far = nullptr;
}

void fit_vectors_out(const FitAtoms& f, const BasisBlock* fit, double* out, int nvec, double* scratch) {
  const int64_t Nf = fit->nbf;
  for (int k = f.natom - 1; k >= 0; --k) {
    const int nf = fit->fatom[k + 1] - fit->fatom[k];
    // An atom without functions owns no range of out, so skipping it leaves no gap.
    if (nf == 0) continue;
    kVb(f.prims[k], f.far[k], atom_block(fit, k), scratch, nvec);
    for (int v = 0; v < nvec; ++v) copy(out + v * Nf + fit->fatom[k], scratch + int64_t{v} * nf, nf);
  }
}

// Columns past m lie in the other triangle and are read from the mirror element: (1, 2) comes from
// tri(2) + 1 = 4. The atom's diagonal block is therefore a full square.
void take_rows(double* rows, const double* D, int64_t pack, int n, const int32_t* off, int i) {
  const int64_t cols = off[i + 1], nf = off[i + 1] - off[i];
  for (int s = 0; s < n; ++s)
    for (int64_t m = off[i]; m < off[i + 1]; ++m)
      for (int64_t c = 0; c < cols; ++c)
        rows[(s * nf + m - off[i]) * cols + c] = D[s * pack + (m >= c ? tri(m) + c : tri(c) + m)];
}

int deal_rows(double* rows, const double* D, int64_t pack, int n, const BasisBlock* B, int first) {
  const int32_t* off = B->fatom;
  if (master) {
    // rows is reused for every send, so the master's own atom must come last to remain in it. With
    // 5 atoms, 3 processes and first 3, process 2 gets nothing and returns -1.
    for (int u = Nproc - 1; u >= 0; --u) {
      const int a = first + u;
      if (a >= B->natom) continue;
      take_rows(rows, D, pack, n, off, a);
      if (u != 0) mpi_message(rows, int64_t{n} * (off[a + 1] - off[a]) * off[a + 1], kMsgDouble, u, 's');
    }
  }
  const int i = first + Iproc;
  if (i >= B->natom) return -1;
  if (!master) mpi_message(rows, int64_t{n} * (off[i + 1] - off[i]) * off[i + 1], kMsgDouble, 0, 'r');
  return i;
}

// Needs j <= i, since rows ends at column off[i+1]-1.
void pair_block(double* out, const double* rows, int n, const int32_t* off, int i, int j, double factor) {
  const int64_t cols = off[i + 1], ni = off[i + 1] - off[i], nj = off[j + 1] - off[j];
  for (int s = 0; s < n; ++s)
    for (int64_t r = 0; r < ni; ++r)
      for (int64_t q = 0; q < nj; ++q)
        out[(s * ni + r) * nj + q] = factor * rows[(s * ni + r) * cols + off[j] + q];
}

}  // namespace qv::two_electron
