#pragma once

// The platform's binary storage stream of one in-memory table ("ADBS" header, tagged objects, name
// dictionary): its reader and its writer, which share one layout (BinaryStorageSchema.h).
#include "wireformat/BinaryStorageReader.h"
#include "wireformat/BinaryStorageWriter.h"
