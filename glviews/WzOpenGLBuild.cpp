/*
 * Installs the OpenGL build's start: image-view display path, older camera handling, SDK loggers
 * absent.
 */
#include "glviews/WzOpenGLBuild.h"

#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "glviews/WzImageView.h"

void installOpenGLBuild()
{
    installImageViewDisplayPath();
    MyDefCamera::setOlderOwnHandling(true);
    Wz_SetLoggersAbsent(true);
}
