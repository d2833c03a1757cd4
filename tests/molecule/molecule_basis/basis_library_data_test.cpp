// The shipped library data/basis.lib through the program's own readers.
// The file is parsed here independently (sets, their entries, shells, ECP
// terms); the element lists it yields are checked against the file's
// header and against data/README.md (transcribed below). Then every orbital
// set (group "basis") and every fit set (group "basis2") is read by inpbas
// for every element it covers, a few dozen atoms per call, and each atom's
// block is compared with the file: the same shells in l order, the same
// exponents, coefficients proportional to the file's, and unit norm. The
// norms are closed forms computed here, not the reader's radial integrals:
//   overlap of r^l Y exp(-a r^2) and r^l Y exp(-b r^2), with Y normalised
//   to 4 pi over the sphere: 2 pi Gamma(l + 3/2) (a + b)^-(l + 3/2);
//   for normalised primitives (2 sqrt(ab) / (a + b))^(l + 3/2);
//   Coulomb energy of the two, from their Fourier transforms
//   (pi/a)^(3/2) (k / 2a)^l Y(k) exp(-k^2 / 4a) and 4 pi / k^2:
//   2 pi^2 Gamma(l + 1/2) / (a b (a + b)^(l + 1/2)).
// The def2 core potentials go through inpecp. The readers' printing goes
// to a log file beside the test (its path is printed to standard error): a
// reader that stops ends the process, and the log then holds its reason
// after the line naming the set and the elements being read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "molecule/molecule_basis/atom_options.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;
using qv_test::kC;
constexpr double kNormTol = 1e-12;
// Staging takes about 4 MB per element kind: a few dozen kinds per call.
constexpr int kAtomsPerRead = 32;
constexpr uint64_t kArenaBytes = uint64_t{320} << 20;

const std::string kLibraryPath = std::string(QV_DATA_DIR) + "/basis.lib";

// ---- independent parse of the library file --------------------------------

struct FileShell {
  int l = 0;
  std::vector<double> a;  // exponents as written
  std::vector<double> d;  // coefficients of normalised primitives
};
struct FileEntry {
  int z = 0;
  std::vector<FileShell> shells;
};
// A set is named by the first name of its "set =" patterns.
struct FileSet {
  std::string name;
  std::vector<FileEntry> entries;
  const FileEntry* find(int z) const {
    for (const FileEntry& e : entries)
      if (e.z == z) return &e;
    return nullptr;
  }
  std::vector<int> elements() const {
    std::vector<int> z;
    for (const FileEntry& e : entries) z.push_back(e.z);
    std::sort(z.begin(), z.end());
    return z;
  }
};
struct EcpTerm {
  double c;
  int n;
  double a;
};
struct FileEcp {
  std::string pattern;  // the set line it stands under
  int z = 0;
  int ncore = 0;
  int lmax = 0;
  std::vector<std::vector<EcpTerm>> blocks;  // local part, then l = 0 .. lmax - 1
};
struct Library {
  std::vector<FileSet> orbital;  // group basis
  std::vector<FileSet> fit;      // group basis2
  std::vector<FileEcp> ecp;      // group ecp, in file order
  std::vector<std::string> ecp_patterns;  // its set lines, in file order
  std::map<std::string, std::vector<int>> header;            // "elements:" lines of the header
  std::map<std::string, std::vector<std::string>> patterns;  // group/set -> patterns used
};

int z_of(const std::string& symbol) {
  for (int z = 1; z <= kMaxElement; ++z)
    if (symbol == atsymb(z)) return z;
  return 0;
}

std::string first_name(const std::string& pattern) { return pattern.substr(0, pattern.find('|')); }

int to_int(const std::string& w) { return static_cast<int>(std::strtol(w.c_str(), nullptr, 10)); }
double to_real(const std::string& w) { return std::strtod(w.c_str(), nullptr); }

std::vector<std::string> group_words(const std::string& text, const std::string& name) {
  const std::string open = "\n$" + name + "\n";
  const size_t begin = text.find(open);
  const size_t end = text.find("\n$end", begin + 1);
  std::vector<std::string> words;
  if (begin == std::string::npos || end == std::string::npos) return words;
  std::istringstream in(text.substr(begin + open.size(), end - begin - open.size()));
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Segmented basis group: "default = w", "set = p", entries "Z count" with
// count shells "l n" and n lines "a d".
void parse_basis_group(const std::vector<std::string>& w, std::vector<FileSet>* sets,
                       std::map<std::string, std::vector<std::string>>* patterns, const std::string& group) {
  std::string pattern;
  size_t i = 0;
  while (i < w.size()) {
    if (w[i] == "default" || w[i] == "set") {
      ASSERT_LT(i + 2, w.size());
      ASSERT_EQ(w[i + 1], "=");
      if (w[i] == "set") {
        pattern = w[i + 2];
        (*patterns)[group + "/" + first_name(pattern)].push_back(pattern);
      }
      i += 3;
      continue;
    }
    ASSERT_FALSE(pattern.empty()) << "entry before any set line in " << group;
    FileEntry e;
    e.z = to_int(w[i]);
    const int count = to_int(w[i + 1]);
    i += 2;
    for (int s = 0; s < count; ++s) {
      FileShell sh;
      sh.l = to_int(w[i]);
      const int n = to_int(w[i + 1]);
      i += 2;
      for (int p = 0; p < n; ++p, i += 2) {
        sh.a.push_back(to_real(w[i]));
        sh.d.push_back(to_real(w[i + 1]));
      }
      e.shells.push_back(sh);
    }
    const std::string name = first_name(pattern);
    auto it = std::find_if(sets->begin(), sets->end(), [&](const FileSet& s) { return s.name == name; });
    if (it == sets->end()) {
      sets->push_back(FileSet{name, {}});
      it = sets->end() - 1;
    }
    ASSERT_EQ(it->find(e.z), nullptr) << group << " " << name << ": two entries for Z = " << e.z;
    it->entries.push_back(e);
  }
  ASSERT_EQ(i, w.size());
}

void parse_ecp_group(const std::vector<std::string>& w, Library* lib) {
  std::string pattern;
  size_t i = 0;
  while (i < w.size()) {
    if (w[i] == "default" || w[i] == "set") {
      if (w[i] == "set") {
        pattern = w[i + 2];
        if (std::find(lib->ecp_patterns.begin(), lib->ecp_patterns.end(), pattern) == lib->ecp_patterns.end())
          lib->ecp_patterns.push_back(pattern);
      }
      i += 3;
      continue;
    }
    FileEcp e;
    ASSERT_FALSE(pattern.empty()) << "an ECP entry before its set line";
    e.pattern = pattern;
    e.z = to_int(w[i]);
    e.ncore = to_int(w[i + 1]);
    e.lmax = to_int(w[i + 2]);
    i += 3;
    for (int b = 0; b <= e.lmax; ++b) {
      const int n = to_int(w[i++]);
      std::vector<EcpTerm> terms;
      for (int t = 0; t < n; ++t, i += 3) terms.push_back({to_real(w[i]), to_int(w[i + 1]), to_real(w[i + 2])});
      e.blocks.push_back(terms);
    }
    lib->ecp.push_back(e);
  }
  ASSERT_EQ(i, w.size());
}

// Header lines "Set NAME  (group ...)" followed by "  elements: H He ...".
void parse_header(const std::string& text, Library* lib) {
  std::istringstream in(text.substr(0, text.find("\n$basis\n")));
  std::string line;
  std::string name;
  while (std::getline(in, line)) {
    if (line.rfind("Set ", 0) == 0) {
      std::istringstream l(line.substr(4));
      l >> name;
    } else if (!name.empty() && line.rfind("  elements:", 0) == 0) {
      std::istringstream l(line.substr(11));
      for (std::string s; l >> s;) lib->header[name].push_back(z_of(s));
      name.clear();
    }
  }
}

const Library& library() {
  static Library lib;
  static bool done = false;
  if (!done) {
    done = true;
    std::ifstream f(kLibraryPath);
    EXPECT_TRUE(f.good()) << kLibraryPath;
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    parse_header(text, &lib);
    parse_basis_group(group_words(text, "basis"), &lib.orbital, &lib.patterns, "basis");
    parse_basis_group(group_words(text, "basis2"), &lib.fit, &lib.patterns, "basis2");
    parse_ecp_group(group_words(text, "ecp"), &lib);
  }
  return lib;
}

const FileSet* find_set(const std::vector<FileSet>& sets, const std::string& name) {
  for (const FileSet& s : sets)
    if (s.name == name) return &s;
  return nullptr;
}

// Element lists as data/README.md states them: "A-B" ranges, "!" removes.
std::vector<int> elements(const std::string& ranges) {
  std::set<int> z;
  std::istringstream in(ranges);
  for (std::string w; in >> w;) {
    const bool remove = w[0] == '!';
    if (remove) w.erase(0, 1);
    const size_t dash = w.find('-');
    const int lo = z_of(w.substr(0, dash));
    const int hi = dash == std::string::npos ? lo : z_of(w.substr(dash + 1));
    EXPECT_TRUE(lo > 0 && hi >= lo) << w;
    for (int k = lo; k <= hi; ++k) remove ? (void)z.erase(k) : (void)z.insert(k);
  }
  return {z.begin(), z.end()};
}

struct NotedSet {
  const char* name;
  const char* elements;
  const char* default_fit;  // orbital sets only
  const char* without_fit = "";  // elements no fit set holds (orbital sets only)
};

const NotedSet kOrbitalNotes[] = {
    {"STO-3G", "H-I", "def2-universal-jkfit"},
    {"3-21G", "H-Cs", "def2-universal-jkfit"},
    {"6-31G", "H-Kr", "def2-universal-jkfit"},
    {"6-31G*", "H-Kr", "def2-universal-jkfit"},
    {"6-31G**", "H-Kr", "def2-universal-jkfit"},
    {"6-311G**", "H-Ca Ga-Kr", "def2-universal-jkfit"},
    {"cc-pVDZ", "H-Ar Ca-Kr", "cc-pVDZ-JKFIT"},
    {"cc-pVTZ", "H-Ar Ca-Kr", "cc-pVTZ-JKFIT"},
    {"aug-cc-pVDZ", "H-Ar Sc-Kr", "aug-cc-pVDZ-JKFIT"},
    {"def2-SVP", "H-Rn !I !Xe !Ce-Lu", "def2-universal-jkfit"},
    {"def2-TZVP", "H-Rn !I !Xe !Ce-Lu", "def2-universal-jkfit"},
    {"LANL2DZ", "H Li-La Hf-Bi U-Pu", "def2-universal-jkfit", "U-Pu"},
};
const NotedSet kFitNotes[] = {
    {"def2-universal-jkfit", "H-Rn !Ce-Lu", nullptr},
    {"def2-universal-jfit", "H-Rn !Ce-Lu", nullptr},
    {"cc-pVDZ-JKFIT", "H B-Ne Al-Ar Ga-Kr", nullptr},
    {"cc-pVTZ-JKFIT", "H B-Ne Al-Ar Ga-Kr", nullptr},
    {"aug-cc-pVDZ-JKFIT", "H B-Ne Al-Ar Ga-Kr", nullptr},
    {"cc-pVDZ-RI", "H-Ar Ga-Kr", nullptr},
    {"cc-pVTZ-RI", "H-Ar Ga-Kr", nullptr},
    {"aug-cc-pVDZ-RI", "H He B-Ne Al-Ar Ga-Kr", nullptr},
};
// The core potentials of each ECP set line, as data/README.md states them.
struct NotedEcp {
  const char* pattern;
  const char* elements;
};
const NotedEcp kEcpNotes[] = {
    {"LANL2DZ|lanl2dz", "Na-La Hf-Bi U-Pu"},
    {"def2-SVP|def2-svp|def2-TZVP|def2-tzvp", "Rb-Sb Te Cs-La Hf-Rn"},
};

// ---- closed forms ---------------------------------------------------------

// Overlap of unnormalised primitives r^l Y exp(-a r^2), r^l Y exp(-b r^2).
using qv_test::overlap;

// Coulomb energy of the same two primitives.
double coulomb_gamma(int l, double a, double b) {
  return 2.0 * kPi * kPi * std::tgamma(l + 0.5) / (a * b * std::pow(a + b, l + 0.5));
}

double metric_of(int metric, int l, double a, double b) { return metric == 0 ? overlap(l, a, b) : coulomb_gamma(l, a, b); }

// ---- the reader path ------------------------------------------------------

// The readers print to standard output; while they run it goes to the log
// (GoogleTest's own reports stay on the real standard output).
int g_log = -1;
int g_stdout = -1;
void to_log() {
  std::fflush(stdout);
  dup2(g_log, 1);
}
void from_log() {
  std::fflush(stdout);
  dup2(g_stdout, 1);
}

struct Counts {
  int elements = 0;
  int shells = 0;
};

// A new, empty record store: records keep the size they were written with,
// and each read here writes molecules and bases of another size.
void fresh_store() {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
}

void write_molecule(const std::vector<int>& z, const std::string& label) {
  fresh_store();
  const int n = static_cast<int>(z.size());
  AtomEntry* e = arena_alloc<AtomEntry>(n);
  std::memset(e, 0, sizeof(AtomEntry) * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    e[i].xyz[0] = 10.0 * i;
    e[i].z = z[i];
    e[i].fragmult = 1;
    for (int k = 0; k < kMolMaxBond; ++k) e[i].bonds[k] = -1;
    std::snprintf(e[i].setname, sizeof e[i].setname, "%s", label.c_str());
  }
  MoleculeBlock* m = mol_conv(e, n, n);
  for (int i = 0; i < n; ++i) m->charge[i] = z[i];
  wrmol("Molecule", m);
  arena_free(m);
}

// One atom's block against the file entry: shells in l order (stable),
// exponents, coefficients proportional to the file's with the factor that
// gives unit norm in the metric, and the norm itself.
void check_atom(const AtomicBasisBlock* b, const FileEntry& e, int metric, Counts* counts) {
  ASSERT_EQ(b->ns, static_cast<int>(e.shells.size())) << "shells";
  int lmax = 0;
  for (const FileShell& sh : e.shells) lmax = std::max(lmax, sh.l);
  ASSERT_EQ(b->lmax, lmax);
  std::set<double> distinct;
  for (const FileShell& sh : e.shells) distinct.insert(sh.a.begin(), sh.a.end());
  ASSERT_EQ(b->np, static_cast<int>(distinct.size())) << "distinct exponents";
  int s = 0;
  int nf = 0;
  for (int l = 0; l <= lmax; ++l) {
    for (const FileShell& sh : e.shells) {
      if (sh.l != l) continue;
      SCOPED_TRACE(testing::Message() << "shell " << s << ", l = " << l);
      ASSERT_EQ(b->lshell[s], l);
      ASSERT_EQ(b->fshell[s], nf);
      nf += 2 * l + 1;
      // Norm of the file's contraction over normalised primitives.
      const int n = static_cast<int>(sh.a.size());
      double nfile = 0.0;
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
          const double sp = metric == 0 ? std::pow(2.0 * std::sqrt(sh.a[p] * sh.a[q]) / (sh.a[p] + sh.a[q]), l + 1.5)
                                        : coulomb_gamma(l, sh.a[p], sh.a[q]) /
                                              std::sqrt(overlap(l, sh.a[p], sh.a[p]) * overlap(l, sh.a[q], sh.a[q]));
          nfile += sh.d[p] * sh.d[q] * sp;
        }
      ASSERT_GT(nfile, 0.0);
      const double scale = 1.0 / std::sqrt(nfile);
      // Stored c1 of each primitive: the file's coefficient over the norm of
      // the unnormalised primitive, times scale; 0 where the shell has none.
      std::vector<double> expect(static_cast<size_t>(b->np), 0.0);
      std::vector<bool> seen(static_cast<size_t>(b->np), false);
      for (int p = 0; p < n; ++p) {
        const double* hit = std::find(b->exps, b->exps + b->np, sh.a[p]);
        ASSERT_NE(hit, b->exps + b->np) << "exponent " << sh.a[p] << " missing";
        const auto k = static_cast<size_t>(hit - b->exps);
        ASSERT_FALSE(seen[k]) << "exponent " << sh.a[p] << " twice in a shell";
        seen[k] = true;
        expect[k] = sh.d[p] * scale / std::sqrt(overlap(l, sh.a[p], sh.a[p]));
      }
      std::vector<int> used;
      for (int p = 0; p < b->np; ++p) {
        const double c = b->c1[p * b->ns + s];
        const double want = expect[static_cast<size_t>(p)];
        EXPECT_NEAR(c, want, 1e-12 * std::abs(want) + 1e-300) << "exponent " << b->exps[p];
        if (c != 0.0) used.push_back(p);
      }
      double norm = 0.0;
      for (int p : used)
        for (int q : used)
          norm += b->c1[p * b->ns + s] * b->c1[q * b->ns + s] * metric_of(metric, l, b->exps[p], b->exps[q]);
      EXPECT_NEAR(norm, 1.0, kNormTol) << (metric == 0 ? "self-overlap" : "Coulomb self-energy");
      ++s;
      ++counts->shells;
    }
  }
  EXPECT_EQ(b->nf, nf);
}

// Reads the set for every element it covers through inpbas (group, label
// alternative, metric as the theory input passes them) and checks each
// atom against the file entry of `expected` (by default the set itself).
Counts read_set(const FileSet& set, const char* group, int alternative, int metric,
                const std::vector<const FileSet*>& expected = {}) {
  Counts counts;
  const std::vector<int> zs = set.elements();
  for (size_t first = 0; first < zs.size(); first += kAtomsPerRead) {
    const std::vector<int> z(zs.begin() + static_cast<long>(first),
                             zs.begin() + static_cast<long>(std::min(zs.size(), first + kAtomsPerRead)));
    write_molecule(z, set.name);
    to_log();
    std::printf("\n-- group %s, set %s, alternative %d, metric %d, Z = %d .. %d\n", group, set.name.c_str(),
                alternative, metric, z.front(), z.back());
    int32_t nucleus = -1;
    inpbas(kLibraryPath.c_str(), group, "Basis", "Molecule", "Nbasis", nullptr, kC, &nucleus, 0, alternative, metric,
           -1);
    from_log();
    MoleculeBlock* m = rdmol(1, "Molecule");
    BasisBlock* b = rdbas(1, "Basis", m);
    EXPECT_EQ(b->natom, static_cast<int>(z.size()));
    for (size_t i = 0; i < z.size(); ++i) {
      SCOPED_TRACE(testing::Message() << group << " " << set.name << " metric " << metric << " Z = " << z[i]);
      const FileSet* from = &set;
      for (const FileSet* x : expected)
        if (x->find(z[i]) != nullptr) {
          from = x;
          break;
        }
      const FileEntry* e = from->find(z[i]);
      EXPECT_NE(e, nullptr) << "no entry in " << from->name;
      if (e == nullptr) continue;
      check_atom(b->atoms[i], *e, metric, &counts);
      ++counts.elements;
    }
    arena_free(m);  // and the basis above it
  }
  return counts;
}

class BasisLibraryData : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, kArenaBytes, 0);
    char path[] = "";
    disk_open(path, -64);
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    log_ = testing::TempDir() + "qv_basis_data." + t->name() + "." + std::to_string(getpid()) + ".log";
    std::fprintf(stderr, "reader output: %s (kept if a reader stops)\n", log_.c_str());
    g_log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(g_log, 0);
    g_stdout = dup(1);
  }
  void TearDown() override {
    close(g_stdout);
    close(g_log);
    disk_close();
    std::remove(log_.c_str());
  }
  // Every listed orbital set for every element, overlap metric.
  static void orbital_family(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const FileSet* set = find_set(library().orbital, name);
      ASSERT_NE(set, nullptr) << name;
      const Counts n = read_set(*set, "basis", 0, 0);
      EXPECT_EQ(n.elements, static_cast<int>(set->entries.size()));
      std::fprintf(stderr, "basis  %-22s %3d elements, %5d shells\n", name.c_str(), n.elements, n.shells);
    }
  }
  // Every listed fit set for every element, in both metrics (Coulomb as
  // fitted, overlap for the "S" fit letter and the ESP basis).
  static void fit_family(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const FileSet* set = find_set(library().fit, name);
      ASSERT_NE(set, nullptr) << name;
      for (int metric : {1, 0}) {
        const Counts n = read_set(*set, "basis2", 1, metric);
        EXPECT_EQ(n.elements, static_cast<int>(set->entries.size()));
        if (metric == 1)
          std::fprintf(stderr, "basis2 %-22s %3d elements, %5d shells\n", name.c_str(), n.elements, n.shells);
      }
    }
  }
  std::string log_;
};

// ---- the tests ------------------------------------------------------------

const std::vector<std::string> kPopleSets = {"STO-3G", "3-21G", "6-31G", "6-31G*", "6-31G**", "6-311G**"};
const std::vector<std::string> kCcSets = {"cc-pVDZ", "cc-pVTZ", "aug-cc-pVDZ"};
const std::vector<std::string> kDef2Sets = {"def2-SVP", "def2-TZVP"};
const std::vector<std::string> kEcpSets = {"LANL2DZ"};
const std::vector<std::string> kUniversalFits = {"def2-universal-jkfit", "def2-universal-jfit"};
const std::vector<std::string> kCcFits = {"cc-pVDZ-JKFIT", "cc-pVTZ-JKFIT", "aug-cc-pVDZ-JKFIT",
                                          "cc-pVDZ-RI",    "cc-pVTZ-RI",    "aug-cc-pVDZ-RI"};

// The sets found in the file are those of the notes and of the families
// below, each with the elements the notes and the file's header give.
TEST(BasisLibraryDataFile, SetsAndElementsAsNoted) {
  const Library& lib = library();
  std::vector<std::string> families = kPopleSets;
  families.insert(families.end(), kCcSets.begin(), kCcSets.end());
  families.insert(families.end(), kDef2Sets.begin(), kDef2Sets.end());
  families.insert(families.end(), kEcpSets.begin(), kEcpSets.end());
  std::vector<std::string> fits = kUniversalFits;
  fits.insert(fits.end(), kCcFits.begin(), kCcFits.end());

  auto names = [](const std::vector<FileSet>& sets) {
    std::vector<std::string> n;
    for (const FileSet& s : sets) n.push_back(s.name);
    return n;
  };
  EXPECT_EQ(names(lib.orbital), families);
  EXPECT_EQ(names(lib.fit), fits);
  ASSERT_EQ(lib.orbital.size(), std::size(kOrbitalNotes));
  ASSERT_EQ(lib.fit.size(), std::size(kFitNotes));

  int pairs = 0;
  for (const NotedSet& note : kOrbitalNotes) {
    const FileSet* s = find_set(lib.orbital, note.name);
    ASSERT_NE(s, nullptr) << note.name;
    EXPECT_EQ(s->elements(), elements(note.elements)) << note.name;
    EXPECT_EQ(lib.header.at(note.name), s->elements()) << note.name;
    pairs += static_cast<int>(s->entries.size());
  }
  for (const NotedSet& note : kFitNotes) {
    const FileSet* s = find_set(lib.fit, note.name);
    ASSERT_NE(s, nullptr) << note.name;
    EXPECT_EQ(s->elements(), elements(note.elements)) << note.name;
    EXPECT_EQ(lib.header.at(note.name), s->elements()) << note.name;
    pairs += static_cast<int>(s->entries.size());
  }
  std::vector<std::string> patterns;
  for (const NotedEcp& note : kEcpNotes) {
    patterns.push_back(note.pattern);
    std::vector<int> ecp;
    for (const FileEcp& e : lib.ecp)
      if (e.pattern == note.pattern) ecp.push_back(e.z);
    EXPECT_EQ(ecp, elements(note.elements)) << note.pattern;
  }
  EXPECT_EQ(lib.ecp_patterns, patterns);
  std::fprintf(stderr, "%zu orbital and %zu fit sets, %d (set, element) pairs, %zu core potentials\n",
               lib.orbital.size(), lib.fit.size(), pairs, lib.ecp.size());
}

TEST_F(BasisLibraryData, PopleAndStoSets) { orbital_family(kPopleSets); }

TEST_F(BasisLibraryData, CorrelationConsistentSets) { orbital_family(kCcSets); }

TEST_F(BasisLibraryData, Def2Sets) { orbital_family(kDef2Sets); }

TEST_F(BasisLibraryData, UniversalFitSets) { fit_family(kUniversalFits); }

TEST_F(BasisLibraryData, CorrelationConsistentFitSets) { fit_family(kCcFits); }

// A label without a fit part: the fit basis of every element of an orbital
// set is the set's default fit set, or def2-universal-jkfit where that one
// lacks the element.
TEST_F(BasisLibraryData, DefaultFitSetsOfOrbitalLabels) {
  const Library& lib = library();
  const FileSet* universal = find_set(lib.fit, "def2-universal-jkfit");
  ASSERT_NE(universal, nullptr);
  for (const NotedSet& note : kOrbitalNotes) {
    const FileSet* full = find_set(lib.orbital, note.name);
    const FileSet* fit = find_set(lib.fit, note.default_fit);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(fit, nullptr);
    // the elements no fit set holds are the noted ones; the others are read
    FileSet covered = *full;
    std::vector<int> bare;
    std::erase_if(covered.entries, [&](const FileEntry& e) {
      const bool none = fit->find(e.z) == nullptr && universal->find(e.z) == nullptr;
      if (none) bare.push_back(e.z);
      return none;
    });
    EXPECT_EQ(bare, elements(note.without_fit)) << note.name;
    const Counts n = read_set(covered, "basis2", 1, 1, {fit, universal});
    EXPECT_EQ(n.elements, static_cast<int>(covered.entries.size())) << note.name;
  }
}

// Every potential of one ECP set line through inpecp, for each label: the
// entry as written, the charge lowered by the core, "Necp"; a light atom in
// the same molecule gets none.
void core_potentials(const std::string& pattern, std::initializer_list<const char*> labels) {
  const Library& lib = library();
  const std::string empty = testing::TempDir() + "qv_basis_data_deck." + std::to_string(getpid());
  std::fclose(std::fopen(empty.c_str(), "w"));
  ASSERT_NE(std::freopen(empty.c_str(), "r", stdin), nullptr);
  std::vector<const FileEcp*> set;
  for (const FileEcp& e : lib.ecp)
    if (e.pattern == pattern) set.push_back(&e);
  ASSERT_FALSE(set.empty()) << pattern;
  std::vector<int> z = {1};
  for (const FileEcp* e : set) z.push_back(e->z);
  const int n = static_cast<int>(z.size());
  for (const char* label : labels) {
    SCOPED_TRACE(label);
    write_molecule(z, label);
    to_log();
    std::printf("\n-- group ecp, label %s\n", label);
    inpatm("Atoms", "Molecule", "HF");
    const int found = inpecp(kLibraryPath.c_str(), "ECP", "Molecule", "Atoms");
    from_log();
    ASSERT_EQ(found, 1);
    std::vector<EcpEntry> got(static_cast<size_t>(n));
    disk_read("ECP", 0, got.data(), static_cast<int64_t>(n) * 840);
    MoleculeBlock* m = rdmol(0, "Molecule");
    EXPECT_EQ(got[0].ncore, 0);
    EXPECT_EQ(got[0].lmax, -1);
    EXPECT_EQ(m->charge[0], 1.0);
    int32_t half = 0;
    for (int i = 1; i < n; ++i) {
      const FileEcp& e = *set[static_cast<size_t>(i - 1)];
      const EcpEntry& g = got[static_cast<size_t>(i)];
      SCOPED_TRACE(testing::Message() << "Z = " << e.z);
      EXPECT_EQ(g.kind, 1);
      EXPECT_EQ(g.ncore, e.ncore);
      ASSERT_EQ(g.lmax, e.lmax);
      EXPECT_EQ(m->charge[i], e.z - e.ncore);
      half += e.ncore / 2;
      for (int b = 0; b <= e.lmax; ++b) {
        const std::vector<EcpTerm>& t = e.blocks[static_cast<size_t>(b)];
        const int l = b - 1;  // block 0 is the local part
        ASSERT_EQ(b == 0 ? g.nlocal : g.nsemi[l], static_cast<int>(t.size())) << "block " << b;
        for (size_t j = 0; j < t.size(); ++j) {
          EXPECT_EQ(b == 0 ? g.clocal[j] : g.csemi[l][j], t[j].c);
          EXPECT_EQ(b == 0 ? g.plocal[j] : g.psemi[l][j], t[j].n);
          EXPECT_EQ(b == 0 ? g.alocal[j] : g.asemi[l][j], t[j].a);
        }
      }
    }
    int32_t necp[2] = {};
    disk_read("Necp", 0, necp, sizeof necp);
    EXPECT_EQ(necp[0], half);
    EXPECT_EQ(necp[1], half);
    arena_free(m);
  }
  std::remove(empty.c_str());
}

TEST_F(BasisLibraryData, Def2CorePotentials) {
  core_potentials(kEcpNotes[1].pattern, {"def2-SVP", "def2-TZVP", "def2-svp"});
}

TEST_F(BasisLibraryData, Lanl2dzCorePotentials) { core_potentials(kEcpNotes[0].pattern, {"LANL2DZ", "lanl2dz"}); }

TEST_F(BasisLibraryData, EcpSets) { orbital_family(kEcpSets); }

}  // namespace
}  // namespace qv
