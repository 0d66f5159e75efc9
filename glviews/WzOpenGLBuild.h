#pragma once
// The OpenGL build's start, before any camera exists: cameras and local file
// players show their pictures in image views, the client camera keeps its
// older own handling, and the SDK's two loggers are absent.
void installOpenGLBuild();
