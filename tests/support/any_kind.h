#pragma once

#include "document/event_kind.h"

namespace nv::test {

// An event kind for the test helpers, given by name or by its stored byte.
struct AnyKind {
    constexpr AnyKind(EventKind kind)
        : value(kind)
    {
    }
    constexpr AnyKind(int byte)
        : value(static_cast<EventKind>(byte))
    {
    }
    constexpr operator EventKind() const { return value; }
    constexpr explicit operator int() const { return KindByte(value); }

    EventKind value;
};

} // namespace nv::test
