// The canvas may use the model, never the windows above it.
#include "model/storage/planted.h"
#include "ui/planted.h"
