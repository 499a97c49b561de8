// Tape records and editing: the tape record and its helpers.
#pragma once

#include "records/counted_string.h"
#include "records/tape_record.h"
