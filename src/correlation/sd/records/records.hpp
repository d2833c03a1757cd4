// Record layout and utilities of the singles-and-doubles drivers: the entry points of the folder (none built yet).
#pragma once
