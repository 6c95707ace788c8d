// The module record built from resources/tavrinel.def, linked with the program itself:
// its exports are the program's own procedures, each reached by name, address and
// ordinal, and through a procedure instance as the window system calls a dialog.
#include <gtest/gtest.h>

#include <iterator>

#include "dialogs/dialogs.h"
#include "mainwnd/mainwnd.h"
#include "platform/kernel/module.h"
#include "platform/kernel/procinstance.h"

namespace {

using namespace kernel;

TEST(ModuleRecord, ReachesTheProgramsOwnProcedures) {
  struct Procedure {
    const char* name;
    void (*address)();
  } procedures[] = {
      {"MAINWNDPROC", ExportAddress(&MAINWNDPROC)},
      {"ABOUTWNDPROC", ExportAddress(&ABOUTWNDPROC)},
      {"UNITSWNDPROC", ExportAddress(&UNITSWNDPROC)},
  };
  ASSERT_EQ(kModuleRecord.exportCount, std::size(procedures)) << "exported beyond the program's procedures";
  for (const Procedure& p : procedures) {
    SCOPED_TRACE(p.name);
    const ExportEntry* byName = FindExportByName(p.name);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->address, p.address);
    EXPECT_EQ(FindExportByAddress(p.address), byName);
    EXPECT_EQ(FindExportByOrdinal(byName->ordinal), byName);
  }
  // A dialog procedure's procedure instance leads back to the procedure itself.
  EXPECT_EQ(DialogProcOf(MakeProcInstance(UNITSWNDPROC, 1)), &UNITSWNDPROC);
  EXPECT_EQ(DialogProcOf(MakeProcInstance(ABOUTWNDPROC, 1)), &ABOUTWNDPROC);
}

}  // namespace
