// The report, "$multipole" files, "$mdf" groups and atom fit files of the
// density-fitting task.
//
// A molecule's coefficients run atom by atom, within an atom l ascending,
// within l function after function, within a function its 2l+1 components;
// only the first contracted function of each l carries the multipole, so
// the atomic multipole of order l in column k is mpole[Z][l][0] X[t + mu, k].
// The file names are built here from the templates as plain text (the
// templates never reach printf): a template from the input cannot read
// arguments that are not there or write outside the working directory.
// mdf_test_W looks at a response matrix in the eigenbasis of its metric:
// the metric's inverse uses |eigenvalue|, so an indefinite metric still
// gives a symmetric U, and the generalised problem Q c = w M c is solved
// as B^T Q B z = w z with B = V |lambda|^-1/2, c = B z.
// Tested by tests/molbf/fit_output_test.cpp.
#include "molbf/fit_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/input_files.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Highest l of row Z with c + o > 0 (counts alone when o is null), -1 when
// none or L[Z] < 0.
int highest_l(const int32_t* const* c, const int32_t* const* o, const int32_t* L, int Z) {
  // The scan runs to the end because an l without functions may lie below one that has some:
  // counts 2, 0, 1 give 2. Callers then have to deal with empty l inside their own loops.
  int top = -1;
  for (int l = 0; l <= L[Z]; ++l)
    if (c[Z][l] + (o != nullptr ? o[Z][l] : 0) > 0) top = l;
  return top;
}

int count_of(const int32_t* const* c, const int32_t* const* o, int Z, int l) {
  return c[Z][l] + (o != nullptr ? o[Z][l] : 0);
}

int64_t molecule_size(const int32_t* const* c, const int32_t* const* o, const int32_t* L, const int32_t* elements,
                      int Nq) {
  // Counts the coefficients of one column of X, components included: an atom with 3, 2 and 1
  // functions of l = 0, 1, 2 adds 3 + 6 + 5 = 14. mdf_print uses the result as the distance
  // between columns.
  int64_t K = 0;
  for (int a = 0; a < Nq; ++a) {
    const int Z = elements[a];
    for (int l = 0; l <= L[Z]; ++l) K += (2 * l + 1) * count_of(c, o, Z, l);
  }
  return K;
}

constexpr char kWho[] = "fit output";

FILE* create_or_stop(const std::string& name) { return fopen_written(name.c_str(), "w", kWho); }

// The atom table of column k: one line per atom with its multipoles.
void atom_table(const double* X, int64_t t, int k, double** const* mpole, const int32_t* elements, int Nq,
                const int32_t* const* c, const int32_t* const* o, const int32_t* L) {
  // t is the running position in X and must advance by all functions of an l, although only the
  // first is printed. Stopping at the highest occupied l loses no position, since the l above it
  // hold no coefficients.
  for (int a = 0; a < Nq; ++a) {
    const int Z = elements[a];
    std::printf(" %2d %-2s", a + 1, atsymb(Z));
    const int Lc = L[Z] >= 0 ? highest_l(c, o, L, Z) : -1;
    for (int l = 0; l <= Lc; ++l) {
      std::printf("  ");
      const int m = count_of(c, o, Z, l);
      for (int mu = 0; mu < 2 * l + 1; ++mu) {
        // An l without functions prints blanks as wide as a number, which keeps the columns of
        // higher l in line. It must not read X here, where the next entry already belongs to
        // another l or atom.
        if (m == 0)
          std::printf(" %8s", "");
        else if (k > 0 && l >= 1)
          std::printf(" %8.4lf", mpole[Z][l][0] * X[t + mu]);
        else
          std::printf(" %8.5lf", mpole[Z][l][0] * X[t + mu]);
      }
      t += static_cast<int64_t>(2 * l + 1) * m;
    }
    std::printf("\n");
  }
}

// Writes a packed lower triangle, row r with its r + 1 values, so n = 3 reads six numbers from P.
void packed_rows(FILE* f, const double* P, int64_t n) {
  int64_t p = 0;
  for (int64_t r = 0; r < n; ++r) {
    for (int64_t s = 0; s <= r; ++s) std::fprintf(f, " %15.8e", P[p++]);
    std::fprintf(f, "\n");
  }
}

}  // namespace

void mdf_template_check(const char* key, const char* tmpl, char conv, bool to_stdout) {
  // An empty template means no output and passes. Where standard output is allowed, a leading '-'
  // decides the matter whatever follows it, the same test as in mdf_w_dV.
  if (tmpl[0] == '\0' || (to_stdout && tmpl[0] == '-')) return;
  int conversions = 0;
  for (const char* p = tmpl; *p != '\0'; ++p) {
    if (*p == '/') stopf(" $moldf: \"%s\" = '%s' holds a path; give a file name in the working directory", key, tmpl);
    if (*p != '%') continue;
    // Both characters of a pair are consumed together, so in "a%%s" the s is plain text and the
    // template fails for want of a conversion. Widths such as "%03d" are refused, and so is a '%'
    // at the very end, where p[1] is the terminator.
    if (p[1] == '%') {
      ++p;
    } else if (p[1] == conv) {
      ++conversions;
      ++p;
    } else {
      stopf(" $moldf: \"%s\" = '%s': only %%%c and %%%% may follow %%", key, tmpl, conv);
    }
  }
  if (conversions != 1) stopf(" $moldf: \"%s\" = '%s' must hold exactly one %%%c", key, tmpl, conv);
}

// Builds the name in one pass over the template. The inserted value is not scanned again, so a '%'
// in a molecule name stays as it is: "%s.fit" with "H2O" gives "H2O.fit".
std::string mdf_file_name(const char* key, const char* tmpl, char conv, const char* value) {
  std::string out;
  for (const char* p = tmpl; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (p[0] == '%' && p[1] == conv) {
      out += value;
      ++p;
    } else {
      out += *p;
    }
  }
  // The template check cannot see what gets inserted; a molecule name such as "a/b" brings in a
  // slash only here, so the finished name is tested.
  if (out.find('/') != std::string::npos)
    stopf(" $moldf: \"%s\" gives the file name '%s', which holds a path", key, out.c_str());
  return out;
}

void mdf_print(const char* const* names, const double* errors, const double* const* X, double** const* mpole,
               const int32_t* const* elements, const int32_t* Nq, const int32_t* const* c, const int32_t* const* o,
               const int32_t* L, int K, int part) {
  std::printf("\n");
  for (int i = 0; i < K; ++i) {
    // X[i] holds four columns of Km coefficients: column 0 is printed for part 0, columns 1 to 3
    // for the response. With Km = 14 the latter start at 14, 28 and 42.
    const int64_t Km = molecule_size(c, o, L, elements[i], Nq[i]);
    if (part == 0) {
      std::printf(" molecule: %s\n", names[i]);
      std::printf("  e = %10.8lf\n", errors[2 * i]);
      if (Nq[i] < 1) {
        std::printf("\n");
        continue;
      }
      atom_table(X[i], 0, 0, mpole, elements[i], Nq[i], c, o, L);
      std::printf("\n");
      continue;
    }
    // A molecule whose three response columns are entirely zero is left out of this part, heading
    // included. One without atoms has Km = 0 and drops out the same way.
    bool response = false;
    for (int64_t p = Km; p < 4 * Km; ++p)
      if (std::fabs(X[i][p]) > 0.0) response = true;
    if (!response) continue;
    std::printf(" molecule: %s\n", names[i]);
    std::printf("  e = %10.8lf\n", errors[2 * i + 1]);
    for (int k = 1; k <= 3; ++k) {
      std::printf(" %c\n", "xyz"[k - 1]);
      atom_table(X[i], k * Km, k, mpole, elements[i], Nq[i], c, o, L);
    }
    std::printf("\n");
  }
}

void mdf_o_d(const char* tmpl, const char* const* names, const double* const* X, double** const* mpole,
             const int32_t* const* elements, const int32_t* Nq, const int32_t* const* c, const int32_t* const* o,
             const int32_t* L, int K) {
  if (tmpl[0] == '\0' || K < 1) return;
  for (int i = 0; i < K; ++i) {
    const std::string name = mdf_file_name(kMdfMoleculeKey, tmpl, 's', names[i]);
    std::printf(" file: '%s'\n", name.c_str());
    FILE* f = create_or_stop(name);
    std::fprintf(f, "$multipole\n");
    const int32_t* atoms = elements[i];
    for (int a = 0; a < Nq[i]; ++a) {
      const int Z = atoms[a];
      // An atom without functions is listed as -1 and later gets an empty line, so the entries of
      // L and the lines under p stay matched to the atoms.
      std::fprintf(f, a == 0 ? " L=%d" : ",%d", L[Z] >= 0 ? highest_l(c, o, L, Z) : -1);
    }
    std::fprintf(f, "\n p=\n");
    int64_t t = 0;
    for (int a = 0; a < Nq[i]; ++a) {
      const int Z = atoms[a];
      const int Lc = L[Z] >= 0 ? highest_l(c, o, L, Z) : -1;
      for (int l = 0; l <= Lc; ++l) {
        std::fprintf(f, " ");
        const int m = count_of(c, o, Z, l);
        // Empty l below the highest one are written as zeros, not blanks as in the printed table,
        // because each l up to the listed L has to supply its 2l + 1 numbers.
        for (int mu = 0; mu < 2 * l + 1; ++mu) std::fprintf(f, " %14.10lf", m > 0 ? mpole[Z][l][0] * X[i][t + mu] : 0.0);
        t += static_cast<int64_t>(2 * l + 1) * m;
      }
      std::fprintf(f, "\n");
    }
    std::fprintf(f, "$end\n");
    fclose_written(f, name.c_str(), kWho);
  }
}

void mdf_sl(double* scale, double** const* mpole, const int32_t* const* counts, const int32_t* L,
            const int32_t* elements, int Nq) {
  // Produces one factor per coefficient in the order of d. Counts 2, 1 with first multipoles 0.5
  // and 0.8 give 0.5, 1, 0.8, 0.8, 0.8: the p function repeats its factor for each component.
  int64_t t = 0;
  for (int a = 0; a < Nq; ++a) {
    const int Z = elements[a];
    for (int l = 0; l <= L[Z]; ++l)
      for (int j = 0; j < counts[Z][l]; ++j)
        for (int mu = 0; mu < 2 * l + 1; ++mu) scale[t++] = j == 0 ? mpole[Z][l][0] : 1.0;
  }
}

void mdf_o_dV(FILE* stream, const double* d, const double* V, const double* W, const int32_t* const* counts,
              const int32_t* L, const int32_t* elements, int Nq) {
  std::fprintf(stream, "$mdf\n");
  if (Nq < 1) {
    std::fprintf(stream, "\n\n d=\n V=\n W=\n$end\n");
    return;
  }
  for (int a = 0; a < Nq; ++a) std::fprintf(stream, a == 0 ? " L=%d" : ",%d", highest_l(counts, nullptr, L, elements[a]));
  std::fprintf(stream, "\n");
  // A flag and not a == 0 picks the " n=" label, because a first atom without functions writes no
  // count and the label then falls to a later atom. Two atoms with counts 3, 2 give "n=3,2," and,
  // on the next line, "3,2".
  bool first = true;
  for (int a = 0; a < Nq; ++a) {
    const int Z = elements[a];
    const int La = highest_l(counts, nullptr, L, Z);
    for (int l = 0; l <= La; ++l) {
      std::fprintf(stream, first ? " n=%d" : (l == 0 ? ",\n   %d" : ",%d"), counts[Z][l]);
      first = false;
    }
  }
  std::fprintf(stream, "\n d=\n");
  // After the loop t is the number of coefficients, which is also the dimension of V and W; the
  // vector and both matrices must therefore use the same counts and atom order.
  int64_t t = 0;
  for (int a = 0; a < Nq; ++a) {
    const int Z = elements[a];
    for (int l = 0; l <= L[Z]; ++l)
      for (int j = 0; j < counts[Z][l] * (2 * l + 1); ++j) std::fprintf(stream, " %15.8e", d[t++]);
    std::fprintf(stream, "\n");
  }
  std::fprintf(stream, " V=\n");
  if (t > 0) {
    packed_rows(stream, V, t);
    std::fprintf(stream, " W=\n");
    packed_rows(stream, W, t);
  } else {
    std::fprintf(stream, " W=\n");
  }
  std::fprintf(stream, "$end\n");
}

void mdf_w_dV(const char* tmpl, const char* const* names, const double* const* d, const double* const* Ao,
              const double* const* Wo, double** const* mpole, const int32_t* const* counts, const int32_t* L,
              const int32_t* const* elements, const int32_t* Nq, const int32_t* owners, int K) {
  // All processes walk the molecules in the same order, so each receive on the master meets the
  // owner's send. The three messages must keep the order d, V, W on both sides; V and W have equal
  // length, so a swap would go unnoticed.
  for (int i = 0; i < K; ++i) {
    const int64_t Ki = mbf_nf(nullptr, counts, L, elements[i], Nq[i]);
    const int64_t h = Ki * (Ki + 1) / 2;
    if (master) {
      std::vector<double> dv(Ki), V(h), W(h), s(Ki);
      if (owners[i] != 0) {
        mpi_message(dv.data(), Ki, kMsgDouble, owners[i], 'r');
        mpi_message(V.data(), h, kMsgDouble, owners[i], 'r');
        mpi_message(W.data(), h, kMsgDouble, owners[i], 'r');
      } else {
        std::copy(d[i], d[i] + Ki, dv.begin());
        std::copy(Ao[i], Ao[i] + h, V.begin());
        std::copy(Wo[i], Wo[i] + h, W.begin());
      }
      // Scaling works on the master's copies and leaves d, Ao and Wo alone. d and W are multiplied
      // and V divided, which keeps d^T V d unchanged: for a single function with s = 0.5, d = 2
      // and V = 3, d becomes 1, V becomes 12, and the product stays 12. The division needs every
      // factor nonzero.
      mdf_sl(s.data(), mpole, counts, L, elements[i], Nq[i]);
      int64_t p = 0;
      for (int64_t k = 0; k < Ki; ++k) {
        dv[k] *= s[k];
        for (int64_t l = 0; l <= k; ++l, ++p) {
          V[p] /= s[k] * s[l];
          W[p] *= s[k] * s[l];
        }
      }
      FILE* f = stdout;
      std::string name;
      if (tmpl[0] == '-') {
        std::printf("\n%s\n", names[i]);
      } else {
        name = mdf_file_name(kMdfMoleculeKey, tmpl, 's', names[i]);
        f = create_or_stop(name);
      }
      mdf_o_dV(f, dv.data(), V.data(), W.data(), counts, L, elements[i], Nq[i]);
      if (f != stdout) fclose_written(f, name.c_str(), kWho);
    } else if (owners[i] == Iproc) {
      mpi_message(const_cast<double*>(d[i]), Ki, kMsgDouble, 0, 's');
      mpi_message(const_cast<double*>(Ao[i]), h, kMsgDouble, 0, 's');
      mpi_message(const_cast<double*>(Wo[i]), h, kMsgDouble, 0, 's');
    }
  }
}

void mbf_atsave(const char* tmpl, const double* const* C0, double** const* C, const int32_t* const* n,
                const int32_t* const* c, const int32_t* const* o, const int32_t* L, const int32_t* qo, int rows) {
  if (tmpl[0] == '\0' || rows < 1) return;
  for (int Z = 0; Z < rows; ++Z) {
    if (L[Z] < 0) continue;
    // The row index Z itself goes into the name, so each element row with L >= 0 gets a file of
    // its own.
    const std::string number = std::to_string(Z);
    const std::string name = mdf_file_name(kMdfAtomKey, tmpl, 'd', number.c_str());
    FILE* f = create_or_stop(name);
    const int q = qo != nullptr ? qo[Z] : 0;
    std::fprintf(f, "L=%d q=%d\n", L[Z], q);
    for (int l = 0; l <= L[Z]; ++l) {
      const int nl = n[Z][l];
      const int k = c[Z][l] + o[Z][l];
      // The fixed function is written as an extra first column of l = 0 and counted in the header:
      // n = 5 with c + o = 2 and q > 0 gives "n=5,3" and five lines of three numbers. C0 is read
      // only in that case.
      const bool fixed = l == 0 && q > 0;
      std::fprintf(f, "n=%d,%d\n", nl, k + (fixed ? 1 : 0));
      for (int r = 0; r < nl; ++r) {
        if (fixed) std::fprintf(f, " %18.15lf", C0[Z][r]);
        // Functions are stored one after another but written as columns, one line per primitive
        // function, hence the stride nl. Only the first c + o functions of the block are saved.
        for (int j = 0; j < k; ++j) std::fprintf(f, " %18.15lf", C[Z][l][static_cast<int64_t>(j) * nl + r]);
        std::fprintf(f, "\n");
      }
    }
    fclose_written(f, name.c_str(), kWho);
  }
}

void mdf_test_W(const double* Q, const double* M, const double* vector, int K) {
  if (!master || K <= 0) return;
  const int64_t kk = int64_t{K} * K, kp = packed_size(K);
  auto title = [](const char* t) { std::printf("%s\n", t); };
  // The metric is copied into A, so the caller's M is not handed to the eigenvalue solver.
  std::vector<double> A(M, M + kp), V(kk), lam(K);
  diagm(A.data(), V.data(), lam.data(), K);
  title("v:");
  prmat(lam.data(), 1, -K, 6);
  title("C:");
  prmat(V.data(), K, K, 6);
  // An eigenvalue at the rounding level of the largest is a zero one.
  double top = 0.0;
  for (int k = 0; k < K; ++k) top = std::max(top, std::fabs(lam[k]));
  // The negated comparison also stops on a NaN eigenvalue and on an all-zero metric, where 0 > 0
  // is false. For K = 10 the limit is about 2.2e-15 times the largest magnitude; the reciprocals
  // below depend on this test.
  for (int k = 0; k < K; ++k)
    if (!(std::fabs(lam[k]) > K * std::numeric_limits<double>::epsilon() * top))
      stopf(" mdf_test_W: eigenvalue %d of the metric is %g", k + 1, lam[k]);
  // B^T X B packed for a full K x K matrix X, B = V diag(s).
  auto transformed = [&](const double* X, const std::vector<double>& s) {
    // XB holds X V diag(s), and the second pass multiplies by diag(s) V^T from the left. Only the
    // lower triangle is formed, so X has to be symmetric for the packed result to represent the
    // whole matrix.
    std::vector<double> XB(kk, 0.0), out(kp, 0.0);
    for (int j = 0; j < K; ++j)
      for (int k = 0; k < K; ++k)
        for (int i = 0; i < K; ++i) XB[i + int64_t{K} * j] += X[i + int64_t{K} * k] * V[k + int64_t{K} * j] * s[j];
    for (int i = 0; i < K; ++i)
      for (int j = 0; j <= i; ++j) {
        double sum = 0.0;
        for (int k = 0; k < K; ++k) sum += V[k + int64_t{K} * i] * s[i] * XB[k + int64_t{K} * j];
        out[packed_index(i, j)] = sum;
      }
    return out;
  };
  // U = V |L|^-1 (V^T Q V) |L|^-1 V^T.
  std::vector<double> inv(K), root(K), U(kp, 0.0);
  // inv serves the inverse metric and root its inverse square root: an eigenvalue of 4 or -4 gives
  // 0.25 and 0.5.
  for (int k = 0; k < K; ++k) inv[k] = 1.0 / std::fabs(lam[k]), root[k] = 1.0 / std::sqrt(std::fabs(lam[k]));
  const std::vector<double> W = transformed(Q, inv);
  for (int i = 0; i < K; ++i)
    for (int j = 0; j <= i; ++j) {
      double sum = 0.0;
      // k and l run over the full square while W stores one triangle, so packed_index must accept
      // both orders. The work grows as K^4: K = 100 already takes 5050 * 10000, about 5e7, terms.
      for (int k = 0; k < K; ++k)
        for (int l = 0; l < K; ++l)
          sum += V[i + int64_t{K} * k] * W[packed_index(k, l)] * V[j + int64_t{K} * l];
      U[packed_index(i, j)] = sum;
    }
  title("U:");
  prmat(U.data(), K, 0, 6);
  // Cu has room for one column more than the eigenvectors; vector is copied there and printed
  // beside them for comparison.
  std::vector<double> Cu(kk + K), u(K);
  diagm(U.data(), Cu.data(), u.data(), K);
  std::copy(vector, vector + K, Cu.begin() + kk);
  title("u:");
  prmat(u.data(), 1, -K, 6);
  title("C:");
  prmat(Cu.data(), K, K + 1, 6);
  // For a positive definite metric B^T M B is the unit matrix, so the orthonormal Z gives columns
  // C = B Z with C^T M C = 1.
  std::vector<double> Qt = transformed(Q, root), Z(kk), w(K), C(kk, 0.0);
  diagm(Qt.data(), Z.data(), w.data(), K);
  for (int j = 0; j < K; ++j)
    for (int k = 0; k < K; ++k)
      for (int i = 0; i < K; ++i) C[i + int64_t{K} * j] += V[i + int64_t{K} * k] * root[k] * Z[k + int64_t{K} * j];
  title("w:");
  prmat(w.data(), 1, -K, 6);
  title("C:");
  prmat(C.data(), K, K, 6);
}

}  // namespace qv
