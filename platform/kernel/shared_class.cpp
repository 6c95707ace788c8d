// shared_class.cpp: the records of the module's window classes, kept for other
// instances and taken over from a previous one.
#include "platform/kernel/shared_class.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/kernel/instance.h"
#include "platform/kernel/module.h"
#include "platform/kernel/names.h"
#include "platform/kernel/rendezvous.h"
#include "platform/kernel/task.h"

namespace kernel {

namespace {

// Turns registered window classes into records that hold names and stock numbers instead of
// addresses and handles, which mean nothing in another process. ExportClass adds this instance's
// own classes to one table under a mutex. EncodeClasses and DecodeClasses carry records between
// instances, and KeepClasses merges what arrives. ImportClass goes the other way, binding a
// record's names to this process's procedure and handles, and asks the previous instance if the
// table lacks the class.
constexpr size_t kMaxEncoded = 60000;  // the records that fit one reply

// The mutex guards both lists. A name enters `registeredHere` in the same locked step that stores
// its record, so the two stay in agreement.
struct Table {
  std::mutex mutex;
  std::vector<ClassRecord> records;
  std::vector<std::string> registeredHere;  // the names of those registered here, in order
};

// Made as the program starts, before the listener thread that reads it too, and never
// destroyed: that thread may still read it while the process exits.
Table& theTable = *new Table;

Table& TheTable() { return theTable; }

// A pointer value up to 0xFFFF is a number in place of a string and must not be dereferenced.
bool IsName(LPCSTR text) { return text && reinterpret_cast<uintptr_t>(text) > 0xFFFF; }

// Copies the record out, so the caller can go on using it after the mutex is released.
bool Lookup(const char* name, ClassRecord& out) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.mutex);
  for (const ClassRecord& r : table.records)
    if (kernel::SameNameIgnoringCase(r.name, name)) {
      out = r;
      return true;
    }
  return false;
}

}  // namespace

void ExportClass(const WNDCLASS& wc, const std::string& iconName) {
  if (!IsName(wc.lpszClassName) || !wc.lpfnWndProc) return;
  const ExportEntry* entry = FindExportByAddress(ExportAddress(wc.lpfnWndProc));
  if (!entry || !entry->name) return;
  ClassRecord record;
  record.name = wc.lpszClassName;
  record.style = wc.style;
  record.procedure = entry->name;
  if (wc.hIcon) record.icon = iconName;
  if (wc.hCursor && wc.hCursor == LoadCursor(0, IDC_ARROW))
    record.cursor = LOWORD(reinterpret_cast<uintptr_t>(IDC_ARROW));
  // Stock object 0 is a real brush, so a background that matches none keeps the record's default
  // of -1.
  for (SHORT i = WHITE_BRUSH; i <= NULL_BRUSH; ++i)
    if (wc.hbrBackground && wc.hbrBackground == GetStockObject(i)) record.brush = i;
  if (IsName(wc.lpszMenuName)) record.menu = wc.lpszMenuName;

  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.mutex);
  table.registeredHere.push_back(record.name);
  for (ClassRecord& r : table.records)
    if (kernel::SameNameIgnoringCase(r.name, record.name.c_str())) {
      r = record;  // registered here: it replaces a record received but not yet used
      return;
    }
  table.records.push_back(record);
}

std::optional<ImportedClass> ImportClass(const char* name) {
  if (!IsName(name) || !name[0]) return std::nullopt;
  ImportedClass out;
  // No lock is held between the two lookups: FetchClasses ends in KeepClasses, which takes the
  // same non-recursive mutex.
  if (!Lookup(name, out.record)) {
    HINSTANCE previous = PreviousInstance();
    if (!previous) return std::nullopt;
    // Registered by the previous instance after this one started.
    FetchClasses(previous);
    if (!Lookup(name, out.record)) return std::nullopt;
  }
  const ClassRecord& r = out.record;
  const ExportEntry* entry = FindExportByName(r.procedure.c_str());
  if (!entry || !entry->address) return std::nullopt;
  HINSTANCE instance = CurrentInstance();
  WNDCLASS& wc = out.bound;
  wc.style = r.style;
  wc.lpfnWndProc = reinterpret_cast<WNDPROC>(entry->address);
  wc.hInstance = instance;
  if (!r.icon.empty()) {
    // "#12" loads icon 12; "#0", "#70000" or "#x" leaves the class without an icon.
    if (r.icon[0] == '#') {
      unsigned long number = std::strtoul(r.icon.c_str() + 1, nullptr, 10);
      if (number > 0 && number <= 0xFFFF) wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(number));
    } else {
      wc.hIcon = LoadIcon(instance, r.icon.c_str());
    }
  }
  if (r.cursor) wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(r.cursor));
  if (r.brush >= 0) wc.hbrBackground = GetStockObject(r.brush);
  return out;
}

// The name pointers are set only here, because pointers stored in `bound` would still refer to the
// old strings after the object was copied or moved.
WNDCLASS ImportedClass::wndClass() const {
  WNDCLASS wc = bound;
  wc.lpszMenuName = record.menu.empty() ? nullptr : record.menu.c_str();
  wc.lpszClassName = record.name.c_str();
  return wc;
}

void FetchClasses(HINSTANCE peer) {
  std::vector<uint8_t> reply;
  if (!AskPeer(peer, PeerRequest::Classes, {}, reply)) return;
  if (std::optional<std::vector<ClassRecord>> records = DecodeClasses(reply)) KeepClasses(*records);
}

std::vector<ClassRecord> SharedClasses() {
  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.mutex);
  return table.records;
}

// Each record is built apart and added whole or not at all. The first that would take the body
// past the limit ends the list, and the count written in front covers only those added.
std::vector<uint8_t> EncodeClasses(const std::vector<ClassRecord>& records) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> one;
  uint16_t count = 0;
  std::vector<uint8_t> body;
  for (const ClassRecord& r : records) {
    one.clear();
    WireWriter w(one);
    w.text(r.name);
    w.u16(r.style);
    w.text(r.procedure);
    w.text(r.icon);
    w.u16(r.cursor);
    // -1 travels as 0xFFFF, and DecodeClasses casts it back to -1.
    w.u16(static_cast<uint16_t>(r.brush));
    w.text(r.menu);
    if (body.size() + one.size() > kMaxEncoded || count == 0xFFFF) break;
    body.insert(body.end(), one.begin(), one.end());
    ++count;
  }
  WireWriter(out).u16(count);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::optional<std::vector<ClassRecord>> DecodeClasses(const std::vector<uint8_t>& bytes) {
  WireReader r(bytes);
  uint16_t count = 0;
  if (!r.u16(count)) return std::nullopt;
  std::vector<ClassRecord> records;
  for (uint16_t i = 0; i < count; ++i) {
    ClassRecord c;
    uint16_t brush = 0;
    if (!r.text(c.name) || !r.u16(c.style) || !r.text(c.procedure) || !r.text(c.icon) || !r.u16(c.cursor) ||
        !r.u16(brush) || !r.text(c.menu))
      return std::nullopt;
    c.brush = static_cast<int16_t>(brush);
    // Names are compared through c_str(), which would stop at an embedded zero. The brush is later
    // passed to GetStockObject, so it must be -1 or within the range ExportClass searches.
    if (c.name.empty() || c.name.find('\0') != std::string::npos || c.brush < -1 || c.brush > NULL_BRUSH)
      return std::nullopt;
    records.push_back(std::move(c));
  }
  if (!r.atEnd()) return std::nullopt;
  return records;
}

// Walks the names, not the table, because ExportClass may overwrite a received record in place,
// leaving the table in another order.
std::vector<ClassRecord> RegisteredClasses() {
  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.mutex);
  std::vector<ClassRecord> out;
  for (const std::string& name : table.registeredHere)
    for (const ClassRecord& r : table.records)
      if (r.name == name) out.push_back(r);
  return out;
}

bool ClassesFitThisBuild(const std::vector<ClassRecord>& records, const std::vector<ClassRecord>& registered) {
  if (records.empty()) return false;
  for (size_t i = 0; i < records.size(); ++i) {
    const ExportEntry* entry = FindExportByName(records[i].procedure.c_str());
    if (!entry || !entry->address) return false;
    // Comparing with earlier records only still covers every pair once.
    for (size_t j = 0; j < i; ++j)
      if (kernel::SameNameIgnoringCase(records[j].name, records[i].name.c_str())) return false;
  }
  // This comparison is exact, case included: "Main" here and "MAIN" there do not match. An empty
  // `registered` demands nothing.
  for (const ClassRecord& mine : registered)
    if (std::find(records.begin(), records.end(), mine) == records.end()) return false;
  return true;
}

// A record already in the table wins, unlike in ExportClass. The scan also sees records just
// added, so of two equal names in `records` the first is kept.
void KeepClasses(const std::vector<ClassRecord>& records) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.mutex);
  for (const ClassRecord& c : records) {
    bool known = false;
    for (const ClassRecord& r : table.records) known = known || kernel::SameNameIgnoringCase(r.name, c.name.c_str());
    if (!known) table.records.push_back(c);
  }
}

void ForgetClasses() {
  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.mutex);
  table.records.clear();
  table.registeredHere.clear();
}

}  // namespace kernel
