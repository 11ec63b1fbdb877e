/*
 * Formats the read error's text in a helper function because std::runtime_error takes its message
 * at construction, and keeps the offset as a number too.
 */
#include "document/errors.h"

namespace nv {

static std::string read_error_message(std::size_t offset, std::size_t wanted, std::size_t available)
{
    return "Stream read error at offset " + std::to_string(offset) + ": " + std::to_string(wanted) + " bytes wanted, "
        + std::to_string(available) + " available";
}

EReadError::EReadError(std::size_t offset, std::size_t wanted, std::size_t available)
    : NvError(read_error_message(offset, wanted, available))
    , m_offset(offset)
{
}

} // namespace nv
