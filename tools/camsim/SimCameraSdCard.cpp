#include "tools/camsim/SessionExtension.h"

namespace camsim {

std::unique_ptr<SessionExtension> MakeSdCardExtension(SessionLink &)
{
    return nullptr;
}

}  // namespace camsim
