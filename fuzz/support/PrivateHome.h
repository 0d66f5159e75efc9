#pragma once
// HOME and the XDG folders in a scratch folder for the whole run, so that
// settings or files the code under test keeps never reach the user's own
// profile; the folder goes at exit. Define one at namespace scope: it is
// made before the first input and outlives every store the inputs open.
#include <stdlib.h>

#include <string>

#include "fuzz/support/ScratchFolder.h"

namespace fuzzsupport {

class PrivateHome {
public:
    PrivateHome()
    {
        if (!folder_.ok())
            return;
        setenv("HOME", folder_.path().c_str(), 1);
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv(name, folder_.path().c_str(), 1);
    }
    // With its separator at the end; empty when the folder could not be made.
    const std::string &path() const { return folder_.path(); }

private:
    ScratchFolder folder_;
};

}  // namespace fuzzsupport
