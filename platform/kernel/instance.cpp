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
  // Every peer that offers itself is asked for its classes as it is met: the previous
  // instance is the most recently started one whose classes are here, so that this
  // instance can create its windows whatever that one does next.
  if (!JoinPlace(kModuleRecord.name, display ? display : "", self, Answer, PeerRequest::Classes, joined)) {
    // Without a safe place to meet, the instance runs as a first one, on its own.
    static bool told = false;
    if (!told)
      std::fputs("tavrinel: no usable directory to meet the other running copies in: this one runs on its own\n",
                 stderr);
    told = true;
    return start;
  }
  start.instance = joined.self;
  for (const PeerOffer& offer : joined.offers) {
    std::optional<std::vector<ClassRecord>> records = DecodeClasses(offer.reply);
    if (!records) continue;
    KeepClasses(*records);
    start.previous = offer.hello.handle;
    break;
  }
  previousInstance = start.previous;
  return start;
}

void InstanceReady() { OfferPlace(); }

void EndInstance() {
  LeavePlace();
  previousInstance = 0;
}

}  // namespace kernel
