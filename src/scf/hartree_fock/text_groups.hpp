// Matrices in the group syntax of the input deck: printed behind a tag so
// that a script can cut them out of the report, and read back.
#pragma once

namespace qv {

// Prints rows b .. b + count - 1 of the matrix at the start of the record
// as the group "$group" with the matrix key (and "count_key=count" when
// given), one row a line behind the tag, each value in the format (default
// "%+19.12e") after a blank, values below the threshold printed as 0.
// columns > 0: a (b + count) x columns matrix column by column; columns 0:
// packed lower triangle of order b + count, row r from column b to r.
void print_Ann(const char* record, const char* group, const char* key, const char* count_key, const char* tag,
               const char* format, double threshold, int b, int count, int columns);
// Reads the group (standard input) for its size key n, then two packed
// n x n matrices under the alpha and beta keys, and writes them to the
// records: 0 alpha all zero, 1 only alpha given (beta = alpha written), 2
// both. A reader error, or a missing size, stops the run.
// Master: the basis as a group "$group" behind the tag (atomic numbers,
// highest l per atom, radial functions per l, electron counts) and, when
// group2 is given, the radial integrals of every function in "$group2".
void print_nbf(const char* molecule, const char* basis, const char* group, const char* group2, const char* tag);
int inp_Dnn(const char* alpha_record, const char* beta_record, const char* group, const char* alpha_key,
            const char* beta_key, const char* size_key);

}  // namespace qv
