#include "tools/camsim/SessionExtension.h"

namespace camsim {

std::unique_ptr<SessionExtension> MakeTalkExtension(SessionLink &)
{
    return nullptr;
}

}  // namespace camsim
