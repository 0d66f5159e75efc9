#include "glviews/WzOpenGLBuild.h"

#include "glviews/WzImageView.h"

void installOpenGLBuild() { installImageViewDisplayPath(); }
