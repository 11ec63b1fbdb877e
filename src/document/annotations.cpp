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

void TMeasureNumberList::RenumberMeasures()
{
    std::int32_t next = StartNumber;
    for (auto& number : *this) {
        if (number.AutoNumber != 0) {
            number.Number = next;
            next = next + 1;
        } else {
            next = number.Number + 1;
        }
    }
}

} // namespace nv
