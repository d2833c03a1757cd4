// Task AM_INTEGRAL: loads the AM data file for the listed elements into a
// working copy of "am_data", replaces the parameters of the selected terms
// by fits to reference calculations over the elements' own shells, and
// prints the "$am1", "$am2" and "$am3" groups from it. Nothing is written
// back: the printed groups, in the reader's syntax, are the product.
//
// Work items go to the process whose rank is the item's running index
// modulo the process count (atoms; pairs (j, i), j <= i, row by row;
// triples (j, i; k)); each block of the copy is filled by its owner alone
// and process 0 collects the blocks in item order before it prints. What an
// item's drivers print (its fit reports) is kept aside by the process that
// runs it and printed by process 0 after the item's " atom=" line, in item
// order: the report is the same text on any number of processes.
//
// Group "integral" (read on process 0):
//   key        type          default           meaning
//   atom       int[5]        -1                atomic numbers; the list ends at the first value not positive
//   term       text 128      ""                term words joined by "+" (Fii, Fij, Fijk, Viijj, EFVij); "-" switches
//   off distance   double[1485]  0                 contact distances, packed over atomic numbers 1..54: distance(Z1,Z2)
//   radial     int           40                accepted, not read
//   angular    int           10                accepted, not read
//   tolerance  double[2]     2^-10, 2^-5       target errors of the pair fits (Fij, Viijj) and of the triple fits
//   (Fijk)
#include "models/am/am_integral.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dft/xc/functional_names.hpp"
#include "models/am/am.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/records.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr int kMaxAtoms = 5;
constexpr int kTermBytes = 128;
constexpr int kDistances = 1485;  // packed over atomic numbers 1..54
constexpr int kTriplePrint = 1;   // print level of the three-centre driver

// The term words.
struct Term {
  const char* word;
};
constexpr Term kFii{"Fii"};
constexpr Term kFij{"Fij"};
constexpr Term kFijk{"Fijk"};
constexpr Term kViijj{"Viijj"};
constexpr Term kEFVij{"EFVij"};

// What every process holds of the input.
struct Input {
  char term[kTermBytes];
  int32_t n;
  int32_t atom[kMaxAtoms];
  int32_t radial, angular, print;
  double tolerance[2];
};

bool selected(const Input& in, const Term& t) { return strkey(in.term, t.word) == 1; }

// Process 0: the group, its checks, and the data file into "am_data" with
// the listed elements, which must be there and usable.
void read_input(Input& in, double* distance) {
  std::memset(&in, 0, sizeof in);
  for (int32_t& z : in.atom) z = -1;
  in.radial = 40;
  in.angular = 10;
  in.print = kTriplePrint;
  in.tolerance[0] = 0x1p-10;
  in.tolerance[1] = 0x1p-5;
  for (int i = 0; i < kDistances; ++i) distance[i] = 0.0;
  if (namelist(stdin, "integral",
               {{"atom", kGroupInt, kMaxAtoms, in.atom},
                {"term", kGroupText, kTermBytes, in.term},
                {"distance", kGroupReal, kDistances, distance},
                {"radial", kGroupInt, 1, &in.radial},
                {"angular", kGroupInt, 1, &in.angular},
                {"tolerance", kGroupReal, 2, in.tolerance, above(0.0)}}) != 0)
    stop();
  while (in.n < kMaxAtoms && in.atom[in.n] > 0) ++in.n;
  for (int i = 0; i < in.n; ++i)
    if (in.atom[i] > amd::kMaxZ)
      refuse_in("integral", "atom = %d: an AM data file holds atomic numbers 1 to %d", in.atom[i], amd::kMaxZ);

  char path[rec::kNameBytes] = {};
  disk_read(rec::kBfName, 0, path, rec::kNameBytes);
  path[rec::kNameBytes - 1] = '\0';
  int marks[amd::kMaxZ + 1] = {};
  for (int i = 0; i < in.n; ++i) marks[in.atom[i]] = 1;
  am_input(path, am_rec::kAmData, marks);
  for (int i = 0; i < in.n; ++i) {
    const int z = in.atom[i];
    int32_t slot = -1, bf = 0;
    disk_read(am_rec::kAmData, amd::kSlot + 4 * z, &slot, sizeof slot);
    if (slot < 0) refuse_in("integral", "atom = %d: the AM data file '%s' has no element %d", z, path, z);
    disk_read(am_rec::kAmData, amd::element(slot) + amd::kHeader + 12, &bf, sizeof bf);
    if (bf < 0) refuse_in("integral", "atom = %d: element %d of the AM data file is marked unusable", z, z);
  }
}

// The model's functional of the fits with df: PBE as the AM energies take it.
FunctionalDescriptor fit_functional() {
  FunctionalDescriptor f{};
  f.rho_floor = kRhoFloor;
  f.zero[0] = 0x1p-17;
  f.zero[1] = 0x1p-14;
  xcname(&f, "PBE");
  return f;
}

int slot_of(const unsigned char* amd, int z) { return amd::get_i(amd, amd::kSlot + 4 * z); }
AmEl element_of(const unsigned char* amd, int z) { return amd + amd::element(slot_of(amd, z)); }
int pair_slot(const unsigned char* amd, int za, int zb) { return amd::pair_index(slot_of(amd, za), slot_of(amd, zb)); }

// A group printed by process 0 after the others have sent their items'
// reports: all wait for each other before and after it prints.
void print_group(void (*printer)(const unsigned char*), const unsigned char* amd) {
  barrier();
  if (master) {
    printer(amd);
    std::fflush(stdout);
  }
  barrier();
}

// Process 0 receives each block from its owner, in item order.
void collect(unsigned char* block, int64_t bytes, int item) {
  const int owner = item % Nproc;
  if (owner == 0) return;
  if (Iproc == owner) mpi_message(block, bytes, kMsgChar, 0, 's');
  if (master) mpi_message(block, bytes, kMsgChar, owner, 'r');
}

// Standard output of this process sent to an unnamed scratch file while an
// item runs, and read back after it. A stop inside the item (its reason
// printed last) puts standard output back and sends on what the item
// printed, so that the reason is seen.
struct Capture {
  std::FILE* file;
  int saved;
};
Capture active{nullptr, -1};

std::string restore_output() {
  std::fflush(stdout);
  dup2(active.saved, fileno(stdout));
  close(active.saved);
  std::string text;
  const long size = std::ftell(active.file);
  if (size > 0) {
    text.resize(static_cast<size_t>(size));
    std::rewind(active.file);
    text.resize(std::fread(text.data(), 1, text.size(), active.file));
  }
  std::fclose(active.file);
  active = {nullptr, -1};
  return text;
}

void release_on_stop() {
  const std::string text = restore_output();
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void capture_begin() {
  std::fflush(stdout);
  active = {std::tmpfile(), -1};
  if (active.file != nullptr) active.saved = dup(fileno(stdout));
  if (active.file == nullptr || active.saved < 0 || dup2(fileno(active.file), fileno(stdout)) < 0)
    stopf("\n AM_INTEGRAL: no scratch file for the report of a work item: %s\n", std::strerror(errno));
  set_stop_hook(release_on_stop);
}

std::string capture_end() {
  set_stop_hook(nullptr);
  return restore_output();
}

// The items 0 .. count-1 of a pass: item c runs work(c) on process
// c % Nproc; process 0 alone calls head(c), which prints the item's line,
// and then prints what work(c) printed, item by item. On one process the
// work prints as it goes.
template <class Head, class Work>
void run_items(int count, Head head, Work work) {
  if (Nproc == 1) {
    for (int c = 0; c < count; ++c) {
      head(c);
      work(c);
    }
    std::fflush(stdout);
    return;
  }
  std::vector<std::string> text(static_cast<size_t>(count));
  for (int c = 0; c < count; ++c) {
    if (c % Nproc != Iproc) continue;
    capture_begin();
    work(c);
    text[c] = capture_end();
  }
  for (int c = 0; c < count; ++c) {
    const int owner = c % Nproc;
    int64_t bytes = static_cast<int64_t>(text[c].size());
    if (owner != 0 && (Iproc == owner || master)) {
      const char op = Iproc == owner ? 's' : 'r';
      mpi_message(&bytes, 1, kMsgInt64, master ? owner : 0, op);
      if (master) text[c].resize(static_cast<size_t>(bytes));
      if (bytes > 0) mpi_message(text[c].data(), bytes, kMsgChar, master ? owner : 0, op);
    }
    if (master) {
      head(c);
      std::fwrite(text[c].data(), 1, text[c].size(), stdout);
    }
  }
  std::fflush(stdout);
}

void one_centre_pass(const Input& in, unsigned char* amd, const FunctionalDescriptor* xc) {
  run_items(
      in.n, [&](int i) { std::printf(" atom=%d\n", in.atom[i]); },
      [&](int i) {
        if (selected(in, kFii))
          am_intFii(element_of(amd, in.atom[i]), amd + amd::one_centre(slot_of(amd, in.atom[i])), xc);
      });
  for (int i = 0; i < in.n; ++i) collect(amd + amd::one_centre(slot_of(amd, in.atom[i])), amd::kOneCentreBytes, i);
  print_group(am_print1, amd);
}

// Contact distances of the listed pairs, roo packed over the atom list:
// from "distance" when every entry is positive, else from the contact radii
// of the elements (the distance at which their reference pair energy
// vanishes), the pair distance being the mean of the two radii.
void contact_distances(const Input& in, const double* distance, const unsigned char* amd, double* roo) {
  const int n = in.n;
  int32_t given = 1;
  if (master)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        const int r = in.atom[i] > in.atom[j] ? in.atom[i] : in.atom[j];
        const int c = in.atom[i] > in.atom[j] ? in.atom[j] : in.atom[i];
        roo[packed_index(i, j)] = distance[r * (r - 1) / 2 + c - 1];
        if (!(roo[packed_index(i, j)] > 0.0)) given = 0;
      }
  mpi_message(&given, 1, kMsgInt32, 0, 'b');
  const int np = static_cast<int>(packed_size(n));
  if (given == 0) {
    double ro[kMaxAtoms] = {};
    run_items(
        n, [&](int i) { std::printf(" atom=%d\n", in.atom[i]); },
        [&](int i) {
          const AmEl e = element_of(amd, in.atom[i]);
          am_rEij(&ro[i], e, e, 0.0);
        });
    mpi_message(ro, n, kMsgDouble, 0, '+');
    if (master) {
      std::printf("\nro:\n");
      prmat(ro, n, 1, 0);
    }
    mpi_message(ro, n, kMsgDouble, 0, 'b');
    for (int k = 0; k < np; ++k) roo[k] = 0.0;
    int c = 0;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < i; ++k, ++c) {
        if (master) std::printf(" atom=%d,%d\n", in.atom[k], in.atom[i]);
        if (c % Nproc == Iproc) roo[packed_index(i, k)] = 0.5 * (ro[i] + ro[k]);
      }
    mpi_message(roo, np, kMsgDouble, 0, '+');
    if (master) {
      for (int i = 0; i < n; ++i) roo[packed_index(i, i)] = ro[i];
      std::printf("\nroo:\n");
      prmat(roo, n, 0, 0);
    }
  }
  mpi_message(roo, np, kMsgDouble, 0, 'b');
}

void pair_pass(const Input& in, unsigned char* amd, const double* roo, const FunctionalDescriptor* xc) {
  std::vector<int> row, column;  // item c is the pair (column[c], row[c])
  for (int i = 0; i < in.n; ++i)
    for (int j = 0; j <= i; ++j) row.push_back(i), column.push_back(j);
  const int count = static_cast<int>(row.size());
  run_items(
      count, [&](int c) { std::printf(" atom=%d,%d\n", in.atom[column[c]], in.atom[row[c]]); },
      [&](int c) {
        const int i = row[c], j = column[c];
        const bool swap = in.atom[i] < in.atom[j];
        const AmEl lead = element_of(amd, swap ? in.atom[i] : in.atom[j]);
        const AmEl other = element_of(amd, swap ? in.atom[j] : in.atom[i]);
        unsigned char* pair = amd + amd::pair(pair_slot(amd, in.atom[i], in.atom[j]));
        if (selected(in, kEFVij)) am_intEFVij(roo[packed_index(i, j)], lead, other);
        if (selected(in, kFij)) am_intFij(in.tolerance[0], lead, other, pair, xc);
        if (selected(in, kViijj)) am_intViijj(in.tolerance[0], lead, other, pair, xc);
      });
  for (int c = 0; c < count; ++c)
    collect(amd + amd::pair(pair_slot(amd, in.atom[row[c]], in.atom[column[c]])), amd::kPairBytes, c);
  print_group(am_print2, amd);
}

void triple_pass(const Input& in, unsigned char* amd) {
  const int nel = amd::get_i(amd, amd::kNel);
  const auto triple = [&](int i, int j, int k) {
    return amd + amd::triple(amd::triple_index(pair_slot(amd, in.atom[i], in.atom[j]), slot_of(amd, in.atom[k]), nel));
  };
  struct Item {
    int i, j, k;  // the pair (j, i), the third atom k
  };
  std::vector<Item> items;
  for (int i = 0; i < in.n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k < in.n; ++k) items.push_back({i, j, k});
  const int count = static_cast<int>(items.size());
  run_items(
      count,
      [&](int c) {
        const Item& t = items[c];
        std::printf(" atom=%d,%d;%d\n", in.atom[t.j], in.atom[t.i], in.atom[t.k]);
      },
      [&](int c) {
        const Item& t = items[c];
        const bool swap = in.atom[t.i] < in.atom[t.j];
        const AmEl lead = element_of(amd, swap ? in.atom[t.i] : in.atom[t.j]);
        const AmEl other = element_of(amd, swap ? in.atom[t.j] : in.atom[t.i]);
        am_intFijk(in.tolerance[1], lead, other, element_of(amd, in.atom[t.k]), triple(t.i, t.j, t.k), in.print);
      });
  for (int c = 0; c < count; ++c) collect(triple(items[c].i, items[c].j, items[c].k), amd::kTripleBytes, c);
  print_group(am_print3, amd);
}

}  // namespace

void am_EV0r(double* E, double* dE, AmEl a, AmEl b, double r) {
  const double Ra[3] = {0.0, 0.0, r}, Rb[3] = {0.0, 0.0, 0.0};
  double t[3];
  am_Uqq(t, Ra, Rb, a, b, 0);
  double e = t[0];
  am_V0q(t, Ra, Rb, a, b, 0);
  e += t[0];
  am_V0q(t, Ra, Rb, b, a, 0);
  e += t[0];
  am_V00(t, Ra, Rb, a, b, 0, 1.0);
  *E = e + t[0];
  if (dE == nullptr) return;
  am_Uqq(t, Ra, Rb, a, b, 1);
  double d = t[2];
  am_V0q(t, Ra, Rb, a, b, 1);
  d += t[2];
  am_V0q(t, Ra, Rb, b, a, 1);
  d += t[2];
  am_V00(t, Ra, Rb, a, b, 1, 1.0);
  *dE = d + t[2];
}

double am_rEij(double* r_io, AmEl a, AmEl b, double target) {
  constexpr int kEvaluations = 15;
  constexpr double kFlat = 0.001;  // smallest slope taken
  constexpr double kDone = 1e-10;
  double r = *r_io > 0.0 ? *r_io : 0.5;
  double d = 0.0;
  bool done = false;
  for (int it = 0; it < kEvaluations && !done; ++it) {
    double f = 0.0, g = 0.0;
    am_EV0r(&f, &g, a, b, r);
    if (std::abs(g) < kFlat) g = g < 0.0 ? -kFlat : kFlat;
    d = (target - f) / g;
    if (std::abs(d) > 1.0) {
      const double step = d > 0.0 ? 1.0 : -1.0;
      if (r + step > 0.0) {
        std::printf(" r=%15.12lf f=%15.12lf g=%15.12lf d=%15.12lf\n", r, f, g, step);
        std::fflush(stdout);
        r += step;
        d = step;
        continue;
      }
      d = -r / 2;
    } else if (r + d <= 0.0) {
      d = -r / 2;
    }
    std::printf(" r=%15.12lf f=%15.12lf g=%15.12lf d=%15.12lf\n", r, f, g, d);
    std::fflush(stdout);
    r += d;
    done = std::abs(d) <= kDone;
  }
  if (!done) std::printf(" contact radius: %d steps, the last %.3e; r=%15.12lf taken\n", kEvaluations, d, r);
  *r_io = r;
  return r;
}

void am_Integral() {
  Input in{};
  double* distance = arena_alloc<double>(kDistances);
  if (master) read_input(in, distance);
  mpi_message(&in, sizeof in, kMsgChar, 0, 'b');

  auto* amd = arena_alloc<unsigned char>(amd::kBytes);
  if (master) disk_read(am_rec::kAmData, 0, amd, amd::kBytes);
  mpi_message(amd, amd::kBytes, kMsgChar, 0, 'b');
  am_pinit(amd);
  const FunctionalDescriptor functional = fit_functional();
  const FunctionalDescriptor* xc = amd::get_i(amd, amd::kHeaderAt + 4) != 0 ? &functional : nullptr;

  one_centre_pass(in, amd, xc);
  double* roo = arena_alloc<double>(packed_size(kMaxAtoms));
  if (selected(in, kEFVij)) contact_distances(in, distance, amd, roo);
  pair_pass(in, amd, roo, xc);
  if (selected(in, kFijk)) triple_pass(in, amd);
  if (master) std::fflush(stdout);
  arena_free(roo);
  arena_free(amd);
  arena_free(distance);
}

}  // namespace qv
