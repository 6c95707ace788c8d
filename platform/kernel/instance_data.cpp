// instance_data.cpp: the instance data, its reading by peers, and GetInstanceData.
#include "platform/kernel/instance_data.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstring>

#include "platform/kernel/rendezvous.h"
#include "platform/base/unique_fd.h"
#include "platform/winsys.h"

// Placed by the linker: the start of the initialised data and the end of the
// zero-filled data of the executable.
extern "C" char __data_start[];
extern "C" char _end[];

namespace kernel {

namespace {

struct Identity {
  uint8_t bytes[32] = {};
};

// The ELF build-id note of the executable (the first object dl_iterate_phdr reports).
int FindBuildId(dl_phdr_info* info, size_t, void* data) {
  Identity& id = *static_cast<Identity*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(info->dlpi_addr + ph.p_vaddr);
    size_t left = ph.p_memsz;
    while (left >= sizeof(ElfW(Nhdr))) {
      ElfW(Nhdr) note;
      std::memcpy(&note, p, sizeof note);
      size_t nameSize = (note.n_namesz + 3u) & ~size_t{3};
      size_t descSize = (note.n_descsz + 3u) & ~size_t{3};
      size_t total = sizeof note + nameSize + descSize;
      if (total > left) break;
      const char* name = reinterpret_cast<const char*>(p + sizeof note);
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
          note.n_descsz > 0) {
        size_t n = note.n_descsz < 30 ? note.n_descsz : 30;
        id.bytes[0] = 1;
        id.bytes[1] = static_cast<uint8_t>(n);
        std::memcpy(id.bytes + 2, p + sizeof note + nameSize, n);
        return 1;
      }
      p += total;
      left -= total;
    }
  }
  return 1;  // only the executable itself
}

// Without a build-id: two 64-bit hashes of the executable's file and its length.
void HashExecutable(Identity& id) {
  UniqueFd fd(open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  if (!fd) return;
  uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull, length = 0;
  uint8_t buffer[65536];
  ssize_t n;
  while ((n = read(fd.get(), buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      a = (a ^ buffer[i]) * 0x100000001b3ull;
      b = (b ^ buffer[i]) * 0x100000001b3ull + 0x9e3779b9ull;
    }
    length += static_cast<uint64_t>(n);
  }
  id.bytes[0] = 2;
  id.bytes[1] = 24;
  std::memcpy(id.bytes + 2, &a, 8);
  std::memcpy(id.bytes + 10, &b, 8);
  std::memcpy(id.bytes + 18, &length, 8);
}

Identity MakeIdentity() {
  Identity id;
  dl_iterate_phdr(FindBuildId, &id);
  if (id.bytes[0] == 0) HashExecutable(id);
  return id;
}

// Copies out of the data segment while the instance's own thread may be writing to
// it: the 16-bit fields that peers read (the two choices) are copied as whole aligned
// words, one load each, so a peer gets either the old or the new value, never half of
// each. Redzones that a sanitiser places between variables are part of the segment.
__attribute__((no_sanitize_address)) void CopyOut(const uint8_t* from, size_t count, uint8_t* to) {
  size_t i = 0;
  while (i < count) {
    if (count - i >= 2 && (reinterpret_cast<uintptr_t>(from + i) & 1) == 0) {
      uint16_t word = __atomic_load_n(reinterpret_cast<const uint16_t*>(from + i), __ATOMIC_RELAXED);
      std::memcpy(to + i, &word, 2);
      i += 2;
    } else {
      to[i] = __atomic_load_n(from + i, __ATOMIC_RELAXED);
      ++i;
    }
  }
}

}  // namespace

DataSegment InstanceDataSegment() {
  const uint8_t* start = reinterpret_cast<const uint8_t*>(__data_start);
  const uint8_t* end = reinterpret_cast<const uint8_t*>(_end);
  return DataSegment{start, end > start ? static_cast<size_t>(end - start) : 0};
}

bool InstanceDataOffset(const void* place, size_t count, uint64_t& offset) {
  DataSegment data = InstanceDataSegment();
  uintptr_t p = reinterpret_cast<uintptr_t>(place);
  uintptr_t start = reinterpret_cast<uintptr_t>(data.start);
  if (count == 0 || p < start || p - start >= data.size || count > data.size - (p - start)) return false;
  offset = p - start;
  return true;
}

bool CopyInstanceData(uint64_t offset, uint32_t count, std::vector<uint8_t>& out) {
  DataSegment data = InstanceDataSegment();
  if (count == 0 || count > kMaxInstanceDataRead || offset >= data.size || count > data.size - offset) return false;
  out.resize(count);
  CopyOut(data.start + offset, count, out.data());
  return true;
}

namespace {
// Worked out as the program starts, before any thread of its own: the listener thread
// reads it too.
const Identity buildIdentity = MakeIdentity();
}  // namespace

const uint8_t* BuildIdentity() { return buildIdentity.bytes; }

std::vector<uint8_t> EncodeDataRequest(uint64_t offset, uint32_t count) {
  std::vector<uint8_t> out;
  WireWriter w(out);
  w.u64(offset);
  w.u32(count);
  return out;
}

namespace {
struct PreviousData {
  HINSTANCE handle = 0;
  std::vector<uint8_t> bytes;
};
PreviousData previousData;
}  // namespace

void KeepPreviousData(HINSTANCE previous, std::vector<uint8_t> data) {
  previousData.handle = previous;
  previousData.bytes = std::move(data);
}

void ForgetPreviousData() {
  previousData.handle = 0;
  previousData.bytes = std::vector<uint8_t>();
}

bool AnswerDataRequest(const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
  WireReader r(payload);
  uint64_t offset = 0;
  uint32_t count = 0;
  if (!r.u64(offset) || !r.u32(count) || !r.atEnd()) return false;
  return CopyInstanceData(offset, count, reply);
}

}  // namespace kernel

// Copies `count` bytes at `place` of the previous instance's data to the same place in
// ours: the data has one layout in every instance of a build, so a place in our data
// names the same variable there. Returns the count copied; 0, and nothing copied, when
// the place is not inside our data or the instance does not answer.
SHORT GetInstanceData(HINSTANCE hInstance, BYTE* place, SHORT count) {
  uint64_t offset = 0;
  if (hInstance == 0 || count <= 0 || !kernel::InstanceDataOffset(place, static_cast<size_t>(count), offset))
    return 0;
  const kernel::PreviousData& kept = kernel::previousData;
  if (hInstance == kept.handle && offset + static_cast<size_t>(count) <= kept.bytes.size()) {
    std::memcpy(place, kept.bytes.data() + offset, static_cast<size_t>(count));
    return count;
  }
  std::vector<uint8_t> reply;
  if (!kernel::AskPeer(hInstance, kernel::PeerRequest::ReadData,
                       kernel::EncodeDataRequest(offset, static_cast<uint32_t>(count)), reply) ||
      reply.size() != static_cast<size_t>(count))
    return 0;
  std::memcpy(place, reply.data(), reply.size());
  return count;
}
