// Atom typing by subgraph matching.
//
// Every embedding of every fragment is enumerated by backtracking over the
// fragment's breadth-first order (each atom is matched among the graph
// partners of its parent's match, with the same atomic number and a bond
// count within the fragment's bounds; ring closures are checked once the
// mapping is complete). Embeddings failing a sign test (chirality: the signed
// volume ((C - A) x (D - A)) . (B - A); cis/trans: the product of the normals of
// A-B-C and B-C-D) against its selector v are dropped; the rest claim their
// owned atoms first come, first served in library order, so the library order
// is the priority of the rules and of symmetric copies only the first counts.
// Later embeddings overwrite earlier type names and bond labels.
// Tests: tests/models/mm/force_field/atom_typing_test.cpp.
#include "models/mm/force_field/atom_typing.hpp"

#include <cstdio>
#include <cstring>

#include "models/mm/force_field/bond_topology.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// Builds the partner graph from distances. Called first with partners null it counts, so the
// caller can size the array for the second call. A close pair is entered from both ends: a chain
// 0-1-2 gives offsets 0, 1, 3, 4 and returns 4.
int mm_Kbr_n2(int32_t* partners, int32_t* offsets, int32_t* counts, const int32_t* z, const double* xyz,
              const double* pair_table, int N) {
  int n = 0;
  for (int i = 0; i < N; ++i) {
    offsets[i] = n;
    const int zi = z[i];
    for (int j = 0; j < N; ++j) {
      const int zj = z[j];
      // An atom whose number lies outside the table gets an empty partner range but keeps its
      // place in offsets.
      if (j == i || zi < 0 || zj < 0 || zi >= kFragZ || zj >= kFragZ) continue;
      const double limit = pair_table[packed_index(zi, zj)];
      double r2 = 0;
      for (int k = 0; k < 3; ++k) {
        const double d = xyz[3 * i + k] - xyz[3 * j + k];
        r2 += d * d;
      }
      // The table holds plain distances, so the limit is squared here; a pair exactly at the limit
      // counts as bonded.
      if (r2 > limit * limit) continue;
      if (partners) partners[n] = j;
      ++n;
    }
    if (counts) counts[i] = n - offsets[i];
  }
  // The closing entry lets offsets[i + 1] end the range of the last atom too.
  offsets[N] = n;
  return n;
}

// Breadth-first order from order[0], which the caller must set. parents holds positions in order,
// not atom numbers: bonds 0-2 and 2-1 from atom 0 give order 0, 2, 1 and parents -1, 0, 1. A
// result below n means the fragment is not connected.
int connord(int32_t* order, int32_t* parents, const int32_t* fn, const int32_t* fs, int n) {
  // seen by fragment atom; n <= 32
  bool seen[kFragAtoms] = {};
  seen[order[0]] = true;
  parents[0] = -1;
  int size = 1;
  for (int q = 0; q < size; ++q) {
    const int a = order[q];
    for (int e = fs[a]; e < fs[a + 1]; ++e) {
      const int b = fn[e];
      if (b < 0 || b >= n || seen[b]) continue;
      seen[b] = true;
      order[size] = b;
      parents[size++] = q;
    }
  }
  return size;
}

// Counts fragment bond entries with no counterpart between the mapped atoms. Extra bonds of the
// molecule among those atoms are not looked at, so they do not spoil a match here.
int subgc(const int32_t* partners, const int32_t* offsets, const int32_t* fn, const int32_t* fs,
          const int32_t* mapping, int n) {
  int missing = 0;
  for (int a = 0; a < n; ++a)
    for (int e = fs[a]; e < fs[a + 1]; ++e) {
      const int i = mapping[a], j = mapping[fn[e]];
      bool found = false;
      for (int f = offsets[i]; f < offsets[i + 1] && !found; ++f) found = partners[f] == j;
      missing += !found;
    }
  return missing;
}

// Depth-first search with one level per fragment atom. The result is the number of embeddings, or
// -1 for a fragment that is not connected; in that case and for 0 the block stays null. Symmetric
// copies count separately: an O, H, H fragment bonded through O fits one water molecule twice.
int subgraph(int32_t** block, const int32_t* z, const int32_t* counts, const int32_t* partners,
             const int32_t* offsets, const int32_t* fz, const int32_t* fb, const int32_t* fn, const int32_t* fs,
             int N, int n) {
  *block = nullptr;
  if (n < 1 || N < 1) return 0;
  // One arena block: the search state, then the embeddings as they are found;
  // at the end the embeddings move to its start and it shrinks to them.
  const int64_t state = 4 * int64_t{n} + N;
  auto* base = static_cast<int32_t*>(memm(nullptr, 4 * state, 1));
  int32_t* order = base;
  int32_t* parents = base + n;
  int32_t* map = base + 2 * n;   // by fragment atom
  int32_t* next = base + 3 * n;  // candidate cursor by level
  int32_t* used = base + 4 * n;  // by molecule atom
  order[0] = 0;
  // An atom out of reach of atom 0 would have no parent whose partners could supply candidates.
  if (connord(order, parents, fn, fs, n) < n) {
    arena_free(base);
    return -1;
  }
  // The cursors need no clearing, since next is set to zero on entering a level.
  std::memset(used, 0, sizeof(int32_t) * N);
  int found = 0;
  auto fits = [&](int level, int atom) {
    const int f = order[level];
    // fb holds a lower and an upper bound per fragment atom, both inclusive, compared with the
    // partner count in the whole molecule.
    return !used[atom] && z[atom] == fz[f] && counts[atom] >= fb[2 * f] && counts[atom] <= fb[2 * f + 1];
  };
  int level = 0;
  next[0] = 0;
  while (level >= 0) {
    // The next candidate of this level, or none.
    int atom = -1;
    if (level == 0) {
      while (next[0] < N && !fits(0, next[0])) ++next[0];
      // The cursor moves past the atom taken, so coming back to this level resumes with the next
      // candidate.
      if (next[0] < N) atom = next[0]++;
    } else {
      // Below the root, candidates are the partners of the atom matched to the parent, so the tree
      // bonds hold by construction.
      const int p = map[order[parents[level]]];
      while (offsets[p] + next[level] < offsets[p + 1] && !fits(level, partners[offsets[p] + next[level]]))
        ++next[level];
      if (offsets[p] + next[level] < offsets[p + 1]) atom = partners[offsets[p] + next[level]++];
    }
    if (atom < 0) {
      // Backtracking frees the atom held one level up, whose cursor already points past it;
      // leaving level 0 ends the search.
      if (--level >= 0) used[map[order[level]]] = 0;
      continue;
    }
    map[order[level]] = atom;
    // An atom is marked used when the search goes deeper; at the last level nothing follows that
    // could take it twice.
    if (level + 1 < n) {
      used[atom] = 1;
      next[++level] = 0;
      continue;
    }
    // The tree bonds hold already, so this test decides on the bonds that close rings.
    if (subgc(partners, offsets, fn, fs, map, n) == 0) {
      base = static_cast<int32_t*>(memm(base, 4 * (state + int64_t{n} * (found + 1)), 1));
      // Stored by fragment atom, not by search position, which is how the sign tests and the
      // naming index it.
      std::memcpy(base + state + int64_t{n} * found, map, sizeof(int32_t) * n);
      ++found;
    }
  }
  if (found == 0) {
    arena_free(base);
    return 0;
  }
  // Source and target can overlap: n = 3 and N = 10 give a state of 22 integers, and 8 embeddings
  // take 24.
  std::memmove(base, base + state, sizeof(int32_t) * n * found);
  *block = static_cast<int32_t*>(memm(base, 4 * int64_t{n} * found, 1));
  return found;
}

namespace {

double sign1c(const double* A, const double* B, const double* C, const double* D) {
  double c[3], d[3], b[3];
  for (int k = 0; k < 3; ++k) {
    c[k] = C[k] - A[k];
    d[k] = D[k] - A[k];
    b[k] = B[k] - A[k];
  }
  // The value changes sign when two of B, C and D are exchanged, which tells the two hands of a
  // centre apart.
  return (c[1] * d[2] - c[2] * d[1]) * b[0] + (c[2] * d[0] - c[0] * d[2]) * b[1] + (c[0] * d[1] - c[1] * d[0]) * b[2];
}

double sign2c(const double* A, const double* B, const double* C, const double* D) {
  double u[3], v[3], w[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = A[k] - B[k];
    v[k] = B[k] - C[k];
    w[k] = C[k] - D[k];
  }
  const double n1[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double n2[3] = {v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2], v[0] * w[1] - v[1] * w[0]};
  // Positive when A and D lie on the same side of the B-C axis and negative when they lie on
  // opposite sides.
  return n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
}

int chirc(const int32_t* embedding, const int32_t (*tests)[5], const double* xyz, int ntests) {
  int failed = 0;
  for (int t = 0; t < ntests; ++t) {
    const int32_t* x = tests[t];
    const double* A = xyz + 3 * embedding[x[0]];
    const double* B = xyz + 3 * embedding[x[1]];
    const double* C = xyz + 3 * embedding[x[2]];
    const double* D = xyz + 3 * embedding[x[3]];
    const int v = x[4];
    // The selector picks the formula as well as the sign: 1 and -1 mean the signed volume, other
    // values the product of normals.
    const double s = v == 1 || v == -1 ? sign1c(A, B, C, D) : sign2c(A, B, C, D);
    // A test fails when the signs disagree: v = -1 with s = 2.5 fails. A geometry with s = 0, such
    // as a flat centre, passes.
    failed += s * v < 0;
  }
  return failed;
}

}  // namespace

int chircn(int32_t* embeddings, const int32_t (*tests)[5], const double* xyz, int n, int ntests, int count) {
  int kept = 0;
  for (int e = 0; e < count; ++e) {
    const int32_t* x = embeddings + int64_t{n} * e;
    if (chirc(x, tests, xyz, ntests) != 0) continue;
    // Survivors slide down in place and keep their order, on which the first-come claims in fragpn
    // depend.
    if (kept != e) std::memmove(embeddings + int64_t{n} * kept, x, sizeof(int32_t) * n);
    ++kept;
  }
  return kept;
}

// Claims atoms for one fragment's embeddings and packs the accepted ones at the front. Owner
// numbers start at first and run on across fragments. Claims take effect at once, so a later
// embedding in the same call sees them: the two copies of an O, H, H fragment on one water, with
// its three atoms owned, print "+.".
int fragpn(int32_t* embeddings, int32_t* owners, const int32_t* owned, int n, int count, int first, int print) {
  int accepted = 0;
  for (int e = 0; e < count; ++e) {
    int32_t* x = embeddings + int64_t{n} * e;
    // fragp: free, all held by one embedding, or mixed.
    int free = 0, held = 0, owner = -2;
    bool same = true;
    for (int k = 0; k < n; ++k) {
      // Atoms the fragment does not own are surroundings: they neither block an embedding nor get
      // claimed by it.
      if (!owned[k]) continue;
      const int o = owners[x[k]];
      if (o < 0) {
        ++free;
        continue;
      }
      ++held;
      if (owner == -2) owner = o;
      same = same && o == owner;
    }
    char trace = '+';
    // A single held atom refuses the whole embedding, so claims are not split. An embedding that
    // owns nothing passes and claims nothing.
    if (held == 0) {
      for (int k = 0; k < n; ++k)
        if (owned[k]) owners[x[k]] = first + accepted;
      if (accepted != e) std::memmove(embeddings + int64_t{n} * accepted, x, sizeof(int32_t) * n);
      ++accepted;
    } else {
      // A dot marks an embedding whose owned atoms already belong to one other embedding, a
      // question mark a partial or mixed overlap.
      trace = free == 0 && same ? '.' : '?';
    }
    if (print) std::putchar(trace);
  }
  if (print) std::putchar('\n');
  return accepted;
}

void mm_bfrag(char* names, int32_t* labels, const int32_t* partners, const int32_t* offsets,
              int32_t* const* lists, const int32_t* accepted, const MmFragment* fragments, int width, int N,
              int nfrag, int numbered) {
  std::memset(labels, 0, sizeof(int32_t) * offsets[N]);
  std::memset(names, 0, int64_t{width} * N);
  // The count runs on across fragments in the order of the claims, so the number in a name is the
  // embedding's owner number plus one.
  int number = 0;
  for (int f = 0; f < nfrag; ++f) {
    const MmFragment& g = fragments[f];
    // accepted can be -1 for a fragment that is not connected; the loop then does not run.
    for (int e = 0; e < accepted[f]; ++e) {
      ++number;
      const int32_t* x = lists[f] + int64_t{g.n} * e;
      // Names go to the unowned atoms of an embedding as well, which is how a later embedding can
      // replace an earlier name.
      for (int k = 0; k < g.n; ++k) {
        char* name = names + int64_t{width} * x[k];
        std::memset(name, 0, width);
        if (numbered)
          std::snprintf(name, width - 1, "%s#%d", g.type[k], number);
        else
          std::snprintf(name, width, "%.*s", width - 1, g.type[k]);
        // fragb: the labels of this atom's entries.
        for (int s = g.start[k]; s < g.start[k + 1]; ++s) {
          const int j = x[g.nbr[s]];
          // This labels the entry in the range of x[k]; the entry from the other end is set when k
          // reaches that atom, if the fragment lists the bond there too.
          for (int p = offsets[x[k]]; p < offsets[x[k] + 1]; ++p)
            if (partners[p] == j) {
              labels[p] = g.label[s];
              break;
            }
        }
      }
    }
  }
}

// An empty name takes the fresh one, a name starting with a colon is appended to it, and other
// names stay. Fresh "CT" with old ":A" gives "CT:A". The failure value -1 - i keeps atom 0
// distinct from success; rows before i are already merged by then.
int mm_atyp(char* names, const char* fresh, int width, int N) {
  for (int i = 0; i < N; ++i) {
    char* old = names + int64_t{width} * i;
    const char* add = fresh + int64_t{width} * i;
    char merged[2 * kMolLabelBytes + 16];
    if (old[0] == '\0')
      std::snprintf(merged, sizeof merged, "%.*s", width, add);
    else if (old[0] == ':')
      std::snprintf(merged, sizeof merged, "%.*s%.8s", width, add, old);
    else
      continue;
    // The length must stay below width to leave room for the terminating zero, and it is checked
    // before the old name is cleared.
    if (static_cast<int>(std::strlen(merged)) >= width) return -1 - i;
    std::memset(old, 0, width);
    std::memcpy(old, merged, std::strlen(merged));
  }
  return 0;
}

namespace {

// All matching: per fragment its accepted embeddings; returns their total.
int mm_fragm(int32_t** lists, int32_t* accepted, int32_t* owners, const double* xyz, const int32_t* z,
             const int32_t* counts, const int32_t* partners, const int32_t* offsets, const MmFragment* fragments,
             int N, int nfrag, int print) {
  int total = 0;
  for (int f = 0; f < nfrag; ++f) {
    const MmFragment& g = fragments[f];
    lists[f] = nullptr;
    int found = subgraph(&lists[f], z, counts, partners, offsets, g.z, &g.bonds[0][0], g.nbr, g.start, N, g.n);
    accepted[f] = found;
    if (found <= 0) continue;
    // Sign tests come before the claims, so an embedding of the wrong hand takes no atoms from a
    // later one.
    found = chircn(lists[f], g.test, xyz, g.n, g.nx, found);
    // Passing total as the first number makes owner numbers unique over the library.
    found = fragpn(lists[f], owners, g.owned, g.n, found, total, print);
    accepted[f] = found;
    if (found == 0) {
      arena_free(lists[f]);
      lists[f] = nullptr;
      continue;
    }
    // Shrinks the list to the embeddings that passed both filters.
    lists[f] = static_cast<int32_t*>(memm(lists[f], 4 * int64_t{g.n} * found, 1));
    total += found;
    if (print) std::printf("frag: %s %d\n", g.name, found);
  }
  return total;
}

void listing0(const double* xyz, const int32_t* z, const int32_t* owners, int N) {
  std::printf("0>$molecule unit=b cart\n");
  // The first pass prints the owned atoms and the second the unowned ones, with a slash line
  // between them.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < N; ++i)
      if ((owners[i] >= 0) == (pass == 0))
        std::printf("0>%3d %12.8f %12.8f %12.8f\n", z[i], xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    if (pass == 0) std::printf("0>/\n");
  }
  std::printf("0>$end\n");
  std::fflush(stdout);
}

void listing1(const double* xyz, const int32_t* z, const int32_t* owners, const int32_t* accepted,
              const MmFragment* fragments, int N, int nfrag) {
  std::printf("1>$molecule unit=b cart\n");
  for (int i = 0; i < N; ++i) {
    const char* name = "?";
    int number = 0;
    // Walks the running sums to turn an owner number into a fragment and a count within it. With
    // accepted 2, -1, 3, owner 3 falls to the third fragment as its number 2.
    for (int f = 0, first = 0; f < nfrag && owners[i] >= 0; ++f) {
      const int n = accepted[f] > 0 ? accepted[f] : 0;
      if (owners[i] < first + n) {
        name = fragments[f].name;
        number = owners[i] - first + 1;
        break;
      }
      first += n;
    }
    std::printf("1>%3d %12.8f %12.8f %12.8f type=%s:%d\n", z[i], xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2], name,
                number);
  }
  std::printf("1>/\n1>$end\n");
  std::fflush(stdout);
}

}  // namespace

// Returns 0 when typed, 1 when an atom has no owner and 2 when the bonds differ from the
// fragments' in check mode. Values of a from -1 to 1 use the stored bond lists and others use
// distances. Positive a writes the bonds back, from 3 on type names are merged, from 4 on they
// carry numbers, and negative a compares without writing.
int mm_type(MoleculeBlock* m, const MmFragLib* lib, int a, int print, int* untyped) {
  const int N = m->natom, W = m->maxbond, width = m->labellen;
  const int nfrag = lib->count;
  char* names = arena_alloc<char>(int64_t{width} * N + 1);
  int32_t* small = arena_alloc<int32_t>(3 * int64_t{N} + 1 + nfrag);
  int32_t* offsets = small;
  int32_t* counts = small + N + 1;
  int32_t* owners = small + 2 * N + 1;
  int32_t* accepted = small + 3 * N + 1;
  const bool from_lists = a >= -1 && a <= 1;
  // The counting call comes first because its total sizes the partner and label arrays filled
  // below.
  const int total =
      from_lists ? mm_Kb(nullptr, nullptr, offsets, counts, m->bonds, m->bondorder, W, N)
                 : mm_Kbr_n2(nullptr, offsets, counts, m->z, m->xyz, lib->pair, N);
  int32_t* graph = arena_alloc<int32_t>(2 * int64_t{total} + 1);
  int32_t* partners = graph;
  int32_t* labels = graph + total;
  if (from_lists)
    mm_Kb(partners, labels, offsets, counts, m->bonds, m->bondorder, W, N);
  else
    mm_Kbr_n2(partners, offsets, counts, m->z, m->xyz, lib->pair, N);
  auto** lists = arena_alloc<int32_t*>(nfrag + 1);
  for (int i = 0; i < N; ++i) owners[i] = -1;
  mm_fragm(lists, accepted, owners, m->xyz, m->z, counts, partners, offsets, lib->frag, N, nfrag, print);
  int result = 0;
  bool all = true;
  for (int i = 0; i < N; ++i) all = all && owners[i] >= 0;
  // The molecule is written to only when no atom is left without an owner.
  if (all) {
    mm_bfrag(names, labels, partners, offsets, lists, accepted, lib->frag, width, N, nfrag, a >= 4);
    if (a > 0) {
      // A row that cannot be written back would drop bonds of the typing.
      for (int i = 0; i < N; ++i) {
        int kept = 0;
        // A label of zero means that no fragment claimed the bond, so it does not count against
        // the row width.
        for (int e = offsets[i]; e < offsets[i + 1]; ++e) kept += labels[e] != 0;
        if (kept > W) stopf(" mmtype: atom %d has %d labelled bonds, at most %d\n", i + 1, kept, W);
      }
      mm_bK(m->bonds, m->bondorder, partners, labels, offsets, W, N);
    }
    if (a >= 3) {
      const int bad = mm_atyp(m->atomtype, names, width, N);
      if (bad < 0)
        stopf(" mmtype: atom %d: the merged type name of '%.32s' and '%.8s' has more than %d characters\n",
              -bad, names + int64_t{width} * (-1 - bad), m->atomtype + int64_t{width} * (-1 - bad), width - 1);
    }
  } else {
    if (untyped != nullptr) {
      untyped[0] = 0;
      // untyped[0] counts the atoms without an owner and untyped[1] keeps the index of the first.
      for (int i = 0; i < N; ++i)
        if (owners[i] < 0 && untyped[0]++ == 0) untyped[1] = i;
    }
    listing0(m->xyz, m->z, owners, N);
    // Labels are needed here too, because the comparison for negative a runs even when atoms are
    // left over.
    mm_bfrag(names, labels, partners, offsets, lists, accepted, lib->frag, width, N, nfrag, a >= 4);
    result = 1;
  }
  if (a < 0) {
    const int own = mm_Kb(nullptr, nullptr, nullptr, nullptr, m->bonds, m->bondorder, W, N);
    int32_t* mol = arena_alloc<int32_t>(2 * int64_t{own} + N + 2);
    mm_Kb(mol, mol + own, mol + 2 * own, nullptr, m->bonds, m->bondorder, W, N);
    // Both graphs go in as partners, labels and offsets; a difference replaces result 1 by 2.
    if (mm_bcmp(mol, partners, mol + own, labels, mol + 2 * own, offsets, N) > 0) {
      listing1(m->xyz, m->z, owners, accepted, lib->frag, N, nfrag);
      result = 2;
    }
    arena_free(mol);
  }
  for (int f = nfrag - 1; f >= 0; --f)
    if (lists[f]) arena_free(lists[f]);
  arena_free(names);
  return result;
}

void MMType(const char* molecule_record, const char* library_record) {
  // Other processes return at once, so the reading, typing and writing happen on the master.
  if (!master) return;
  auto* lib = static_cast<MmFragLib*>(memm(nullptr, kFragLibBytes, 1));
  disk_read(library_record, 0, lib, kFragLibBytes);
  MoleculeBlock* m = rdmol(0, molecule_record);
  const int a = m->connect;
  // A molecule that asks for typing (or its check) is never passed over.
  if (a != 0 && lib->count <= 0)
    stopf(" mmtype: the molecule asks for atom typing (connect = %d), but the library has no fragments ($mmfrag)\n",
          a);
  if (a != 0) {
    int untyped[2] = {0, 0};
    const int result = mm_type(m, lib, a, 1, untyped);
    if (result == 1)
      stopf(" mmtype: atom %d (Z = %d) matches no fragment of the library; %d of %d atoms have no type\n",
            untyped[1] + 1, m->z[untyped[1]], untyped[0], m->natom);
    // Result 1 has been dealt with above, so this is the bond mismatch of the check mode.
    if (result != 0) stopf(" mmtype: the bonds of the molecule differ from those of its fragments (listed above)\n");
    // A negative value asks for the check alone, and the stored molecule then stays as it was.
    if (a > 0) {
      wrmol(molecule_record, m);
      przmat(stdout, m, "<", 0);
      std::fflush(stdout);
    }
  }
  arena_free(lib);
}

}  // namespace qv
