#pragma once

// The platform services of the nv process: one native platform, made on first use, through which
// every command and report reaches pictures, texts, the web, fonts and MIDI.

#include "platform/native/native_platform.h"

namespace nv::cli {

platform::NativePlatform& Native();

} // namespace nv::cli
