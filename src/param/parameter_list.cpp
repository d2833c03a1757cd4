// The parameter list: names of values inside a family's block, each opening
// a new independent parameter unless a tie ("=" same sign, "=-" opposite
// sign) joins it to the one before; " *s" after a name gives its scale. The
// restraint rows are sums of coefficient-weighted names closed by "@ lo hi a
// b".
#include "param/parameter_list.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// A cursor over the whole group text. The position is plain data, so a caller can look one token
// ahead and go back by restoring it, as read_parameters does when it looks for a scale.
struct Tokens {
  std::string text;
  size_t at = 0;
  // The next blank-separated token, empty at the end.
  std::string next() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const size_t from = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return text.substr(from, at - from);
  }
};

// The stream after "$group", or false without the group.
bool group_text(FILE* in, const char* group, Tokens* t) {
  // Both groups are read twice, once to count and once to fill, so each reading has to start from
  // the top of the stream.
  std::rewind(in);
  if (keyword(in, group, 1) == 0) return false;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) t->text.append(chunk, n);
  return true;
}

// The token is taken by value because it is lowered in place; "$END" closes a group as "$end"
// does.
bool is_end(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t == "$end";
}

// The number must use up the whole token: "1.5x" is refused because parsing stops before the
// terminator.
bool whole_real(const std::string& t, double* v) {
  const char* end = nullptr;
  return parse_real(t.c_str(), v, &end) && *end == '\0';
}

// One record as read: num is the signed 1-based parameter number, negative for a tie of opposite
// sign.
struct Entry {
  std::string name;
  double scale;
  int32_t num;
};

// The master's reading of group "parameter".
std::vector<Entry> read_parameters(FILE* in) {
  std::vector<Entry> out;
  Tokens t;
  if (!group_text(in, "parameter", &t)) return out;
  // a is the number of the last record and b the one the next record will get. For "x y =- z w"
  // the records get 1, 2, -2, 3: the tie sets b to -a, and after z the count goes on from |b| + 1.
  // A tie takes its sign relative to the record just before it, so "=-" after -2 gives +2.
  int a = 0, b = 1;
  for (;;) {
    std::string tok = t.next();
    if (tok.empty()) stopf(" parameter: no $end\n");
    if (is_end(tok)) return out;
    if (tok == "=" || tok == "=-") {
      if (a == 0) stopf(" parameter: '%s' before the first name\n", tok.c_str());
      b = tok == "=" ? a : -a;
      continue;
    }
    if (tok[0] == '$') stopf(" parameter: '%s' before $end\n", tok.c_str());
    Entry e{tok, 1.0, b};
    // A scale: "name *s", "name * s" or "name*s".
    size_t star = e.name.find('*');
    std::string scale;
    if (star != std::string::npos) {
      scale = e.name.substr(star + 1);
      e.name.resize(star);
    } else {
      // The next token may be a scale or the next name, so the position is kept and restored when
      // it does not begin with '*'.
      const size_t back = t.at;
      std::string peek = t.next();
      if (!peek.empty() && peek[0] == '*')
        scale = peek.substr(1);
      else
        t.at = back;
      star = peek.empty() || peek[0] != '*' ? std::string::npos : 0;
    }
    if (star != std::string::npos) {
      // A star that ends its token leaves the scale empty, and the number is then the following
      // token.
      if (scale.empty()) scale = t.next();
      if (!whole_real(scale, &e.scale)) stopf(" parameter: scale '%s' of '%s'?\n", scale.c_str(), e.name.c_str());
    }
    if (e.name.empty()) stopf(" parameter: a scale without a name\n");
    // The limit leaves room for the terminator, which param_inpp copies along with the name.
    if (e.name.size() >= sizeof(FitParameter::name))
      stopf(" parameter: '%s' is longer than %zu characters\n", e.name.c_str(), sizeof(FitParameter::name) - 1);
    out.push_back(e);
    a = b;
    b = (b < 0 ? -b : b) + 1;
  }
}

}  // namespace

void param_inpp(FILE* in, FitParameter* table, int32_t* numbers, int32_t** lists, int* count, int* np) {
  int32_t counts[2] = {0, 0};
  std::vector<Entry> entries;
  if (master) {
    entries = read_parameters(in);
    counts[0] = static_cast<int32_t>(entries.size());
    // New numbers are handed out without gaps, so the largest |num| is also the number of
    // independent parameters.
    for (const Entry& e : entries) counts[1] = std::max(counts[1], std::abs(e.num));
  }
  mpi_message(counts, 2, kMsgInt32, 0, 'b');
  *count = counts[0];
  *np = counts[1];
  if (table == nullptr || numbers == nullptr || lists == nullptr) return;
  const int n = counts[0], m = counts[1];
  if (master)
    for (int k = 0; k < n; ++k) {
      FitParameter& p = table[k];
      // Clearing the whole record first gives the bytes after the name a defined value before the
      // table is sent as raw bytes.
      std::memset(&p, 0, sizeof p);
      p.scale = entries[k].scale;
      p.value = nullptr;
      for (int32_t& key : p.keys) key = -1;
      std::memcpy(p.name, entries[k].name.c_str(), entries[k].name.size() + 1);
      numbers[k] = entries[k].num;
    }
  mpi_message(table, int64_t{n} * static_cast<int64_t>(sizeof(FitParameter)), kMsgChar, 0, 'b');
  mpi_message(numbers, n, kMsgInt32, 0, 'b');
  // The bytes of another process's pointers mean nothing here.
  for (int k = 0; k < n; ++k) table[k].value = nullptr;
  // Records are grouped by parameter in one area. Numbers 1, 2, -2, 3 give area 0, 1, 2, 3 with
  // the pointers at offsets 0, 1, 3, 4, so parameter 2 owns records 1 and 2.
  int32_t* area = lists[0];
  int at = 0;
  for (int q = 1; q <= m; ++q) {
    lists[q - 1] = area + at;
    for (int k = 0; k < n; ++k)
      if (std::abs(numbers[k]) == q) area[at++] = k;
  }
  lists[m] = area + at;
}

int param_inpf(FILE* in, double* A, ParameterRestraint* rows, const FitParameter* table, const int32_t* numbers,
               int np, int nfp) {
  Tokens t;
  if (!group_text(in, "function", &t)) return 0;
  auto bad = [](const std::string& tok) {
    std::printf("'%s'!\n", tok.c_str());
    return -1;
  };
  int row = 0;
  std::vector<double> r(np > 0 ? np : 1);
  for (;;) {
    std::fill(r.begin(), r.end(), 0.0);
    double c = 1;
    enum { kStart, kName, kSign, kNumber } last = kStart;
    std::string tok = t.next();
    if (tok.empty()) return bad("$end");
    if (is_end(tok)) return row;
    for (;; tok = t.next()) {
      if (tok.empty() || is_end(tok)) return bad(tok.empty() ? "$end" : tok);
      if (tok == "@") {
        if (last == kSign) return bad(tok);
        double v[4];
        for (double& x : v) {
          const std::string num = t.next();
          if (!whole_real(num, &x)) return bad(num);
        }
        if (A != nullptr) std::memcpy(A + int64_t{row} * np, r.data(), sizeof(double) * np);
        if (rows != nullptr) rows[row] = {v[0], v[1], v[2], v[3]};
        ++row;
        break;
      }
      // Names are tried before signs and numbers, so a token that matches a parameter name is
      // taken as that name.
      int k = 0;
      while (k < nfp && (numbers[k] == 0 || std::strcmp(table[k].name, tok.c_str()) != 0)) ++k;
      if (k < nfp) {
        if (last == kName) return bad(tok);
        // Adding lets a name that occurs twice in a row sum its coefficients.
        r[std::abs(numbers[k]) - 1] += c;
        last = kName;
        continue;
      }
      if (tok == "+" || tok == "-") {
        if (last != kStart && last != kName) return bad(tok);
        // A sign starts a new coefficient, so "2 a - b" gives +2 for a and -1 for b, not -2.
        c = tok == "+" ? 1 : -1;
        last = kSign;
        continue;
      }
      double x;
      if (!whole_real(tok, &x) || last == kNumber) return bad(tok);
      c *= x;
      last = kNumber;
    }
  }
}

}  // namespace qv
