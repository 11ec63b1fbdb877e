#include "document/annotations.h"

namespace nv {

std::int32_t TNoteMarkList::IndexOfOwnerAndKind(std::int32_t id, std::uint8_t kind) const
{
    for (std::int32_t i = 0; i < Count(); ++i) {
        if (Item(i).VoiceId == id && Item(i).MarkKind == kind)
            return i;
    }
    return -1;
}

// Stored numbers may be anything; counting on past the 32-bit range wraps as the file's own
// arithmetic does instead of overflowing.
static std::int32_t plus_one(std::int32_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

void TMeasureNumberList::RenumberMeasures()
{
    std::int32_t next = StartNumber;
    for (auto& number : *this) {
        if (number.AutoNumber != 0) {
            number.Number = next;
            next = plus_one(next);
        } else {
            next = plus_one(number.Number);
        }
    }
}

} // namespace nv
