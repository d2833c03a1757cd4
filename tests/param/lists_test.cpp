// The lists of a parametrisation run: the training-set list of group "file"
// with its settings, modifiers and list files; the parameter list with its
// ties and scales; the restraint rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "param/parameter_list.hpp"
#include "param/training_list.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Owns both the text and the stream reading it. text is declared before f because members are
// initialised in declaration order and f takes its buffer from text. Pass it by reference, since
// the destructor closes f.
struct Stream {
  std::string text;
  FILE* f;
  explicit Stream(std::string t) : text(std::move(t)), f(fmemopen(text.data(), text.size(), "r")) {}
  ~Stream() { std::fclose(f); }
};

// Result of read_list. When the counting pass finds no molecule or fails, just count and printed
// are set; otherwise printed stays empty and the vectors are filled.
struct List {
  int count = -2;
  std::string printed;  // the counting pass's output
  std::vector<TrainingSetEntry> e;
  std::vector<std::string> names, paths;
};

// Both passes, as the driver makes them.
List read_list(const std::string& deck) {
  Stream in(deck);
  List out;
  testing::internal::CaptureStdout();
  // The counting pass: null outputs and a capacity of -1. Nothing here rewinds the stream before
  // the second call, so param_list has to find the group again by itself.
  const int n = param_list(in.f, nullptr, nullptr, nullptr, -1);
  // Capture must end on this path too, or the next CaptureStdout would fail.
  if (n < 1) {
    out.printed = testing::internal::GetCapturedStdout();
    out.count = n;
    return out;
  }
  // A single pool serves both lists, 128 bytes per entry: names in the first half, paths in the
  // second. The caller sets just the first pointer of each list, and the filling pass must set the
  // others.
  std::vector<char> pool(2 * 128 * n);
  std::vector<char*> names(n + 1), paths(n + 1);
  names[0] = pool.data();
  paths[0] = pool.data() + 128 * n;
  out.e.resize(n);
  out.count = param_list(in.f, names.data(), paths.data(), out.e.data(), n);
  testing::internal::GetCapturedStdout();
  for (int k = 0; k < out.count; ++k) {
    // Copied into strings here because the pool is freed on return.
    out.names.emplace_back(names[k]);
    out.paths.emplace_back(paths[k]);
  }
  return out;
}

// Kinds count from 0 in the order in which the message in ListErrors names them: e is 0, c6 is 7,
// fz is 18. A suffix such as :3 does not change the kind, and a word must match whole, so eaa
// gives -1.
TEST(TrainingList, KindsOfSelectors) {
  const struct {
    const char* text;
    int kind;
  } cases[] = {{"e", 0}, {"ea", 1}, {"c6", 7}, {"fz", 18}, {"g:3", 2}, {"ff:2", 16}, {"x", -1}, {"eaa", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(kfpar(c.text), c.kind) << c.text;
}

TEST(TrainingList, SettingsAndModifiers) {
  // Settings starting with & apply to the molecules after them, so a sees the first &w, and b, b2.
  // and c the second. A dot standing alone after a name sets the atom flag, as for b; a dot within
  // the name, as in b2. and d.x, belongs to the name.
  const List l = read_list(
      "$title x $end\n$file\n&path=mol\n&w=1*e\na\n&w=2*e,0*ea ,3*g:7\nb . w*0\nb2. w*0\nc w=5*ff:3,1*fu:9\n&hg=0.5,2 &ew=0.1\n"
      "&scf=3,0.25 &b=2\nd.x w = 4*d:2\n$end\n");
  ASSERT_EQ(l.count, 5);
  EXPECT_EQ(l.names, (std::vector<std::string>{"a", "b", "b2.", "c", "d.x"}));
  EXPECT_EQ(l.paths, (std::vector<std::string>{"mol/a", "mol/b", "mol/b2.", "mol/c", "mol/d.x"}));
  EXPECT_EQ(l.e[2].atom, 0);
  // ea follows e while it is negative; 0 is not negative.
  EXPECT_EQ(l.e[0].w[kWe], 1);
  EXPECT_EQ(l.e[0].w[kWea], 1);
  EXPECT_EQ(l.e[0].atom, 0);
  // The factor w*0 reaches all weights of b, including the e and g weights it took from &w.
  for (double w : l.e[1].w) EXPECT_EQ(w, 0);
  EXPECT_EQ(l.e[1].atom, 1);
  EXPECT_EQ(l.e[3].w[kWff], 5);
  EXPECT_EQ(l.e[3].ffnum, 3);
  EXPECT_EQ(l.e[3].w[kWfu], 1);
  EXPECT_EQ(l.e[3].fnum, 2);
  // The w= of c changes the kinds it names and keeps the rest, so g is still 3 from the running
  // &w.
  EXPECT_EQ(l.e[3].w[kWg], 3);
  EXPECT_EQ(l.e[3].w[kWea], 0);
  EXPECT_EQ(l.e[4].atom, 0);
  EXPECT_EQ(l.e[4].w[kWd], 4);
  EXPECT_EQ(l.e[4].dnum, 2);
  EXPECT_EQ(l.e[4].h0, 0.5);
  // The single number after the comma in &hg=0.5,2 fills both hg1 and hg2.
  EXPECT_EQ(l.e[4].hg1, 2);
  EXPECT_EQ(l.e[4].hg2, 2);
  EXPECT_EQ(l.e[4].ew, 0.1);
  EXPECT_EQ(l.e[4].scf_int, 3);
  EXPECT_EQ(l.e[4].scf_real, 0.25);
  EXPECT_EQ(l.e[4].b, 2);
  // The &hg line comes after a, which therefore keeps the default -1.
  EXPECT_EQ(l.e[0].h0, -1);
}

TEST(TrainingList, ListErrors) {
  // Each list error prints one line naming the item, the molecule and the value.
  const struct {
    // Decks that must fail, with the exact text expected. In the deck ending in w* the next word
    // is taken as the factor, so the message quotes $end. The number 1e999 overflows a double and
    // is refused like inf and nan, even though the item before it is valid.
    const char* deck;
    const char* line;
  } bad[] = {
      {"$file\n&w=1*q7\na\n$end\n",
       " $file: setting &w, weight '1*q7': 'q7' names no kind (e ea g r h q a c6 v u p c cc b f d ff fu fz)\n"},
      {"$file\n&w=*e\na\n$end\n", " $file: setting &w, weight '*e': a weight is a number times a kind, as 1*e\n"},
      {"$file\n&w=nan*e\na\n$end\n", " $file: setting &w, weight 'nan*e': not a finite number\n"},
      {"$file\n&w=1*e,1e999*g\na\n$end\n", " $file: setting &w, weight '1e999*g': not a finite number\n"},
      {"$file\n&w=2\na\n$end\n", " $file: setting &w, weight '2': a weight is a number times a kind, as 1*e\n"},
      {"$file\nwater w=inf*e\n$end\n", " $file: molecule 'water', weight 'inf*e': not a finite number\n"},
      {"$file\n&zz=1\na\n$end\n", " $file: setting '&zz=1' of no known form (scf, path, b, hg, ew, w)\n"},
      {"$file\na w*\n$end\n", " $file: molecule 'a', weight factor '$end': not a finite number\n"},
      {"$file\na w*x\n$end\n", " $file: molecule 'a', weight factor 'x': not a finite number\n"},
      {"$file\na w*nan\n$end\n", " $file: molecule 'a', weight factor 'nan': not a finite number\n"},
      {"$file\na\nb\n", " $file: end of input before $end\n"},
      {"$file\na\n$mol\n", " $file: group head '$mol' before $end\n"},
      {"$file\n@nowhere-such-list\n$end\n", " $file: list file '/nowhere-such-list' cannot be opened\n"},
  };
  for (const auto& c : bad) {
    const List l = read_list(c.deck);
    EXPECT_EQ(l.count, -1) << c.deck;
    EXPECT_EQ(l.printed, c.line) << c.deck;
  }
  // 128 characters plus the terminating null would need 129 bytes, one more than a name slot
  // holds.
  const std::string longname(128, 'n');
  EXPECT_EQ(read_list("$file\n" + longname + "\n$end\n").count, -1);
  // A missing group stops the run, whereas a bad list returns -1.
  Stream none("$mol $end\n");
  QV_EXPECT_STOP(param_list(none.f, nullptr, nullptr, nullptr, -1), "file is missing");
}

TEST(TrainingList, ListFiles) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const fs::path dir = fs::temp_directory_path() / ("qv_param_list_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The temporary ofstream is destroyed at the end of this statement, so the file is flushed and
  // closed before it is read. A # hides the rest of its line, which removes m7, m8 and m9.
  std::ofstream(dir / "set") << "& e = -1.5\n&\nm1 # m9 m8\n m2 w*2\n#m7\nm3 w = 3\n";
  const List l = read_list("$file\n&path=" + dir.string() + "\n&w=1*e,2*g\n@set w*0.5\n&w=7*e\nlast\n$end\n");
  // Removed before the first assertion, so a failing check leaves no directory behind.
  fs::remove_all(dir);
  ASSERT_EQ(l.count, 4);
  EXPECT_EQ(l.names, (std::vector<std::string>{"m1", "m2", "m3", "last"}));
  EXPECT_EQ(l.paths[1], (dir / "m2").string());
  // The factor on the @set line combines with each molecule's own: m2 has e = 1 * 2 * 0.5 = 1 and
  // m3, whose bare w = 3 also multiplies, has 1 * 3 * 0.5 = 1.5. The later &w=7*e replaces e for
  // last but leaves g at 2. The e setting inside the list file does not reach last, whose eo is 0.
  const double e[4] = {0.5, 1.0, 1.5, 7}, g[4] = {1, 2, 3, 2};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(l.e[k].w[kWe], e[k]) << k;
    EXPECT_EQ(l.e[k].w[kWea], e[k]) << k;
    EXPECT_EQ(l.e[k].w[kWg], g[k]) << k;
    EXPECT_EQ(l.e[k].eo, k < 3 ? -1.5 : 0.0) << k;
  }
}

// The parameter list as read: num holds the signed parameter number of each record, and lists[q -
// 1] points at the records of parameter q within area. Because lists points into area, moving a
// Params keeps it valid, while a copy would still point into the source.
struct Params {
  int count = 0, np = 0;
  std::vector<FitParameter> table;
  std::vector<int32_t> num, area;
  std::vector<int32_t*> lists;
};

Params read_params(Stream& in) {
  Params p;
  // The first pass finds count and np, which size the arrays for the second. The extra slot in
  // lists is for the end pointer that closes the last list.
  param_inpp(in.f, nullptr, nullptr, nullptr, &p.count, &p.np);
  p.table.resize(p.count + 1);
  p.num.resize(p.count + 1);
  p.area.resize(p.count + 1);
  p.lists.resize(p.np + 1);
  p.lists[0] = p.area.data();
  param_inpp(in.f, p.table.data(), p.num.data(), p.lists.data(), &p.count, &p.np);
  return p;
}

TEST(ParameterList, TiesScalesAndLists) {
  const struct {
    const char* list;
    std::vector<int32_t> num;
    // A tie refers to the record just before it, so signs multiply along a chain: in q1 =- q2 =-
    // q3 the third record is minus minus q1, hence +1. Tied records share a number and do not
    // raise np.
    int np;
  } cases[] = {{"p1 p2 = p3 =- p4 p5", {1, 2, 2, -2, 3}, 3},
               {"q1 =- q2 =- q3", {1, -1, 1}, 1},
               {"a b c", {1, 2, 3}, 3},
               {"a = =- b", {1, -1}, 1}};
  for (const auto& c : cases) {
    Stream in(std::string("$parameter\n") + c.list + "\n$end\n");
    const Params p = read_params(in);
    ASSERT_EQ(p.count, static_cast<int>(c.num.size())) << c.list;
    EXPECT_EQ(p.np, c.np) << c.list;
    for (int k = 0; k < p.count; ++k) EXPECT_EQ(p.num[k], c.num[k]) << c.list << " " << k;
    // Each record stands in the list of its parameter, in record order.
    int at = 0;
    // For the first case area must read 0, then 1 2 3, then 4, so the three lists start at offsets
    // 0, 1 and 4 and end at 5.
    for (int q = 1; q <= p.np; ++q)
      for (int k = 0; k < p.count; ++k)
        if (std::abs(p.num[k]) == q) {
          EXPECT_EQ(p.lists[q - 1] + (at - (p.lists[q - 1] - p.lists[0])), p.lists[0] + at);
          EXPECT_EQ(p.lists[0][at++], k);
        }
    EXPECT_EQ(p.lists[p.np] - p.lists[0], p.count);
  }
  // The scale may touch the name, touch the star or stand apart; in no case does it become part of
  // the name.
  Stream in("$parameter\nea:e:1 *2.5 ea:e:6*0.5 x * 3\n$end\n");
  const Params p = read_params(in);
  ASSERT_EQ(p.count, 3);
  EXPECT_STREQ(p.table[0].name, "ea:e:1");
  EXPECT_EQ(p.table[0].scale, 2.5);
  EXPECT_EQ(p.table[1].scale, 0.5);
  EXPECT_EQ(p.table[2].scale, 3);
  // Reading leaves the record unbound: value is null and an unused key is -1.
  EXPECT_EQ(p.table[0].value, nullptr);
  EXPECT_EQ(p.table[0].keys[7], -1);
  Stream none("$file $end\n");
  // Starting from -1 shows that both counts are written even when the group is absent, which here
  // means an empty list and no stop.
  int count = -1, np = -1;
  param_inpp(none.f, nullptr, nullptr, nullptr, &count, &np);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(np, 0);
}

TEST(ParameterList, Refusals) {
  const struct {
    const char *list, *message;
  } cases[] = {{"= p1 p2", "'=' before the first name"},
               {"p1 p2", "no \\$end"},
               {"p1 *x", "scale 'x' of 'p1'"},
               {"abcdefghijabcdefghijabcdefghijab", "longer than 31"}};
  for (const auto& c : cases) {
    Stream in(std::string("$parameter\n") + c.list + (std::strcmp(c.list, "p1 p2") == 0 ? "" : "\n$end\n"));
    int count, np;
    QV_EXPECT_STOP(param_inpp(in.f, nullptr, nullptr, nullptr, &count, &np), c.message);
  }
}

TEST(ParameterList, RestraintRows) {
  Stream in(
      "$parameter p1 p2 = p3 =- p4 p5 p6 p7 $end\n"
      "$function\np1 - 2 p3 + 0.5 p7 @ -1 1 100 0\np4 @ 0 2 1 0.5\n@ 1 2 3 4\n$end\n");
  Params p = read_params(in);
  ASSERT_EQ(p.np, 5);
  int rows = param_inpf(in.f, nullptr, nullptr, p.table.data(), p.num.data(), p.np, p.count);
  ASSERT_EQ(rows, 3);
  // Filled with -9 so that the zeros expected below prove that they were written.
  std::vector<double> A(rows * p.np, -9);
  std::vector<ParameterRestraint> r(rows);
  ASSERT_EQ(param_inpf(in.f, A.data(), r.data(), p.table.data(), p.num.data(), p.np, p.count), 3);
  // p3 is parameter 2, p7 parameter 5; p4 (tied with opposite sign) puts +1 on 2.
  const std::vector<double> want = {1, -2, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(A, want);
  EXPECT_EQ(r[0].lo, -1);
  EXPECT_EQ(r[0].hi, 1);
  EXPECT_EQ(r[0].a, 100);
  EXPECT_EQ(r[0].b, 0);
  EXPECT_EQ(r[1].b, 0.5);
  EXPECT_EQ(r[2].a, 3);
  Stream none("$parameter p1 $end\n");
  EXPECT_EQ(param_inpf(none.f, nullptr, nullptr, p.table.data(), p.num.data(), p.np, p.count), 0);
  // Each row breaks off at the token listed below it: a missing sign, a second number, a second
  // sign, a missing fourth number, an unknown name, and no $end. These return -1 after printing
  // the token and do not stop.
  const char* bad[] = {"p1 p3 @ 0 1 1 0", "p1 2 3 p3 @ 0 1 1 0", "p1 - - p3 @ 0 1 1 0", "p1 @ 0 1 1", "q9 @ 0 1 1 0",
                       "p1 @ 0 1 1 0"};
  const char* token[] = {"'p3'!", "'3'!", "'-'!", "'\\$end'!", "'q9'!", "'\\$end'!"};
  for (int k = 0; k < 6; ++k) {
    Stream s(std::string("$parameter p1 p2 = p3 =- p4 p5 p6 p7 $end\n$function\n") + bad[k] +
             (k == 5 ? "\n" : "\n$end\n"));
    testing::internal::CaptureStdout();
    const int got = param_inpf(s.f, nullptr, nullptr, p.table.data(), p.num.data(), p.np, p.count);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got, -1) << bad[k];
    EXPECT_TRUE(testing::internal::RE::PartialMatch(out, token[k])) << bad[k] << ": " << out;
  }
}

}  // namespace
}  // namespace qv
