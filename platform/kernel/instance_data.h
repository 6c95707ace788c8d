// instance_data.h: an instance's own static data, as its peers may read it.
//
// The instance data is the executable's data segment: its initialised data and its
// zero-filled data, from the linker's __data_start to _end. A place in it is given to
// peers as its offset from the start, which is the same in every instance of one
// build wherever the segment is loaded. The build is known by the executable's
// build identity (its ELF build-id, else a hash of its file).
#ifndef TAVRINEL_PLATFORM_KERNEL_INSTANCE_DATA_H
#define TAVRINEL_PLATFORM_KERNEL_INSTANCE_DATA_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/winsys.h"

namespace kernel {

struct DataSegment {
  const uint8_t* start;
  size_t size;
};

DataSegment InstanceDataSegment();

// The offset of `place` when the `count` bytes from it lie wholly inside the instance
// data; false otherwise (count must be at least 1).
bool InstanceDataOffset(const void* place, size_t count, uint64_t& offset);

// Copies `count` bytes from `offset` of this instance's data into `out`, when they lie
// wholly inside it and `count` is 1 to kMaxInstanceDataRead; false otherwise.
inline constexpr uint32_t kMaxInstanceDataRead = 32767;
bool CopyInstanceData(uint64_t offset, uint32_t count, std::vector<uint8_t>& out);

// The 32 bytes that identify this executable's build.
const uint8_t* BuildIdentity();

// The wire form of a read request, and its answer on the listener thread.
std::vector<uint8_t> EncodeDataRequest(uint64_t offset, uint32_t count);
bool AnswerDataRequest(const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply);

// The previous instance's whole data as the start-up read it: until the start-up is
// over, GetInstanceData on that instance reads this copy, so that all its reads come
// from one instance at one moment however that instance fares meanwhile.
void KeepPreviousData(HINSTANCE previous, std::vector<uint8_t> data);
void ForgetPreviousData();

}  // namespace kernel

#endif
