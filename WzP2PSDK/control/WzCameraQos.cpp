#include "WzP2PSDK/control/WzCamera.h"

// Quality of service.

void WzCamera::stopQos()
{
    threadQos.stop();
}
