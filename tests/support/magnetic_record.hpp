// The magnetic four-index record (six planes per stored block: the field
// derivative x, y, z carried by one shell pair, then by the other) read back
// value by value with the integral block reader, for dense references.
#pragma once
#include <cstdint>

#include "integrals/two_electron/integral_block_record.hpp"
#include "molecule/molecule_basis/basis_block.hpp"

namespace qv_test {

// visit(I, J, K, L, c, a, b) for every stored value and component c: a the
// derivative carried by the pair (I, J), b by (K, L); values as stored
// (halved for coincident shells). The reader names the quartet from its
// other end: its ket's lower shell runs fastest and is I. Returns the
// number of blocks.
template <typename Visit>
int64_t visit_magnetic_record(const char* name, const qv::BasisBlock* basis, Visit&& visit) {
  namespace br = qv::block_record;
  const int32_t* f = basis->fshell;
  br::BlockReader r = br::block_reader_open(name, basis, 6);
  br::BlockEntry e;
  const double* v = nullptr;
  int64_t blocks = 0;
  while (br::block_reader_next(r, e, &v)) {
    ++blocks;
    const int i = e.l, j = e.k, k = e.j, l = e.i;
    const int ni = f[i + 1] - f[i], nj = f[j + 1] - f[j], nk = f[k + 1] - f[k], nl = f[l + 1] - f[l];
    const int64_t size = int64_t{ni} * nj * nk * nl;
    int64_t x = 0;
    for (int s = 0; s < nl; ++s)
      for (int r3 = 0; r3 < nk; ++r3)
        for (int q = 0; q < nj; ++q)
          for (int p = 0; p < ni; ++p, ++x)
            for (int c = 0; c < 3; ++c)
              visit(f[i] + p, f[j] + q, f[k] + r3, f[l] + s, c, v[c * size + x], v[(c + 3) * size + x]);
  }
  br::block_reader_close(r);
  return blocks;
}

}  // namespace qv_test
