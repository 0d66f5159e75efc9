#pragma once
// SIGTERM and SIGINT end the application in an orderly way, as its own Quit
// does: the event loop returns, cameras log out and recordings finish their
// files. A desktop session's logout and a Ctrl+C in the terminal send these.
//
// The handler only writes a byte to a pipe; the quit itself runs on the main
// thread when the event loop reads it. A second signal while the first is
// still being handled ends the process at once (the default action), so a
// hung shutdown can still be stopped.
namespace wz {

// Call after the QCoreApplication exists; a later call arms the handlers
// again. Returns false (signals keep their default action) if the pipe or
// the handlers could not be set up.
bool quitOnTerminationSignals();

}  // namespace wz
