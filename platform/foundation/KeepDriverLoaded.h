#pragma once
// In the sanitizer builds: keeps the OpenGL driver that the process has
// loaded (Mesa's *_dri.so, libgallium) mapped until the process ends.
//
// The GL library unloads its driver before exit, and the leak check runs
// after that, so the driver's own small allocations at exit are reported
// with stack frames that point into unmapped memory and name no library, or
// a wrong one. Kept loaded, they name the driver, and the suppression for it
// in scripts/lsan.supp matches them; leaks in our code still show. Under
// ThreadSanitizer the same holds for the reports the driver's entry in
// scripts/tsan.supp matches by its name: made at exit, they must name it.
//
// Qt's X11 platform loads the driver with the first window. A GUI program
// calls this once its windows have been made and before its application
// object goes (at the end of main, say). Does nothing in other builds.
namespace wz {
void keepGraphicsDriverLoaded();
}
