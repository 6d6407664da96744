// The runtime's files: text files, record files, the standard files, the
// open mode and I/O checking.
#pragma once
#include "pc/runtime/file_mode.h"
#include "pc/runtime/io_result.h"
#include "pc/runtime/record_file.h"
#include "pc/runtime/standard_files.h"
#include "pc/runtime/text_file.h"
