// The response and gradient-density kernels of the pair-fit MP2
// (pair_fit_mp2.hpp): the exchange part of the response product and the
// exchange-type three-index density of the separable part, both over the
// atom-blocked half transforms. Per orbital the small fit-space
// intermediates (M x nocc, M x N) are summed over the processes, so each
// process contracts only its own atoms' functions.
// Tests: tests/decks/scf/le_gradient_differences.py (the MP2 gradient against
// central differences of the energy).
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "integrals/two_electron/fit_integral_records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/local/pair_fit_index.hpp"
#include "scf/local/pair_fit_mp2.hpp"
#include "scf/ri/half_transformed.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

// Every orbital of an atom-blocked record as dense M x L blocks, one per orbital.
std::vector<double> dense_all(const char* record, const fitted::Header& h, int no) {
  // The product is held in 64 bits: L = 500, M = 5000 and 1000 orbitals give 2.5e9 doubles, past
  // the range of a 32-bit int.
  const int64_t LM = int64_t{h.L()} * h.M();
  // At least one element, so data() stays a valid pointer on a process that owns no functions (L =
  // 0).
  std::vector<double> d(std::max<int64_t>(1, LM * no));
  if (no > 0) fitted::scatter_batch(record, h, no, 1, 0, 0, no, d.data(), LM);
  return d;
}

// Rows own of the orbital-major coefficients (L x no, column-major).
std::vector<double> own_rows(const char* orbitals, const std::vector<int32_t>& own, int64_t N, int no) {
  // The master reads the whole coefficient record and broadcasts it, so this is collective and
  // must be called by every process, including those with an empty own list.
  std::vector<double> C(std::max<int64_t>(1, N * no));
  if (master && no > 0) disk_read(orbitals, 0, C.data(), 8 * N * no);
  mpi_message(C.data(), N * no, kMsgDouble, 0, 'b');
  const int64_t L = static_cast<int64_t>(own.size());
  std::vector<double> Co(std::max<int64_t>(1, L * no));
  // Rows follow the order of own, which has to match the column order of the dense M x L blocks
  // these coefficients multiply.
  for (int64_t j = 0; j < no; ++j)
    for (int64_t l = 0; l < L; ++l) Co[l + L * j] = C[j * N + own[l]];
  return Co;
}

// Reduces v onto process 0 and sends the total back, leaving the same n values everywhere.
// Collective: a process without functions must still call it, with v zeroed, which is why callers
// keep it outside their L > 0 tests.
void sum_and_share(std::vector<double>& v, int64_t n) {
  mpi_message(v.data(), n, kMsgDouble, 0, '+');
  mpi_message(v.data(), n, kMsgDouble, 0, 'b');
}

// A half-transformed record P (created) in the layout of X (header and fit
// lists copied), each own function's dense fit vector (column col of the
// orbital's M x L block) packed back to its listed fit functions.
void write_half(const char* P, const char* X, const fitted::Header& h, const std::vector<double>& dense, int no) {
  const int64_t M = h.M(), L = h.L(), o = no, nfs = h.nfs;
  // An upper bound in doubles: the owned shells number at most L, so one list of nfs + 1 words per
  // function covers them, and M * o is the largest block a function can need, reached when its fit
  // list spans the whole fit basis.
  disk_alloc(P, 8 * (h.bytes() / 4 + L * (nfs + 1 + M * o)));
  disk_write(P, 0, h.words.data(), h.bytes());
  int64_t at = h.bytes(), col = 0;
  std::vector<int32_t> list(nfs + 1), fits;
  std::vector<double> blk;
  for (int b = 0; b < h.owned; ++b) {
    // The one offset at addresses both X and P, so the value blocks must have equal sizes in the
    // two records; no therefore has to be the orbital count X was written with.
    disk_read(X, at, list.data(), 4 * (nfs + 1));
    disk_write(P, at, list.data(), 4 * (nfs + 1));
    at += 4 * (nfs + 1);
    fits.clear();
    // Entry 0 of the list is the number of fit shells and the shells follow. They are expanded to
    // function numbers in list order, which fixes the order of the stored values.
    for (int t = 0; t < list[0]; ++t)
      for (int f = h.fitoff()[list[1 + t]]; f < h.fitoff()[list[1 + t] + 1]; ++f) fits.push_back(f);
    const int64_t u = static_cast<int64_t>(fits.size());
    const int width = h.off()[h.shell(b) + 1] - h.off()[h.shell(b)];
    blk.assign(std::max<int64_t>(1, o * u), 0.0);
    // col runs on across shells, so the dense columns must be in owned-block order. Components of
    // a fit vector outside the shell's list are dropped here, even when a product with the metric
    // has filled them.
    for (int f = 0; f < width; ++f, ++col) {
      for (int64_t k = 0; k < o; ++k)
        for (int64_t mm = 0; mm < u; ++mm) blk[k * u + mm] = dense[k * L * M + col * M + fits[mm]];
      if (o * u > 0) disk_write(P, at, blk.data(), 8 * o * u);
      at += 8 * o * u;
    }
  }
}

// The own columns of s D (N x L, column l the own function's column).
std::vector<double> own_columns(const char* D, const std::vector<int32_t>& own, int64_t N, double s) {
  std::vector<double> Dp(std::max<int64_t>(1, packed_size(N)));
  if (master) disk_read(D, 0, Dp.data(), 8 * packed_size(N));
  mpi_message(Dp.data(), packed_size(N), kMsgDouble, 0, 'b');
  const int64_t L = static_cast<int64_t>(own.size());
  std::vector<double> Do(std::max<int64_t>(1, N * L));
  // The packed density is symmetric, so element (nu, own[l]) serves as a column entry whichever
  // index is larger. The factor s is applied here once, and everything built from the result
  // carries it linearly.
  for (int64_t l = 0; l < L; ++l)
    for (int64_t nu = 0; nu < N; ++nu) Do[nu + N * l] = s * Dp[packed_index(nu, own[l])];
  return Do;
}

// Master: G (packed) += the symmetric part of the full Gf summed over the processes.
void add_to_G(const char* G, const std::vector<double>& Gf, int64_t M) {
  const int64_t e = packed_size(M);
  std::vector<double> Gp(std::max<int64_t>(1, e));
  // Averages the two triangles: 3 and 5 become 4, and a diagonal element stays as it is.
  // Symmetrizing before the reduction gives the same sum and sends M(M+1)/2 values instead of M *
  // M.
  for (int64_t a = 0; a < M; ++a)
    for (int64_t c = 0; c <= a; ++c) Gp[packed_index(a, c)] = 0.5 * (Gf[a + M * c] + Gf[c + M * a]);
  mpi_message(Gp.data(), e, kMsgDouble, 0, '+');
  // The old contents are added to, so G must already hold a valid packed matrix on entry.
  if (master) {
    std::vector<double> old(std::max<int64_t>(1, e));
    disk_read(G, 0, old.data(), 8 * e);
    for (int64_t k = 0; k < e; ++k) old[k] += Gp[k];
    disk_write(G, 0, old.data(), 8 * e);
  }
}

}  // namespace

// For each orbital i the contributions x_i C and y_i C are summed over the processes to full M x
// nocc intermediates, V is applied, and each process then contracts back with its own functions.
// The result is -(x_i^T V Y_o + y_i^T V X_o), summed over i in Facc.
void le_F1Kno(const char* F, const char* C, const char* X, const char* Y, const char* metric, int nocc) {
  const fitted::Header h = fitted::read_header(X);
  const int64_t N = h.N(), M = h.M(), L = h.L(), o = nocc;
  const std::vector<int32_t> own = pair_fit::own_functions(h);
  const std::vector<double> V = pair_fit::plain_metric(metric, M);
  const std::vector<double> Co = own_rows(C, own, N, nocc);
  // Y is unpacked with its own header but addressed below with the L and stride of X, so both
  // records must have the same owned functions in the same order.
  const std::vector<double> Xd = dense_all(X, h, nocc), Yd = dense_all(Y, fitted::read_header(Y), nocc);
  std::vector<double> Facc(std::max<int64_t>(1, L * o), 0.0), Xo(std::max<int64_t>(1, M * o)),
      Yo(std::max<int64_t>(1, M * o)), VXo(std::max<int64_t>(1, M * o)), VYo(std::max<int64_t>(1, M * o));
  for (int i = 0; i < nocc; ++i) {
    const double* xi = Xd.data() + i * L * M;
    const double* yi = Yd.data() + i * L * M;
    // Clearing matters where L = 0: the product is skipped there, and the total shared for the
    // previous orbital would otherwise be added in again.
    std::fill(Xo.begin(), Xo.end(), 0.0);
    std::fill(Yo.begin(), Yo.end(), 0.0);
    if (L > 0) {
      mulmm(xi, Co.data(), Xo.data(), int(M), int(L), nocc, 1.0, 0.0, 1, 1, 1);
      mulmm(yi, Co.data(), Yo.data(), int(M), int(L), nocc, 1.0, 0.0, 1, 1, 1);
    }
    sum_and_share(Xo, M * o);
    sum_and_share(Yo, M * o);
    mulmm(V.data(), Xo.data(), VXo.data(), int(M), int(M), nocc, 1.0, 0.0, 1, 1, 1);
    mulmm(V.data(), Yo.data(), VYo.data(), int(M), int(M), nocc, 1.0, 0.0, 1, 1, 1);
    if (L > 0) {
      // The leading -1 flag transposes x_i to L x M, and the factor 1.0 on Facc accumulates over
      // i.
      mulmm(xi, VYo.data(), Facc.data(), int(L), int(M), nocc, -1.0, 1.0, -1, 1, 1);
      mulmm(yi, VXo.data(), Facc.data(), int(L), int(M), nocc, -1.0, 1.0, -1, 1, 1);
    }
  }
  std::vector<double> out(std::max<int64_t>(1, N * o), 0.0);
  // Own rows go to their global positions and the rest stay zero, so the sum over processes
  // assembles the full N x nocc matrix.
  for (int64_t j = 0; j < o; ++j)
    for (int64_t l = 0; l < L; ++l) out[j * N + own[l]] = Facc[l + L * j];
  mpi_message(out.data(), N * o, kMsgDouble, 0, '+');
  if (master && o > 0) disk_write(F, 0, out.data(), 8 * N * o);
}

// Xd is reused as the output: once orbital i has been contracted with the density and added to Gf,
// its block is overwritten by the three-index density that write_half packs in the layout of X.
void le_PKmon(const char* P, const char* X, const char* G, const char* metric, const char* D, int nocc, double s) {
  const fitted::Header h = fitted::read_header(X);
  const int64_t N = h.N(), M = h.M(), L = h.L();
  const std::vector<int32_t> own = pair_fit::own_functions(h);
  const std::vector<double> V = pair_fit::plain_metric(metric, M);
  const std::vector<double> Do = own_columns(D, own, N, s);
  std::vector<double> Xd = dense_all(X, h, nocc);
  std::vector<double> Gf(std::max<int64_t>(1, M * M), 0.0), XD(std::max<int64_t>(1, M * N)),
      XDo(std::max<int64_t>(1, M * L));
  for (int i = 0; i < nocc; ++i) {
    double* xi = Xd.data() + i * L * M;
    std::fill(XD.begin(), XD.end(), 0.0);
    // XD (M x N) = -Xd_i D_own^T.
    if (L > 0) mulmm(xi, Do.data(), XD.data(), int(M), int(L), int(N), -1.0, 0.0, 1, -1, 1);
    // The partial products run over the local nu but over all N columns mu, so the sum is needed
    // before any column is complete.
    sum_and_share(XD, M * N);
    for (int64_t l = 0; l < L; ++l) std::copy_n(XD.data() + own[l] * M, M, XDo.data() + l * M);
    if (L > 0) {
      // XDo already carries the minus sign, so the factor 0.5 gives -1/2 x D x^T. This has to come
      // before the next product, which overwrites x_i.
      mulmm(xi, XDo.data(), Gf.data(), int(M), int(L), int(M), 0.5, 1.0, 1, -1, 1);
      mulmm(V.data(), XDo.data(), xi, int(M), int(M), int(L), 1.0, 0.0, 1, 1, 1);
    }
  }
  write_half(P, X, h, Xd, nocc);
  add_to_G(G, Gf, M);
}

// The raw and fitted transforms are distributed differently (L1 and L2 functions), so two partial
// results F1 and F2 are kept. If the raw side equals V times the fitted one, the corrections in Zo
// and Wo vanish, F2 is zero and F1 reduces to the result of le_F1Kno.
void le2_F1Kno(const char* F, const char* C, const char* R, const char* Q, const char* X, const char* Y,
               const char* metric, int nocc) {
  const fitted::Header h1 = fitted::read_header(R), h2 = fitted::read_header(X);
  const int64_t N = h2.N(), M = h2.M(), L1 = h1.L(), L2 = h2.L(), o = nocc;
  const std::vector<int32_t> own1 = pair_fit::own_functions(h1), own2 = pair_fit::own_functions(h2);
  const std::vector<double> V = pair_fit::plain_metric(metric, M);
  const std::vector<double> C1 = own_rows(C, own1, N, nocc), C2 = own_rows(C, own2, N, nocc);
  const std::vector<double> Rd = dense_all(R, h1, nocc), Qd = dense_all(Q, fitted::read_header(Q), nocc);
  const std::vector<double> Xd = dense_all(X, h2, nocc), Yd = dense_all(Y, fitted::read_header(Y), nocc);
  const int64_t Mo = std::max<int64_t>(1, M * o);
  std::vector<double> F1(std::max<int64_t>(1, L1 * o), 0.0), F2(std::max<int64_t>(1, L2 * o), 0.0), Xo(Mo), Yo(Mo),
      Zo(Mo), Wo(Mo);
  // Contracts one orbital's local block with the matching own rows of C and shares the M x nocc
  // total. Collective, so the four calls per orbital must run in the same order on all processes.
  const auto contract = [&](const double* d, const std::vector<double>& Cl, int64_t L, std::vector<double>& out) {
    std::fill(out.begin(), out.end(), 0.0);
    if (L > 0) mulmm(d, Cl.data(), out.data(), int(M), int(L), nocc, 1.0, 0.0, 1, 1, 1);
    sum_and_share(out, M * o);
  };
  for (int i = 0; i < nocc; ++i) {
    const double* xi = Xd.data() + i * L2 * M;
    const double* yi = Yd.data() + i * L2 * M;
    const double* ri = Rd.data() + i * L1 * M;
    const double* qi = Qd.data() + i * L1 * M;
    contract(xi, C2, L2, Xo);
    contract(yi, C2, L2, Yo);
    contract(ri, C1, L1, Zo);
    contract(qi, C1, L1, Wo);
    // Z -= V X, W -= V Y: the raw side less the fitted one.
    mulmm(V.data(), Xo.data(), Zo.data(), int(M), int(M), nocc, -1.0, 1.0, 1, 1, 1);
    mulmm(V.data(), Yo.data(), Wo.data(), int(M), int(M), nocc, -1.0, 1.0, 1, 1, 1);
    if (L1 > 0) {
      // The raw transforms pair with the uncorrected fitted intermediates, while the fitted
      // transforms below take the corrected Zo and Wo.
      mulmm(ri, Yo.data(), F1.data(), int(L1), int(M), nocc, -1.0, 1.0, -1, 1, 1);
      mulmm(qi, Xo.data(), F1.data(), int(L1), int(M), nocc, -1.0, 1.0, -1, 1, 1);
    }
    if (L2 > 0) {
      mulmm(xi, Wo.data(), F2.data(), int(L2), int(M), nocc, -1.0, 1.0, -1, 1, 1);
      mulmm(yi, Zo.data(), F2.data(), int(L2), int(M), nocc, -1.0, 1.0, -1, 1, 1);
    }
  }
  std::vector<double> out(std::max<int64_t>(1, N * o), 0.0);
  for (int64_t j = 0; j < o; ++j) {
    // Added rather than assigned, because a function may be owned by this process in both
    // distributions and then receives a part from F1 and one from F2.
    for (int64_t l = 0; l < L1; ++l) out[j * N + own1[l]] += F1[l + L1 * j];
    for (int64_t l = 0; l < L2; ++l) out[j * N + own2[l]] += F2[l + L2 * j];
  }
  mpi_message(out.data(), N * o, kMsgDouble, 0, '+');
  if (master && o > 0) disk_write(F, 0, out.data(), 8 * N * o);
}

// With XD = -x D and ZD = -r D, the fitted slot becomes ZD - V XD = -(r - V x) D and the raw slot
// -x D. Both overwrite the dense input blocks, so the products that read x_i and r_i come first.
void le2_PKmon(const char* P1, const char* P2, const char* R, const char* X, const char* G, const char* metric,
               double s, const char* D, int nocc) {
  const fitted::Header h1 = fitted::read_header(R), h2 = fitted::read_header(X);
  const int64_t N = h2.N(), M = h2.M(), L1 = h1.L(), L2 = h2.L();
  const std::vector<int32_t> own1 = pair_fit::own_functions(h1), own2 = pair_fit::own_functions(h2);
  const std::vector<double> V = pair_fit::plain_metric(metric, M);
  const std::vector<double> D1 = own_columns(D, own1, N, s), D2 = own_columns(D, own2, N, s);
  std::vector<double> Rd = dense_all(R, h1, nocc), Xd = dense_all(X, h2, nocc);
  std::vector<double> Gf(std::max<int64_t>(1, M * M), 0.0), XD(std::max<int64_t>(1, M * N)),
      ZD(std::max<int64_t>(1, M * N)), T(std::max<int64_t>(1, M * L2));
  for (int i = 0; i < nocc; ++i) {
    double* xi = Xd.data() + i * L2 * M;
    double* ri = Rd.data() + i * L1 * M;
    std::fill(XD.begin(), XD.end(), 0.0);
    std::fill(ZD.begin(), ZD.end(), 0.0);
    // D2 and D1 hold the same scaled density, cut to the atom-blocked and shell-blocked functions,
    // because x_i and r_i are summed over different local sets.
    if (L2 > 0) mulmm(xi, D2.data(), XD.data(), int(M), int(L2), int(N), -1.0, 0.0, 1, -1, 1);
    if (L1 > 0) mulmm(ri, D1.data(), ZD.data(), int(M), int(L1), int(N), -1.0, 0.0, 1, -1, 1);
    sum_and_share(XD, M * N);
    sum_and_share(ZD, M * N);
    // The fitted slot: ZD - V XD on the own atoms' functions; the raw slot: XD on the own shells'.
    for (int64_t l = 0; l < L2; ++l) std::copy_n(XD.data() + own2[l] * M, M, T.data() + l * M);
    if (L2 > 0) {
      // T is -x D, so the factor -0.5 gives +1/2 x D x^T, opposite in sign to le_PKmon. x_i must
      // still be the fitted input here.
      mulmm(xi, T.data(), Gf.data(), int(M), int(L2), int(M), -0.5, 1.0, 1, -1, 1);
      mulmm(V.data(), T.data(), xi, int(M), int(M), int(L2), -1.0, 0.0, 1, 1, 1);
    }
    // Completes the fitted slot: x_i holds -V T at this point, and the raw part is added column by
    // column for the same own functions.
    for (int64_t l = 0; l < L2; ++l)
      for (int64_t m = 0; m < M; ++m) xi[l * M + m] += ZD[own2[l] * M + m];
    // r_i was last needed for ZD, so its block can now take the raw-slot density.
    for (int64_t l = 0; l < L1; ++l) std::copy_n(XD.data() + own1[l] * M, M, ri + l * M);
  }
  write_half(P1, R, h1, Rd, nocc);
  write_half(P2, X, h2, Xd, nocc);
  add_to_G(G, Gf, M);
}

void riDmDnn(const char* index, const char* values, const char* D, const char* d, int K) {
  namespace fr = fit_records;
  int32_t counts[2] = {0, 0};
  // The two shell counts are read first because they determine the length of the table read next.
  disk_read(index, 0, counts, 8);
  const int64_t ns = counts[0], nfs = counts[1];
  std::vector<int32_t> w(fr::shell_blocks_at(ns, nfs));
  disk_read(index, 0, w.data(), 4 * static_cast<int64_t>(w.size()));
  const int32_t* off = w.data() + fr::orbital_table_at();
  const int32_t* foff = w.data() + fr::fit_table_at(ns);
  const int owned = w[fr::owned_count_at(ns, nfs)];
  const int64_t N = off[ns], M = foff[nfs], np = packed_size(N);
  if (owned > 0 && K != 1 && K != 2) {
    std::printf(" riDmDnn: %d densities; 1 or 2 expected\n", K);
    stop();
  }
  std::vector<double> Dk(std::max<int64_t>(1, 2 * np)), dk(std::max<int64_t>(1, 2 * M));
  if (master) {
    disk_read(D, 0, Dk.data(), 8 * K * np);
    disk_read(d, 0, dk.data(), 8 * K * M);
  }
  // The second density starts at np and the second fit vector at M; with K = 1 those halves are
  // not used.
  mpi_message(Dk.data(), K * np, kMsgDouble, 0, 'b');
  mpi_message(dk.data(), K * M, kMsgDouble, 0, 'b');
  std::vector<int32_t> entry(fr::shell_block_words(ns, nfs)), rows, cols;
  std::vector<double> blk;
  int64_t at = 0;
  for (int b = 0; b < owned; ++b) {
    // Index entries have a fixed length, so entry b is found by multiplication, whereas the value
    // blocks vary in size and need the running offset at.
    disk_read(index, 4 * (fr::shell_blocks_at(ns, nfs) + b * fr::shell_block_words(ns, nfs)), entry.data(),
              4 * static_cast<int64_t>(entry.size()));
    const int S = w[fr::owned_at(ns, nfs) + b];
    rows.clear();
    cols.clear();
    for (int t = 0; t < entry[fr::orbital_count_at()]; ++t) {
      const int sh = entry[fr::orbital_list_at() + t];
      for (int nu = off[sh]; nu < off[sh + 1]; ++nu) rows.push_back(nu);
    }
    for (int t = 0; t < entry[fr::fit_count_at(ns)]; ++t) {
      const int sh = entry[fr::fit_list_at(ns) + t];
      for (int f = foff[sh]; f < foff[sh + 1]; ++f) cols.push_back(f);
    }
    const int64_t No = static_cast<int64_t>(rows.size()), Nf = static_cast<int64_t>(cols.size());
    const int width = off[S + 1] - off[S];
    blk.assign(std::max<int64_t>(1, width * No * Nf), 0.0);
    for (int mu = 0; mu < width; ++mu)
      for (int64_t r = 0; r < No; ++r) {
        const int64_t pq = packed_index(off[S] + mu, rows[r]);
        for (int64_t c = 0; c < Nf; ++c) {
          const int64_t f = cols[c];
          double v = dk[f] * Dk[pq];
          // The symmetrized product: d_1 = 2, D_2 = 3, d_2 = 4 and D_1 = 1 give 0.5 (6 + 4) = 5.
          // Two identical sets give the K = 1 value.
          if (K == 2) v = 0.5 * (dk[f] * Dk[np + pq] + dk[M + f] * Dk[pq]);
          // The fit index runs fastest, then the neighbour function, then mu: with No = 5 and Nf =
          // 10, the element mu = 1, r = 2, c = 3 is at (5 + 2) * 10 + 3 = 73.
          blk[(mu * No + r) * Nf + c] = v;
        }
      }
    if (width * No * Nf > 0) disk_write(values, 8 * at, blk.data(), 8 * width * No * Nf);
    // Counted in doubles and advanced in owned-shell order, so blocks lie end to end and an empty
    // one takes no space.
    at += width * No * Nf;
  }
}

}  // namespace qv
