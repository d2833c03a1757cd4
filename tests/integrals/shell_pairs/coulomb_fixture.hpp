// Fixture of the Coulomb kernel tests: an arena, normalised atomic blocks
// from staged shells, class lists of every form, and the reference shells of
// coulomb_reference.hpp taken from a block.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/arena.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "support/atomic_support.hpp"
#include "coulomb_reference.hpp"

namespace qv {

// Class-list forms: plain, first derivatives, second derivatives.
enum class Form { kPlain, kX, kXY };

struct ClassList {
  PrimitivePair* list = nullptr;
  int32_t n = 0;
};

class CoulombTest : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 28, 0); }

  static AtomicBasisBlock* block(const std::vector<StagedShell>& shells, bool raw = false) {
    AtomicBasisBlock* b = atbset(shells.data(), static_cast<int>(shells.size()), 0);
    if (!raw) atbnorm(b, 0);
    return b;
  }

  // Class list (A, la) x (B, lb), nothing screened.
  static ClassList pairs(const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
                         int la, int lb, Form form = Form::kPlain) {
    static const int extra[] = {0, 1, 2}, comps[] = {1, 7, 28};
    const int f = static_cast<int>(form);
    ClassList c;
    setdLL(&c.list, &c.n, A, B, RA, RB, 0.0, la, lb, extra[f], comps[f]);
    if (form == Form::kPlain) prodLL(c.list, A, B, RA, RB, c.n, la, lb);
    if (form == Form::kX) prodxLL(c.list, A, B, RA, RB, c.n, la, lb);
    if (form == Form::kXY) prodxyLL(c.list, A, B, RA, RB, c.n, la, lb);
    return c;
  }

  // Contracted shell k of degree l of a block at R.
  static ref::Shell shell(const AtomicBasisBlock* b, const double* R, int l, int k) {
    ref::Shell s{{R[0], R[1], R[2]}, l, {}, {}};
    const int col = b->fsl[l] + k;
    for (int p = 0; p < b->np; ++p) {
      const double c = b->c1[p * b->ns + col];
      if (c == 0.0) continue;
      s.exps.push_back(b->exps[p]);
      s.coefs.push_back(c);
    }
    return s;
  }

  static int nshell(const AtomicBasisBlock* b, int l) { return l <= b->lmax ? b->nsl[l] : 0; }
};

// A random rotation (Euler angles) applied to 3-vectors.
inline void rotate(const double* R, const double* in, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = R[3 * i] * in[0] + R[3 * i + 1] * in[1] + R[3 * i + 2] * in[2];
}
inline std::vector<double> rotation(double a, double b, double c) {
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
               sc = std::sin(c);
  return {ca * cc - sa * cb * sc, -ca * sc - sa * cb * cc, sa * sb, sa * cc + ca * cb * sc, -sa * sc + ca * cb * cc,
          -ca * sb, sb * sc, sb * cc, cb};
}

}  // namespace qv
