// The singles-and-doubles methods: the entry points of the folder (none built yet).
#pragma once
