// instance.cpp: this process as an instance of its module.
//
// Each running copy of the program is its own process. At its start it joins the
// place where the module's instances meet on its display (kernel/rendezvous.h), takes
// an instance handle there and learns the most recently started instance still
// running, whose window classes it then receives (kernel/shared_class.h). While it
// runs it answers its peers: reads of its instance data (kernel/instance_data.h) and
// requests for its class records.
#include "platform/kernel/instance.h"

#include <cstring>

#include "platform/kernel/instance_data.h"
#include "platform/kernel/module.h"
#include "platform/kernel/rendezvous.h"
#include "platform/kernel/shared_class.h"
#include "platform/kernel/task.h"

namespace kernel {

namespace {

HINSTANCE previousInstance = 0;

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
  // Without a safe place to meet, the instance runs as a first one, on its own.
  if (!JoinPlace(kModuleRecord.name, display ? display : "", self, Answer, joined)) return start;
  start.instance = joined.self;
  start.previous = joined.previous;
  previousInstance = joined.previous;
  // The classes it registered, so that they are here when this instance creates its
  // windows, even if it ends first.
  if (joined.previous) FetchClasses(joined.previous);
  return start;
}

void EndInstance() {
  LeavePlace();
  previousInstance = 0;
}

}  // namespace kernel
