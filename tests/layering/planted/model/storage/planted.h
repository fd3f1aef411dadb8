// The model never includes the canvas.
#pragma once
#include "canvas/planted.h"
