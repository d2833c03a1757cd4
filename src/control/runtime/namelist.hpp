// Input-group reader: "$name item = value ... $end" groups of the input deck
// and of library files.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <span>

namespace qv {

constexpr int kGroupText = 0;
constexpr int kGroupInt = 1;    // int32_t targets
constexpr int kGroupReal = 2;   // double targets

// One entry of a reader's table. For numeric entries count is the number of
// elements of the target; for text it is the size of the target in bytes
// (terminator included): a longer value is refused. A null target reads the
// value and drops it.
struct GroupEntry {
  const char* name;  // lower case; any leading part selects it
  int type;
  int count;
  void* target;
};

// Reads every occurrence of the group (a later one overrides). Returns 0
// (absent or read), -1 unknown name, -2 unreadable value, -3 no "$end".
// Rewinds the stream first, so the stream must be seekable.
int namelist(FILE* stream, const char* group, std::span<const GroupEntry> entries);
int namelist(FILE* stream, const char* group, std::initializer_list<GroupEntry> entries);
// mode != 0: search for "$word"; mode 0: the next non-blank must be "$word".
int keyword(FILE* stream, const char* word, int mode);

}  // namespace qv
