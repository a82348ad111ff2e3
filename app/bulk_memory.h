// Room for long lists of records. A day-long three-phase test holds hundreds of megabytes of
// records; faulting them in 4 KB at a time costs more than reading them from the file, so
// large lists ask the kernel for huge pages. Only a hint: nothing depends on it being taken.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bulk_memory {

inline constexpr std::size_t kHugePage = 2u << 20;

inline void hint_huge_pages(const void* at, std::size_t bytes)
{
    if (bytes < 2 * kHugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Reserves room for count items and hints the untouched room before anything is written to it.
template <typename T>
void reserve(std::vector<T>& list, std::size_t count)
{
    list.reserve(count);
    hint_huge_pages(list.data(), list.capacity() * sizeof(T));
}

} // namespace bulk_memory
