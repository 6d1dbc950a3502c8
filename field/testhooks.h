// SPDX-License-Identifier: MIT
// testhooks.h -- where LoadRoom reads the two room tables: the compiled-in
// ones, or a fixture of a test or a benchmark. The game never moves them.
#pragma once

#include "field/field.h"

#include <cstdint>

extern const uint32_t *RoomBlockSource;
extern const RoomDescriptor *RoomDescriptorSource;
