#pragma once

// The storage of a send's large containers: the send list, the gateway's basket and the table
// of used numbers, which a send of a million rows fills in one go.
//
// Each leaves its emptied storage to the next one of its kind on its thread when it ends, so a
// later send writes into pages the process has already instead of faulting in fresh ones. That
// pays for lists of everyday size; the storage of a very large list would stay with the program
// for the rest of its run, on top of the next list's own. So each keeps at most its share
// below, together at most kKeptStorageBytes: larger storage is let go when its owner ends, and
// the memory it held goes back to the system (ReturnFreedMemory). Fresh large storage is asked
// for in huge pages (ReserveLarge), so that filling it costs few page faults.

#include <cstddef>
#include <vector>

constexpr size_t kKeptSendListBytes = size_t(40) << 20;   // SendListModel
constexpr size_t kKeptBasketBytes = size_t(16) << 20;     // Gateway
constexpr size_t kKeptUsedNumbersBytes = size_t(8) << 20; // UsedNumbers
constexpr size_t kKeptStorageBytes = size_t(64) << 20;
static_assert(kKeptSendListBytes + kKeptBasketBytes + kKeptUsedNumbersBytes <= kKeptStorageBytes);

// After storage of `bytes` was freed: when that is much, asks the allocator to give the free
// pages of its heap back to the system. Freed memory otherwise stays resident with the
// allocator, which keeps all but the very largest blocks for the process's later requests.
void ReturnFreedMemory(size_t bytes);

// Asks the system for huge pages for the whole 2 MiB pages inside the `bytes` at `data`, so
// that writing them costs one page fault per 2 MiB instead of one per 4 KiB (on a virtual
// machine each fault is dear). Only advice: nothing changes if the system keeps to small pages.
void AdviseHugePages(const void *data, size_t bytes);

// Room for `n` elements in `v`; new room of its own is advised huge pages (AdviseHugePages).
template <class T>
void ReserveLarge(std::vector<T> &v, size_t n)
{
    if (n <= v.capacity()) return;
    v.reserve(n);
    AdviseHugePages(v.data(), v.capacity() * sizeof(T));
}
