#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"

#include "WzP2PSDK/metalview/WzRenderShared.h"

GeneralSetsSingleClass &GeneralSetsSingleClass::shareGeneralSetsSingleClass() {
    // Never destroyed: video views may still draw while statics are torn down.
    static GeneralSetsSingleClass *const instance = new GeneralSetsSingleClass;
    return *instance;
}

void GeneralSetsSingleClass::CallBack(const std::shared_ptr<WzRenderShared> &shared) {
    renderShared_ = shared;
    numVertices_ = shared ? WzRenderShared::kVertexCount : 0;
}
