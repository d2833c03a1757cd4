// The two-electron Fock build over the stored spinor integral record
// (fock_build.hpp). Every block of the record holds, for i in shell I
// fastest, then j, k, l, the pair V1 = (ij|kl), V2 = (ji|kl), scaled by 1/2
// for each coincidence I = J, K = L, (I J) = (K L); the six updates of
// rel4_mFJK over every stored element and the fold P(c, k) = F(c, k) +
// conj(F(k, c)) then give G(p, q) = sum_xy (pq|xy) D(y, x) - (px|yq) D(x, y).
// The record is read sequentially in windows of at least 32768 units so
// that only a window and one block are in memory beside D and F; a store
// in memory is read in place.
// Tests: tests/relativistic/fock_build_test.cpp (against the full four-index
// sum over the same integrals).
#include "relativistic/fock_build.hpp"

#include <algorithm>
#include <complex>
#include <cstring>
#include <vector>

#include "integrals/two_electron/spinor_four_index_integrals.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/block_index.hpp"

namespace qv {

namespace {

using cplx = std::complex<double>;
namespace sbr = spinor_block_record;

constexpr int64_t kWindowUnits = 32766;

// Sequential reader of a record in windows of whole units.
class UnitWindow {
 public:
  UnitWindow(const char* name, int64_t first, int64_t units, int64_t window)
      : name_(name), next_(first), left_(units), buf_(std::max<int64_t>(window, 1)) {}
  // Copies n units to out, reading further windows as needed.
  void take(cplx* out, int64_t n) {
    while (n > 0) {
      if (at_ == have_) fill();
      const int64_t c = std::min(n, have_ - at_);
      std::copy(buf_.data() + at_, buf_.data() + at_ + c, out);
      at_ += c, out += c, n -= c;
    }
  }

 private:
  void fill() {
    have_ = std::min<int64_t>(static_cast<int64_t>(buf_.size()), left_);
    if (have_ <= 0) stopf("\n record %s: blocks run past its stored values\n", name_);
    disk_read(name_, next_, buf_.data(), sbr::kUnitBytes * have_);
    next_ += sbr::kUnitBytes * have_, left_ -= have_, at_ = 0;
  }
  const char* name_;
  int64_t next_, left_, have_ = 0, at_ = 0;
  std::vector<cplx> buf_;
};

}  // namespace

void rel4_nnmat(double* packed, double* blocked, const int32_t* off, const int32_t* table, int S, int start,
                int stride, int dir) {
  cplx* P = reinterpret_cast<cplx*>(packed);
  cplx* B = reinterpret_cast<cplx*>(blocked);
  auto at = [&](int I, int J, int64_t i, int64_t j) -> cplx& {
    const int64_t nI = off[I + 1] - off[I];
    return B[start + stride * (table[I + S * J] + i + nI * j)];
  };
  for (int J = 0; J < S; ++J)
    for (int I = 0; I < S; ++I)
      for (int64_t j = 0; j < off[J + 1] - off[J]; ++j)
        for (int64_t i = 0; i < off[I + 1] - off[I]; ++i) {
          const int64_t r = off[I] + i, c = off[J] + j;
          if (dir == 0)
            at(I, J, i, j) = r <= c ? P[packed_size(c) + r] : std::conj(P[packed_size(r) + c]);
          else if (r <= c)
            P[packed_size(c) + r] = at(I, J, i, j) + std::conj(at(J, I, j, i));
        }
}

// Real arithmetic with the sums over i of the (K L), (J K) and (J L)
// blocks kept in registers: the complex products of the library check every
// result for NaN, and the six blocks may be one (I = J = K = L), so nothing
// is assumed unaliased.
void rel4_mFJK(const double* v, const double* const* D, double* const* F, int nI, int nJ, int nK, int nL) {
  const double *Dij = D[0], *Dkl = D[1], *Dik = D[2], *Djk = D[3], *Dil = D[4], *Djl = D[5];
  double *Fij = F[0], *Fkl = F[1], *Fik = F[2], *Fjk = F[3], *Fil = F[4], *Fjl = F[5];
  const double* V = v;
  for (int l = 0; l < nL; ++l)
    for (int k = 0; k < nK; ++k) {
      const double* dkl = Dkl + 2 * (k + int64_t{nK} * l);
      const double dr = dkl[0], di = dkl[1];
      const double* dik = Dik + 2 * int64_t{nI} * k;
      const double* dil = Dil + 2 * int64_t{nI} * l;
      double* fik = Fik + 2 * int64_t{nI} * k;
      double* fil = Fil + 2 * int64_t{nI} * l;
      double klr = 0.0, kli = 0.0;
      for (int j = 0; j < nJ; ++j, V += 4 * int64_t{nI}) {
        const double* djk = Djk + 2 * (j + int64_t{nJ} * k);
        const double* djl = Djl + 2 * (j + int64_t{nJ} * l);
        const double kr = djk[0], ki = djk[1], lr = djl[0], li = djl[1];
        const double* dij = Dij + 2 * int64_t{nI} * j;
        double* fij = Fij + 2 * int64_t{nI} * j;
        double jkr = 0.0, jki = 0.0, jlr = 0.0, jli = 0.0;
        for (int i = 0; i < nI; ++i) {
          const double v1r = V[4 * i], v1i = V[4 * i + 1], v2r = V[4 * i + 2], v2i = V[4 * i + 3];
          const double ar = dij[2 * i], ai = dij[2 * i + 1];
          // Fij += conj(dkl) V1 + conj(V2) dkl; Fkl += conj(dij) V1 + dij V2.
          fij[2 * i] += (dr * v1r + di * v1i) + (v2r * dr + v2i * di);
          fij[2 * i + 1] += (dr * v1i - di * v1r) + (v2r * di - v2i * dr);
          klr += (ar * v1r + ai * v1i) + (ar * v2r - ai * v2i);
          kli += (ar * v1i - ai * v1r) + (ar * v2i + ai * v2r);
          // Fik -= conj(V2) Djl; Fjk -= conj(V1) Dil; Fil -= V1 Djk; Fjl -= V2 Dik.
          fik[2 * i] -= v2r * lr + v2i * li;
          fik[2 * i + 1] -= v2r * li - v2i * lr;
          const double er = dil[2 * i], ei = dil[2 * i + 1];
          jkr += v1r * er + v1i * ei;
          jki += v1r * ei - v1i * er;
          fil[2 * i] -= v1r * kr - v1i * ki;
          fil[2 * i + 1] -= v1r * ki + v1i * kr;
          const double gr = dik[2 * i], gi = dik[2 * i + 1];
          jlr += v2r * gr - v2i * gi;
          jli += v2r * gi + v2i * gr;
        }
        Fjk[2 * (j + int64_t{nJ} * k)] -= jkr;
        Fjk[2 * (j + int64_t{nJ} * k) + 1] -= jki;
        Fjl[2 * (j + int64_t{nJ} * l)] -= jlr;
        Fjl[2 * (j + int64_t{nJ} * l) + 1] -= jli;
      }
      Fkl[2 * (k + int64_t{nK} * l)] += klr;
      Fkl[2 * (k + int64_t{nK} * l) + 1] += kli;
    }
}

Rel4Blocks rel4_blocks(const char* integrals) {
  Rel4Blocks b;
  int64_t counts[2];
  int32_t fixed[2];
  disk_read(integrals, sbr::kBlocksAt, counts, sizeof counts);
  disk_read(integrals, sbr::kLargestAt, fixed, sizeof fixed);
  b.blocks = counts[0], b.units = counts[0] + counts[1], b.largest = fixed[0], b.S = fixed[1];
  b.off.resize(b.S + 1), b.table.resize(int64_t{b.S} * b.S + 1), b.sizes.resize(b.S + 1);
  disk_read(integrals, sbr::kTableAt, b.off.data(), 4 * (int64_t{b.S} + 1));
  nnind(b.table.data(), b.sizes.data(), b.off.data(), b.S);
  b.N = b.off[b.S];
  return b;
}

void rel4_each_block(const char* integrals, const Rel4Blocks& b,
                     const std::function<void(const int32_t* h, const double* values)>& visit) {
  auto units = [&](const int32_t* h) {
    return 2 * int64_t{b.sizes[h[0]]} * b.sizes[h[1]] * b.sizes[h[2]] * b.sizes[h[3]];
  };
  // A store in memory lends the record itself: no copy of the blocks.
  if (const void* all = disk_view(integrals, sbr::header_bytes(b.S), sbr::kUnitBytes * b.units, 16)) {
    const cplx* at = static_cast<const cplx*>(all);
    for (int64_t k = 0; k < b.blocks; ++k) {
      int32_t h[4];
      std::memcpy(h, at, sizeof h);
      visit(h, reinterpret_cast<const double*>(at + 1));
      at += 1 + units(h);
    }
    return;
  }
  UnitWindow window(integrals, sbr::header_bytes(b.S), b.units, std::max<int64_t>(b.largest, kWindowUnits) + 2);
  std::vector<cplx> block(std::max<int64_t>(b.largest, 1));
  for (int64_t k = 0; k < b.blocks; ++k) {
    cplx unit;
    window.take(&unit, 1);
    int32_t h[4];
    std::memcpy(h, &unit, sizeof h);
    window.take(block.data(), units(h));
    visit(h, reinterpret_cast<const double*>(block.data()));
  }
}

void rel4_VnnnnDnn(const char* G, const char* D, const char* integrals) {
  const Rel4Blocks b = rel4_blocks(integrals);
  const int S = b.S;
  const int64_t N = b.N, P = packed_size(N);
  const int32_t* table = b.table.data();
  std::vector<cplx> packed(std::max<int64_t>(P, 1)), Db(std::max<int64_t>(N * N, 1)), Fb(Db.size());
  if (master) disk_read(D, 0, packed.data(), 16 * P);
  mpi_message(packed.data(), 2 * P, kMsgDouble, 0, 'b');
  rel4_nnmat(reinterpret_cast<double*>(packed.data()), reinterpret_cast<double*>(Db.data()), b.off.data(), table,
             S, 0, 1, 0);
  auto d = [&](int X, int Y) { return reinterpret_cast<const double*>(&Db[table[X + S * Y]]); };
  auto f = [&](int X, int Y) { return reinterpret_cast<double*>(&Fb[table[X + S * Y]]); };
  rel4_each_block(integrals, b, [&](const int32_t* h, const double* values) {
    const int I = h[0], J = h[1], K = h[2], L = h[3];
    const double* Ds[6] = {d(I, J), d(K, L), d(I, K), d(J, K), d(I, L), d(J, L)};
    double* const Fs[6] = {f(I, J), f(K, L), f(I, K), f(J, K), f(I, L), f(J, L)};
    rel4_mFJK(values, Ds, Fs, b.sizes[I], b.sizes[J], b.sizes[K], b.sizes[L]);
  });
  rel4_nnmat(reinterpret_cast<double*>(packed.data()), reinterpret_cast<double*>(Fb.data()), b.off.data(), table,
             S, 0, 1, 1);
  mpi_message(packed.data(), 2 * P, kMsgDouble, 0, '+');
  if (master) disk_write(G, 0, packed.data(), 16 * P);
}

}  // namespace qv
