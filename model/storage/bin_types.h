// The tagged block storage: tags, the block interfaces and their binary and JSON encodings.
#pragma once

#include "model/storage/binio.h"
#include "model/storage/binparser.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/datablock.h"
#include "model/storage/objectfactory.h"
#include "model/storage/objectrefscounter.h"
#include "model/storage/qcompressor.h"
#include "model/storage/tagtypes.h"
