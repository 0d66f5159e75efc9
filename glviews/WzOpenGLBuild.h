#pragma once
// The OpenGL build's start: cameras and local file players made from now on
// show their pictures in image views.
void installOpenGLBuild();
