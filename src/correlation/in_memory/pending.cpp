// Entry points of the in-memory methods that are not built yet: none; every
// entry point of the folder (in_memory.hpp) is built.
#include "correlation/in_memory/in_memory.hpp"
