// Integral-direct closed-shell MP2.
//
// The half-transformed blocks of each process are exchanged so that the
// owner of orbital i (i mod Nproc) holds every block of the pairs (i, j)
// and (j, i): each process in turn broadcasts its blocks, every process
// keeps those of its own orbitals, and writes them pair by pair in the
// order E2cNNoo reads. The exchange holds one process's blocks at a time
// besides the kept ones. The record's header carries the counts summed
// over the processes.
//
// Tests: tests/decks/mp2d_water*.in (the stored-integral MP2 energy on 1 to
// 3 processes).
#include "correlation/conventional/direct_mp2.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "correlation/conventional/pair_sorted_energy.hpp"
#include "correlation/conventional/records.hpp"
#include "integrals/two_electron/half_transformed.hpp"
#include "integrals/two_electron/work_plan.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// Shells and orbitals share the label's 16-bit halves.
constexpr uint32_t kHalf = 65536;

// Header bytes of a pair-block record: 2 int64, 2 int32, ns + 1 starts,
// two no x no count tables.
int64_t header_bytes(int ns, int no) { return 24 + 4 * (int64_t{ns} + 1) + 8 * int64_t{no} * no; }

}  // namespace

// Adds up the absolute coefficients of orbital i over the functions of shell t, so W[i, t] is a
// sum and bounds each single coefficient in the shell: 0.3 and -0.4 give 0.7. W is no x ns with
// the orbital running fastest; starts needs ns + 1 entries, the last being the number of basis
// functions.
void no_max(const double* C, double* W, const int32_t* starts, int ns, int no) {
  const int64_t N = starts[ns];
  for (int t = 0; t < ns; ++t)
    for (int i = 0; i < no; ++i) {
      double s = 0.0;
      for (int64_t mu = starts[t]; mu < starts[t + 1]; ++mu) s += std::abs(C[mu + N * i]);
      W[i + int64_t{no} * t] = s;
    }
}

// Counts first, then computes: Nbobo fills the table and the counts from the estimates, the record
// is made to that size, and VboboI fills it. blocks and values need Nproc + 1 entries; on return
// the master has one count per process and the total in entry Nproc. Collective, since
// coefficients and estimates are read on the master and broadcast.
void dirRnono(const char* molecule, const char* basis, const char* out, const char* orbitals, const char* estimates,
              int64_t* blocks, double x, int64_t* values, int nc, int no) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  const int ns = b->nshell, natom = b->natom;
  const int64_t N = b->nbf, np = packed_size(ns);
  // The extra element keeps the arrays non-empty when no is 0.
  std::vector<double> Co(N * no + 1), Ct(N * no + 1), Q(np + 1), W(int64_t{no} * ns + 1), E(int64_t{no} * ns + 1);
  std::vector<int32_t> table(packed_size(natom) + 1);
  if (master) {
    if (no > 0) disk_read(orbitals, 8 * N * nc, Co.data(), 8 * N * no);
    disk_read(estimates, 0, Q.data(), 8 * np);
  }
  mpi_message(Co.data(), N * no, kMsgDouble, 0, 'b');
  mpi_message(Q.data(), np, kMsgDouble, 0, 'b');
  // Transposed copy with the orbital running fastest, so the coefficients of one basis function
  // for all no orbitals are adjacent: with no = 3, function 2 and orbital 1 sit at entry 7.
  for (int i = 0; i < no; ++i)
    for (int64_t mu = 0; mu < N; ++mu) Ct[mu * no + i] = Co[mu + N * i];
  no_max(Co.data(), W.data(), b->fshell, ns, no);
  // E[i, s] = sum_t W[i, t] Q_ts.
  for (int s = 0; s < ns; ++s)
    for (int i = 0; i < no; ++i) {
      double v = 0.0;
      for (int t = 0; t < ns; ++t) v += W[i + int64_t{no} * t] * Q[packed_index(s, t)];
      E[i + int64_t{no} * s] = v;
    }
  for (int p = 0; p <= Nproc; ++p) blocks[p] = values[p] = 0;
  Nbobo(E.data(), b->fshell, b->satom, table.data(), blocks, values, x, no, natom);
  // Each block takes one 8-byte label word besides its values, hence blocks plus values. The size
  // uses this process's own counts, so Nbobo has to run before this line.
  disk_alloc(out, header_bytes(ns, no) + 8 * (blocks[Iproc] + values[Iproc]));
  VboboI(out, b, Ct.data(), Q.data(), table.data(), blocks, values, x, no);
  // The total slot gets the local count and the slots of other processes are cleared below, so one
  // summation yields both the list and the total. With two processes holding 5 and 7 blocks, {5,
  // 0, 5} + {0, 7, 7} = {5, 7, 12}.
  blocks[Nproc] = blocks[Iproc];
  values[Nproc] = values[Iproc];
  std::vector<int64_t> mine(blocks, blocks + Nproc + 1), vals(values, values + Nproc + 1);
  for (int p = 0; p < Nproc; ++p)
    if (p != Iproc) mine[p] = vals[p] = 0;
  mpi_message(mine.data(), int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  mpi_message(vals.data(), int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  std::copy(mine.begin(), mine.end(), blocks);
  std::copy(vals.begin(), vals.end(), values);
  arena_free(m);
}

// Walks a stream of n words made of blocks, each a label word followed by na x nb values with the
// first shell's functions running fastest. The block length is not stored but follows from the
// shell sizes, so starts must belong to the same basis as the stream.
void dumpnnoo(const double* words, const int32_t* starts, int64_t n) {
  for (int64_t p = 0; p < n;) {
    uint32_t label[2];
    // The label is two 32-bit integers in the bytes of one double, copied out rather than
    // converted. The low half of each is the first index: 131075 = 2 x 65536 + 3 gives a = 3, b =
    // 2.
    std::memcpy(label, words + p, sizeof label);
    const int a = static_cast<int>(label[0] % kHalf), b = static_cast<int>(label[0] / kHalf);
    const int i = static_cast<int>(label[1] % kHalf), j = static_cast<int>(label[1] / kHalf);
    const double* v = words + p + 1;
    const int na = starts[a + 1] - starts[a], nb = starts[b + 1] - starts[b];
    // Each value once, under the pair order of its orbitals.
    for (int q = 0; q < nb; ++q)
      for (int r = 0; r < na; ++r) {
        const int mu = starts[a] + r, nu = starts[b] + q;
        const double x = v[r + int64_t{na} * q];
        // Function mu belongs to orbital i and nu to j, so exchanging the orbitals must exchange
        // the functions too. For i = j the two orders are equivalent and the smaller function is
        // printed first.
        if (i < j)
          std::printf(" %2d %2d %2d %2d %12.8lf\n", mu, nu, i, j, x);
        else if (j < i)
          std::printf(" %2d %2d %2d %2d %12.8lf\n", nu, mu, j, i, x);
        else
          std::printf(" %2d %2d %2d %2d %12.8lf\n", std::min(mu, nu), std::max(mu, nu), i, j, x);
      }
    p += 1 + int64_t{na} * nb;
  }
  std::fflush(stdout);
}

// Turns the local streams, ordered as they were computed, into one stream per process ordered by
// orbital pair. Collective: every process has to take part in each broadcast round, even with an
// empty record of its own. Blocks are copied with their labels, so the output has the same header
// and block layout as the input.
void sortRnnoo(const char* out, const char* in, const char* scratch, int no) {
  (void)scratch;
  int64_t totals[2] = {0, 0};
  int32_t w[2] = {0, 0};
  disk_read(in, 0, totals, sizeof totals);
  disk_read(in, 16, w, sizeof w);
  const int ns = w[1];
  const int64_t noo = int64_t{no} * no;
  // Two no x no tables back to back: 8 noo bytes on disk are 2 noo 32-bit counts, the second table
  // starting at entry noo.
  std::vector<int32_t> starts(ns + 1), counts(2 * noo + 1, 0);
  disk_read(in, 24, starts.data(), 4 * (int64_t{ns} + 1));
  if (noo > 0) disk_read(in, 24 + 4 * (int64_t{ns} + 1), counts.data(), 8 * noo);
  std::vector<int32_t> global(counts);
  // Summed on process 0 and then broadcast, so all processes write the same global tables into
  // their headers.
  mpi_message(global.data(), 2 * noo, kMsgInt32, 0, '+');
  mpi_message(global.data(), 2 * noo, kMsgInt32, 0, 'b');

  // The kept blocks of every pair index (x O + y) whose first or second orbital is ours.
  std::vector<std::vector<double>> kept(noo);
  auto ours = [&](int orbital) { return orbital % Nproc == Iproc; };
  for (int q = 0; q < Nproc; ++q) {
    // Every process starts from its own length, but the broadcast replaces it with that of process
    // q. All of them then agree on the buffer size and on whether the data broadcast takes place.
    int64_t words = totals[0] + totals[1];
    mpi_message(&words, 1, kMsgInt64, q, 'b');
    std::vector<double> stream(words > 0 ? words : 1);
    if (Iproc == q && words > 0) disk_read(in, header_bytes(ns, no), stream.data(), 8 * words);
    if (words > 0) mpi_message(stream.data(), words, kMsgDouble, q, 'b');
    for (int64_t p = 0; p < words;) {
      uint32_t label[2];
      std::memcpy(label, stream.data() + p, sizeof label);
      const int P = static_cast<int>(label[0] % kHalf), Q = static_cast<int>(label[0] / kHalf);
      const int x = static_cast<int>(label[1] % kHalf), y = static_cast<int>(label[1] / kHalf);
      // Has to precede the size computation, which indexes starts with P + 1 and Q + 1.
      if (P >= ns || Q >= ns || x >= no || y >= no)
        stopf("\n%d: pair record '%s' of process %d: a block names shells %d, %d, orbitals %d, %d\n", Iproc, in, q,
              P, Q, x, y);
      const int64_t size = 1 + int64_t{starts[P + 1] - starts[P]} * (starts[Q + 1] - starts[Q]);
      if (p + size > words) stopf("\n%d: pair record '%s' of process %d ends inside a block\n", Iproc, in, q);
      // A block whose orbitals have different owners is kept by both: with two processes, pair (1,
      // 2) stays on process 1 for orbital 1 and on process 0 for orbital 2.
      if (ours(x) || ours(y)) {
        std::vector<double>& k = kept[int64_t{x} * no + y];
        k.insert(k.end(), stream.begin() + p, stream.begin() + p + size);
      }
      p += size;
    }
  }

  // The pairs in the order of E2cNNoo, with the counts over all processes.
  int64_t owned[2] = {0, 0};
  for (int i = Iproc; i < no; i += Nproc)
    for (int j = 0; j < no; ++j) {
      for (const int64_t v : {int64_t{i} * no + j, int64_t{j} * no + i}) {
        owned[0] += global[v];
        owned[1] += global[noo + v];
      }
    }
  // Visits the pairs exactly as the write loop below does, because the record is allocated to this
  // length. The diagonal pair counts once. If both orbitals are ours, the pair appears under each:
  // one process with no = 2 writes (0,0), (0,1), (1,0), then (1,0), (0,1), (1,1).
  int64_t stream_words = 0;
  for (int i = Iproc; i < no; i += Nproc)
    for (int j = 0; j < no; ++j) {
      stream_words += static_cast<int64_t>(kept[int64_t{i} * no + j].size());
      if (j != i) stream_words += static_cast<int64_t>(kept[int64_t{j} * no + i].size());
    }
  const int64_t head = header_bytes(ns, no);
  disk_alloc(out, head + 8 * stream_words);
  // Pair (x, y) at entry x O + y of both count tables; E2cNNoo sums the two orders.
  const int32_t largest = w[0];
  const int32_t h2[2] = {largest, ns};
  disk_write(out, 0, owned, sizeof owned);
  disk_write(out, 16, h2, sizeof h2);
  disk_write(out, 24, starts.data(), 4 * (int64_t{ns} + 1));
  if (noo > 0) disk_write(out, 24 + 4 * (int64_t{ns} + 1), global.data(), 8 * noo);
  int64_t at = head;
  for (int i = Iproc; i < no; i += Nproc)
    for (int j = 0; j < no; ++j)
      for (int side = 0; side < (j != i ? 2 : 1); ++side) {
        const std::vector<double>& k = kept[side == 0 ? int64_t{i} * no + j : int64_t{j} * no + i];
        if (!k.empty()) disk_write(out, at, k.data(), 8 * static_cast<int64_t>(k.size()));
        at += 8 * static_cast<int64_t>(k.size());
      }
}

// Takes the same route as EMP2oo, from dirRnono through sortRnnoo to E2cNNoo, without the timers
// and the block counts. E[0] must hold the reference energy on entry, as the correlation energy is
// added to it on the master.
void ELMP2(const char* molecule, const char* basis, const char* estimates, const char* orbitals, const char* energies,
           double* E, double x, int nc, int no, int N) {
  const int64_t n = N;
  // Made for the localised orbitals of this route; nothing fills them yet.
  if (master) {
    disk_alloc(conv_rec::kLocCno, 8 * n * n);
    disk_alloc(conv_rec::kXCo, 8 * 3 * n);
  }
  std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
  dirRnono(molecule, basis, conv_rec::kRonon, orbitals, estimates, blocks.data(), x, values.data(), nc, no);
  sortRnnoo(conv_rec::kRnono, conv_rec::kRonon, conv_rec::kRtmp, no);
  double E2 = 0.0;
  E2cNNoo(conv_rec::kRnono, orbitals, energies, &E2, nc, no);
  if (master) {
    E[0] += E2;
    std::printf("\n E2 = %15.8lf\n E  = %15.8lf\n\n", E2, E[0]);
    std::fflush(stdout);
  }
  disk_free(conv_rec::kRnono);
  disk_free(conv_rec::kRonon);
  if (master) {
    disk_free(conv_rec::kXCo);
    disk_free(conv_rec::kLocCno);
  }
}

// Each step reads the record the one before it made: dirRnono writes kRonon, sortRnnoo reorders it
// into kRnono, E2cNNoo sums the energy from that. Collective; E[0] is increased on the master
// only, so it must come in with the energy to be corrected.
void EMP2oo(const char* molecule, const char* basis, const char* estimates, const char* orbitals,
            const char* energies, double* E, double x, int nc, int no, int N) {
  (void)N;
  constexpr char kTimeIj[] = "Integral Transformation (ij)";
  constexpr char kTimeAb[] = "Integral Transformation (ab)";
  if (master) {
    std::printf("\n\n Second Order Correlation Energy:");
    std::fflush(stdout);
  }
  timer(kTimeIj, '0');
  timer(kTimeIj, '-');
  std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
  dirRnono(molecule, basis, conv_rec::kRonon, orbitals, estimates, blocks.data(), x, values.data(), nc, no);
  // The per-process counts are gathered on the master only, and with a single process the table
  // would just repeat its total.
  if (master && Nproc > 1) {
    int64_t tb = 0, tv = 0;
    for (int p = 0; p < Nproc; ++p) {
      std::printf(" %11lld blocks, %12lld integrals on node %2d\n", static_cast<long long>(blocks[p]),
                  static_cast<long long>(values[p]), p);
      tb += blocks[p];
      tv += values[p];
    }
    std::printf(" %11lld blocks, %12lld integrals total\n", static_cast<long long>(tb), static_cast<long long>(tv));
  }
  timer(kTimeIj, '+');
  timer(kTimeIj, 'r');
  // Stands between the two timed sections, so the exchange counts towards neither of them.
  sortRnnoo(conv_rec::kRnono, conv_rec::kRonon, conv_rec::kRtmp, no);
  timer(kTimeAb, '0');
  timer(kTimeAb, '-');
  double E2 = 0.0;
  E2cNNoo(conv_rec::kRnono, orbitals, energies, &E2, nc, no);
  timer(kTimeAb, '+');
  timer(kTimeAb, 'r');
  if (master) {
    E[0] += E2;
    std::printf("\n E2 = %15.8lf\n E  = %15.8lf\n\n", E2, E[0]);
    std::fflush(stdout);
  }
  // Outside the master block because each process made its own pair records.
  disk_free(conv_rec::kRnono);
  disk_free(conv_rec::kRonon);
}

}  // namespace qv
