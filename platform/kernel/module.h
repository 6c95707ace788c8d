// module.h: the module record of the executable: its name and description, the flags
// of its code and data segments, its local heap and stack sizes, and the table of its
// exported procedures.
//
// The record is written by the module-definition compiler (platform/tools/defc.cpp)
// from the program's .def file into a generated source that each executable links
// (CMake: tavrinel_module_record), so a test can link a record of its own.
//
// The export table is what binds a procedure's exported name and ordinal to its code.
// It stores addresses only, as `void (*)()`: the exported procedures have C linkage
// and undecorated names, and whoever calls one through the table casts the address
// back to the procedure type it knows (WNDPROC, DLGPROC).
#ifndef TAVRINEL_PLATFORM_KERNEL_MODULE_H
#define TAVRINEL_PLATFORM_KERNEL_MODULE_H

#include <cstdint>

namespace kernel {

// Segment flags (ModuleRecord::codeFlags and dataFlags).
inline constexpr uint16_t kSegmentMoveable = 0x0010;     // MOVEABLE (else FIXED)
inline constexpr uint16_t kSegmentPreload = 0x0040;      // PRELOAD (else LOADONCALL)
inline constexpr uint16_t kSegmentDiscardable = 0x1000;  // DISCARDABLE (code only)
// How the data segment is instanced (dataFlags; neither bit: NONE).
inline constexpr uint16_t kDataSingle = 0x0001;          // SINGLE: one copy shared by all instances
inline constexpr uint16_t kDataMultiple = 0x0002;        // MULTIPLE: a separate copy per instance

struct ExportEntry {
  uint16_t ordinal;
  const char* name;
  void (*address)();
};

struct ModuleRecord {
  const char* name;         // NAME
  const char* description;  // DESCRIPTION
  uint16_t codeFlags;       // CODE
  uint16_t dataFlags;       // DATA
  uint16_t heapSize;        // HEAPSIZE, bytes
  uint16_t stackSize;       // STACKSIZE, bytes
  const ExportEntry* exports;  // EXPORTS, in the order of the .def file
  uint16_t exportCount;
};

// The record of this executable (defined by the generated source it links).
extern const ModuleRecord kModuleRecord;

// Lookups in kModuleRecord's export table; nullptr when there is no such export.
// Names match exactly (exported names are upper case).
const ExportEntry* FindExportByName(const char* name);
const ExportEntry* FindExportByAddress(void (*address)());
const ExportEntry* FindExportByOrdinal(uint16_t ordinal);

// The table's form of a procedure's address, for FindExportByAddress.
template <typename Result, typename... Args>
inline void (*ExportAddress(Result (*procedure)(Args...)))() {
  return reinterpret_cast<void (*)()>(procedure);
}

}  // namespace kernel

#endif
