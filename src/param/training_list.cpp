// The reader of group "file". Items are settings ("&" lines, in force until
// changed), molecule entries with optional modifiers, and "@" list files of
// molecules sharing one entry's weights. The group is read into memory and
// every alternative is tried from the same position, so that a form that
// fails half-way consumes nothing.
#include "param/training_list.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "param/molecule_paths.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

// Group text becomes entries here in one walk: param_list keeps a template that settings change in
// place, copies it for a molecule, adjusts the copy by the modifiers after the name and hands it
// to Sink. Sink counts and, where arrays are given, fills them, so the counting and the filling
// call share one path and agree on the number. Matching goes through Scan, a small value type:
// code copies it, tries a form on the copy and assigns it back on success. List errors print one
// line and come back as -1 through the callers. This table is indexed by WeightKind, so both must
// keep the same order.
const char* const kWeightKind[kWeightKinds] = {"e", "ea", "g", "r",  "h", "q", "a",  "c6", "v", "u",
                                               "p", "c",  "cc", "b", "f", "d", "ff", "fu", "fz"};

TrainingSetEntry training_defaults() {
  TrainingSetEntry t{};
  t.w[kWea] = -1;
  t.h0 = -1;
  t.hg1 = 1;
  t.hg2 = 2;
  t.fnum = 2;
  t.ffnum = 4;
  t.dnum = 1;
  t.scf_int = 1;
  return t;
}

// The length is compared as well as the characters, so "f" is not taken for "ff" or "fu". "ff:6"
// stops at the colon with n = 2 and gives 16; a text starting with ":" has n = 0 and gives -1.
int kfpar(const char* text) {
  size_t n = 0;
  while (n < 7 && text[n] != '\0' && text[n] != ':') ++n;
  for (int k = 0; k < kWeightKinds; ++k)
    if (std::strlen(kWeightKind[k]) == n && std::strncmp(kWeightKind[k], text, n) == 0) return k;
  return -1;
}

namespace {

constexpr size_t kText = 127;  // longest name, path text or list-file name

// A position in a text with the matchers of the list's formats; each
// matcher moves only when it matches.
struct Scan {
  const char* p;
  void blanks() {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  }
  // Blanks before the literal are skipped first, so "w = 1" and "w=1" match alike. strncmp stops
  // at the end of the text, so a literal longer than what is left fails without reading past it.
  bool lit(const char* s) {
    blanks();
    const size_t n = std::strlen(s);
    if (std::strncmp(p, s, n) != 0) return false;
    p += n;
    return true;
  }
  bool one_of(const char* set, char* got) {
    blanks();
    // The test for the end must come first: strchr also finds the terminating zero of the set and
    // would report a match there.
    if (*p == '\0' || std::strchr(set, *p) == nullptr) return false;
    *got = *p++;
    return true;
  }
  bool real(double* v) {
    blanks();
    const char* end = nullptr;
    if (!parse_real(p, v, &end)) return false;
    p = end;
    return true;
  }
  bool integer(int32_t* v) {
    blanks();
    char* end = nullptr;
    // strtol reports overflow through errno alone and does not clear it on success, so it is reset
    // first. The INT32 limits matter where long has 64 bits.
    errno = 0;
    const long x = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || x < INT32_MIN || x > INT32_MAX) return false;
    *v = static_cast<int32_t>(x);
    p = end;
    return true;
  }
  // Up to seven of a-z, 0-9 and ":".
  bool selector(char (&s)[8]) {
    blanks();
    size_t n = 0;
    // Seven characters and the terminator fill s exactly; an eighth character stays unread in the
    // text.
    while (n < 7 && (std::islower(static_cast<unsigned char>(p[n])) || std::isdigit(static_cast<unsigned char>(p[n])) ||
                     p[n] == ':'))
      ++n;
    if (n == 0) return false;
    std::memcpy(s, p, n);
    s[n] = '\0';
    p += n;
    return true;
  }
  // A blank-separated token; 0 at the end, -1 when longer than kText.
  int token(std::string* t) {
    blanks();
    const char* q = p;
    while (*q != '\0' && !std::isspace(static_cast<unsigned char>(*q))) ++q;
    if (q == p) return 0;
    t->assign(p, q);
    p = q;
    // An overlong token is still consumed and stored, so that the caller can quote its start in
    // the message.
    return t->size() > kText ? -1 : 1;
  }
};

// fmt must hold exactly one %s, which takes what. The result is -1, so callers can return the call
// itself.
int list_error(const char* fmt, const char* what) {
  std::printf(" $file: ");
  std::printf(fmt, what);
  std::printf("\n");
  return -1;
}

// The text of a weight as written, up to a blank or a comma.
std::string weight_text(Scan s) {
  s.blanks();
  const char* q = s.p;
  while (*q != '\0' && *q != ',' && !std::isspace(static_cast<unsigned char>(*q))) ++q;
  return std::string(s.p, q);
}

// " %lf * %7[a-z0-9:]" and up to 18 more " ,%lf * ..." into t; false with
// the fault in *bad (of `whose` weights) on a bad pair or a selector that
// names no kind.
bool weights(Scan& s, TrainingSetEntry* t, const std::string& whose, std::string* bad) {
  // At least one pair is required; after that a missing comma ends the list. s advances once per
  // complete pair, while t keeps the pairs already stored even if a later one fails.
  // "1*e,0.5*ff:6" sets w[0] = 1, w[16] = 0.5 and ffnum = 6.
  for (int pair = 0; pair < kWeightKinds; ++pair) {
    Scan at = s;
    double w = 0;
    char sel[8];
    if (pair > 0 && !at.lit(",")) return true;
    const std::string text = weight_text(at);
    // A text that is empty or begins with "*" has no number at all, and gets the message on the
    // form of a weight instead of the one on a bad number.
    const bool number = text.find('*') != 0 && !text.empty();
    if (number && !at.real(&w)) {
      *bad = whose + ", weight '" + text + "': not a finite number";
      return false;
    }
    if (!number || !at.lit("*") || !at.selector(sel)) {
      *bad = whose + ", weight '" + text + "': a weight is a number times a kind, as 1*e";
      return false;
    }
    const int k = kfpar(sel);
    if (k < 0) {
      std::string kinds;
      for (int j = 0; j < kWeightKinds; ++j) kinds += (j > 0 ? " " : "") + std::string(kWeightKind[j]);
      *bad = whose + ", weight '" + text + "': '" + sel + "' names no kind (" + kinds + ")";
      return false;
    }
    s = at;
    t->w[k] = w;
    const char* colon = std::strchr(sel, ':');
    if (colon != nullptr) {
      // The integer after the colon is kept for f, ff and d; with other kinds it is read and
      // ignored. atoi gives 0 when nothing follows the colon.
      const int v = std::atoi(colon + 1);
      if (k == kWf) t->fnum = v;
      if (k == kWff) t->ffnum = v;
      if (k == kWd) t->dnum = v;
    }
  }
  return true;
}

// One "&" setting into the template.
bool setting(Scan& s, TrainingSetEntry* t, std::string* path, std::string* bad) {
  Scan a = s;
  if (a.lit("scf") && a.lit("=") && a.integer(&t->scf_int)) {
    Scan c = a;
    // The second value is optional. If no number follows the comma, a stays before the comma.
    if (c.lit(",") && c.real(&t->scf_real)) a = c;
    s = a;
    return true;
  }
  a = s;
  if (a.lit("path") && a.lit("=")) {
    const int r = a.token(path);
    if (r > 0) {
      s = a;
      return true;
    }
    *bad = r < 0 ? "setting &path: longer than 127 characters" : "setting &path: no path";
    return false;
  }
  a = s;
  if (a.lit("b") && a.lit("=") && a.integer(&t->b)) {
    s = a;
    return true;
  }
  a = s;
  if (a.lit("hg") && a.lit("=") && a.real(&t->h0)) {
    Scan c = a;
    // hg2 can be given only after hg1. "hg=0.1,3" sets h0 = 0.1 and hg1 = 3 and leaves hg2 as it
    // was.
    if (c.lit(",") && c.integer(&t->hg1)) {
      a = c;
      if (c.lit(",") && c.integer(&t->hg2)) a = c;
    }
    s = a;
    return true;
  }
  a = s;
  if (a.lit("ew") && a.lit("=") && a.real(&t->ew)) {
    s = a;
    return true;
  }
  a = s;
  if (a.lit("w") && a.lit("=")) {
    s = a;
    // Kinds not named keep their weight from earlier settings: "&w=1*e" followed by "&w=2*g"
    // leaves both in force.
    return weights(s, t, "setting &w", bad);
  }
  *bad = "setting '&" + weight_text(s) + "' of no known form (scf, path, b, hg, ew, w)";
  return false;
}

bool read_file(const char* path, std::string* text) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text->append(chunk, n);
  std::fclose(f);
  return true;
}

struct Sink {
  char** names;
  char** paths;
  TrainingSetEntry* entries;
  int capacity;
  int count = 0;
  // A negative capacity means no limit, as the counting form needs.
  bool full() const { return capacity >= 0 && count >= capacity; }
  void store(const std::string& name, const std::string& path_text, const TrainingSetEntry& e) {
    char path[kPathBytes];
    dfnmol(path, path_text.c_str(), name.c_str());
    if (names != nullptr) {
      // Names are packed end to end with their terminators, and the start of the next one is set
      // at once. The pointer arrays therefore need one slot more than there are molecules.
      std::memcpy(names[count], name.c_str(), name.size() + 1);
      names[count + 1] = names[count] + name.size() + 1;
    }
    if (paths != nullptr) {
      const size_t n = std::strlen(path);
      std::memcpy(paths[count], path, n + 1);
      paths[count + 1] = paths[count] + n + 1;
    }
    if (entries != nullptr) entries[count] = e;
    ++count;
  }
};

// The molecules of one "@" list file, each a copy of the entry e.
int list_file(Sink& out, const std::string& file, const std::string& path_text, TrainingSetEntry e) {
  char path[kPathBytes];
  dfnmol(path, path_text.c_str(), file.c_str());
  std::string text;
  if (!read_file(path, &text)) return list_error("list file '%s' cannot be opened", path);
  Scan s{text.c_str()};
  char amp;
  while (s.one_of("&", &amp)) {
    Scan a = s;
    if (a.lit("e") && a.lit("=") && a.real(&e.eo)) s = a;
  }
  for (;;) {
    std::string name;
    const int r = s.token(&name);
    if (r == 0) return 0;
    // The comment test precedes the length test, so an overlong word after "#" is no error.
    if (name[0] == '#') {
      while (*s.p != '\0' && *s.p != '\n') ++s.p;
      continue;
    }
    if (r < 0) return list_error("name '%.40s...' is longer than 127 characters", name.c_str());
    double factor = 1;
    Scan a = s;
    char mark;
    // Here "*" and "=" both introduce a single factor. A next name that merely begins with w fails
    // at the mark and stays unread, because a is a copy.
    if (a.lit("w") && a.one_of("*=", &mark)) {
      const std::string text = weight_text(a);
      if (!a.real(&factor))
        return list_error("%s", ("list file '" + file + "', molecule '" + name + "', weight factor '" + text +
                                 "': not a finite number")
                                    .c_str());
      s = a;
    }
    if (out.full()) return list_error("more molecules than %s", "counted");
    // The factor is applied to a fresh copy, so it does not carry over to the next molecule of the
    // list.
    TrainingSetEntry m = e;
    for (double& w : m.w) w *= factor;
    out.store(name, path_text, m);
  }
}

}  // namespace

int param_list(FILE* in, char** names, char** paths, TrainingSetEntry* entries, int capacity) {
  std::rewind(in);
  if (keyword(in, "file", 1) == 0) stopf(" group $file is missing\n");
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
  Sink out{names, paths, entries, capacity};
  TrainingSetEntry templ = training_defaults();
  std::string path_text, bad;
  Scan s{text.c_str()};
  for (;;) {
    s.blanks();
    if (*s.p == '\0') return list_error("%s before $end", "end of input");
    if (*s.p == '$') {
      Scan a = s;
      std::string head;
      a.token(&head);
      // The head is compared in lower case, so "$END" closes the group too.
      for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (head == "$end") return out.count;
      return list_error("group head '%s' before $end", head.c_str());
    }
    char amp;
    if (s.one_of("&", &amp)) {
      if (!setting(s, &templ, &path_text, &bad)) return list_error("%s", bad.c_str());
      continue;
    }
    std::string name;
    if (s.token(&name) < 0) return list_error("name '%.40s...' is longer than 127 characters", name.c_str());
    TrainingSetEntry e = templ;
    e.atom = 0;
    Scan a = s;
    char mark;
    // The name runs to the next blank, so the dot has to stand apart: "h ." marks an atom, while
    // "h." is a name of two characters.
    if (a.one_of(".", &mark)) {
      e.atom = 1;
      s = a;
    }
    a = s;
    if (a.lit("w") && a.one_of("*=", &mark)) {
      s = a;
      // "w*" scales all the inherited weights; "w=" replaces the kinds it names and leaves the
      // others as inherited.
      if (mark == '*') {
        double f;
        const std::string text = weight_text(s);
        if (!s.real(&f))
          return list_error("%s",
                            ("molecule '" + name + "', weight factor '" + text + "': not a finite number").c_str());
        for (double& w : e.w) w *= f;
      } else if (!weights(s, &e, "molecule '" + name + "'", &bad)) {
        return list_error("%s", bad.c_str());
      }
    }
    // This follows the modifiers so that ea takes the final e weight. With e = 2, ea = -1 and
    // "w*0.5", they become 1 and -0.5, and ea is then set to 1. It also precedes list_file, whose
    // factors then scale a resolved ea.
    if (e.w[kWea] < 0) e.w[kWea] = e.w[kWe];
    if (name[0] == '@') {
      if (list_file(out, name.substr(1), path_text, e) < 0) return -1;
      continue;
    }
    if (out.full()) return list_error("more molecules than %s", "counted");
    out.store(name, path_text, e);
  }
}

}  // namespace qv
