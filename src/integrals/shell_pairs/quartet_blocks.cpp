// Contraction of primitive quartets into the contracted blocks of a shell
// quartet, for all contracted shells of the four l at once.
//
// VLLLL keeps the outer list's records apart and sums the inner list inside
// the Hermite scheme: for each outer record, every inner record's functions
// go through the quartet's cube into rows of the outer record's Hermite
// length, summed with the inner coefficient products into one accumulator
// per inner contracted pair; the dot products with the outer record's
// functions then run once per outer record and inner contracted pair, and
// the outer coefficients follow. With the plain operator the rows of many
// inner records are kept and summed into the accumulators in one pass per
// accumulator (only the non-zero coefficient products), in the order they
// would be added one record at a time: one branch-free vector loop instead
// of one short row update per record and coefficient. The loop order with the fewer operations is
// taken. VxLLLL sums the same way on both sides at once, one cube per
// primitive quartet: the ket's value rows over the ket records before the
// dots with each bra record's derivative sets, and the bra's value rows over
// the bra records (kept per ket record) before the dots with the ket
// records' derivative sets; where those accumulators grow too large or the
// sums cost more, it falls back to the per-quartet form below. The other
// forward forms call their primitive kernel per quartet:
//   T(a, b) = sum over bra records of cA cB X   (per ket record, T cleared),
//   out(a, b, c, d) += cC cD T(a, b)            (once per ket record).
// The back-contraction of VxyLLLLD mirrors it: the density is projected
// onto the ket record (cC cD) once per ket record and onto the bra record
// (cA cB) per bra record, then handed to the primitive Hessian kernel
// (VxLLLLD has its own scheme, class_density_gradient.cpp).
// Coefficient products that are exactly zero are skipped, so a primitive
// absent from a shell never touches its block.
//
// The Schwarz estimates of add_QLL: |(ab|cd)| <= sqrt((ab|ab)(cd|cd)) for
// each primitive quartet, and the contracted estimate adds |cA cB| times the
// primitive bound over the records.
//
// Tests: tests/integrals/shell_pairs/quartet_blocks_test.cpp (among them
// every s, p, d class against its primitive quartets contracted one at a
// time); bench/exchange_classes_bench.cpp times the alkane classes.
#include "integrals/shell_pairs/quartet_blocks.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"

#include "integrals/shell_pairs/coulomb_quartet.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Doubles of the per-ket-record accumulators of VxLLLL's summed path (8 MB).
constexpr int64_t kSummedLimit = int64_t{1} << 20;
int64_t summed_limit = kSummedLimit;

// Doubles of the rows VLLLL folds at once (256 kB).
constexpr int64_t kFoldedRows = int64_t{1} << 15;

// a += x b element by element, numlib's add inlined: the class kernel's
// rows are short (four to a few hundred terms) and met once per primitive
// quartet and contracted pair, where the call cost as much as the sums.
inline void add_row(double* a, const double* b, int64_t n, double x) {
  for (int64_t k = 0; k < n; ++k) a[k] += x * b[k];
}

struct Shells {
  int nA, nB, nC, nD;
  int nbra, nket;
};

Shells shells(const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const AtomicBasisBlock* basC,
              const AtomicBasisBlock* basD, int la, int lb, int lc, int ld) {
  assert(la >= 0 && la <= kPairMaxL && lb >= 0 && lb <= kPairMaxL);
  assert(lc >= 0 && lc <= kPairMaxL && ld >= 0 && ld <= kPairMaxL);
  return {shell_count(basA, la), shell_count(basB, lb), shell_count(basC, lc), shell_count(basD, ld),
          (2 * la + 1) * (2 * lb + 1), (2 * lc + 1) * (2 * ld + 1)};
}

// The forward contraction; kernel(X, bra, ket) returns 1 when screened.
template <class Kernel>
void forward(double* out, int64_t q, const PrimitivePair* bra, const PrimitivePair* ket,
             const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const AtomicBasisBlock* basC,
             const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld,
             const Shells& n, Kernel kernel) {
  const int64_t nab = int64_t{n.nA} * n.nB;
  clear(out, nab * n.nC * n.nD * q, 0.0);
  if (nbrarec <= 0 || nketrec <= 0) return;
  double* T = arena_alloc<double>(nab * q + q);
  double* X = T + nab * q;
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    clear(T, nab * q, 0.0);
    bool filled = false;
    for (int i = 0; i < nbrarec; ++i) {
      const PrimitivePair& bp = bra[i];
      if (kernel(X, &bp, &kp) != 0 || nab == 0) continue;
      const double* cA = coef_row(basA, bp.prim_a, la);
      const double* cB = coef_row(basB, bp.prim_b, lb);
      for (int b = 0; b < n.nB; ++b)
        for (int a = 0; a < n.nA; ++a) {
          const double f = cA[a] * cB[b];
          if (f == 0.0) continue;
          add(T + (b * n.nA + a) * q, X, q, f);
          filled = true;
        }
    }
    if (!filled || n.nC == 0 || n.nD == 0) continue;
    const double* cC = coef_row(basC, kp.prim_a, lc);
    const double* cD = coef_row(basD, kp.prim_b, ld);
    for (int d = 0; d < n.nD; ++d)
      for (int c = 0; c < n.nC; ++c) {
        const double g = cC[c] * cD[d];
        if (g != 0.0) add(out + (int64_t{d} * n.nC + c) * nab * q, T, nab * q, g);
      }
  }
  arena_free(T);
}

// The back-contraction; kernel(X, bra, ket) accumulates.
template <class Kernel>
void backward(const double* density, const PrimitivePair* bra, const PrimitivePair* ket,
              const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const AtomicBasisBlock* basC,
              const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld,
              const Shells& n, Kernel kernel) {
  if (nbrarec <= 0 || nketrec <= 0) return;
  const int64_t q = int64_t{n.nbra} * n.nket;
  const int64_t nab = int64_t{n.nA} * n.nB;
  double* T = arena_alloc<double>(nab * q + q);
  double* X = T + nab * q;
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    clear(T, nab * q, 0.0);
    if (n.nC > 0 && n.nD > 0) {
      const double* cC = coef_row(basC, kp.prim_a, lc);
      const double* cD = coef_row(basD, kp.prim_b, ld);
      for (int d = 0; d < n.nD; ++d)
        for (int c = 0; c < n.nC; ++c) {
          const double g = cC[c] * cD[d];
          if (g != 0.0) add(T, density + (int64_t{d} * n.nC + c) * nab * q, nab * q, g);
        }
    }
    for (int i = 0; i < nbrarec; ++i) {
      const PrimitivePair& bp = bra[i];
      clear(X, q, 0.0);
      if (nab > 0) {
        const double* cA = coef_row(basA, bp.prim_a, la);
        const double* cB = coef_row(basB, bp.prim_b, lb);
        for (int b = 0; b < n.nB; ++b)
          for (int a = 0; a < n.nA; ++a) {
            const double f = cA[a] * cB[b];
            if (f != 0.0) add(X, T + (b * n.nA + a) * q, q, f);
          }
      }
      kernel(X, &bp, &kp);
    }
  }
  arena_free(T);
}

// VxLLLL summing primitive records before the derivative dots. One cube per
// primitive quartet serves both sides: the ket value rows (bra length) are
// summed over the ket records with the ket coefficients, one accumulator per
// ket contracted pair, and dotted with each bra record's six derivative sets
// once per bra record; the bra value rows (ket length) are summed over the
// bra records with the bra coefficients, one accumulator per ket record and
// bra contracted pair, and dotted with the ket records' derivative sets at
// the end. False, nothing written, when those accumulators would pass the
// limit or the sums would cost more than the per-quartet kernel.
bool summed_derivatives(double* out, const CoulombAttenuation* att, const PrimitivePair* bra,
                        const PrimitivePair* ket, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB,
                        Threshold threshold, const AtomicBasisBlock* basC, const AtomicBasisBlock* basD,
                        int nbrarec, int nketrec, int la, int lb, int lc, int ld, const Shells& n) {
  const int64_t nab = int64_t{n.nA} * n.nB, ncd = int64_t{n.nC} * n.nD;
  const int64_t nn = int64_t{n.nbra} * n.nket, q = 12 * nn;
  const int Lb = bra[0].L, Lk = ket[0].L, m = Lb + Lk - 1;
  assert(Lb >= 1 && Lk >= 1 && Lb <= kPairMaxDegree && Lk <= kPairMaxDegree && m <= kBoysMaxOrder);
  const int Hb = h3(Lb), Hk = h3(Lk);
  const int64_t ldb = hermite_ld(Lb), ldk = hermite_ld(Lk);
  const int64_t bblock = int64_t{n.nket} * ldb, kblock = int64_t{n.nbra} * ldk;
  const int64_t kept = int64_t{nketrec} * nab * kblock;
  if (kept > summed_limit) return false;
  const double quartets = double(nbrarec) * nketrec;
  const double per_quartet = quartets * 6.0 * double(nn) * double(ldb + ldk);
  const double summed = quartets * double(ncd * bblock + nab * kblock) +
                        6.0 * double(nn) * (double(nbrarec) * ncd * ldb + double(nketrec) * nab * ldk);
  if (summed > per_quartet) return false;
  const int64_t side = std::max(side_work(Lk - 1, Lb), side_work(Lb - 1, Lk));
  CoulombScratch w(ncd * bblock + bblock + kblock + int64_t{n.nbra} * ldb + int64_t{n.nket} * ldk + 6 * nn + ncd +
                       side,
                   m);
  double* accb = w.work;            // per ket contracted pair: nket rows of ldb
  double* rows = accb + ncd * bblock;
  double* krows = rows + bblock;    // bra value rows, nbra of ldk
  double* pad = krows + kblock;     // one derivative set of a bra record, padded
  double* padk = pad + int64_t{n.nbra} * ldb;
  double* X = padk + int64_t{n.nket} * ldk;  // six derivative blocks
  double* used = X + 6 * nn;
  double* work = used + ncd;
  double* acck = arena_alloc<double>(kept + int64_t{nketrec} * nab);  // per ket record and bra pair
  double* usedk = acck + kept;
  clear(acck, kept + int64_t{nketrec} * nab, 0.0);
  for (int i = 0; i < nbrarec; ++i) {
    const PrimitivePair& bp = bra[i];
    const double* cA = coef_row(basA, bp.prim_a, la);
    const double* cB = coef_row(basB, bp.prim_b, lb);
    clear(accb, ncd * bblock, 0.0);
    clear(used, ncd, 0.0);
    bool any = false;
    for (int k = 0; k < nketrec; ++k) {
      const PrimitivePair& kp = ket[k];
      if (!quartet_cube(w, bp, kp, m, att, threshold)) continue;
      side_values(rows, w.cube, kp.density, 7 * Hk, n.nket, Lk - 1, Lb, Parity::kSource, work);
      const double* cC = coef_row(basC, kp.prim_a, lc);
      const double* cD = coef_row(basD, kp.prim_b, ld);
      for (int d = 0; d < n.nD; ++d)
        for (int c = 0; c < n.nC; ++c) {
          const double g = cC[c] * cD[d];
          if (g == 0.0) continue;
          add(accb + (int64_t{d} * n.nC + c) * bblock, rows, bblock, g);
          used[d * n.nC + c] = 1.0;
          any = true;
        }
      side_values(krows, w.cube, bp.density, 7 * Hb, n.nbra, Lb - 1, Lk, Parity::kDestination, work);
      for (int b = 0; b < n.nB; ++b)
        for (int a = 0; a < n.nA; ++a) {
          const double f = cA[a] * cB[b];
          if (f == 0.0) continue;
          const int64_t r = int64_t{k} * nab + int64_t{b} * n.nA + a;
          add(acck + r * kblock, krows, kblock, f);
          usedk[r] = 1.0;
        }
    }
    if (!any) continue;
    for (int64_t cd = 0; cd < ncd; ++cd) {
      if (used[cd] == 0.0) continue;
      for (int c = 0; c < 6; ++c) {
        pad_rows(pad, bp.density + (c + 1) * Hb, 7 * Hb, n.nbra, Lb);
        dot_rows(X + c * nn, n.nbra, 1, accb + cd * bblock, n.nket, pad, n.nbra, static_cast<int>(ldb));
      }
      for (int b = 0; b < n.nB; ++b)
        for (int a = 0; a < n.nA; ++a) {
          const double f = cA[a] * cB[b];
          if (f != 0.0) add(out + (cd * nab + int64_t{b} * n.nA + a) * q, X, 6 * nn, f);
        }
    }
  }
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    const double* cC = coef_row(basC, kp.prim_a, lc);
    const double* cD = coef_row(basD, kp.prim_b, ld);
    for (int64_t ab = 0; ab < nab; ++ab) {
      const int64_t r = int64_t{k} * nab + ab;
      if (usedk[r] == 0.0) continue;
      for (int c = 0; c < 6; ++c) {
        pad_rows(padk, kp.density + (c + 1) * Hk, 7 * Hk, n.nket, Lk);
        dot_rows(X + c * nn, 1, n.nbra, acck + r * kblock, n.nbra, padk, n.nket, static_cast<int>(ldk));
      }
      for (int d = 0; d < n.nD; ++d)
        for (int c = 0; c < n.nC; ++c) {
          const double g = cC[c] * cD[d];
          if (g != 0.0) add(out + ((int64_t{d} * n.nC + c) * nab + ab) * q + 6 * nn, X, 6 * nn, g);
        }
    }
  }
  arena_free(acck);
  return true;
}

}  // namespace

void VLLLL(double* out, const CoulombAttenuation* att, const PrimitivePair* bra, const PrimitivePair* ket,
           const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
           const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
           int lc, int ld) {
  const Shells n = shells(basA, basB, basC, basD, la, lb, lc, ld);
  const int64_t q = int64_t{n.nbra} * n.nket, nab = int64_t{n.nA} * n.nB, ncd = int64_t{n.nC} * n.nD;
  clear(out, nab * ncd * q, 0.0);
  if (nbrarec <= 0 || nketrec <= 0 || nab == 0 || ncd == 0) return;
  // Every record of a class list has the degree of the class.
  const int Lb = bra[0].L, Lk = ket[0].L, m = Lb + Lk;
  assert(Lb <= kPairMaxDegree && Lk <= kPairMaxDegree && m <= kBoysMaxOrder);
  const int64_t Hb = h3(Lb), Hk = h3(Lk), ldb = hermite_ld(Lb), ldk = hermite_ld(Lk);
  // Operation counts of the two orders: per quartet the gather and the
  // inner side's rows with their coefficient sums, per outer record the
  // dot products and the outer coefficient sums.
  const double quartets = double(nbrarec) * nketrec;
  const double bra_outer = quartets * double(Hk * ldb + n.nket * (Hk + ncd) * ldb) +
                           double(nbrarec) * ncd * double(q * ldb + nab * q);
  const double ket_outer = quartets * double(Hb * ldk + n.nbra * (Hb + nab) * ldk) +
                           double(nketrec) * nab * double(q * ldk + ncd * q);
  const bool outer_is_bra = bra_outer <= ket_outer;
  const PrimitivePair* outer = outer_is_bra ? bra : ket;
  const PrimitivePair* inner = outer_is_bra ? ket : bra;
  const int nout = outer_is_bra ? nbrarec : nketrec, nin = outer_is_bra ? nketrec : nbrarec;
  const int Lo = outer_is_bra ? Lb : Lk, Li = outer_is_bra ? Lk : Lb;
  const int fo = outer_is_bra ? n.nbra : n.nket, fi = outer_is_bra ? n.nket : n.nbra;
  const int64_t ldo = outer_is_bra ? ldb : ldk, ncin = outer_is_bra ? ncd : nab;
  const Parity parity = outer_is_bra ? Parity::kSource : Parity::kDestination;
  const int64_t block = int64_t{fi} * ldo;
  // With the plain operator the Boys sequences of one outer record's kept
  // quartets are made together first (Fint_lanes: Fint's bits), then their
  // cubes; nin entries of the kept inner records, their R and m + 1 values.
  const bool lanes = att == nullptr;
  const int64_t nb = lanes ? int64_t{nin} : 0;
  CoulombScratch w(ncin * block + block + fo * ldo + ncin * q + ncin + side_work(Li, Lo) + nb * (m + 7), m);
  double* acc = w.work;            // per inner coefficient pair: fi rows of ldo
  double* rows = acc + ncin * block;
  double* pad = rows + block;      // the outer record's sets, padded
  double* X = pad + fo * ldo;      // contracted-quartet blocks, one per inner pair
  double* used = X + ncin * q;     // 1 where acc holds a contribution
  double* kR = used + ncin;        // R = P - Q of each kept quartet (3), then R^2, alpha, s
  double* kR2 = kR + 3 * nb;
  double* kalpha = kR2 + nb;
  double* ks = kalpha + nb;
  double* kboys = ks + nb;         // m + 1 values each
  double* work = kboys + nb * (m + 1);
  int32_t* kept = arena_alloc<int32_t>(nb + 1);
  // The lanes path folds the rows of up to chunk kept quartets at once: each
  // accumulator is the sum of those rows times their non-zero inner
  // coefficient products (weights), formed by combine_listed in increasing
  // record order and continued over the later chunks, so that every sum is
  // the one the rows added one quartet at a time would give, to the bit.
  const int n1 = outer_is_bra ? n.nC : n.nA, n2 = outer_is_bra ? n.nD : n.nB;
  const int chunk = lanes ? static_cast<int>(std::clamp<int64_t>(kFoldedRows / block, 1, nin)) : 0;
  double* coef = lanes ? arena_alloc<double>(int64_t{nin} * ncin) : nullptr;  // [inner record][inner pair]
  double* weights = lanes ? arena_alloc<double>(ncin * chunk + 1) : nullptr;  // non-zero products, by inner pair
  double* folded = lanes ? arena_alloc<double>(int64_t{chunk} * block) : nullptr;
  int32_t* at = lanes ? arena_alloc<int32_t>(ncin * chunk + 1) : nullptr;  // chunk record of each weight
  int32_t* begin = lanes ? arena_alloc<int32_t>(ncin + 1) : nullptr;   // first weight of each inner pair
  // The sign of each outer term in the rows of an (s s) inner record: the
  // parity of its degree where the destination carries it.
  const int32_t* Kx = cube_offsets();
  const int Ho = h3(Lo);
  double* sign = lanes ? arena_alloc<double>(ldo) : nullptr;
  for (int l = 0; lanes && l <= Lo; ++l)
    for (int u = cartoff(l); u < cartoff(l + 1); ++u)
      sign[u] = parity == Parity::kDestination && l % 2 == 1 ? -1.0 : 1.0;
  for (int i = 0; lanes && i < nin; ++i) {
    const PrimitivePair& pi = inner[i];
    const double* c1 = outer_is_bra ? coef_row(basC, pi.prim_a, lc) : coef_row(basA, pi.prim_a, la);
    const double* c2 = outer_is_bra ? coef_row(basD, pi.prim_b, ld) : coef_row(basB, pi.prim_b, lb);
    for (int y = 0; y < n2; ++y)
      for (int x = 0; x < n1; ++x) coef[int64_t{i} * ncin + y * n1 + x] = c1[x] * c2[y];
  }
  for (int o = 0; o < nout; ++o) {
    const PrimitivePair& po = outer[o];
    clear(used, ncin, 0.0);
    bool any = false;
    const auto fold = [&](int i) {
      const PrimitivePair& pi = inner[i];
      side_values(rows, w.cube, pi.density, h3(Li), fi, Li, Lo, parity, work);
      // Inner coefficients: (c, d) of the ket, or (a, b) of the bra.
      const double* c1 = outer_is_bra ? coef_row(basC, pi.prim_a, lc) : coef_row(basA, pi.prim_a, la);
      const double* c2 = outer_is_bra ? coef_row(basD, pi.prim_b, ld) : coef_row(basB, pi.prim_b, lb);
      for (int y = 0; y < n2; ++y)
        for (int x = 0; x < n1; ++x) {
          const double g = c1[x] * c2[y];
          if (g == 0.0) continue;
          add_row(acc + (int64_t{y} * n1 + x) * block, rows, block, g);
          used[y * n1 + x] = 1.0;
          any = true;
        }
    };
    if (lanes) {
      int nk = 0;
      for (int i = 0; i < nin; ++i) {
        const PrimitivePair& pb = outer_is_bra ? po : inner[i];
        const PrimitivePair& pk = outer_is_bra ? inner[i] : po;
        QuartetScale scale;
        if (!quartet_kept(pb, pk, threshold, &scale)) continue;
        double* R = kR + 3 * nk;
        R[0] = pb.centre[0] - pk.centre[0];
        R[1] = pb.centre[1] - pk.centre[1];
        R[2] = pb.centre[2] - pk.centre[2];
        kR2[nk] = R[0] * R[0] + R[1] * R[1] + R[2] * R[2];
        kalpha[nk] = scale.alpha;
        ks[nk] = scale.s;
        kept[nk++] = i;
      }
      Fint_lanes(kboys, m + 1, m, kR2, kalpha, ks, nk);
      for (int t0 = 0; t0 < nk; t0 += chunk) {
        const int nt = std::min(chunk, nk - t0);
        for (int t = 0; t < nt; ++t) {
          Wint(w.cube, kboys + int64_t{t0 + t} * (m + 1), kR + 3 * (t0 + t), m);
          double* r = folded + t * block;
          if (Li > 0) {
            side_values(r, w.cube, inner[kept[t0 + t]].density, h3(Li), fi, Li, Lo, parity, work);
            continue;
          }
          // An (s s) inner record has one row of one term: side_values'
          // products, sign and padding, without its calls.
          const double e0 = inner[kept[t0 + t]].density[0];
          const double* base = w.cube + Kx[0];
          for (int u = 0; u < Ho; ++u) r[u] = e0 * (sign[u] * base[Kx[u]]);
          for (int64_t u = Ho; u < ldo; ++u) r[u] = e0 * 0.0;
        }
        int32_t terms = 0;
        // Without a branch: a zero product is written and overwritten.
        for (int64_t k = 0; k < ncin; ++k) {
          begin[k] = terms;
          for (int t = 0; t < nt; ++t) {
            const double g = coef[int64_t{kept[t0 + t]} * ncin + k];
            weights[terms] = g;
            at[terms] = t;
            terms += g != 0.0 ? 1 : 0;
          }
          if (terms > begin[k]) used[k] = 1.0;
        }
        begin[ncin] = terms;
        if (t0 == 0) {
          combine_listed(acc, folded, static_cast<int>(block), weights, at, begin, static_cast<int>(ncin));
        } else {
          continue_listed(acc, folded, static_cast<int>(block), weights, at, begin, static_cast<int>(ncin));
        }
      }
      for (int64_t k = 0; k < ncin && !any; ++k) any = used[k] != 0.0;
    } else {
      clear(acc, ncin * block, 0.0);
      for (int i = 0; i < nin; ++i) {
        const PrimitivePair& pi = inner[i];
        if (!quartet_cube(w, outer_is_bra ? po : pi, outer_is_bra ? pi : po, m, att, threshold)) continue;
        fold(i);
      }
    }
    if (!any) continue;
    pad_rows(pad, po.density, h3(Lo), fo, Lo);
    const double* o1 = outer_is_bra ? coef_row(basA, po.prim_a, la) : coef_row(basC, po.prim_a, lc);
    const double* o2 = outer_is_bra ? coef_row(basB, po.prim_b, lb) : coef_row(basD, po.prim_b, ld);
    const int m1 = outer_is_bra ? n.nA : n.nC, m2 = outer_is_bra ? n.nB : n.nD;
    // Where the blocks of all inner pairs follow each other as the rows of
    // acc do (a bra outer record, or a ket outer record of one function
    // pair), one call makes them all: each dot is the same sum whatever
    // rows it is made with.
    const bool together = outer_is_bra || fo == 1;
    if (together) {
      if (outer_is_bra) {
        dot_rows(X, n.nbra, 1, acc, static_cast<int>(ncin) * n.nket, pad, n.nbra, static_cast<int>(ldo));
      } else {
        dot_rows(X, 1, n.nbra, acc, static_cast<int>(ncin) * n.nbra, pad, 1, static_cast<int>(ldo));
      }
    }
    for (int64_t k = 0; k < ncin; ++k) {
      if (used[k] == 0.0) continue;
      // X[j + nbra k'] for bra function pair j and ket function pair k'.
      double* Xk = X + k * q;
      if (!together) {
        Xk = X;
        dot_rows(X, 1, n.nbra, acc + k * block, n.nbra, pad, n.nket, static_cast<int>(ldo));
      }
      for (int y = 0; y < m2; ++y)
        for (int x = 0; x < m1; ++x) {
          const double f = o1[x] * o2[y];
          if (f == 0.0) continue;
          const int64_t ab = outer_is_bra ? int64_t{y} * n.nA + x : k;
          const int64_t cd = outer_is_bra ? k : int64_t{y} * n.nC + x;
          add_row(out + (cd * nab + ab) * q, Xk, q, f);
        }
    }
  }
  arena_free(kept);
}

void VhLLLL(double* out, const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, Threshold threshold,
            const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld) {
  const Shells n = shells(basA, basB, basC, basD, la, lb, lc, ld);
  forward(out, 6 * int64_t{n.nbra} * n.nket, bra, ket, basA, basB, basC, basD, nbrarec, nketrec, la, lb, lc, ld, n,
          [&](double* X, const PrimitivePair* b, const PrimitivePair* k) {
            return Vhaiajakal(X, b, k, n.nbra, n.nket, threshold);
          });
}

void VxLLLL(double* out, const CoulombAttenuation* att, const PrimitivePair* bra, const PrimitivePair* ket,
            const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
            const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
            int lc, int ld) {
  const Shells n = shells(basA, basB, basC, basD, la, lb, lc, ld);
  const int64_t q = 12 * int64_t{n.nbra} * n.nket;
  const int64_t nab = int64_t{n.nA} * n.nB, ncd = int64_t{n.nC} * n.nD;
  if (nbrarec > 0 && nketrec > 0 && nab > 0 && ncd > 0) {
    clear(out, nab * ncd * q, 0.0);
    if (summed_derivatives(out, att, bra, ket, basA, basB, threshold, basC, basD, nbrarec, nketrec, la, lb, lc, ld,
                           n))
      return;
  }
  forward(out, q, bra, ket, basA, basB, basC, basD, nbrarec, nketrec, la, lb, lc, ld, n,
          [&](double* X, const PrimitivePair* b, const PrimitivePair* k) {
            return Vaiajakaxl(X, att, b, k, n.nbra, n.nket, threshold);
          });
}

void set_summed_derivative_limit(int64_t doubles) { summed_limit = doubles >= 0 ? doubles : kSummedLimit; }


void VxyLLLLD(const double* density, QuartetHessian* hess, const CoulombAttenuation* att,
              const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA, Threshold threshold,
              const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, const AtomicBasisBlock* basD,
              int nbrarec, int nketrec, int la, int lb, int lc, int ld) {
  const Shells n = shells(basA, basB, basC, basD, la, lb, lc, ld);
  backward(density, bra, ket, basA, basB, basC, basD, nbrarec, nketrec, la, lb, lc, ld, n,
           [&](const double* X, const PrimitivePair* b, const PrimitivePair* k) {
             VaiajakaxylD(hess, X, att, b, k, n.nbra, threshold, n.nket);
           });
}

void add_QLL(double* out, const PrimitivePair* list, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB,
             int count, int la, Threshold threshold, int lb) {
  assert(la >= 0 && la <= kPairMaxL && lb >= 0 && lb <= kPairMaxL);
  const int nA = shell_count(basA, la), nB = shell_count(basB, lb);
  clear(out, int64_t{nA} * nB, 0.0);
  if (count <= 0 || nA == 0 || nB == 0) return;
  const int nbra = (2 * la + 1) * (2 * lb + 1);
  double* X = arena_alloc<double>(int64_t{nbra} * nbra);
  for (int r = 0; r < count; ++r) {
    const PrimitivePair& p = list[r];
    if (Vaiajakal(X, nullptr, &p, &p, nbra, nbra, threshold) != 0) continue;
    const double m = std::sqrt(absmax(X, nbra * nbra));
    const double* cA = coef_row(basA, p.prim_a, la);
    const double* cB = coef_row(basB, p.prim_b, lb);
    for (int b = 0; b < nB; ++b)
      for (int a = 0; a < nA; ++a) {
        const double e = cA[a] * cB[b];
        if (e != 0.0) out[a + nA * b] += std::fabs(e) * m;
      }
  }
  arena_free(X);
}

}  // namespace qv
