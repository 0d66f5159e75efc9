#pragma once
// The live page as the program makes it: over the application's data store
// and user defaults, with the shell's login and message windows.
#include <memory>

#include "WZP2PForMac/shell/ShellPageFactory.h"

std::unique_ptr<LiveShowPage> makeLiveShowPage(const ShellPageContext &context);
