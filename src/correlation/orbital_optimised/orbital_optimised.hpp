// Orbital-optimised correlated methods: the entry points of the folder (none built yet).
#pragma once
