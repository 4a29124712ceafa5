// load_budget.cpp - one allowance for everything loaded at once: pictures and sounds together,
// with the files' bytes and the decoders' buffers while they are held.
//
// Each file is capped on its own, but ten of the largest would still take gigabytes; this keeps a
// whole start-up, hostile files included, within a fixed amount of memory.
#include <atomic>
#include <cstdio>

#include "internal.h"

namespace kit {

namespace {
std::atomic<std::int64_t> g_inUse{0};
}  // namespace

bool TakeLoadBudget(std::int64_t bytes) {
  if (bytes <= 0) return true;
  std::int64_t used = g_inUse.load(std::memory_order_relaxed);
  do {
    if (bytes > kLoadBudgetBytes - used) return false;
  } while (!g_inUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

void ReturnLoadBudget(std::int64_t bytes) {
  if (bytes > 0) g_inUse.fetch_sub(bytes, std::memory_order_relaxed);
}

std::int64_t LoadBudgetInUse() { return g_inUse.load(std::memory_order_relaxed); }

void DescribeLoadBudget(std::int64_t bytes, char* text, std::size_t size) {
  std::snprintf(text, size,
                "%.1f MB more would pass the %lld MB limit for decoded pictures and sounds, their files and decoders "
                "included (%.1f MB in use)",
                double(bytes) / (1 << 20), static_cast<long long>(kLoadBudgetBytes >> 20),
                double(LoadBudgetInUse()) / (1 << 20));
}

}  // namespace kit
