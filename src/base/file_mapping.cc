// Read-only file mappings through mmap, released when the last holder goes.
// A file cut shorter while it is mapped makes a read beyond its new end
// raise SIGBUS; the handler here puts a page of zeros in place of the one
// that is gone and notes where, so the reader finishes and its caller
// learns from FileMapping::whole that the bytes were not all the file's.
#include "base/file_mapping.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// The live mappings the handler knows; a file mapped while all are taken
// is not mapped (its reader reads it instead).
constexpr int kSlots = 64;
constexpr uintptr_t kWhole = UINTPTR_MAX;

struct Slot {
  std::atomic<uintptr_t> begin{0}, end{0};
  std::atomic<uintptr_t> first_cut{kWhole};  // offset of the first page found gone
};

Slot slots[kSlots];
std::mutex slots_lock;
struct sigaction earlier_handler;
uintptr_t page_bytes = 4096;

// Replaces the page holding addr with zeros when it lies in a mapping here;
// false for a fault elsewhere.
bool zero_lost_page(uintptr_t addr) {
  for (Slot& s : slots) {
    const uintptr_t begin = s.begin.load(std::memory_order_acquire);
    const uintptr_t end = s.end.load(std::memory_order_acquire);
    if (begin == 0 || addr < begin || addr >= end) continue;
    const uintptr_t page = addr & ~(page_bytes - 1);
    if (mmap((void*)page, page_bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED)
      return false;
    const uintptr_t offset = page > begin ? page - begin : 0;
    uintptr_t seen = s.first_cut.load(std::memory_order_relaxed);
    while (offset < seen && !s.first_cut.compare_exchange_weak(seen, offset)) {
    }
    return true;
  }
  return false;
}

// A fault elsewhere goes to the handler that was there before, or ends the
// process as it would have without this one: the faulting read repeats.
void on_sigbus(int sig, siginfo_t* info, void* context) {
  const int saved = errno;
  const bool mended = zero_lost_page((uintptr_t)info->si_addr);
  errno = saved;
  if (mended) return;
  if (earlier_handler.sa_flags & SA_SIGINFO) {
    earlier_handler.sa_sigaction(sig, info, context);
  } else if (earlier_handler.sa_handler != SIG_DFL && earlier_handler.sa_handler != SIG_IGN) {
    earlier_handler.sa_handler(sig);
  } else {
    signal(sig, SIG_DFL);
  }
}

void install_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    page_bytes = (uintptr_t)sysconf(_SC_PAGESIZE);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_sigbus;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, &earlier_handler);
  });
}

// One mapping: its slot and the file, kept open to see whether it shrank.
struct Mapped {
  void* base;
  size_t size;
  int fd;
  int slot;
  ~Mapped() {
    Slot& s = slots[slot];
    {
      std::lock_guard<std::mutex> hold(slots_lock);
      s.begin.store(0, std::memory_order_release);
      s.end.store(0, std::memory_order_release);
      s.first_cut.store(kWhole);
    }
    munmap(base, size);
    close(fd);
  }
};

int take_slot(void* base, size_t size) {
  std::lock_guard<std::mutex> hold(slots_lock);
  for (int i = 0; i < kSlots; i++)
    if (slots[i].begin.load() == 0) {
      slots[i].first_cut.store(kWhole);
      slots[i].end.store((uintptr_t)base + size, std::memory_order_release);
      slots[i].begin.store((uintptr_t)base, std::memory_order_release);
      return i;
    }
  return -1;
}

}  // namespace

bool FileMapping::whole(size_t* first) const {
  const Mapped* m = static_cast<const Mapped*>(keep.get());
  if (!m) return true;
  // The page that faulted, or the new end when it is earlier: the bytes
  // from there to the end of its page read as zeros without a fault.
  size_t cut = (size_t)slots[m->slot].first_cut.load();
  struct stat st;
  if (fstat(m->fd, &st) == 0 && (uint64_t)st.st_size < size && (size_t)st.st_size < cut)
    cut = (size_t)st.st_size;
  if (cut == (size_t)kWhole) return true;
  *first = cut;
  return false;
}

bool map_file(const std::string& path, FileMapping* out, std::string* why) {
  *out = FileMapping();
  install_handler();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *why = strerror(errno);
    return false;
  }
  struct stat st;
  void* base = MAP_FAILED;
  if (fstat(fd, &st) != 0)
    *why = strerror(errno);
  else if (!S_ISREG(st.st_mode))
    *why = "not a regular file";
  else if (st.st_size == 0)
    *why = "empty";
  else if ((base = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0)) == MAP_FAILED)
    *why = strerror(errno);
  const size_t size = (size_t)st.st_size;
  const int slot = base == MAP_FAILED ? -1 : take_slot(base, size);
  if (slot < 0) {
    if (base != MAP_FAILED) {
      munmap(base, size);
      *why = "too many files mapped at once";
    }
    close(fd);
    return false;
  }
  out->bytes = static_cast<const unsigned char*>(base);
  out->size = size;
  out->keep = std::shared_ptr<const void>(new Mapped{base, size, fd, slot},
                                          [](const void* p) { delete static_cast<const Mapped*>(p); });
  return true;
}
