#pragma once
#include <QLoggingCategory>

// Diagnostics of the frame bridge and the video views.
Q_DECLARE_LOGGING_CATEGORY(lcMetalView)
