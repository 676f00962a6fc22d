// The few system calls the portable file utilities rest on, one implementation per platform
// (files_posix.cpp, files_win32.cpp). Internal to platform/.
#pragma once

#include <cstdint>
#include <cstdio>

// Creates one folder; true when it was created or already exists as a folder.
bool sys_make_dir(const char* path);

// Length of an open file from its current end; false when it cannot be told.
bool sys_file_length(FILE* f, uint64_t* length);

// Pushes the stream's data through to the disk (fflush, then fsync or FlushFileBuffers).
bool sys_flush_file(FILE* f);

// Moves from over to, replacing an existing file in one step, and makes the move itself
// durable where the system needs that (the folder is synced on POSIX).
bool sys_replace_file(const char* from, const char* to);
