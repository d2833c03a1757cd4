// Distributed sparse products. The needs of the stored C blocks are found
// on the patterns alone (mi_imulmm), the needed X and Y blocks are gathered
// from their holders once, and the block products run as dense mulmm
// calls. A row-major block is the column-by-column array of its
// transpose, so C(i, t) += Y(i, l) X(l, t) is formed as C^T += X^T Y^T.
// Tests: tests/models/qm/sparse/sparse_mpi_test.cpp (1, 2 and 3 processes).
#include "models/qm/sparse/sparse_products.hpp"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/domain_blocks.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "models/qm/sparse/pattern_sets.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Without an offset array each block has size 1, so the same loops also serve matrices of single
// numbers. With offsets {0, 2, 5}, block 1 has size 5 - 2 = 3.
int size_of(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }

// The matrix is built in three steps, and each step returns the pointer to go on with. The row
// starts must be in place before mi_ma1, and the column list is written through the pointer mi_ma1
// returned. The blocks are not zeroed here; a caller that needs zeros clears them itself, as
// mi_movmmd does.
SparseBlockMatrix* matrix_over(const int32_t* co, const int32_t* ro, const int32_t* c, const int32_t* rs, int n) {
  SparseBlockMatrix* M = mi_ma0(n);
  std::memcpy(M->row_start, rs, sizeof(int32_t) * static_cast<size_t>(n + 1));
  M = mi_ma1(M, n);
  std::memcpy(M->col_list, c, sizeof(int32_t) * static_cast<size_t>(rs[n]));
  return mi_ma(M, co, ro, n, 0);
}

// The stacked rows and packed panels of mi_mulmm1, kept for the process
// and only grown: the products of an SCF repeat on the same patterns, and
// fresh pages for every product cost more in faults than they hold.
double* product_scratch(int64_t n) {
  // One buffer serves the whole process, so a pointer from an earlier call is void once a larger
  // request arrives, and two products must not run in it at the same time. A request that fits
  // returns the old contents, so mi_mulmm1 may read only what it has written itself.
  static std::vector<double> scratch;
  if (static_cast<int64_t>(scratch.size()) < n) {
    // Emptying and shrinking first lets the old memory go before the larger block is taken, and
    // spares copying values that nobody reads again.
    scratch.clear();
    scratch.shrink_to_fit();
    scratch.resize(static_cast<size_t>(n));
  }
  return scratch.data();
}

}  // namespace

// Each row i of C is gathered once into one stacked array, the blocks of
// its columns one above the other, and each inner row l of X likewise (once,
// at its first use). A run of X(l, t) blocks whose columns follow each other
// in C's row then meets Y(i, l) in one tall product into the stacked row; a
// run over the whole X row uses that row packed once. An element of C still
// receives alpha times one chain per block product, in the order of Y's row
// (a chain depends only on its row, column and inner size), so the bits are
// those of one mulmm call per block pair.
void mi_mulmm1(double** X, double** Y, double** C, const double* xnorm, const double* ynorm, const int32_t* co,
               double alpha, double screen2, const int32_t* inner, const int32_t* ro, const int32_t* xc,
               const int32_t* yc, const int32_t* cc, const int32_t* xrs, const int32_t* yrs, const int32_t* crs,
               int n) {
  // The tables below are indexed by columns of both C and X, so their length is one more than the
  // largest column of either. It starts at 1 so that empty patterns still give valid arrays.
  int ncols = 1;
  for (int j = 0; j < crs[n]; ++j) ncols = cc[j] + 1 > ncols ? cc[j] + 1 : ncols;
  for (int j = 0; j < xrs[n]; ++j) ncols = xc[j] + 1 > ncols ? xc[j] + 1 : ncols;
  // For the row of C being worked on, slot maps a column to its block index, or -1 where C has no
  // such block, and place gives the first line of that block in the stacked row. Outside a row's
  // turn every slot is -1.
  std::vector<int32_t> slot(ncols, -1), place(ncols, 0);
  // Each X row's stacked height, its stacked and packed copies, the place of
  // each X block in its row, and the largest row of C.
  std::vector<int32_t> height(n, 0), xoff(static_cast<size_t>(xrs[n]) + 1, 0);
  // Both are running sums in doubles: at places the packed panels of each X row, sat its plain
  // stacked copy.
  std::vector<int64_t> at(n + 1, 0), sat(n + 1, 0);
  int64_t tall = 1;
  // For an X row with block heights 2, 3 and 1, xoff becomes 0, 2, 5 and height 6; with an inner
  // size of 4 its stacked copy takes 24 doubles.
  for (int l = 0; l < n; ++l) {
    for (int b = xrs[l]; b < xrs[l + 1]; ++b) {
      xoff[b] = height[l];
      height[l] += size_of(co, xc[b]);
    }
    const int k = size_of(inner, l);
    at[l + 1] = at[l] + mulmm_left_doubles(height[l], k);
    sat[l + 1] = sat[l] + int64_t{height[l]} * k;
  }
  // One stacked row of C is held at a time, so room for the largest is enough.
  for (int i = 0; i < n; ++i) {
    int64_t h = 0;
    for (int j = crs[i]; j < crs[i + 1]; ++j) h += size_of(co, cc[j]);
    tall = std::max(tall, h * size_of(ro, i));
  }
  double *panels = nullptr, *S = nullptr, *T = nullptr;
  // The states of an X row are 0 for not yet copied, 1 for stacked and 2 for stacked and packed.
  // They hold for the whole call, so later rows of C reuse the copies; X must not change
  // meanwhile.
  std::vector<char> ready(n, 0);
  // Without norms nothing is skipped. With them a pair is left out when the product of its norms
  // is at or below screen2, so equality also skips.
  auto screened = [&](int b, int a) { return xnorm && screen2 >= xnorm[b] * ynorm[a]; };
  for (int i = 0; i < n; ++i) {
    // A row without C blocks has nowhere to put a product. If every row is empty, the scratch is
    // never asked for.
    if (crs[i] == crs[i + 1]) continue;
    const int m = size_of(ro, i);
    if (!T) {
      // The scratch is divided into the packed panels, then the stacked X rows, then the one
      // stacked row of C. The first row that has blocks sets this up for all later ones.
      panels = product_scratch(at[n] + sat[n] + tall);
      S = panels + at[n];
      T = S + sat[n];
    }
    // C's row i stacked: block j's column c at place[t] + H c.
    int H = 0;
    for (int j = crs[i]; j < crs[i + 1]; ++j) {
      slot[cc[j]] = j;
      place[cc[j]] = H;
      H += size_of(co, cc[j]);
    }
    // The present values of C are copied in because the products below add to them (the factor 1.0
    // after alpha). A block of width w has its m columns w apart in C but H apart in the stack.
    for (int j = crs[i]; j < crs[i + 1]; ++j) {
      const int w = size_of(co, cc[j]);
      for (int c = 0; c < m; ++c)
        std::memcpy(T + place[cc[j]] + int64_t{H} * c, C[j] + int64_t{w} * c, sizeof(double) * w);
    }
    for (int a = yrs[i]; a < yrs[i + 1]; ++a) {
      const int l = yc[a], k = size_of(inner, l), Hl = height[l];
      double* Sl = S + sat[l];
      // Stacking waits for the first Y block that needs row l, so X rows that no Y block here
      // refers to cost no copy.
      if (!ready[l]) {
        for (int b = xrs[l]; b < xrs[l + 1]; ++b) {
          const int w = size_of(co, xc[b]);
          for (int c = 0; c < k; ++c)
            std::memcpy(Sl + xoff[b] + int64_t{Hl} * c, X[b] + int64_t{w} * c, sizeof(double) * w);
        }
        ready[l] = 1;
      }
      for (int b = xrs[l]; b < xrs[l + 1];) {
        // A column missing from C's row is dropped here, which is what confines the product to C's
        // stored pattern. A screened pair is dropped likewise, and both end the run before them.
        if (slot[xc[b]] < 0 || screened(b, a)) {
          ++b;
          continue;
        }
        // If C's row has columns 1, 4, 5, 9 and the X row 4, 5, 7, 9, the slots of the latter are
        // 1, 2, -1, 3. Columns 4 and 5 form one run, 7 is skipped and 9 is a run by itself.
        // Neighbouring slots mean neighbouring places in the stacked row, so one call can write
        // the whole run.
        int e = b + 1;
        while (e < xrs[l + 1] && slot[xc[e]] == slot[xc[e - 1]] + 1 && !screened(e, a)) ++e;
        // At the end of the X row the height closes the run, because xoff[e] would already belong
        // to the next row, where it starts again at 0.
        const int rows = (e < xrs[l + 1] ? xoff[e] : Hl) - xoff[b];
        double* to = T + place[xc[b]];
        // Packing is considered only for a run over a whole X row of several blocks; partial runs
        // and single blocks are multiplied straight from the stacked copy.
        if (b == xrs[l] && e == xrs[l + 1] && e - b > 1) {
          // The panels are made once and serve every later row of C that takes the packed path
          // with the same l.
          if (ready[l] == 1) {
            mulmm_pack_left(Sl, Hl, k, 1, panels + at[l]);
            ready[l] = 2;
          }
          // The packed call writes from the top of the stacked row with H as its full height, so
          // the run must also fill C's row completely. Otherwise the same product is formed from
          // the unpacked copy at the run's own place.
          if (place[xc[b]] == 0 && rows == H)
            mulmm_packed_left(panels + at[l], Y[a], T, H, k, m, alpha, 1.0, 1, 1);
          else
            mulmm_ld(Sl, Hl, 1, Y[a], k, 1, to, H, rows, k, m, alpha, 1.0);
        } else {
          mulmm_ld(Sl + xoff[b], Hl, 1, Y[a], k, 1, to, H, rows, k, m, alpha, 1.0);
        }
        b = e;
      }
    }
    // The finished row goes back to its separate blocks and its slots are cleared. A slot left set
    // would make a later row take that column for its own and write at a stale place. Clearing
    // just these columns keeps the cost to the length of the row.
    for (int j = crs[i]; j < crs[i + 1]; ++j) {
      const int w = size_of(co, cc[j]);
      for (int c = 0; c < m; ++c)
        std::memcpy(C[j] + int64_t{w} * c, T + place[cc[j]] + int64_t{H} * c, sizeof(double) * w);
      slot[cc[j]] = -1;
    }
  }
}

// Forms C += alpha Y X in three stages: mi_imulmm lists which X and Y blocks the local C pattern
// needs and who holds them, mi_movmmk brings those blocks into TX and TY, and mi_mulmm1 multiplies
// locally. The local patterns (xlc, ylc) describe what this process stores, the global ones (xgc,
// ygc) with the holders xh and yh what all processes store.
void mi_mulmm(double** X, double** Y, double** C, const int32_t* co, const int32_t* inner, const int32_t* ro,
              double alpha, double screen, const int32_t* xlc, const int32_t* ylc, const int32_t* cc,
              const int32_t* xlrs, const int32_t* ylrs, const int32_t* crs, const int32_t* xgc, const int32_t* ygc,
              const int32_t* xh, const int32_t* yh, const int32_t* xgrs, const int32_t* ygrs, int n, int xmode,
              int ymode) {
  int32_t *kxc, *kyc, *kxt, *kyt, *kxrs, *kyrs;
  // The six arrays set by this call are read for the layouts, the moves and the norm counts below,
  // so needs is released only at the very end.
  int32_t* needs = mi_imulmm(&kxc, &kyc, &kxt, &kyt, &kxrs, &kyrs, xgc, ygc, xh, yh, xgrs, ygrs, cc, crs, n);
  SparseBlockMatrix* TX = matrix_over(co, inner, kxc, kxrs, n);
  SparseBlockMatrix* TY = matrix_over(inner, ro, kyc, kyrs, n);
  // X and Y are fetched in one exchange. X has co by inner blocks and Y inner by ro, so the shared
  // inner sizes stand second in one entry and first in the other.
  const BlockMove moves[2] = {{TX->table, X, co, inner, TX->col_list, xlc, kxt, TX->row_start, xlrs, xmode, 1},
                              {TY->table, Y, inner, ro, TY->col_list, ylc, kyt, TY->row_start, ylrs, ymode, 1}};
  mi_movmmk(moves, 2, n);
  // With a positive threshold the norms are taken from the fetched blocks, X's first and Y's after
  // them from position ex. The threshold is passed on squared. Zero or a negative value turns
  // screening off altogether, and the product then runs without norms.
  if (screen > 0.0) {
    const int ex = kxrs[n], ey = kyrs[n];
    double* norms = arena_alloc<double>(ex + ey + 1);
    mi_a2m(norms, TX->table, co, inner, TX->col_list, TX->row_start, n);
    mi_a2m(norms + ex, TY->table, inner, ro, TY->col_list, TY->row_start, n);
    mi_mulmm1(TX->table, TY->table, C, norms, norms + ex, co, alpha, screen * screen, inner, ro, TX->col_list,
              TY->col_list, cc, TX->row_start, TY->row_start, crs, n);
  } else {
    mi_mulmm1(TX->table, TY->table, C, nullptr, nullptr, co, alpha, 0.0, inner, ro, TX->col_list, TY->col_list, cc,
              TX->row_start, TY->row_start, crs, n);
  }
  arena_free(needs);
}

namespace {

using Pat = DomainPattern;

// The local domain pattern of an atom pattern, by the storage word: a
// store by half reduced to the lower triangle of its symmetrisation, the
// pair form symmetrised in full, a general store (also used transposed)
// as it is.
Pat domain_pattern(const int32_t* cols, const int32_t* rs, const int32_t* atoms, const int32_t* ds,
                   const int32_t* domain, int na, int nd, int word) {
  // The first call, without a column array, gives the entry count and the second fills the
  // columns. The array has room for 2t + 1 entries because adding mirrored entries can at most
  // double them. Its size is therefore not the pattern's length: readers must take rs[nd].
  Pat p;
  p.rs.assign(nd + 1, 0);
  const int t = mi_kccrr(nullptr, p.rs.data(), cols, rs, atoms, ds, domain, na, nd);
  p.cols.assign(2 * static_cast<size_t>(t) + 1, 0);
  mi_kccrr(p.cols.data(), p.rs.data(), cols, rs, atoms, ds, domain, na, nd);
  // Word 8 has to be tested first, since it is even and would otherwise be taken for a store by
  // half. Words 1 and -1 are both odd, so neither branch touches them.
  if (word == 8)
    mi_ku(p.cols.data(), p.rs.data(), nd, 1);
  else if ((word & 1) == 0)
    mi_ku(p.cols.data(), p.rs.data(), nd, 0);
  return p;
}

// An operand's global domain pattern and holders (mirrored for a store by
// half, transposed for an operand used transposed), as mi_lmp1 and mi_kmp1
// build them.
struct Global {
  // The pattern and the word are input; global and holder are filled by global_patterns, with one
  // holder process for each global entry. The pointers must stay valid until that call returns.
  const Pat* local;
  int word;
  Pat* global;
  std::vector<int32_t>* holder;
};

// The operands of one call travel together: one sum of their row counts
// (with the entries each process sends, so that the master knows the length
// of every message), one message of local patterns from each process to the
// master and one broadcast of the results.
void global_patterns(const Global* ops, int k, int nd) {
  // Every process has to call this with the same operands in the same order, since the messages
  // are laid out by operand number and by the shared counts.
  const int N = Nproc;
  const size_t rows = static_cast<size_t>(k) * nd;
  // The row counts of all operands come first, then one length per process and operand. With k =
  // 2, nd = 3 and two processes there are 6 + 4 numbers, and the length sent by process 1 for
  // operand 0 is at 6 + 1 * 2 + 0 = 8.
  std::vector<int32_t> counts(rows + static_cast<size_t>(N) * k, 0);
  auto sent = [&](int p, int m) -> int32_t& { return counts[rows + static_cast<size_t>(p) * k + m]; };
  // Only words 0 and 2 are mirrored here. The pair form was already made full by domain_pattern,
  // so mirroring it again would count its entries twice.
  auto mirror = [&](int m) { return (ops[m].word & 1) == 0 && (ops[m].word & 8) == 0; };
  for (int m = 0; m < k; ++m) {
    const Pat& l = *ops[m].local;
    // entries of each global row
    mi_count_rows(counts.data() + static_cast<size_t>(m) * nd, mirror(m) ? l.cols.data() : nullptr, l.rs.data(), nd);
    // Each process fills only its own length and leaves the others at zero, so the sum over
    // processes hands every length through unchanged.
    sent(Iproc, m) = l.rs[nd];
  }
  mpi_message(counts.data(), static_cast<int64_t>(counts.size()), kMsgInt32, 0, '+');
  mpi_message(counts.data(), static_cast<int64_t>(counts.size()), kMsgInt32, 0, 'b');
  int64_t all = 0;
  // From the summed counts every process derives the same row starts, so they need no message of
  // their own. Row counts 2, 0, 3 give the starts 0, 2, 2, 5.
  for (int m = 0; m < k; ++m) {
    Pat& g = *ops[m].global;
    g.rs.assign(nd + 1, 0);
    for (int i = 0; i < nd; ++i) g.rs[i + 1] = g.rs[i] + counts[static_cast<size_t>(m) * nd + i];
    const int t = g.rs[nd];
    g.cols.assign(t > 0 ? t : 1, 0);
    ops[m].holder->assign(t > 0 ? t : 1, 0);
    // Each entry takes two numbers in the results, its column and its holder.
    all += 2 * int64_t{t};
  }
  std::vector<int32_t> results(all > 0 ? all : 1);
  if (!master) {
    std::vector<int32_t> out;
    // For each operand the nd + 1 row starts go first and then exactly rs[nd] columns, the spare
    // room in cols being left out. The master's length sum and its unpacking rely on this order.
    for (int m = 0; m < k; ++m) {
      const Pat& l = *ops[m].local;
      out.insert(out.end(), l.rs.begin(), l.rs.begin() + nd + 1);
      out.insert(out.end(), l.cols.begin(), l.cols.begin() + l.rs[nd]);
    }
    mpi_message(out.data(), static_cast<int64_t>(out.size()), kMsgInt32, 0, 's');
  } else {
    std::vector<std::vector<int32_t>> from(N);
    for (int p = 1; p < N; ++p) {
      int64_t length = 0;
      for (int m = 0; m < k; ++m) length += nd + 1 + sent(p, m);
      from[p].resize(length);
      mpi_message(from[p].data(), length, kMsgInt32, p, 'r');
    }
    // For each process, at remembers how far its message has been read, as the operands are taken
    // one after the other.
    std::vector<int64_t> at(N, 0);
    int32_t* r = results.data();
    for (int m = 0; m < k; ++m) {
      const int32_t* gs = ops[m].global->rs.data();
      const int total = gs[nd];
      int32_t* global = r;
      // The cursor is a copy of the row starts that the placing calls share, so each process's
      // entries go in behind those placed before and the starts stay whole for the sort.
      std::vector<int32_t> cursor(gs, gs + nd), hold(total > 0 ? total : 1, 0);
      // The master's own pattern enters as holder 0; the received ones follow with their process
      // number p.
      mi_place_rows(global, hold.data(), cursor.data(), ops[m].local->cols.data(), ops[m].local->rs.data(), nd,
                    mirror(m), 0);
      for (int p = 1; p < N; ++p) {
        const int32_t* s = from[p].data() + at[p];
        mi_place_rows(global, hold.data(), cursor.data(), s + nd + 1, s, nd, mirror(m), p);
        at[p] += nd + 1 + sent(p, m);
      }
      // The holders are sorted along with the columns, so that each still belongs to its entry.
      // They are then stored right behind the columns of the same operand.
      mi_sort_rows(global, hold.data(), gs, nd);
      std::copy(hold.begin(), hold.begin() + total, r + total);
      r += 2 * int64_t{total};
    }
  }
  mpi_message(results.data(), all, kMsgInt32, 0, 'b');
  // The master unpacks the broadcast just as the others do, so all processes end with equal
  // patterns and holders.
  const int32_t* r = results.data();
  for (int m = 0; m < k; ++m) {
    Pat& g = *ops[m].global;
    const int total = g.rs[nd];
    std::copy(r, r + total, g.cols.begin());
    std::copy(r + total, r + 2 * int64_t{total}, ops[m].holder->begin());
    r += 2 * int64_t{total};
    // Counts and messages describe the operand as it is stored. The transposition comes last and
    // on each process by itself, which saves sending anything for it.
    if (ops[m].word < 0) mi_kvt(g.cols.data(), ops[m].holder->data(), g.rs.data(), nd);
  }
}

}  // namespace

namespace {

using Frame = DomainFrame;

// The frame keeps the pointers co, inner, ro and domain, not copies, so those arrays must outlive
// it. Each domain number has to lie between 0 and nd - 1.
Frame frame_of(const int32_t* co, const int32_t* inner, const int32_t* ro, const int32_t* domain, int na, int nd) {
  Frame f;
  f.co = co, f.inner = inner, f.ro = ro, f.domain = domain, f.na = na, f.nd = nd;
  f.ds.assign(nd + 1, 0);
  f.atoms.assign(na, 0);
  // Atoms are grouped by a counting sort that keeps them ascending within a domain. With domain
  // {1, 0, 1} and two domains, the starts become {0, 1, 3} and the atom list {1, 0, 2}.
  for (int a = 0; a < na; ++a) ++f.ds[domain[a] + 1];
  for (int d = 0; d < nd; ++d) f.ds[d + 1] += f.ds[d];
  std::vector<int32_t> cur(f.ds.begin(), f.ds.end() - 1);
  for (int a = 0; a < na; ++a) f.atoms[cur[domain[a]]++] = a;
  // A missing offset array leaves its two tables at zero. Sums and copies use this, as they have
  // no inner index.
  auto nrc = [&](const int32_t* off, std::vector<int32_t>& at, std::vector<int32_t>& dom) {
    at.assign(na, 0);
    dom.assign(nd + 1, 0);
    if (off) mi_nrc(at.data(), dom.data(), off, f.atoms.data(), f.ds.data(), na, nd);
  };
  nrc(co, f.aco, f.dco);
  nrc(inner, f.ain, f.din);
  nrc(ro, f.aro, f.dro);
  return f;
}

// Words 1 (general), -1 (general, used transposed), 0 and 2 (by half) for
// every operand; 8 (pair form) for the operands of sums and copies and for
// a copy's result.
void check_words(const char* routine, std::initializer_list<int> words, bool pair, bool transposed) {
  // The flags let callers narrow the choice: products refuse the pair form everywhere, and a
  // result is never accepted as transposed.
  for (int w : words)
    if (!(w == 1 || w == 0 || w == 2 || (pair && w == 8) || (transposed && w == -1)))
      stopf("%s: storage word %d not available\n", routine, w);
}

// A new result over the domain pattern dc: divided by the domain owners
// (whole rows for a general word, owned lower pairs otherwise, made full
// again for the pair form), expanded to atoms, laid out (with the pair flag
// for word 8) and zeroed; mine receives the local domain pattern.
SparseBlockMatrix* new_result(const Pat& dc, const Frame& f, const int32_t* co, const int32_t* ro,
                              const int32_t* domain, const int32_t* owner, int na, int nd, int wordC, Pat& mine) {
  const bool genC = (wordC & 1) != 0, pair = wordC == 8;
  mine.rs.assign(nd + 1, 0);
  if (genC) {
    mine.cols.assign(dc.cols.size(), 0);
    mi_km1np(mine.cols.data(), mine.rs.data(), dc.cols.data(), dc.rs.data(), owner, nd, Iproc);
  } else {
    // The full pattern is built in a copy, as dc is shared with the caller, with room for every
    // entry to gain a mirror image.
    Pat full = dc;
    full.cols.resize(2 * static_cast<size_t>(dc.rs[nd]) + 1);
    mi_ku(full.cols.data(), full.rs.data(), nd, 1);
    // Ownership is settled per entry of the full pattern, and mi_km1p then picks this process's
    // share from it.
    std::vector<int32_t> eo(full.rs[nd] > 0 ? full.rs[nd] : 1);
    mi_p2m(eo.data(), full.cols.data(), full.rs.data(), owner, Nproc, nd);
    mine.cols.assign(full.cols.size(), 0);
    mi_km1p(mine.cols.data(), mine.rs.data(), full.cols.data(), eo.data(), full.rs.data(), nd, Iproc, 0);
    if (pair) mi_ku(mine.cols.data(), mine.rs.data(), nd, 1);
  }
  std::vector<int32_t> crs(na + 1);
  // As with the domain patterns, one pass counts and a second fills, here for the atom patterns.
  const int ce = mi_krrcc(nullptr, crs.data(), mine.cols.data(), mine.rs.data(), f.atoms.data(), f.ds.data(), domain,
                          na, nd, genC ? 1 : 0);
  std::vector<int32_t> ccols(ce > 0 ? ce : 1);
  mi_krrcc(ccols.data(), crs.data(), mine.cols.data(), mine.rs.data(), f.atoms.data(), f.ds.data(), domain, na, nd,
           genC ? 1 : 0);
  SparseBlockMatrix* C = mi_ma0(na);
  std::memcpy(C->row_start, crs.data(), sizeof(int32_t) * static_cast<size_t>(na + 1));
  C = mi_ma1(C, na);
  std::memcpy(C->col_list, ccols.data(), sizeof(int32_t) * static_cast<size_t>(crs[na]));
  // The steps are those of matrix_over, repeated because the pair flag has to reach mi_ma, where
  // matrix_over passes 0.
  C = mi_ma(C, co, ro, na, pair ? 1 : 0);
  // The products and sums that follow add to the blocks, so a new result must start from zero. The
  // blocks lie in one stretch of count doubles from the first block on.
  std::memset(C->table[0], 0, sizeof(double) * static_cast<size_t>(C->count));
  return C;
}

// The union (L null) or product pattern of global domain patterns.
Pat result_pattern(const Pat& r, const Pat* l, const Pat* x, const int32_t* owner, int nd) {
  // For a product, r and l are the patterns of A and B, and x is that of an added matrix whose
  // blocks must find a place too. For a sum, l is null and r and x are the two terms.
  Pat dc;
  dc.rs.assign(nd + 1, 0);
  const int32_t* lc = l ? l->cols.data() : nullptr;
  const int32_t* lr = l ? l->rs.data() : nullptr;
  const int32_t* xc = x ? x->cols.data() : nullptr;
  const int32_t* xr = x ? x->rs.data() : nullptr;
  const int t = mi_kmmp(nullptr, dc.rs.data(), r.cols.data(), r.rs.data(), lc, lr, xc, xr, owner, nd, nd);
  dc.cols.assign(t > 0 ? t : 1, 0);
  mi_kmmp(dc.cols.data(), dc.rs.data(), r.cols.data(), r.rs.data(), lc, lr, xc, xr, owner, nd, nd);
  return dc;
}

// The shape of a stored operand at atom and domain level: an operand used
// transposed is stored as its transpose, so its two offset arrays change
// roles.
struct Shape {
  const int32_t *aco, *aro, *acoff, *aroff, *dco, *dro;
};

Shape shape_of(int word, const int32_t* co, const int32_t* ro, const std::vector<int32_t>& acoff,
               const std::vector<int32_t>& aroff, const std::vector<int32_t>& dco, const std::vector<int32_t>& dro) {
  // The atom and domain offsets are swapped together; changing only one level would pair blocks
  // with the wrong sizes.
  if (word < 0) return {ro, co, aroff.data(), acoff.data(), dro.data(), dco.data()};
  return {co, ro, acoff.data(), aroff.data(), dco.data(), dro.data()};
}

// The atom blocks of an operand as a domain-level matrix over its local
// domain pattern (a transposed operand moved as the general one it is).
SparseBlockMatrix* on_domains(double** A, const int32_t* acols, const int32_t* ars, const Pat& l, const Shape& s,
                              const int32_t* domain, int na, int nd, int word) {
  // The last argument 0 moves from atom blocks to domain blocks; the calls with 1 elsewhere go the
  // other way. Word -1 becomes 1 here because shape_of has already exchanged the offsets.
  SparseBlockMatrix* T = matrix_over(s.dco, s.dro, l.cols.data(), l.rs.data(), nd);
  mi_movmmc(T->table, A, s.aco, s.aro, s.acoff, s.aroff, s.dco, s.dro, domain, acols, ars, T->col_list, T->row_start,
            na, nd, word < 0 ? 1 : word, 0);
  return T;
}

// C += alpha B A on domain blocks over the local domain patterns la, lb, lc.
void product_on_domains(double** A, double** B, double** C, const int32_t* ccols, const int32_t* crs,
                        const int32_t* acols, const int32_t* ars, const int32_t* bcols, const int32_t* brs,
                        const Pat& la, const Pat& lb, const Pat& lc, const Pat& ga, const std::vector<int32_t>& ha,
                        const Pat& gb, const std::vector<int32_t>& hb, const Frame& f, const int32_t* co,
                        const int32_t* inner, const int32_t* ro, const int32_t* domain, int na, int nd, double alpha,
                        double screen, int wordA, int wordB, int wordC) {
  const Shape sa = shape_of(wordA, co, inner, f.aco, f.ain, f.dco, f.din);
  const Shape sb = shape_of(wordB, inner, ro, f.ain, f.aro, f.din, f.dro);
  const Shape sc = shape_of(wordC, co, ro, f.aco, f.aro, f.dco, f.dro);
  SparseBlockMatrix* TA = on_domains(A, acols, ars, la, sa, domain, na, nd, wordA);
  SparseBlockMatrix* TB = on_domains(B, bcols, brs, lb, sb, domain, na, nd, wordB);
  // C is loaded with its present values, so the product adds to them and the later move back can
  // store complete blocks.
  SparseBlockMatrix* TC = on_domains(C, ccols, crs, lc, sc, domain, na, nd, wordC);
  // The local patterns say where TA and TB keep their blocks, while the global patterns with their
  // holders tell mi_mulmm where to fetch those that other processes hold.
  mi_mulmm(TA->table, TB->table, TC->table, f.dco.data(), f.din.data(), f.dro.data(), alpha, screen, TA->col_list,
           TB->col_list, TC->col_list, TA->row_start, TB->row_start, TC->row_start, ga.cols.data(), gb.cols.data(),
           ha.data(), hb.data(), ga.rs.data(), gb.rs.data(), nd, wordA, wordB);
  mi_movmmc(TC->table, C, co, ro, f.aco.data(), f.aro.data(), f.dco.data(), f.dro.data(), domain, ccols, crs,
            TC->col_list, TC->row_start, na, nd, wordC, 1);
  arena_free(TA);
}

// C += alpha op(P) on domain blocks: P's blocks fetched from their holders
// (the pair form as a general store, its domain blocks being full).
void sum_on_domains(double** C, const int32_t* ccols, const int32_t* crs, double** P, const int32_t* pcols,
                    const int32_t* prs, const Pat& lc, const Pat& lp, const Pat& gp, const std::vector<int32_t>& hp,
                    const Frame& f, const int32_t* co, const int32_t* ro, const int32_t* domain, int na, int nd,
                    double alpha, int wordC, int wordP) {
  // T carries C's present values and receives the sum, S is P's local share. Only T is moved back
  // to atoms.
  SparseBlockMatrix* T =
      on_domains(C, ccols, crs, lc, shape_of(wordC, co, ro, f.aco, f.aro, f.dco, f.dro), domain, na, nd, wordC);
  SparseBlockMatrix* S =
      on_domains(P, pcols, prs, lp, shape_of(wordP, co, ro, f.aco, f.aro, f.dco, f.dro), domain, na, nd, wordP);
  mi_addmmj(T->table, S->table, f.dco.data(), f.dro.data(), T->col_list, S->col_list, alpha, T->row_start, S->row_start,
            gp.cols.data(), hp.data(), gp.rs.data(), nd, wordP == 8 ? 1 : wordP);
  mi_movmmc(T->table, C, co, ro, f.aco.data(), f.aro.data(), f.dco.data(), f.dro.data(), domain, ccols, crs,
            T->col_list, T->row_start, na, nd, wordC, 1);
  arena_free(T);
}

// A negative drop keeps every block, while 0 still runs the filter. mi_kmz gets the same table,
// columns and row starts as source and target, so the pattern is rewritten in place. C is then
// laid out again from it and the pointer may change, hence the reference to the caller's pointer.
void filter(SparseBlockMatrix*& C, const int32_t* co, const int32_t* ro, double drop, int wordC, int na, int measure) {
  if (drop < 0.0) return;
  mi_kmz(C->table, C->table, co, ro, C->col_list, C->col_list, drop, C->row_start, C->row_start, wordC, na, measure);
  C = mi_ma(C, co, ro, na, 0);
  mi_amz(C->table, co, ro, C->col_list, C->row_start, wordC, drop, na, measure);
}

}  // namespace

// Returns a new C = alpha B A + beta R. The patterns of all operands are made global first, the
// result's pattern and division follow from them, and only then are blocks moved and multiplied. A
// null R leaves out the last term together with its pattern.
SparseBlockMatrix* mi_mulmma(double** A, double** B, double** R, const int32_t* acols, const int32_t* bcols,
                             double alpha, double beta, double drop, double screen, const int32_t* rcols,
                             const int32_t* ars, const int32_t* brs, const int32_t* rrs, const int32_t* co,
                             const int32_t* inner, const int32_t* ro, const int32_t* domain, const int32_t* owner,
                             int na, int nd, int wordA, int wordB, int wordC, int measure) {
  check_words("mi_mulmma", {wordA, wordB}, false, true);
  check_words("mi_mulmma", {wordC}, false, false);
  const bool genC = (wordC & 1) != 0;
  const Frame f = frame_of(co, inner, ro, domain, na, nd);
  const Pat la = domain_pattern(acols, ars, f.atoms.data(), f.ds.data(), domain, na, nd, wordA);
  const Pat lb = domain_pattern(bcols, brs, f.atoms.data(), f.ds.data(), domain, na, nd, wordB);
  Pat ga, gb, gr, lr;
  std::vector<int32_t> ha, hb, hr;
  // R is read in the storage kind of C, general or by half, so that both can be added block by
  // block on atoms.
  const int wordR = genC ? 1 : 0;
  if (R) lr = domain_pattern(rcols, rrs, f.atoms.data(), f.ds.data(), domain, na, nd, wordR);
  // The third entry is always written but is passed on only when R is given; otherwise its empty
  // pattern is never read.
  const Global ops[3] = {{&la, wordA, &ga, &ha}, {&lb, wordB, &gb, &hb}, {&lr, wordR, &gr, &hr}};
  global_patterns(ops, R ? 3 : 2, nd);
  const Pat dc = result_pattern(ga, &gb, R ? &gr : nullptr, owner, nd);
  Pat mine;
  SparseBlockMatrix* C = new_result(dc, f, co, ro, domain, owner, na, nd, wordC, mine);
  product_on_domains(A, B, C->table, C->col_list, C->row_start, acols, ars, bcols, brs, la, lb, mine, ga, ha, gb, hb, f,
                     co, inner, ro, domain, na, nd, alpha, screen, wordA, wordB, wordC);
  if (R) {
    if (genC)
      mi_addmm2(C->table, R, co, ro, C->col_list, rcols, beta, C->row_start, rrs, na);
    else
      mi_addmms(C->table, R, co, C->col_list, rcols, C->row_start, beta, rrs, (wordC & 2) ? 1 : 0, na, 0);
  }
  // Filtering waits until both terms are in, since a block small in one term may be large in the
  // sum.
  filter(C, co, ro, drop, wordC, na, measure);
  return C;
}

// Adds to an existing C whose pattern stays as it is: no result pattern is formed, no block is
// added and nothing is filtered. Product blocks outside C's domain pattern are not computed.
void mi_mulmmo(double** A, double** B, double** C, const int32_t* acols, const int32_t* bcols, const int32_t* ccols,
               double alpha, double screen, const int32_t* ars, const int32_t* brs, const int32_t* crs,
               const int32_t* co, const int32_t* inner, const int32_t* ro, const int32_t* domain, const int32_t*,
               int na, int nd, int wordA, int wordB, int wordC) {
  check_words("mi_mulmmo", {wordA, wordB}, false, true);
  check_words("mi_mulmmo", {wordC}, false, false);
  const Frame f = frame_of(co, inner, ro, domain, na, nd);
  const Pat la = domain_pattern(acols, ars, f.atoms.data(), f.ds.data(), domain, na, nd, wordA);
  const Pat lb = domain_pattern(bcols, brs, f.atoms.data(), f.ds.data(), domain, na, nd, wordB);
  const Pat lc = domain_pattern(ccols, crs, f.atoms.data(), f.ds.data(), domain, na, nd, wordC);
  Pat ga, gb;
  std::vector<int32_t> ha, hb;
  const Global ops[2] = {{&la, wordA, &ga, &ha}, {&lb, wordB, &gb, &hb}};
  global_patterns(ops, 2, nd);
  product_on_domains(A, B, C, ccols, crs, acols, ars, bcols, brs, la, lb, lc, ga, ha, gb, hb, f, co, inner, ro, domain,
                     na, nd, alpha, screen, wordA, wordB, wordC);
}

// Returns a new C = alpha P + beta Q on the union of both patterns, each operand taken as its
// storage word says.
SparseBlockMatrix* mi_addmma(double** P, double** Q, const int32_t* pcols, const int32_t* qcols, const int32_t* prs,
                             double alpha, double beta, double drop, const int32_t* qrs, const int32_t* co,
                             const int32_t* ro, const int32_t* domain, const int32_t* owner, int na, int nd, int wordP,
                             int wordQ, int wordC, int measure) {
  check_words("mi_addmma", {wordP, wordQ}, true, true);
  check_words("mi_addmma", {wordC}, false, false);
  const Frame f = frame_of(co, nullptr, ro, domain, na, nd);
  const Pat lp = domain_pattern(pcols, prs, f.atoms.data(), f.ds.data(), domain, na, nd, wordP);
  const Pat lq = domain_pattern(qcols, qrs, f.atoms.data(), f.ds.data(), domain, na, nd, wordQ);
  Pat gp, gq;
  std::vector<int32_t> hp, hq;
  const Global ops[2] = {{&lp, wordP, &gp, &hp}, {&lq, wordQ, &gq, &hq}};
  global_patterns(ops, 2, nd);
  const Pat dc = result_pattern(gp, nullptr, &gq, owner, nd);
  Pat mine;
  SparseBlockMatrix* C = new_result(dc, f, co, ro, domain, owner, na, nd, wordC, mine);
  // A null table leaves its term out, but the operand's pattern has already entered the union. Its
  // column list and row starts are therefore needed even then.
  if (P)
    sum_on_domains(C->table, C->col_list, C->row_start, P, pcols, prs, mine, lp, gp, hp, f, co, ro, domain, na, nd,
                   alpha, wordC, wordP);
  if (Q)
    sum_on_domains(C->table, C->col_list, C->row_start, Q, qcols, qrs, mine, lq, gq, hq, f, co, ro, domain, na, nd,
                   beta, wordC, wordQ);
  filter(C, co, ro, drop, wordC, na, measure);
  return C;
}

// Adds alpha P into an existing C, which may also be in pair form. Only P's pattern has to be made
// global, because C's blocks are changed where they lie.
void mi_addmmo(double** C, double** P, const int32_t* ccols, const int32_t* pcols, const int32_t* crs,
               const int32_t* prs, double alpha, const int32_t* co, const int32_t* ro, const int32_t* domain,
               const int32_t*, int na, int nd, int wordC, int wordP) {
  check_words("mi_addmmo", {wordP}, true, true);
  check_words("mi_addmmo", {wordC}, true, false);
  const Frame f = frame_of(co, nullptr, ro, domain, na, nd);
  const Pat lc = domain_pattern(ccols, crs, f.atoms.data(), f.ds.data(), domain, na, nd, wordC);
  const Pat lp = domain_pattern(pcols, prs, f.atoms.data(), f.ds.data(), domain, na, nd, wordP);
  Pat gp;
  std::vector<int32_t> hp;
  const Global op{&lp, wordP, &gp, &hp};
  global_patterns(&op, 1, nd);
  sum_on_domains(C, ccols, crs, P, pcols, prs, lc, lp, gp, hp, f, co, ro, domain, na, nd, alpha, wordC, wordP);
}

// Copies P into a new matrix divided by the domain owners, possibly with another storage word. It
// is a sum with factor 1.0 into zeroed blocks, and P's global pattern serves directly as that of
// the result, already transposed where P is used so.
SparseBlockMatrix* mi_movmma(double** P, const int32_t* pcols, const int32_t* prs, const int32_t* co, const int32_t* ro,
                             const int32_t* domain, const int32_t* owner, int na, int nd, int wordC, int wordP) {
  check_words("mi_movmma", {wordP}, true, true);
  check_words("mi_movmma", {wordC}, true, false);
  const Frame f = frame_of(co, nullptr, ro, domain, na, nd);
  const Pat lp = domain_pattern(pcols, prs, f.atoms.data(), f.ds.data(), domain, na, nd, wordP);
  Pat gp;
  std::vector<int32_t> hp;
  const Global op{&lp, wordP, &gp, &hp};
  global_patterns(&op, 1, nd);
  Pat mine;
  SparseBlockMatrix* C = new_result(gp, f, co, ro, domain, owner, na, nd, wordC, mine);
  sum_on_domains(C->table, C->col_list, C->row_start, P, pcols, prs, mine, lp, gp, hp, f, co, ro, domain, na, nd, 1.0,
                 wordC, wordP);
  return C;
}

// Callers that repeat products keep this frame and pass it to the functions below; it refers to
// their offset and domain arrays throughout.
void mi_kdomain(DomainFrame* f, const int32_t* co, const int32_t* inner, const int32_t* ro, const int32_t* domain,
                int na, int nd) {
  *f = frame_of(co, inner, ro, domain, na, nd);
}

// Does the pattern work of a product once, so that it can be repeated with new values: mi_movmmd
// loads the operands onto domains, mi_movmmdk gathers the needed blocks, mi_mulmmd multiplies and
// mi_movdmm returns C to atoms. The plan holds only while the patterns, words and frame stay the
// same.
void mi_kmulmmd(DomainProduct* p, const DomainFrame& f, const int32_t* acols, const int32_t* ars,
                const int32_t* bcols, const int32_t* brs, const int32_t* ccols, const int32_t* crs, int wordA,
                int wordB, int wordC) {
  check_words("mi_kmulmmd", {wordA, wordB}, false, true);
  check_words("mi_kmulmmd", {wordC}, false, false);
  const int na = f.na, nd = f.nd;
  p->wordA = wordA, p->wordB = wordB, p->wordC = wordC;
  p->la = domain_pattern(acols, ars, f.atoms.data(), f.ds.data(), f.domain, na, nd, wordA);
  p->lb = domain_pattern(bcols, brs, f.atoms.data(), f.ds.data(), f.domain, na, nd, wordB);
  p->lc = domain_pattern(ccols, crs, f.atoms.data(), f.ds.data(), f.domain, na, nd, wordC);
  Pat ga, gb;
  std::vector<int32_t> ha, hb;
  const Global ops[2] = {{&p->la, wordA, &ga, &ha}, {&p->lb, wordB, &gb, &hb}};
  global_patterns(ops, 2, nd);
  int32_t *kxc, *kyc, *kxt, *kyt, *kxrs, *kyrs;
  int32_t* needs = mi_imulmm(&kxc, &kyc, &kxt, &kyt, &kxrs, &kyrs, ga.cols.data(), gb.cols.data(), ha.data(),
                             hb.data(), ga.rs.data(), gb.rs.data(), p->lc.cols.data(), p->lc.rs.data(), nd);
  // The needs are copied into the plan because their arrays go with the release below. The global
  // patterns serve only to find them and are not kept.
  p->xrs.assign(kxrs, kxrs + nd + 1);
  p->yrs.assign(kyrs, kyrs + nd + 1);
  p->xcols.assign(kxc, kxc + kxrs[nd]);
  p->ycols.assign(kyc, kyc + kyrs[nd]);
  p->xholder.assign(kxt, kxt + kxrs[nd]);
  p->yholder.assign(kyt, kyt + kyrs[nd]);
  arena_free(needs);
}

namespace {

Shape role_shape(const DomainProduct& p, const DomainFrame& f, int role) {
  if (role == 0) return shape_of(p.wordA, f.co, f.inner, f.aco, f.ain, f.dco, f.din);
  if (role == 1) return shape_of(p.wordB, f.inner, f.ro, f.ain, f.aro, f.din, f.dro);
  return shape_of(p.wordC, f.co, f.ro, f.aco, f.aro, f.dco, f.dro);
}

}  // namespace

// Role 0 loads A, 1 loads B and any other value C. Without a source table the result is a zeroed
// matrix on the same pattern, ready to collect products.
SparseBlockMatrix* mi_movmmd(const DomainProduct& p, const DomainFrame& f, double** M, const int32_t* cols,
                             const int32_t* rs, int role) {
  const Pat& l = role == 0 ? p.la : role == 1 ? p.lb : p.lc;
  const int word = role == 0 ? p.wordA : role == 1 ? p.wordB : p.wordC;
  const Shape s = role_shape(p, f, role);
  if (M) return on_domains(M, cols, rs, l, s, f.domain, f.na, f.nd, word);
  SparseBlockMatrix* T = matrix_over(s.dco, s.dro, l.cols.data(), l.rs.data(), f.nd);
  std::memset(T->table[0], 0, sizeof(double) * static_cast<size_t>(T->count));
  return T;
}

// Gathers operands of one or more planned products in a single exchange. Each target is allocated
// here over the needed blocks, and the caller receives it in to[m].
void mi_movmmdk(SparseBlockMatrix** to, const DomainGather* gathers, int k, const DomainFrame& f, MoveExchange* x) {
  std::vector<BlockMove> moves(k);
  for (int m = 0; m < k; ++m) {
    const DomainProduct& p = *gathers[m].p;
    // Role 0 asks for the X side with co by inner blocks, any other role for the Y side with inner
    // by ro. Within the loop x is this flag; in the final call it is the exchange argument again.
    const bool x = gathers[m].role == 0;
    const int32_t* co = x ? f.dco.data() : f.din.data();
    const int32_t* ro = x ? f.din.data() : f.dro.data();
    to[m] = matrix_over(co, ro, x ? p.xcols.data() : p.ycols.data(), x ? p.xrs.data() : p.yrs.data(), f.nd);
    const SparseBlockMatrix* from = gathers[m].from;
    moves[m] = {to[m]->table,       from->table,     co, ro, to[m]->col_list, from->col_list,
                x ? p.xholder.data() : p.yholder.data(), to[m]->row_start, from->row_start,
                x ? p.wordA : p.wordB, 1};
  }
  mi_movmmk(moves.data(), k, f.nd, x);
}

// Works on this process alone, without screening. X and Y must come from mi_movmmdk with the same
// plan. The product is added to TC, so several calls can collect in one matrix before it is moved
// back.
void mi_mulmmd(const DomainProduct& p, const DomainFrame& f, SparseBlockMatrix* X, SparseBlockMatrix* Y,
               SparseBlockMatrix* TC, double alpha) {
  mi_mulmm1(X->table, Y->table, TC->table, nullptr, nullptr, f.dco.data(), alpha, 0.0, f.din.data(), f.dro.data(),
            X->col_list, Y->col_list, p.lc.cols.data(), X->row_start, Y->row_start, p.lc.rs.data(), f.nd);
}

// No change of shape is needed for the way back, since a planned result is never stored
// transposed.
void mi_movdmm(const DomainProduct& p, const DomainFrame& f, SparseBlockMatrix* TC, double** C, const int32_t* ccols,
               const int32_t* crs) {
  mi_movmmc(TC->table, C, f.co, f.ro, f.aco.data(), f.aro.data(), f.dco.data(), f.dro.data(), f.domain, ccols, crs,
            TC->col_list, TC->row_start, f.na, f.nd, p.wordC, 1);
}

}  // namespace qv
