// The lookups in the program's module record, compiled from resources/tavrinel.def.
// The three exported procedures are stand-ins defined here, so that the record links
// without the program's own code (tests/program/module_record_test.cpp links it with
// the program's).
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/module.h"
#include "platform/winsys.h"

// Declared as the program's headers declare them (mainwnd/mainwnd.h, dialogs/dialogs.h), which
// this test does without.
EXPORT LONG MAINWNDPROC(HWND, WORD, WORD, LONG);
EXPORT BOOL ABOUTWNDPROC(HWND, WORD, WORD, LONG);
EXPORT BOOL UNITSWNDPROC(HWND, WORD, WORD, LONG);

EXPORT LONG MAINWNDPROC(HWND, WORD message, WORD, LONG) { return 1000 + message; }
EXPORT BOOL ABOUTWNDPROC(HWND, WORD, WORD, LONG) { return 2; }
EXPORT BOOL UNITSWNDPROC(HWND, WORD, WORD, LONG) { return 3; }

namespace {

using namespace kernel;

LONG NotExported(HWND, WORD, WORD, LONG) { return 0; }

TEST(ModuleRecordTest, ExportsAreFoundByNameAddressAndOrdinal) {
  const ExportEntry* about = FindExportByName("ABOUTWNDPROC");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->ordinal, 2);
  EXPECT_EQ(FindExportByName("aboutwndproc"), nullptr);  // exported names match exactly
  EXPECT_EQ(FindExportByName("ABOUTWNDPROCX"), nullptr);
  EXPECT_EQ(FindExportByName(nullptr), nullptr);

  const ExportEntry* units = FindExportByAddress(ExportAddress(&UNITSWNDPROC));
  ASSERT_NE(units, nullptr);
  EXPECT_STREQ(units->name, "UNITSWNDPROC");
  EXPECT_EQ(FindExportByAddress(ExportAddress(&NotExported)), nullptr);
  EXPECT_EQ(FindExportByAddress(nullptr), nullptr);

  EXPECT_STREQ(FindExportByOrdinal(1)->name, "MAINWNDPROC");
  EXPECT_EQ(FindExportByOrdinal(0), nullptr);
  EXPECT_EQ(FindExportByOrdinal(4), nullptr);

  // A caller casts the stored address back to the procedure type it knows.
  auto proc = reinterpret_cast<WNDPROC>(FindExportByName("MAINWNDPROC")->address);
  EXPECT_EQ(proc(1, WM_PAINT, 0, 0), 1000 + WM_PAINT);
  auto dialogProc = reinterpret_cast<DLGPROC>(FindExportByOrdinal(3)->address);
  EXPECT_EQ(dialogProc(1, WM_INITDIALOG, 0, 0), 3);
}

}  // namespace
