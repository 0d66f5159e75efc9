#include "WzP2PSDK/control/WzCamera.h"

// Quality of service.

void WzCamera::stopQos()
{
    threadQos.stop();
}

void WzCamera::startQosThread() {}

void WzCamera::stopQosThread()
{
    threadQos.stop();
}
