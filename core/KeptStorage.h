#pragma once

// The storage a send's large containers keep for the next send on their thread.
//
// The send list, the gateway's basket and the table of used numbers leave their emptied
// storage to the next one of their kind on the thread when they end, so a later send writes
// into pages the process has already instead of faulting in fresh ones. That pays for lists of
// everyday size; the storage of a very large list would stay with the program for the rest of
// its run, on top of the next list's own. So each keeps at most its share below, together at
// most kKeptStorageBytes: larger storage is let go when its owner ends, and the memory it held
// goes back to the system (ReturnFreedMemory).

#include <cstddef>

constexpr size_t kKeptSendListBytes = size_t(40) << 20;   // SendListModel
constexpr size_t kKeptBasketBytes = size_t(16) << 20;     // Gateway
constexpr size_t kKeptUsedNumbersBytes = size_t(8) << 20; // UsedNumbers
constexpr size_t kKeptStorageBytes = size_t(64) << 20;
static_assert(kKeptSendListBytes + kKeptBasketBytes + kKeptUsedNumbersBytes <= kKeptStorageBytes);

// After storage of `bytes` was freed: when that is much, asks the allocator to give the free
// pages of its heap back to the system. Freed memory otherwise stays resident with the
// allocator, which keeps all but the very largest blocks for the process's later requests.
void ReturnFreedMemory(size_t bytes);
