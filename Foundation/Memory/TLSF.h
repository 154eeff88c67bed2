#pragma once

#include <cstddef>

// Two-level segregated fit pools: constant-time allocation and freeing inside one block of memory whose
// start holds the control structure. Sizes are rounded to multiples of 4 (at least 12 bytes); 32
// second-level lists per first-level class, first-level classes from 128 bytes, 24 of them, so a single
// request must be smaller than 1 GB. Links are 32-bit offsets from the control structure.
typedef void* tlsf_t;
typedef void* pool_t;
// Visitor of tlsf_walk_pool: block address, size, whether in use, user data.
typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);

// Bytes taken by the control structure at the start of a pool.
size_t tlsf_size();
// Smallest and largest pool that tlsf_create accepts, in bytes.
size_t tlsf_pool_size_min();
size_t tlsf_pool_size_max();
// Makes a pool of the memory; null (after a message on standard output) when the size is out of range.
tlsf_t tlsf_create(void* mem, size_t bytes);
// The pool memory after the control structure, for walking.
pool_t tlsf_get_pool(tlsf_t tlsf);
// A block of at least size bytes (4-byte aligned), or null; 0 bytes and 1 GB or more fail.
void* tlsf_malloc(tlsf_t tlsf, size_t size);
// Returns a block to its pool and merges it with free neighbours; null does nothing.
void tlsf_free(tlsf_t tlsf, void* ptr);
// Grows in place into a free following block when possible, else allocates, copies and frees; null
// keeps the old block. A null block allocates; size 0 frees and returns null.
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size);
// The usable size of a block.
size_t tlsf_block_size(void* ptr);
// 0 when the lists and bitmaps are consistent, negative otherwise.
int tlsf_check(tlsf_t tlsf);
// 0 when the blocks of the pool are consistent, negative otherwise.
int tlsf_check_pool(pool_t pool);
// Visits every block of a pool; a null walker prints each block to standard output.
void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void* user);
