// Orbital groups. A hybrid's partners are the hybrids of other atoms whose
// coupling strength reaches max(a * strongest, b); clusters take every
// still unassigned partner of their members (never joining an earlier
// cluster), so the result follows the order of the strongest couplings.
// Clusters on identical atom sets become one group; the groups are then
// diagonalised, filled from the lowest levels over the whole molecule, and
// groups that end wholly occupied or wholly virtual on several atoms are
// split by atom.
//
// The distributed table fills the rows of owned atoms from their stored
// blocks and sums the rows over the processes.
//
// Tests: tests/models/qm/hybrid/orbital_groups_test.cpp (tables, the
// distributed table against the one-process one, clusters in
// both orders of a chain, list order and merging, the builder on a random
// molecule).
#include "models/qm/hybrid/orbital_groups.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/hybrid/group_orbitals.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/sparse_print.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

// Works from the full packed matrix Ht in the hybrid basis. Row j of table (Nc slots) lists the
// partners of hybrid j by falling strength, and order receives all n hybrids, those with the
// strongest partner first; qm_nHaa reads both. The list is one-sided: j may name q while q,
// measured against its own strongest coupling, does not name j.
void qm_iHaa_1p(const double* Ht, int32_t* table, int32_t* order, const int32_t* offsets, int flag, int Nc, double a,
                double b, int N) {
  const int n = offsets[N];
  std::vector<double> d(n), s(n), strongest(n, 0.0);
  // packed_size(q) + q is the diagonal element of row q in packed storage; for q = 2 that is 3 + 2
  // = 5.
  for (int q = 0; q < n; ++q) d[q] = Ht[packed_size(q) + q];
  std::fill_n(table, int64_t{n} * Nc, 0);
  std::vector<int32_t> idx(n), tmp(n);
  for (int i = 0; i < N; ++i)
    for (int j = offsets[i]; j < offsets[i + 1]; ++j) {
      for (int q = 0; q < n; ++q) {
        // Hybrids of the same atom get strength 0, so a coupling inside the atom sets neither top
        // nor the threshold.
        if (q >= offsets[i] && q < offsets[i + 1]) {
          s[q] = 0.0;
          continue;
        }
        const double h = Ht[packed_index(q, j)];
        // With flag 0 the strength is the bare magnitude of the coupling; otherwise de2 also takes
        // half the difference of the two diagonal elements, so the same coupling can rank
        // differently depending on the levels it joins.
        s[q] = flag == 0 ? std::fabs(h) : de2(h, 0.5 * (d[q] - d[j]));
      }
      ivsort(s.data(), idx.data(), tmp.data(), n);
      std::reverse(idx.begin(), idx.end());
      // Example: with a = 0.5, b = 0.01 and strengths 0.20, 0.12, 0.05, tau is 0.10; the first two
      // enter and the third ends the loop. With a top of 0.005, b decides and nothing enters.
      const double top = s[idx[0]], tau = std::max(a * top, b);
      int32_t* row = table + int64_t{j} * Nc;
      int entered = 0;
      for (int c = 0; c < std::min(Nc, n); ++c) {
        if (s[idx[c]] < tau) break;
        row[entered++] = idx[c];
      }
      // The -1 ends a row that is not full. A full row has no end mark, so readers must also stop
      // at Nc.
      if (entered < Nc) row[entered] = -1;
      // A hybrid without partners counts as 0 whatever its top was, which places it behind those
      // with a positive strongest coupling.
      strongest[j] = entered > 0 ? top : 0.0;
    }
  ivsort(strongest.data(), order, tmp.data(), n);
  std::reverse(order, order + n);
}

// Builds the same table and order from block rows: the entries rows[i] to rows[i + 1] - 1 belong
// to atom i, cols gives the partner atom and Ht[e] the block. Only stored blocks are searched, so
// a pair absent from row i cannot become a partner there. All processes must call it together,
// because the sums and broadcasts involve each of them.
void qm_n1_iHaa(const double* const* Ht, int32_t* table, int32_t* order, const int32_t* offsets, const int32_t* cols,
                const int32_t* rows, double a, double b, const int32_t* owner, int flag, int Nc, int N) {
  const int n = offsets[N];
  std::vector<double> d(n, 0.0), strongest(n, 0.0);
  auto block = [&](int e) { return Ht[e]; };
  if (flag != 0) {
    for (int i = 0; i < N; ++i) {
      if (owner[i] != Iproc) continue;
      const int ni = offsets[i + 1] - offsets[i];
      for (int e = rows[i]; e < rows[i + 1]; ++e)
        if (cols[e] == i)
          for (int p = 0; p < ni; ++p) d[offsets[i] + p] = block(e)[p * ni + p];
    }
    // Each diagonal element was set by the owner of its atom alone and is 0 elsewhere, so the sum
    // is a plain gathering. It must be complete before the strengths are formed, since they need
    // the diagonals of atoms owned by others.
    mpi_message(d.data(), n, kMsgDouble, 0, '+');
    mpi_message(d.data(), n, kMsgDouble, 0, 'b');
  }
  // Rows of atoms owned elsewhere have to stay 0 for the later sum over processes to reproduce
  // each row, its -1 included; filling with -1 instead would corrupt the entries.
  std::fill_n(table, int64_t{n} * Nc, 0);
  std::vector<double> s;
  std::vector<int32_t> global, idx, tmp;
  for (int i = 0; i < N; ++i) {
    if (owner[i] != Iproc) continue;
    const int ni = offsets[i + 1] - offsets[i];
    // The stack of the row's blocks with other atoms, with global numbers.
    global.clear();
    for (int e = rows[i]; e < rows[i + 1]; ++e)
      if (cols[e] != i)
        for (int q = offsets[cols[e]]; q < offsets[cols[e] + 1]; ++q) global.push_back(q);
    const int m = static_cast<int>(global.size());
    // s is indexed by position in the stack, not by hybrid number; global translates a position
    // back when a partner is entered.
    s.assign(m, 0.0), idx.assign(m, 0), tmp.assign(m, 0);
    for (int p = 0; p < ni; ++p) {
      const int j = offsets[i] + p;
      int32_t* row = table + int64_t{j} * Nc;
      // An atom with no stored neighbour block has nothing to sort, and s[idx[0]] would read an
      // empty vector. Its hybrids get an empty row and keep strength 0.
      if (m == 0) {
        row[0] = -1;
        continue;
      }
      // at must run through the blocks in the same order as the loop that filled global, skipping
      // the diagonal block in the same way, or strengths would be matched to the wrong hybrids.
      for (int e = rows[i], at = 0; e < rows[i + 1]; ++e) {
        const int k = cols[e];
        if (k == i) continue;
        const int nk = offsets[k + 1] - offsets[k];
        for (int q = 0; q < nk; ++q, ++at) {
          const double h = block(e)[p * nk + q];
          s[at] = flag == 0 ? std::fabs(h) : de2(h, 0.5 * (d[offsets[k] + q] - d[j]));
        }
      }
      ivsort(s.data(), idx.data(), tmp.data(), m);
      std::reverse(idx.begin(), idx.end());
      const double top = s[idx[0]], tau = std::max(a * top, b);
      int entered = 0;
      for (int c = 0; c < std::min(Nc, m); ++c) {
        if (s[idx[c]] < tau) break;
        row[entered++] = global[idx[c]];
      }
      if (entered < Nc) row[entered] = -1;
      // Stored negated, so that the ascending sort on process 0 puts the strongest first without a
      // reversal.
      strongest[j] = entered > 0 ? -top : 0.0;
    }
  }
  mpi_message(table, int64_t{n} * Nc, kMsgInt32, 0, '+');
  mpi_message(table, int64_t{n} * Nc, kMsgInt32, 0, 'b');
  mpi_message(strongest.data(), n, kMsgDouble, 0, '+');
  // Only process 0 holds the summed strengths, so it alone sorts; the broadcast then gives every
  // process the same order, and with it the same clusters.
  if (Iproc == 0) {
    std::vector<int32_t> w(n);
    ivsort(strongest.data(), order, w.data(), n);
  }
  mpi_message(order, n, kMsgInt32, 0, 'b');
}

// Grows each cluster breadth first, with members itself as the queue: k walks over entries while
// at appends behind it. Example: seed 2 listing 5, and 5 listing 2 and 7, gives {2, 5, 7}. As
// order holds each hybrid once, members ends as a permutation of 0 to n - 1 and groupOffsets[G] as
// n; groupOffsets needs room for n + 1 entries, for the case of single-hybrid clusters.
int qm_nHaa(int32_t* members, int32_t* groupOffsets, const int32_t* table, const int32_t* order, int Nc, int n) {
  std::vector<char> taken(n, 0);
  int G = 0, at = 0;
  groupOffsets[0] = 0;
  for (int w = 0; w < n; ++w) {
    const int first = order[w];
    if (taken[first]) continue;
    const int start = at;
    members[at++] = first, taken[first] = 1;
    for (int k = start; k < at; ++k) {
      const int32_t* row = table + int64_t{members[k]} * Nc;
      for (int c = 0; c < Nc && row[c] >= 0; ++c)
        if (!taken[row[c]]) members[at++] = row[c], taken[row[c]] = 1;
    }
    // Sorting has to wait until the cluster is closed, because it would disturb the queue.
    // Ascending numbers also keep the hybrids of one atom adjacent.
    std::sort(members + start, members + at);
    groupOffsets[++G] = at;
  }
  return G;
}

// Each argument points to two neighbouring pointers, the start of a list and its end. Shorter
// lists come first; equal lengths are decided from the last element backwards, so {2, 5} precedes
// {1, 9}.
int qm_nr_cmp(const int32_t* const* a, const int32_t* const* b) {
  const int64_t la = a[1] - a[0], lb = b[1] - b[0];
  if (la != lb) return la < lb ? -1 : 1;
  for (int64_t k = la - 1; k >= 0; --k)
    if (a[0][k] != b[0][k]) return a[0][k] < b[0][k] ? -1 : 1;
  return 0;
}

// starts has G + 1 entries so that &starts[x] serves as the start and end pair of list x; the
// lists must therefore lie back to back.
void qm_nr_sort(int32_t* perm, const int32_t* lists, const int32_t* listOffsets, int G) {
  std::vector<const int32_t*> starts(G + 1);
  for (int g = 0; g <= G; ++g) starts[g] = lists + listOffsets[g];
  for (int g = 0; g < G; ++g) perm[g] = g;
  std::stable_sort(perm, perm + G, [&](int32_t x, int32_t y) { return qm_nr_cmp(&starts[x], &starts[y]) < 0; });
}

// Works on copies, since lists and offsets are overwritten in place. Members and atom lists must
// be reordered with the same perm to stay paired group by group.
void qm_nr_ord(int32_t* lists, int32_t* listOffsets, const int32_t* perm, int G) {
  std::vector<int32_t> old(lists, lists + listOffsets[G]), off(listOffsets, listOffsets + G + 1);
  int at = 0;
  for (int g = 0; g < G; ++g) {
    const int p = perm[g];
    for (int k = off[p]; k < off[p + 1]; ++k) lists[at++] = old[k];
    listOffsets[g + 1] = at;
  }
  listOffsets[0] = 0;
}

// Only neighbouring equal lists are merged, so the groups must already be sorted by atom list.
// Example: atom lists {3}, {1, 2}, {1, 2} with member offsets 0, 1, 4, 6 become two groups with
// offsets 0, 1, 6.
int qm_nr_u(int32_t* atomLists, int32_t* atomOffsets, int32_t* members, int32_t* memberOffsets, int G) {
  std::vector<int32_t> aoff(atomOffsets, atomOffsets + G + 1), moff(memberOffsets, memberOffsets + G + 1);
  std::vector<int32_t> atoms(atomLists, atomLists + aoff[G]);
  auto same = [&](int x, int y) {
    return aoff[x + 1] - aoff[x] == aoff[y + 1] - aoff[y] &&
           std::equal(atoms.begin() + aoff[x], atoms.begin() + aoff[x + 1], atoms.begin() + aoff[y]);
  };
  int out = 0, aat = 0;
  atomOffsets[0] = memberOffsets[0] = 0;
  for (int g = 0; g < G;) {
    int r = g + 1;
    while (r < G && same(g, r)) ++r;
    for (int k = aoff[g]; k < aoff[g + 1]; ++k) atomLists[aat++] = atoms[k];
    std::sort(members + moff[g], members + moff[r]);  // the run's members are adjacent
    ++out;
    atomOffsets[out] = aat, memberOffsets[out] = moff[r];
    g = r;
  }
  return out;
}

int qm_kHaa_1p(int32_t* members, int32_t* groupOffsets, const double* H, const double* const* C, const int32_t* offsets,
               int flag, double a, double b, int Nc, int N) {
  const int n = offsets[N];
  std::vector<double> Ht(packed_size(n));
  qm_Haa_1p(Ht.data(), H, C, offsets, N, 1);
  std::vector<int32_t> table(int64_t{n} * Nc), order(n);
  qm_iHaa_1p(Ht.data(), table.data(), order.data(), offsets, flag, Nc, a, b, N);
  return qm_nHaa(members, groupOffsets, table.data(), order.data(), Nc, n);
}

namespace {

// The sorted distinct atoms of every group (atomLists, atomOffsets).
void atom_lists(std::vector<int32_t>& lists, std::vector<int32_t>& off, const int32_t* members,
                const int32_t* groupOffsets, const int32_t* offsets, int N, int G) {
  lists.assign(groupOffsets[G] + 1, 0);
  off.assign(G + 2, 0);
  mi_nrcm(lists.data(), off.data(), members, groupOffsets, offsets, N, G);
}

// upper_bound finds the first offset above h, and the atom is the one before it: with offsets 0,
// 4, 5, hybrid 4 gives position 2, hence atom 1.
int atom_of(int h, const int32_t* offsets, int N) {
  return static_cast<int>(std::upper_bound(offsets, offsets + N + 1, h) - offsets) - 1;
}

}  // namespace

// Returns the number of groups, with members, groupOffsets and the occupied count of each group in
// counts. The loop runs at most twice: a split changes the groups, so merging, levels and
// occupation are redone once, and a further split stops the run.
int qm_kca_1p(int32_t* members, int32_t* groupOffsets, int32_t* counts, const int32_t* offsets, const double* H,
              const double* const* C, double a, double b, int flag, int Nc, int N, int nocc, int print) {
  const int n = offsets[N];
  int G = qm_kHaa_1p(members, groupOffsets, H, C, offsets, flag, a, b, Nc, N);
  std::vector<int32_t> lists, loff, perm, map(2 * int64_t{n}), flags(n);
  for (int pass = 0;; ++pass) {
    // Merge the clusters on identical atom sets.
    if (print) {
      std::printf(" Nc = %d\n", G);
      mi_n_print(groupOffsets, G, 4, 7);
    }
    atom_lists(lists, loff, members, groupOffsets, offsets, N, G);
    perm.assign(G, 0);
    qm_nr_sort(perm.data(), lists.data(), loff.data(), G);
    qm_nr_ord(members, groupOffsets, perm.data(), G);
    qm_nr_ord(lists.data(), loff.data(), perm.data(), G);
    G = qm_nr_u(lists.data(), loff.data(), members, groupOffsets, G);
    if (print) {
      std::printf(" Nc = %d\n", G);
      mi_n_print(groupOffsets, G, 4, 7);
    }
    // The group Hamiltonians, their levels and the occupation.
    i2list(map.data(), members, groupOffsets, G);
    int64_t nsq = 0, npk = 0;
    for (int g = 0; g < G; ++g) {
      const int m = groupOffsets[g + 1] - groupOffsets[g];
      nsq += int64_t{m} * m, npk += packed_size(m);
    }
    std::vector<double> Fs(npk, 0.0), Us(nsq), es(n);
    std::vector<double*> F(G), U(G), e(G), D(G);
    for (int g = 0, p = 0, q = 0; g < G; ++g) {
      const int m = groupOffsets[g + 1] - groupOffsets[g];
      // The levels of group g start at groupOffsets[g], so es and flags share the positions of
      // members, although a level belongs to the group as a whole and not to the hybrid at that
      // position.
      F[g] = Fs.data() + p, U[g] = Us.data() + q, e[g] = es.data() + groupOffsets[g];
      p += packed_size(m), q += m * m;
    }
    qm_HBm_1p(F.data(), H, C, offsets, map.data(), N);
    qm_E0m_1p(nullptr, D.data(), F.data(), U.data(), e.data(), groupOffsets, nullptr, G);
    OrbitalEnergySummary sum;
    // The occupation is chosen over all n levels together, so the number of occupied orbitals in a
    // group is a result and not an input.
    qm_oem(flags.data(), &sum, es.data(), nocc, n);
    if (qm_nom(counts, flags.data(), groupOffsets, G) < 0) {
      for (int g = 0; g < G; ++g)
        for (int k = groupOffsets[g] + 1; k < groupOffsets[g + 1]; ++k)
          if (flags[k] == 1 && flags[k - 1] == 0)
            stopf(" QM hybrid orbitals: orbital group %d (%d hybrids) has an occupied level above a virtual one\n",
                  g + 1, groupOffsets[g + 1] - groupOffsets[g]);
    }
    if (print) {
      std::printf(" Eo = %17.10lf\n Ev = %17.10lf\n eo = %13.10lf\n ev = %13.10lf\n", sum.Eo, sum.Ev, sum.eo, sum.ev);
      atom_lists(lists, loff, members, groupOffsets, offsets, N, G);
      mi_nom_print(loff.data(), counts, groupOffsets, G, 4, 7);
    }
    // Split what ends wholly occupied or wholly virtual on several atoms.
    std::vector<int32_t> before(groupOffsets, groupOffsets + G + 1);
    const int G2 = qm_no0rm(members, groupOffsets, counts, offsets, N, G);
    if (print) std::printf(" nc = %d\n", G2 - G);
    if (G2 == G) return G;
    if (pass == 1) {
      for (int g = 0; g < G; ++g) {
        const int m = before[g + 1] - before[g], o = counts[g];
        // Members are sorted within a group, so comparing the atoms of the first and last one is
        // enough to tell whether it spans several atoms.
        if (m > 1 && (o == 0 || o == m) &&
            atom_of(members[before[g]], offsets, N) != atom_of(members[before[g + 1] - 1], offsets, N))
          stopf(" QM hybrid orbitals: orbital group %d (%d hybrids) splits again by atom after its first split\n",
                g + 1, m);
      }
      stopf(" QM hybrid orbitals: the orbital groups split again by atom after their first split\n");
    }
    G = G2;
  }
}

}  // namespace qv
