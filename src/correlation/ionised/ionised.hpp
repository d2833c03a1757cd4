// Ionised and amplitude-dressed blocks of the in-core methods: the entry points of the folder (none built yet).
#pragma once
