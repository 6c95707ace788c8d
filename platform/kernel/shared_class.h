// shared_class.h: window classes that serve every instance of the module.
//
// A class that an instance registers is kept here as a record that another instance
// can use: its procedure by exported name, its icon by resource name, its cursor and
// background brush as the stock objects they are, its menu by name. An instance keeps
// the records it registered and those it received from a previous instance, and gives
// them all to later instances, so a class outlives the instance that registered it.
// The records are read by the listener thread, under a mutex.
#ifndef TAVRINEL_PLATFORM_KERNEL_SHARED_CLASS_H
#define TAVRINEL_PLATFORM_KERNEL_SHARED_CLASS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/winsys.h"

namespace kernel {

struct ClassRecord {
  std::string name;
  uint16_t style = 0;
  std::string procedure;  // the window procedure's exported name
  std::string icon;       // the icon's resource name, "#n" for a number; empty: none
  uint16_t cursor = 0;    // the cursor's resource number (IDC_ARROW), 0: none
  int16_t brush = -1;     // the stock object of the background brush, -1: none
  std::string menu;       // the menu's name; empty: none
  bool operator==(const ClassRecord&) const = default;
};

// A class made from a record for this instance: the record, and what it names bound
// here (procedure, instance, icon, cursor, brush).
struct ImportedClass {
  ClassRecord record;
  WNDCLASS bound{};  // without names: wndClass() adds them from `record`
  // The class to register. Its names point into `record`: use it while this lives.
  WNDCLASS wndClass() const;
};

// Keeps a record of a class that RegisterClass has just registered, its icon by
// `iconName`, the resource name it was loaded by (empty for none). A class whose
// procedure is not exported cannot serve another instance and is not kept.
void ExportClass(const WNDCLASS& wc, const std::string& iconName);

// Makes the class of this name (any case) from its record, asking the previous
// instance for its records first when there is none here. The procedure is bound by
// its name in this instance's module, the icon loaded by its name. Nothing when there
// is no such record or its procedure is not exported here.
std::optional<ImportedClass> ImportClass(const char* name);

// Asks the peer for every record it has and keeps those not yet known here.
void FetchClasses(HINSTANCE peer);

// The records kept, and their wire form.
std::vector<ClassRecord> SharedClasses();
std::vector<uint8_t> EncodeClasses(const std::vector<ClassRecord>& records);
std::optional<std::vector<ClassRecord>> DecodeClasses(const std::vector<uint8_t>& bytes);  // nothing when damaged
// The records of the classes this instance registered itself, in the order it did.
std::vector<ClassRecord> RegisteredClasses();
// Records a previous instance may hand over: at least one (the one that registered
// them had registered a class, or it would have none to give), each name once (in any
// case), each procedure one that this build exports, and among them every class in
// `registered`, what the first instance of this build registered in its start-up
// (every instance has those, registered or handed over), each as it was registered:
// the same procedure, icon, menu and the rest.
bool ClassesFitThisBuild(const std::vector<ClassRecord>& records, const std::vector<ClassRecord>& registered);
// Adds the records whose names are not yet known.
void KeepClasses(const std::vector<ClassRecord>& records);
// Forgets every record (an instance that has ended).
void ForgetClasses();

}  // namespace kernel

#endif
