// SCF of the AM model: the entry points of the folder (none built yet).
#pragma once
