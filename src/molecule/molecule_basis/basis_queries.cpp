// Basis queries: exponent ranges, per-l offsets, labels and radial moments,
// and the restriction of a basis to low angular momenta. Running sums are
// formed in 64 bits and refused when they leave the 32-bit tables.
// Tested by tests/molecule/molecule_basis/basis_queries_test.cpp.
#include "molecule/molecule_basis/basis_queries.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Only the upper bound is tested: the callers pass running sums of counts that start at 0.
int32_t narrow(int64_t v, const char* who) {
  if (v > INT32_MAX) stopf("\n %s: %lld entries exceed the 32-bit tables\n", who, static_cast<long long>(v));
  return static_cast<int32_t>(v);
}

// Scans the primitives whose range llow..lhigh encloses l. The found flag lets the first match
// replace the starting 0.0 whatever the comparison says; without it a minimum over positive
// exponents would stay 0.
template <class Better>
double exponent_in_l(const AtomicBasisBlock* b, int l, Better better) {
  double x = 0.0;
  bool found = false;
  for (int p = 0; p < b->np; ++p) {
    if (b->llow[p] > l || b->lhigh[p] < l) continue;
    if (!found || better(b->exps[p], x)) x = b->exps[p];
    found = true;
  }
  return x;
}

}  // namespace

double amin_b(const AtomicBasisBlock* b) {
  return b->np > 0 ? *std::min_element(b->exps, b->exps + b->np) : 0.0;
}

double amax_b(const AtomicBasisBlock* b) {
  return b->np > 0 ? *std::max_element(b->exps, b->exps + b->np) : 0.0;
}

void amin_bn(double* out, const BasisBlock* basis) {
  for (int i = 0; i < basis->natom; ++i) out[i] = amin_b(basis->atoms[i]);
}

double almin_b(const AtomicBasisBlock* b, int l) {
  return exponent_in_l(b, l, [](double x, double y) { return x < y; });
}

double almax_b(const AtomicBasisBlock* b, int l) {
  return exponent_in_l(b, l, [](double x, double y) { return x > y; });
}

// Blocks with nsl {3, 2} and {1} give out = 0, 3, 5, 6 and the result 3. An l without shells still
// takes an entry, which repeats the sum before it.
int bfNl(int32_t* out, const AtomicBasisBlock* const* blocks, int nblocks) {
  int64_t pairs = 0;
  int64_t shells = 0;
  if (out != nullptr) out[0] = 0;
  for (int i = 0; i < nblocks; ++i) {
    const AtomicBasisBlock* b = blocks[i];
    for (int l = 0; l <= b->lmax; ++l) {
      shells += b->nsl[l];
      ++pairs;
      if (out != nullptr) out[pairs] = narrow(shells, "bfNl");
    }
  }
  return narrow(pairs, "bfNl");
}

// Shells s, s, p give out = 0, 1, 2, 5 and the result 3; the last entry is the number of
// functions.
int bas_ml(int32_t* out, const BasisBlock* basis) {
  int64_t shells = 0;
  int64_t f = 0;
  if (out != nullptr) out[0] = 0;
  for (int i = 0; i < basis->natom; ++i) {
    const AtomicBasisBlock* b = basis->atoms[i];
    for (int s = 0; s < b->ns; ++s) {
      f += 2 * int64_t{b->lshell[s]} + 1;
      ++shells;
      if (out != nullptr) out[shells] = narrow(f, "bas_ml");
    }
  }
  return narrow(shells, "bas_ml");
}

void atblmax(AtomicBasisBlock* b, int lnew) {
  if (lnew < 0) stopf("\n atblmax: angular momentum %d is negative\n", lnew);
  if (b->lmax <= lnew) return;
  const int64_t ns = b->ns;
  // Shells are ordered by l, so those to keep form a prefix that ends where l = lnew + 1 starts.
  // The early return above guarantees that this l exists in the block.
  const int64_t kept = b->fsl[lnew + 1];
  b->nf = b->fshell[kept];
  int64_t pairs = 0;
  // The row stride of c1 and sp shrinks from ns to kept. With ns = 5 and kept = 3, row 1 moves
  // from elements 5..7 to 3..5; source and target share element 5, hence memmove.
  for (int64_t p = 0; p < b->np; ++p) {
    // Rows move towards the front (kept <= ns), so ascending order is safe.
    std::memmove(b->c1 + p * kept, b->c1 + p * ns, static_cast<size_t>(kept) * sizeof(double));
    int32_t count = 0;
    int32_t high = 0;
    int32_t common = -1;
    bool mixed = false;
    for (int64_t t = 0; t < kept; ++t) {
      if (b->c1[p * kept + t] == 0.0) continue;
      const int32_t l = b->lshell[t];
      b->sp[p * kept + count++] = static_cast<int32_t>(t);
      high = std::max(high, l);
      if (common < 0) common = l;
      if (common != l) mixed = true;
    }
    b->nsp[p] = count;
    b->lhigh[p] = high;
    // A primitive used by shells of different l gets 0 as its low end, even for a p and d mix. One
    // left without coefficients gets lnew with lhigh 0, an empty range for lnew > 0 that
    // exponent_in_l skips.
    b->llow[p] = count == 0 ? lnew : mixed ? 0 : common;
    pairs += count;
  }
  b->npairs = static_cast<int32_t>(pairs);
  b->ns = static_cast<int32_t>(kept);
  b->lmax = lnew;
}

void baslmax(BasisBlock* basis, int lnew) {
  const int n = basis->natom;
  for (int i = 0; i < n; ++i) pratb(basis->atoms[i], 0, 0.0);
  for (int i = 0; i < n; ++i) atblmax(basis->atoms[i], lnew);
  for (int i = 0; i < n; ++i) pratb(basis->atoms[i], 0, 0.0);

  bas_tables(basis);
}

void bfklnm(int32_t* labels, double* values, const BasisBlock* basis) {
  int64_t k = 0;
  std::vector<double> moments;
  std::vector<double*> per_l;
  for (int i = 0; i < basis->natom; ++i) {
    const AtomicBasisBlock* b = basis->atoms[i];
    if (values != nullptr) {
      // Sized before the pointers below are taken, since assign may reallocate. Each per_l[l]
      // points at the first shell of l, so moments ends up in shell order.
      moments.assign(static_cast<size_t>(b->ns), 0.0);
      per_l.assign(static_cast<size_t>(b->lmax) + 1, nullptr);
      for (int l = 0; l <= b->lmax; ++l) per_l[l] = moments.data() + b->fsl[l];
      atSbr(per_l.data(), b, 0);
    }
    for (int l = 0; l <= b->lmax; ++l)
      for (int r = 0; r < b->nsl[l]; ++r)
        for (int m = 0; m <= 2 * l; ++m, ++k) {
          // One s and one p shell on atom 0 give (0,0,0,0), (0,1,0,0), (0,1,0,1), (0,1,0,2). k
          // runs on across atoms, so labels needs four integers for each function of the whole
          // basis.
          int32_t* lab = labels + 4 * k;
          lab[0] = i, lab[1] = l, lab[2] = r, lab[3] = m;
          if (values != nullptr) values[k] = moments[b->fsl[l] + r];
        }
  }
}

}  // namespace qv
