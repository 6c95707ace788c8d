// Procedure instances: the 32-bit far address that the window system calls a dialog
// procedure through. The high word is the instance, the low word the procedure's
// ordinal in the module's export table, so only exported procedures have one.
#include "platform/kernel/procinstance.h"

#include "platform/kernel/module.h"

namespace kernel {

namespace {

FARPROC Make(void (*address)(), HINSTANCE hInstance) {
  const ExportEntry* e = FindExportByAddress(address);
  if (!e) return 0;
  return (static_cast<DWORD>(hInstance) << 16) | e->ordinal;
}

}  // namespace

void (*ProcAddress(FARPROC proc))() {
  const ExportEntry* e = FindExportByOrdinal(static_cast<uint16_t>(proc & 0xFFFF));
  return e ? e->address : nullptr;
}

DLGPROC DialogProcOf(FARPROC proc) { return reinterpret_cast<DLGPROC>(ProcAddress(proc)); }

}  // namespace kernel

FARPROC MakeProcInstance(DLGPROC proc, HINSTANCE hInstance) {
  return kernel::Make(reinterpret_cast<void (*)()>(proc), hInstance);
}

FARPROC MakeProcInstance(WNDPROC proc, HINSTANCE hInstance) {
  return kernel::Make(reinterpret_cast<void (*)()>(proc), hInstance);
}
