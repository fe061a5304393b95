// The global operator new and delete of a test program, over malloc, with a
// header before each block that keeps its size for the count of bytes held.
#include "tests/fakes/fake_memory.h"

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t bytes) {
  if (fakeMemory.watched) {
    ++fakeMemory.requests;
    if (fakeMemory.requests == fakeMemory.failRequest || bytes > fakeMemory.limitBytes) throw std::bad_alloc();
  }
  void* block = bytes <= static_cast<std::size_t>(-1) - kHeader ? std::malloc(bytes + kHeader) : nullptr;
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = bytes;
  fakeMemory.bytesHeld += bytes;
  return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  fakeMemory.bytesHeld -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }
