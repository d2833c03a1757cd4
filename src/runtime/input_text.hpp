// Checks of a whole input text before its groups are read: the group
// reader takes a NUL byte for the end of a value ("hf\0x" reads as "hf",
// "130.7\0932" as 130.7), and a group name is matched whole, so that an
// abbreviated "$contr" would stand as a comment and its values be lost, as
// would those of a group that no reader asks for ("$optimise").
#pragma once
#include <cstddef>
#include <cstdio>
#include <span>

namespace qv {

// The first NUL byte inside a group of the text (from "$word" to "$end";
// outside the groups it is a comment and allowed): its line from 1, the
// group's name in *group (at most group_bytes with the terminator); 0
// when there is none.
int nul_in_group(const char* text, std::size_t n, char* group, int group_bytes);
// The first "$word" of the text that is a shorter beginning (3 or more
// characters) of one of the names and itself none of them: its line, the
// word in *word and the name it begins in *full; 0 when there is none.
int abbreviated_group(const char* text, std::size_t n, std::span<const char* const> names, char* word, int word_bytes,
                      const char** full);
// Stops with one line naming the file and the line when the stream holds
// a NUL byte inside a group ("who" names the file's role: "input file",
// "basis library"). Rewinds the stream before and after.
void check_input_text(FILE* stream, const char* who, const char* file);
// The same for the deck, which also may not abbreviate a group name nor
// hold a group that no reader asks for (its settings would vanish).
void check_deck_text(FILE* stream, const char* file);
// The names of every group a reader asks for, lower case.
std::span<const char* const> group_names();
// Whether word (any case) is one of them, or a step group "energy000" ...
bool is_group_name(const char* word);
// The first "$name" of the text outside a group (a name of letters, digits
// and '_' from a letter; "$end" closes a group) that is no group name: its
// line, the name in *word; 0 when there is none.
int unread_group(const char* text, std::size_t n, char* word, int word_bytes);

}  // namespace qv
