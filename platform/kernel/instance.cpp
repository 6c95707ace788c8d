// instance.cpp: this process as an instance of its module.
//
// Each running copy of the program is its own process. At its start it joins the
// place where the module's instances meet on its display (kernel/rendezvous.h), takes
// an instance handle there and receives the window classes of the most recently
// started instance still running whose start-up is over (kernel/shared_class.h). While
// it runs it answers its peers: reads of its instance data (kernel/instance_data.h) and
// requests for its class records; once its own start-up is over (it takes its first
// message), later instances may take it as their previous one.
#include "platform/kernel/instance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kernel/instance_data.h"
#include "platform/kernel/module.h"
#include "platform/kernel/rendezvous.h"
#include "platform/kernel/shared_class.h"
#include "platform/kernel/task.h"

namespace kernel {

namespace {

HINSTANCE previousInstance = 0;
// The build's record has been seen to (InstanceReady) since the instance joined.
bool buildRecordDone = false;

// On the listener thread.
bool Answer(PeerRequest request, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
  switch (request) {
    case PeerRequest::ReadData:
      return AnswerDataRequest(payload, reply);
    case PeerRequest::Classes:
      if (!payload.empty()) return false;
      reply = EncodeClasses(SharedClasses());
      return true;
  }
  return false;
}

// What a start-up asks the previous instance: its class records, then its whole data
// in reads as large as one may be.
std::vector<PeerAsk> StartUpAsks() {
  std::vector<PeerAsk> asks{{PeerRequest::Classes, {}}};
  const uint64_t size = InstanceDataSegment().size;
  for (uint64_t at = 0; at < size; at += kMaxInstanceDataRead)
    asks.push_back({PeerRequest::ReadData,
                    EncodeDataRequest(at, static_cast<uint32_t>(std::min<uint64_t>(kMaxInstanceDataRead, size - at)))});
  return asks;
}

// The replies are taken only when whole: class records that this build can use,
// among them every class the build's first instance registered in its start-up (the
// build's record), and every byte of the data. Without that record no peer is taken:
// whichever offered itself first wrote it before, so the record of a peer's own build
// is missing only when it could not be written or was taken away.
bool CheckStartUpReplies(const std::vector<std::vector<uint8_t>>& replies, const std::vector<uint8_t>& buildRecord) {
  if (replies.empty()) return false;
  std::optional<std::vector<ClassRecord>> registered = DecodeClasses(buildRecord);
  std::optional<std::vector<ClassRecord>> records = DecodeClasses(replies[0]);
  if (!registered || registered->empty() || !records || !ClassesFitThisBuild(*records, *registered)) return false;
  const uint64_t size = InstanceDataSegment().size;
  uint64_t at = 0;
  for (size_t i = 1; i < replies.size(); ++i, at += kMaxInstanceDataRead)
    if (at >= size || replies[i].size() != std::min<uint64_t>(kMaxInstanceDataRead, size - at)) return false;
  return at >= size;
}

}  // namespace

HINSTANCE PreviousInstance() { return previousInstance; }

TaskStart StartInstance(const char* display) {
  TaskStart start;
  start.instance = 1;
  start.previous = 0;
  if (InPlace()) {
    start.instance = PlaceHandle();
    start.previous = previousInstance;
    return start;
  }
  PeerHello self;
  std::memcpy(self.build, BuildIdentity(), sizeof self.build);
  self.dataSize = InstanceDataSegment().size;
  JoinResult joined;
  // Each peer that offers itself is asked, over one connection, for its classes and
  // its whole instance data: the previous instance is the most recently started one
  // that gives both, so that this instance can create its windows whatever that one
  // does next, and its GetInstanceData calls read one consistent copy of one instance.
  if (!JoinPlace(kModuleRecord.name, display ? display : "", self, Answer, StartUpAsks(), CheckStartUpReplies,
                 joined)) {
    // Without a safe place to meet, the instance runs as a first one, on its own.
    static bool told = false;
    if (!told)
      std::fputs("tavrinel: no usable directory to meet the other running copies in: this one runs on its own\n",
                 stderr);
    told = true;
    return start;
  }
  start.instance = joined.self;
  buildRecordDone = false;
  if (joined.previous.handle != 0) {
    std::optional<std::vector<ClassRecord>> records = DecodeClasses(joined.replies[0]);
    KeepClasses(*records);
    std::vector<uint8_t> data;
    for (size_t i = 1; i < joined.replies.size(); ++i)
      data.insert(data.end(), joined.replies[i].begin(), joined.replies[i].end());
    KeepPreviousData(joined.previous.handle, std::move(data));
    start.previous = joined.previous.handle;
  } else if (joined.refused > 0) {
    std::fputs("tavrinel: a running copy sent window classes that do not fit this program: this one starts as the "
               "first\n",
               stderr);
  }
  previousInstance = start.previous;
  return start;
}

void InstanceReady() {
  // Once, before the instance offers itself: the first instance of this build in the
  // place leaves what it registered in its start-up for the later ones to check.
  if (InPlace() && !buildRecordDone) {
    std::vector<ClassRecord> registered = RegisteredClasses();
    if (!registered.empty()) WriteBuildRecord(EncodeClasses(registered));
    buildRecordDone = true;
  }
  ForgetPreviousData();
  OfferPlace();
}

void EndInstance() {
  LeavePlace();
  ForgetPreviousData();
  previousInstance = 0;
  buildRecordDone = false;
}

}  // namespace kernel
