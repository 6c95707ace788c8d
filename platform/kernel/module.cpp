// module.cpp: lookups in the module record's export table.
#include "platform/kernel/module.h"

#include <cstring>

namespace kernel {
namespace {

// Scans in table order and returns the first match, so the earlier of two entries sharing an
// address wins.
template <typename Match>
const ExportEntry* FindExport(Match match) {
  for (uint16_t i = 0; i < kModuleRecord.exportCount; ++i) {
    if (match(kModuleRecord.exports[i])) return &kModuleRecord.exports[i];
  }
  return nullptr;
}

}  // namespace

const ExportEntry* FindExportByName(const char* name) {
  if (name == nullptr) return nullptr;
  return FindExport([name](const ExportEntry& e) { return std::strcmp(e.name, name) == 0; });
}

const ExportEntry* FindExportByAddress(void (*address)()) {
  // Refused here, so that null never matches an entry holding a null address.
  if (address == nullptr) return nullptr;
  return FindExport([address](const ExportEntry& e) { return e.address == address; });
}

const ExportEntry* FindExportByOrdinal(uint16_t ordinal) {
  // Compared with the stored number, not used as an index, so ordinals may have gaps.
  return FindExport([ordinal](const ExportEntry& e) { return e.ordinal == ordinal; });
}

}  // namespace kernel
