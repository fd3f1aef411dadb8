// The quality a stroke outline is built in: fitted curves for output, straight runs for previews.
#pragma once

enum PreviewStroke : int {
    PreviewStrokePrecise = 0,
    PreviewStrokeFast = 1
};
