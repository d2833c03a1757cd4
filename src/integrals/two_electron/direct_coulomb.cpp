// Direct Coulomb matrices through Hermite pair densities. Outer atoms are
// dealt out cyclically; for outer atom i every pair of an outer pair (j, i)
// and an inner pair (l, k) with k < i, or k = i and l <= j, meets once. The
// off-diagonal density blocks are doubled because the transposed block is
// never visited; when an atom pair meets itself only one copy receives.
//
// Tests: tests/integrals/two_electron/direct_coulomb_test.cpp and
// tests/integrals/two_electron/two_electron_mpi_test.cpp.
#include "integrals/two_electron/direct_coulomb.hpp"

#include <algorithm>
#include <vector>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/pair_density_coulomb.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::tri;

// The state of one call: the basis, the densities and results this process
// works on, and the work regions.
struct Frame {
  const BasisBlock* b;
  int n;
  double thr;
  double density_thr;  // of the record pairs: thr, or JbbsNN's own
  double* J;       // this process's J (the caller's on the master)
  double* D;       // densities (the caller's on the master)
  double* dens;    // n M^2: density blocks of the pair being built
  double* pot;     // max(n, 12) M^2: potential blocks of the pair being added
  double* block;   // M^2: a block of J
  int64_t pack;    // N(N+1)/2
};

int nf(const BasisBlock* b, int a) { return b->fatom[a + 1] - b->fatom[a]; }

// The pair block (l, k) of packed matrix s: l's functions fastest.
void take_block(const Frame& f, double* M, int l, int k, double* out) {
  const BasisBlock* b = f.b;
  submat(M, out, b->nbf, b->nbf, kStorePacked, b->fatom[l], b->fatom[k], nf(b, l), nf(b, k), 1);
}

// What a pair list carries: the plain densities and potentials of the n
// matrices; the one density with its six derivatives by the centres and one
// potential (gradient) or seven (derivative matrices).
enum class Form { kPlain, kGradient, kMatrices, kHessian };

// List of atom pair (l, k) with its pair densities (none for an empty list).
PrimitivePair* build_pair(const Frame& f, int l, int k, int32_t* count, Form form = Form::kPlain) {
  const BasisBlock* b = f.b;
  PrimitivePair* list = nullptr;
  const bool gradient = form != Form::kPlain, hessian = form == Form::kHessian;
  const int extra = hessian ? 2 : gradient ? 1 : 0, first = hessian ? 28 : gradient ? 7 : f.n;
  const int second = form == Form::kPlain ? f.n : form == Form::kGradient ? 1 : 7;
  ijbbset(&list, count, centre(b, l), centre(b, k), atom_block(b, l), atom_block(b, k), f.thr, extra, first, second,
          l - k);
  if (*count == 0) return list;
  const int64_t K = int64_t{nf(b, l)} * nf(b, k);
  for (int s = 0; s < f.n; ++s) take_block(f, f.D + s * f.pack, l, k, f.dens + s * K);
  if (l != k) scale(f.dens, f.n * K, 2.0);
  if (hessian)
    ijDbbxy(list, centre(b, l), centre(b, k), atom_block(b, l), atom_block(b, k), f.dens, *count, 1, 1);
  else if (gradient)
    ijDbbx(list, nullptr, centre(b, l), centre(b, k), atom_block(b, l), atom_block(b, k), f.dens, *count, 1, 1);
  else
    ijDbb(list, nullptr, centre(b, l), centre(b, k), atom_block(b, l), atom_block(b, k), f.dens, *count, f.n);
  return list;
}

// Adds the potentials of the list of (l, k) into J.
void add_potential(const Frame& f, const PrimitivePair* list, int32_t count, int l, int k) {
  if (count == 0) return;
  const BasisBlock* b = f.b;
  const int64_t K = int64_t{nf(b, l)} * nf(b, k);
  ijVbb(list, nullptr, centre(b, l), centre(b, k), atom_block(b, l), atom_block(b, k), f.pot, count, f.n);
  for (int s = 0; s < f.n; ++s) {
    double* Js = f.J + s * f.pack;
    take_block(f, Js, l, k, f.block);
    add(f.block, f.pot + s * K, K, 1.0);
    submat(Js, f.block, b->nbf, b->nbf, kStorePacked, b->fatom[l], b->fatom[k], nf(b, l), nf(b, k), 0);
  }
}

// Common frame: work regions, the densities on every process, work on the
// outer atoms of this process, the output (out_size doubles; J, or the
// gradient) summed onto the master.
template <class Outer>
double run(const char* name, double* J, int64_t out_size, const double* D, const BasisBlock* b, int n, double thr,
           Outer outer, double density_thr = -1.0) {
  timer(name, '-');
  const double record_thr = density_thr >= 0.0 ? density_thr : thr;
  Frame f{b, n, thr, record_thr, J, const_cast<double*>(D), nullptr, nullptr, nullptr, tri(b->nbf)};
  const int64_t M2 = int64_t{b->nfmax} * b->nfmax, size = n * f.pack;
  // Density blocks, potential blocks (n, or the twelve derivative blocks),
  // one block of the output.
  const int64_t npot = std::max<int64_t>(n, 12);
  double* work = arena_alloc<double>((n + npot + 1) * M2);
  f.dens = work;
  f.pot = work + n * M2;
  f.block = work + (n + npot) * M2;
  double* copies = nullptr;
  if (!master) {
    copies = arena_alloc<double>(size + out_size);
    f.D = copies;
    f.J = copies + size;
    clear(f.J, out_size, 0.0);
  }
  if (size > 0) mpi_message(f.D, size, kMsgDouble, 0, 'b');
  for (int i = Iproc; i < b->natom; i += Nproc) outer(f, i);
  if (out_size > 0) mpi_message(f.J, out_size, kMsgDouble, 0, '+');
  if (copies != nullptr) arena_free(copies);
  arena_free(work);
  return timer(name, '+');
}

// The batched walk of outer atom i: outer pairs (j, i) gathered until their
// primitive pairs exceed 255 or j = i; for each batch every non-empty inner
// pair (l, k) meets the members (m, i) with k < i or l <= m through
// meet(inner, count, member, count, l, k, m), then done(list, count, l, k)
// for the inner pair and, after all inner pairs, for each member.
template <class Meet, class Done>
void batches(const Frame& f, int i, Form form, Meet meet, Done done) {
  std::vector<PrimitivePair*> batch(i + 1);
  std::vector<int32_t> nbatch(i + 1);
  int64_t t = 0;
  int nb = 0;
  for (int j = 0; j <= i; ++j) {
    batch[nb] = build_pair(f, j, i, &nbatch[nb], form);
    t += nbatch[nb];
    ++nb;
    if (t <= 255 && j != i) continue;
    const int first = j - nb + 1;  // batch member q is the pair (first + q, i)
    for (int k = 0; k <= i; ++k)
      for (int l = 0; l <= (k < i ? k : j); ++l) {
        int32_t cin = 0;
        PrimitivePair* in = build_pair(f, l, k, &cin, form);
        if (cin == 0) continue;
        for (int q = 0; q < nb; ++q) {
          const int m = first + q;
          if (k < i || l <= m) meet(in, cin, batch[q], nbatch[q], l, k, m);
        }
        done(in, cin, l, k);
        arena_free(in);
      }
    for (int q = 0; q < nb; ++q) done(batch[q], nbatch[q], first + q, i);
    for (int q = nb - 1; q >= 0; --q)
      if (nbatch[q] > 0) arena_free(batch[q]);
    t = 0;
    nb = 0;
  }
}

}  // namespace

double FJbbNN(double* J, const double* D, const BasisBlock* basis, int n, double thr) {
  return run("Coulomb Matrix", J, n * tri(basis->nbf), D, basis, n, thr, [](const Frame& f, int i) {
    std::vector<PrimitivePair*> outer(i + 1), inner(i + 1);
    std::vector<int32_t> nout(i + 1), nin(i + 1);
    for (int j = 0; j <= i; ++j) outer[j] = build_pair(f, j, i, &nout[j]);
    for (int k = 0; k <= i; ++k) {
      for (int l = 0; l <= k; ++l) inner[l] = build_pair(f, l, k, &nin[l]);
      for (int m = 0; m <= i; ++m)
        for (int l = 0; l <= (k == i ? m : k); ++l)
          VijDkl(inner[l], outer[m], nin[l], nout[m], f.n, k == i && l == m ? 1 : 0, f.thr);
      for (int l = k; l >= 0; --l) {
        if (nin[l] == 0) continue;
        add_potential(f, inner[l], nin[l], l, k);
        arena_free(inner[l]);
      }
    }
    for (int j = i; j >= 0; --j) {
      if (nout[j] == 0) continue;
      add_potential(f, outer[j], nout[j], j, i);
      arena_free(outer[j]);
    }
  });
}

double JbbNN(double* J, const double* D, const BasisBlock* basis, int n, double thr) {
  return JbbsNN(J, D, basis, n, thr, thr);
}

double JbbsNN(double* J, const double* D, const BasisBlock* basis, int n, double thr, double density_thr) {
  return run("Coulomb-type Integrals", J, n * tri(basis->nbf), D, basis, n, thr, [](const Frame& f, int i) {
    batches(f, i, Form::kPlain, [&](PrimitivePair* in, int32_t cin, PrimitivePair* member, int32_t cm, int l, int k, int m) {
      VaaijDkl(in, member, cin, cm, f.n, k == i && l == m ? 0 : 1, f.density_thr);
    }, [&](PrimitivePair* list, int32_t count, int l, int k) { add_potential(f, list, count, l, k); });
  }, density_thr);
}

double JbbxDNN(double* G, const double* D, const BasisBlock* basis, double thr) {
  return run("Coulomb-type Gradient", G, 3 * int64_t{basis->natom}, D, basis, 1, thr, [](const Frame& f, int i) {
    QuartetGradient r;
    batches(f, i, Form::kGradient, [&](PrimitivePair* in, int32_t cin, PrimitivePair* member, int32_t cm, int l, int k, int m) {
      VaaxDijDkl(&r, in, member, cin, cm, k == i && l == m ? 0 : 1, f.thr);
      add(f.J + 3 * l, r.v, 3, 1.0);
      add(f.J + 3 * k, r.v + 3, 3, 1.0);
      add(f.J + 3 * m, r.v + 6, 3, 1.0);
      add(f.J + 3 * i, r.v + 9, 3, 1.0);
    }, [](PrimitivePair*, int32_t, int, int) {});
  });
}

double JbbxNN(double* F, const double* D, const BasisBlock* basis, double thr) {
  const int64_t pack = tri(basis->nbf), out = 3 * int64_t{basis->natom} * pack;
  return run("Coulomb-type 1st Derivatives", F, out, D, basis, 1, thr, [pack](const Frame& f, int i) {
    const BasisBlock* b = f.b;
    // The twelve derivative blocks of pair (l, k) into F at the coordinates
    // of l, k, then of the partner pair's atoms p, q.
    auto put = [&](const PrimitivePair* list, int32_t count, int l, int k, int p, int q) {
      const int64_t K = int64_t{nf(b, l)} * nf(b, k);
      ijVbbx(list, centre(b, l), centre(b, k), atom_block(b, l), atom_block(b, k), f.pot, count, 1, 6);
      const int atom[4] = {l, k, p, q};
      for (int t = 0; t < 12; ++t) {
        double* Fc = f.J + (3 * int64_t{atom[t / 3]} + t % 3) * pack;
        take_block(f, Fc, l, k, f.block);
        add(f.block, f.pot + t * K, K, 1.0);
        submat(Fc, f.block, b->nbf, b->nbf, kStorePacked, b->fatom[l], b->fatom[k], nf(b, l), nf(b, k), 0);
      }
    };
    for (int j = 0; j <= i; ++j) {
      int32_t cout = 0;
      PrimitivePair* outer = build_pair(f, j, i, &cout, Form::kMatrices);
      if (cout == 0) continue;
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k < i ? k : j); ++l) {
          int32_t cin = 0;
          PrimitivePair* in = build_pair(f, l, k, &cin, Form::kMatrices);
          if (cin == 0) continue;
          VaaxijDkl(in, outer, cin, cout, f.thr);
          put(in, cin, l, k, j, i);
          if (l != j || k != i) put(outer, cout, j, i, l, k);
          arena_free(in);
        }
      arena_free(outer);
    }
  });
}

double JbbxyDNN(double* H, const double* D, const BasisBlock* basis, double thr) {
  const int64_t n3 = 3 * int64_t{basis->natom};
  return run("Coulomb-type 2nd Derivatives", H, tri(n3), D, basis, 1, thr, [](const Frame& f, int i) {
    QuartetHessian r;
    batches(f, i, Form::kHessian, [&](PrimitivePair* in, int32_t cin, PrimitivePair* member, int32_t cm, int l, int k, int m) {
      VaaxyDijDkl(&r, in, member, cin, cm, f.thr);
      if (k == i && l == m) scale(r.v, 78, 0.5);
      addHquartet(f.J, r.v, l, k, m, i);
    }, [](PrimitivePair*, int32_t, int, int) {});
  });
}

void addHii(double* H, const double* h6, int a) {
  const int64_t r = 3 * int64_t{a};
  H[tri(r) + r] += h6[0];
  H[tri(r + 1) + r] += h6[1];
  H[tri(r + 1) + r + 1] += h6[2];
  H[tri(r + 2) + r] += h6[3];
  H[tri(r + 2) + r + 1] += h6[4];
  H[tri(r + 2) + r + 2] += h6[5];
}

void addHij(double* H, const double* h9, int a, int b) {
  const int64_t A = 3 * int64_t{a}, B = 3 * int64_t{b};
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) {
      const double x = h9[3 * q + p];
      if (a > b) {
        H[tri(A + p) + B + q] += x;
      } else if (a < b) {
        H[tri(B + q) + A + p] += x;
      } else if (p > q) {
        H[tri(A + p) + A + q] += x + h9[3 * p + q];
      } else if (p == q) {
        H[tri(A + p) + A + p] += 2.0 * x;
      }
    }
}

}  // namespace qv
