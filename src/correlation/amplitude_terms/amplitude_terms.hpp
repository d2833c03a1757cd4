// Amplitude terms of the in-core correlated methods: the entry points of the folder (none built yet).
#pragma once
