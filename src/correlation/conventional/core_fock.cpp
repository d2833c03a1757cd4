// The core Fock matrix and the active one-electron integrals (core_fock.hpp).
// The products go through the collective multiply; the master holds the
// operands and the records.
#include "correlation/conventional/core_fock.hpp"

#include <algorithm>
#include <cstdint>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

// Runs in four dependent stages: density from the core orbitals, two-electron Fock build from the
// Dc record, core energy with H added, then projection on the nr orbitals. The two multiply stages
// and FJKrI stand outside the master blocks because every process has to enter them; elsewhere the
// operand pointers stay null.
void mcHooI(const char* Hr, const char* Fc, const char* Dc, const char* C, const char* H, const char* ints, double* E0,
            int N, int Nc, int nr) {
  const int64_t n = N, P = packed_size(n), r = nr;
  double *Cc = nullptr, *D = nullptr, *h = nullptr, *G = nullptr, *Cr = nullptr, *FC = nullptr, *Hp = nullptr;
  double* work = nullptr;
  if (master) {
    work = arena_alloc<double>(std::max<int64_t>(n * Nc + 3 * P + 2 * n * r + packed_size(r), 1));
    Cc = work;
    D = Cc + n * Nc;
    h = D + P;
    G = h + P;
    Cr = G + P;
    FC = Cr + n * r;
    Hp = FC + n * r;
    if (Nc > 0) disk_read(C, 0, Cc, 8 * n * Nc);
    std::fill(D, D + P, 0.0);
  }
  multiply(Cc, Cc, D, N, Nc, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master) disk_write(Dc, 0, D, 8 * P);
  // Works by record name, so Dc has to be on disk before this call. Fc then holds the two-electron
  // part alone.
  FJKrI(nullptr, Fc, Dc, ints, N);
  if (master) {
    disk_read(H, 0, h, 8 * P);
    disk_read(Fc, 0, G, 8 * P);
    *E0 += 2.0 * trace(h, D, N, kStorePacked, kStorePacked) + trace(G, D, N, kStorePacked, kStorePacked);
    // H joins only after the energy: with H already in G, the traces above would count tr(H Dc)
    // three times instead of twice.
    for (int64_t e = 0; e < P; ++e) G[e] += h[e];
    disk_write(Fc, 0, G, 8 * P);
    if (r > 0) disk_read(C, 8 * n * Nc, Cr, 8 * n * r);
  }
  // Half transformation first, FC = Fc C_r (N x nr); the next product closes it with C_r^T and
  // keeps the packed triangle.
  multiply(G, Cr, FC, N, N, nr, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Cr, FC, Hp, nr, N, nr, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) {
    disk_write(Hr, 0, Hp, 8 * packed_size(r));
    arena_free(work);
  }
}

}  // namespace qv
